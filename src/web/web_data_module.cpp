#include "web/web_data_module.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "web/pairing_gate.h"
#include "web/request_gate.h"
#include "web/resources.h"
#include "web/websocket.h"

namespace kestrova {

namespace {
constexpr auto kAny = THTTPCommand::hcUnknown;
}

TWebDataModule::TWebDataModule(TCircularBuffer* queue) : Queue(queue) {
  auto route = [this](void (TWebDataModule::*handler)(TWebContext&, TWebRequest&, TWebResponse&)) {
    return [this, handler](TWebContext& c, TWebRequest& q, TWebResponse& r) { (this->*handler)(c, q, r); };
  };
  auto& d = Dispatcher;
  d.AddEventRoute("/button[/]?", route(&TWebDataModule::HandleButton), THTTPCommand::hcPOST);
  d.AddResourceRoute("/kestrova.css", "DATA_KESTROVACSS", kAny);
  d.AddResourceRoute("/kestrova.js", "DATA_KESTROVAJS", kAny);
  d.AddResourceRoute("/favicon.ico", "DATA_APPICO", kAny);
  d.AddResourceRoute("/logo.png", "DATA_APPPNG", kAny);
  d.AddResourceRoute("/info.html", "DATA_INFO", kAny);
  d.AddResourceRoute("/jquery.min.js", "DATA_JQUERY", kAny);
  d.AddResourceRoute("/mustache.min.js", "DATA_MUSTACHE", kAny);
  d.AddResourceRoute("/bootstrap-filestyle.min.js", "DATA_FILESTYLE", kAny);
  d.AddResourceRoute("/bootstrap/js/bootstrap.min.js", "DATA_BOOTSJS", kAny);
  d.AddResourceRoute("/bootstrap/css/bootstrap.min.css", "DATA_BOOTSCSS", kAny);
  d.AddResourceRoute("/bootstrap/css/bootstrap-theme.min.css", "DATA_BOOTSCSSO", kAny);
  d.AddResourceRoute("/font-awesome/css/font-awesome.min.css", "DATA_FONTACSS", kAny);
  d.AddResourceRoute("/font-awesome/fonts/fontawesome-webfont.woff", "DATA_FONTAWOFF", kAny);
  d.AddEventRoute("/api/videos[/]?", route(&TWebDataModule::HandleVideoList), THTTPCommand::hcGET);
  d.AddEventRoute("/api/images[/]?", route(&TWebDataModule::HandleImageList), THTTPCommand::hcGET);
  d.AddEventRoute("/api/images[/]?", route(&TWebDataModule::HandleImageUpload), THTTPCommand::hcPOST);
  d.AddEventRoute("/api/images/(.+)", route(&TWebDataModule::HandleImageDelete), THTTPCommand::hcDELETE);
  d.AddEventRoute("/(.+\\.(?:mp4|webm))", route(&TWebDataModule::HandleVideoFile), kAny);
  d.AddEventRoute("/(.+\\.vtt)", route(&TWebDataModule::HandleTextTrackFile), kAny);
  d.AddEventRoute("/image/(.+\\.(?:jpg|jpeg|png))", route(&TWebDataModule::HandleImageFile), kAny);
  d.AddEventRoute("/image[/]?", route(&TWebDataModule::HandleImagePage), kAny);
  d.AddEventRoute("/video[/]?", route(&TWebDataModule::HandleVideoPage), kAny);
  d.AddEventRoute("/pc.html", route(&TWebDataModule::HandlePcPage), kAny);
  d.AddEventRoute("/pair[/]?", route(&TWebDataModule::HandlePairPage), kAny);
  d.AddEventRoute("/layout\\.json", route(&TWebDataModule::HandleScreenLayout), THTTPCommand::hcGET);
  d.AddEventRoute("/", route(&TWebDataModule::HandleIndexPage), kAny);

  HTTPServer.OnRequestHead = [this](TWebContext& c, const TWebRequest& q, TWebResponse& r, uint64_t& limit) {
    return HTTPServerRequestHead(c, q, r, limit);
  };
  HTTPServer.OnCommandGet = route(&TWebDataModule::HTTPServerCommandGet);
  HTTPServer.OnCommandOther = route(&TWebDataModule::HTTPServerCommandOther);
}

TWebDataModule::~TWebDataModule() {
  // Raised before Stop, which waits for the connection threads: ServeWebSocket tests this flag
  // between messages.
  WebModuleClosing = true;
  HTTPServer.Stop();
}

std::string TWebDataModule::MediaFolder() const {
  // The caller gets a copy made under the lock, so a later SetMediaFolder cannot change a path a
  // handler is using.
  std::lock_guard<std::mutex> lock(MediaFolderLock);
  return MediaFolderPath;
}

void TWebDataModule::SetMediaFolder(const std::string& path) {
  std::string folder = path;
  // On Linux "/srv/media" becomes "/srv/media/". A final "/" is accepted on Windows too, where the
  // preferred separator is a backslash of type wchar_t, hence the cast.
  const char delimiter = static_cast<char>(std::filesystem::path::preferred_separator);
  // An empty path would otherwise become the root folder.
  if (!folder.empty() && folder.back() != delimiter && folder.back() != '/') folder += delimiter;
  std::lock_guard<std::mutex> lock(MediaFolderLock);
  MediaFolderPath = std::move(folder);
}

bool TWebDataModule::HTTPServerRequestHead(TWebContext& context, const TWebRequest& request, TWebResponse& response,
                                           uint64_t& bodyLimit) {
  TGatePolicy policy;
  // The flag takes effect only with a Pairing object, which holds the approvals to ask.
  policy.RequirePairing = RequirePairing.load() && Pairing;
  policy.OwnHosts = &OwnHosts;
  if (Pairing) policy.Approved = [this](const std::string& hash) { return Pairing->Approvals.BrowserApproved(hash); };
  const TGateDecision decision = JudgeRequest(request, policy);
  if (decision.Admitted) context.Connection.Admit(decision.TokenHash);
  switch (decision.Verdict) {
    case TGateDecision::TVerdict::Pass:
      // The gate can only lower the server's limit: with 1000 set, a gate limit of 200 gives 200
      // and one of 4000 leaves 1000.
      bodyLimit = std::min(bodyLimit, decision.BodyLimit);
      return true;
    case TGateDecision::TVerdict::ToPairing:
      response.Redirect("/pair");
      // Keeps the browser from storing the redirect and repeating it once the console is approved.
      response.AddHeader("Cache-Control", "no-store");
      return false;
    case TGateDecision::TVerdict::Refuse:
      SendRefusal(response, decision.Status);
      return false;
  }
  // Reached only by a verdict that no case names; it counts as not passed.
  return false;
}

void TWebDataModule::DropRevokedConnections() {
  if (!Pairing) return;
  HTTPServer.ForEachConnection([this](TWebConnection& connection) {
    const std::string hash = connection.TokenHash();
    // A connection with an empty hash is tied to no approval, so it stays open.
    if (!hash.empty() && !Pairing->Approvals.BrowserApproved(hash)) connection.Shutdown();
  });
}

void TWebDataModule::HTTPServerCommandGet(TWebContext& context, TWebRequest& request, TWebResponse& response) {
  // The gate has judged the request already (HTTPServerRequestHead).
  if (FindWebSocketKey(request)) {
    if (!context.Header) throw std::logic_error("A WebSocket needs the request the server read");
    response.Detached = true;
    response.CloseConnection = true;
    ServeWebSocket(context.Connection, *context.Header, Queue, WebModuleClosing, ScreenLayout);
    return;
  }
  if (!Dispatcher.Dispatch(context, request, response)) SendNotFound(response);
}

// DELETE and PUT share the GET path, key check included; for other methods the response is left
// untouched.
void TWebDataModule::HTTPServerCommandOther(TWebContext& context, TWebRequest& request, TWebResponse& response) {
  // TRACE, OPTIONS and unknown methods keep the server's default answer.
  if (request.Command == THTTPCommand::hcDELETE || request.Command == THTTPCommand::hcPUT)
    HTTPServerCommandGet(context, request, response);
}

void SendNotFound(TWebResponse& response) {
  response.ContentType = "text/html";
  response.ResponseNo = 404;
  const auto page = BuiltInResource("DATA_ERROR");
  // The response keeps a span, not a copy, so the page's bytes must outlive the sending. Without
  // the resource the 404 goes out with no page.
  if (page) response.SetBytes(*page);
}

}  // namespace kestrova

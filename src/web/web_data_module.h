#pragma once
// The web module: the HTTP server, its route table and the media folder the media routes serve.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "intake/circular_buffer.h"
#include "web/http_dispatcher.h"
#include "access/console_pairing.h"
#include "web/http_server.h"
#include "web/request_origin.h"
#include "web/screen_layout.h"

namespace kestrova {

class TWebDataModule {
 public:
  // queue: where input messages go; nullptr means ThreadedStringQueue.
  explicit TWebDataModule(TCircularBuffer* queue = nullptr);
  // Ends open WebSocket loops, stops the server (its connection threads have ended when this
  // returns), then the route table goes.
  ~TWebDataModule();
  TWebDataModule(const TWebDataModule&) = delete;
  TWebDataModule& operator=(const TWebDataModule&) = delete;

  // Stored with a trailing path delimiter; safe to read on handler threads while the main
  // thread sets it. An empty path stays empty (no folder chosen).
  std::string MediaFolder() const;
  void SetMediaFolder(const std::string& path);

  // The gate every request passes before its body is read (see request_gate.h).
  bool HTTPServerRequestHead(TWebContext& context, const TWebRequest& request, TWebResponse& response,
                             uint64_t& bodyLimit);
  // Ends the open connections of consoles that are no longer approved (the user removed them).
  void DropRevokedConnections();

  // The server's events.
  void HTTPServerCommandGet(TWebContext& context, TWebRequest& request, TWebResponse& response);
  void HTTPServerCommandOther(TWebContext& context, TWebRequest& request, TWebResponse& response);

  // Route handlers.
  void HandleButton(TWebContext& context, TWebRequest& request, TWebResponse& response);
  void HandleIndexPage(TWebContext& context, TWebRequest& request, TWebResponse& response);
  void HandlePcPage(TWebContext& context, TWebRequest& request, TWebResponse& response);
  void HandleImagePage(TWebContext& context, TWebRequest& request, TWebResponse& response);
  void HandleVideoPage(TWebContext& context, TWebRequest& request, TWebResponse& response);
  void HandleVideoList(TWebContext& context, TWebRequest& request, TWebResponse& response);
  void HandleImageList(TWebContext& context, TWebRequest& request, TWebResponse& response);
  void HandleImageUpload(TWebContext& context, TWebRequest& request, TWebResponse& response);
  void HandleImageDelete(TWebContext& context, TWebRequest& request, TWebResponse& response);
  void HandleVideoFile(TWebContext& context, TWebRequest& request, TWebResponse& response);
  void HandleTextTrackFile(TWebContext& context, TWebRequest& request, TWebResponse& response);
  void HandleImageFile(TWebContext& context, TWebRequest& request, TWebResponse& response);
  void HandlePairPage(TWebContext& context, TWebRequest& request, TWebResponse& response);
  void HandleScreenLayout(TWebContext& context, TWebRequest& request, TWebResponse& response);

  // Pairing of browser consoles. With RequirePairing raised, a browser without the cookie of an
  // approved console gets only the open files and the pairing page; its WebSocket handshakes,
  // bodies and other methods are refused. Set Pairing before the server starts.
  TConsolePairing* Pairing = nullptr;
  std::atomic<bool> RequirePairing{false};
  // What the input pages draw on the GamePad's screen: "/layout.json", and a text frame on every
  // WebSocket when it opens and whenever the layout changes. Null: no route answers, and the
  // WebSockets only receive. Set before the server starts; it must outlive the server.
  const IScreenLayout* ScreenLayout = nullptr;
  // Besides IP literals and "localhost", the names a Host header may carry (this machine's).
  std::vector<std::string> OwnHosts = OwnHostNames();

  // Members are destroyed in reverse order: the server (and its threads) before the routes.
  THTTPDispatcher Dispatcher;
  THTTPServer HTTPServer;
  // Raised once by the destructor; WebSocket loops end at their next frame.
  std::atomic<bool> WebModuleClosing{false};

 private:
  TCircularBuffer* Queue;
  mutable std::mutex MediaFolderLock;
  std::string MediaFolderPath;
};

// Status 404, type "text/html", body the built-in error page.
void SendNotFound(TWebResponse& response);

}  // namespace kestrova

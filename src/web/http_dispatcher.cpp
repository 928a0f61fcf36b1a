#include "web/http_dispatcher.h"

#include <stdexcept>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace kestrova {

struct THTTPDispatch::TCompiled {
  pcre2_code* Code = nullptr;
  ~TCompiled() { pcre2_code_free(Code); }
};

THTTPDispatch::THTTPDispatch(std::unique_ptr<TContentRenderer> renderer, std::string pathInfo,
                             THTTPCommand commandType)
    : Renderer(std::move(renderer)), PathInfo(std::move(pathInfo)), CommandType(commandType),
      Compiled(std::make_unique<TCompiled>()) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  // Byte-wise matching: raw paths need not be valid UTF-8.
  Compiled->Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(PathInfo.data()), PathInfo.size(),
                                 PCRE2_CASELESS | PCRE2_DOTALL, &error, &offset, nullptr);
  if (!Compiled->Code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    throw std::invalid_argument("Route pattern " + PathInfo + ": " + reinterpret_cast<const char*>(message));
  }
  pcre2_jit_compile(Compiled->Code, PCRE2_JIT_COMPLETE);  // plain matching when JIT is not there
}

THTTPDispatch::~THTTPDispatch() = default;

namespace {

// One match block per lookup, large enough for every route pattern: a thread_local one would be
// freed after the C runtime's thread data on Windows.
struct TMatchBlock {
  pcre2_match_data* Data = pcre2_match_data_create(16, nullptr);
  TMatchBlock() {
    if (!Data) throw std::bad_alloc();
  }
  ~TMatchBlock() { pcre2_match_data_free(Data); }
  TMatchBlock(const TMatchBlock&) = delete;
  TMatchBlock& operator=(const TMatchBlock&) = delete;
};

}  // namespace

bool THTTPDispatch::Matches(const std::string& path, std::vector<std::string>* matches) const {
  TMatchBlock block;
  return Matches(path, matches, block.Data);
}

bool THTTPDispatch::Matches(const std::string& path, std::vector<std::string>* matches,
                            pcre2_real_match_data_8* block) const {
  const int rc = pcre2_match(Compiled->Code, reinterpret_cast<PCRE2_SPTR>(path.data()), path.size(), 0, 0, block,
                             nullptr);
  // 0: a match with more groups than the block holds; the first 16 are kept.
  const int count = rc == 0 ? 16 : rc;
  if (rc >= 0 && matches) {
    matches->clear();
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(block);
    for (int i = 0; i < count; ++i) {
      if (ovector[2 * i] == PCRE2_UNSET)
        matches->emplace_back();
      else
        matches->push_back(path.substr(ovector[2 * i], ovector[2 * i + 1] - ovector[2 * i]));
    }
  }
  return rc >= 0;
}

void THTTPDispatcher::Add(const std::string& pattern, std::unique_ptr<TContentRenderer> renderer, THTTPCommand method) {
  RouteList.push_back(std::make_unique<THTTPDispatch>(std::move(renderer), "^" + pattern + "$", method));
}

void THTTPDispatcher::AddResourceRoute(const std::string& pattern, std::string resourceName, THTTPCommand method) {
  Add(pattern, std::make_unique<TResourceRenderer>(std::move(resourceName)), method);
}

void THTTPDispatcher::AddEventRoute(const std::string& pattern, TRouteHandler handler, THTTPCommand method) {
  Add(pattern, std::make_unique<TEventRenderer>(std::move(handler)), method);
}

void THTTPDispatcher::AddStreamRoute(const std::string& pattern, std::string stream, THTTPCommand method) {
  Add(pattern, std::make_unique<TStreamRenderer>(std::move(stream)), method);
}

const THTTPDispatch* THTTPDispatcher::FindRoute(TWebRequest& request) const {
  // One block for every pattern tried: a file far down the table costs one allocation, not one
  // per route before it.
  TMatchBlock block;
  for (const auto& route : RouteList) {
    if (route->CommandType != THTTPCommand::hcUnknown && route->CommandType != request.Command) continue;
    if (route->Matches(request.Path, &request.Matches, block.Data)) return route.get();
  }
  return nullptr;
}

bool THTTPDispatcher::Dispatch(TWebContext& context, TWebRequest& request, TWebResponse& response) const {
  const THTTPDispatch* route = FindRoute(request);
  if (!route) return false;
  if (!FileExtension(request.Path).empty()) response.ContentType = MimeTable.GetFileMIMEType(request.Path);
  route->Renderer->Render(context, request, response);
  return true;
}

}  // namespace kestrova

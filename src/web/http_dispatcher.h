#pragma once
// The ordered route table: the first route whose pattern matches the raw path (no query, not
// decoded; case-insensitive, "." also matching line breaks) and whose method fits answers.

#include <memory>
#include <string>
#include <vector>

#include "web/content_renderer.h"
#include "web/mime_table.h"

struct pcre2_real_match_data_8;  // pcre2.h's match block

namespace kestrova {

class THTTPDispatch {
 public:
  // pathInfo is the anchored pattern "^" + pattern + "$"; throws std::invalid_argument when it
  // does not compile.
  THTTPDispatch(std::unique_ptr<TContentRenderer> renderer, std::string pathInfo, THTTPCommand commandType);
  ~THTTPDispatch();
  THTTPDispatch(const THTTPDispatch&) = delete;
  THTTPDispatch& operator=(const THTTPDispatch&) = delete;

  // Matches path; fills matches with the whole match and the sub-matches.
  bool Matches(const std::string& path, std::vector<std::string>* matches) const;

  const std::unique_ptr<TContentRenderer> Renderer;
  const std::string PathInfo;
  const THTTPCommand CommandType;  // hcUnknown: any method

 private:
  friend class THTTPDispatcher;
  // The same with a match block of the caller's, for 16 groups.
  bool Matches(const std::string& path, std::vector<std::string>* matches, pcre2_real_match_data_8* block) const;

  struct TCompiled;
  std::unique_ptr<TCompiled> Compiled;
};

class THTTPDispatcher {
 public:
  THTTPDispatcher() = default;

  void AddResourceRoute(const std::string& pattern, std::string resourceName, THTTPCommand method);
  void AddEventRoute(const std::string& pattern, TRouteHandler handler, THTTPCommand method);
  void AddStreamRoute(const std::string& pattern, std::string stream, THTTPCommand method);

  // The first route that matches request's path and method, or nullptr.
  const THTTPDispatch* FindRoute(TWebRequest& request) const;
  // Answers with the matching route and returns true; false when none matches.
  bool Dispatch(TWebContext& context, TWebRequest& request, TWebResponse& response) const;

  const std::vector<std::unique_ptr<THTTPDispatch>>& Routes() const { return RouteList; }
  TMimeTable MimeTable;

 private:
  void Add(const std::string& pattern, std::unique_ptr<TContentRenderer> renderer, THTTPCommand method);
  std::vector<std::unique_ptr<THTTPDispatch>> RouteList;
};

}  // namespace kestrova

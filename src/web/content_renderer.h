#pragma once
// What answers a route: a built-in resource, a handler, or bytes held by the route.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "web/web_connection.h"
#include "web/web_request.h"

namespace kestrova {

using TRouteHandler = std::function<void(TWebContext&, TWebRequest&, TWebResponse&)>;

class TContentRenderer {
 public:
  virtual ~TContentRenderer() = default;
  virtual void Render(TWebContext& context, TWebRequest& request, TWebResponse& response) = 0;
};

// Sends a built-in resource from where it lies, with the build time as Last-Modified.
class TResourceRenderer : public TContentRenderer {
 public:
  explicit TResourceRenderer(std::string resourceName);
  void Render(TWebContext& context, TWebRequest& request, TWebResponse& response) override;
  const std::string ResourceName;

 private:
  // Found once: the table does not change while the program runs.
  const std::optional<std::span<const unsigned char>> Bytes;
};

class TEventRenderer : public TContentRenderer {
 public:
  explicit TEventRenderer(TRouteHandler handler) : Handler(std::move(handler)) {}
  void Render(TWebContext& context, TWebRequest& request, TWebResponse& response) override;
  const TRouteHandler Handler;
};

// Sends bytes that the route owns; every request gets them whole, and they stay with the route.
class TStreamRenderer : public TContentRenderer {
 public:
  explicit TStreamRenderer(std::string stream) : Stream(std::move(stream)) {}
  void Render(TWebContext& context, TWebRequest& request, TWebResponse& response) override;
  const std::string Stream;
};

}  // namespace kestrova

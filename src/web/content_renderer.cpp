/*
 * Fills the response of a matched route, either by pointing it at bytes already in memory or by
 * running the route's handler.
 */
#include "web/content_renderer.h"

#include <stdexcept>

#include "web/build_time.h"
#include "web/resources.h"

namespace kestrova {

TResourceRenderer::TResourceRenderer(std::string resourceName)
    : ResourceName(std::move(resourceName)), Bytes(BuiltInResource(ResourceName)) {}

void TResourceRenderer::Render(TWebContext&, TWebRequest&, TWebResponse& response) {
  try {
    // When this throws, the static stays unset and the next request tries again; once set, later
    // answers reuse the text.
    static const std::string lastModified = FormatHttpDate(BuildTimeStamp());
    response.LastModified = lastModified;
  } catch (const std::exception&) {
    // Without a build time the answer simply carries no Last-Modified.
  }
  if (!Bytes) throw std::runtime_error("Resource " + ResourceName + " not found");
  response.SetBytes(*Bytes);
}

void TEventRenderer::Render(TWebContext& context, TWebRequest& request, TWebResponse& response) {
  Handler(context, request, response);
}

void TStreamRenderer::Render(TWebContext&, TWebRequest&, TWebResponse& response) {
  // The response gets a view into Stream, so this renderer must outlive the sending.
  response.SetBytes(std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(Stream.data()), Stream.size()));
}

}  // namespace kestrova

/*
 * Builds the pages that depend on the browser's user agent: a browser they are not meant for is
 * redirected to the help page, the others get a built-in resource as text or bytes. The user agent
 * is checked first, so a redirected request loads no resource.
 */
#include "web/page_answers.h"

#include <stdexcept>
#include <string>

#include "web/console_browser.h"
#include "web/resources.h"

namespace kestrova {

namespace {

constexpr const char* kHelpPage = "/info.html";

}  // namespace

void AnswerIndexPage(const TWebRequest& request, TWebResponse& response) {
  if (!IsConsoleBrowser(request.UserAgent)) return response.Redirect(kHelpPage);
  // The content type stays unset: "/" has no extension, so it goes out as html in utf-8.
  response.SetText(FormatPage(LoadResourceText("DATA_INDEX"), ""));
}

void AnswerPcPage(const TWebRequest& request, TWebResponse& response) {
  const TPcPage page = ChoosePcPage(request.UserAgent);
  if (page.Redirect) return response.Redirect(kHelpPage);
  // ResourceName and Interval are used only once the redirect case is out.
  response.SetText(FormatPage(LoadResourceText(page.ResourceName), std::to_string(page.Interval)));
}

void AnswerMediaPage(const char* resourceName, const TWebRequest& request, TWebResponse& response) {
  if (!IsConsoleBrowser(request.UserAgent)) return response.Redirect(kHelpPage);
  const auto bytes = BuiltInResource(resourceName);
  if (!bytes) throw std::runtime_error(std::string("Missing resource ") + resourceName);
  response.SetBytes(*bytes);
}

}  // namespace kestrova

#pragma once
// The pages chosen by the browser's user agent: the menu, the input pages and the media pages.

#include "web/web_request.h"

namespace kestrova {

// "/": the menu page for console browsers, the help page for the others.
void AnswerIndexPage(const TWebRequest& request, TWebResponse& response);
// "/pc.html": the input page of the console, or the help page.
void AnswerPcPage(const TWebRequest& request, TWebResponse& response);
// "/image" and "/video": the media page resourceName as stored, for console browsers only.
void AnswerMediaPage(const char* resourceName, const TWebRequest& request, TWebResponse& response);

}  // namespace kestrova

#pragma once
// Which console a browser's user agent names, and which page each console gets.

#include <string>
#include <string_view>

namespace kestrova {

// True when the user agent, lower-cased, names a Nintendo console's browser.
bool IsConsoleBrowser(std::string_view userAgent);

// What "/pc.html" answers to a user agent.
struct TPcPage {
  bool Redirect = false;     // to "/info.html"
  std::string ResourceName;  // the input page, when not Redirect
  int Interval = 0;          // fills the page's "%d": update interval in milliseconds
};

// Throws std::runtime_error when a Wii U user agent is too short to hold the browser version
// digit (the request then fails with status 500).
TPcPage ChoosePcPage(std::string_view userAgent);

// The page text with its one "%d" or "%s" placeholder replaced by value; "%%" stands for "%".
// Throws std::runtime_error when the text has no placeholder, more than one, or another "%".
std::string FormatPage(std::string_view page, std::string_view value);

}  // namespace kestrova

#include "web/console_browser.h"

#include <stdexcept>

#include "text/ascii_case.h"

namespace kestrova {

namespace {

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

}  // namespace

bool IsConsoleBrowser(std::string_view userAgent) {
  const std::string agent = AsciiLower(userAgent);
  for (std::string_view console :
       {"nintendo wiiu", "new nintendo 3ds", "nintendo 3ds", "nintendo wii", "nintendo switch"}) {
    if (Contains(agent, console)) return true;
  }
  return false;
}

TPcPage ChoosePcPage(std::string_view userAgent) {
  const std::string agent = AsciiLower(userAgent);
  if (Contains(agent, "nintendo wiiu")) {
    // The first digit of the browser version: WebSockets came with version 2.
    static constexpr std::string_view kBrowser = "nintendobrowser/";
    const size_t found = agent.find(kBrowser);
    const size_t at = found == std::string::npos ? 15 : found + kBrowser.size();
    if (at >= agent.size()) throw std::runtime_error("The user agent is too short to hold the browser version");
    const char c = agent[at];
    // A character that is no digit counts as version 0 and so gets the page for versions below 2.
    const int version = c >= '0' && c <= '9' ? c - '0' : 0;
    if (version < 2) return {false, "DATA_INDEXWIIUO", 40};
    return {false, "DATA_INDEXWIIU", 10};
  }
  // The order matters: "new nintendo 3ds" contains "nintendo 3ds", and "nintendo wiiu" contains
  // "nintendo wii", so the longer name is tested first.
  if (Contains(agent, "new nintendo 3ds")) return {false, "DATA_INDEXNEW3DS", 10};
  if (Contains(agent, "nintendo 3ds")) return {false, "DATA_INDEX3DS", 40};
  if (Contains(agent, "nintendo wii")) return {true, {}, 0};
  if (Contains(agent, "nintendo switch")) return {false, "DATA_INDEXSWITCH", 40};
  return {true, {}, 0};
}

// One pass copies the page, so a "%" inside value is not read as a placeholder. "50%% %d" with
// "40" gives "50% 40".
std::string FormatPage(std::string_view page, std::string_view value) {
  std::string out;
  out.reserve(page.size() + value.size());
  int placeholders = 0;
  for (size_t i = 0; i < page.size(); ++i) {
    if (page[i] != '%') {
      out += page[i];
      continue;
    }
    // A "%" at the very end gets a zero as its successor and is refused below.
    const char next = i + 1 < page.size() ? page[i + 1] : '\0';
    if (next == '%') {
      out += '%';
    } else if (next == 'd' || next == 's') {
      ++placeholders;
      out += value;
    } else {
      throw std::runtime_error("Page text with a stray \"%\"");
    }
    ++i;
  }
  if (placeholders != 1) throw std::runtime_error("Page text without exactly one placeholder");
  return out;
}

}  // namespace kestrova

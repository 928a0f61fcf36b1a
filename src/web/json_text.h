#pragma once
// Compact JSON output for the media API: strings are escaped, everything else is written as is.

#include <string>
#include <string_view>

namespace kestrova {

// Appends text as a JSON string with its quotes. Quotes, backslashes and control characters are
// escaped; other bytes (UTF-8) are copied.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace kestrova

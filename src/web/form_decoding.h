#pragma once
// Decoding of url-encoded texts (paths, query strings and form bodies).

#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

// "%41" becomes "A"; a "%" not followed by two hex digits stays as it is. With plusAsSpace, "+"
// becomes a blank (form data). The result is the decoded bytes, UTF-8 for the pages' texts.
std::string PercentDecode(std::string_view text, bool plusAsSpace = false);

// Splits at "&" and decodes each piece as form data. An empty text gives no parameter.
std::vector<std::string> DecodeFormParams(std::string_view text);

}  // namespace kestrova

#pragma once
// UTF-8 checks for texts that arrive from the network.

#include <string>
#include <string_view>

namespace kestrova {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// Decodes leniently: every maximal ill-formed subsequence becomes one U+FFFD.
std::string DecodeUtf8Lossy(std::string_view bytes);

}  // namespace kestrova

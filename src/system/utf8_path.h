#pragma once
// Names are UTF-8 everywhere in the program; the path type must be told so at the file-system
// boundary, or Windows reads and writes them through the ANSI code page.

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrova {

std::filesystem::path PathFromUtf8(std::string_view name);
// Empty for a name that has no UTF-8 form (a lone surrogate in a Windows name).
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace kestrova

#include "system/utf8_path.h"

namespace kestrova {

std::filesystem::path PathFromUtf8(std::string_view name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  try {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  } catch (const std::exception&) {
    // A Windows name with a lone surrogate has no UTF-8 form.
    return {};
  }
}

}  // namespace kestrova

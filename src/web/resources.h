#pragma once
// Files built into the program (pages, style sheets, scripts, pictures, browser libraries),
// found by resource name and served from where they lie in the program image.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrova {

struct TResource {
  std::string_view Name;
  std::span<const unsigned char> Bytes;
};

// All built-in resources, in the order they were listed for the build.
std::span<const TResource> AllResources();
std::optional<std::span<const unsigned char>> BuiltInResource(std::string_view name);
// The resource's bytes as text; throws std::runtime_error when there is no such resource.
std::string LoadResourceText(std::string_view name);

}  // namespace kestrova

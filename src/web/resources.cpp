/*
 * Scans the generated table for an exact, case-sensitive name; BuiltInResource hands out a view of
 * the bytes, LoadResourceText a copy.
 */
#include "web/resources.h"

#include <stdexcept>

#include "web/resource_table.h"  // generated at build time

namespace kestrova {

std::span<const TResource> AllResources() { return GeneratedResources(); }

std::optional<std::span<const unsigned char>> BuiltInResource(std::string_view name) {
  for (const auto& resource : AllResources())
    if (resource.Name == name) return resource.Bytes;
  return std::nullopt;
}

std::string LoadResourceText(std::string_view name) {
  const auto bytes = BuiltInResource(name);
  if (!bytes) throw std::runtime_error("Resource " + std::string(name) + " not found");
  // The size is passed because the bytes may contain zeros and need no terminator.
  return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

}  // namespace kestrova

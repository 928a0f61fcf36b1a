/*
 * One slot holds the installed names; lookups fall back to the static table while it is empty.
 */
#include "mapping/key_names.h"

#include "mapping/us_key_names.h"

namespace kestrova {
namespace {
std::shared_ptr<const IKeyNames>& Installed() {
  static std::shared_ptr<const IKeyNames> names;
  return names;
}
}  // namespace

// Don't keep the reference past SetKeyNames, which may free its object.
const IKeyNames& CurrentKeyNames() {
  static const TUsKeyNames builtIn;
  const auto& installed = Installed();
  return installed ? *installed : builtIn;
}

void SetKeyNames(std::shared_ptr<const IKeyNames> names) { Installed() = std::move(names); }

}  // namespace kestrova

#include "system/foreground_program.h"

namespace kestrova {

bool TForegroundProgram::SameProgram(const TForegroundProgram& other) const {
  return Executable == other.Executable && WindowInstance == other.WindowInstance && WindowClass == other.WindowClass;
}

}  // namespace kestrova

#pragma once
// The US-English key names of a standard 104/105-key keyboard and its usual extras (F13-F24, media,
// browser, Japanese and Korean keys), by scan code and E0 prefix, worded
// as Windows words them ("Num -", "Right Ctrl", "Page Up", "Caps Lock").

#include "mapping/key_names.h"

namespace kestrova {

class TUsKeyNames : public IKeyNames {
 public:
  std::string KeyName(AssignmentCode code) const override;
};

}  // namespace kestrova

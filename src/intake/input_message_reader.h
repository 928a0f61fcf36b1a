#pragma once
// Reads one input message (a JSON text) into the controller objects.

#include <string>
#include <string_view>

#include "controllers/controller_set.h"

namespace simdjson::dom {
class parser;
}

namespace kestrova {

class TInputMessageReader {
 public:
  explicit TInputMessageReader(TControllerSet& controllers);
  ~TInputMessageReader();

  // Applies one message. Returns false when the text was discarded as a whole (not JSON, not an
  // object, too long or too deep). Keys whose value has the wrong type are skipped one by one.
  // May throw from the stick evaluation; the caller reports it.
  bool Apply(const std::string& text);

  // Texts longer than this are discarded unread: real messages are well under 2 KiB.
  static constexpr size_t MaxTextLength = 64 * 1024;

 private:
  TControllerSet& Controllers;
  simdjson::dom::parser* Parser;
};

}  // namespace kestrova

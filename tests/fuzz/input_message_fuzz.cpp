// The input message reader: any text a console (or anyone on the network) sends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "controllers/controller_set.h"
#include "intake/input_message_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kestrova::TControllerSet controllers;
  static kestrova::TInputMessageReader reader(controllers);
  reader.Apply(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}

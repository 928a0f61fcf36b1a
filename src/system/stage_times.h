#pragma once
// Where a message's time goes on its way to the output: a timestamp at each stage of every
// handled message, written to the file named by KESTROVA_STAGE_TIMES_FILE when the program ends.
// Only a build configured with KESTROVA_STAGE_TIMES records them (for the latency benchmark); in
// every other build the calls are empty and vanish.

namespace kestrova {

// In this order in each record of the file.
enum class TStage {
  Received,  // a receiver has the text (UDP datagram read, WebSocket frame complete)
  Handling,  // the thread that handles it has taken it from the queue
  Parsed,    // its state is applied to the controllers
  Passed,    // the update pass has run, output queued
  Written,   // the output is out (the log line written, the device told)
};

#ifdef KESTROVA_STAGE_TIMES
void MarkStage(TStage stage);
#else
inline void MarkStage(TStage) {}
#endif

}  // namespace kestrova

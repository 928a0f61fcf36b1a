/*
 * Formats a batch of input events as JSON lines and hands them to the log as one block. Each event
 * is printed into a stack buffer and added to Pending with a newline; the closing SendQueue line
 * carries the number of events. A key press and release in one batch therefore give three lines,
 * the last with count 2.
 */
#include "output/log_input_simulation.h"

#include <cstdio>

namespace kestrova {

void TLogInputSimulation::Inject(const std::vector<TInputEvent>& events) {
  // Must hold the longest line below, because the length snprintf returns is used unchecked for
  // the append.
  char line[160];
  for (const TInputEvent& e : events) {
    int n = 0;
    switch (e.Kind) {
      case TInputEvent::KeyDown:
      case TInputEvent::KeyUp:
        n = std::snprintf(line, sizeof line, R"({"dev":"input","op":"%s","code":%u})",
                          e.Kind == TInputEvent::KeyDown ? "KeyDown" : "KeyUp", e.Code);
        break;
      case TInputEvent::MouseDown:
      case TInputEvent::MouseUp:
        n = std::snprintf(line, sizeof line, R"({"dev":"input","op":"%s","button":%u})",
                          e.Kind == TInputEvent::MouseDown ? "MouseDown" : "MouseUp", unsigned{e.Button});
        break;
      case TInputEvent::MouseWheel:
        n = std::snprintf(line, sizeof line, R"({"dev":"input","op":"MouseWheel","direction":%u,"amount":%d})",
                          unsigned{e.Button}, e.Amount);
        break;
      case TInputEvent::MouseMove:
        n = std::snprintf(line, sizeof line, R"({"dev":"input","op":"MouseMove","x":%d,"y":%d,"absolute":%s})", e.X,
                          e.Y, e.AbsoluteMove ? "true" : "false");
        break;
    }
    Pending.append(line, static_cast<size_t>(n)).push_back('\n');
  }
  int n = std::snprintf(line, sizeof line, R"({"dev":"input","op":"SendQueue","count":%zu})", events.size());
  // The pass's lines in one write, as a device gets one report per pass: a reader of the log
  // wakes once, with all of them there.
  Pending.append(line, static_cast<size_t>(n));
  // The last line has no newline of its own, since WriteLine adds it.
  Log->WriteLine(Pending);
  Pending.clear();
}

}  // namespace kestrova

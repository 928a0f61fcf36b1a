#pragma once
// When a receiver hands its texts over: it reads on while more input waits on its socket, so that
// a backlog goes through the queue, whose drop-oldest rule lets the newest state through first;
// but never for longer than Budget, so that input that never lets up still reaches the output.

#include <chrono>

namespace kestrova {

class TReadAhead {
 public:
  using TClock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds Budget{5};

  // moreWaiting: whether the socket holds more input now. True: read on; false: hand over now.
  bool ReadOn(bool moreWaiting, TClock::time_point now = TClock::now()) {
    if (!moreWaiting) {
      Reading = false;
      return false;
    }
    if (!Reading) {
      Reading = true;
      Since = now;
    }
    if (now - Since < Budget) return true;
    Since = now;
    return false;
  }

 private:
  bool Reading = false;
  TClock::time_point Since;  // when the reading ahead began, or last handed over
};

}  // namespace kestrova

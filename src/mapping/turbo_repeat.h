#pragma once
// Turbo: while its control is held, a binding presses and releases its code at a rate, down for
// the first half of every period. The press at the start goes out with the pass that sees the
// control held; the toggles after it come from a timer (Tick), on a grid fixed by that start, so
// the rhythm does not drift. A late timer goes straight to the phase of its time: one toggle at
// most per binding, never a press and release in the same instant that a game would not see.
// Time is passed in, so tests and benchmarks run it on a clock of their own.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "mapping/assignment_code.h"

namespace kestrova {

class TTurboRepeat {
 public:
  using TTime = std::chrono::steady_clock::time_point;

  struct TEntry {
    const void* Key = nullptr;  // the control; only compared
    TCodeAction Action;
    uint8_t Rate = 0;  // presses a second
    TTime Start{};
    int64_t Phase = 0;  // half periods since Start as last sent; even: down
    TTime Next{};       // the next toggle
    bool Seen = false;  // held in the pass since the last TakeUnseen
    bool Down() const { return Phase % 2 == 0; }
  };
  struct TToggle {
    TCodeAction Action;
    bool Down = false;  // press, else release
  };

  // The output of action is down from now (the caller sends the press). rate: 1..30, clamped.
  // A key already repeating starts again.
  void Start(const void* key, const TCodeAction& action, uint8_t rate, TTime now);
  // null when the key does not repeat. Marks it seen.
  TEntry* Find(const void* key);
  // Removes the key's entry and gives it (Down: its output must be released); nullopt when it
  // does not repeat.
  std::optional<TEntry> Stop(const void* key);
  // Removes the entries that were not marked seen since the last call, into gone, and clears the
  // marks of the others.
  void TakeUnseen(std::vector<TEntry>& gone);
  // The toggles due at now, appended to due in entry order.
  void Tick(TTime now, std::vector<TToggle>& due);
  // The earliest toggle; nullopt when nothing repeats (the timer sleeps).
  std::optional<TTime> NextTick() const;

  bool Empty() const { return Entries.empty(); }
  const std::vector<TEntry>& List() const { return Entries; }
  void Clear() { Entries.clear(); }

  // The time of toggle number phase (1 the first release) after start.
  static TTime ToggleTime(TTime start, uint8_t rate, int64_t phase);

 private:
  std::vector<TEntry> Entries;
};

}  // namespace kestrova

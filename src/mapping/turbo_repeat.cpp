#include "mapping/turbo_repeat.h"

#include <algorithm>

namespace kestrova {

namespace {
constexpr int64_t HalfSecondNs = 500'000'000;
}  // namespace

TTurboRepeat::TTime TTurboRepeat::ToggleTime(TTime start, uint8_t rate, int64_t phase) {
  // Rounded up, so that at this time the phase reckoned back from it is this one already.
  return start + std::chrono::nanoseconds((phase * HalfSecondNs + rate - 1) / rate);
}

void TTurboRepeat::Start(const void* key, const TCodeAction& action, uint8_t rate, TTime now) {
  rate = std::clamp(rate, TurboMinRate, TurboMaxRate);
  Stop(key);
  TEntry entry;
  entry.Key = key;
  entry.Action = action;
  entry.Rate = rate;
  entry.Start = now;
  entry.Phase = 0;
  entry.Next = ToggleTime(now, rate, 1);
  entry.Seen = true;
  Entries.push_back(entry);
}

TTurboRepeat::TEntry* TTurboRepeat::Find(const void* key) {
  for (TEntry& entry : Entries) {
    if (entry.Key == key) {
      entry.Seen = true;
      return &entry;
    }
  }
  return nullptr;
}

std::optional<TTurboRepeat::TEntry> TTurboRepeat::Stop(const void* key) {
  for (auto it = Entries.begin(); it != Entries.end(); ++it) {
    if (it->Key == key) {
      TEntry entry = *it;
      Entries.erase(it);
      return entry;
    }
  }
  return std::nullopt;
}

void TTurboRepeat::TakeUnseen(std::vector<TEntry>& gone) {
  for (auto it = Entries.begin(); it != Entries.end();) {
    if (!it->Seen) {
      gone.push_back(*it);
      it = Entries.erase(it);
    } else {
      it->Seen = false;
      ++it;
    }
  }
}

void TTurboRepeat::Tick(TTime now, std::vector<TToggle>& due) {
  for (TEntry& entry : Entries) {
    if (now < entry.Next) continue;
    const int64_t elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - entry.Start).count();
    const int64_t phase = elapsed * entry.Rate / HalfSecondNs;
    // Late by a whole period or more: the output is where the grid has it now, so a toggle is
    // sent only when that differs from what was sent.
    if ((phase % 2 == 0) != entry.Down()) due.push_back({entry.Action, phase % 2 == 0});
    entry.Phase = phase;
    entry.Next = ToggleTime(entry.Start, entry.Rate, phase + 1);
  }
}

std::optional<TTurboRepeat::TTime> TTurboRepeat::NextTick() const {
  std::optional<TTime> next;
  for (const TEntry& entry : Entries)
    if (!next || entry.Next < *next) next = entry.Next;
  return next;
}

}  // namespace kestrova

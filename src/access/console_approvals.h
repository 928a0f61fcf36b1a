#pragma once
// The consoles the user allowed to drive this PC: browsers paired with a code (kept as a hash of
// the token their cookie holds) and homebrew senders approved by address. One file per user,
// replaced in one step on each change and readable by the user alone.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

struct TApprovedConsole {
  enum class TKind { Browser, Homebrew };
  TKind Kind = TKind::Browser;
  std::string Label;      // what the user recognises it by: address and browser
  std::string Approved;   // when, UTC, "2026-12-16T14:05:00Z"
  std::string TokenHash;  // Browser: SHA-256 of the cookie's token (hex)
  std::string Address;    // Homebrew: the sender's IP address
};

// "consoles.xml" in the user's folder of the program.
std::filesystem::path DefaultApprovalsFile();

class TConsoleApprovals {
 public:
  // path empty: kept in memory only.
  explicit TConsoleApprovals(std::filesystem::path path = {});
  ~TConsoleApprovals();
  TConsoleApprovals(const TConsoleApprovals&) = delete;
  TConsoleApprovals& operator=(const TConsoleApprovals&) = delete;

  // Reads the file. A missing file is an empty list. A file that cannot be read as a list is moved
  // aside to "<name>.broken" (nothing is lost) and the list starts empty; then throws
  // std::runtime_error saying what happened.
  void Load();

  std::vector<TApprovedConsole> List() const;
  bool BrowserApproved(std::string_view tokenHash) const;
  bool AddressApproved(std::string_view address) const;

  // Each change is written at once; a failed write throws std::runtime_error (the change stays
  // in effect for this run).
  void AddBrowser(std::string label, std::string tokenHash);
  void AddAddress(std::string address, std::string label);
  void Remove(size_t index);
  void Clear();

  // Called after every change, on the thread that made it or found it in the file (the window
  // refreshes its list). May be set while the file is watched.
  void SetOnChanged(std::function<void()> onChanged);
  // Also called after every change, first; set before WatchFile (the core ends the connections
  // of consoles that are no longer approved).
  std::function<void()> OnRevisited;

  // Another program may change the file (another "kestrova --forget-consoles"): read it again when
  // it changed since this list last read or wrote it. Returns whether the list was read again.
  // A changed file that cannot be read empties the list (it approves no one), tells the
  // listeners, then throws std::runtime_error saying why.
  bool ReloadIfChanged();
  // Calls ReloadIfChanged every interval on a thread of its own until destruction; problems go to
  // onProblem. Changes are told through OnChanged and OnRevisited.
  void WatchFile(std::chrono::milliseconds interval, std::function<void(const std::string&)> onProblem);
  // Ends the watch (before what its callbacks reach goes away); the destructor does it too.
  void StopWatching();

  const std::filesystem::path& File() const { return Path; }

 private:
  struct TStamp {
    bool Exists = false;
    std::filesystem::file_time_type Written{};
    uintmax_t Size = 0;
    bool operator==(const TStamp&) const = default;
  };
  TStamp ReadStamp() const;
  void Add(TApprovedConsole console);
  void SaveLocked();
  void Changed();
  void Notify();

  mutable std::mutex Lock;
  std::filesystem::path Path;
  std::vector<TApprovedConsole> Consoles;
  TStamp Known;  // the file as this list last read or wrote it
  std::mutex CallbackLock;
  std::function<void()> OnChanged;
  std::mutex WatchLock;
  std::condition_variable WatchWake;
  bool WatchStop = false;
  std::thread Watch;
};

// The current time as the file keeps it: "2026-12-16T14:05:00Z".
std::string UtcTimestamp();

}  // namespace kestrova

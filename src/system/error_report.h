#pragma once
// Reports errors that end an update or a message on standard error, each distinct text once,
// so a failure that repeats with every message does not flood the terminal. A window listens too,
// so that what the program reports while running reaches a user who has no terminal.

#include <functional>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

namespace kestrova {

class TErrorReporter {
 public:
  // Returns true when the text was new and was written.
  bool Report(const std::string& text);
  void Reset();
  // Told every new text after it was written, on the reporting thread; null stops it. Once this
  // returns, the old listener is no longer running.
  void SetListener(std::function<void(const std::string&)> listener);

 private:
  std::mutex Lock;
  std::set<std::string> Seen;
  std::function<void(const std::string&)> Listener;
};

extern TErrorReporter ErrorReporter;

// An output stream that hands each complete line to a function (without its line end), for
// parts that write warnings to a stream while a window wants them as messages. Lines may come from
// any thread; each is handed over whole.
class TLineStream : public std::ostream {
 public:
  explicit TLineStream(std::function<void(const std::string&)> onLine);
  ~TLineStream() override;

 private:
  class TBuffer : public std::stringbuf {
   public:
    explicit TBuffer(std::function<void(const std::string&)> onLine)
        : std::stringbuf(std::ios_base::out | std::ios_base::ate), OnLine(std::move(onLine)) {}
    int sync() override;

   private:
    std::function<void(const std::string&)> OnLine;
    std::mutex Lock;
  };
  TBuffer Buffer;
};

}  // namespace kestrova

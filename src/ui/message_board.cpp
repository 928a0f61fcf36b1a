/*
 * Turns program messages into cleaned, timestamped entries in a bounded history, with one mutex
 * guarding the entries so that threads can add while the window takes a snapshot.
 */
#include "ui/message_board.h"

#include <string_view>

namespace kestrova {

bool TMessageBoard::Add(const std::string& text, std::chrono::system_clock::time_point time) {
  std::string_view rest = text;
  // Each lead-in is removed once, in this order: "kestrova: warning: port busy" is kept as "Port
  // busy".
  for (std::string_view lead : {std::string_view("kestrova: "), std::string_view("warning: ")})
    if (rest.substr(0, lead.size()) == lead) rest.remove_prefix(lead.size());
  while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r' || rest.back() == ' ')) rest.remove_suffix(1);
  if (rest.empty()) return false;
  std::string message(rest);
  // A capital first letter, as a sentence in the list reads.
  if (message[0] >= 'a' && message[0] <= 'z') message[0] = static_cast<char>(message[0] - 'a' + 'A');
  std::lock_guard<std::mutex> guard(Lock);
  Messages.push_back({time, std::move(message)});
  // One removal is enough, since each call adds one entry.
  if (Messages.size() > Kept) Messages.pop_front();
  return true;
}

std::vector<TBoardMessage> TMessageBoard::Newest() const {
  std::lock_guard<std::mutex> guard(Lock);
  return {Messages.rbegin(), Messages.rend()};
}

size_t TMessageBoard::Count() const {
  std::lock_guard<std::mutex> guard(Lock);
  return Messages.size();
}

}  // namespace kestrova

#pragma once
// The dry-run backend: every event of an update as one JSON line at SendQueue, then a line for
// the SendQueue itself with its count.

#include <memory>
#include <string>

#include "output/output_log.h"
#include "output/queued_input_simulation.h"

namespace kestrova {

class TLogInputSimulation : public TQueuedInputSimulation {
 public:
  explicit TLogInputSimulation(std::shared_ptr<TOutputLog> log) : Log(std::move(log)) {}

 protected:
  void Inject(const std::vector<TInputEvent>& events) override;

 private:
  std::shared_ptr<TOutputLog> Log;
  std::string Pending;  // kept, so that a pass does not allocate
};

}  // namespace kestrova

#pragma once
// A ViGEm client "library" that writes every pad report to the output log as one JSON line: the
// buttons held by name, the triggers, the sticks and the DS4's D-pad direction. The
// bus is always there and both pads plug in, so the pad features are offered in the log dry run.
// Like the uinput pads, a pad is there only from its first binding on (PlugIn, one "PlugIn"
// line): before that its reports write nothing.

#include <memory>
#include <string>

#include "output/output_log.h"
#include "output/vigem.h"

namespace kestrova {

class TLogViGEmApi : public IViGEmApi {
 public:
  explicit TLogViGEmApi(std::shared_ptr<TOutputLog> log) : Log(std::move(log)) {}

  void* vigem_alloc() override { return &ClientTag; }
  void vigem_free(void*) override {}
  uint32_t vigem_connect(void*) override { return VIGEM_ERROR_NONE; }
  void vigem_disconnect(void*) override {}
  void* vigem_target_x360_alloc() override { return &XboxTag; }
  void* vigem_target_ds4_alloc() override { return &DS4Tag; }
  void vigem_target_free(void*) override {}
  uint32_t vigem_target_add(void*, void*) override { return VIGEM_ERROR_NONE; }
  uint32_t vigem_target_remove(void*, void*) override { return VIGEM_ERROR_NONE; }
  uint32_t UpdateXbox(void* client, void* target, const TXboxState& state) override;
  uint32_t UpdateDualShock(void* client, void* target, const TDS4State& state) override;
  bool PlugIn(void* target) override;

 private:
  std::shared_ptr<TOutputLog> Log;
  // Distinct addresses serve as the client and target handles.
  char ClientTag = 0, XboxTag = 0, DS4Tag = 0;
  bool XboxPlugged = false, DS4Plugged = false;
  std::string Line;  // reused for every report
};

}  // namespace kestrova

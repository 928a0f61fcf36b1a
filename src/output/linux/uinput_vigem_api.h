#pragma once
// The virtual Xbox 360 and DualShock 4 pads on Linux: each target is a uinput pad with the vendor
// and product numbers and the evdev layout of the real pad's kernel driver, made when the first
// binding uses the pad (PlugIn). A pad's state becomes the events of what changed since the last
// one, ended by one SYN_REPORT, in one write; a state that changes nothing writes nothing.

#include <memory>
#include <vector>

#include "output/linux/evdev_sink.h"
#include "output/vigem.h"

namespace kestrova {

class TUinputViGEmApi : public IViGEmApi {
 public:
  static TEvdevDeviceSpec XboxSpec();
  static TEvdevDeviceSpec DS4Spec();

  // makeSink makes each pad's device at PlugIn.
  explicit TUinputViGEmApi(TEvdevSinkFactory makeSink);
  ~TUinputViGEmApi() override;

  void* vigem_alloc() override { return &ClientTag; }
  void vigem_free(void*) override {}
  uint32_t vigem_connect(void*) override { return VIGEM_ERROR_NONE; }
  void vigem_disconnect(void*) override {}
  void* vigem_target_x360_alloc() override;
  void* vigem_target_ds4_alloc() override;
  void vigem_target_free(void* target) override;
  uint32_t vigem_target_add(void* client, void* target) override;
  uint32_t vigem_target_remove(void* client, void* target) override;
  uint32_t UpdateXbox(void* client, void* target, const TXboxState& state) override;
  uint32_t UpdateDualShock(void* client, void* target, const TDS4State& state) override;
  // Makes the pad's device, at rest, once; false (now and later) when it cannot be made. Until
  // then its reports change nothing.
  bool PlugIn(void* target) override;

  struct TPad;

 private:
  void* MakePad(const TEvdevDeviceSpec& spec);
  TPad* Find(void* target);

  TEvdevSinkFactory MakeSink;
  std::vector<std::unique_ptr<TPad>> Pads;
  char ClientTag = 0;
};

}  // namespace kestrova

#pragma once
// Virtual Xbox 360 and DualShock 4 pads (ViGEm on Windows, uinput pads on Linux, or the log).
// The button tables and the D-pad rule live here and fill each pad's neutral state; IViGEmApi is
// the client library, which gets that state once per pass (the Windows one packs it into the
// driver's report).

#include <cstdint>
#include <memory>
#include <string>

#include "output/device_state.h"

namespace kestrova {

inline constexpr uint32_t VIGEM_ERROR_NONE = 0x20000000;

// The ViGEm client-library functions the program uses; handles are opaque.
class IViGEmApi {
 public:
  virtual ~IViGEmApi() = default;
  virtual void* vigem_alloc() = 0;
  virtual void vigem_free(void* client) = 0;
  virtual uint32_t vigem_connect(void* client) = 0;
  virtual void vigem_disconnect(void* client) = 0;
  virtual void* vigem_target_x360_alloc() = 0;
  virtual void* vigem_target_ds4_alloc() = 0;
  virtual void vigem_target_free(void* target) = 0;
  virtual uint32_t vigem_target_add(void* client, void* target) = 0;
  virtual uint32_t vigem_target_remove(void* client, void* target) = 0;
  // What the pad shows now (vigem_target_x360_update and vigem_target_ds4_update_ex).
  virtual uint32_t UpdateXbox(void* client, void* target, const TXboxState& state) = 0;
  virtual uint32_t UpdateDualShock(void* client, void* target, const TDS4State& state) = 0;
  // The first binding to the pad was set: a library that makes a pad's device only when it is
  // used (uinput: no idle pads for games to find) makes it now. False when it cannot.
  virtual bool PlugIn(void* /*target*/) { return true; }
  // What a failed vigem_connect means for a pad, as words after the pad's name ("the virtual Xbox
  // 360 pad ..."): users need to know which driver to install.
  virtual std::string ConnectProblem(uint32_t error) const;

  // The one bus connection shared by every pad made over this library, and how many pads joined
  // it. Kept with the library because the library is the thing both pads share.
  void* ViGEmClient = nullptr;
  int ViGEmClientUsers = 0;
};

class TViGEm {
 public:
  virtual ~TViGEm();
  TViGEm(const TViGEm&) = delete;
  TViGEm& operator=(const TViGEm&) = delete;

  bool Available() const { return AvailableFlag; }
  // Why an unavailable pad is not there, as words after its name; empty when it is available or
  // no library was given.
  const std::string& Problem() const { return ProblemText; }
  // The library's answer when joining the driver failed (VIGEM_ERROR_NONE otherwise).
  uint32_t ConnectError() const { return ConnectErrorCode; }
  // See IViGEmApi::PlugIn; false for an unavailable pad.
  bool PlugIn() { return AvailableFlag && Api->PlugIn(Target); }
  // Both do nothing and answer false while the pad is unavailable or the index is unknown.
  virtual bool SetButton(bool pressed, int index) = 0;
  virtual bool SetStick(int32_t value, int stick) = 0;
  virtual bool SendReport() = 0;

 protected:
  // api: shared by both pads (they share one client); null when no library was found.
  explicit TViGEm(std::shared_ptr<IViGEmApi> api);
  std::shared_ptr<IViGEmApi> Api;
  void* Target = nullptr;
  bool AvailableFlag = false;
  bool Joined = false;
  std::string ProblemText;
  uint32_t ConnectErrorCode = VIGEM_ERROR_NONE;
  // Takes Target: available when the driver added it.
  void AddTarget(void* target);
};

class TXboxController : public TViGEm {
 public:
  explicit TXboxController(std::shared_ptr<IViGEmApi> api);
  bool SetButton(bool pressed, int index) override;
  bool SetStick(int32_t value, int stick) override;
  bool SendReport() override;
  const TXboxState& State() const { return Pad; }

 private:
  TXboxState Pad;
};

class TDualShockController : public TViGEm {
 public:
  explicit TDualShockController(std::shared_ptr<IViGEmApi> api);
  bool SetButton(bool pressed, int index) override;
  bool SetStick(int32_t value, int stick) override;
  bool SendReport() override;
  // What the pad shows; its D-pad is worked out from the held directions at each report.
  const TDS4State& State() const { return Pad; }
  // The D-pad buttons held (N = 1, E = 2, S = 4, W = 8); the report shows them as one direction.
  uint8_t Directions() const { return DPadHeld; }

 private:
  TDS4State Pad;
  uint8_t DPadHeld = 0;
};

// The DS4 D-pad position for a direction set (N = 1, E = 2, S = 4, W = 8): with N and S both held
// it shows S, with E and W both held W.
THatDirection DS4DPad(uint8_t directions);

// s * 32767 rounded half away from zero, limited to -32767..32767.
int32_t ScaleXboxStick(float sum);
// s * 128 + 128 rounded half away from zero, limited to 0..255.
int32_t ScaleDS4Stick(float sum);

}  // namespace kestrova

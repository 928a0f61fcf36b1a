#pragma once
// TVJoy: the virtual joystick (vJoy on Windows, a uinput joystick on Linux, or the log).
// The device-independent rules live here and fill one neutral frame per pass; IVJoyApi is the
// feeder library: vJoy's questions about its devices, and the frame, which the Windows library
// turns into vJoy's calls.

#include <cstdint>
#include <memory>
#include <optional>

#include "output/device_state.h"

namespace kestrova {

// The vJoy feeder-library functions the program uses, one implementation per backend.
class IVJoyApi {
 public:
  virtual ~IVJoyApi() = default;
  virtual bool vJoyEnabled() = 0;
  virtual int GetVJDStatus(uint32_t device) = 0;  // 1: free
  virtual bool AcquireVJD(uint32_t device) = 0;
  virtual void RelinquishVJD(uint32_t device) = 0;
  virtual bool ResetAll() = 0;
  virtual int GetVJDButtonNumber(uint32_t device) = 0;
  virtual int GetVJDDiscPovNumber(uint32_t device) = 0;
  virtual int GetVJDContPovNumber(uint32_t device) = 0;
  virtual bool GetVJDAxisExist(uint32_t device, uint32_t usage) = 0;
  virtual bool GetVJDAxisMin(uint32_t device, uint32_t usage, int32_t* value) = 0;
  virtual bool GetVJDAxisMax(uint32_t device, uint32_t usage, int32_t* value) = 0;
  // One pass's buttons, axes and hats for the device, once at the end of every update.
  virtual void Update(uint32_t device, const TJoystickFrame& frame) = 0;
  // Called once after a device was acquired (Windows: find the library's hidden window).
  virtual void DeviceAcquired(uint32_t /*device*/) {}
  // The first binding to the joystick was set: a backend that makes its device only when it is
  // used (uinput: no idle joystick for games to find) makes it now. False when it cannot.
  virtual bool PlugIn() { return true; }
};

struct TAxisRange {
  int32_t Maximum = 0;
  int32_t Minimum = 0;
};

class TVJoy {
 public:
  // api: null when no library was found; vJoy is then silently unavailable.
  explicit TVJoy(std::unique_ptr<IVJoyApi> api);
  ~TVJoy();  // gives the device back
  TVJoy(const TVJoy&) = delete;
  TVJoy& operator=(const TVJoy&) = delete;

  bool Loaded() const { return Api != nullptr; }
  bool Enabled() const { return EnabledFlag; }
  // Enabled and holding a device of its own: what the menu and the bindings need.
  bool Ready() const { return EnabledFlag && Device != 0; }
  // What the driver said of device 1 at start (see VJoyDeviceStatus); Missing without a driver.
  int FirstDeviceStatus() const { return DeviceOneStatus; }
  uint32_t DeviceId() const { return Device; }

  int ButtonCount();
  int DiscreteHatCount();
  int ContinuousHatCount();
  bool AxisExists(uint32_t usage);
  bool AxisRange(uint32_t usage, int32_t& minimum, int32_t& maximum);

  // These fill the frame of the current update. SetButton throws "The SetBtn function address was
  // not retrieved properly from the vJoy DLL!" without a library; the button is the code's low
  // byte (vJoy has buttons 1 to 128; others are no button).
  void SetButton(bool pressed, uint32_t code);
  // usage: 0x30 to 0x37.
  void SetAxisValue(int32_t value, uint32_t usage);
  // directions: N = 1, E = 2, S = 4, W = 8; hat: 1 to 4.
  void SetDiscreteHat(uint8_t directions, uint8_t hat);
  void SetContinuousHat(uint8_t directions, uint8_t hat);
  // Called once at the end of every update, after the axes and hats: hands the frame to the
  // library (one device write per update). The buttons stay held; the axes and hats are set anew
  // by the next update.
  void SendReport();
  // See IVJoyApi::PlugIn; false without a device.
  bool PlugIn();

 private:
  std::unique_ptr<IVJoyApi> Api;
  uint32_t Device = 0;
  bool EnabledFlag = false;
  int DeviceOneStatus = 3;
  TJoystickFrame Frame;
};

// GetVJDStatus's answers.
enum VJoyDeviceStatus : int { VJoyOwned = 0, VJoyFree = 1, VJoyBusy = 2, VJoyMissing = 3, VJoyUnknown = 4 };

// (s + 1) * ((max - min) * 0.5) + min, rounded half away from zero; 0 when min >= max.
int32_t ScaleAxis(float sum, const TAxisRange& range);

// A discrete hat's direction for a direction set, priority N, E, S, W, or centred.
THatDirection DiscreteHatDirection(uint8_t directions);
// A continuous hat's direction, one of eight or centred; nothing for a set with opposite
// directions (the hat then keeps its last value).
std::optional<THatDirection> ContinuousHatDirection(uint8_t directions);

}  // namespace kestrova

#include "ui/native_capture.h"

#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWidget>

#include "mapping/key_capture.h"

namespace kestrova {

namespace {

uint16_t ScanOfVirtualKey(uint16_t virtualKey) {
  return static_cast<uint16_t>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
}
uint16_t LeftOrRightShift(uint16_t makeCode) {
  return static_cast<uint16_t>(MapVirtualKeyW(makeCode, MAPVK_VSC_TO_VK_EX));
}

// Raw input for the window while the capture lasts. The ordinary keyboard and mouse messages are
// not made meanwhile (no legacy messages), so the key or click that is captured does not also act
// on the window, not even after the capture has ended.
class TRawInputCapture : public TNativeCapture, public QAbstractNativeEventFilter {
 public:
  ~TRawInputCapture() override { Stop(); }

  bool Start(QWidget& window, std::function<void(AssignmentCode)> deliver) override {
    Stop();
    const HWND target = reinterpret_cast<HWND>(window.window()->winId());
    RAWINPUTDEVICE devices[2] = {
        {0x01, 0x06, RIDEV_NOLEGACY, target},   // keyboard
        {0x01, 0x02, RIDEV_NOLEGACY, nullptr},  // mouse
    };
    if (!RegisterRawInputDevices(devices, 2, sizeof(RAWINPUTDEVICE))) return false;
    Deliver = std::move(deliver);
    QCoreApplication::instance()->installNativeEventFilter(this);
    Active = true;
    return true;
  }

  void Stop() override {
    if (!Active) return;
    Active = false;
    RAWINPUTDEVICE devices[2] = {{0x01, 0x06, RIDEV_REMOVE, nullptr}, {0x01, 0x02, RIDEV_REMOVE, nullptr}};
    RegisterRawInputDevices(devices, 2, sizeof(RAWINPUTDEVICE));
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
  }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override {
    if (!Active || eventType != "windows_generic_MSG") return false;
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message != WM_INPUT) return false;
    RAWINPUT raw{};
    UINT size = sizeof raw;
    const UINT got = GetRawInputData(reinterpret_cast<HRAWINPUT>(msg->lParam), RID_INPUT, &raw, &size, sizeof(RAWINPUTHEADER));
    if (got == static_cast<UINT>(-1)) return false;
    if (raw.header.dwType == RIM_TYPEMOUSE) {
      const AssignmentCode code = CapturedRawMouse(raw.data.mouse.usButtonFlags, raw.data.mouse.usButtonData);
      if (code != codes::None) Deliver(code);
      return false;  // the system still cleans up after the message
    }
    if (raw.header.dwType == RIM_TYPEKEYBOARD) {
      static constexpr TKeyMapping mapping{ScanOfVirtualKey, LeftOrRightShift};
      const RAWKEYBOARD& key = raw.data.keyboard;
      const AssignmentCode code = CapturedRawKey(key.MakeCode, key.Flags, key.VKey, mapping);
      if (code != codes::None) Deliver(code);
      // The event loop asks before dispatching, without a place for a result.
      if (result) *result = 0;
      return true;
    }
    return false;
  }

 private:
  bool Active = false;
  std::function<void(AssignmentCode)> Deliver;
};

}  // namespace

std::unique_ptr<TNativeCapture> MakeNativeCapture() { return std::make_unique<TRawInputCapture>(); }

}  // namespace kestrova

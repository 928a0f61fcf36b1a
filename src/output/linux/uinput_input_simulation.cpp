#include "output/linux/uinput_input_simulation.h"

#include <linux/input.h>

#include <string>

namespace kestrova {

TEvdevDeviceSpec TUinputInputSimulation::KeyboardSpec() {
  TEvdevDeviceSpec spec;
  spec.Name = "Kestrova keyboard";
  spec.BusType = BUS_VIRTUAL;
  spec.Keys = EvdevKeyCodes();
  // A held key is written down again with every message, which the kernel drops as a repeat of
  // what it knows; it is the kernel's own repeat that types a held key again (text consoles).
  spec.Repeat = true;
  return spec;
}

TEvdevDeviceSpec TUinputInputSimulation::MouseSpec() {
  TEvdevDeviceSpec spec;
  spec.Name = "Kestrova mouse";
  spec.BusType = BUS_VIRTUAL;
  for (uint8_t button = 1; button <= 5; ++button) spec.Keys.push_back(EvdevButtonOf(button));
  spec.RelAxes = {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES};
  return spec;
}

std::unique_ptr<IEvdevSink> TUinputInputSimulation::CreateDevice(const TEvdevDeviceSpec& spec) {
  return TUinputSink::Create(spec);
}

void TUinputInputSimulation::Inject(const std::vector<TInputEvent>& events) {
  Scratch.clear();
  IEvdevSink* target = nullptr;
  auto send = [&] {
    if (Scratch.empty()) return;
    Scratch.push_back({EV_SYN, SYN_REPORT, 0});
    target->Write(Scratch);
    Scratch.clear();
  };
  for (const TInputEvent& e : events) {
    const bool key = e.Kind == TInputEvent::KeyDown || e.Kind == TInputEvent::KeyUp;
    IEvdevSink* sink = key ? Keyboard.get() : Mouse.get();
    if (sink != target) {
      send();
      target = sink;
    }
    AppendEvdevEvents(e, Scratch);
  }
  send();
}

}  // namespace kestrova

#include "output/linux/uinput_input_simulation.h"

#include <linux/input.h>

#include <stdexcept>
#include <string>

namespace kestrova {

TEvdevDeviceSpec TUinputInputSimulation::DeviceSpec() {
  TEvdevDeviceSpec spec;
  spec.Name = "Kestrova keyboard and mouse";
  spec.BusType = BUS_VIRTUAL;
  spec.Keys = EvdevKeyCodes();
  for (uint8_t button = 1; button <= 5; ++button) spec.Keys.push_back(EvdevButtonOf(button));
  spec.RelAxes = {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES};
  // A held key is written down again with every message, which the kernel drops as a repeat of
  // what it knows; it is the kernel's own repeat that types a held key again (text consoles).
  spec.Repeat = true;
  return spec;
}

std::unique_ptr<IEvdevSink> TUinputInputSimulation::CreateDevice() {
  std::string why;
  auto sink = TUinputSink::Create(DeviceSpec(), &why);
  if (!sink)
    throw std::runtime_error("Cannot create the uinput keyboard and mouse device through /dev/uinput: " + why);
  return sink;
}

void TUinputInputSimulation::Inject(const std::vector<TInputEvent>& events) {
  Scratch.clear();
  for (const TInputEvent& e : events) AppendEvdevEvents(e, Scratch);
  if (Scratch.empty()) return;
  Scratch.push_back({EV_SYN, SYN_REPORT, 0});
  Sink->Write(Scratch);
}

}  // namespace kestrova

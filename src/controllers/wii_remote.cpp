/*
 * Builds a Wii Remote together with its extensions, each a controller with its own control list,
 * button masks and dead zone.
 */
#include "controllers/wii_remote.h"

namespace kestrova {
namespace {
constexpr TControlSpec RemoteControls[] = {
    {"Left", 0x0001, false}, {"Right", 0x0002, false}, {"Down", 0x0004, false}, {"Up", 0x0008, false},
    {"Plus", 0x0010, false}, {"2", 0x0100, false},     {"1", 0x0200, false},    {"B", 0x0400, false},
    {"A", 0x0800, false},    {"Minus", 0x1000, false}, {"HOME", 0x8000, false},
};

// SetNunchukStick relies on the stick rows coming first, as indices 0 to 3. Masks count per table:
// 0x0001 is StickLeft here but Left on the remote.
constexpr TControlSpec NunchukControls[] = {
    {"StickLeft", 0x0001, true}, {"StickRight", 0x0002, true}, {"StickDown", 0x0004, true},
    {"StickUp", 0x0008, true},   {"Z", 0x2000, false},         {"C", 0x4000, false},
};

// Rows 15 to 18 are the left stick and 19 to 22 the right, in the left, right, down, up order the
// stick setters pass. With the default dead zone, SetLeftStick(1, 1) measures 45 degrees, which
// lies in both the right and the up sector, so rows 16 and 18 are pressed.
constexpr TControlSpec ClassicControls[] = {
    {"Up", 0x00000001, false},         {"Left", 0x00000002, false},       {"ZR", 0x00000004, false},
    {"X", 0x00000008, false},          {"A", 0x00000010, false},          {"Y", 0x00000020, false},
    {"B", 0x00000040, false},          {"ZL", 0x00000080, false},         {"R", 0x00000200, false},
    {"Plus", 0x00000400, false},       {"HOME", 0x00000800, false},       {"Minus", 0x00001000, false},
    {"L", 0x00002000, false},          {"Down", 0x00004000, false},       {"Right", 0x00008000, false},
    {"LStickLeft", 0x00010000, true},  {"LStickRight", 0x00020000, true}, {"LStickDown", 0x00040000, true},
    {"LStickUp", 0x00080000, true},    {"RStickLeft", 0x00100000, true},  {"RStickRight", 0x00200000, true},
    {"RStickDown", 0x00400000, true},  {"RStickUp", 0x00800000, true},
};
}  // namespace

TNunchuk::TNunchuk() : TController("Nunchuk") { CreateControls(NunchukControls); }
TClassicController::TClassicController() : TController("ClassicController") { CreateControls(ClassicControls); }
TClassicControllerPro::TClassicControllerPro() : TController("ClassicControllerPro") {}

TWiiRemote::TWiiRemote()
    : TController("WiiRemote"),
      Nunchuk(std::make_unique<TNunchuk>()),
      Classic(std::make_unique<TClassicController>()),
      ClassicPro(std::make_unique<TClassicControllerPro>()) {
  CreateControls(RemoteControls);
}

// The extensions go before the remote's own controls.
TWiiRemote::~TWiiRemote() {
  // Left to themselves, the members would be destroyed in reverse order, ClassicPro first; the
  // resets make it Nunchuk, Classic, ClassicPro.
  Nunchuk.reset();
  Classic.reset();
  ClassicPro.reset();
}

}  // namespace kestrova

#pragma once
// The controls that have a mapping button and the codes they start with.

#include <vector>

#include "controllers/controller_set.h"
#include "mapping/control_bindings.h"

namespace kestrova {

// Every mapped control: all controls of every controller except the GamePad's "SYNC" (the Classic
// Controller Pro has none). GamePad first, then per Wii Remote its own controls, Nunchuk and
// Classic Controller, then the GameCube and Wii U Pro controllers.
std::vector<TGameControl*> MappedControls(const TControllerSet& controllers);

// The code a mapped control starts with: the GamePad's and the controllers numbered 1 have keys,
// mouse buttons and mouse motion on their main controls; everything else starts with 0.
AssignmentCode StartUpCode(const TControllerSet& controllers, const TGameControl* control);

// Binds every mapped control with its start-up code (what the window does when it is created).
void BindStartUpControls(TControlBindings& bindings, const TControllerSet& controllers);

}  // namespace kestrova

#pragma once
// The settings file options of the command line: --settings loads a file at start through the
// same code as the window's "Load", --save-settings writes the mapping the program would run with.

#include <iosfwd>

#include "app/program_options.h"
#include "settings/settings_store.h"

namespace kestrova {

// Applies --settings (when given) to the program's model. Returns false when the file could not
// be read or applied; the reason is on err and the program ends with status 2. A file for another
// operating system is reported as not applied and the start-up codes stay.
bool LoadStartSettings(const TProgramOptions& options, TSettingsModel& model, std::ostream& err);

// --save-settings: the start-up mapping, then --settings, written to the file; no server and no
// output device is started. Returns the exit status: 0 saved, 1 the file could not be written,
// 2 --settings could not be loaded.
int SaveSettingsAndExit(const TProgramOptions& options, std::ostream& err);

}  // namespace kestrova

/*
 * Joins the parts of a running program: servers, pairing, parser, bindings, output devices and
 * profiles. Console data reaches the parser, whose callback RunUpdate runs the update cycle under
 * ModelLock, and newly assigned codes plug in the devices they need. Functions ending in Locked
 * expect the caller to hold ModelLock, and the face is told of profile changes only after it is
 * released. ReportLock guards the work waiting for ServeProfileSwitch; it may be taken while
 * ModelLock is held, never the other way round. ConnectOutput must have run before updates have
 * any effect.
 */
#include "app/program_core.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "app/headless_settings.h"
#include "app/preferences.h"
#include "mapping/startup_bindings.h"
#include "settings/profile_names.h"

#include "system/error_report.h"
#include "output/device_factory.h"
#include "mapping/key_names.h"
#include "system/port_claim.h"
#include "system/port_privilege.h"
#include "system/program_file.h"
#include "system/utf8_path.h"

namespace kestrova {

// Builds the parts in the order they depend on each other: Pairing and Senders are made from
// Approvals, and Cycle takes the controllers that Parser owns.
TProgramCore::TProgramCore(IUpdateView& view, TConsoleSwitches switches, std::ostream& warnings)
    : Warnings(warnings), ControlBindings(&view), Switches(switches) {
  // The three models get the same lock that RunUpdate holds during a pass.
  ControlBindings.SetPassLock(&ModelLock);
  ScreenRegions.SetPassLock(&ModelLock);
  GamePadMotion.SetPassLock(&ModelLock);
  try {
    Approvals.Load();
  } catch (const std::exception& e) {
    // An approval list that cannot be read is reported and does not stop the program.
    warnings << "kestrova: " << e.what() << std::endl;
  }
  Pairing = std::make_unique<TConsolePairing>(Approvals);
  Web = std::make_unique<TWebDataModule>();
  // Web gets plain pointers to Layout and Pairing and does not own them, so the destructor has to
  // end Web before Pairing.
  Web->ScreenLayout = Layout.get();
  Web->Pairing = Pairing.get();
  Web->RequirePairing = true;
  // A console removed here or by another program (--forget-consoles) loses its open connections
  // at once, not when it next connects; with no browser left, pairing opens as at a first start.
  Approvals.OnRevisited = [this] {
    Web->DropRevokedConnections();
    Pairing->ConsolesChanged();
  };
  Approvals.WatchFile(std::chrono::milliseconds(250), [](const std::string& problem) { ErrorReporter.Report(problem); });
  Udp = std::make_unique<TUdpIntake>();
  Senders = std::make_unique<TSenderApproval>(Approvals);
  Udp->Senders = Senders.get();
  // An update before the output is there (or when it could not be made) has nothing to drive. The
  // parser runs each one itself, or the receiver that found the queue idle does: no hand-over to
  // the face's thread, which only learns what changed once per frame (a window) or not at all.
  Parser = std::make_unique<THTTPParser>(true, [this] { RunUpdate(); });
  Cycle = std::make_unique<TUpdateCycle>(Parser->Controllers, ControlBindings, view);
  Cycle->Regions = &ScreenRegions;
  Cycle->Motion = &GamePadMotion;
  ControlBindings.OnCodeSet = [this](AssignmentCode code) { PlugInDeviceFor(code); };
  // On the pass's thread inside RunUpdate, which acts on them once the pass is done.
  Cycle->OnProfileAction = [this](const TProfileAction& action) { ConsoleActions.push_back(action); };
  // The gyro's target is a motion setting and not a binding, so OnCodeSet does not see it and its
  // device needs this hook of its own.
  GamePadMotion.OnConfigure = [this](const TMotionSettings& settings) { PlugInDeviceFor(GyroTargetCode(settings.GyroTarget)); };
  // The cycle exists before anything can be received.
  Parser->Start();
}

// Creates the output devices, hands them to the cycle and then plugs in those that the present
// assignments use. The pointers given to Cycle are not owned by it, so the devices must outlive
// it.
void TProgramCore::ConnectOutput(const std::string& output) {
  Input = CreateInputSimulation(output, Warnings);
  RegisterInputSimulation(Input.Service);
  SetKeyNames(CreateSystemKeyNames());
  // When the input goes to the log, the joystick and the pads do too; with every other backend
  // their factories are asked for "auto".
  const std::string deviceKind = Input.Backend == "log" ? "log" : "auto";
  auto vjoy = CreateVJoy(deviceKind, Input.Log);
  VJoy = std::move(vjoy.Api);
  JoystickBackend = std::move(vjoy.Backend);
  auto choice = CreateViGEmApi(deviceKind, Input.Log);
  auto pads = std::move(choice.Api);
  PadsBackend = std::move(choice.Backend);
  // Kept for PlugInDeviceFor, which gives it as the reason when a pad is assigned, is not
  // available and names no problem of its own.
  PadsAbsent = std::move(choice.Note);
  Xbox = std::make_unique<TXboxController>(pads);
  DualShock = std::make_unique<TDualShockController>(pads);
  Cycle->VJoy = VJoy.get();
  Cycle->VJoyLayout = ReadVJoyLayout(*VJoy);
  Cycle->Xbox = Xbox.get();
  Cycle->DualShock = DualShock.get();
  // Bindings set before the devices existed.
  // Layer codes too: a layer switched on later needs its device there already.
  for (const auto& [control, binding] : ControlBindings)
    binding.ForEachCode([this](AssignmentCode code) { PlugInDeviceFor(code); });
  PlugInDeviceFor(GyroTargetCode(GamePadMotion.Settings().GyroTarget));
  // Last: the parser thread may run updates from here on.
  OutputConnected = true;
}

std::vector<TOutputStatus> TProgramCore::OutputStatus() const {
  return DescribeOutputs(
      GatherOutputFacts(Input.Backend, JoystickBackend, VJoy.get(), PadsBackend, Xbox.get(), PadsAbsent));
}

// When ConnectOutput throws, the finished core is destroyed on the way out, and its destructor
// undoes what was connected so far.
std::unique_ptr<TProgramCore> TProgramCore::Connected(const std::string& output, IUpdateView& view,
                                                     TConsoleSwitches switches, std::ostream& warnings) {
  auto core = std::make_unique<TProgramCore>(view, switches, warnings);
  core->ConnectOutput(output);
  return core;
}

// Callers need to handle one error type: what Listen throws as TServerStartError passes with its
// advice, and other standard exceptions are turned into one that has the same text and no advice.
TServerStart TProgramCore::StartServer(TClientType client, uint16_t port, bool askedFor) {
  if (ServerRunning(client))
    throw TServerStartError(client == TClientType::Homebrew ? "The UDP server is already active"
                                                            : "The HTTP server is already active",
                            {});
  // DeadZone holds the value last given to SetDeadZonePercent; the controllers get it again before
  // the server can deliver anything.
  Controllers().SetDeadZonePercent(DeadZone);
  try {
    return Listen(client, port, askedFor);
  } catch (const TServerStartError&) {
    throw;
  } catch (const std::exception& e) {
    throw TServerStartError(e.what(), {});
  }
}

// Tries the given port first. Other ports are tried only when the system refused it for lack of
// privilege and the user did not ask for it; a port the user chose is not replaced behind their
// back. If the first fallback port is in use and the second is free, the second is returned with a
// note naming it.
TServerStart TProgramCore::Listen(TClientType client, uint16_t port, bool askedFor) {
  const auto listen = [&](uint16_t at) -> uint16_t {
    if (client == TClientType::Homebrew) {
      Udp->Start(at);
      // Read back from the server, so the caller shows the port that is really bound.
      return Udp->LocalPort();
    }
    Web->HTTPServer.Start(at);
    return Web->HTTPServer.LocalPort();
  };
  try {
    return {listen(port), {}};
  } catch (const TListenError& refused) {
    if (!ListenNeedsPrivilege(refused.Reason)) throw TServerStartError(refused.what(), {});
    if (askedFor) throw TServerStartError(refused.what(), PrivilegedPortAdvice());
    // The default port: a normal user's first start should just work, on a port the note names.
    std::string also = "; ports " + std::to_string(FallbackPortFirst) + " to " + std::to_string(FallbackPortLast) +
                       " are all in use";
    // The counter is wider than a port number: with 16 bits it would wrap to 0 after 65535, and a
    // range that ends there would not end the loop.
    for (unsigned other = FallbackPortFirst; other <= FallbackPortLast; ++other) {
      try {
        const uint16_t bound = listen(static_cast<uint16_t>(other));
        return {bound, PrivilegedPortFallbackNote(port, bound)};
      } catch (const TListenError& busy) {
        // Only a port in use is passed over. Any other refusal ends the search, and its text takes
        // the place of "are all in use" in the message.
        if (busy.Reason == boost::asio::error::address_in_use) continue;
        also = std::string("; ") + busy.what();
        break;
      }
    }
    throw TServerStartError(refused.what() + also, PrivilegedPortAdvice());
  }
}

void TProgramCore::StopServer(TClientType client) {
  if (client == TClientType::Homebrew)
    Udp->Stop();
  else
    Web->HTTPServer.Stop();
}

bool TProgramCore::ServerRunning(TClientType client) const {
  return client == TClientType::Homebrew ? Udp->Active() : Web->HTTPServer.Active();
}

uint16_t TProgramCore::ServerPort(TClientType client) const {
  return client == TClientType::Homebrew ? Udp->LocalPort() : Web->HTTPServer.LocalPort();
}

void TProgramCore::ApplyOptions(const TProgramOptions& options) {
  SetDeadZonePercent(options.DeadZonePercent);
  SetMouseSpeed(options.MouseSpeed);
  SetPointerCurve(options.PointerCurve);
  SetPointerSmoothing(options.PointerSmoothing);
  SetMediaFolder(options.MediaFolder);
}

void TProgramCore::SetDeadZonePercent(double percent) {
  DeadZone = percent;
  Controllers().SetDeadZonePercent(percent);
}

void TProgramCore::SetMouseSpeed(int trackValue) {
  // Keeps the speed from changing in the middle of a pass, which runs under the same lock.
  std::lock_guard<TPassLock> lock(ModelLock);
  Cycle->MouseSpeed.SetTrackValue(trackValue);
}
int TProgramCore::MouseSpeed() const { return Cycle->MouseSpeed.TrackValue(); }
void TProgramCore::SetPointerCurve(TPointerCurve curve) { Cycle->PointerCurve = curve; }
TPointerCurve TProgramCore::PointerCurve() const { return Cycle->PointerCurve; }
void TProgramCore::SetPointerSmoothing(bool on) { Cycle->SetPointerSmoothing(on); }
bool TProgramCore::PointerSmoothing() const { return Cycle->PointerSmoothing(); }
void TProgramCore::SetMediaFolder(const std::string& folder) { Web->SetMediaFolder(folder); }
std::string TProgramCore::MediaFolder() const { return Web->MediaFolder(); }

void TProgramCore::SetAllowAnySender(bool allow) {
  Web->HTTPServer.PeerFilter.SetAllowAnySender(allow);
  Udp->PeerFilter.SetAllowAnySender(allow);
}

// Both ways in get the same value, which is why PairingRequired needs to ask only one of them.
void TProgramCore::SetPairingRequired(bool required) {
  Web->RequirePairing = required;
  Senders->Required = required;
}

bool TProgramCore::PairingRequired() const { return Web->RequirePairing; }

// Returns when the opened window ends. Senders is told the length, so the end is computed here
// from the same now; Pairing sets the length of its window itself and is asked for the end.
std::optional<std::chrono::steady_clock::time_point> TProgramCore::OpenPairing(TClientType client) {
  const auto now = std::chrono::steady_clock::now();
  if (client == TClientType::Homebrew) {
    Senders->OpenPairing(TConsolePairing::UserWindowLength, now);
    return now + TConsolePairing::UserWindowLength;
  }
  Pairing->OpenWindow(now);
  return Pairing->Window(now).End;
}

TConsolePairing::TWindow TProgramCore::PairingWindow(TConsolePairing::TClock::time_point now) {
  return Pairing->Window(now);
}

std::vector<TApprovedConsole> TProgramCore::Consoles() const { return Approvals.List(); }
void TProgramCore::RemoveConsole(size_t index) { Approvals.Remove(index); }
void TProgramCore::ApproveSender(const std::string& address) { Senders->Approve(address); }

// Replaces the handlers as a set: a member left empty in events takes the place of the one set
// before.
void TProgramCore::SetConsoleEvents(TConsoleEvents events) {
  Pairing->OnWindowChanged = std::move(events.PairingChanged);
  Pairing->OnPaired = std::move(events.Paired);
  Pairing->OnWrongCode = std::move(events.WrongCode);
  Senders->OnApproved = std::move(events.SenderApproved);
  Senders->OnRefused = std::move(events.SenderRefused);
  Approvals.SetOnChanged(std::move(events.ConsolesChanged));
}

void TProgramCore::BindStartUpControls() { kestrova::BindStartUpControls(ControlBindings, Controllers()); }

TSettingsLoadResult TProgramCore::LoadSettings(const std::string& file) {
  // No pass sees a file half applied.
  std::lock_guard<TPassLock> lock(ModelLock);
  TSettingsModel model = SettingsModel();
  // The namespace is spelled out because the member function of the same name hides the free one.
  return kestrova::LoadSettings(model, file);
}

void TProgramCore::SaveSettings(const std::string& file) { kestrova::SaveSettings(SettingsModel(), file); }

bool TProgramCore::LoadStartSettings(const TProgramOptions& options, std::ostream& err) {
  std::lock_guard<TPassLock> lock(ModelLock);
  TSettingsModel model = SettingsModel();
  return kestrova::LoadStartSettings(options, model, err);
}


TAssignmentMenu TProgramCore::AssignmentMenu() {
  TAssignmentMenu menu = BuildAssignmentMenu(VJoy.get(), Xbox.get(), DualShock.get(), OutputStatus());
  // Taken only now, so that collecting the menu does not hold up updates; the lock is needed just
  // for the layout, which belongs to the cycle.
  std::lock_guard<TPassLock> lock(ModelLock);
  Cycle->VJoyLayout = menu.Layout;
  return menu;
}

// The parser calls this for each update. The pass runs under ModelLock, and so do the profile
// switches it asked for when Switches is InPass. The face's handlers are called after the lock is
// gone, so one of them may wait for a thread that needs ModelLock.
void TProgramCore::RunUpdate() {
  if (!OutputConnected) return;
  std::vector<TProfileChange> changes;
  std::exception_ptr failure;
  bool handed = false;
  {
    std::lock_guard<TPassLock> lock(ModelLock);
    try {
      Cycle->Run();
    } catch (...) {
      // A device's error comes after the pass, which still saw the presses.
      failure = std::current_exception();
    }
    // A console's Next profile, Previous profile and Profile N, in the order pressed.
    if (!ConsoleActions.empty()) {
      // The swap empties the shared list, so the next pass does not find the same presses again.
      std::vector<TProfileAction> actions;
      actions.swap(ConsoleActions);
      if (Switches == TConsoleSwitches::InPass) {
        changes = ActOnLocked(actions);
      } else {
        // The face switches on a thread of its own: the actions are queued here, SwitchPending
        // announces them once the lock is released, and ServeProfileSwitch carries them out.
        std::lock_guard<std::mutex> report(ReportLock);
        FaceActions.insert(FaceActions.end(), actions.begin(), actions.end());
        handed = true;
      }
    }
  }
  for (const TProfileChange& change : changes) Told(change);
  if (handed && ProfileEvents.SwitchPending) ProfileEvents.SwitchPending();
  // Last, so that the switches are made and told even when the pass failed; only then does the
  // parser get the error.
  if (failure) std::rethrow_exception(failure);
}

// Needs ModelLock. Each action starts from the profile the one before it left active: with A, B
// and C and A active, two presses of Next give the changes A to B and B to C.
std::vector<TProfileChange> TProgramCore::ActOnLocked(const std::vector<TProfileAction>& actions) {
  std::vector<TProfileChange> changes;
  for (const TProfileAction& action : actions) {
    try {
      const std::string name = action.Kind == TProfileAction::TKind::Select ? AtLocked(action.Position)
                               : action.Kind == TProfileAction::TKind::Next ? StepLocked(1)
                                                                            : StepLocked(-1);
      if (std::optional<TProfileChange> change = SwitchLocked(name, TProfileCause::Console))
        changes.push_back(std::move(*change));
    } catch (const std::exception& e) {
      // A failed action, such as a position beyond the list, is reported and the ones after it
      // still run.
      Warnings << "kestrova: " << e.what() << std::endl;
    }
  }
  return changes;
}

// SwitchLocked and DeleteProfile call this while they hold ModelLock, so TPassLock has to let a
// thread take it again.
void TProgramCore::ReleaseAll() {
  std::lock_guard<TPassLock> lock(ModelLock);
  if (OutputConnected) Cycle->ReleaseAll();
}

// --- Profiles

namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

TProfileError NoProfiles() { return TProfileError("There are no profiles in this run."); }

}  // namespace

// The name asked for goes first, then the remembered one, then the default. An unknown name that
// was asked for is an error listing the names there are, while a remembered one that is gone only
// leaves a note. The result is the name of the profile found, not the text that was searched for.
TStartProfileChoice ChooseStartProfile(const TProfiles& profiles, const std::string& asked, const TPreferences* memory) {
  if (!asked.empty()) {
    const TProfiles::TProfile* named = profiles.Find(asked);
    if (named) return {named->Name, {}};
    std::string known;
    for (const std::string& each : profiles.Names()) known += (known.empty() ? "" : ", ") + Quoted(each);
    throw TOptionError("--profile: there is no profile named " + Quoted(asked) + " (there are " + known + ")");
  }
  const std::optional<std::string> last = memory ? memory->Get(TPreferences::LastProfile) : std::nullopt;
  if (!last || last->empty()) return {profiles.DefaultProfile(), {}};
  if (const TProfiles::TProfile* remembered = profiles.Find(*last)) return {remembered->Name, {}};
  return {profiles.DefaultProfile(), "The profile " + Quoted(*last) + ", active when Kestrova last ran, is gone; " +
                                         Quoted(profiles.DefaultProfile()) + " is used."};
}

std::string ProfileChangeLine(const TProfileChange& change) {
  std::string line = "profile \"" + change.Name + "\" is active";
  switch (change.Cause) {
    case TProfileCause::Program:
      line += " (" + change.Program + " is in front)";
      break;
    case TProfileCause::Console:
      line += " (chosen on a console)";
      break;
    case TProfileCause::User:
      break;
  }
  return line;
}

// RunUpdate and the watcher's callbacks read the handlers without a lock, so set them before
// OpenProfiles and before a server starts.
void TProgramCore::SetProfileEvents(TProfileEvents events) { ProfileEvents = std::move(events); }

// Without a profiles folder, or when it cannot be opened, Profiles stays null and the run goes on
// without profiles; the second case leaves its reason in Note. Otherwise the chosen profile is
// activated in the model.
TProfileStart TProgramCore::OpenProfiles(const TProgramOptions& options, TPreferences* memory, bool keep) {
  TProfileStart start;
  {
    std::lock_guard<TPassLock> lock(ModelLock);
    if (options.ProfilesFolder.empty()) return start;
    auto profiles = std::make_unique<TProfiles>(PathFromUtf8(options.ProfilesFolder),
                                                PathFromUtf8(options.CurrentSettingsFile));
    profiles->KeepsActive = keep;
    // Looked for before Open, since afterwards a file made just now could not be told from one
    // that was there.
    const std::filesystem::path defaultFile = PathFromUtf8(options.ProfilesFolder) / "Default.xml";
    std::error_code ec;
    // Neither a Default nor the settings it would be made from: Open makes it with the start-up
    // assignments, which is no file of the user's.
    const bool fresh = !std::filesystem::exists(defaultFile, ec) &&
                       (options.CurrentSettingsFile.empty() ||
                        !std::filesystem::exists(PathFromUtf8(options.CurrentSettingsFile), ec));
    try {
      profiles->Open();
    } catch (const TProfileError& e) {
      start.Note = std::string(e.what()) + " The settings are not kept in this run.";
      return start;
    }
    // An unknown --profile throws here, before any member is changed, and the error goes to the
    // caller.
    const TStartProfileChoice choice = ChooseStartProfile(*profiles, options.Profile, memory);
    const std::string name = choice.Name;
    start.Note = choice.Note;
    StartProfileNamed = !options.Profile.empty();
    Profiles = std::move(profiles);
    ProfileMemory = memory;
    AutoSwitch = options.AutoSwitch;
    TSettingsModel model = SettingsModel();
    const TProfileOpen open = Profiles->Activate(name, model);
    start.Name = Profiles->Active();
    // A Default made in this very call does not count as loaded; another profile, or a Default
    // that was there before, does if Activate says so.
    start.Loaded = open.Loaded && !(fresh && SameProfileName(start.Name, TProfiles::DefaultName));
    if (!open.Note.empty()) start.Note += (start.Note.empty() ? "" : " ") + open.Note;
    Layout->SetProfile(start.Name);
    // This also replaces a remembered name that is gone, so once it is saved the note about it
    // does not come back at the next start.
    RememberActive();
    UpdateWatcherLocked();
  }
  return start;
}

bool TProgramCore::HasProfiles() const {
  std::lock_guard<TPassLock> lock(ModelLock);
  return Profiles != nullptr;
}

// A run without profiles gives an empty list and no error, unlike the methods that switch or
// change profiles.
std::vector<std::string> TProgramCore::ListProfiles() const {
  std::lock_guard<TPassLock> lock(ModelLock);
  return Profiles ? Profiles->Names() : std::vector<std::string>{};
}

std::string TProgramCore::ActiveProfile() const {
  std::lock_guard<TPassLock> lock(ModelLock);
  return Profiles ? Profiles->Active() : std::string();
}

// The way to another profile for user, console and foreground program alike; ModelLock must be
// held. Saves the old profile, releases what is held, activates the new one, then updates the
// page's name and the preferences. Returns nullopt without touching anything when the profile is
// active already, and throws TProfileError when there are no profiles or none has that name.
std::optional<TProfileChange> TProgramCore::SwitchLocked(const std::string& name, TProfileCause cause,
                                                         std::string program) {
  if (!Profiles) throw NoProfiles();
  const TProfiles::TProfile* target = Profiles->Find(name);
  if (!target) throw TProfileError("There is no profile named " + Quoted(name) + ".");
  if (target->Name == Profiles->Active()) return std::nullopt;
  TProfileChange change;
  // Copied here because Activate may read the folder again; target is not used after that.
  change.Name = target->Name;
  change.Previous = Profiles->Active();
  change.Cause = cause;
  change.Program = std::move(program);
  TSettingsModel model = SettingsModel();
  // What the old profile changed is written first: when that fails nothing has moved.
  Profiles->Keep(model);
  // Nothing the old bindings hold stays down under the new ones: keys and buttons up, sticks and
  // axes centred, before the new profile's first output.
  ReleaseAll();
  try {
    change.Note = Profiles->Activate(change.Name, model).Note;
  } catch (const TProfileError& e) {
    // The profile opened, and what came after (reading the folder again) failed: it is active
    // all the same, which the faces must show.
    if (!SameProfileName(Profiles->Active(), change.Name)) throw;
    change.Note = e.what();
  }
  change.Name = Profiles->Active();
  // The console's page names the profile its regions come from.
  Layout->SetProfile(change.Name);
  RememberActive();
  return change;
}

// A failure here is only a warning, because the switch has already happened. The preferences stay
// marked as changed, so the next Save tries again.
void TProgramCore::RememberActive() {
  if (!ProfileMemory || !Profiles) return;
  try {
    ProfileMemory->Set(TPreferences::LastProfile, Profiles->Active());
    ProfileMemory->Save();
  } catch (const std::exception& e) {
    Warnings << "kestrova: " << e.what() << std::endl;
  }
}

void TProgramCore::Told(const std::optional<TProfileChange>& change) {
  if (change && ProfileEvents.Activated) ProfileEvents.Activated(*change);
}

void TProgramCore::ListChanged() {
  if (ProfileEvents.ListChanged) ProfileEvents.ListChanged();
}

// If the profile is active already, SwitchLocked gives nullopt, no handler is called and the
// caller gets nullopt too.
std::optional<TProfileChange> TProgramCore::ActivateProfile(std::string_view name, TProfileCause cause) {
  std::optional<TProfileChange> change;
  {
    std::lock_guard<TPassLock> lock(ModelLock);
    change = SwitchLocked(std::string(name), cause);
  }
  Told(change);
  return change;
}

// Gives the name step places from the active profile, going round at both ends. Needs ModelLock
// and a list that is not empty, since its length is the divisor.
std::string TProgramCore::StepLocked(int step) const {
  if (!Profiles) throw NoProfiles();
  const std::vector<std::string> names = Profiles->Names();
  const long count = static_cast<long>(names.size());
  const auto at = std::find(names.begin(), names.end(), Profiles->Active());
  // Without an active profile the list is entered at its first or its last.
  const long from = at == names.end() ? (step > 0 ? -1 : count) : static_cast<long>(at - names.begin());
  // In C++ the remainder of a negative number is not positive, hence the added count. With three
  // names, going back from 0 gives -1, then 2, the last; going on from 2 gives 3, then 0, the
  // first.
  return names[static_cast<size_t>(((from + step) % count + count) % count)];
}

std::string TProgramCore::AtLocked(int position) const {
  if (!Profiles) throw NoProfiles();
  const std::vector<std::string> names = Profiles->Names();
  // Positions count from 1: with three profiles, 1 is names[0], 3 is names[2], and 0 and 4 throw.
  // The test for less than 1 comes first, so no negative number is converted to size_t.
  if (position < 1 || static_cast<size_t>(position) > names.size())
    throw TProfileError("There is no profile " + std::to_string(position) + ": the list has " +
                        std::to_string(names.size()) + (names.size() == 1 ? " profile." : " profiles."));
  return names[static_cast<size_t>(position) - 1];
}

std::optional<TProfileChange> TProgramCore::NextProfile(TProfileCause cause) {
  std::optional<TProfileChange> change;
  {
    std::lock_guard<TPassLock> lock(ModelLock);
    // The step is worked out and taken under one lock, so neither the list nor the active profile
    // can change in between.
    change = SwitchLocked(StepLocked(1), cause);
  }
  Told(change);
  return change;
}

std::optional<TProfileChange> TProgramCore::PreviousProfile(TProfileCause cause) {
  std::optional<TProfileChange> change;
  {
    std::lock_guard<TPassLock> lock(ModelLock);
    change = SwitchLocked(StepLocked(-1), cause);
  }
  Told(change);
  return change;
}

std::optional<TProfileChange> TProgramCore::ProfileAt(int position, TProfileCause cause) {
  std::optional<TProfileChange> change;
  {
    std::lock_guard<TPassLock> lock(ModelLock);
    change = SwitchLocked(AtLocked(position), cause);
  }
  Told(change);
  return change;
}

// The new profile is not made active, so only the change of the list is told. The name returned is
// the one Profiles gave it.
std::string TProgramCore::CreateProfile(std::string_view name) {
  std::string made;
  {
    std::lock_guard<TPassLock> lock(ModelLock);
    if (!Profiles) throw NoProfiles();
    made = Profiles->Create(name);
  }
  ListChanged();
  return made;
}

std::string TProgramCore::DuplicateProfile(std::string_view from, std::string_view to) {
  std::string made;
  {
    std::lock_guard<TPassLock> lock(ModelLock);
    if (!Profiles) throw NoProfiles();
    // The copy has the active profile's latest changes.
    Profiles->Keep(SettingsModel());
    made = Profiles->Duplicate(from, to);
    UpdateWatcherLocked();
  }
  ListChanged();
  return made;
}

std::string TProgramCore::RenameProfile(std::string_view from, std::string_view to) {
  std::string made;
  {
    std::lock_guard<TPassLock> lock(ModelLock);
    if (!Profiles) throw NoProfiles();
    made = Profiles->Rename(from, to);
    // The renamed profile may be the active one, so its name is set again on the page and in the
    // preferences; if it was another, both get the name they already had.
    Layout->SetProfile(Profiles->Active());
    RememberActive();
  }
  ListChanged();
  return made;
}

std::string TProgramCore::ImportProfile(const std::string& file) {
  std::string made;
  {
    std::lock_guard<TPassLock> lock(ModelLock);
    if (!Profiles) throw NoProfiles();
    made = Profiles->Import(PathFromUtf8(file));
    UpdateWatcherLocked();
  }
  ListChanged();
  return made;
}

void TProgramCore::ExportProfile(std::string_view name, const std::string& file) {
  std::lock_guard<TPassLock> lock(ModelLock);
  if (!Profiles) throw NoProfiles();
  // If the exported profile is the active one, its latest changes are in the model and must be
  // written before the file is copied out.
  Profiles->Keep(SettingsModel());
  Profiles->Export(name, PathFromUtf8(file));
}

// Deleting the active profile also makes another one active, so this can end in two messages to
// the face: the new list and the change of profile.
void TProgramCore::DeleteProfile(std::string_view name) {
  std::optional<TProfileChange> change;
  {
    std::lock_guard<TPassLock> lock(ModelLock);
    if (!Profiles) throw NoProfiles();
    const TProfiles::TProfile* profile = Profiles->Find(name);
    const bool active = profile && profile->Name == Profiles->Active() &&
                        !SameProfileName(profile->Name, TProfiles::DefaultName);
    // Read before Delete, after which Active may give another name.
    const std::string previous = Profiles->Active();
    // Its bindings go with it, so nothing of theirs may stay held.
    if (active) ReleaseAll();
    TSettingsModel model = SettingsModel();
    // Delete returns a value when it opened another profile in place of the deleted one; only then
    // is there a change to remember and tell.
    if (const std::optional<TProfileOpen> open = Profiles->Delete(name, model)) {
      change = TProfileChange{Profiles->Active(), previous, TProfileCause::User, {}, open->Note};
      Layout->SetProfile(change->Name);
      RememberActive();
    }
    UpdateWatcherLocked();
  }
  // Told before the change, so that the face has dropped the deleted profile when it hears of the
  // new active one.
  ListChanged();
  Told(change);
}

std::vector<TProfileProgram> TProgramCore::ProfilePrograms(std::string_view name) const {
  std::lock_guard<TPassLock> lock(ModelLock);
  if (!Profiles) throw NoProfiles();
  return Profiles->Programs(name);
}

void TProgramCore::SetProfilePrograms(std::string_view name, std::vector<TProfileProgram> programs) {
  {
    std::lock_guard<TPassLock> lock(ModelLock);
    if (!Profiles) throw NoProfiles();
    Profiles->SetPrograms(name, std::move(programs));
    // While AutoSwitch is unset, the first program given to any profile starts the watcher, and
    // taking away the last one ends it.
    UpdateWatcherLocked();
  }
  ListChanged();
}

// Does nothing in a run without profiles, where ExportProfile would throw.
void TProgramCore::KeepProfile() {
  std::lock_guard<TPassLock> lock(ModelLock);
  if (Profiles) Profiles->Keep(SettingsModel());
}

void TProgramCore::SetAutoSwitch(std::optional<bool> on) {
  std::lock_guard<TPassLock> lock(ModelLock);
  AutoSwitch = on;
  UpdateWatcherLocked();
}

std::optional<bool> TProgramCore::AutoSwitchSetting() const {
  std::lock_guard<TPassLock> lock(ModelLock);
  return AutoSwitch;
}

// Tells whether a watcher exists, not what the setting says: with AutoSwitch unset it depends on
// the profiles, and without profiles the answer is false even when the setting is on.
bool TProgramCore::AutoSwitching() const {
  std::lock_guard<TPassLock> lock(ModelLock);
  return Watcher != nullptr;
}

// Also empty when no watcher exists; AutoSwitching tells the two cases apart.
std::string TProgramCore::AutoSwitchProblem() const {
  std::lock_guard<TPassLock> lock(ModelLock);
  return Watcher ? Watcher->Status().Reason : std::string();
}

// Starts or ends the watcher to match the setting and the list, so it must run after each change
// to either. A set AutoSwitch decides by itself; unset, one profile with a program is enough.
// Needs ModelLock.
void TProgramCore::UpdateWatcherLocked() {
  bool wanted = false;
  if (Profiles) {
    const auto& list = Profiles->List();
    wanted = AutoSwitch.value_or(
        std::any_of(list.begin(), list.end(), [](const TProfiles::TProfile& p) { return !p.Programs.empty(); }));
  }
  if (!wanted) {
    Watcher.reset();
    std::lock_guard<std::mutex> report(ReportLock);
    // A report the ended watcher left behind must not be served after switching is turned on
    // again.
    PendingReport.reset();
    return;
  }
  // A running watcher is kept: a new one would mark its next report as the first again, and
  // ServeProfileSwitch can ignore a first report.
  if (Watcher) return;
  // The flag first lives inside the callback, which is why the lambda is mutable. The callbacks
  // take ReportLock at most and leave ModelLock alone, because the thread that ends the watcher
  // may be holding it. The switch itself is left to ServeProfileSwitch.
  Watcher = std::make_unique<TForegroundWatcher>(
      [this, first = true](const TForegroundProgram& program) mutable {
        {
          std::lock_guard<std::mutex> report(ReportLock);
          // Only the latest counts: a program that was in front only while the models' thread was
          // busy needs no profile.
          PendingReport = TForegroundReport{program, first};
        }
        first = false;
        if (ProfileEvents.SwitchPending) ProfileEvents.SwitchPending();
      },
      [this](const TForegroundStatus& status) {
        if (ProfileEvents.AutoSwitchStopped) ProfileEvents.AutoSwitchStopped(status.Reason);
      });
}

// For the face to call after SwitchPending. Carries out the queued console actions and then the
// latest foreground report. A call that finds neither does nothing, so one call too many does no
// harm.
void TProgramCore::ServeProfileSwitch() {
  std::optional<TForegroundReport> report;
  std::vector<TProfileAction> actions;
  {
    // Held only for taking the work out. RunUpdate takes ReportLock while holding ModelLock, so
    // taking ModelLock in here could leave two threads waiting for each other.
    std::lock_guard<std::mutex> lock(ReportLock);
    report.swap(PendingReport);
    actions.swap(FaceActions);
  }
  // Console actions go first, so when both are waiting the program in front has the last word.
  if (!actions.empty()) {
    std::vector<TProfileChange> changes;
    {
      std::lock_guard<TPassLock> lock(ModelLock);
      changes = ActOnLocked(actions);
    }
    for (const TProfileChange& change : changes) Told(change);
  }
  if (!report) return;
  std::optional<TProfileChange> change;
  try {
    std::lock_guard<TPassLock> lock(ModelLock);
    // Switching was turned off since.
    if (!Profiles || !Watcher) return;
    const TForegroundProgram& program = report->Program;
    // A profile named with --profile holds against the program that was in front when the watcher
    // started; a later report switches as usual.
    if (report->First && StartProfileNamed) return;
    // Nothing in front (a desktop between windows) or this program's own window, where the user
    // edits the profile that is active: it stays.
    if (program.Empty() || (program.ProcessId != 0 && program.ProcessId == ProgramProcessId())) return;
    // When the executable is not known, the window class takes its place in the message.
    change = SwitchLocked(Profiles->ProfileFor(program.Executable, program.WindowClass), TProfileCause::Program,
                          program.Executable.empty() ? program.WindowClass : program.Executable);
  } catch (const std::exception& e) {
    Warnings << "kestrova: " << e.what() << std::endl;
    return;
  }
  Told(change);
}

// Plugs in the virtual device that a code needs, if any. It may be called any number of times for
// the same device, and before ConnectOutput, when there is no device yet.
void TProgramCore::PlugInDeviceFor(AssignmentCode code) {
  auto plug = [this](bool& plugged, auto* device, const char* what) {
    if (plugged || !device) return;
    // Set before the attempt, so a device that cannot be created is tried once and warned about
    // once, not at every assignment.
    plugged = true;
    if (!device->PlugIn()) Warnings << "kestrova: warning: the " << what << " could not be created" << std::endl;
  };
  // A bound pad that is not there says why once, so that users learn which driver to install.
  auto plugPad = [this, &plug](bool& plugged, TViGEm* pad, const char* what) {
    if (pad && pad->Available()) return plug(plugged, pad, what);
    const std::string& problem = pad && !pad->Problem().empty() ? pad->Problem() : PadsAbsent;
    // Before ConnectOutput there is neither a pad nor a reason, and plugged stays false;
    // ConnectOutput goes through the bindings again and can still plug the pad in or give the
    // reason.
    if (plugged || problem.empty()) return;
    plugged = true;
    Warnings << "kestrova: warning: the " << what << " " << problem << std::endl;
  };
  switch (ClassifyCode(code).Kind) {
    case TActionKind::VJoyAxis:
    case TActionKind::VJoyHat:
    case TActionKind::VJoyButton:
      // Only a joystick that is there is plugged in; the menu offers no other.
      if (VJoy && VJoy->Ready()) plug(JoystickPlugged, VJoy.get(), "virtual joystick");
      break;
    case TActionKind::XboxButton:
    case TActionKind::XboxStick:
      plugPad(XboxPlugged, Xbox.get(), "virtual Xbox 360 pad");
      break;
    case TActionKind::DS4Button:
    case TActionKind::DS4Stick:
      plugPad(DualShockPlugged, DualShock.get(), "virtual DualShock 4 pad");
      break;
    default:
      break;
  }
}

// Takes the parts down in an order that leaves nothing calling into one that is gone: first what
// starts work by itself, then the servers and the parser, then the cycle, and after it the devices
// it points to.
TProgramCore::~TProgramCore() {
  // No report is served while the rest goes.
  Watcher.reset();
  // The OnRevisited handler uses Web and Pairing, so watching stops and the handler is removed
  // before they go.
  Approvals.StopWatching();
  Approvals.OnRevisited = nullptr;
  Udp.reset();
  Web.reset();
  Pairing.reset();
  // Ended before the release below, so that no further pass can press a key again.
  Parser.reset();
  // Nothing held outlives the program (XTest and SendInput keep a key down that is never let go).
  ReleaseAll();
  Cycle.reset();
  ScreenRegions.RemoveAll();
  // Removed before Clear, so that emptying the bindings cannot call PlugInDeviceFor.
  ControlBindings.OnCodeSet = nullptr;
  ControlBindings.Clear();
  ControlBindings.SetView(nullptr);
  DualShock.reset();
  Xbox.reset();
  VJoy.reset();
  SetKeyNames(nullptr);
  // Only this core's own service is taken out of the register; one that was registered since
  // stays.
  if (TPlatformServices::Current().GetPlatformService(IID_IFMXInputSimulationService) == Input.Service)
    RegisterInputSimulation(nullptr);
}

}  // namespace kestrova

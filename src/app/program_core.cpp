#include "app/program_core.h"

#include "app/headless_settings.h"
#include "mapping/startup_bindings.h"

#include "system/error_report.h"
#include "output/device_factory.h"
#include "mapping/key_names.h"
#include "system/port_claim.h"
#include "system/port_privilege.h"

namespace kestrova {

TProgramCore::TProgramCore(IUpdateView& view, TMainThreadDispatcher* dispatcher, std::ostream& warnings)
    : Warnings(warnings), ControlBindings(&view) {
  try {
    Approvals.Load();
  } catch (const std::exception& e) {
    warnings << "kestrova: " << e.what() << std::endl;
  }
  Pairing = std::make_unique<TConsolePairing>(Approvals);
  Web = std::make_unique<TWebDataModule>();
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
  // An update handed over before the output is there (or when it could not be made) has nothing
  // to drive.
  Parser = std::make_unique<THTTPParser>(true, [this] { RunUpdate(); }, dispatcher);
  Cycle = std::make_unique<TUpdateCycle>(Parser->Controllers, ControlBindings, view);
  Cycle->Regions = &ScreenRegions;
  Cycle->Motion = &GamePadMotion;
  ControlBindings.OnCodeSet = [this](AssignmentCode code) { PlugInDeviceFor(code); };
  GamePadMotion.OnConfigure = [this](const TMotionSettings& settings) { PlugInDeviceFor(GyroTargetCode(settings.GyroTarget)); };
  // The cycle exists before anything can be received.
  Parser->Start();
}

void TProgramCore::ConnectOutput(const std::string& output) {
  Input = CreateInputSimulation(output, Warnings);
  RegisterInputSimulation(Input.Service);
  SetKeyNames(CreateSystemKeyNames());
  const std::string deviceKind = Input.Backend == "log" ? "log" : "auto";
  VJoy = CreateVJoy(deviceKind, Input.Log, &JoystickBackend);
  auto pads = CreateViGEmApi(deviceKind, Input.Log, &PadsBackend, &PadsAbsent);
  Xbox = std::make_unique<TXboxController>(pads);
  DualShock = std::make_unique<TDualShockController>(pads);
  Cycle->VJoy = VJoy.get();
  Cycle->VJoyLayout = ReadVJoyLayout(*VJoy);
  Cycle->Xbox = Xbox.get();
  Cycle->DualShock = DualShock.get();
  // Bindings set before the devices existed.
  for (const auto& [control, binding] : ControlBindings) PlugInDeviceFor(binding.Code);
  PlugInDeviceFor(GyroTargetCode(GamePadMotion.Settings().GyroTarget));
  // Last: the parser thread may run updates from here on.
  OutputConnected = true;
}

std::vector<TOutputStatus> TProgramCore::OutputStatus() const {
  return DescribeOutputs(
      GatherOutputFacts(Input.Backend, JoystickBackend, VJoy.get(), PadsBackend, Xbox.get(), PadsAbsent));
}

std::unique_ptr<TProgramCore> TProgramCore::Connected(const std::string& output, IUpdateView& view,
                                                     TMainThreadDispatcher* dispatcher, std::ostream& warnings) {
  auto core = std::make_unique<TProgramCore>(view, dispatcher, warnings);
  core->ConnectOutput(output);
  return core;
}

TServerStart TProgramCore::StartServer(TClientType client, uint16_t port, bool askedFor) {
  if (ServerRunning(client))
    throw TServerStartError(client == TClientType::Homebrew ? "The UDP server is already active"
                                                            : "The HTTP server is already active",
                            {});
  Controllers().SetDeadZonePercent(DeadZone);
  try {
    return Listen(client, port, askedFor);
  } catch (const TServerStartError&) {
    throw;
  } catch (const std::exception& e) {
    throw TServerStartError(e.what(), {});
  }
}

TServerStart TProgramCore::Listen(TClientType client, uint16_t port, bool askedFor) {
  const auto listen = [&](uint16_t at) -> uint16_t {
    if (client == TClientType::Homebrew) {
      Udp->Start(at);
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
    for (unsigned other = FallbackPortFirst; other <= FallbackPortLast; ++other) {
      try {
        const uint16_t bound = listen(static_cast<uint16_t>(other));
        return {bound, PrivilegedPortFallbackNote(port, bound)};
      } catch (const TListenError& busy) {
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

void TProgramCore::SetMouseSpeed(int trackValue) { Cycle->MouseSpeed.SetTrackValue(trackValue); }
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

void TProgramCore::SetPairingRequired(bool required) {
  Web->RequirePairing = required;
  Senders->Required = required;
}

bool TProgramCore::PairingRequired() const { return Web->RequirePairing; }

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
  TSettingsModel model = SettingsModel();
  return kestrova::LoadSettings(model, file);
}

void TProgramCore::SaveSettings(const std::string& file) { kestrova::SaveSettings(SettingsModel(), file); }

bool TProgramCore::LoadStartSettings(const TProgramOptions& options, std::ostream& err) {
  TSettingsModel model = SettingsModel();
  return kestrova::LoadStartSettings(options, model, err);
}

bool TProgramCore::LoadCurrentSettings(TCurrentSettings& current) {
  TSettingsModel model = SettingsModel();
  return current.Load(model);
}

void TProgramCore::KeepCurrentSettings(TCurrentSettings& current) { current.Keep(SettingsModel()); }

TAssignmentMenu TProgramCore::AssignmentMenu() {
  TAssignmentMenu menu = BuildAssignmentMenu(VJoy.get(), Xbox.get(), DualShock.get(), OutputStatus());
  Cycle->VJoyLayout = menu.Layout;
  return menu;
}

void TProgramCore::RunUpdate() {
  if (OutputConnected) Cycle->Run();
}

void TProgramCore::ReleaseAll() {
  if (OutputConnected) Cycle->ReleaseAll();
}

void TProgramCore::PlugInDeviceFor(AssignmentCode code) {
  auto plug = [this](bool& plugged, auto* device, const char* what) {
    if (plugged || !device) return;
    plugged = true;
    if (!device->PlugIn()) Warnings << "kestrova: warning: the " << what << " could not be created" << std::endl;
  };
  // A bound pad that is not there says why once, so that users learn which driver to install.
  auto plugPad = [this, &plug](bool& plugged, TViGEm* pad, const char* what) {
    if (pad && pad->Available()) return plug(plugged, pad, what);
    const std::string& problem = pad && !pad->Problem().empty() ? pad->Problem() : PadsAbsent;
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

TProgramCore::~TProgramCore() {
  Approvals.StopWatching();
  Approvals.OnRevisited = nullptr;
  Udp.reset();
  Web.reset();
  Pairing.reset();
  Parser.reset();
  // Nothing held outlives the program (XTest and SendInput keep a key down that is never let go).
  ReleaseAll();
  Cycle.reset();
  ScreenRegions.RemoveAll();
  ControlBindings.OnCodeSet = nullptr;
  ControlBindings.Clear();
  ControlBindings.SetView(nullptr);
  DualShock.reset();
  Xbox.reset();
  VJoy.reset();
  SetKeyNames(nullptr);
  if (TPlatformServices::Current().GetPlatformService(IID_IFMXInputSimulationService) == Input.Service)
    RegisterInputSimulation(nullptr);
}

}  // namespace kestrova

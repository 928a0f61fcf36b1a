#include "app/program_core.h"

#include "output/device_factory.h"
#include "output/key_names.h"

namespace kestrova {

TProgramCore::TProgramCore(const std::string& output, IUpdateView& view, TMainThreadDispatcher& dispatcher,
                           std::ostream& warnings)
    : Input(CreateInputSimulation(output, warnings)), Bindings(&view) {
  RegisterInputSimulation(Input.Service);
  SetKeyNames(CreateSystemKeyNames());
  const std::string deviceKind = Input.Backend == "log" ? "log" : "auto";
  VJoy = CreateVJoy(deviceKind, Input.Log);
  auto pads = CreateViGEmApi(deviceKind, Input.Log);
  Xbox = std::make_unique<TXboxController>(pads);
  DualShock = std::make_unique<TDualShockController>(pads);
  if (const std::string problem = Approvals.Load(); !problem.empty()) warnings << "kestrova: " << problem << std::endl;
  Pairing = std::make_unique<TConsolePairing>(Approvals);
  Web = std::make_unique<TWebDataModule>();
  Web->Pairing = Pairing.get();
  Web->RequirePairing = true;
  Udp = std::make_unique<TUdpIntake>();
  Senders = std::make_unique<TSenderApproval>(Approvals);
  Udp->Senders = Senders.get();
  Parser = std::make_unique<THTTPParser>(true, [this] { Cycle->Run(); }, &dispatcher);
  Cycle = std::make_unique<TUpdateCycle>(Parser->Controllers, Bindings, view);
  Cycle->VJoy = VJoy.get();
  Cycle->VJoyLayout = ReadVJoyLayout(*VJoy);
  Cycle->Xbox = Xbox.get();
  Cycle->DualShock = DualShock.get();
  Cycle->Regions = &Regions;
  // The cycle exists before anything can be received.
  Parser->Start();
}

TProgramCore::~TProgramCore() {
  Udp.reset();
  Web.reset();
  Pairing.reset();
  Parser.reset();
  Cycle.reset();
  Regions.RemoveAll();
  Bindings.Clear();
  Bindings.SetView(nullptr);
  DualShock.reset();
  Xbox.reset();
  VJoy.reset();
  SetKeyNames(nullptr);
  if (TPlatformServices::Current().GetPlatformService(IID_IFMXInputSimulationService) == Input.Service)
    RegisterInputSimulation(nullptr);
}

}  // namespace kestrova

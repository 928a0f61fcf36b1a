#include "app/headless_runner.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <thread>

#include "app/headless_settings.h"
#include "intake/http_parser.h"
#include "intake/main_thread.h"
#include "intake/udp_intake.h"
#include "intake/update_cycle.h"
#include "intake/update_view.h"
#include "output/control_bindings.h"
#include "output/device_factory.h"
#include "output/simulation_factory.h"
#include "output/startup_bindings.h"
#include "web/web_data_module.h"

namespace kestrova {
namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void BlockStopSignals() {
  const sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

int RunHeadless(const THeadlessOptions& options, std::ostream& out, std::ostream& err) {
  TMainThreadDispatcher dispatcher;
  dispatcher.BindToCurrentThread();
  TNullUpdateView view;

  TInputSimulationSetup input;
  try {
    input = CreateInputSimulation(options.Output, err);
  } catch (const std::exception& e) {
    err << "kestrova: " << e.what() << std::endl;
    return 1;
  }
  RegisterInputSimulation(input.Service);
  err << "kestrova: keyboard and mouse output: " << input.Backend << std::endl;

  // Owned in the order the window creates them; destroyed in reverse, so the parser (and any
  // update it still hands over) goes before the bindings and the devices.
  // A log run is a dry run: the joystick and pads are logged too, never created for real.
  const std::string deviceKind = input.Backend == "log" ? "log" : "auto";
  auto vjoy = CreateVJoy(deviceKind, input.Log);
  auto pads = CreateViGEmApi(deviceKind, input.Log);
  TXboxController xbox(pads);
  TDualShockController dualShock(pads);
  TControlBindings bindings(&view);
  TScreenRegions regions(bindings);
  std::unique_ptr<TUpdateCycle> cycle;
  auto web = std::make_unique<TWebDataModule>();
  TUdpIntake udp;
  // The update runs on this thread; the cycle exists before anything can be received.
  auto parser = std::make_unique<THTTPParser>(false, [&cycle] {
    if (cycle) cycle->Run();
  }, &dispatcher);
  BindStartUpControls(bindings, parser->Controllers);
  cycle = std::make_unique<TUpdateCycle>(parser->Controllers, bindings, view);
  cycle->VJoy = vjoy.get();
  cycle->VJoyLayout = ReadVJoyLayout(*vjoy);
  cycle->Xbox = &xbox;
  cycle->DualShock = &dualShock;
  cycle->MouseSpeed.SetTrackValue(options.MouseSpeed);
  cycle->Regions = &regions;

  web->SetMediaFolder(options.MediaFolder);
  web->HTTPServer.PeerFilter.SetAllowAnySender(options.AllowAnySender);
  udp.PeerFilter.SetAllowAnySender(options.AllowAnySender);

  auto shutdown = [&] {
    udp.Stop();
    web.reset();
    parser.reset();
    cycle.reset();
    bindings.Clear();
    dispatcher.Shutdown();
    RegisterInputSimulation(nullptr);
  };

  TSettingsModel settings{parser->Controllers, bindings, regions};
  if (!LoadStartSettings(options, settings, err)) {
    shutdown();
    return 2;
  }

  // Start: the dead zone goes to every controller, then the one server of the client type.
  parser->Controllers.SetDeadZone(options.DeadZone());
  const bool browser = options.Client == TClientType::InternetBrowser;
  uint16_t port = 0;
  try {
    if (browser) {
      web->HTTPServer.Start(options.EffectivePort());
      port = web->HTTPServer.LocalPort();
    } else {
      udp.Start(options.EffectivePort());
      port = udp.LocalPort();
    }
  } catch (const std::exception& e) {
    err << ServerStartFailedMessage << "\n(" << e.what() << ")" << std::endl;
    shutdown();
    return 1;
  }
  out << (browser ? "URL to use in the Wii U Internet Browser:" : "IP address to use in the homebrew:") << "\n";
  for (const auto& line : ClientAddressList(options.Client, LocalAddresses(), port)) out << line << "\n";
  out << std::flush;

  std::atomic<bool> quit{false};
  std::thread signals([&] {
    const sigset_t set = StopSignals();
    int signal = 0;
    sigwait(&set, &signal);
    quit = true;
    dispatcher.Interrupt();
  });
  while (!quit.load()) dispatcher.ServePending(std::chrono::milliseconds(500));
  signals.join();
  err << "kestrova: stopping" << std::endl;
  shutdown();
  return 0;
}

}  // namespace kestrova

// The address lines on a machine with a bridge: the system layer and the real program inside a
// network namespace of their own, with a bridge (as docker0 or virbr0 are) and a veth interface
// that carries the default route. Needs root (CI runs as root); skipped otherwise.
//
// A namespace cannot hold a network card: veth has no device link, so it counts as virtual like
// the bridge, as it does on a real machine. What the order shows here is that the default route
// wins over the order the system lists the interfaces in; card against bridge is left to the
// ordering's own tests.

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_process.h"

namespace kestrova {
namespace {

using testing::TProgram;

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// br0 10.55.0.1/24 made first, so the system lists it first; vk0 192.168.77.2/24 with the default
// route through 192.168.77.1; vk1, its peer, 172.20.9.1/24.
class TBridgedNamespace {
 public:
  TBridgedNamespace() : Name("kestrova-addr-" + std::to_string(getpid())) {
    Made = Run("ip netns add " + Name);
    if (!Made) return;
    const std::string in = "ip -n " + Name + " ";
    Ready = Run(in + "link add br0 type bridge") && Run(in + "addr add 10.55.0.1/24 dev br0") &&
            Run(in + "link set br0 up") && Run(in + "link add vk0 type veth peer name vk1") &&
            Run(in + "addr add 192.168.77.2/24 dev vk0") && Run(in + "addr add 172.20.9.1/24 dev vk1") &&
            Run(in + "link set vk0 up") && Run(in + "link set vk1 up") &&
            Run(in + "route add default via 192.168.77.1 dev vk0");
  }
  ~TBridgedNamespace() {
    if (Made) Run("ip netns delete " + Name);
  }
  std::vector<std::string> Launcher() const { return {"/usr/bin/env", "ip", "netns", "exec", Name}; }

  const std::string Name;
  bool Made = false, Ready = false;
};

struct TProbeRow {
  std::string Address, Interface;
  bool DefaultRoute = false, Virtual = false;
};

// The system layer's list from inside the namespace, in its order.
std::vector<TProbeRow> Probe(const TBridgedNamespace& space) {
  TProgram probe({}, space.Launcher(), KESTROVA_ADDRESS_PROBE);
  std::vector<TProbeRow> rows;
  for (std::string line = probe.ReadLine(); !line.empty(); line = probe.ReadLine()) {
    std::istringstream fields(line);
    TProbeRow row;
    std::getline(fields, row.Address, '\t');
    std::getline(fields, row.Interface, '\t');
    fields >> row.DefaultRoute >> row.Virtual;
    rows.push_back(row);
  }
  EXPECT_EQ(probe.Wait(), 0) << probe.Errors();
  return rows;
}

size_t IndexOf(const std::vector<TProbeRow>& rows, const std::string& address) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].Address == address) return i;
  return rows.size();
}

TEST(AddressOrderRunTest, TheSystemLayerTellsTheDefaultRouteAndTheVirtualInterfaces) {
  TBridgedNamespace space;
  if (!space.Made) GTEST_SKIP() << "cannot make a network namespace (needs root and ip)";
  if (!space.Ready) GTEST_SKIP() << "cannot make a bridge and a veth pair here";
  const auto rows = Probe(space);
  const struct {
    const char* Address;
    const char* Interface;
    bool DefaultRoute;
  } expected[] = {
      {"10.55.0.1", "br0", false},
      {"192.168.77.2", "vk0", true},
      {"172.20.9.1", "vk1", false},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.Address);
    const size_t i = IndexOf(rows, e.Address);
    ASSERT_LT(i, rows.size());
    EXPECT_EQ(rows[i].Interface, e.Interface);
    EXPECT_EQ(rows[i].DefaultRoute, e.DefaultRoute);
    EXPECT_TRUE(rows[i].Virtual);  // a bridge and veth ends: no device link
  }
  for (const auto& row : rows) EXPECT_FALSE(row.DefaultRoute && row.Interface != "vk0") << row.Interface;
}

TEST(AddressOrderRunTest, TheProgramListsTheDefaultRouteFirstThoughTheBridgeIsListedBefore) {
  TBridgedNamespace space;
  if (!space.Made) GTEST_SKIP() << "cannot make a network namespace (needs root and ip)";
  if (!space.Ready) GTEST_SKIP() << "cannot make a bridge and a veth pair here";
  const auto rows = Probe(space);
  ASSERT_LT(IndexOf(rows, "10.55.0.1"), IndexOf(rows, "192.168.77.2")) << "the system lists the bridge first";

  TProgram program({"--headless", "--port", "0", "--output", "log:/dev/null"}, space.Launcher());
  ASSERT_EQ(program.ReadLine(), "URL to use in the Wii U Internet Browser:") << program.Errors();
  std::vector<std::string> lines;
  for (std::string line = program.ReadLine(); line.rfind("http://", 0) == 0; line = program.ReadLine())
    lines.push_back(line.substr(0, line.rfind(':')));
  // The bridge and the veth peer keep the system's order between them.
  std::vector<std::string> rest;
  for (const auto& row : rows)
    if (row.Address == "10.55.0.1" || row.Address == "172.20.9.1") rest.push_back("http://" + row.Address);
  std::vector<std::string> expected{"http://192.168.77.2"};
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace kestrova

// The serial port list: the naming rule over a made-up sysfs tree, the
// per-user links folder (adding, overriding, dangling links), and the
// lookup through the real default places with a real pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/serial_ports.h"
#include "support/files.h"
#include "support/pty.h"

namespace fs = std::filesystem;

namespace {

using testsupport::TempDir;

void WriteFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
}

// A made-up machine: sysfs class entries, /dev nodes, a links folder.
class FakeMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    src_.sysClassTty = root_.path() + "/sys/class/tty";
    src_.devDir = root_.path() + "/dev";
    src_.linksDir = root_.path() + "/ports";
    fs::create_directories(src_.sysClassTty);
    fs::create_directories(src_.devDir);
    fs::create_directories(src_.linksDir);
    const std::string devices = root_.path() + "/sys/devices";
    // Legacy ports: 0 has a UART, 1 is an empty slot (type 0), 2 has no
    // device at all, 3 has a device without a type attribute, 10 has a UART
    // (numeric order puts it after 3), 4 has a UART but no /dev node.
    Tty("ttyS0", devices + "/platform/serial8250/tty/ttyS0", "4");
    Tty("ttyS1", devices + "/platform/serial8250/tty/ttyS1", "0");
    fs::create_directories(src_.sysClassTty + "/ttyS2");
    Tty("ttyS3", devices + "/pnp0/00:05", "");
    Tty("ttyS10", devices + "/pci0000:00/0000:00:1c.0", "4");
    Tty("ttyS4", devices + "/platform/serial8250/tty/ttyS4", "4", /*node=*/false);
    // A USB serial adapter (port below its interface below the device, which
    // names maker and product), a second one, and a CDC modem.
    std::string usb = devices + "/pci0000:00/usb1/1-2";
    WriteFile(usb + "/product", "USB-Serial Controller\n");
    WriteFile(usb + "/manufacturer", "Acme Devices\n");
    Tty("ttyUSB0", usb + "/1-2:1.0/ttyUSB0", "");
    Tty("ttyUSB1", devices + "/pci0000:00/usb1/1-3/1-3:1.0/ttyUSB1", "");
    std::string acm = devices + "/pci0000:00/usb1/1-4";
    WriteFile(acm + "/product", "GPS Receiver\n");
    Tty("ttyACM0", acm + "/1-4:1.0", "");
    // Not serial ports of the rule.
    Tty("tty0", devices + "/virtual/tty0", "");
    Tty("ttySAC0", devices + "/platform/sac", "4");
  }

  void Tty(const std::string& name, const std::string& deviceDir, const std::string& type, bool node = true) {
    fs::create_directories(deviceDir);
    std::string sys = src_.sysClassTty + "/" + name;
    fs::create_directories(sys);
    fs::create_directory_symlink(deviceDir, sys + "/device");
    if (!type.empty()) WriteFile(sys + "/type", type + "\n");
    if (node) WriteFile(src_.devDir + "/" + name, "");
  }

  void Link(const std::string& name, const std::string& target) {
    fs::create_symlink(target, src_.linksDir + "/" + name);
  }

  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& p : platform::EnumerateSerialPorts(src_)) names.push_back(p.name + "=" + p.device);
    return names;
  }

  TempDir root_{"zentro-ports"};
  platform::SerialPortSources src_;
};

// Installed as the default, the made-up tree is what the calls without
// sources see (the window's list, CComm::Open) until the previous one is back.
TEST_F(FakeMachine, DefaultSourcesCanBeReplaced) {
  const platform::SerialPortSources previous = platform::SetDefaultSerialPortSources(src_);
  std::string device;
  EXPECT_TRUE(platform::ResolveComPort(4, &device));
  EXPECT_EQ(device, src_.devDir + "/ttyUSB0");
  EXPECT_EQ(platform::EnumerateSerialPorts().size(), platform::EnumerateSerialPorts(src_).size());
  EXPECT_EQ(platform::SetDefaultSerialPortSources(previous).sysClassTty, src_.sysClassTty);
  EXPECT_EQ(platform::DefaultSerialPortSources().sysClassTty, "/sys/class/tty");
}

TEST_F(FakeMachine, RuleNamesHardwarePortsThenUsbThenAcmInNumericOrder) {
  const std::string d = src_.devDir + "/";
  EXPECT_EQ(Names(), (std::vector<std::string>{"COM1=" + d + "ttyS0", "COM2=" + d + "ttyS3",
                                               "COM3=" + d + "ttyS10", "COM4=" + d + "ttyUSB0",
                                               "COM5=" + d + "ttyUSB1", "COM6=" + d + "ttyACM0"}));
  auto ports = platform::EnumerateSerialPorts(src_);
  ASSERT_EQ(ports.size(), 6u);
  EXPECT_EQ(ports[0].description, "");
  EXPECT_EQ(ports[3].description, "Acme Devices USB-Serial Controller");
  EXPECT_EQ(ports[4].description, "");
  EXPECT_EQ(ports[5].description, "GPS Receiver");
}

TEST_F(FakeMachine, LinksAddAndOverrideEntriesAndDanglingLinksAreIgnored) {
  const std::string d = src_.devDir + "/";
  const std::string a = root_.path() + "/deviceA";
  const std::string b = root_.path() + "/deviceB";
  WriteFile(a, "");
  WriteFile(b, "");
  Link("com2", a);                          // overrides the rule's COM2 in place
  Link("COM10", b);                         // added after the rule's entries
  Link("com7", root_.path() + "/missing");  // dangling: no COM7
  Link("com01", a);                         // not a name of the folder
  Link("com0", a);
  Link("com256", a);
  Link("comX", a);
  Link("lpt1", a);
  EXPECT_EQ(Names(), (std::vector<std::string>{"COM1=" + d + "ttyS0", "COM2=" + a, "COM3=" + d + "ttyS10",
                                               "COM4=" + d + "ttyUSB0", "COM5=" + d + "ttyUSB1",
                                               "COM6=" + d + "ttyACM0", "COM10=" + b}));

  struct Case {
    const char* name;
    bool found;
    std::string device;
  } cases[] = {
      {"COM2", true, a},   {"com10", true, b},   {"Com1", true, d + "ttyS0"},
      {"COM7", false, ""}, {"COM11", false, ""}, {"CO", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    std::string device = "untouched";
    EXPECT_EQ(platform::ResolveComPort(c.name, &device, src_), c.found) << c.name;
    EXPECT_EQ(device, c.found ? c.device : "untouched") << c.name;
  }
}

TEST(SerialPorts, ComPortNumberParsesOnlyComNames) {
  struct Case {
    const char* text;
    int number;
  } cases[] = {{"COM1", 1},  {"com10", 10}, {"CoM255", 255}, {"COM256", 0}, {"COM0", 0},
               {"COM01", 0}, {"CO", 0},     {"COM", 0},      {"COM1x", 0},  {"XCOM1", 0},
               {"LPT1", 0},  {"COM-1", 0},  {"COM 1", 0}};
  for (const auto& c : cases) EXPECT_EQ(platform::ComPortNumber(c.text), c.number) << c.text;
}

// The default places: the links folder under $XDG_CONFIG_HOME, pointing at
// a real pseudo-terminal.
TEST(SerialPorts, DefaultLookupFollowsTheUserLinksFolder) {
  TempDir home("zentro-ports");
  ASSERT_FALSE(home.path().empty());
  ASSERT_EQ(setenv("XDG_CONFIG_HOME", home.path().c_str(), 1), 0);
  testsupport::PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  const std::string& slave = pty.slave();

  const std::string ports = home.path() + "/zentro/ports";
  fs::create_directories(ports);
  fs::create_symlink(slave, ports + "/com200");
  fs::create_symlink(home.path() + "/gone", ports + "/com201");

  std::string device;
  EXPECT_TRUE(platform::ResolveComPort(200, &device));
  EXPECT_EQ(device, slave);
  EXPECT_FALSE(platform::ResolveComPort(201, &device));
  EXPECT_FALSE(platform::ResolveComPort(0, &device));
  device.clear();
  EXPECT_TRUE(platform::ResolveComPort("com200", &device));
  EXPECT_EQ(device, slave);

  bool listed = false;
  for (const auto& p : platform::EnumerateSerialPorts()) {
    EXPECT_NE(p.name, "COM201");
    if (p.name == "COM200") listed = p.device == slave;
  }
  EXPECT_TRUE(listed);
}

}  // namespace

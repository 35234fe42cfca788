// The machine's serial ports under their "COMn" names, in place of the
// Windows registry's list of serial ports.
//
// Naming rule (fixed, so a port keeps its name from run to run):
//  1. ttyS ports with real hardware behind them, in ascending n: the port
//     counts when /sys/class/tty/ttySn/device exists and, where the port
//     has a type attribute (/sys/class/tty/ttySn/type), that type is not 0
//     (0 = no UART found at that address, the usual state of the unused
//     legacy slots). Its /dev/ttySn node must exist.
//  2. then USB serial adapters /dev/ttyUSBn, in ascending n,
//  3. then USB modems and CDC adapters /dev/ttyACMn, in ascending n.
//  The ports found get COM1, COM2, ... in that order.
//  4. The per-user links folder, platform::UserConfigFolder() + "/ports"
//     ($XDG_CONFIG_HOME/zentro/ports, by default ~/.config/zentro/ports):
//     each entry named comN ("com" in any case, N a decimal number from 1 to
//     255 without leading zeros) that resolves to an existing file (usually a
//     symbolic link to a device, a pseudo-terminal included) names COMN. It
//     replaces the rule's entry of that name in place, or is added after the
//     rule's entries in ascending N. Entries whose target is missing
//     (dangling links) and other names are ignored.
//
// The list is returned in that order, not sorted: the COM port box sorts its
// names in plain text order itself (COM10 before COM2). ResolveComPort uses
// exactly the same list, so the box and the port that opens always agree.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct SerialPortInfo {
  std::string name;         // "COM3"
  std::string device;       // "/dev/ttyS2", or the resolved target of a link
  std::string description;  // adapter name from sysfs (manufacturer, product), or ""
};

// Where the ports are looked up; the defaults are the real places. Tests
// point them at a made-up tree.
struct SerialPortSources {
  std::string sysClassTty = "/sys/class/tty";
  std::string devDir = "/dev";
  std::string linksDir;  // "" = platform::UserConfigFolder() + "/ports"
};

// The sources used where none are given (the main window's port list,
// CComm::Open, zentro-tool): the real places unless replaced. Returns the
// previous ones. Tests set a made-up tree so that the machine's own ports
// do not show.
SerialPortSources SetDefaultSerialPortSources(const SerialPortSources& sources);
SerialPortSources DefaultSerialPortSources();

// Without sources: DefaultSerialPortSources().
std::vector<SerialPortInfo> EnumerateSerialPorts();
std::vector<SerialPortInfo> EnumerateSerialPorts(const SerialPortSources& sources);

// "COMn" -> device path through the list above. False (and *device
// untouched) when no port has that name. Without sources:
// DefaultSerialPortSources().
bool ResolveComPort(int number, std::string* device);
// By name: "COM3" (any case). Anything else is not found.
bool ResolveComPort(const std::string& name, std::string* device);
bool ResolveComPort(const std::string& name, std::string* device, const SerialPortSources& sources);

// "COM3" (any case) -> 3; 0 when the text is not "COM" followed by a decimal
// number from 1 to 255 without leading zeros.
int ComPortNumber(const std::string& name);

}  // namespace platform

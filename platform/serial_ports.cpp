/*
 * Builds the list of serial ports under COMn names and resolves one name to a device path.
 * EnumerateSerialPorts scans the sysfs tty folder for numbered entries, keeps those with a device
 * behind them and a node in the device folder, and numbers them as they are appended; the links
 * folder then overrides or extends that list by number. ResolveComPort searches a freshly built
 * list, so its answer follows ports that come and go. The overloads without sources take a copy of
 * the process-wide default sources, which a mutex guards.
 */
#include "platform/serial_ports.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/program_folder.h"

namespace platform {
namespace {

// An open folder listing that closes itself.
struct FolderCloser {
  // unique_ptr calls this for a non-null pointer only, so a failed opendir needs no special case.
  void operator()(DIR* d) const { closedir(d); }
};
using Folder = std::unique_ptr<DIR, FolderCloser>;

// stat follows symbolic links, so a link whose target is gone counts as missing.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// False when the file cannot be opened or holds nothing; a blank first line gives true with an
// empty string, so callers test for that as well.
bool ReadFirstLine(const std::string& path, std::string* line) {
  std::ifstream in(path);
  if (!in || !std::getline(in, *line)) return false;
  while (!line->empty() && (line->back() == '\r' || line->back() == ' ' || line->back() == '\t'))
    line->pop_back();
  return true;
}

std::string RealPath(const std::string& path) {
  // With a null buffer realpath allocates the result itself, hence the free below. A missing path
  // or a dangling link gives an empty string.
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return std::string();
  std::string out(resolved);
  std::free(resolved);
  return out;
}

// Names in dir of the form <prefix><n>, n decimal, as (n, name) ascending.
std::vector<std::pair<long, std::string>> NumberedEntries(const std::string& dir, const std::string& prefix) {
  std::vector<std::pair<long, std::string>> out;
  const Folder d(opendir(dir.c_str()));
  if (!d) return out;
  while (dirent* e = readdir(d.get())) {
    std::string name = e->d_name;
    // The bare prefix without a number is skipped too.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    std::string digits = name.substr(prefix.size());
    // Nine digits at most keep the value within a 32-bit long. The digit test also drops longer
    // names that share the prefix, such as ttySAC0 under "ttyS".
    if (digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    out.emplace_back(std::strtol(digits.c_str(), nullptr, 10), name);
  }
  // readdir gives no useful order. Sorting on the number first puts ttyS2 before ttyS10, which a
  // sort by name would not.
  std::sort(out.begin(), out.end());
  return out;
}

// The adapter's name: the nearest "product" attribute (with "manufacturer")
// above the tty's device in sysfs, a few levels up at most (a USB serial
// port hangs below its interface, which hangs below the USB device).
std::string Description(const std::string& sysTty) {
  // The device entry is resolved first because the loop climbs by cutting the last path component,
  // which leads to the real parent only on a path without links.
  std::string dir = RealPath(sysTty + "/device");
  // Looks at the device's own folder and up to three above it; an empty path from a failed
  // RealPath skips the loop.
  for (int level = 0; level < 4 && dir.size() > 1; ++level) {
    std::string product;
    if (ReadFirstLine(dir + "/product", &product) && !product.empty()) {
      std::string maker;
      // The maker is put in front unless the product already starts with it: "Foo" and "Foo
      // Adapter" give "Foo Adapter", not "Foo Foo Adapter".
      if (ReadFirstLine(dir + "/manufacturer", &maker) && !maker.empty() &&
          product.compare(0, maker.size(), maker) != 0)
        return maker + " " + product;
      return product;
    }
    auto slash = dir.rfind('/');
    if (slash == std::string::npos || slash == 0) break;
    dir.erase(slash);
  }
  return std::string();
}

// A legacy ttyS slot counts only with a UART behind it.
bool HasHardware(const std::string& sysTty) {
  if (!Exists(sysTty + "/device")) return false;
  std::string type;
  // A type that cannot be read leaves the port counted, since the device entry exists.
  if (ReadFirstLine(sysTty + "/type", &type)) return type != "0" && !type.empty();
  return true;
}

std::string LinksDir(const SerialPortSources& sources) {
  return sources.linksDir.empty() ? UserConfigFolder() + "/ports" : sources.linksDir;
}

}  // namespace

int ComPortNumber(const std::string& name) {
  // "COM" and one to three digits. The upper limit also keeps n below 1000, so the sum below
  // cannot overflow.
  if (name.size() < 4 || name.size() > 6) return 0;
  for (int i = 0; i < 3; ++i) {
    // Clearing bit 0x20 turns a lower case ASCII letter into its capital.
    char c = static_cast<char>(name[static_cast<size_t>(i)] & ~0x20);
    if (c != "COM"[i]) return 0;
  }
  // Turns away COM0 as well as spellings like COM03, so a number has one digit form.
  if (name[3] == '0') return 0;
  int n = 0;
  for (size_t i = 3; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    n = n * 10 + (name[i] - '0');
  }
  return n >= 1 && n <= 255 ? n : 0;
}

std::vector<SerialPortInfo> EnumerateSerialPorts(const SerialPortSources& sources) {
  std::vector<SerialPortInfo> ports;
  auto addKind = [&](const char* prefix, bool legacy) {
    for (auto& [n, name] : NumberedEntries(sources.sysClassTty, prefix)) {
      std::string sys = sources.sysClassTty + "/" + name;
      if (legacy ? !HasHardware(sys) : !Exists(sys + "/device")) continue;
      std::string dev = sources.devDir + "/" + name;
      if (!Exists(dev)) continue;
      // The number comes from the ports accepted so far, not from the tty's own: with ttyS0, ttyS4
      // and ttyUSB0 present they become COM1, COM2 and COM3.
      ports.push_back({"COM" + std::to_string(ports.size() + 1), dev, Description(sys)});
    }
  };
  // The order of these three calls is the naming rule; changing it renames ports.
  addKind("ttyS", true);
  addKind("ttyUSB", false);
  addKind("ttyACM", false);

  // The links folder: comN in any case; number -> (entry name, port).
  std::map<int, std::pair<std::string, SerialPortInfo>> links;
  std::string dir = LinksDir(sources);
  if (const Folder d(opendir(dir.c_str())); d) {
    while (dirent* e = readdir(d.get())) {
      std::string entry = e->d_name;
      int n = ComPortNumber(entry);
      if (n == 0) continue;
      std::string target = RealPath(dir + "/" + entry);
      if (target.empty()) continue;  // dangling
      std::string desc;
      auto slash = target.rfind('/');
      std::string base = target.substr(slash + 1);
      // A description is looked up only for a target under /dev whose last component is a tty in
      // sysfs. A pseudo-terminal such as /dev/pts/3 has no entry "3" there and stays without one.
      if (target.compare(0, 5, "/dev/") == 0 && base.find('/') == std::string::npos &&
          Exists(sources.sysClassTty + "/" + base))
        desc = Description(sources.sysClassTty + "/" + base);
      // Two spellings of one number (com3, COM3): the first in name order wins.
      auto it = links.find(n);
      // Capitals sort before small letters in ASCII, so COM3 beats com3 whatever order readdir
      // delivers them in.
      if (it == links.end() || entry < it->second.first)
        links[n] = {entry, SerialPortInfo{"COM" + std::to_string(n), target, desc}};
    }
  }
  for (auto& [n, link] : links) {
    const SerialPortInfo& info = link.second;
    auto same = std::find_if(ports.begin(), ports.end(),
                             [&](const SerialPortInfo& p) { return p.name == info.name; });
    // Overwriting in place keeps the port's position. A number beyond the list is appended, so
    // with two ports found a link com7 comes third, still named COM7.
    if (same != ports.end())
      *same = info;
    else
      ports.push_back(info);
  }
  return ports;
}

namespace {
// Held just while the sources are copied or replaced, not during a scan.
std::mutex g_sourcesMu;
SerialPortSources g_defaultSources;
}  // namespace

// The previous sources are returned so that a caller can put them back afterwards.
SerialPortSources SetDefaultSerialPortSources(const SerialPortSources& sources) {
  std::lock_guard<std::mutex> lock(g_sourcesMu);
  SerialPortSources previous = g_defaultSources;
  g_defaultSources = sources;
  return previous;
}

SerialPortSources DefaultSerialPortSources() {
  std::lock_guard<std::mutex> lock(g_sourcesMu);
  return g_defaultSources;
}

std::vector<SerialPortInfo> EnumerateSerialPorts() {
  return EnumerateSerialPorts(DefaultSerialPortSources());
}

bool ResolveComPort(const std::string& name, std::string* device, const SerialPortSources& sources) {
  int n = ComPortNumber(name);
  if (n == 0) return false;
  // Rebuilding the name from the number makes "com3" match the list's "COM3".
  std::string wanted = "COM" + std::to_string(n);
  for (const auto& p : EnumerateSerialPorts(sources)) {
    if (p.name == wanted) {
      // device may be null when the caller only asks whether the port exists.
      if (device) *device = p.device;
      return true;
    }
  }
  return false;
}

bool ResolveComPort(const std::string& name, std::string* device) {
  return ResolveComPort(name, device, DefaultSerialPortSources());
}

bool ResolveComPort(int number, std::string* device) {
  // Numbers above 255 pass here but are refused by ComPortNumber in the overload by name.
  if (number < 1) return false;
  return ResolveComPort("COM" + std::to_string(number), device);
}

}  // namespace platform

// SimProcess: runs the device simulator `edog-sim` as a child process for a
// test (or a benchmark) and talks to it.
//
// Typical use:
//
//   sim::SimProcess device(ZENTRO_PROGRAM_DIR);
//   std::string error;
//   ASSERT_TRUE(device.Start({"--variant", "D"}, &error)) << error;
//   device.ApplyEnvironment();          // ZORVEX_USB_SOCKET, XDG_CONFIG_HOME
//   ... open "COM" << device.ComPortNumber() or load libZorvexUSB.so ...
//   auto ev = device.WaitForEvent("image_stored", 10000);
//   ASSERT_TRUE(ev);
//   EXPECT_EQ(device.StoredFile(ev->Str("file")), expected);
//
// Start() makes a fresh temporary folder (mkdtemp under /tmp) that holds
// everything of this instance, so tests can run in parallel:
//   <tmp>/usb.sock                    the USB device socket (ZORVEX_USB_SOCKET)
//   <tmp>/control.sock                the control socket
//   <tmp>/store/                      received images and events.jsonl
//   <tmp>/config/                     a private XDG_CONFIG_HOME
//   <tmp>/config/zentro/ports/comN    link to the simulator's pseudo-terminal
//   <tmp>/sim.out, <tmp>/sim.err      the simulator's stdout and stderr
// Stop() and the destructor end the simulator (quit, then SIGTERM, then
// SIGKILL, each with a bound) and remove the folder. Set the environment
// variable ZENTRO_KEEP_SIM_DIR=1 to keep the folder for inspection.
//
// The simulator exits by itself when the process that started it ends.
//
// Environment: SimProcess never changes the environment by itself. A host
// that runs in the test process (the USB library finds the device through
// ZORVEX_USB_SOCKET, the serial port lookup reads XDG_CONFIG_HOME) needs
// ApplyEnvironment(), which sets both and remembers the previous values; Stop()
// and the destructor put them back. setenv is not thread-safe: call it before
// starting threads, and use one SimProcess at a time per test process (or pass
// the paths to the host explicitly).
//
// Every wait in this class is bounded. No method throws.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// One line of events.jsonl (a flat JSON object), or the status reply.
struct SimEvent {
  std::string name;                           // the "event" field
  std::map<std::string, std::string> fields;  // every field; strings unescaped,
                                              // numbers and true/false as written
  std::string line;                           // the raw line

  std::string Str(const std::string& key, const std::string& fallback = "") const;
  long long Int(const std::string& key, long long fallback = -1) const;
  bool Bool(const std::string& key, bool fallback = false) const;
};

// Parses one flat JSON object ({"k": "v", "n": 12, "b": true}). Returns
// nullopt for anything else.
std::optional<SimEvent> ParseSimEvent(const std::string& line);

class SimProcess {
 public:
  // programFolder: the folder holding edog-sim (and variants.ini), normally
  // ZENTRO_PROGRAM_DIR.
  explicit SimProcess(std::string programFolder);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // The COM port number of the serial link (default 7, i.e. ports/com7).
  // Call before Start.
  void SetComPortNumber(int number) { comPort_ = number; }

  // Spawns edog-sim with its paths in a new temporary folder plus extraArgs
  // (for example {"--variant", "B", "--nak-first", "2"}) and waits up to 10 s
  // for its start-up line. On failure returns false with *error set (the
  // simulator's stderr included) and cleans up.
  bool Start(const std::vector<std::string>& extraArgs, std::string* error);
  bool Running() const { return pid_ > 0; }
  // Ends the simulator and removes the temporary folder (see above).
  void Stop();

  // Control commands (each bounded to a few seconds). Plug/Unplug return
  // true when the simulator confirmed.
  bool Plug();
  bool Unplug();
  // "raw-sink on|off": accept PIPE00 data without a handshake and only count it.
  bool SetRawSink(bool on);
  // The status reply, one JSON line (plugged, images stored, ...); "" on failure.
  std::string Status();
  std::optional<SimEvent> StatusEvent();
  // Sends any control line and returns the reply line ("" on failure).
  std::string Control(const std::string& command);

  // The paths of this instance.
  const std::string& TempDir() const { return dir_; }
  const std::string& UsbSocketPath() const { return usbSocket_; }
  const std::string& ControlPath() const { return control_; }
  const std::string& StoreDir() const { return store_; }
  const std::string& ConfigHome() const { return configHome_; }
  const std::string& SerialLinkPath() const { return serialLink_; }
  int ComPortNumber() const { return comPort_; }
  // The pseudo-terminal's slave device (/dev/pts/N), from the start-up line.
  const std::string& SerialDevice() const { return serialDevice_; }
  const std::string& StartupLine() const { return startupLine_; }
  pid_t Pid() const { return pid_; }

  // Sets ZORVEX_USB_SOCKET and XDG_CONFIG_HOME for a host in this process.
  void ApplyEnvironment();
  void RestoreEnvironment();

  // events.jsonl, parsed (complete lines only).
  std::vector<SimEvent> ReadEvents() const;
  // Waits (polling, at most timeoutMs) for an event named `name` at index
  // >= fromIndex in ReadEvents() order that also satisfies `match` (if given).
  std::optional<SimEvent> WaitForEvent(const std::string& name, int timeoutMs, std::size_t fromIndex = 0,
                                       const std::function<bool(const SimEvent&)>& match = {}) const;
  // Events named `name` (all of them, in order).
  std::vector<SimEvent> EventsNamed(const std::string& name) const;

  // A file of the store folder ("usb-0001.payload", "uart-0001.bin", ...).
  std::string StoredPath(const std::string& name) const;
  bool HasStoredFile(const std::string& name) const;
  std::vector<std::uint8_t> StoredFile(const std::string& name) const;

 private:
  bool WaitForExit(int timeoutMs);
  void Cleanup();

  std::string programFolder_;
  int comPort_ = 7;
  pid_t pid_ = -1;
  std::string dir_, usbSocket_, control_, store_, configHome_, serialLink_;
  std::string serialDevice_, startupLine_;
  bool envApplied_ = false;
  std::optional<std::string> oldUsbSocket_, oldConfigHome_;
};

}  // namespace sim

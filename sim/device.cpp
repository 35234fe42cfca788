/*
 * Builds the simulated device from its parts and runs them in one poll loop. Setup opens the
 * store, the log, the signal descriptor, the USB side, the control server and, unless turned off,
 * the serial line. Run then alternates between timers and ready descriptors until quit_ is set,
 * the parent is gone or polling fails. Control commands come back into HandleCommand on the thread
 * of that loop, between the other steps. Run relies on a Setup that returned true, since it uses
 * usb_ and control_ unchecked.
 */
#include "sim/device.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "link/variants.h"
#include "sim/unix_socket.h"
#include "sim/usb_wire.h"

namespace sim {

namespace {

constexpr auto kParentCheck = std::chrono::milliseconds(500);

}  // namespace

// Asks twice: the first call, with no buffer, gives the length, and the second fills the string.
// The size passed is one more than path.size(), so that the ending zero has room on the string's
// own terminator.
std::string DefaultUsbSocketPath() {
  const int n = ZorvexSocketPath(nullptr, 0);
  std::string path(static_cast<std::size_t>(std::max(n, 0)), '\0');
  ZorvexSocketPath(path.data(), path.size() + 1);
  return path;
}

// "/run/a.sock" becomes "/run/a-control.sock". A path without that ending is kept whole, so
// "/run/a" gives the same result.
std::string DefaultControlPath(const std::string& usbSocket) {
  std::string base = usbSocket;
  const std::string ext = ".sock";
  if (base.size() > ext.size() && base.compare(base.size() - ext.size(), ext.size(), ext) == 0)
    base.resize(base.size() - ext.size());
  return base + "-control.sock";
}

Device::Device(const DeviceOptions& options) : opt_(options) {}

Device::~Device() { Cleanup(); }

bool Device::Setup(std::string* error) {
  if (SetupParts(error)) return true;
  // The parts are closed first because rmdir removes only an empty folder, and the sockets may lie
  // in the one made here.
  Cleanup();
  store_.RemoveIfMade();
  if (!madeSocketFolder_.empty()) ::rmdir(madeSocketFolder_.c_str());
  madeSocketFolder_.clear();
  return false;
}

bool Device::SetupParts(std::string* error) {
  ::signal(SIGPIPE, SIG_IGN);

  // The keys file gives the device its identities; everything it does with
  // them is its own code (usb_side.cpp).
  zlink::VariantKeys keys;
  std::string keysPath = opt_.keysPath.empty() ? zlink::DefaultVariantKeysPath() : opt_.keysPath;
  if (!zlink::LoadVariantKeys(keysPath, &keys, error)) return false;
  UsbIdentity identity;
  identity.table = keys.table;
  // An answerVariant of 0 or more chooses whose identity strings are used, while opt_.variant
  // stays the device's own. The string numbers start at 1, hence the - 1 for the array.
  const int proving = opt_.answerVariant >= 0 ? opt_.answerVariant : opt_.variant;
  identity.reference = keys.identities[zlink::ReferenceStringNumber(static_cast<unsigned>(proving)) - 1];
  identity.answer = keys.identities[zlink::AnswerStringNumber(static_cast<unsigned>(proving)) - 1];

  if (opt_.usbSocket.empty()) {
    opt_.usbSocket = DefaultUsbSocketPath();
    // Without $XDG_RUNTIME_DIR the socket lies in a private folder of this
    // user in /tmp, made here when missing.
    if (ZorvexSocketInFallback()) {
      const int n = ZorvexFallbackFolder(nullptr, 0);
      std::string folder(static_cast<std::size_t>(std::max(n, 0)), '\0');
      ZorvexFallbackFolder(folder.data(), folder.size() + 1);
      bool made = false;
      if (!MakePrivateFolder(folder, &made, error)) return false;
      // Remembered only when made here, so that a failed Setup leaves alone a folder that was
      // there before.
      if (made) madeSocketFolder_ = folder;
    }
  }
  if (opt_.controlPath.empty()) opt_.controlPath = DefaultControlPath(opt_.usbSocket);

  if (!store_.Open(opt_.storeDir, error)) return false;
  // From here on the start event, StartupLine and the status name the folder the store reports.
  // The log is a file of the store, so it can be opened only after it.
  opt_.storeDir = store_.Dir();
  if (!log_.Open(store_.PathOf("events.jsonl"), error)) return false;
  log_.SetEcho(opt_.verbose);

  // A shell may start background jobs with SIGINT ignored; ignored signals
  // never reach the signalfd, so take the default disposition back first.
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  // Once blocked, the signals wait for signalFd_ instead of ending the process at once. Threads
  // started later inherit the mask, so they do not take these signals either.
  sigprocmask(SIG_BLOCK, &set, nullptr);
  signalFd_.reset(::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
  if (!signalFd_) {
    *error = std::string("signalfd: ") + std::strerror(errno);
    return false;
  }

  UsbOptions usb;
  usb.socketPath = opt_.usbSocket;
  usb.variant = opt_.variant;
  usb.answerVariant = opt_.answerVariant;
  usb.badReply = opt_.badReply;
  usb.startUnplugged = opt_.startUnplugged;
  usb.rawSink = opt_.rawSink;
  usb.unplugAfterBytes = opt_.unplugAfterBytes;
  usb.stallAfterBytes = opt_.stallAfterBytes;
  usb_ = std::make_unique<UsbSide>(usb, identity, &log_, &store_);
  if (!usb_->Listen(error)) return false;
  control_ = std::make_unique<ControlServer>([this](const std::string& line) { return HandleCommand(line); });
  if (!control_->Listen(opt_.controlPath, error)) return false;
  if (!opt_.noSerial) {
    line_ = std::make_unique<PacedLine>(opt_.baud);
    if (!line_->Open(opt_.serialLink, error)) return false;
    serial_ = std::make_unique<SerialDevice>(opt_.serial, this);
    // Received bytes go from line_ to serial_ here, and SerialWrite is the way back. serial_ is
    // made first because the receiver uses it unchecked.
    line_->SetReceiver(
        [this](const std::uint8_t* data, std::size_t size, Time now) { serial_->Feed(data, size, now); });
  }

  Json j;
  j.Str("variant", zlink::VariantLetter(opt_.variant))
      .Str("usb_socket", opt_.usbSocket)
      .Str("control", opt_.controlPath)
      .Str("store", opt_.storeDir)
      .Bool("plugged", usb_->Plugged())
      .Int("baud", opt_.baud)
      .Str("serial_mode", opt_.serial.standard ? "standard" : "device");
  if (line_) j.Str("serial", line_->SlavePath());
  if (line_ && line_->LinkMade()) j.Str("serial_link", opt_.serialLink);
  if (opt_.answerVariant >= 0) j.Str("answers_as", zlink::VariantLetter(opt_.answerVariant));
  Emit("start", j);

  const Time now = Clock::now();
  nextParentCheck_ = now + kParentCheck;
  if (serial_) serial_->Begin(now);
  return true;
}

std::string Device::StartupLine() const {
  std::string line = "edog-sim: variant " + zlink::VariantLetter(opt_.variant);
  if (opt_.answerVariant >= 0) line += " (answers as " + zlink::VariantLetter(opt_.answerVariant) + ")";
  line += ", USB socket " + opt_.usbSocket + (usb_ && usb_->Plugged() ? " (plugged)" : " (unplugged)");
  if (line_) {
    line += ", serial ";
    line += line_->LinkMade() ? opt_.serialLink + " -> " + line_->SlavePath() : line_->SlavePath();
    if (opt_.baud > 0) line += " at " + std::to_string(opt_.baud) + " bit/s";
    if (opt_.serial.standard) line += " (standard XMODEM)";
  }
  line += ", control " + opt_.controlPath + ", store " + opt_.storeDir;
  return line;
}

// Runs after a failed Setup, at the end of Run and from the destructor, so a part may never have
// been made, or may be closed already.
void Device::Cleanup() {
  if (usb_) usb_->Close();
  if (control_) control_->Close();
  if (line_) line_->Close();
  signalFd_.reset();
}

void Device::Emit(const std::string& event, const Json& fields) { log_.Emit(event, fields); }

void Device::SerialWrite(const std::uint8_t* data, std::size_t size, Kind kind) {
  if (line_) line_->Write(data, size, kind);
}

std::string Device::StoreUartImage(const std::vector<std::uint8_t>& data) {
  return store_.StoreUartImage(data);
}

// ---------------------------------------------------------------- the loop

int Device::Run() {
  std::vector<pollfd> fds;
  while (!quit_) {
    Time now = Clock::now();
    // Timers.
    if (line_) {
      line_->PumpIn(now);
      serial_->Tick(now);
      // This comes after Tick, so that what is written through SerialWrite during Tick is already
      // with line_ in the same round.
      line_->PumpOut(now);
      line_->Care(now);
    }
    usb_->Tick(now);
    if (now >= nextParentCheck_) {
      nextParentCheck_ = now + kParentCheck;
      // When the parent ends, the system gives this process another parent and getppid changes. A
      // parentPid of 0 turns the check off.
      if (opt_.parentPid > 0 && ::getppid() != opt_.parentPid) {
        Emit("stop", Json().Str("reason", "parent ended"));
        break;
      }
    }

    // Next deadline.
    Time next = std::min(nextParentCheck_, usb_->NextDeadline());
    if (line_) next = std::min({next, line_->NextDeadline(), serial_->NextDeadline()});

    fds.clear();
    fds.push_back({signalFd_.get(), POLLIN, 0});
    // Positions are kept instead of pointers, because a growing vector can move its entries.
    // Without line_, lineAt and usbAt are both 1.
    const std::size_t lineAt = fds.size();
    if (line_) line_->AddPollFds(&fds);
    const std::size_t usbAt = fds.size();
    usb_->AddPollFds(&fds);
    const std::size_t controlAt = fds.size();
    control_->AddPollFds(&fds);

    now = Clock::now();
    timespec ts{};
    timespec* tsp = nullptr;
    if (next != Time::max()) {
      // A deadline that has passed meanwhile gives a wait of 0, since ppoll refuses a negative
      // time. A wait of 250 ms becomes tv_sec 0 and tv_nsec 250000000.
      auto wait = std::max<std::chrono::nanoseconds>(next - now, std::chrono::nanoseconds(0));
      ts.tv_sec = static_cast<time_t>(wait.count() / 1000000000);
      ts.tv_nsec = static_cast<long>(wait.count() % 1000000000);
      tsp = &ts;
    }
    int rc = ::ppoll(fds.data(), fds.size(), tsp, nullptr);
    if (rc < 0) {
      if (errno == EINTR) continue;
      Emit("stop", Json().Str("reason", std::string("poll: ") + std::strerror(errno)));
      exitStatus_ = 1;
      break;
    }
    if (rc == 0) continue;

    if (fds[0].revents & POLLIN) {
      signalfd_siginfo si;
      if (::read(signalFd_.get(), &si, sizeof si) == sizeof si) {
        Emit("stop",
             Json().Str("reason", std::string("signal ") + strsignal(static_cast<int>(si.ssi_signo))));
        quit_ = true;
      }
    }
    if (line_) line_->OnPoll(fds[lineAt], Clock::now());
    usb_->OnPoll(&fds[usbAt]);
    // The control server comes last: its commands can plug or unplug usb_, whose entries of this
    // round have been used by then.
    control_->OnPoll(&fds[controlAt]);
  }
  Cleanup();
  return exitStatus_;
}

// ---------------------------------------------------------------- control

std::string Device::HandleCommand(const std::string& line) {
  std::string cmd = line;
  while (!cmd.empty() && (cmd.back() == ' ' || cmd.back() == '\t')) cmd.pop_back();
  if (cmd == "plug") {
    usb_->Plug();
    return "ok";
  }
  if (cmd == "unplug") {
    usb_->Unplug("control");
    return "ok";
  }
  if (cmd == "status") return StatusJson();
  if (cmd == "quit") {
    Emit("stop", Json().Str("reason", "quit"));
    // The loop looks at quit_ only before its next round, so the control server still sends this
    // "ok" to the client.
    quit_ = true;
    return "ok";
  }
  if (cmd == "raw-sink on" || cmd == "raw-sink off") {
    usb_->SetRawSink(cmd == "raw-sink on");
    return "ok";
  }
  if (cmd == "help") return "commands: plug, unplug, status, raw-sink on|off, quit";
  return "error: unknown command";
}

std::string Device::StatusJson() const {
  // Without a serial line uart_mode still reads "console", so it does not tell whether there is
  // one.
  Json j;
  j.Str("event", "status")
      .Str("variant", zlink::VariantLetter(opt_.variant))
      .Bool("plugged", usb_->Plugged())
      .Int("usb_images", store_.UsbImages())
      .Int("uart_images", store_.UartImages())
      .Int("usb_pipes", usb_->OpenPipes())
      .Bool("read_usb", usb_->Streaming())
      .Bool("raw_sink", usb_->RawSink())
      .Int("raw_bytes", usb_->RawBytes())
      .Int("raw_messages", usb_->RawMessages())
      .Str("uart_mode", serial_ && serial_->InUpdateMode() ? "update" : "console")
      .Str("store", opt_.storeDir);
  return "{" + j.Members() + "}";
}

}  // namespace sim

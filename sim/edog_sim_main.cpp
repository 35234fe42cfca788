// edog-sim: a stand-in for the e-dog device on USB (through libZorvexUSB.so)
// and on a serial line (a pseudo-terminal), for development, tests and demos.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "link/variants.h"
#include "platform/unique.h"
#include "sim/device.h"

namespace {

// Printed whole by --help. The option chain in main is the other half of this text, so a new
// option or a changed default has to be edited in both. The default letter D, for example, is the
// variant = 3 of DeviceOptions, counted from A as 0.
const char kHelp[] =
    "usage: edog-sim [options]            run the device (foreground)\n"
    "       edog-sim ctl [--control PATH] plug|unplug|status|quit|raw-sink on|off\n"
    "\n"
    "The device:\n"
    "  --keys FILE             variant keys (default: variants.ini beside edog-sim)\n"
    "  --variant X             the device's variant, A..H (default D)\n"
    "  --store DIR             where received images and events.jsonl go (made\n"
    "                          when missing, not its parents; default: a new\n"
    "                          folder /tmp/edog-sim.XXXXXX)\n"
    "  --control PATH          control socket (default: beside the USB socket,\n"
    "                          <usb socket without .sock>-control.sock)\n"
    "  -v, --verbose           also print every event on stderr\n"
    "  --parent-pid PID        end when PID is no longer the parent process\n"
    "                          (test helpers use it)\n"
    "\n"
    "USB (what libZorvexUSB.so reaches):\n"
    "  --usb-socket PATH       device socket (default: $ZORVEX_USB_SOCKET, else\n"
    "                          $XDG_RUNTIME_DIR/zorvex-usb.sock, else\n"
    "                          /tmp/zorvex-usb-<uid>/zorvex-usb.sock in a private\n"
    "                          folder of the user, made with mode 0700; one that\n"
    "                          is not private is refused)\n"
    "  --unplugged             start unplugged (plug with: edog-sim ctl plug)\n"
    "  --raw-sink              count PIPE00 data without handshake or storing\n"
    "                          (throughput baseline)\n"
    "\n"
    "Serial line (a pseudo-terminal):\n"
    "  --serial-link PATH      symlink to the terminal, e.g.\n"
    "                          ~/.config/zentro/ports/com7 (removed on exit)\n"
    "  --no-serial             no pseudo-terminal\n"
    "  --baud N                pace both directions to N bit/s, 10 bits a byte\n"
    "                          (default 0: unpaced)\n"
    "  --slow-line             a slow line: --baud 9600 unless --baud is given\n"
    "  --standard-xmodem       a plain XMODEM-1K receiver (block 1 first, SOH or\n"
    "                          STX packets, EOT answered with ACK) for public senders\n"
    "\n"
    "Faults:\n"
    "  --wrong-variant X       answer the handshake as a device of variant X\n"
    "  --bad-reply             handshake reply with 15 right characters but a\n"
    "                          wrong terminator (fails on the host)\n"
    "  --unplug-after-bytes N  unplug once N payload bytes of an image arrived\n"
    "                          (exactly N are taken; the rest is never read)\n"
    "  --stall-after-bytes N   stop taking PIPE00 data once N payload bytes of an\n"
    "                          image arrived, staying plugged (a device that hangs)\n"
    "  --nak-first K           NAK the first K packets that arrive\n"
    "  --nak-every N           NAK every N-th packet that arrives\n"
    "  --corrupt-packet N      damage a byte of the N-th packet as received (CRC\n"
    "                          error, NAK; the resend is good)\n"
    "  --noise-before-c        send line noise before the first 'C'\n"
    "  --echo                  echo \"upgrade\\r\" back before 'C'\n"
    "  --no-c                  never send 'C'\n"
    "  --silent-after N        answer nothing after N packets\n"
    "\n"
    "Received images: usb-NNNN.header + usb-NNNN.payload, uart-NNNN.bin in the\n"
    "store; events.jsonl there has one JSON object per line.\n"
    "The folders of the sockets and of the serial link must exist. A device\n"
    "that cannot start removes the store folder it made.\n"
    "Stops on SIGTERM, SIGINT or the control command quit, removing its\n"
    "sockets and link.\n";

// Returns the exit status so that callers can write "return UsageError(...)". Status 2 marks a
// mistake on the command line, while a device that cannot start or a failed ctl exchange gives 1.
int UsageError(const std::string& what) {
  std::fprintf(stderr, "edog-sim: %s (see edog-sim --help)\n", what.c_str());
  return 2;
}

// Accepts text only when the whole of it is a decimal number of at least min; *out stays untouched
// on failure. "9600" passes, "12k" leaves end at the k and is refused, and so is "0" when min is
// 1.
bool ParseNumber(const std::string& text, long long min, long long* out) {
  // strtoll turns an empty string into 0 with end already at the terminator, which the test below
  // would take for a good number.
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so a stale value would make a
  // good number fail.
  errno = 0;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < min) return false;
  *out = v;
  return true;
}

// edog-sim ctl: one command, one reply line.
int RunControl(std::vector<std::string> args) {
  std::string path;
  std::vector<std::string> words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--control" && i + 1 < args.size()) {
      path = args[++i];
    } else if (args[i].rfind("--control=", 0) == 0) {
      // Skips the ten characters of "--control=", leaving the path.
      path = args[i].substr(10);
    } else if (args[i] == "--usb-socket" && i + 1 < args.size()) {
      if (path.empty()) path = sim::DefaultControlPath(args[++i]);
    } else {
      // Whatever is not a recognised option becomes part of the command, in order: the arguments
      // raw-sink and on are joined below to "raw-sink on".
      words.push_back(args[i]);
    }
  }
  if (words.empty()) return UsageError("ctl needs a command");
  std::string command;
  for (auto& w : words) command += (command.empty() ? "" : " ") + w;
  // With no path given, the same default rules apply that place the control socket of a device
  // started without socket options.
  if (path.empty()) path = sim::DefaultControlPath(sim::DefaultUsbSocketPath());

  sockaddr_un addr{};
  // The size test is >= because one byte of sun_path has to stay free for the terminating zero,
  // which the zeroed addr already holds. Without the test the memcpy below could run past the
  // array.
  if (path.size() >= sizeof addr.sun_path) return UsageError("control path too long");
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.data(), path.size());
  const platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // The || keeps connect from being tried without a socket, and either failure leaves its reason
  // in errno for the message.
  if (!fd || ::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    std::fprintf(stderr, "edog-sim ctl: no simulator at %s: %s\n", path.c_str(), std::strerror(errno));
    return 1;
  }
  // The newline ends the command, just as one ends the reply awaited below.
  command += "\n";
  // MSG_NOSIGNAL turns a connection closed by the other end into an error return instead of a
  // SIGPIPE that would kill the process. A short send counts as failure too.
  if (::send(fd.get(), command.data(), command.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(command.size()))
    return 1;
  std::string reply;
  // One deadline covers the whole reply, so a reply that trickles in does not get a new five
  // seconds with each piece. The steady clock keeps a change of the system time from moving it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (reply.find('\n') == std::string::npos) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    // The cast to milliseconds rounds down, so less than 1 ms left counts as time over. The test
    // also keeps a negative timeout away from poll, which would then wait without limit.
    if (left <= 0) break;
    pollfd p{fd.get(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buf[512];
    ssize_t n = ::recv(fd.get(), buf, sizeof buf, 0);
    // Zero means that the other end closed the connection; what arrived so far is still checked
    // for a full line below.
    if (n <= 0) break;
    reply.append(buf, static_cast<std::size_t>(n));
  }
  auto nl = reply.find('\n');
  // Text without a newline is treated as no reply, since it may be cut off.
  if (nl == std::string::npos) {
    std::fprintf(stderr, "edog-sim ctl: no reply\n");
    return 1;
  }
  reply.resize(nl);
  std::printf("%s\n", reply.c_str());
  // rfind with position 0 matches only at the start, so a reply such as "error: x" gives exit
  // status 1, while "error" further along in a reply does not.
  return reply.rfind("error", 0) == 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // "ctl" counts only as the first argument; everything after it goes to RunControl, and no device
  // is made.
  if (!args.empty() && args[0] == "ctl") return RunControl({args.begin() + 1, args.end()});

  sim::DeviceOptions opt;
  bool slowLine = false, baudGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    bool inlineValue = false;
    if (name.rfind("--", 0) == 0) {
      // Splits "--baud=9600" into the name "--baud" and the value "9600". Only the first '='
      // separates, so a path that contains one stays whole.
      auto eq = name.find('=');
      if (eq != std::string::npos) {
        value = name.substr(eq + 1);
        name.resize(eq);
        // Kept apart from value because "--store=" does carry a value, an empty one, and must not
        // take the next argument instead.
        inlineValue = true;
      }
    }
    // Fetches the option's value from behind the '=' or from the next argument. In the second case
    // it advances the loop's own i, so the value is not read again as an option. It must therefore
    // be called at most once per option.
    auto take = [&](std::string* out) {
      if (inlineValue) {
        *out = value;
        return true;
      }
      if (i + 1 >= args.size()) return false;
      *out = args[++i];
      return true;
    };
    auto takeNumber = [&](long long min, long long* out) {
      std::string text;
      return take(&text) && ParseNumber(text, min, out);
    };
    auto takeVariant = [&](int* out) {
      std::string text;
      return take(&text) && zlink::ParseVariant(text, out);
    };
    long long n = 0;
    if (name == "--help" || name == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (name == "-v" || name == "--verbose") {
      opt.verbose = true;
    } else if (name == "--keys") {
      if (!take(&opt.keysPath)) return UsageError("--keys needs a file");
    } else if (name == "--variant") {
      if (!takeVariant(&opt.variant)) return UsageError("--variant needs A..H");
    } else if (name == "--wrong-variant") {
      if (!takeVariant(&opt.answerVariant)) return UsageError("--wrong-variant needs A..H");
    } else if (name == "--bad-reply") {
      opt.badReply = true;
    } else if (name == "--usb-socket") {
      // An empty path is refused because an empty string in DeviceOptions selects the default,
      // which would hide the mistake.
      if (!take(&opt.usbSocket) || opt.usbSocket.empty()) return UsageError("--usb-socket needs a path");
    } else if (name == "--control") {
      if (!take(&opt.controlPath) || opt.controlPath.empty()) return UsageError("--control needs a path");
    } else if (name == "--store") {
      if (!take(&opt.storeDir) || opt.storeDir.empty()) return UsageError("--store needs a folder");
    } else if (name == "--serial-link") {
      if (!take(&opt.serialLink) || opt.serialLink.empty()) return UsageError("--serial-link needs a path");
    } else if (name == "--no-serial") {
      opt.noSerial = true;
    } else if (name == "--unplugged") {
      opt.startUnplugged = true;
    } else if (name == "--raw-sink") {
      opt.rawSink = true;
    } else if (name == "--baud") {
      // The upper limit also keeps the cast to long exact. Zero is allowed and means unpaced; at
      // 9600 bit/s and 10 bits a byte the line carries 960 bytes a second.
      if (!takeNumber(0, &n) || n > 10000000) return UsageError("--baud needs a rate in bit/s");
      opt.baud = static_cast<long>(n);
      baudGiven = true;
    } else if (name == "--slow-line") {
      slowLine = true;
    } else if (name == "--standard-xmodem") {
      opt.serial.standard = true;
    } else if (name == "--unplug-after-bytes") {
      // Zero is a real limit here, and the minimum keeps the field's default of -1 out of reach of
      // the command line.
      if (!takeNumber(0, &n)) return UsageError("--unplug-after-bytes needs a number");
      opt.unplugAfterBytes = n;
    } else if (name == "--stall-after-bytes") {
      if (!takeNumber(0, &n)) return UsageError("--stall-after-bytes needs a number");
      opt.stallAfterBytes = n;
    } else if (name == "--nak-first") {
      // The limits on the packet counts keep the casts from long long to int from losing anything.
      if (!takeNumber(0, &n) || n > 1000000) return UsageError("--nak-first needs a number");
      opt.serial.nakFirst = static_cast<int>(n);
    } else if (name == "--nak-every") {
      // Starts at 1, as there is no such thing as every 0th packet.
      if (!takeNumber(1, &n) || n > 1000000) return UsageError("--nak-every needs a number from 1");
      opt.serial.nakEvery = static_cast<int>(n);
    } else if (name == "--corrupt-packet") {
      if (!takeNumber(1, &n) || n > 1000000000)
        return UsageError("--corrupt-packet needs a packet number from 1");
      opt.serial.corruptPacket = static_cast<int>(n);
    } else if (name == "--silent-after") {
      if (!takeNumber(0, &n) || n > 1000000000) return UsageError("--silent-after needs a number");
      opt.serial.silentAfter = static_cast<int>(n);
    } else if (name == "--noise-before-c") {
      opt.serial.noiseBeforeC = true;
    } else if (name == "--echo") {
      opt.serial.echo = true;
    } else if (name == "--no-c") {
      opt.serial.noC = true;
    } else if (name == "--parent-pid") {
      if (!takeNumber(1, &n)) return UsageError("--parent-pid needs a process id");
      opt.parentPid = static_cast<pid_t>(n);
    } else {
      // Quotes the argument as typed, with any "=value" part that name has lost by now.
      return UsageError("unknown option " + args[i]);
    }
  }
  // Decided after the loop so that the order of the two options does not matter. Testing baudGiven
  // rather than the rate lets "--slow-line --baud 0" stay unpaced.
  if (slowLine && !baudGiven) opt.baud = 9600;

  sim::Device device(opt);
  std::string error;
  // Setup has to succeed before StartupLine and Run are used. The device is local to main, so its
  // destructor runs on the failure path as well as after Run.
  if (!device.Setup(&error)) {
    std::fprintf(stderr, "edog-sim: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", device.StartupLine().c_str());
  // Stdout is fully buffered when it is a pipe, and Run does not return until the device ends, so
  // a program waiting for this line would otherwise not see it in time.
  std::fflush(stdout);
  return device.Run();
}

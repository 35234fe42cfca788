#include "sim/device.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <random>

#include "sim/async_writer.h"
#include "sim/usb_wire.h"

namespace sim {

namespace {

constexpr std::size_t kMaxMessage = 4u << 20;  // larger than any host write can be (the
                                                // library's send buffer is smaller)
constexpr int kMessagesPerWake = 64;               // fairness between connections
constexpr auto kOpenTimeout = std::chrono::seconds(2);
constexpr auto kReplyWait = std::chrono::seconds(1);
constexpr auto kStreamInterval = std::chrono::milliseconds(400);
constexpr auto kStreamMinAge = std::chrono::milliseconds(50);
constexpr auto kParentCheck = std::chrono::milliseconds(500);
constexpr auto kLineCare = std::chrono::milliseconds(100);
constexpr std::size_t kRxQueueLimit = 4096;  // the device's receive buffer
constexpr std::size_t kConsoleLimit = 2048;  // console text is dropped beyond this unread

std::string Hex64(std::uint64_t v) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

std::uint64_t Fnv1a(const std::uint8_t* p, std::size_t n) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The device's side of the handshake, its own code (the host's is in
// link/). The reply proving identity r for seed s, table positions modulo
// 256: out[i] = r[i] ^ T[s+i], then out[8+i] = r[8+i] ^ T[s+8+i] ^ out[i].
void EncodeHandshakeReply(const std::uint8_t* r, const zlink::Table& t, std::uint8_t s,
                          std::uint8_t* out) {
  for (int i = 0; i < 8; ++i) out[i] = r[i] ^ t[(s + i) & 0xFF];
  for (int i = 0; i < 8; ++i) out[8 + i] = r[8 + i] ^ t[(s + 8 + i) & 0xFF] ^ out[i];
}

// The host's answer block opened in place: the table first, then the chain.
void DecodeHandshakeAnswer(std::uint8_t* b, const zlink::Table& t, std::uint8_t s) {
  for (int i = 0; i < 16; ++i) b[i] ^= t[(s + i) & 0xFF];
  for (int i = 0; i < 8; ++i) b[8 + i] ^= b[i];
}

bool MakeDirs(const std::string& path) {
  if (path.empty()) return false;
  std::string cur;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    cur = path.substr(0, pos);
    if (cur.empty()) continue;
    if (::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string DirName(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool FillAddress(const std::string& path, sockaddr_un* addr) {
  if (path.empty() || path.size() >= sizeof addr->sun_path) return false;
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  std::memcpy(addr->sun_path, path.data(), path.size());
  return true;
}

// Binds a listening socket at path; a stale socket file is replaced, a live
// one (another simulator) is an error.
int ListenAt(const std::string& path, int type, std::string* error) {
  sockaddr_un addr;
  if (!FillAddress(path, &addr)) {
    *error = "socket path too long or empty: " + path;
    return -1;
  }
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      *error = path + " exists and is not a socket";
      return -1;
    }
    int probe = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    bool live = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (probe >= 0) ::close(probe);
    if (live) {
      *error = "another device is already listening at " + path;
      return -1;
    }
    ::unlink(path.c_str());
  }
  if (!MakeDirs(DirName(path))) {
    *error = "cannot create the folder of " + path;
    return -1;
  }
  int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    *error = std::string("socket: ") + std::strerror(errno);
    return -1;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4096) != 0) {
    *error = "cannot listen at " + path + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

void SendAll(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::send(fd, p, left, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

int NmeaChecksum(const std::string& body) {
  int sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  return sum;
}

}  // namespace

std::string DefaultUsbSocketPath() {
  const int n = ZorvexSocketPath(nullptr, 0);
  std::string path(static_cast<std::size_t>(std::max(n, 0)), '\0');
  ZorvexSocketPath(path.data(), path.size() + 1);
  return path;
}

std::string DefaultControlPath(const std::string& usbSocket) {
  std::string base = usbSocket;
  const std::string ext = ".sock";
  if (base.size() > ext.size() && base.compare(base.size() - ext.size(), ext.size(), ext) == 0)
    base.resize(base.size() - ext.size());
  return base + "-control.sock";
}

struct Device::UsbConn {
  enum class Kind { kOpening, kDev, kPipe00, kPipe01 };
  enum class State { kIdle, kAwaitAnswer, kAuthed, kData, kRejected, kRaw };
  int fd = -1;
  std::uint64_t id = 0;
  Kind kind = Kind::kOpening;
  State state = State::kIdle;
  Time opened{};
  bool closed = false;
  // handshake
  std::array<std::uint8_t, 64> request{};
  // image
  int imageNo = 0;
  std::unique_ptr<AsyncWriter> payload;
  std::string headerFile, payloadFile;
  long long bytes = 0, messages = 0, expected = -1;
  bool unplugFired = false;
  // other data
  long long rawBytes = 0, rawMessages = 0, ignoredBytes = 0;
  bool usedForReply = false;
};

struct Device::ControlConn {
  int fd = -1;
  std::string in;
  bool closed = false;
};

Device::Device(const DeviceOptions& options) : opt_(options) {
  plugged_ = !opt_.startUnplugged;
  if (opt_.baud > 0) byteNs_ = 10.0e9 / static_cast<double>(opt_.baud);
}

Device::~Device() { Cleanup(); }

std::string Device::Letter(int variant) const {
  return std::string(1, static_cast<char>('A' + variant));
}

bool Device::Setup(std::string* error) {
  ::signal(SIGPIPE, SIG_IGN);

  zlink::VariantKeys keys;
  std::string keysPath = opt_.keysPath.empty() ? zlink::DefaultVariantKeysPath() : opt_.keysPath;
  if (!zlink::LoadVariantKeys(keysPath, &keys, error)) return false;
  table_ = keys.table;
  const int proving = opt_.answerVariant >= 0 ? opt_.answerVariant : opt_.variant;
  reference_ = keys.identities[zlink::ReferenceStringNumber(static_cast<unsigned>(proving)) - 1];
  answer_ = keys.identities[zlink::AnswerStringNumber(static_cast<unsigned>(proving)) - 1];

  if (opt_.usbSocket.empty()) opt_.usbSocket = DefaultUsbSocketPath();
  if (opt_.controlPath.empty()) opt_.controlPath = DefaultControlPath(opt_.usbSocket);

  if (!SetupStore(error)) return false;
  log_.SetEcho(opt_.verbose);
  rxBuf_.resize(kMaxMessage);

  // A shell may start background jobs with SIGINT ignored; ignored signals
  // never reach the signalfd, so take the default disposition back first.
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  signalFd_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signalFd_ < 0) {
    *error = std::string("signalfd: ") + std::strerror(errno);
    return false;
  }

  if (!SetupUsb(error) || !SetupControl(error)) return false;
  if (!opt_.noSerial && !SetupSerial(error)) return false;

  Json j;
  j.Str("variant", Letter(opt_.variant))
      .Str("usb_socket", opt_.usbSocket)
      .Str("control", opt_.controlPath)
      .Str("store", opt_.storeDir)
      .Bool("plugged", plugged_)
      .Int("baud", opt_.baud)
      .Str("serial_mode", opt_.serial.standard ? "standard" : "device");
  if (!slavePath_.empty()) j.Str("serial", slavePath_);
  if (linkMade_) j.Str("serial_link", opt_.serialLink);
  if (opt_.answerVariant >= 0) j.Str("answers_as", Letter(opt_.answerVariant));
  Emit("start", j);

  const Time now = Clock::now();
  nextParentCheck_ = now + kParentCheck;
  if (serial_) serial_->Begin(now);
  return true;
}

bool Device::SetupStore(std::string* error) {
  if (opt_.storeDir.empty()) {
    char tmpl[] = "/tmp/edog-sim.XXXXXX";
    if (!::mkdtemp(tmpl)) {
      *error = std::string("cannot make a store folder: ") + std::strerror(errno);
      return false;
    }
    opt_.storeDir = tmpl;
    storeMade_ = true;
  } else if (!MakeDirs(opt_.storeDir)) {
    *error = "cannot create the store folder " + opt_.storeDir;
    return false;
  }
  // Continue the numbering of a store that is used again.
  if (DIR* d = ::opendir(opt_.storeDir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      int n = 0;
      if (std::sscanf(e->d_name, "usb-%4d.", &n) == 1) usbImages_ = std::max(usbImages_, n);
      if (std::sscanf(e->d_name, "uart-%4d.", &n) == 1) uartImages_ = std::max(uartImages_, n);
    }
    ::closedir(d);
  }
  return log_.Open(opt_.storeDir + "/events.jsonl", error);
}

bool Device::SetupUsb(std::string* error) {
  usbListen_ = ListenAt(opt_.usbSocket, SOCK_SEQPACKET, error);
  return usbListen_ >= 0;
}

bool Device::SetupControl(std::string* error) {
  controlListen_ = ListenAt(opt_.controlPath, SOCK_STREAM, error);
  return controlListen_ >= 0;
}

bool Device::SetupSerial(std::string* error) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    *error = std::string("cannot make a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) {
    *error = "ptsname failed";
    return false;
  }
  slavePath_ = name;
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  // The device keeps its own end of the slave open, so the line stays up
  // while hosts open and close the port, and so it can see how much the host
  // has left unread.
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave_ < 0) {
    *error = std::string("cannot open ") + name + ": " + std::strerror(errno);
    return false;
  }
  termios tio{};
  if (::tcgetattr(slave_, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(slave_, TCSANOW, &tio);
  }
  if (!opt_.serialLink.empty()) {
    struct stat st;
    if (::lstat(opt_.serialLink.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
      *error = opt_.serialLink + " exists and is not a symbolic link";
      return false;
    }
    if (!MakeDirs(DirName(opt_.serialLink))) {
      *error = "cannot create the folder of " + opt_.serialLink;
      return false;
    }
    // Replace an old link atomically.
    std::string tmp = opt_.serialLink + ".tmp" + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    if (::symlink(name, tmp.c_str()) != 0 || ::rename(tmp.c_str(), opt_.serialLink.c_str()) != 0) {
      *error = "cannot link " + opt_.serialLink + ": " + std::strerror(errno);
      ::unlink(tmp.c_str());
      return false;
    }
    linkMade_ = true;
  }
  serial_ = std::make_unique<SerialDevice>(opt_.serial, this);
  return true;
}

std::string Device::StartupLine() const {
  std::string line = "edog-sim: variant " + Letter(opt_.variant);
  if (opt_.answerVariant >= 0) line += " (answers as " + Letter(opt_.answerVariant) + ")";
  line += ", USB socket " + opt_.usbSocket + (plugged_ ? " (plugged)" : " (unplugged)");
  if (!slavePath_.empty()) {
    line += ", serial ";
    line += linkMade_ ? opt_.serialLink + " -> " + slavePath_ : slavePath_;
    if (opt_.baud > 0) line += " at " + std::to_string(opt_.baud) + " bit/s";
    if (opt_.serial.standard) line += " (standard XMODEM)";
  }
  line += ", control " + opt_.controlPath + ", store " + opt_.storeDir;
  return line;
}

void Device::Cleanup() {
  for (auto& c : usb_) {
    if (c->kind == UsbConn::Kind::kPipe00 && c->state == UsbConn::State::kData) FinishImage(c.get(), "stop");
    if (c->fd >= 0) ::close(c->fd);
    c->fd = -1;
  }
  usb_.clear();
  for (auto& c : control_)
    if (c->fd >= 0) ::close(c->fd);
  control_.clear();
  if (usbListen_ >= 0) {
    ::close(usbListen_);
    ::unlink(opt_.usbSocket.c_str());
    usbListen_ = -1;
  }
  if (controlListen_ >= 0) {
    ::close(controlListen_);
    ::unlink(opt_.controlPath.c_str());
    controlListen_ = -1;
  }
  if (linkMade_) {
    // Remove the link only while it is still ours.
    char target[256];
    ssize_t n = ::readlink(opt_.serialLink.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == slavePath_) ::unlink(opt_.serialLink.c_str());
    linkMade_ = false;
  }
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
  slave_ = master_ = -1;
  if (signalFd_ >= 0) ::close(signalFd_);
  signalFd_ = -1;
}

void Device::Emit(const std::string& event, const Json& fields) { log_.Emit(event, fields); }

// ---------------------------------------------------------------- the loop

int Device::Run() {
  std::vector<pollfd> fds;
  std::vector<UsbConn*> usbAt;
  std::vector<ControlConn*> ctlAt;
  while (!quit_) {
    Time now = Clock::now();
    // Timers.
    if (serial_) {
      PumpSerialIn(now);
      serial_->Tick(now);
      PumpSerialOut(now);
    }
    if (replyPending_ && now >= replyDeadline_) {
      replyPending_ = false;
      Emit("handshake_reply_lost", Json().Str("reason", "no PIPE01 opened"));
    }
    if (streaming_ && now >= nextStream_) StreamTick(now);
    for (auto& c : usb_)
      if (c->kind == UsbConn::Kind::kOpening && now - c->opened >= kOpenTimeout) CloseUsb(c.get(), "");
    if (slave_ >= 0 && now >= nextLineCare_) {
      // A pseudo-terminal keeps the exclusive-use flag (TIOCEXCL) of a host
      // that has closed the port, which would lock every later open by a
      // non-root user out with EBUSY; a real port forgets it on the last
      // close. Hosts lock the port with flock() as well, so clearing the
      // flag here costs no exclusivity.
      ::ioctl(slave_, TIOCNXCL);
      nextLineCare_ = now + kLineCare;
    }
    if (now >= nextParentCheck_) {
      nextParentCheck_ = now + kParentCheck;
      if (opt_.parentPid > 0 && ::getppid() != opt_.parentPid) {
        Emit("stop", Json().Str("reason", "parent ended"));
        break;
      }
    }
    usb_.erase(std::remove_if(usb_.begin(), usb_.end(), [](const auto& c) { return c->closed; }), usb_.end());

    // Next deadline.
    Time next = nextParentCheck_;
    if (slave_ >= 0) next = std::min(next, nextLineCare_);
    if (serial_) next = std::min({next, serial_->NextDeadline(), NextSerialDeadline()});
    if (replyPending_) next = std::min(next, replyDeadline_);
    if (streaming_) next = std::min(next, nextStream_);
    for (auto& c : usb_)
      if (c->kind == UsbConn::Kind::kOpening) next = std::min(next, c->opened + kOpenTimeout);

    fds.clear();
    usbAt.clear();
    ctlAt.clear();
    fds.push_back({signalFd_, POLLIN, 0});
    fds.push_back({usbListen_, POLLIN, 0});
    fds.push_back({controlListen_, POLLIN, 0});
    const std::size_t serialAt = fds.size();
    if (master_ >= 0) {
      short ev = 0;
      if (rxQueue_.size() < kRxQueueLimit) ev |= POLLIN;
      if (txBlocked_) ev |= POLLOUT;
      fds.push_back({master_, ev, 0});
    }
    const std::size_t usbBase = fds.size();
    for (auto& c : usb_) {
      fds.push_back({c->fd, POLLIN, 0});
      usbAt.push_back(c.get());
    }
    const std::size_t ctlBase = fds.size();
    for (auto& c : control_) {
      fds.push_back({c->fd, POLLIN, 0});
      ctlAt.push_back(c.get());
    }

    now = Clock::now();
    timespec ts{};
    timespec* tsp = nullptr;
    if (next != Time::max()) {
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
      if (::read(signalFd_, &si, sizeof si) == sizeof si) {
        Emit("stop", Json().Str("reason", std::string("signal ") + strsignal(static_cast<int>(si.ssi_signo))));
        quit_ = true;
      }
    }
    if (master_ >= 0 && fds[serialAt].revents) {
      now = Clock::now();
      if (fds[serialAt].revents & POLLOUT) txBlocked_ = false;
      if (fds[serialAt].revents & POLLIN) ReadSerial(now);
      PumpSerialIn(now);
      PumpSerialOut(now);
    }
    for (std::size_t i = 0; i < usbAt.size(); ++i)
      if (fds[usbBase + i].revents && !usbAt[i]->closed) ReadUsb(usbAt[i]);
    for (std::size_t i = 0; i < ctlAt.size(); ++i)
      if (fds[ctlBase + i].revents) ReadControl(ctlAt[i]);
    control_.erase(std::remove_if(control_.begin(), control_.end(),
                                  [](const auto& c) {
                                    if (c->closed && c->fd >= 0) ::close(c->fd);
                                    return c->closed;
                                  }),
                   control_.end());
    if (fds[1].revents & POLLIN) AcceptUsb();
    if (fds[2].revents & POLLIN) AcceptControl();
  }
  Cleanup();
  return exitStatus_;
}

// ---------------------------------------------------------------- USB

void Device::AcceptUsb() {
  for (int i = 0; i < 64; ++i) {
    int fd = ::accept4(usbListen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    auto c = std::make_unique<UsbConn>();
    c->fd = fd;
    c->id = nextConnId_++;
    c->opened = Clock::now();
    usb_.push_back(std::move(c));
  }
}

void Device::CloseUsb(UsbConn* c, const std::string& why) {
  if (c->closed) return;
  if (c->kind == UsbConn::Kind::kPipe00) {
    switch (c->state) {
      case UsbConn::State::kData: FinishImage(c, why.empty() ? "closed" : why); break;
      case UsbConn::State::kAwaitAnswer:
        Emit("handshake", Json()
                              .Str("result", "failed")
                              .Str("variant", Letter(opt_.variant))
                              .Str("reason", why.empty() ? "no answer (host closed PIPE00)" : why));
        break;
      case UsbConn::State::kRaw:
        Emit("raw_sink", Json().Int("bytes", c->rawBytes).Int("messages", c->rawMessages));
        break;
      default: break;
    }
  }
  if (c->kind != UsbConn::Kind::kOpening) {
    Json j;
    j.Str("pipe", c->kind == UsbConn::Kind::kDev ? "DEV" : c->kind == UsbConn::Kind::kPipe00 ? "PIPE00" : "PIPE01");
    if (c->ignoredBytes) j.Int("ignored_bytes", c->ignoredBytes);
    if (!why.empty()) j.Str("reason", why);
    if (c->kind != UsbConn::Kind::kDev) Emit("usb_close", j);
  }
  ::close(c->fd);
  c->fd = -1;
  c->closed = true;
}

void Device::ReadUsb(UsbConn* c) {
  for (int i = 0; i < kMessagesPerWake && !c->closed; ++i) {
    // Payload goes straight into the image's write buffer.
    std::uint8_t* into = rxBuf_.data();
    const bool direct = c->kind == UsbConn::Kind::kPipe00 && c->state == UsbConn::State::kData && c->payload;
    if (direct) {
      if (std::uint8_t* room = c->payload->Reserve(rxBuf_.size())) into = room;
    }
    iovec iov{into, rxBuf_.size()};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    ssize_t n = ::recvmsg(c->fd, &msg, MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      CloseUsb(c, "");
      return;
    }
    if (n == 0) {
      // An empty message, or the end of the connection: the end only when
      // nothing is queued behind it and the host has hung up.
      int queued = 0;
      if (::ioctl(c->fd, FIONREAD, &queued) == 0 && queued > 0) continue;
      pollfd p{c->fd, POLLRDHUP, 0};
      bool hup = ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP));
      if (hup) {
        CloseUsb(c, "");
        return;
      }
      continue;
    }
    if (msg.msg_flags & MSG_TRUNC) Emit("usb_truncated", Json().Int("kept", n));
    const std::uint8_t* data = into;
    const auto size = static_cast<std::size_t>(n);
    if (into != rxBuf_.data()) {
      c->payload->Commit(size);
      OnPayload(c, size);
      continue;
    }
    switch (c->kind) {
      case UsbConn::Kind::kOpening: OnOpenMessage(c, data, size); break;
      case UsbConn::Kind::kPipe00: OnPipe00Message(c, data, size); break;
      case UsbConn::Kind::kDev:
      case UsbConn::Kind::kPipe01: c->ignoredBytes += n; break;
    }
  }
}

void Device::OnOpenMessage(UsbConn* c, const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const std::string prefix = ZORVEX_OPEN_PREFIX;
  std::string what = text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : std::string();
  bool ok = plugged_;
  if (what == ZORVEX_OPEN_DEV) c->kind = UsbConn::Kind::kDev;
  else if (what == "PIPE00") c->kind = UsbConn::Kind::kPipe00;
  else if (what == "PIPE01") c->kind = UsbConn::Kind::kPipe01;
  else ok = false;
  if (what != ZORVEX_OPEN_DEV) {
    std::string shown;
    for (char ch : what.substr(0, ZORVEX_MAX_PIPE_NAME)) shown += (ch >= 0x20 && ch < 0x7f) ? ch : '?';
    Json j;
    j.Str("pipe", shown).Bool("ok", ok);
    if (!ok) j.Str("reason", plugged_ ? "unknown pipe" : "unplugged");
    Emit("usb_open", j);
  }
  const char* reply = ok ? ZORVEX_REPLY_OK : ZORVEX_REPLY_NO;
  ::send(c->fd, reply, std::strlen(reply), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (!ok) {
    c->kind = UsbConn::Kind::kOpening;
    CloseUsb(c, "");
    return;
  }
  if (c->kind == UsbConn::Kind::kPipe00 && opt_.rawSink) c->state = UsbConn::State::kRaw;
  if (c->kind == UsbConn::Kind::kPipe01 && replyPending_) DeliverReply(Clock::now());
}

void Device::OnPipe00Message(UsbConn* c, const std::uint8_t* data, std::size_t size) {
  using S = UsbConn::State;
  const bool isRequest = size == 64 && data[0] == 'A' && data[1] == 'C' && data[2] == 'Q' && data[3] == 0;
  switch (c->state) {
    case S::kRaw:
      c->rawBytes += static_cast<long long>(size);
      ++c->rawMessages;
      rawBytes_ += static_cast<long long>(size);
      ++rawMessages_;
      return;
    case S::kIdle:
    case S::kAuthed:
      if (isRequest) {
        OnRequest(c, data);
        return;
      }
      if (c->state == S::kAuthed) {
        OnHeader(c, data, size);
        return;
      }
      if (size == 1 && data[0] == '@') {
        if (!streaming_) nextStream_ = Clock::now() + kStreamMinAge;
        streaming_ = true;
        Emit("read_usb", Json().Str("state", "start"));
        return;
      }
      if (size > 0) {
        if (c->ignoredBytes == 0) Emit("usb_ignored", Json().Int("bytes", static_cast<long long>(size)).Str("reason", "no handshake"));
        c->ignoredBytes += static_cast<long long>(size);
      }
      return;
    case S::kAwaitAnswer: OnAnswer(c, data, size); return;
    case S::kData:
      if (c->payload) c->payload->Append(data, size);
      OnPayload(c, size);
      return;
    case S::kRejected: c->ignoredBytes += static_cast<long long>(size); return;
  }
}

void Device::OnPayload(UsbConn* c, std::size_t size) {
  if (size == 0) return;
  c->bytes += static_cast<long long>(size);
  ++c->messages;
  if (opt_.unplugAfterBytes >= 0 && !c->unplugFired && c->bytes >= opt_.unplugAfterBytes) {
    c->unplugFired = true;
    Unplug("unplug-after-bytes");
  }
}

void Device::OnRequest(UsbConn* c, const std::uint8_t* data) {
  std::memcpy(c->request.data(), data, 64);
  const std::uint8_t s = data[zlink::kSeedOffset];
  c->state = UsbConn::State::kAwaitAnswer;

  std::array<std::uint8_t, 16> proof = reference_;
  if (opt_.badReply) proof[15] = 0x5A;  // 15 characters right, the terminator wrong
  static std::mt19937 rng{std::random_device{}()};
  for (auto& b : reply_) b = static_cast<std::uint8_t>(rng());
  EncodeHandshakeReply(proof.data(), table_, s, reply_.data());
  replyPending_ = true;
  replyDeadline_ = Clock::now() + kReplyWait;
  Emit("handshake_request", Json().Int("seed", s).Str("digest", Hex64(Fnv1a(data, 64))));
  DeliverReply(Clock::now());
}

Device::UsbConn* Device::NewestPipe01() {
  UsbConn* best = nullptr;
  for (auto& c : usb_)
    if (!c->closed && c->kind == UsbConn::Kind::kPipe01 && (!best || c->id > best->id)) best = c.get();
  return best;
}

void Device::DeliverReply(Time now) {
  if (!replyPending_) return;
  UsbConn* out = NewestPipe01();
  if (!out) return;  // wait (bounded) for the host to open PIPE01
  replyPending_ = false;
  out->usedForReply = true;
  if (!SendPacket(out, reply_.data(), reply_.size()))
    Emit("handshake_reply_lost", Json().Str("reason", "PIPE01 send failed"));
}

bool Device::SendPacket(UsbConn* c, const std::uint8_t* data, std::size_t size) {
  for (;;) {
    ssize_t n = ::send(c->fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    return n == static_cast<ssize_t>(size);
  }
}

void Device::OnAnswer(UsbConn* c, const std::uint8_t* data, std::size_t size) {
  bool passed = false;
  std::string reason;
  if (size != 64) {
    reason = "answer of " + std::to_string(size) + " bytes";
  } else {
    std::uint8_t block[16];
    std::memcpy(block, data, 16);
    DecodeHandshakeAnswer(block, table_, c->request[zlink::kSeedOffset]);
    passed = std::memcmp(block, answer_.data(), 16) == 0;
    if (!passed) reason = "wrong answer identity";
  }
  Json j;
  j.Str("result", passed ? "passed" : "failed").Str("variant", Letter(opt_.variant));
  if (opt_.answerVariant >= 0) j.Str("answered_as", Letter(opt_.answerVariant));
  if (!passed) j.Str("reason", reason);
  Emit("handshake", j);
  c->state = passed ? UsbConn::State::kAuthed : UsbConn::State::kRejected;
}

void Device::OnHeader(UsbConn* c, const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  c->imageNo = ++usbImages_;
  char base[32];
  std::snprintf(base, sizeof base, "usb-%04d", c->imageNo);
  c->headerFile = std::string(base) + ".header";
  c->payloadFile = std::string(base) + ".payload";
  if (std::FILE* f = std::fopen((opt_.storeDir + "/" + c->headerFile).c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  c->payload = std::make_unique<AsyncWriter>();
  if (!c->payload->Open(opt_.storeDir + "/" + c->payloadFile)) {
    Emit("store_error", Json().Str("file", c->payloadFile).Str("error", std::strerror(errno)));
    c->payload.reset();
  }
  Json j;
  j.Str("file", c->headerFile).Int("bytes", static_cast<long long>(size));
  if (size >= 15) {
    j.Bool("marker", data[0] == '$')
        .Int("port", data[1])
        .Int("flash", data[2])
        .Int("start", Le32(data + 3))
        .Int("size", Le32(data + 7))
        .Int("packets", Le32(data + 11));
    c->expected = Le32(data + 7);
  }
  Emit("header", j);
  c->state = UsbConn::State::kData;
}

void Device::FinishImage(UsbConn* c, const std::string& reason) {
  if (c->state != UsbConn::State::kData) return;
  bool written = true;
  if (c->payload) {
    written = c->payload->Close();
    c->payload.reset();
  }
  if (!written) Emit("store_error", Json().Str("file", c->payloadFile).Str("error", "write failed"));
  Json j;
  j.Str("link", "usb")
      .Str("file", c->payloadFile)
      .Str("header", c->headerFile)
      .Int("bytes", c->bytes)
      .Int("messages", c->messages)
      .Int("expected", c->expected)
      .Bool("complete", c->expected >= 0 && c->bytes == c->expected)
      .Str("end", reason);
  Emit("image_stored", j);
  c->state = UsbConn::State::kIdle;
}

void Device::Plug() {
  if (plugged_) return;
  plugged_ = true;
  Emit("plug", Json());
}

void Device::Unplug(const std::string& reason) {
  if (!plugged_) return;
  plugged_ = false;
  streaming_ = false;
  replyPending_ = false;
  Emit("unplug", Json().Str("reason", reason));
  for (auto& c : usb_) CloseUsb(c.get(), "unplugged");
}

void Device::StreamTick(Time now) {
  nextStream_ = now + kStreamInterval;
  // Not while a handshake runs: its reply must be the first thing on PIPE01.
  if (replyPending_) return;
  for (auto& c : usb_)
    if (!c->closed && c->kind == UsbConn::Kind::kPipe00 && c->state == UsbConn::State::kAwaitAnswer) return;

  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char hms[32], dmy[32];
  std::snprintf(hms, sizeof hms, "%02d%02d%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::snprintf(dmy, sizeof dmy, "%02d%02d%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year % 100);
  const double minutes = 4.25 + 0.001 * (streamCount_ % 1000);
  char body[160];
  if (streamCount_ % 2 == 0)
    std::snprintf(body, sizeof body, "GPRMC,%s,A,3114.%03d,N,12128.%03d,E,000.0,000.0,%s,,,A", hms,
                  static_cast<int>(minutes * 100) % 1000, streamCount_ % 1000, dmy);
  else
    std::snprintf(body, sizeof body, "GPGGA,%s,3114.%03d,N,12128.%03d,E,1,07,1.0,12.0,M,8.0,M,,", hms,
                  static_cast<int>(minutes * 100) % 1000, streamCount_ % 1000);
  ++streamCount_;
  char line[192];
  int len = std::snprintf(line, sizeof line, "$%s*%02X\r\n", body, NmeaChecksum(body));
  if (len <= 0) return;
  for (auto& c : usb_) {
    if (c->closed || c->kind != UsbConn::Kind::kPipe01 || c->usedForReply) continue;
    if (now - c->opened < kStreamMinAge) continue;
    for (int off = 0; off < len; off += ZORVEX_PACKET_SIZE)
      SendPacket(c.get(), reinterpret_cast<const std::uint8_t*>(line) + off,
                 static_cast<std::size_t>(std::min(ZORVEX_PACKET_SIZE, len - off)));
  }
}

// ---------------------------------------------------------------- serial line

std::string Device::StoreUartImage(const std::vector<std::uint8_t>& data) {
  char name[32];
  std::snprintf(name, sizeof name, "uart-%04d.bin", ++uartImages_);
  std::string path = opt_.storeDir + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return "";
  bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
  ok = std::fclose(f) == 0 && ok;
  return ok ? name : "";
}

std::size_t Device::UnreadByHost() const {
  int waiting = 0;
  if (slave_ >= 0 && ::ioctl(slave_, FIONREAD, &waiting) != 0) waiting = 0;
  return txQueue_.size() + static_cast<std::size_t>(std::max(waiting, 0));
}

void Device::SerialWrite(const std::uint8_t* data, std::size_t size, Kind kind) {
  if (master_ < 0 || size == 0) return;
  const std::size_t unread = UnreadByHost();
  if (kind == Kind::kBeacon && unread > 0) return;
  if (kind == Kind::kConsole && unread + size > kConsoleLimit) return;
  const Time now = Clock::now();
  if (txQueue_.empty() && txLine_ < now) txLine_ = now;  // the line was idle
  txQueue_.insert(txQueue_.end(), data, data + size);
  PumpSerialOut(now);
}

void Device::PumpSerialOut(Time now) {
  if (txQueue_.empty() || txBlocked_) return;
  std::size_t ready = txQueue_.size();
  if (byteNs_ > 0) {
    const double elapsed = std::chrono::duration<double, std::nano>(now - txLine_).count();
    ready = elapsed <= 0 ? 0 : std::min(ready, static_cast<std::size_t>(elapsed / byteNs_));
  }
  if (ready == 0) return;
  std::uint8_t buf[4096];
  std::size_t total = 0;
  while (total < ready) {
    std::size_t n = std::min(ready - total, sizeof buf);
    std::copy(txQueue_.begin(), txQueue_.begin() + static_cast<std::ptrdiff_t>(n), buf);
    ssize_t w = ::write(master_, buf, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      txBlocked_ = true;  // wait for POLLOUT
      break;
    }
    txQueue_.erase(txQueue_.begin(), txQueue_.begin() + w);
    total += static_cast<std::size_t>(w);
    if (static_cast<std::size_t>(w) < n) {
      txBlocked_ = true;
      break;
    }
  }
  if (byteNs_ > 0) txLine_ += std::chrono::nanoseconds(static_cast<long long>(std::llround(total * byteNs_)));
}

void Device::ReadSerial(Time now) {
  std::uint8_t buf[4096];
  while (rxQueue_.size() < kRxQueueLimit) {
    std::size_t room = std::min(sizeof buf, kRxQueueLimit - rxQueue_.size());
    ssize_t n = ::read(master_, buf, room);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    if (rxQueue_.empty() && rxLine_ < now) rxLine_ = now;  // the line was idle until now
    rxQueue_.insert(rxQueue_.end(), buf, buf + n);
  }
}

void Device::PumpSerialIn(Time now) {
  if (rxQueue_.empty() || !serial_) return;
  std::size_t ready = rxQueue_.size();
  if (byteNs_ > 0) {
    const double elapsed = std::chrono::duration<double, std::nano>(now - rxLine_).count();
    ready = elapsed <= 0 ? 0 : std::min(ready, static_cast<std::size_t>(elapsed / byteNs_));
    if (ready == 0) return;
    rxLine_ += std::chrono::nanoseconds(static_cast<long long>(std::llround(ready * byteNs_)));
  }
  std::uint8_t buf[4096];
  while (ready > 0) {
    std::size_t n = std::min(ready, sizeof buf);
    std::copy(rxQueue_.begin(), rxQueue_.begin() + static_cast<std::ptrdiff_t>(n), buf);
    rxQueue_.erase(rxQueue_.begin(), rxQueue_.begin() + static_cast<std::ptrdiff_t>(n));
    ready -= n;
    serial_->Feed(buf, n, now);
  }
  // Room again in the receive buffer: read on at once.
  ReadSerial(now);
}

Device::Time Device::NextSerialDeadline() const {
  Time next = Time::max();
  if (byteNs_ <= 0) return next;
  auto at = [&](Time line, std::size_t queued) {
    // Wake when up to 16 bytes are due (all of them if fewer are queued).
    std::size_t batch = std::min<std::size_t>(queued, 16);
    return line + std::chrono::nanoseconds(static_cast<long long>(std::ceil(batch * byteNs_)));
  };
  if (!rxQueue_.empty()) next = std::min(next, at(rxLine_, rxQueue_.size()));
  if (!txQueue_.empty() && !txBlocked_) next = std::min(next, at(txLine_, txQueue_.size()));
  return next;
}

// ---------------------------------------------------------------- control

void Device::AcceptControl() {
  for (int i = 0; i < 16; ++i) {
    int fd = ::accept4(controlListen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    auto c = std::make_unique<ControlConn>();
    c->fd = fd;
    control_.push_back(std::move(c));
  }
}

void Device::ReadControl(ControlConn* c) {
  char buf[1024];
  for (;;) {
    ssize_t n = ::recv(c->fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      c->closed = true;
      break;
    }
    c->in.append(buf, static_cast<std::size_t>(n));
    if (c->in.size() > 4096) {
      c->closed = true;
      return;
    }
  }
  std::size_t nl;
  while (!c->closed && (nl = c->in.find('\n')) != std::string::npos) {
    std::string line = c->in.substr(0, nl);
    c->in.erase(0, nl + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    SendAll(c->fd, HandleCommand(line) + "\n");
  }
  // A command without a final newline counts when the client closes.
  if (c->closed && !c->in.empty() && c->fd >= 0) HandleCommand(c->in);
}

std::string Device::HandleCommand(const std::string& line) {
  std::string cmd = line;
  while (!cmd.empty() && (cmd.back() == ' ' || cmd.back() == '\t')) cmd.pop_back();
  if (cmd == "plug") {
    Plug();
    return "ok";
  }
  if (cmd == "unplug") {
    Unplug("control");
    return "ok";
  }
  if (cmd == "status") return StatusJson();
  if (cmd == "quit") {
    Emit("stop", Json().Str("reason", "quit"));
    quit_ = true;
    return "ok";
  }
  if (cmd == "raw-sink on" || cmd == "raw-sink off") {
    opt_.rawSink = cmd == "raw-sink on";
    return "ok";
  }
  if (cmd == "help") return "commands: plug, unplug, status, raw-sink on|off, quit";
  return "error: unknown command";
}

std::string Device::StatusJson() const {
  int pipes = 0;
  for (auto& c : usb_)
    if (!c->closed && (c->kind == UsbConn::Kind::kPipe00 || c->kind == UsbConn::Kind::kPipe01)) ++pipes;
  Json j;
  j.Str("event", "status")
      .Str("variant", Letter(opt_.variant))
      .Bool("plugged", plugged_)
      .Int("usb_images", usbImages_)
      .Int("uart_images", uartImages_)
      .Int("usb_pipes", pipes)
      .Bool("read_usb", streaming_)
      .Bool("raw_sink", opt_.rawSink)
      .Int("raw_bytes", rawBytes_)
      .Int("raw_messages", rawMessages_)
      .Str("uart_mode", serial_ && serial_->InUpdateMode() ? "update" : "console")
      .Str("store", opt_.storeDir);
  return "{" + j.Members() + "}";
}

}  // namespace sim

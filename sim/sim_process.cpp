/*
 * Runs the edog-sim program as a child process for tests and talks to it from outside. Start()
 * makes a temporary folder for the sockets, store and serial link, forks the child and waits for
 * its first output line. After that, commands go over a Unix socket, one connection per command,
 * while events are read back from a log file in the store. ApplyEnvironment() points this process
 * at the simulator's paths and needs the ones Start() sets. Stop() ends the child, restores the
 * environment and removes the folder.
 */
#include "sim/sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/unique.h"

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

// A file that can't be opened gives the same empty string as an empty one, so callers can poll for
// a file that does not exist yet.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Minimal parser for the flat objects the simulator writes.
class FlatJson {
 public:
  // Keeps a reference, so the text must outlive the parser. The position is not rewound, so one
  // object parses one text.
  explicit FlatJson(const std::string& s) : s_(s) {}

  // Values are kept as text without their type: {"n":3,"ok":true} gives "3" and "true". Nested
  // objects and arrays are refused, and a repeated key keeps its last value. On failure the pairs
  // read so far stay in the map.
  bool Parse(std::map<std::string, std::string>* out) {
    Skip();
    if (!Eat('{')) return false;
    Skip();
    if (Eat('}')) return AtEnd();
    for (;;) {
      std::string key, value;
      Skip();
      if (!String(&key)) return false;
      Skip();
      if (!Eat(':')) return false;
      Skip();
      if (Peek() == '"') {
        if (!String(&value)) return false;
      } else {
        std::size_t start = i_;
        while (i_ < s_.size() && s_[i_] != ',' && s_[i_] != '}' &&
               !std::isspace(static_cast<unsigned char>(s_[i_])))
          ++i_;
        value = s_.substr(start, i_ - start);
        if (value.empty() || value[0] == '{' || value[0] == '[') return false;
      }
      (*out)[key] = value;
      Skip();
      // After a comma the loop demands another key, so a trailing comma before the brace fails.
      if (Eat(',')) continue;
      if (Eat('}')) return AtEnd();
      return false;
    }
  }

 private:
  // The end of the text reads as '\0', which matches none of the characters looked for, so callers
  // need no bounds check of their own.
  char Peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
  bool Eat(char c) {
    if (Peek() != c) return false;
    ++i_;
    return true;
  }
  void Skip() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  bool AtEnd() {
    Skip();
    return i_ == s_.size();
  }
  // Appends to the output, so callers pass an empty string. Text that ends before the closing
  // quote is a failure.
  bool String(std::string* out) {
    if (!Eat('"')) return false;
    while (i_ < s_.size()) {
      char c = s_[i_++];
      if (c == '"') return true;
      if (c != '\\') {
        *out += c;
        continue;
      }
      if (i_ >= s_.size()) return false;
      char e = s_[i_++];
      switch (e) {
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        case 't': *out += '\t'; break;
        case 'b': *out += '\b'; break;
        case 'f': *out += '\f'; break;
        case 'u': {
          if (i_ + 4 > s_.size()) return false;
          unsigned v = static_cast<unsigned>(std::strtoul(s_.substr(i_, 4).c_str(), nullptr, 16));
          i_ += 4;
          if (v < 0x80) {
            *out += static_cast<char>(v);
          } else if (v < 0x800) {
            *out += static_cast<char>(0xC0 | (v >> 6));
            *out += static_cast<char>(0x80 | (v & 0x3F));
          } else {
            *out += static_cast<char>(0xE0 | (v >> 12));
            *out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (v & 0x3F));
          }
          break;
        }
        // Covers the quote, backslash and slash, which stand for themselves.
        default: *out += e; break;
      }
    }
    return false;
  }

  const std::string& s_;
  std::size_t i_ = 0;
};

// Tells an unset variable from an empty one, so that PutEnv() can unset it again instead of
// leaving it empty.
std::optional<std::string> GetEnv(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

void PutEnv(const char* name, const std::optional<std::string>& value) {
  if (value)
    ::setenv(name, value->c_str(), 1);
  else
    ::unsetenv(name);
}

}  // namespace

std::string SimEvent::Str(const std::string& key, const std::string& fallback) const {
  auto it = fields.find(key);
  return it == fields.end() ? fallback : it->second;
}

// The whole value must be a number: "12" gives 12, while "3.5" stops at the point and gives the
// fallback, as do empty and missing values.
long long SimEvent::Int(const std::string& key, long long fallback) const {
  auto it = fields.find(key);
  if (it == fields.end() || it->second.empty()) return fallback;
  char* end = nullptr;
  long long v = std::strtoll(it->second.c_str(), &end, 10);
  return *end == '\0' ? v : fallback;
}

bool SimEvent::Bool(const std::string& key, bool fallback) const {
  auto it = fields.find(key);
  if (it == fields.end()) return fallback;
  if (it->second == "true") return true;
  if (it->second == "false") return false;
  return fallback;
}

// A valid object without an "event" key is accepted with an empty name; text that is not a flat
// object gives no event.
std::optional<SimEvent> ParseSimEvent(const std::string& line) {
  SimEvent ev;
  if (!FlatJson(line).Parse(&ev.fields)) return std::nullopt;
  ev.name = ev.Str("event");
  ev.line = line;
  return ev;
}

// The slash lets Start() append the program name directly. An empty folder stays empty, and execv,
// which does not search PATH, then looks in the current directory.
SimProcess::SimProcess(std::string programFolder) : programFolder_(std::move(programFolder)) {
  if (!programFolder_.empty() && programFolder_.back() != '/') programFolder_ += '/';
}

SimProcess::~SimProcess() { Stop(); }

// Returns true once the child has printed its startup line. On failure the child, if there was
// one, has ended or been stopped, and Cleanup() has dropped the folder.
bool SimProcess::Start(const std::vector<std::string>& extraArgs, std::string* error) {
  std::string dummy;
  if (!error) error = &dummy;
  if (pid_ > 0) {
    *error = "already started";
    return false;
  }
  // mkdtemp writes the final name into this array, so it can't be a string literal. The path must
  // stay short, since Control() refuses a socket path that does not fit the address.
  char tmpl[] = "/tmp/edog-sim-test.XXXXXX";
  if (!::mkdtemp(tmpl)) {
    *error = std::string("mkdtemp: ") + std::strerror(errno);
    return false;
  }
  dir_ = tmpl;
  usbSocket_ = dir_ + "/usb.sock";
  control_ = dir_ + "/control.sock";
  store_ = dir_ + "/store";
  configHome_ = dir_ + "/config";
  serialLink_ = configHome_ + "/zentro/ports/com" + std::to_string(comPort_);
  std::error_code ec;
  std::filesystem::create_directories(configHome_ + "/zentro/ports", ec);

  const std::string exe = programFolder_ + "edog-sim";
  std::vector<std::string> args = {exe,
                                   "--usb-socket",
                                   usbSocket_,
                                   "--control",
                                   control_,
                                   "--store",
                                   store_,
                                   "--serial-link",
                                   serialLink_,
                                   "--parent-pid",
                                   std::to_string(::getpid())};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  // The pointers refer into the strings of args, which must not change until exec. The list and
  // the output paths are built before the fork because allocating memory in the child is not
  // async-signal-safe.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string outPath = dir_ + "/sim.out";
  const std::string errPath = dir_ + "/sim.err";

  pid_t pid = ::fork();
  if (pid < 0) {
    *error = std::string("fork: ") + std::strerror(errno);
    Cleanup();
    return false;
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = ::open("/dev/null", O_RDONLY);
    // _exit skips the exit handlers and stdio buffers copied from the parent. The parent sees the
    // child end and reports it from the loop below.
    if (out < 0 || err < 0 || in < 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // Unblock what a test framework may have blocked.
    sigset_t none;
    // The signal mask survives both fork and exec, so a blocked SIGTERM would stay blocked in the
    // simulator and Stop() would have to go on to SIGKILL.
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  pid_ = pid;

  const auto deadline = Clock::now() + std::chrono::seconds(10);
  for (;;) {
    std::string out = ReadWholeFile(outPath);
    auto nl = out.find('\n');
    // Needs both the prefix at the very start and a newline, so a half-written startup line is not
    // taken yet.
    if (nl != std::string::npos && out.rfind("edog-sim:", 0) == 0) {
      startupLine_ = out.substr(0, nl);
      break;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child has been reaped and its number may be reused, so it must not be signalled again.
      // The error text is read before Cleanup() because the file lies in the folder being removed.
      pid_ = -1;
      *error = "edog-sim ended at start: " + ReadWholeFile(errPath);
      Cleanup();
      return false;
    }
    if (Clock::now() >= deadline) {
      *error = "edog-sim did not start within 10 s: " + ReadWholeFile(errPath);
      Stop();
      return false;
    }
    SleepMs(10);
  }
  char target[256];
  // readlink adds no terminator, so the returned length sets the end of the path. If the link
  // can't be read, serialDevice_ is left as it was and the start still succeeds.
  ssize_t n = ::readlink(serialLink_.c_str(), target, sizeof target - 1);
  if (n > 0) serialDevice_.assign(target, static_cast<std::size_t>(n));
  return true;
}

// Polls, and clears pid_ once the child is gone. ECHILD counts as gone too, because something else
// has then reaped it. pid_ must be a real child here: with -1, waitpid would take any child of
// this process.
bool SimProcess::WaitForExit(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
      pid_ = -1;
      return true;
    }
    if (Clock::now() >= deadline) return false;
    SleepMs(5);
  }
}

// Asks first, then sends SIGTERM, then SIGKILL. The waits add up to about 18 s at worst: 5 for the
// command, then 5, 3 and 5. A second call finds no child and no folder and does nothing more.
void SimProcess::Stop() {
  if (pid_ > 0) {
    Control("quit");
    if (!WaitForExit(5000)) {
      ::kill(pid_, SIGTERM);
      if (!WaitForExit(3000)) {
        ::kill(pid_, SIGKILL);
        WaitForExit(5000);
      }
    }
  }
  Cleanup();
}

void SimProcess::Cleanup() {
  RestoreEnvironment();
  if (!dir_.empty()) {
    const char* keep = std::getenv("ZENTRO_KEEP_SIM_DIR");
    // Unset, empty and "0" delete the folder; another value, such as "1", keeps it for inspection.
    // store_ stays set, so events of a kept folder can still be read after Stop().
    if (!(keep && *keep && std::strcmp(keep, "0") != 0)) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    }
  }
  dir_.clear();
}

// Returns the first reply line without its newline, or an empty string on failure. One deadline of
// 5 s covers sending and receiving together.
std::string SimProcess::Control(const std::string& command) {
  if (pid_ <= 0) return "";
  sockaddr_un addr{};
  // An equal length is refused too, because the zeroed address must keep one byte to end the path.
  if (control_.size() >= sizeof addr.sun_path) return "";
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, control_.data(), control_.size());
  const platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return "";
  std::string reply;
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  // Clamped at 0 because poll takes a negative timeout as waiting without limit.
  auto left = [&] {
    return static_cast<int>(std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
  };
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS &&
      errno != EAGAIN)
    return "";
  std::string line = command + "\n";
  std::size_t sent = 0;
  while (sent < line.size()) {
    // MSG_NOSIGNAL turns a connection closed by the simulator into an error return; otherwise
    // SIGPIPE could end the test program.
    ssize_t n = ::send(fd.get(), line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    pollfd p{fd.get(), POLLOUT, 0};
    if (n < 0 && errno == EAGAIN && left() > 0 && ::poll(&p, 1, left()) > 0) continue;
    return "";
  }
  while (reply.find('\n') == std::string::npos && left() > 0) {
    pollfd p{fd.get(), POLLIN, 0};
    if (::poll(&p, 1, left()) <= 0) break;
    char buf[1024];
    ssize_t n = ::recv(fd.get(), buf, sizeof buf, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // If the peer closes before a newline arrives, the partial reply is dropped and the result is
    // empty.
    if (n <= 0) break;
    reply.append(buf, static_cast<std::size_t>(n));
  }
  auto nl = reply.find('\n');
  return nl == std::string::npos ? "" : reply.substr(0, nl);
}

bool SimProcess::Plug() { return Control("plug") == "ok"; }
bool SimProcess::Unplug() { return Control("unplug") == "ok"; }
bool SimProcess::SetRawSink(bool on) { return Control(on ? "raw-sink on" : "raw-sink off") == "ok"; }
std::string SimProcess::Status() { return Control("status"); }
// Without a reply the text is empty, which fails to parse, so the result is empty as well.
std::optional<SimEvent> SimProcess::StatusEvent() { return ParseSimEvent(Status()); }

void SimProcess::ApplyEnvironment() {
  // The old values are saved on the first call only; a repeated call would otherwise save the
  // simulator's own paths as the ones to restore.
  if (!envApplied_) {
    oldUsbSocket_ = GetEnv("ZORVEX_USB_SOCKET");
    oldConfigHome_ = GetEnv("XDG_CONFIG_HOME");
    envApplied_ = true;
  }
  ::setenv("ZORVEX_USB_SOCKET", usbSocket_.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", configHome_.c_str(), 1);
}

void SimProcess::RestoreEnvironment() {
  if (!envApplied_) return;
  PutEnv("ZORVEX_USB_SOCKET", oldUsbSocket_);
  PutEnv("XDG_CONFIG_HOME", oldConfigHome_);
  envApplied_ = false;
}

// Reads the log from its beginning on each call, so an event keeps its index while the file grows.
// Lines that don't parse are skipped and take no index.
std::vector<SimEvent> SimProcess::ReadEvents() const {
  std::vector<SimEvent> events;
  if (store_.empty()) return events;
  std::string text = ReadWholeFile(store_ + "/events.jsonl");
  std::size_t pos = 0;
  for (;;) {
    auto nl = text.find('\n', pos);
    if (nl == std::string::npos) break;  // an unfinished line is left for later
    if (auto ev = ParseSimEvent(text.substr(pos, nl - pos))) events.push_back(std::move(*ev));
    pos = nl + 1;
  }
  return events;
}

// To wait for something new, take the size of ReadEvents() beforehand and pass it as fromIndex;
// with 0, an old event of that name matches at once. The log is read before the deadline is
// checked, so a timeout of 0 still looks once.
std::optional<SimEvent> SimProcess::WaitForEvent(const std::string& name, int timeoutMs,
                                                 std::size_t fromIndex,
                                                 const std::function<bool(const SimEvent&)>& match) const {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    auto events = ReadEvents();
    for (std::size_t i = fromIndex; i < events.size(); ++i)
      if (events[i].name == name && (!match || match(events[i]))) return events[i];
    if (Clock::now() >= deadline) return std::nullopt;
    SleepMs(10);
  }
}

std::vector<SimEvent> SimProcess::EventsNamed(const std::string& name) const {
  std::vector<SimEvent> out;
  for (auto& ev : ReadEvents())
    if (ev.name == name) out.push_back(ev);
  return out;
}

std::string SimProcess::StoredPath(const std::string& name) const { return store_ + "/" + name; }

// The name usually comes from an event's "file" field, which is empty when storing failed; an
// empty name counts as no file.
bool SimProcess::HasStoredFile(const std::string& name) const {
  struct stat st;
  return !name.empty() && ::stat(StoredPath(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A missing file and an empty one both give an empty vector; HasStoredFile() tells them apart.
std::vector<std::uint8_t> SimProcess::StoredFile(const std::string& name) const {
  std::string s = ReadWholeFile(StoredPath(name));
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

}  // namespace sim

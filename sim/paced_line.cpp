#include "sim/paced_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace sim {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kRxQueueLimit = 4096;  // the device's receive buffer
constexpr std::size_t kConsoleLimit = 2048;  // console text is dropped beyond this unread
constexpr auto kCare = std::chrono::milliseconds(100);

}  // namespace

PacedLine::PacedLine(long baud) {
  if (baud > 0) byteNs_ = 10.0e9 / static_cast<double>(baud);
}

PacedLine::~PacedLine() { Close(); }

bool PacedLine::Open(const std::string& linkPath, std::string* error) {
  master_.reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!master_ || ::grantpt(master_.get()) != 0 || ::unlockpt(master_.get()) != 0) {
    *error = std::string("cannot make a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  char name[128];
  if (::ptsname_r(master_.get(), name, sizeof name) != 0) {
    *error = "ptsname failed";
    return false;
  }
  slavePath_ = name;
  ::fcntl(master_.get(), F_SETFL, ::fcntl(master_.get(), F_GETFL) | O_NONBLOCK);
  // The device keeps its own end of the slave open, so the line stays up
  // while hosts open and close the port, and so it can see how much the host
  // has left unread.
  slave_.reset(::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!slave_) {
    *error = std::string("cannot open ") + name + ": " + std::strerror(errno);
    return false;
  }
  termios tio{};
  if (::tcgetattr(slave_.get(), &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(slave_.get(), TCSANOW, &tio);
  }
  if (!linkPath.empty()) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(linkPath, ec);
    if (fs::exists(st) && !fs::is_symlink(st)) {
      *error = linkPath + " exists and is not a symbolic link";
      return false;
    }
    // Replace an old link atomically.
    const std::string tmp = linkPath + ".tmp" + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    if (::symlink(name, tmp.c_str()) != 0 || ::rename(tmp.c_str(), linkPath.c_str()) != 0) {
      *error = "cannot link " + linkPath + ": " + std::strerror(errno);
      ::unlink(tmp.c_str());
      return false;
    }
    linkPath_ = linkPath;
    linkMade_ = true;
  }
  return true;
}

void PacedLine::Close() {
  if (linkMade_) {
    // Remove the link only while it is still ours.
    std::error_code ec;
    if (fs::read_symlink(linkPath_, ec) == fs::path(slavePath_)) fs::remove(linkPath_, ec);
    linkMade_ = false;
  }
  slave_.reset();
  master_.reset();
}

std::size_t PacedLine::UnreadByHost() const {
  int waiting = 0;
  if (slave_ && ::ioctl(slave_.get(), FIONREAD, &waiting) != 0) waiting = 0;
  return txQueue_.size() + static_cast<std::size_t>(std::max(waiting, 0));
}

void PacedLine::Write(const std::uint8_t* data, std::size_t size, SerialHost::Kind kind) {
  if (!master_ || size == 0) return;
  const std::size_t unread = UnreadByHost();
  if (kind == SerialHost::Kind::kBeacon && unread > 0) return;
  if (kind == SerialHost::Kind::kConsole && unread + size > kConsoleLimit) return;
  const Time now = Clock::now();
  if (txQueue_.empty() && txLine_ < now) txLine_ = now;  // the line was idle
  txQueue_.insert(txQueue_.end(), data, data + size);
  PumpOut(now);
}

void PacedLine::PumpOut(Time now) {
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
    ssize_t w = ::write(master_.get(), buf, n);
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
  if (byteNs_ > 0)
    txLine_ +=
        std::chrono::nanoseconds(static_cast<long long>(std::llround(static_cast<double>(total) * byteNs_)));
}

void PacedLine::ReadHost(Time now) {
  std::uint8_t buf[4096];
  while (rxQueue_.size() < kRxQueueLimit) {
    std::size_t room = std::min(sizeof buf, kRxQueueLimit - rxQueue_.size());
    ssize_t n = ::read(master_.get(), buf, room);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    if (rxQueue_.empty() && rxLine_ < now) rxLine_ = now;  // the line was idle until now
    rxQueue_.insert(rxQueue_.end(), buf, buf + n);
  }
}

void PacedLine::PumpIn(Time now) {
  if (rxQueue_.empty() || !receiver_) return;
  std::size_t ready = rxQueue_.size();
  if (byteNs_ > 0) {
    const double elapsed = std::chrono::duration<double, std::nano>(now - rxLine_).count();
    ready = elapsed <= 0 ? 0 : std::min(ready, static_cast<std::size_t>(elapsed / byteNs_));
    if (ready == 0) return;
    rxLine_ +=
        std::chrono::nanoseconds(static_cast<long long>(std::llround(static_cast<double>(ready) * byteNs_)));
  }
  std::uint8_t buf[4096];
  while (ready > 0) {
    std::size_t n = std::min(ready, sizeof buf);
    std::copy(rxQueue_.begin(), rxQueue_.begin() + static_cast<std::ptrdiff_t>(n), buf);
    rxQueue_.erase(rxQueue_.begin(), rxQueue_.begin() + static_cast<std::ptrdiff_t>(n));
    ready -= n;
    receiver_(buf, n, now);
  }
  // Room again in the receive buffer: read on at once.
  ReadHost(now);
}

void PacedLine::Care(Time now) {
  if (!slave_ || now < nextCare_) return;
  // A pseudo-terminal keeps the exclusive-use flag (TIOCEXCL) of a host
  // that has closed the port, which would lock every later open by a
  // non-root user out with EBUSY; a real port forgets it on the last
  // close. Hosts lock the port with flock() as well, so clearing the flag
  // here costs no exclusivity.
  ::ioctl(slave_.get(), TIOCNXCL);
  nextCare_ = now + kCare;
}

PacedLine::Time PacedLine::NextDeadline() const {
  Time next = slave_ ? nextCare_ : Time::max();
  if (byteNs_ <= 0) return next;
  auto at = [&](Time line, std::size_t queued) {
    // Wake when up to 16 bytes are due (all of them if fewer are queued).
    std::size_t batch = std::min<std::size_t>(queued, 16);
    return line +
           std::chrono::nanoseconds(static_cast<long long>(std::ceil(static_cast<double>(batch) * byteNs_)));
  };
  if (!rxQueue_.empty()) next = std::min(next, at(rxLine_, rxQueue_.size()));
  if (!txQueue_.empty() && !txBlocked_) next = std::min(next, at(txLine_, txQueue_.size()));
  return next;
}

void PacedLine::AddPollFds(std::vector<pollfd>* fds) const {
  short ev = 0;
  if (rxQueue_.size() < kRxQueueLimit) ev |= POLLIN;
  if (txBlocked_) ev |= POLLOUT;
  fds->push_back({master_.get(), ev, 0});
}

void PacedLine::OnPoll(const pollfd& fd, Time now) {
  if (!fd.revents) return;
  if (fd.revents & POLLOUT) txBlocked_ = false;
  if (fd.revents & POLLIN) ReadHost(now);
  PumpIn(now);
  PumpOut(now);
}

}  // namespace sim

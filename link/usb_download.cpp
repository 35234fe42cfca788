#include "link/usb_download.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <limits>
#include <map>
#include <new>
#include <optional>

#include "link/usb_access.h"
#include "link/variants.h"
#include "platform/format.h"
#include "platform/input_file.h"
#include "platform/unique.h"
#include "update/download_image.h"
#include "update/le32.h"

std::atomic<std::int32_t> g_bDownloadCancel{0};

namespace zlink {

using platform::Text;

namespace {

using platform::Format;

void Report(UsbDownloadReporter* reporter, int kind, const std::string& text, long value = 0) {
  if (reporter) reporter->Status(kind, text, value);
}

using Clock = std::chrono::steady_clock;

// True when the handle reports a hang-up or an error: the device has gone
// (and dropped whatever it had not read).
bool DeviceGone(HANDLE h) {
  if (h < 0) return true;
  pollfd p{static_cast<int>(h), POLLRDHUP, 0};
  int r;
  do {
    r = ::poll(&p, 1, 0);
  } while (r < 0 && errno == EINTR);
  return r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) != 0;
}

// The time since the device last took a byte, against the bound.
class ProgressWatch {
 public:
  explicit ProgressWatch(DWORD limitMs) : limit_(std::chrono::milliseconds(limitMs)), last_(Clock::now()) {}
  void Taken() { last_ = Clock::now(); }
  bool Expired() const { return Clock::now() - last_ >= limit_; }
  // Milliseconds left, at most cap (at least 1).
  int Remaining(int cap) const {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(limit_ - (Clock::now() - last_)).count();
    return static_cast<int>(std::clamp<long long>(left, 1, cap));
  }

 private:
  std::chrono::milliseconds limit_;
  Clock::time_point last_;
};

// What the handle still holds of what was written: the bytes the device
// has not taken yet, where the handle can tell.
//  - A terminal (TIOCOUTQ), a TCP socket (SIOCOUTQ), a pipe (FIONREAD on
//    its writing end): in bytes.
//  - A local datagram or sequenced-packet socket (the library's pipes: one
//    message a write): SIOCOUTQ counts the kernel's memory for the messages
//    not yet read, not their bytes. What one message of a size costs is
//    measured once on a socket pair of the same kind, and the messages not
//    yet read are found from the newest write back.
// Anything else cannot tell (an opaque handle).
class HandleQueue {
 public:
  // Bytes not yet taken, and the size of the oldest write among them (the
  // one the device may be in the middle of; 0 where the count is exact to
  // the byte).
  struct Held {
    std::uint64_t bytes = 0;
    std::uint64_t oldest = 0;
  };

  explicit HandleQueue(HANDLE h) : fd_(h < 0 ? -1 : static_cast<int>(h)) {
    if (fd_ < 0) return;
    int type = 0, family = 0;
    socklen_t len = sizeof type;
    const bool socket = ::getsockopt(fd_, SOL_SOCKET, SO_TYPE, &type, &len) == 0;
    len = sizeof family;
    if (socket && ::getsockopt(fd_, SOL_SOCKET, SO_DOMAIN, &family, &len) != 0) family = -1;
    struct stat st {};
    if (socket && family == AF_UNIX && (type == SOCK_SEQPACKET || type == SOCK_DGRAM)) {
      kind_ = Kind::kLocalMessages;
      type_ = type;
      // What the handle held before the transfer (the handshake's answer
      // not yet read): a write of no bytes of ours, the oldest of all.
      int queued = 0;
      if (::ioctl(fd_, SIOCOUTQ, &queued) == 0 && queued > 0) writes_.push_back({0, queued});
    } else if (socket && (family == AF_INET || family == AF_INET6) && type == SOCK_STREAM) {
      kind_ = Kind::kBytes;
      request_ = SIOCOUTQ;
    } else if (!socket && ::isatty(fd_)) {
      kind_ = Kind::kBytes;
      request_ = TIOCOUTQ;
    } else if (!socket && ::fstat(fd_, &st) == 0 && S_ISFIFO(st.st_mode)) {
      kind_ = Kind::kBytes;
      request_ = FIONREAD;
    }
  }

  // One write went through with n bytes.
  void Written(std::uint64_t n) {
    if (kind_ != Kind::kLocalMessages || n == 0) return;
    const int cost = MessageCost(n);
    if (cost <= 0) {
      kind_ = Kind::kUnknown;  // cannot measure: cannot tell
      return;
    }
    writes_.push_back({n, cost});
    if (writes_.size() > kKeptWrites) writes_.erase(writes_.begin(), writes_.begin() + kKeptWrites / 2);
  }

  std::optional<Held> Now() const {
    if (kind_ == Kind::kUnknown) return std::nullopt;
    int queued = 0;
    if (::ioctl(fd_, kind_ == Kind::kBytes ? request_ : SIOCOUTQ, &queued) != 0 || queued < 0)
      return std::nullopt;
    if (kind_ == Kind::kBytes) return Held{static_cast<std::uint64_t>(queued), 0};
    // The newest messages whose costs add up to what is queued.
    Held held;
    long long left = queued;
    for (auto it = writes_.rbegin(); it != writes_.rend() && left > 0; ++it) {
      left -= it->cost;
      held.bytes += it->bytes;
      if (it->bytes) held.oldest = it->bytes;
    }
    if (left != 0) return std::nullopt;  // no whole messages: cannot tell
    return held;
  }

 private:
  enum class Kind { kUnknown, kBytes, kLocalMessages };
  struct Write {
    std::uint64_t bytes;
    int cost;
  };
  static constexpr size_t kKeptWrites = 4096;

  // The kernel's memory for one message of n bytes on a local socket of
  // this kind, measured on a pair of our own.
  int MessageCost(std::uint64_t n) {
    auto found = costs_.find(n);
    if (found != costs_.end()) return found->second;
    int cost = -1;
    int pair[2];
    if (n <= (1u << 20) && ::socketpair(AF_UNIX, type_ | SOCK_CLOEXEC, 0, pair) == 0) {
      const platform::UniqueFd sender(pair[0]), receiver(pair[1]);
      std::vector<std::uint8_t> zeros(static_cast<size_t>(n));
      int queued = 0;
      if (::send(sender.get(), zeros.data(), zeros.size(), MSG_DONTWAIT | MSG_NOSIGNAL) ==
              static_cast<ssize_t>(n) &&
          ::ioctl(sender.get(), SIOCOUTQ, &queued) == 0)
        cost = queued;
    }
    costs_[n] = cost;
    return cost;
  }

  int fd_;
  Kind kind_ = Kind::kUnknown;
  int type_ = 0;
  unsigned long request_ = 0;
  std::vector<Write> writes_;
  std::map<std::uint64_t, int> costs_;
};

// Once a second of transfer, the rate of that second as "%dKB", also while
// a write waits (then "0KB"): what the device took where the handle tells,
// else what was written.
class SpeedMeter {
 public:
  SpeedMeter(UsbDownloadReporter* reporter, DWORD start) : reporter_(reporter), lastTime_(start) {}
  bool Due() const { return GetTickCount() - lastTime_ >= 1000; }
  void Tick(std::uint64_t moved) {
    const DWORD now = GetTickCount();
    if (now - lastTime_ < 1000) return;
    if (moved < lastMoved_) moved = lastMoved_;
    Show(((moved - lastMoved_) / (now - lastTime_)) * 1000 >> 10);
    lastTime_ = now;
    lastMoved_ = moved;
  }
  // The rate of the whole transfer, at its end.
  void Final(std::uint64_t payload, DWORD elapsedMs) { Show(FinalRate(payload, elapsedMs)); }
  // A transfer measured at 0 ms is counted as 1 ms.
  static std::uint64_t FinalRate(std::uint64_t payload, DWORD elapsedMs) {
    return (payload / (elapsedMs ? elapsedMs : 1)) * 1000 >> 10;
  }

 private:
  void Show(std::uint64_t kib) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%dKB", static_cast<int>(kib));
    if (shown_ == buf) return;
    shown_ = buf;
    Report(reporter_, kDwnSpeed, shown_);
  }
  UsbDownloadReporter* reporter_;
  DWORD lastTime_;
  std::uint64_t lastMoved_ = 0;
  std::string shown_;
};

// How a write waits while the handle is full: a socket with a blocking
// write bounded by a send time-out of kFullWaitSliceMs, any other handle
// non-blocking with poll() for room (see PrepareHandle).
enum class FullWait { kTimedWrite, kPoll };
constexpr int kFullWaitSliceMs = 100;

// The handle is the transfer's until it closes it, so it is set up for the
// transfer: no write may wait beyond the bounds. A socket (the handles of
// the libraries we know) keeps blocking writes, each bounded by a send
// time-out of one slice: such a write goes on as soon as the socket has
// room for it, where a poll for room would wait until its whole queue had
// drained and leave the device idle meanwhile (with about one write in
// flight, that halves the rate). Any other handle becomes non-blocking.
FullWait PrepareHandle(HANDLE pipe) {
  if (pipe < 0) return FullWait::kPoll;
  const int fd = static_cast<int>(pipe);
  const int flags = ::fcntl(fd, F_GETFL);
  int type = 0;
  socklen_t len = sizeof type;
  const timeval slice{0, kFullWaitSliceMs * 1000};
  if (flags >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0 &&
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &slice, sizeof slice) == 0 &&
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
    return FullWait::kTimedWrite;
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  return FullWait::kPoll;
}

// What the writes and waits of one transfer share: the cancel flag, the
// progress bound, what the handle holds, and the speed shown while a write
// waits.
struct TransferState {
  TransferState(HANDLE pipe, UsbDownloadReporter* reporter, const UsbTransferOptions& options)
      : cancel(options.cancel),
        watch(options.noProgressLimitMs),
        queue(pipe),
        speed(reporter, GetTickCount()) {}
  const std::atomic<std::int32_t>* cancel;
  ProgressWatch watch;
  HandleQueue queue;
  SpeedMeter speed;
  std::uint64_t written = 0;  // bytes of every write that went through (header included)
  bool Cancelled() const { return cancel != nullptr && cancel->load() == 1; }
  // The speed, when a second has passed since it was last shown.
  void TickSpeed() {
    if (!speed.Due()) return;
    // What has left the handle (taken by the device) where the handle
    // tells, else what was written.
    std::optional<HandleQueue::Held> held = queue.Now();
    speed.Tick(held ? written - std::min(written, held->bytes) : written);
  }
};

// Writes one piece. Bytes the handle takes are progress (a partial write
// goes on with the rest). A full handle is waited for in slices (a timed
// write or a poll), so that a cancel is seen; a failed write is tried again
// after a pause, up to kUsbWriteAttempts times. A hang-up, a cancel or the
// end of the progress bound ends the piece early, whichever comes first.
UsbStop WritePiece(HANDLE pipe, FullWait fullWait, const std::uint8_t* data, DWORD size, DWORD retryPauseMs,
                   TransferState* state) {
  const int fd = static_cast<int>(pipe);
  ProgressWatch* watch = &state->watch;
  DWORD done = 0;
  int failures = 0;
  while (done < size) {
    const ssize_t n = pipe < 0 ? -1 : ::write(fd, data + done, size - done);
    if (n > 0) {
      done += static_cast<DWORD>(n);
      state->written += static_cast<std::uint64_t>(n);
      state->queue.Written(static_cast<std::uint64_t>(n));
      watch->Taken();
      continue;
    }
    const int e = n < 0 ? errno : 0;
    if (e == EINTR) continue;
    if (e == EAGAIN || e == EWOULDBLOCK) {
      // Full: a timed write has waited its slice already; otherwise wait
      // for room (a hang-up ends the wait too).
      state->TickSpeed();
      if (state->Cancelled()) return UsbStop::kCancelled;
      if (watch->Expired()) return UsbStop::kStalled;
      if (fullWait == FullWait::kTimedWrite) {
        if (DeviceGone(pipe)) return UsbStop::kDeviceGone;
        continue;
      }
      pollfd p{fd, POLLOUT | POLLRDHUP, 0};
      if (::poll(&p, 1, watch->Remaining(kFullWaitSliceMs)) > 0 &&
          (p.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)))
        return UsbStop::kDeviceGone;
      continue;
    }
    if (DeviceGone(pipe)) return UsbStop::kDeviceGone;
    if (state->Cancelled()) return UsbStop::kCancelled;
    if (watch->Expired()) return UsbStop::kStalled;
    if (++failures >= kUsbWriteAttempts) return UsbStop::kWriteFailed;
    state->TickSpeed();
    Sleep(retryPauseMs);
  }
  return UsbStop::kNone;
}

// Waits until the device has taken everything written: the handle's output
// queue empty, and the device still there. A handle without a queue to look
// at (TIOCOUTQ unsupported) has nothing more to tell than that it is still
// connected.
UsbStop WaitUntilTaken(HANDLE pipe, TransferState* state) {
  const int fd = static_cast<int>(pipe);
  ProgressWatch* watch = &state->watch;
  int last = -1;
  for (;;) {
    state->TickSpeed();
    if (DeviceGone(pipe)) return UsbStop::kDeviceGone;
    int queued = 0;
    if (::ioctl(fd, TIOCOUTQ, &queued) != 0) return UsbStop::kNone;
    // A device that goes away empties the queue too: the hang-up shows
    // before its unread bytes are dropped, so look once more.
    if (queued <= 0) return DeviceGone(pipe) ? UsbStop::kDeviceGone : UsbStop::kNone;
    if (last >= 0 && queued < last) watch->Taken();
    last = queued;
    if (state->Cancelled()) return UsbStop::kCancelled;
    if (watch->Expired()) return UsbStop::kStalled;
    pollfd p{fd, POLLRDHUP, 0};
    ::poll(&p, 1, 2);  // returns at once on a hang-up
  }
}

// What the device took of the payload (see UsbTransferResult::taken), from
// what the handle holds now and held right after the last write.
void SetTaken(UsbTransferResult* r, HANDLE pipe, std::optional<HandleQueue::Held> now,
              std::optional<HandleQueue::Held> afterLastWrite) {
  const std::uint64_t sent = r->sent;
  // The payload is the newest part of what was written.
  auto takenIfHeld = [&](std::uint64_t held) { return sent - std::min(sent, held); };
  if (r->Complete() || sent == 0) {
    r->taken = sent;
    r->takenExact = true;
    return;
  }
  const bool gone = r->stop == UsbStop::kDeviceGone || DeviceGone(pipe);
  if (!gone && now) {
    // Still there: what the handle holds has not been taken.
    r->taken = takenIfHeld(now->bytes);
    r->takenExact = true;
    return;
  }
  // Gone (its queue may be dropped already), or a handle that cannot tell:
  // at most what was written, less the writes behind the one the device was
  // reading. A device that went away may also have lost what it had read,
  // so only a handle still there can tell exactly (or nothing left at all).
  std::uint64_t lo = afterLastWrite ? takenIfHeld(afterLastWrite->bytes) : 0;
  std::uint64_t hi = sent;
  if (now && now->bytes > now->oldest) hi = takenIfHeld(now->bytes - now->oldest);
  if (lo > hi) lo = 0;  // looked at in a race with the device: no lower bound
  r->taken = hi;
  r->takenExact = hi == 0 || (!gone && lo == hi);
}

std::string Seconds(DWORD ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g s", ms / 1000.0);
  return buf;
}

// The texts of a transfer that ended short, one whole sentence each: the
// payload bytes the device took (%1, exactly or at most) of how many (%2),
// and why (%3: the no-progress bound, such as "10 s").
struct FailureTexts {
  const char* took;
  const char* tookAtMost;
};
const FailureTexts kTextCancelled = {
    QT_TRANSLATE_NOOP("UsbDownload", "Download cancelled: the device had taken %1 of %2 bytes."),
    QT_TRANSLATE_NOOP("UsbDownload", "Download cancelled: the device had taken at most %1 of %2 bytes.")};
const FailureTexts kTextDeviceGone = {
    QT_TRANSLATE_NOOP("UsbDownload", "Download failed: the device went away after taking %1 of %2 bytes."),
    QT_TRANSLATE_NOOP("UsbDownload",
                      "Download failed: the device went away after taking at most %1 of %2 bytes.")};
const FailureTexts kTextStalled = {
    QT_TRANSLATE_NOOP("UsbDownload",
                      "Download failed: the device took %1 of %2 bytes, then it took no data for %3."),
    QT_TRANSLATE_NOOP(
        "UsbDownload",
        "Download failed: the device took at most %1 of %2 bytes, then it took no data for %3.")};
const FailureTexts kTextRefused = {
    QT_TRANSLATE_NOOP("UsbDownload",
                      "Download failed: the device took %1 of %2 bytes, then it refused the data."),
    QT_TRANSLATE_NOOP("UsbDownload",
                      "Download failed: the device took at most %1 of %2 bytes, then it refused the data.")};
const FailureTexts kTextStopped = {
    QT_TRANSLATE_NOOP("UsbDownload", "Download failed: the device took %1 of %2 bytes."),
    QT_TRANSLATE_NOOP("UsbDownload", "Download failed: the device took at most %1 of %2 bytes.")};

}  // namespace

Text UsbTransferFailureText(const UsbTransferResult& r) {
  if (r.Complete()) return {};
  const std::string limit = Seconds(r.noProgressLimitMs);
  const std::string took = std::to_string(r.taken);
  const std::string total = std::to_string(r.payloadSize);
  auto text = [&](const FailureTexts& t) {
    return Text::Marked("UsbDownload", r.takenExact ? t.took : t.tookAtMost).Arg({took, total, limit});
  };
  if (r.stop == UsbStop::kCancelled) return text(kTextCancelled);
  if (!r.headerWritten) {
    switch (r.stop) {
      case UsbStop::kDeviceGone:
        return Text::translate("UsbDownload",
                               "Download failed: the device went away before it took the download header.");
      case UsbStop::kStalled:
        return Text::translate(
                   "UsbDownload",
                   "Download failed: the device took no data for %1, not even the download header.")
            .Arg({limit});
      default:
        return Text::translate("UsbDownload",
                               "Download failed: the device did not take the download header.");
    }
  }
  switch (r.stop) {
    case UsbStop::kDeviceGone: return text(kTextDeviceGone);
    case UsbStop::kStalled: return text(kTextStalled);
    case UsbStop::kWriteFailed: return text(kTextRefused);
    case UsbStop::kNone:
    case UsbStop::kCancelled: break;
  }
  return text(kTextStopped);
}

Text ImageTooShortText(const std::string& path, std::uint64_t size) {
  return Text::translate("UsbDownload",
                         "Download image too short: %1 (%2 bytes; a download image has a 1024-byte header "
                         "block)\n")
      .Arg({path, std::to_string(size)});
}

Text HandshakeFailedText(unsigned variant) {
  return Text::translate("UsbDownload", "the device did not pass the handshake of variant %1")
      .Arg({VariantLetter(static_cast<int>(variant))});
}

Text PipeNotOpenedText() { return Text::Same("Can't open USB device."); }

Text HandshakeFailureText(unsigned variant) {
  if (!HaveVariantKeys()) return Text::translate("UsbDownload", "no variant keys are installed");
  return HandshakeFailedText(variant);
}

Text MemoryFailText(std::uint64_t size) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "[ERROR:Memory Allocation Fail:(%llu)]\n",
                static_cast<unsigned long long>(size));
  return Text::Same(buf);
}

ImageLoad LoadUsbImage(const std::string& path, ImageBytes* image, Text* error) {
  auto fail = [&](ImageLoad what, const Text& text) {
    if (error) *error = text;
    image->clear();
    return what;
  };
  // A regular file only; the open never waits (a FIFO without a writer).
  struct stat st {};
  bool notRegular = false;
  const platform::UniqueFd fd(platform::OpenRegularFile(path, &st, &notRegular));
  if (!fd)
    return fail(
        ImageLoad::kCantOpen,
        notRegular
            ? Text::translate("UsbDownload", "cannot open the image %1 (not a regular file)").Arg({path})
            : Text::translate("UsbDownload", "cannot open the image %1").Arg({path}));
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  // The transfer counts in 32-bit units like the device does.
  if (size > std::numeric_limits<std::uint32_t>::max())
    return fail(ImageLoad::kTooLarge,
                Text::translate("UsbDownload", "the image %1 is larger than 4 GiB").Arg({path}));
  if (size < kHeaderBlockSize) return fail(ImageLoad::kTooShort, ImageTooShortText(path, size));
  try {
    image->resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return fail(ImageLoad::kNoMemory, MemoryFailText(size));
  }
  // Large images: ask for huge pages, so that filling the buffer does not
  // fault in every 4 KiB page on its own (a hint; ignored where unsupported).
  if (image->size() >= (8u << 20)) {
    const std::uintptr_t huge = 2u << 20;
    std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(image->data()) + huge - 1) & ~(huge - 1);
    std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(image->data()) + image->size()) & ~(huge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
  // One large read straight into place.
  size_t got = 0;
  while (got < image->size()) {
    ssize_t n = ::read(fd.get(), image->data() + got, image->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got != image->size())
    return fail(ImageLoad::kShortRead,
                Text::translate("UsbDownload", "could not read the whole image %1").Arg({path}));
  // What is sent is what was read: it must hold the payload its header declares.
  update::DownloadHeader header;
  if (update::DecodeDownloadHeader(image->data(), image->size(), &header) == update::HeaderStatus::kOk &&
      !update::HoldsWholeImage(header, image->size()))
    return fail(ImageLoad::kCutShort,
                update::CutShortText(header, image->size()) + Text::Same(" (" + path + ")"));
  return ImageLoad::kOk;
}

int UsbProgressPercent(std::uint64_t sent, std::uint64_t payloadSize) {
  if (sent >= payloadSize) return payloadSize == 0 ? 0 : 100;
  const std::uint64_t unit = payloadSize / 100 ? payloadSize / 100 : 1;
  return static_cast<int>(std::min<std::uint64_t>(99, sent / unit));
}

std::string FlashLine(const std::uint8_t* header) {
  const long packets = static_cast<long>(static_cast<std::int32_t>(update::GetLe32(header + 11)));
  char buf[96];
  if (header[2] == 2) {
    std::snprintf(buf, sizeof buf, "Serial Flash, Packet num: %ld, Tx size: %d", packets,
                  static_cast<int>(kUsbChunkSize));
    return buf;
  }
  if (header[2] == 3) {
    std::snprintf(buf, sizeof buf, "NAND Flash, Packet num: %d, Tx size: %d", static_cast<int>(packets),
                  static_cast<int>(kUsbChunkSize));
    return buf;
  }
  return "";
}

UsbTransferResult UsbTransfer(HANDLE pipe00, ImageBytes image, UsbDownloadReporter* reporter,
                              const UsbTransferOptions& options) {
  // The pipe is the transfer's: closed however it ends.
  platform::ScopeExit closePipe([pipe00] {
    if (pipe00 != INVALID_HANDLE_VALUE) CloseHandle(pipe00);
  });
  UsbTransferResult result;
  result.noProgressLimitMs = options.noProgressLimitMs;
  // Refused before it gets here (LoadUsbImage); never underflow.
  if (image.size() < kHeaderBlockSize) return result;
  const std::uint64_t payloadSize = image.size() - kHeaderBlockSize;
  result.payloadSize = payloadSize;
  const std::uint8_t* header = image.data();
  const std::uint8_t* payload = image.data() + kHeaderBlockSize;

  std::string flash = FlashLine(header);
  if (!flash.empty()) Report(reporter, kDwnInfo, flash);

  const FullWait fullWait = PrepareHandle(pipe00);
  TransferState state(pipe00, reporter, options);

  UsbStop stop = WritePiece(pipe00, fullWait, header, kUsbHeaderWriteSize, kUsbHeaderRetryMs, &state);
  result.headerWritten = stop == UsbStop::kNone;
  // A header that kept failing counts as not sent; the payload goes all the same.
  if (stop == UsbStop::kWriteFailed) stop = UsbStop::kNone;

  const long totalKiB = static_cast<long>(payloadSize >> 10);
  auto bytesText = [&](std::uint64_t bytes) {
    return Format("%ldK/%ldK", static_cast<long>(bytes >> 10), totalKiB);
  };
  // What the front end shows now: a report goes out only when it changes
  // what is shown (see the header), so a fast device is not held up by a
  // window that repaints after every piece.
  long shownPercent = -1;
  long shownKiB = 0;
  Report(reporter, kDwnBytes, Format("0K/%ldK", totalKiB));

  const DWORD start = GetTickCount();
  DWORD lastBytesTime = start;
  std::uint64_t sent = 0;
  // What the handle held right after the last write: the device had taken
  // at least the rest then.
  std::optional<HandleQueue::Held> heldAfterWrite = state.queue.Now();
  while (stop == UsbStop::kNone && sent < payloadSize) {
    DWORD chunk = static_cast<DWORD>(std::min<std::uint64_t>(payloadSize - sent, kUsbChunkSize));
    stop = WritePiece(pipe00, fullWait, payload + sent, chunk, kUsbPayloadRetryMs, &state);
    if (stop != UsbStop::kNone) break;
    sent += chunk;
    heldAfterWrite = state.queue.Now();
    if (reporter) reporter->BytesSent(sent, payloadSize);
    result.lastPercent = static_cast<unsigned long>(UsbProgressPercent(sent, payloadSize));
    if (static_cast<long>(result.lastPercent) != shownPercent) {
      shownPercent = static_cast<long>(result.lastPercent);
      Report(reporter, kDwnProgress, "", shownPercent);
    }

    state.TickSpeed();
    const DWORD now = GetTickCount();
    if (now - lastBytesTime >= kUsbBytesReportMs && static_cast<long>(sent >> 10) != shownKiB) {
      shownKiB = static_cast<long>(sent >> 10);
      Report(reporter, kDwnBytes, bytesText(sent));
      lastBytesTime = now;
    }
    if (state.Cancelled()) stop = UsbStop::kCancelled;
  }
  // The byte counter as the payload ended, however it ended.
  if (static_cast<long>(sent >> 10) != shownKiB) Report(reporter, kDwnBytes, bytesText(sent));
  // Written is not yet taken: the image counts only once the device has it.
  if (stop == UsbStop::kNone && result.headerWritten && sent == payloadSize) {
    stop = WaitUntilTaken(pipe00, &state);
    result.delivered = stop == UsbStop::kNone;
  }
  result.sent = sent;
  result.stop = stop;
  result.cancelled = stop == UsbStop::kCancelled;
  SetTaken(&result, pipe00, state.queue.Now(), heldAfterWrite);

  DWORD elapsed = GetTickCount() - start;
  result.elapsedMs = elapsed;
  const std::uint64_t rate = SpeedMeter::FinalRate(payloadSize, elapsed);
  // The final rate in place of the last second's, also for a transfer
  // shorter than a second.
  if (result.Complete()) state.speed.Final(payloadSize, elapsed);
  Report(reporter, kDwnInfo, Format("%ldms, %ldKB/s", static_cast<long>(elapsed), static_cast<long>(rate)));

  // The image goes before the pipe closes.
  image.clear();
  image.shrink_to_fit();
  return result;
}

bool RunUsbDownload(const std::string& imagePath, unsigned variant, UsbDownloadReporter* reporter,
                    Text* error, UsbTransferResult* resultOut, const UsbTransferOptions& options) {
  auto fail = [&](const Text& text) {
    if (error) *error = text;
    g_bDeviceOk.store(0);
    return false;
  };
  ImageBytes image;
  Text loadError;
  if (LoadUsbImage(imagePath, &image, &loadError) != ImageLoad::kOk) return fail(loadError);

  HANDLE pipe00 = UsbLibrary().OpenFile(kPipeOut);
  if (pipe00 == INVALID_HANDLE_VALUE) return fail(PipeNotOpenedText());
  Text box;
  if (!DeviceHandshake(pipe00, variant, &box)) {
    CloseHandle(pipe00);
    if (reporter) reporter->Message(box);
    return fail(HandshakeFailureText(variant));
  }
  // The transfer takes the pipe and closes it.
  UsbTransferResult result = UsbTransfer(pipe00, std::move(image), reporter, options);
  if (resultOut) *resultOut = result;
  if (result.Complete()) return true;
  return fail(UsbTransferFailureText(result));
}

}  // namespace zlink

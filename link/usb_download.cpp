#include "link/usb_download.h"

#include <fcntl.h>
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
#include <new>

#include "link/usb_access.h"
#include "link/variants.h"
#include "platform/format.h"
#include "platform/input_file.h"
#include "update/download_image.h"
#include "update/le32.h"

std::atomic<std::int32_t> g_bDownloadCancel{0};

namespace zlink {

namespace {

using platform::Format;

void Report(UsbDownloadReporter* reporter, int kind, const std::string& text, long value = 0) {
  if (reporter) reporter->Status(kind, text, value);
}

using Clock = std::chrono::steady_clock;

std::atomic<DWORD> g_noProgressLimitMs{kUsbNoProgressMs};

bool CancelRequested() { return g_bDownloadCancel.load() == 1; }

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

// Writes one piece. Bytes the handle takes are progress (a partial write
// goes on with the rest). A full handle is waited for in slices (a timed
// write or a poll), so that a cancel is seen; a failed write is tried again
// after a pause, up to kUsbWriteAttempts times. A hang-up, a cancel or the
// end of the progress bound ends the piece early, whichever comes first.
UsbStop WritePiece(HANDLE pipe, FullWait fullWait, const std::uint8_t* data, DWORD size, DWORD retryPauseMs,
                   ProgressWatch* watch) {
  const int fd = static_cast<int>(pipe);
  DWORD done = 0;
  int failures = 0;
  while (done < size) {
    const ssize_t n = pipe < 0 ? -1 : ::write(fd, data + done, size - done);
    if (n > 0) {
      done += static_cast<DWORD>(n);
      watch->Taken();
      continue;
    }
    const int e = n < 0 ? errno : 0;
    if (e == EINTR) continue;
    if (e == EAGAIN || e == EWOULDBLOCK) {
      // Full: a timed write has waited its slice already; otherwise wait
      // for room (a hang-up ends the wait too).
      if (CancelRequested()) return UsbStop::kCancelled;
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
    if (CancelRequested()) return UsbStop::kCancelled;
    if (watch->Expired()) return UsbStop::kStalled;
    if (++failures >= kUsbWriteAttempts) return UsbStop::kWriteFailed;
    Sleep(retryPauseMs);
  }
  return UsbStop::kNone;
}

// Waits until the device has taken everything written: the handle's output
// queue empty, and the device still there. A handle without a queue to look
// at (TIOCOUTQ unsupported) has nothing more to tell than that it is still
// connected.
UsbStop WaitUntilTaken(HANDLE pipe, ProgressWatch* watch) {
  const int fd = static_cast<int>(pipe);
  int last = -1;
  for (;;) {
    if (DeviceGone(pipe)) return UsbStop::kDeviceGone;
    int queued = 0;
    if (::ioctl(fd, TIOCOUTQ, &queued) != 0) return UsbStop::kNone;
    // A device that goes away empties the queue too: the hang-up shows
    // before its unread bytes are dropped, so look once more.
    if (queued <= 0) return DeviceGone(pipe) ? UsbStop::kDeviceGone : UsbStop::kNone;
    if (last >= 0 && queued < last) watch->Taken();
    last = queued;
    if (CancelRequested()) return UsbStop::kCancelled;
    if (watch->Expired()) return UsbStop::kStalled;
    pollfd p{fd, POLLRDHUP, 0};
    ::poll(&p, 1, 2);  // returns at once on a hang-up
  }
}

std::string Seconds(DWORD ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g s", ms / 1000.0);
  return buf;
}

}  // namespace

DWORD UsbNoProgressLimitMs() { return g_noProgressLimitMs.load(); }
void SetUsbNoProgressLimitMs(DWORD ms) { g_noProgressLimitMs.store(ms); }

std::string UsbTransferFailureText(const UsbTransferResult& r) {
  if (r.Complete()) return "";
  const std::string of = std::to_string(r.sent) + " of " + std::to_string(r.payloadSize) + " bytes sent";
  if (r.stop == UsbStop::kCancelled) return "Download cancelled: " + of + ".";
  std::string why;
  switch (r.stop) {
    case UsbStop::kDeviceGone: why = "the device went away"; break;
    case UsbStop::kStalled: why = "the device took no data for " + Seconds(UsbNoProgressLimitMs()); break;
    case UsbStop::kWriteFailed: why = "the device refused the data"; break;
    case UsbStop::kNone:
    case UsbStop::kCancelled: break;
  }
  if (!r.headerWritten) {
    return "Download failed: the device did not take the download header" +
           (why.empty() ? std::string(".") : " (" + why + ").");
  }
  if (r.sent == r.payloadSize) {
    return "Download failed: all " + std::to_string(r.payloadSize) + " bytes sent, but " +
           (why.empty() ? std::string("not taken") : why) + " before it had taken them.";
  }
  return "Download failed: " + of + ", " + (why.empty() ? std::string("the transfer stopped") : why) + ".";
}

std::string ImageTooShortText(const std::string& path, std::uint64_t size) {
  return "Download image too short: " + path + " (" + std::to_string(size) +
         " bytes; a download image has a 1024-byte header block)\n";
}

std::string MemoryFailText(std::uint64_t size) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "[ERROR:Memory Allocation Fail:(%llu)]\n",
                static_cast<unsigned long long>(size));
  return buf;
}

ImageLoad LoadUsbImage(const std::string& path, ImageBytes* image, std::string* error) {
  auto fail = [&](ImageLoad what, const std::string& text) {
    if (error) *error = text;
    image->clear();
    return what;
  };
  // A regular file only; the open never waits (a FIFO without a writer).
  struct stat st {};
  bool notRegular = false;
  const int fd = platform::OpenRegularFile(path, &st, &notRegular);
  if (fd < 0)
    return fail(ImageLoad::kCantOpen,
                "cannot open the image " + path + (notRegular ? " (not a regular file)" : ""));
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  // The transfer counts in 32-bit units like the device does.
  if (size > std::numeric_limits<std::uint32_t>::max()) {
    ::close(fd);
    return fail(ImageLoad::kTooLarge, "the image " + path + " is larger than 4 GiB");
  }
  if (size < kHeaderBlockSize) {
    ::close(fd);
    return fail(ImageLoad::kTooShort, ImageTooShortText(path, size));
  }
  try {
    image->resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    ::close(fd);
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
    ssize_t n = ::read(fd, image->data() + got, image->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (got != image->size()) return fail(ImageLoad::kShortRead, "could not read the whole image " + path);
  // What is sent is what was read: it must hold the payload its header declares.
  update::DownloadHeader header;
  if (update::DecodeDownloadHeader(image->data(), image->size(), &header) == update::HeaderStatus::kOk &&
      !update::HoldsWholeImage(header, image->size()))
    return fail(ImageLoad::kCutShort, update::CutShortText(header, image->size()) + " (" + path + ")");
  return ImageLoad::kOk;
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

UsbTransferResult UsbTransfer(HANDLE pipe00, ImageBytes image, UsbDownloadReporter* reporter) {
  UsbTransferResult result;
  if (image.size() < kHeaderBlockSize) {
    // Refused before it gets here (LoadUsbImage); never underflow.
    if (pipe00 != INVALID_HANDLE_VALUE) CloseHandle(pipe00);
    return result;
  }
  const std::uint64_t payloadSize = image.size() - kHeaderBlockSize;
  const std::uint64_t unit = payloadSize / 100 ? payloadSize / 100 : 1;
  result.payloadSize = payloadSize;
  const std::uint8_t* header = image.data();
  const std::uint8_t* payload = image.data() + kHeaderBlockSize;

  std::string flash = FlashLine(header);
  if (!flash.empty()) Report(reporter, kDwnInfo, flash);

  const FullWait fullWait = PrepareHandle(pipe00);
  ProgressWatch watch(UsbNoProgressLimitMs());

  UsbStop stop = WritePiece(pipe00, fullWait, header, kUsbHeaderWriteSize, kUsbHeaderRetryMs, &watch);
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
  std::string shownSpeed;
  Report(reporter, kDwnBytes, Format("0K/%ldK", totalKiB));

  const DWORD start = GetTickCount();
  DWORD lastSpeedTime = start;
  DWORD lastBytesTime = start;
  std::uint64_t lastSpeedBytes = 0;
  std::uint64_t sent = 0;
  while (stop == UsbStop::kNone && sent < payloadSize) {
    DWORD chunk = static_cast<DWORD>(std::min<std::uint64_t>(payloadSize - sent, kUsbChunkSize));
    stop = WritePiece(pipe00, fullWait, payload + sent, chunk, kUsbPayloadRetryMs, &watch);
    if (stop != UsbStop::kNone) break;
    sent += chunk;
    if (reporter) reporter->BytesSent(sent, payloadSize);
    result.lastPercent = static_cast<unsigned long>(sent / unit);
    if (static_cast<long>(result.lastPercent) != shownPercent) {
      shownPercent = static_cast<long>(result.lastPercent);
      Report(reporter, kDwnProgress, "", shownPercent);
    }

    DWORD now = GetTickCount();
    if (now - lastSpeedTime >= 1000) {
      std::uint64_t speed = ((sent - lastSpeedBytes) / (now - lastSpeedTime)) * 1000 >> 10;
      char buf[32];
      std::snprintf(buf, sizeof buf, "%dKB", static_cast<int>(speed));
      if (shownSpeed != buf) {
        shownSpeed = buf;
        Report(reporter, kDwnSpeed, shownSpeed);
      }
      lastSpeedTime = now;
      lastSpeedBytes = sent;
    }
    if (now - lastBytesTime >= kUsbBytesReportMs && static_cast<long>(sent >> 10) != shownKiB) {
      shownKiB = static_cast<long>(sent >> 10);
      Report(reporter, kDwnBytes, bytesText(sent));
      lastBytesTime = now;
    }
    if (CancelRequested()) stop = UsbStop::kCancelled;
  }
  // The byte counter as the payload ended, however it ended.
  if (static_cast<long>(sent >> 10) != shownKiB) Report(reporter, kDwnBytes, bytesText(sent));
  // Written is not yet taken: the image counts only once the device has it.
  if (stop == UsbStop::kNone && result.headerWritten && sent == payloadSize) {
    stop = WaitUntilTaken(pipe00, &watch);
    result.delivered = stop == UsbStop::kNone;
  }
  result.sent = sent;
  result.stop = stop;
  result.cancelled = stop == UsbStop::kCancelled;

  DWORD elapsed = GetTickCount() - start;
  result.elapsedMs = elapsed;
  // A transfer measured at 0 ms is counted as 1 ms for its rate.
  std::uint64_t rate = (payloadSize / (elapsed ? elapsed : 1)) * 1000 >> 10;
  Report(reporter, kDwnInfo, Format("%ldms, %ldKB/s", static_cast<long>(elapsed), static_cast<long>(rate)));

  image.clear();
  image.shrink_to_fit();
  if (pipe00 != INVALID_HANDLE_VALUE) CloseHandle(pipe00);
  return result;
}

bool RunUsbDownload(const std::string& imagePath, unsigned variant, UsbDownloadReporter* reporter,
                    std::string* error, UsbTransferResult* resultOut) {
  auto fail = [&](const std::string& text) {
    if (error) *error = text;
    g_bDeviceOk.store(0);
    return false;
  };
  ImageBytes image;
  std::string loadError;
  if (LoadUsbImage(imagePath, &image, &loadError) != ImageLoad::kOk) return fail(loadError);

  HANDLE pipe00 = UsbLibrary().OpenFile(kPipeOut);
  if (pipe00 == INVALID_HANDLE_VALUE) return fail("Can't open USB device.");
  std::string box;
  if (!DeviceHandshake(pipe00, variant, &box)) {
    CloseHandle(pipe00);
    if (reporter) reporter->Message(box);
    if (!HaveVariantKeys()) return fail("no variant keys are installed");
    return fail("the device did not pass the handshake of variant " + VariantLetter(variant));
  }
  g_bDownloadCancel.store(0);
  UsbTransferResult result = UsbTransfer(pipe00, std::move(image), reporter);
  if (resultOut) *resultOut = result;
  if (result.Complete()) return true;
  return fail(UsbTransferFailureText(result));
}

}  // namespace zlink

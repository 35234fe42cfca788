// USB download of one download image: after the device handshake the image
// goes to "PIPE00" as one 20-byte write (the download header and the next
// five bytes of the header block) followed by the payload (the image from
// byte 1024 on) in 2048-byte writes. Nothing is read back during the
// transfer. The whole image is loaded into memory first.
//
// An image counts as sent only when the device has taken every byte: a
// write may return once the handle's send queue holds the bytes, and a
// device that goes away drops what it had not read. So at the end the
// transfer waits until the handle's output queue has drained (TIOCOUTQ,
// where the handle supports it) with the device still there (no hang-up or
// error on the handle). This holds for any library whose handles are file
// descriptors.
//
// No wait is endless: when the device has taken no byte for the
// no-progress bound (UsbTransferOptions, 10 s), the transfer ends as failed.
//
// Written is not taken: when a transfer ends short, it tells how much the
// device took, the bytes written less what the handle still held at that
// moment, where the handle can tell (see UsbTransferResult::taken); where it
// cannot (an opaque handle, a device that went away and took its queue with
// it) the figure is the most the device can have taken, and says so.
//
// The transfer reports through UsbDownloadReporter with the kinds of the
// download status dialog's WM_DWN_STATUS message. No Qt here: the dialog
// (link/gui/download_status_dialog.h) and the command line wrap it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "platform/win.h"

// Set to 1 when the download status dialog goes away: the dialog's transfer
// stops after its current write (its cancel flag, see UsbTransferOptions).
// Cleared by the dialog before its transfer starts.
extern std::atomic<std::int32_t> g_bDownloadCancel;

namespace zlink {

// WM_USER+1 to the download status dialog, wParam = the kind below.
constexpr UINT WM_DWN_STATUS = WM_USER + 1;
enum DwnStatusKind : int {
  kDwnTextA = 0,     // text (hidden static 1049)
  kDwnBytes = 1,     // "0K/%ldK", "%ldK/%ldK" (hidden static 1046)
  kDwnSpeed = 2,     // "%dKB" (static 1048): once a second, and the final rate
  kDwnProgress = 3,  // progress bar position (value)
  kDwnInfo = 4,      // flash line, final time and rate (hidden static 1050)
  kDwnFileName = 5,  // the display name (static 1051)
};

constexpr size_t kHeaderBlockSize = 1024;
constexpr DWORD kUsbHeaderWriteSize = 20;
constexpr DWORD kUsbChunkSize = 2048;
constexpr int kUsbWriteAttempts = 3002;
constexpr DWORD kUsbHeaderRetryMs = 5;
constexpr DWORD kUsbPayloadRetryMs = 1;
// The byte counter (kDwnBytes) is reported at most this often (about 30
// times a second), and once more at the end.
constexpr DWORD kUsbBytesReportMs = 33;
// A device that takes no byte for this long has stopped: the transfer ends.
constexpr DWORD kUsbNoProgressMs = 10000;

// What a front end sets for one transfer. The defaults are the product's.
struct UsbTransferOptions {
  // The no-progress bound: a device that takes no byte for this long has
  // stopped, and the transfer ends (kStalled).
  DWORD noProgressLimitMs = kUsbNoProgressMs;
  // Set to 1 by the front end to stop the transfer after its current write
  // (the download status dialog's is g_bDownloadCancel); null: none. The
  // front end clears it before the transfer begins, not the transfer, so
  // a cancel that comes before the transfer has started is not lost.
  const std::atomic<std::int32_t>* cancel = nullptr;
};

// Bytes of an image in memory. Growing it leaves the new bytes
// uninitialised: a 64 MiB image is read straight into place, without first
// being filled with zeros.
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };
  using std::allocator<T>::allocator;
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using ImageBytes = std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>>;

// What the transfer reports, and when: a report goes out only when it
// changes what a front end shows. The progress (kind 3) when its percentage
// changes; the byte counter (kind 1) first "0K/<total>K", then at most every
// kUsbBytesReportMs when its value changed, and at the end when it differs
// from the last one reported; the speed (kind 2) for each second of
// transfer, also while a write waits ("0KB" while the device takes
// nothing), when its text changed, and at the end of a complete transfer
// its final rate (also one shorter than a second); the info line (kind 4)
// with the flash line first and the time and rate last. A front end that
// waits for each report (the dialog) thus costs the transfer only a few
// waits a second.
class UsbDownloadReporter {
 public:
  virtual ~UsbDownloadReporter() = default;
  // kinds 1, 2 and 4 carry text; kind 3 carries value (the percentage).
  virtual void Status(int kind, const std::string& text, long value) = 0;
  // After every payload write that went through: payload bytes written so
  // far and the payload size (for front ends that show exact counts).
  virtual void BytesSent(std::uint64_t sent, std::uint64_t payloadSize) {}
  // The text of a message box for the front end to show (RunUsbDownload:
  // the failed handshake's, see DeviceHandshake).
  virtual void Message(const platform::Text& text) {}
};

// The progress bar position after sent of payloadSize payload bytes: sent
// divided by a hundredth of the payload (rounded down, at least 1), as the
// download status dialog has always counted, but never above 100, and 100
// only once every byte was sent (at most 99 before). A payload under 100
// bytes, or one that is not a multiple of 100, would otherwise end above
// 100 (150 bytes: 150, 1024: 102) and show an empty bar.
int UsbProgressPercent(std::uint64_t sent, std::uint64_t payloadSize);

// Reading an image into memory.
enum class ImageLoad { kOk, kCantOpen, kTooLarge, kNoMemory, kShortRead, kTooShort, kCutShort };
// Loads the whole file. An image shorter than the 1024-byte header block is
// refused (kTooShort): it has no payload to send; so is one with a '$'
// header whose payload is shorter than the header declares (kCutShort,
// update::HoldsWholeImage). *error gets a one-line message for every
// failure.
ImageLoad LoadUsbImage(const std::string& path, ImageBytes* image, platform::Text* error);
// The text of a refused image (kTooShort), for a message box.
platform::Text ImageTooShortText(const std::string& path, std::uint64_t size);
// "[ERROR:Memory Allocation Fail:(%d)]\n" with the image size.
platform::Text MemoryFailText(std::uint64_t size);
// "the device did not pass the handshake of variant D".
platform::Text HandshakeFailedText(unsigned variant);
// Why a USB download ended before its transfer, as its front ends record
// it: "PIPE00" did not open ("Can't open USB device."), or the handshake
// failed (HandshakeFailedText, or "no variant keys are installed" when
// there are none).
platform::Text PipeNotOpenedText();
platform::Text HandshakeFailureText(unsigned variant);

// The flash line of the transfer's info text, chosen by the download
// header's flash memory byte (byte 2): 2 serial flash, 3 NAND flash; empty
// for other values.
std::string FlashLine(const std::uint8_t* headerBlock);

// Why a transfer ended short.
enum class UsbStop {
  kNone,         // it did not (or only the header was refused, see below)
  kCancelled,    // the cancel flag (UsbTransferOptions::cancel)
  kDeviceGone,   // hang-up or error on the handle: the device went away
  kStalled,      // no byte taken for the no-progress bound
  kWriteFailed,  // a write kept failing (kUsbWriteAttempts)
};

struct UsbTransferResult {
  bool headerWritten = false;
  std::uint64_t payloadSize = 0;
  std::uint64_t sent = 0;  // payload bytes written to the pipe
  // Payload bytes the device took when the transfer ended: exactly, when
  // takenExact; otherwise the most it can have taken. The bytes written
  // less what the handle still held then, where the handle tells that (a
  // terminal, a TCP socket, a pipe, the local sockets of the library's
  // pipes); a device that went away may have dropped what it held, and may
  // have taken part of the write it was reading, so then only the writes
  // behind that one count as not taken.
  std::uint64_t taken = 0;
  bool takenExact = false;
  unsigned long lastPercent = 0;  // last progress value reported (UsbProgressPercent)
  DWORD elapsedMs = 0;
  bool cancelled = false;  // stopped by the cancel flag
  // The no-progress bound the transfer ran with (for its failure text).
  DWORD noProgressLimitMs = kUsbNoProgressMs;
  bool delivered = false;  // the device took everything written, and is still there
  UsbStop stop = UsbStop::kNone;
  // Every byte reached the device.
  bool Complete() const { return headerWritten && sent == payloadSize && delivered; }
};

// The line that says why a transfer ended short ("" for a complete one):
// how many of the payload's bytes the device took (or at most took) and
// why; for the dialog's visible line, its box and the command line.
platform::Text UsbTransferFailureText(const UsbTransferResult& result);

// The transfer (the body of the transfer thread up to freeing the image and
// closing the pipe): takes the image (at least 1024 bytes) and the open
// "PIPE00", and closes the pipe at the end. The handle is set up so that no
// write can wait beyond the bounds below: a socket gets a send time-out of
// 100 ms (blocking writes go on as soon as there is room), any other handle
// is made non-blocking.
// A write that fails is tried again, up to kUsbWriteAttempts times (5 ms
// apart for the header, 1 ms for the payload); after that the header counts
// as not sent (the payload goes anyway) and a payload piece ends the
// transfer. A hang-up or error on the handle ends it at once (kDeviceGone),
// and so does a device that takes no byte for options.noProgressLimitMs
// (kStalled), in the header, the payload or the final wait until the
// device has taken every byte (see the top of this file). When the cancel
// flag (options.cancel) is 1 the transfer stops after the current write,
// and a write being retried is given up.
UsbTransferResult UsbTransfer(HANDLE pipe00, ImageBytes image, UsbDownloadReporter* reporter,
                              const UsbTransferOptions& options = {});

// The whole USB download without a window, for the command line and the
// update run of zentro-tool: loads the image (before touching the device),
// opens "PIPE00", runs the device handshake for the variant (its box on
// failure goes to the reporter's Message) and transfers on the calling
// thread. True only when the handshake passed and the device took every
// byte; *error gets a one-line message otherwise. Sets g_bDeviceOk to 0
// whenever it returns false. The transfer runs with options.
bool RunUsbDownload(const std::string& imagePath, unsigned variant, UsbDownloadReporter* reporter,
                    platform::Text* error, UsbTransferResult* result = nullptr,
                    const UsbTransferOptions& options = {});

}  // namespace zlink

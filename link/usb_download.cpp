#include "link/usb_download.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <new>

#include "link/usb_access.h"
#include "link/variants.h"
#include "update/le32.h"

std::atomic<std::int32_t> g_bDownloadCancel{0};
std::string g_strUsbDownloadPath;
std::string g_strUsbDownloadName;

namespace zlink {

namespace {

std::string Format(const char* fmt, long a, long b) {
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

void Report(UsbDownloadReporter* reporter, int kind, const std::string& text, long value = 0) {
  if (reporter) reporter->Status(kind, text, value);
}

// Writes one piece, trying up to kUsbWriteAttempts times with a pause
// between failed attempts. A write counts only when it took the whole piece.
// A cancel (the dialog going away) ends the retries: a device that keeps
// refusing data must not hold up the dialog that waits for this thread.
bool WriteWithRetries(HANDLE pipe, const std::uint8_t* data, DWORD size, DWORD pauseMs) {
  for (int attempt = 0; attempt < kUsbWriteAttempts; ++attempt) {
    DWORD written = 0;
    if (WriteFile(pipe, data, size, &written) && written == size) return true;
    if (g_bDownloadCancel.load() == 1) return false;
    Sleep(pauseMs);
  }
  return false;
}

}  // namespace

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

ImageLoad LoadUsbImage(const std::string& path, ImageBytes* image,
                       std::string* error) {
  auto fail = [&](ImageLoad what, const std::string& text) {
    if (error) *error = text;
    image->clear();
    return what;
  };
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return fail(ImageLoad::kCantOpen, "cannot open the image " + path);
  struct stat st {};
  if (::fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(f);
    return fail(ImageLoad::kCantOpen, "cannot open the image " + path + " (not a regular file)");
  }
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  // The transfer counts in 32-bit units like the device does.
  if (size > std::numeric_limits<std::uint32_t>::max()) {
    std::fclose(f);
    return fail(ImageLoad::kTooLarge, "the image " + path + " is larger than 4 GiB");
  }
  if (size < kHeaderBlockSize) {
    std::fclose(f);
    return fail(ImageLoad::kTooShort, ImageTooShortText(path, size));
  }
  try {
    image->resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    std::fclose(f);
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
  const int fd = fileno(f);
  size_t got = 0;
  while (got < image->size()) {
    ssize_t n = ::read(fd, image->data() + got, image->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  std::fclose(f);
  if (got != image->size())
    return fail(ImageLoad::kShortRead, "could not read the whole image " + path);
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
    std::snprintf(buf, sizeof buf, "NAND Flash, Packet num: %d, Tx size: %d",
                  static_cast<int>(packets), static_cast<int>(kUsbChunkSize));
    return buf;
  }
  return "";
}

UsbTransferResult UsbTransfer(HANDLE pipe00, ImageBytes image,
                              UsbDownloadReporter* reporter) {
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

  result.headerWritten = WriteWithRetries(pipe00, header, kUsbHeaderWriteSize, kUsbHeaderRetryMs);

  Report(reporter, kDwnBytes, Format("0K/%ldK", static_cast<long>(payloadSize >> 10), 0));

  const DWORD start = GetTickCount();
  DWORD lastSpeedTime = start;
  std::uint64_t lastSpeedBytes = 0;
  std::uint64_t sent = 0;
  while (sent < payloadSize) {
    DWORD chunk = static_cast<DWORD>(std::min<std::uint64_t>(payloadSize - sent, kUsbChunkSize));
    if (!WriteWithRetries(pipe00, payload + sent, chunk, kUsbPayloadRetryMs)) {
      result.cancelled = g_bDownloadCancel.load() == 1;
      break;
    }
    sent += chunk;
    if (reporter) reporter->BytesSent(sent, payloadSize);
    result.lastPercent = static_cast<unsigned long>(sent / unit);
    Report(reporter, kDwnProgress, "", static_cast<long>(result.lastPercent));

    DWORD now = GetTickCount();
    if (now - lastSpeedTime >= 1000) {
      std::uint64_t speed = ((sent - lastSpeedBytes) / (now - lastSpeedTime)) * 1000 >> 10;
      char buf[32];
      std::snprintf(buf, sizeof buf, "%dKB", static_cast<int>(speed));
      Report(reporter, kDwnSpeed, buf);
      lastSpeedTime = now;
      lastSpeedBytes = sent;
    }
    Report(reporter, kDwnBytes,
           Format("%ldK/%ldK", static_cast<long>(sent >> 10), static_cast<long>(payloadSize >> 10)));
    if (g_bDownloadCancel.load() == 1) {
      result.cancelled = true;
      break;
    }
  }
  result.sent = sent;

  DWORD elapsed = GetTickCount() - start;
  result.elapsedMs = elapsed;
  // A transfer measured at 0 ms is counted as 1 ms for its rate.
  std::uint64_t rate = (payloadSize / (elapsed ? elapsed : 1)) * 1000 >> 10;
  Report(reporter, kDwnInfo,
         Format("%ldms, %ldKB/s", static_cast<long>(elapsed), static_cast<long>(rate)));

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
  if (!DeviceHandshake(pipe00, variant)) {
    CloseHandle(pipe00);
    return fail("the device did not pass the handshake of variant " +
                std::string(1, static_cast<char>('A' + (variant & 7))));
  }
  g_bDownloadCancel.store(0);
  UsbTransferResult result = UsbTransfer(pipe00, std::move(image), reporter);
  if (resultOut) *resultOut = result;
  if (result.Complete()) return true;
  if (!result.headerWritten) return fail("the device did not take the download header");
  if (result.cancelled)
    return fail("cancelled after " + std::to_string(result.sent) + " of " +
                std::to_string(result.payloadSize) + " bytes");
  return fail("the transfer stopped after " + std::to_string(result.sent) + " of " +
              std::to_string(result.payloadSize) + " bytes");
}

}  // namespace zlink

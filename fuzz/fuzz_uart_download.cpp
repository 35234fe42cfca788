// Fuzzes the UART download against whatever the device sends: the input's
// first byte picks one of a few images, every further byte is a byte from
// the device on a fake line. When the bytes run out the download is
// cancelled, so every run ends without waiting. Whatever the bytes, the
// download must
//  - send "upgrade\r", then only well-formed packets (STX, block, 255 -
//    block, 1024 data bytes, CRC-16/XMODEM), each either the same packet
//    again (at most kMaxResends times in a row) or the next piece of the
//    image with the next block number;
//  - send EOT and 'q' only when it reports the image complete, and then only
//    after every piece of the image went out;
//  - keep the progress within 0..100 and never let it fall, and end by
//    resuming the receive thread and enabling Update exactly once.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "link/uart_download.h"

// The fuzz build's platform: waits take no time (the line's end cancels the
// download instead of a time-out).
void Sleep(DWORD) {}

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::size_t kImageSizes[] = {0, 1, 1024, 1025, 3000, 257 * 1024 + 3};
constexpr int kImageCount = sizeof kImageSizes / sizeof kImageSizes[0];

struct Image {
  std::string path;
  Bytes bytes;
};

char g_work[] = "/tmp/zentro-fuzz-uart-XXXXXX";
Image g_images[kImageCount];

void RemoveImages() {
  for (const Image& i : g_images) ::unlink(i.path.c_str());
  ::rmdir(g_work);
}

const Image& ImageNo(int n) {
  static const bool made = [] {
    if (!::mkdtemp(g_work)) std::abort();
    for (int k = 0; k < kImageCount; ++k) {
      Image& image = g_images[k];
      image.path = std::string(g_work) + "/image" + std::to_string(k);
      image.bytes.resize(kImageSizes[k]);
      for (std::size_t i = 0; i < image.bytes.size(); ++i)
        image.bytes[i] = static_cast<std::uint8_t>(i * 31 + 7 + i / 1024);
      std::FILE* f = std::fopen(image.path.c_str(), "wb");
      if (!f) std::abort();
      if (!image.bytes.empty() &&
          std::fwrite(image.bytes.data(), 1, image.bytes.size(), f) != image.bytes.size())
        std::abort();
      std::fclose(f);
    }
    std::atexit(RemoveImages);
    return true;
  }();
  (void)made;
  return g_images[n];
}

// CRC-16/XMODEM bit by bit, independent of the engine's table-free form.
std::uint16_t Crc16(const std::uint8_t* p, std::size_t n) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= static_cast<std::uint16_t>(p[i] << 8);
    for (int b = 0; b < 8; ++b)
      crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : crc << 1;
  }
  return crc;
}

class FuzzLine : public zlink::UartLine {
 public:
  FuzzLine(const std::uint8_t* data, std::size_t size, std::atomic<bool>* cancel)
      : data_(data), size_(size), cancel_(cancel) {}
  int Read(BYTE* buffer, int max) override {
    if (max <= 0) return 0;
    if (pos_ >= size_) {
      cancel_->store(true);  // the device has nothing more to say
      return 0;
    }
    const std::size_t n = std::min(static_cast<std::size_t>(max), size_ - pos_);
    std::copy(data_ + pos_, data_ + pos_ + n, buffer);
    pos_ += n;
    return static_cast<int>(n);
  }
  int Write(const BYTE* data, int count) override {
    if (count < 0) std::abort();
    written.insert(written.end(), data, data + count);
    return count;
  }
  void WaitForInput(DWORD) override {}
  Bytes written;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::atomic<bool>* cancel_;
};

class FuzzHost : public zlink::UartDownloadHost {
 public:
  explicit FuzzHost(std::string path) : path_(std::move(path)) {}
  bool IsConnected() override { return true; }
  std::string DownloadPath() override { return path_; }
  void AppendStatusLine(const platform::Text& text) override { lines.push_back(text.source); }
  void DeleteLastStatusLine() override {
    if (lines.empty()) std::abort();
    lines.pop_back();
  }
  void SetProgress(int pos, bool repaintAll) override {
    if (pos < 0 || pos > 100) std::abort();
    if (!repaintAll && pos < progress) std::abort();
    progress = pos;
  }
  void ShowMessageBox(const platform::Text& text) override { boxes.push_back(text.source); }
  void ResumeCommThread() override { ++resumed; }
  void EnableUpdate() override { ++enabled; }
  void PacketSent(std::uint64_t sentBytes, std::uint64_t fileLength) override {
    if (sentBytes > fileLength || sentBytes < lastSent) std::abort();
    lastSent = sentBytes;
  }
  std::vector<std::string> lines, boxes;
  int progress = 0, resumed = 0, enabled = 0;
  std::uint64_t lastSent = 0;

 private:
  std::string path_;
};

// Checks what went out on the line against the image and the result.
void CheckLine(const Bytes& out, const Bytes& image, zlink::UartResult result) {
  static const std::string kUpgrade = "upgrade\r";
  if (out.size() < kUpgrade.size() || !std::equal(kUpgrade.begin(), kUpgrade.end(), out.begin()))
    std::abort();
  std::size_t at = kUpgrade.size();
  const std::size_t pieces = (image.size() + zlink::kUartDataSize - 1) / zlink::kUartDataSize;
  std::size_t piece = 0;  // pieces sent so far
  int again = 0;
  const std::uint8_t* previous = nullptr;
  while (out.size() - at >= static_cast<std::size_t>(zlink::kUartPacketSize) && out[at] == zlink::kUartStx) {
    const std::uint8_t* p = out.data() + at;
    if (previous && std::equal(p, p + zlink::kUartPacketSize, previous)) {
      if (++again > zlink::kMaxResends) std::abort();
    } else {
      again = 0;
      if (piece >= pieces) std::abort();  // more pieces than the image has
      if (p[1] != static_cast<std::uint8_t>(piece) || p[2] != static_cast<std::uint8_t>(255 - p[1]))
        std::abort();
      Bytes data(zlink::kUartDataSize, 0);
      const std::size_t from = piece * zlink::kUartDataSize;
      std::copy(image.begin() + from, image.begin() + std::min(image.size(), from + zlink::kUartDataSize),
                data.begin());
      if (!std::equal(data.begin(), data.end(), p + 3)) std::abort();
      ++piece;
    }
    const std::uint16_t crc = Crc16(p + 3, zlink::kUartDataSize);
    if (p[zlink::kUartPacketSize - 2] != (crc >> 8) || p[zlink::kUartPacketSize - 1] != (crc & 0xFF))
      std::abort();
    previous = p;
    at += zlink::kUartPacketSize;
  }
  const Bytes rest(out.begin() + static_cast<long>(at), out.end());
  if (result == zlink::UartResult::kCompleted) {
    if (piece != pieces) std::abort();
    if (rest != Bytes{zlink::kUartEot, 0x00, zlink::kUartQuit}) std::abort();
  } else if (!rest.empty()) {
    std::abort();  // no end of image for an image that was not sent whole
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Image& image = ImageNo(data[0] % kImageCount);
  std::atomic<bool> cancel{false};
  FuzzLine line(data + 1, size - 1, &cancel);
  FuzzHost host(image.path);
  zlink::UartDownloadOptions options;
  options.cancel = &cancel;
  const zlink::UartResult result = zlink::UartDownload(line, host, options);

  if (host.resumed != 1 || host.enabled != 1) std::abort();
  CheckLine(line.written, image.bytes, result);
  if (result == zlink::UartResult::kCompleted) {
    if (host.boxes.empty() || host.boxes.back() != zlink::kTextCompleted || host.progress != 100)
      std::abort();
  }
  if (zlink::UartResultText(result).empty()) std::abort();
  return 0;
}

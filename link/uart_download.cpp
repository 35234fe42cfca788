// UART download engine: the download thread's steps, independent of the
// window and of the port object (see uart_download.h).
#include "link/uart_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <optional>

#include "platform/format.h"
#include "platform/input_file.h"
#include "platform/unique.h"
#include "update/download_image.h"

namespace {

using platform::Format;
using platform::Text;

// The image file, read with plain descriptors; closed on every path.
class ImageFile {
 public:
  // Regular files only: a folder or a device would read as an empty or
  // endless image.
  bool Open(const std::string& path) {
    Close();
    if (path.empty()) return false;
    struct stat st {};
    fd_.reset(platform::OpenRegularFile(path, &st));
    if (!fd_) return false;
    length_ = static_cast<std::uint64_t>(st.st_size);
    return true;
  }
  std::uint64_t Length() const { return length_; }
  // Only a whole image is sent: with a '$' header, the file must hold the
  // payload that header declares (update::HoldsWholeImage); *why says
  // otherwise. A file without one is sent as it is.
  bool Whole(platform::Text* why) {
    std::uint8_t bytes[update::DOWNLOAD_HEADER_SIZE];
    ssize_t n;
    do {
      n = ::pread(fd_.get(), bytes, sizeof bytes, 0);
    } while (n < 0 && errno == EINTR);
    update::DownloadHeader header;
    if (n < 0 || update::DecodeDownloadHeader(bytes, static_cast<std::size_t>(n), &header) !=
                     update::HeaderStatus::kOk)
      return true;
    header_ = header;
    declared_ = update::HEADER_BLOCK_SIZE + update::DeclaredPayload(header);
    if (update::HoldsWholeImage(header, length_)) return true;
    *why = update::CutShortText(header, length_);
    return false;
  }
  // The image length its header declares (0 without a '$' header), and
  // the header.
  std::uint64_t DeclaredLength() const { return declared_; }
  const update::DownloadHeader& Header() const { return header_; }
  // Reads up to n bytes (fewer only at the end of the file). -1 on an error.
  long ReadUpTo(BYTE* out, size_t n) {
    size_t got = 0;
    while (got < n) {
      ssize_t r = ::read(fd_.get(), out + got, n - got);
      if (r < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      if (r == 0) break;
      got += static_cast<size_t>(r);
    }
    return static_cast<long>(got);
  }
  void Close() { fd_.reset(); }

 private:
  platform::UniqueFd fd_;
  std::uint64_t length_ = 0;
  std::uint64_t declared_ = 0;
  update::DownloadHeader header_;
};

using Clock = std::chrono::steady_clock;

}  // namespace

std::uint16_t CrcUpdate(std::uint16_t crc, std::uint8_t b) {
  std::uint16_t x = static_cast<std::uint16_t>(((crc << 8) | (crc >> 8)) ^ b);
  x ^= static_cast<std::uint16_t>((x & 0xFF) >> 4);
  x ^= static_cast<std::uint16_t>(x << 12);
  x ^= static_cast<std::uint16_t>((x & 0xFF) << 5);
  return x;
}

namespace zlink {

Text UartResultText(UartResult r) {
  switch (r) {
    case UartResult::kCompleted: return Text::Same(kTextCompleted);
    case UartResult::kNotConnected:
      return Text::translate("UartDownload", "the serial port is not connected");
    case UartResult::kNoPath: return Text::translate("UartDownload", "no image to send");
    case UartResult::kFileOpenError: return Text::Same(kTextFileOpenError);
    case UartResult::kNoStartByte:
      return Text::translate("UartDownload", "Error... (the device did not send its start byte 'C')");
    case UartResult::kNoAnswer: return Text::Marked("UartDownload", kTextNoAnswer);
    case UartResult::kTooManyNaks: return Text::Marked("UartDownload", kTextTooManyNaks);
    case UartResult::kCancelled: return Text::Marked("UartDownload", kTextCancelled);
    case UartResult::kCutShort: return Text::translate("UartDownload", "image cut short");
  }
  return Text::translate("UartDownload", "unknown");
}

Text UartTakenText(const Text& why, std::uint64_t takenBytes, std::uint64_t fileLength) {
  return Text::translate("UartDownload", "%1 (the device took %2 of %3 bytes)")
      .Arg({why, Text::Same(std::to_string(takenBytes)), Text::Same(std::to_string(fileLength))});
}

int UartProgressPercent(std::uint64_t sentCounter, std::uint64_t fileLength) {
  if (fileLength == 0) return 0;
  return static_cast<int>(std::min<std::uint64_t>(100, sentCounter * 100 / fileLength));
}

namespace {

// The download on a connected port, up to its last box, pass by pass: the
// image checked, the device's update mode entered, the image opened again,
// the packets, the ending. The caller then gives the port back to the
// receive thread and enables Update.
class DownloadSteps {
 public:
  DownloadSteps(UartLine& line, UartDownloadHost& host, const UartDownloadOptions& opt)
      : line_(line), host_(host), opt_(opt) {}

  UartResult Run() {
    // Progress bar to 0, repainted completely.
    host_.SetProgress(0, true);
    if (auto end = CheckImage()) return *end;
    if (auto end = EnterUpdateMode()) return *end;
    ImageFile file;
    if (auto end = OpenImage(&file)) return *end;
    if (auto end = SendPackets(&file)) return *end;
    return Finish(&file);
  }

 private:
  // Each pass returns how the download ended, or nothing to go on.
  using End = std::optional<UartResult>;

  bool Cancelled() const { return opt_.cancel != nullptr && opt_.cancel->load(); }
  // A bound error: its text as status line and box.
  UartResult Fail(const char* text, UartResult r) {
    const Text t = Text::Marked("UartDownload", text);
    host_.AppendStatusLine(t);
    host_.ShowMessageBox(t);
    return r;
  }
  // An image that is not whole: its reason as status line and box.
  UartResult CutShort(const Text& why) {
    host_.AppendStatusLine(why);
    host_.ShowMessageBox(why);
    return UartResult::kCutShort;
  }
  // Cancelled by a front end that is going away: a status line, no box.
  UartResult Stop() {
    host_.AppendStatusLine(Text::Marked("UartDownload", kTextCancelled));
    return UartResult::kCancelled;
  }
  UartResult FileOpenError() {
    host_.ShowMessageBox(Text::Same(kTextFileOpenError));
    return UartResult::kFileOpenError;
  }

  // The image's path and length, before anything goes to the device.
  End CheckImage() {
    const std::string path = host_.DownloadPath();
    if (path.empty()) return UartResult::kNoPath;
    ImageFile probe;
    if (!probe.Open(path)) return FileOpenError();
    Text why;
    if (!probe.Whole(&why)) return CutShort(why);
    length_ = probe.Length();
    host_.AppendStatusLine(Text::Same(Format("File Size: %" PRIu64 " bytes", length_)));
    return std::nullopt;
  }

  // "upgrade\r", then the start byte 'C': at most 1,001 polls 1 ms apart;
  // other bytes are dropped.
  End EnterUpdateMode() {
    static const BYTE kUpgrade[] = {'u', 'p', 'g', 'r', 'a', 'd', 'e', '\r'};
    line_.Write(kUpgrade, sizeof kUpgrade);
    BYTE rx = 0;
    for (int polls = 0;; ++polls) {
      if (rx == kUartStart) return std::nullopt;
      if (Cancelled()) return Stop();
      if (polls >= kUartStartPolls) {
        host_.AppendStatusLine(Text::Same(kTextNoStart));
        return UartResult::kNoStartByte;
      }
      line_.Read(&rx, 1);
      Sleep(1);
    }
  }

  // The path is read again now, and the image checked again.
  End OpenImage(ImageFile* file) {
    Sleep(100);
    host_.AppendStatusLine(Text::Same(kTextStart));
    if (!file->Open(host_.DownloadPath())) return FileOpenError();
    Text why;
    if (!file->Whole(&why)) return CutShort(why);
    return std::nullopt;
  }

  // The packets until the image's end: the first after a pause, every
  // other once the device has answered the one before; the same packet
  // again on NAK.
  End SendPackets(ImageFile* file) {
    for (bool first = true;; first = false) {
      bool nak = false;
      if (!first) {
        if (auto end = AwaitAnswer(&nak)) return end;
      } else {
        Sleep(700);
        if (Cancelled()) return Stop();
      }
      if (nak) {
        if (resends_ >= opt_.maxResends) return Fail(kTextTooManyNaks, UartResult::kTooManyNaks);
        ++resends_;
      } else {
        resends_ = 0;
        bool imageEnd = false;
        if (auto end = NextPacket(file, &imageEnd)) return end;
        if (imageEnd) return std::nullopt;
      }
      PutPacket(first, nak);
    }
  }

  // The answer to the packet on the line, bounded in time: *nak for a NAK;
  // an ACK counts the packet's image bytes as taken.
  End AwaitAnswer(bool* nak) {
    const DWORD transmitMs = line_.TransmitTimeMs(kUartPacketSize);
    const Clock::time_point waitStart = Clock::now();
    const Clock::time_point deadline =
        waitStart + std::chrono::milliseconds(opt_.answerTimeoutMs + transmitMs);
    // No answer can come before the packet is through: polls 1 ms apart
    // until shortly before that, then the line's finer look.
    const Clock::time_point closeLookFrom =
        waitStart + std::chrono::milliseconds(transmitMs > 3 ? transmitMs - 3 : 0);
    for (;;) {
      BYTE b = 0;
      if (line_.Read(&b, 1) == 1 && (b == kUartAck || b == kUartNak)) {
        *nak = (b == kUartNak);
        if (!*nak) {
          imageTaken_ += static_cast<std::uint64_t>(packetBytes_);
          host_.PacketTaken(imageTaken_, length_);
        }
        return std::nullopt;
      }
      if (Cancelled()) return Stop();
      const Clock::time_point now = Clock::now();
      if (now >= deadline) return Fail(kTextNoAnswer, UartResult::kNoAnswer);
      if (now < closeLookFrom)
        Sleep(1);
      else
        line_.WaitForInput(1);
    }
  }

  // The next packet from the file (0x00 fill, block number, CRC);
  // *imageEnd once the file has no more bytes.
  End NextPacket(ImageFile* file, bool* imageEnd) {
    packet_.fill(0x00);
    const long n = file->ReadUpTo(packet_.data() + 3, kUartDataSize);
    // A read error must not end the image early as if it were complete.
    if (n < 0) return FileOpenError();
    if (n == 0) {
      // A file that shrank while it was sent: no EOT for part of an image.
      if (imageSent_ < file->DeclaredLength())
        return CutShort(update::CutShortText(file->Header(), imageSent_));
      *imageEnd = true;
      return std::nullopt;
    }
    packetBytes_ = n;
    imageSent_ += static_cast<std::uint64_t>(n);
    packet_[0] = kUartStx;
    packet_[1] = block_;
    packet_[2] = static_cast<BYTE>(255 - block_);
    std::uint16_t crc = 0;
    for (int i = 0; i < kUartDataSize; ++i) crc = CrcUpdate(crc, packet_[3 + i]);
    packet_[kUartPacketSize - 2] = static_cast<BYTE>(crc >> 8);
    packet_[kUartPacketSize - 1] = static_cast<BYTE>(crc & 0xFF);
    return std::nullopt;
  }

  // The packet onto the line with its counters, progress bar and status
  // line (in place of the last one); a new packet moves the block on.
  void PutPacket(bool first, bool resend) {
    // Whole percentages (64-bit, so no overflow for large images; never
    // above 100).
    sentCounter_ += kUartDataSize;
    Sleep(1);
    const int percent = UartProgressPercent(sentCounter_, length_);
    if (percent > shownPercent_) {
      shownPercent_ = percent;
      host_.SetProgress(percent, false);
    }
    line_.Write(packet_.data(), kUartPacketSize);
    if (!first) host_.DeleteLastStatusLine();
    host_.AppendStatusLine(Text::Same(Format("Download Size... %" PRIu64 " bytes", sentCounter_)));
    host_.PacketSent(std::min(imageSent_, length_), length_);
    if (!resend) block_ = static_cast<BYTE>(block_ + 1);
  }

  // End of the image, then leave update mode; the last line, a full bar,
  // the box.
  UartResult Finish(ImageFile* file) {
    static const BYTE kEnd[] = {kUartEot, 0x00};
    line_.Write(kEnd, sizeof kEnd);
    Sleep(500);
    static const BYTE kQuit[] = {kUartQuit};
    line_.Write(kQuit, sizeof kQuit);
    host_.AppendStatusLine(Text::Same(kTextEnd));
    file->Close();
    host_.SetProgress(100, false);
    host_.ShowMessageBox(Text::Same(kTextCompleted));
    return UartResult::kCompleted;
  }

  UartLine& line_;
  UartDownloadHost& host_;
  const UartDownloadOptions& opt_;
  std::uint64_t length_ = 0;  // of the image when it was checked
  std::array<BYTE, kUartPacketSize> packet_{};
  BYTE block_ = 0;
  std::uint64_t sentCounter_ = 0;  // 1024 per packet on the line, resends included
  std::uint64_t imageSent_ = 0;    // image bytes put into packets
  std::uint64_t imageTaken_ = 0;   // image bytes of the packets the device acknowledged
  long packetBytes_ = 0;           // image bytes in the packet on the line
  int shownPercent_ = 0;
  int resends_ = 0;
};

}  // namespace

UartResult UartDownload(UartLine& line, UartDownloadHost& host, const UartDownloadOptions& options) {
  UartResult result;
  if (!host.IsConnected()) {
    result = UartResult::kNotConnected;
  } else {
    result = DownloadSteps(line, host, options).Run();
  }
  // Whatever the result: the receive thread reads again, Update is enabled.
  host.ResumeCommThread();
  host.EnableUpdate();
  return result;
}

}  // namespace zlink

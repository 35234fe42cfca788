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

#include "platform/format.h"
#include "platform/input_file.h"
#include "update/download_image.h"

namespace {

using platform::Format;
using platform::Text;

// The image file, read with plain descriptors; closed on every path.
class ImageFile {
 public:
  ~ImageFile() { Close(); }
  // Regular files only: a folder or a device would read as an empty or
  // endless image.
  bool Open(const std::string& path) {
    Close();
    if (path.empty()) return false;
    struct stat st {};
    fd_ = platform::OpenRegularFile(path, &st);
    if (fd_ < 0) return false;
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
      n = ::pread(fd_, bytes, sizeof bytes, 0);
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
      ssize_t r = ::read(fd_, out + got, n - got);
      if (r < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      if (r == 0) break;
      got += static_cast<size_t>(r);
    }
    return static_cast<long>(got);
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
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

// The download on a connected port, up to its last box; the caller then
// gives the port back to the receive thread and enables Update.
UartResult RunSteps(UartLine& line, UartDownloadHost& host, const UartDownloadOptions& opt) {
  auto cancelled = [&] { return opt.cancel != nullptr && opt.cancel->load(); };
  auto fail = [&](const char* text, UartResult r) {
    const Text t = Text::Marked("UartDownload", text);
    host.AppendStatusLine(t);
    host.ShowMessageBox(t);
    return r;
  };
  // An image that is not whole: its reason as status line and box.
  auto cutShort = [&](const Text& why) {
    host.AppendStatusLine(why);
    host.ShowMessageBox(why);
    return UartResult::kCutShort;
  };
  // Cancelled by a front end that is going away: a status line, no box.
  auto stop = [&] {
    host.AppendStatusLine(Text::Marked("UartDownload", kTextCancelled));
    return UartResult::kCancelled;
  };

  // Progress bar to 0, repainted completely.
  host.SetProgress(0, true);

  // The image's length.
  std::string path = host.DownloadPath();
  if (path.empty()) return UartResult::kNoPath;
  std::uint64_t length = 0;
  Text why;
  {
    ImageFile probe;
    if (!probe.Open(path)) {
      host.ShowMessageBox(Text::Same(kTextFileOpenError));
      return UartResult::kFileOpenError;
    }
    if (!probe.Whole(&why)) return cutShort(why);
    length = probe.Length();
  }
  host.AppendStatusLine(Text::Same(Format("File Size: %" PRIu64 " bytes", length)));

  // Enter the device's update mode.
  static const BYTE kUpgrade[] = {'u', 'p', 'g', 'r', 'a', 'd', 'e', '\r'};
  line.Write(kUpgrade, sizeof kUpgrade);

  // Wait for 'C': at most 1,001 polls 1 ms apart; other bytes are dropped.
  BYTE rx = 0;
  for (int polls = 0;; ++polls) {
    if (rx == kUartStart) break;
    if (cancelled()) return stop();
    if (polls >= kUartStartPolls) {
      host.AppendStatusLine(Text::Same(kTextNoStart));
      return UartResult::kNoStartByte;
    }
    line.Read(&rx, 1);
    Sleep(1);
  }

  // The path is read again now.
  Sleep(100);
  host.AppendStatusLine(Text::Same(kTextStart));
  ImageFile file;
  if (!file.Open(host.DownloadPath())) {
    host.ShowMessageBox(Text::Same(kTextFileOpenError));
    return UartResult::kFileOpenError;
  }
  if (!file.Whole(&why)) return cutShort(why);

  // Packets.
  std::array<BYTE, kUartPacketSize> packet{};
  BYTE block = 0;
  bool notFirst = false;
  std::uint64_t sentCounter = 0;  // 1024 per packet on the line, resends included
  std::uint64_t imageSent = 0;    // image bytes put into packets
  std::uint64_t imageTaken = 0;   // image bytes of the packets the device acknowledged
  long packetBytes = 0;           // image bytes in the packet on the line
  int shownPercent = 0;
  int resends = 0;
  for (;;) {
    bool nak = false;
    if (notFirst) {
      // The answer to the previous packet, bounded in time.
      const DWORD transmitMs = line.TransmitTimeMs(kUartPacketSize);
      const Clock::time_point waitStart = Clock::now();
      const Clock::time_point deadline =
          waitStart + std::chrono::milliseconds(opt.answerTimeoutMs + transmitMs);
      // No answer can come before the packet is through: polls 1 ms apart
      // until shortly before that, then the line's finer look.
      const Clock::time_point closeLookFrom =
          waitStart + std::chrono::milliseconds(transmitMs > 3 ? transmitMs - 3 : 0);
      for (;;) {
        BYTE b = 0;
        if (line.Read(&b, 1) == 1 && (b == kUartAck || b == kUartNak)) {
          nak = (b == kUartNak);
          if (!nak) {
            imageTaken += static_cast<std::uint64_t>(packetBytes);
            host.PacketTaken(imageTaken, length);
          }
          break;
        }
        if (cancelled()) return stop();
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return fail(kTextNoAnswer, UartResult::kNoAnswer);
        if (now < closeLookFrom)
          Sleep(1);
        else
          line.WaitForInput(1);
      }
    } else {
      Sleep(700);
      if (cancelled()) return stop();
    }

    // The same packet again on NAK, else the next one.
    const bool resend = nak;
    if (resend) {
      if (resends >= opt.maxResends) return fail(kTextTooManyNaks, UartResult::kTooManyNaks);
      ++resends;
    } else {
      resends = 0;
      packet.fill(0x00);
      long n = file.ReadUpTo(packet.data() + 3, kUartDataSize);
      if (n < 0) {
        // A read error must not end the image early as if it were complete.
        host.ShowMessageBox(Text::Same(kTextFileOpenError));
        return UartResult::kFileOpenError;
      }
      if (n == 0) {
        // A file that shrank while it was sent: no EOT for part of an image.
        if (imageSent < file.DeclaredLength())
          return cutShort(update::CutShortText(file.Header(), imageSent));
        break;
      }
      packetBytes = n;
      imageSent += static_cast<std::uint64_t>(n);
      packet[0] = kUartStx;
      packet[1] = block;
      packet[2] = static_cast<BYTE>(255 - block);
      std::uint16_t crc = 0;
      for (int i = 0; i < kUartDataSize; ++i) crc = CrcUpdate(crc, packet[3 + i]);
      packet[kUartPacketSize - 2] = static_cast<BYTE>(crc >> 8);
      packet[kUartPacketSize - 1] = static_cast<BYTE>(crc & 0xFF);
    }

    // Counters and the progress bar by whole percentages (64-bit, so
    // no overflow for large images; never above 100).
    sentCounter += kUartDataSize;
    Sleep(1);
    const int percent = UartProgressPercent(sentCounter, length);
    if (percent > shownPercent) {
      shownPercent = percent;
      host.SetProgress(percent, false);
    }

    // The packet, its status line in place of the last one, the next block.
    line.Write(packet.data(), kUartPacketSize);
    if (notFirst) host.DeleteLastStatusLine();
    host.AppendStatusLine(Text::Same(Format("Download Size... %" PRIu64 " bytes", sentCounter)));
    host.PacketSent(std::min(imageSent, length), length);
    if (!resend) block = static_cast<BYTE>(block + 1);
    notFirst = true;
  }

  // End of the image, then leave update mode.
  static const BYTE kEnd[] = {kUartEot, 0x00};
  line.Write(kEnd, sizeof kEnd);
  Sleep(500);
  static const BYTE kQuit[] = {kUartQuit};
  line.Write(kQuit, sizeof kQuit);

  // Done: the last line, a full bar, the box.
  host.AppendStatusLine(Text::Same(kTextEnd));
  file.Close();
  host.SetProgress(100, false);
  host.ShowMessageBox(Text::Same(kTextCompleted));
  return UartResult::kCompleted;
}

}  // namespace

UartResult UartDownload(UartLine& line, UartDownloadHost& host, const UartDownloadOptions& options) {
  UartResult result;
  if (!host.IsConnected()) {
    result = UartResult::kNotConnected;
  } else {
    result = RunSteps(line, host, options);
  }
  // Whatever the result: the receive thread reads again, Update is enabled.
  host.ResumeCommThread();
  host.EnableUpdate();
  return result;
}

}  // namespace zlink

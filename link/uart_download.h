// UART download: sends one download image to the device over the serial
// line with the device's XMODEM-1K variant.
//
// The line protocol, as the device expects it:
//   host: "upgrade\r"                 device: 'C' (start byte, CRC mode)
//   host: 100 ms pause, 700 ms pause, then packets
//         STX, block, 255 - block, 1024 data bytes (0x00 fill), CRC-16 hi, lo
//         (block numbers start at 0 and wrap 255 -> 0; CRC-16/XMODEM over the
//         1024 data bytes)
//   device: ACK (0x06) or NAK (0x15) for each packet; a NAK makes the same
//         packet go out again
//   host: EOT 0x04 0x00, 500 ms pause, 'q' (leave update mode)
//
// The engine (UartDownload) is the body of the main window's download thread
// and of the command line's `send`; it talks to its front end through
// UartDownloadHost and to the port through UartLine. No Qt in here.
//
// Bounds the device cannot stretch: the start byte is looked for in at most
// 1,001 polls 1 ms apart ("Error..."); the answer to a packet is awaited at
// most kAnswerTimeoutMs (5 s) after the packet has had time to go out at the
// line's speed ("Error: no answer from the device"); one packet is sent again
// at most kMaxResends (10) times ("Error: too many NAKs"). Both end the
// download with that status line and a message box, and no EOT is sent: the
// device never takes a partial image for a complete one.
//
// Front ends:
//  - GUI: app/zentro_dlg_uart.h (StartUartDownload and UartDownloadJob::Wait
//    for the update run, UartDownloadThread; OnConnect).
//  - Headless: SendImageOverUart below (opens the port like Connect, keeps the
//    receive thread suspended for the transfer, closes the port), and
//    SendImageOverOpenUart for a port that is already open.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/text.h"
#include "platform/win.h"

class CComm;

// One step of CRC-16/XMODEM (poly 0x1021, init 0, no reflection, no final
// XOR), the byte-wise form the device uses.
std::uint16_t CrcUpdate(std::uint16_t crc, std::uint8_t b);

namespace zlink {

constexpr BYTE kUartStx = 0x02;
constexpr BYTE kUartEot = 0x04;
constexpr BYTE kUartAck = 0x06;
constexpr BYTE kUartNak = 0x15;
constexpr BYTE kUartStart = 'C';
constexpr BYTE kUartQuit = 'q';
constexpr int kUartDataSize = 1024;
constexpr int kUartPacketSize = kUartDataSize + 5;  // 1029
constexpr int kUartStartPolls = 1001;

constexpr DWORD kAnswerTimeoutMs = 5000;
constexpr int kMaxResends = 10;

// Status lines and message box texts of the download, as written. The
// first five read the same in every language; the last three are marked
// for translation in the context "UartDownload".
inline constexpr const char* kTextFileOpenError = "File Open Error!";
inline constexpr const char* kTextNoStart = "Error...";
inline constexpr const char* kTextStart = "Code Download Start...";
inline constexpr const char* kTextEnd = "Code Download End...";
inline constexpr const char* kTextCompleted = "File Transfer is completed!";
inline constexpr const char* kTextNoAnswer =
    QT_TRANSLATE_NOOP("UartDownload", "Error: no answer from the device");
inline constexpr const char* kTextTooManyNaks = QT_TRANSLATE_NOOP("UartDownload", "Error: too many NAKs");
inline constexpr const char* kTextCancelled = QT_TRANSLATE_NOOP("UartDownload", "Error: download cancelled");

// How a download ended. Only kCompleted means the image reached the device.
enum class UartResult {
  kCompleted,
  kNotConnected,   // the port was not connected (Connect)
  kNoPath,         // the download path is empty
  kFileOpenError,  // the image could not be opened (before or after 'C')
  kNoStartByte,    // no 'C' within the poll limit
  kNoAnswer,       // no ACK/NAK within kAnswerTimeoutMs
  kTooManyNaks,    // one packet NAKed more than kMaxResends times
  kCancelled,      // the front end asked it to stop (window going away)
  kCutShort,       // the file does not hold the payload its header declares: not sent
                   // (refused before "upgrade", or no EOT when it shrank meanwhile)
};
platform::Text UartResultText(UartResult r);

// Bytes to and from the device. Read returns what is waiting now (at most
// max, 0 when nothing is waiting); Write queues the bytes.
class UartLine {
 public:
  virtual ~UartLine() = default;
  virtual int Read(BYTE* buffer, int max) = 0;
  virtual int Write(const BYTE* data, int count) = 0;
  // Waits until a byte may be waiting, at most ms. The default just sleeps;
  // a line with a descriptor wakes as soon as input arrives.
  virtual void WaitForInput(DWORD ms) { Sleep(ms); }
  // How long count bytes take on the wire (0 when unknown). The answer
  // bound starts after the packet has had time to go out.
  virtual DWORD TransmitTimeMs(int count) const { return 0; }
};

// The serial port object of the main window as a UartLine (its receive
// thread is suspended while a download runs, so nobody else takes the
// device's bytes).
class CommLine : public UartLine {
 public:
  explicit CommLine(CComm& comm) : comm_(comm) {}
  int Read(BYTE* buffer, int max) override;
  int Write(const BYTE* data, int count) override;
  // 10 bits a byte at the port's speed.
  DWORD TransmitTimeMs(int count) const override;
  // The port offers no wait for input without taking it, so this looks
  // again in steps of 200 us: the answer is seen within about 0.2 ms.
  void WaitForInput(DWORD ms) override;

 private:
  CComm& comm_;
};

// What the download needs of its front end (the main window, the command
// line). Called on the download's thread; a GUI host forwards every call to
// the UI thread as a sent message.
class UartDownloadHost {
 public:
  virtual ~UartDownloadHost() = default;
  virtual bool IsConnected() = 0;
  // Read when the download starts and again after the device's 'C'.
  virtual std::string DownloadPath() = 0;
  virtual void AppendStatusLine(const platform::Text& text) = 0;
  virtual void DeleteLastStatusLine() = 0;
  // Progress bar 0..100; repaintAll: invalidate with background erase.
  virtual void SetProgress(int pos, bool repaintAll) = 0;
  virtual void ShowMessageBox(const platform::Text& text) = 0;
  virtual void ResumeCommThread() = 0;
  virtual void EnableUpdate() = 0;
  // After each packet went out: image bytes sent so far (at most the file
  // length; the same packet sent again counts once) and the file length.
  virtual void PacketSent(std::uint64_t sentBytes, std::uint64_t fileLength) {}
  // After each ACK: image bytes the device has taken (acknowledged) so far
  // and the file length. A download that ends short has taken exactly these.
  virtual void PacketTaken(std::uint64_t takenBytes, std::uint64_t fileLength) {}
};

struct UartDownloadOptions {
  DWORD answerTimeoutMs = kAnswerTimeoutMs;
  int maxResends = kMaxResends;
  // Set by the front end to stop the download at the next wait (e.g. when
  // its window goes away). Nothing more is sent to the device then.
  const std::atomic<bool>* cancel = nullptr;
};

// The progress bar position after a packet: sentCounter (1024 for every
// packet on the line, resends included) * 100 / fileLength in 64 bits, so
// images beyond 41,943 packets do not wrap around; at most 100 (the zero
// fill of the last packet would pass it); 0 for an empty file.
int UartProgressPercent(std::uint64_t sentCounter, std::uint64_t fileLength);

// The download thread's body, start to end. Ends every path, except a port
// that was not connected, by resuming the serial receive thread and enabling
// Update; the not-connected path enables Update and resumes the receive
// thread as well (resuming a thread that was not suspended is harmless).
UartResult UartDownload(UartLine& line, UartDownloadHost& host, const UartDownloadOptions& options = {});

// ---------------------------------------------------------------- headless

struct UartProgressInfo {
  std::uint64_t sentBytes = 0;   // image bytes sent so far
  std::uint64_t takenBytes = 0;  // image bytes the device acknowledged so far
  std::uint64_t fileLength = 0;  // image length
  int percent = 0;               // 0..100
  double bytesPerSecond = 0;     // since the first packet
};

// Progress of a headless download. All calls on the calling thread.
class UartProgress {
 public:
  virtual ~UartProgress() = default;
  // A status line of the download. replacesLast: the line takes the place
  // of the previous one (the "Download Size... N bytes" line after each
  // packet), as in the window's status list.
  virtual void StatusLine(const platform::Text& text, bool replacesLast) {}
  virtual void Progress(const UartProgressInfo& info) {}
  // Texts the GUI would show in a message box ("File Transfer is
  // completed!", "File Open Error!", the bound errors).
  virtual void Message(const platform::Text& text) {}
};

// Opens COM<comPort> (SetParams(port & 0xFF, baud, 8, 0, 0), InitOverlapped,
// Open, as Connect does), suspends its receive thread, sends the image,
// resumes the receive thread and closes the port. True only when the
// transfer completed; otherwise *error says why (e.g. "cannot open COM7",
// "Error: no answer from the device"), and for a transfer that ended after
// its first packet also how much the device took (UartTakenText).
// progress may be null.
//
// The text of a download that ended short after its first packet: why,
// and the image bytes the device acknowledged of how many.
platform::Text UartTakenText(const platform::Text& why, std::uint64_t takenBytes, std::uint64_t fileLength);
bool SendImageOverUart(int comPort, DWORD baud, const std::string& path, UartProgress* progress,
                       platform::Text* error, const UartDownloadOptions& options = {});

// The same on a port the caller opened already (its running flag set):
// suspends the receive thread, sends, resumes. The port stays open.
bool SendImageOverOpenUart(CComm& comm, const std::string& path, UartProgress* progress,
                           platform::Text* error, const UartDownloadOptions& options = {});

}  // namespace zlink

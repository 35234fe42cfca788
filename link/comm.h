// CComm: the COM port, on a POSIX terminal device, with its receive thread.
//
// Use from the main window (all on the UI thread):
//   comm.SetParams(port, 115200, 8, ONESTOPBIT, NOPARITY);
//   comm.InitOverlapped();
//   platform::Text why;
//   if (!comm.Open(&why)) ... "Fail connect!" and why
//   comm.SetNotifyWindow(window);
//   ... Write()/Read() (the UART download, while g_pCommThread is suspended)
//   comm.Close();
//
// The port "COMn" is looked up with platform::ResolveComPort (see
// platform/serial_ports.h). Open takes the device for exclusive use
// (TIOCEXCL and an flock that a second opener, even root, cannot take),
// sets raw 8-bit mode with the stored speed, parity and stop bits, no flow
// control, DTR and RTS on, purges both directions and starts the receive
// thread CommThreadProc.
//
// Receive thread: it waits (poll) for received characters or for Close.
// Each burst is read in chunks of up to 80 bytes; every non-empty chunk is
// turned into text (line feed -> CR LF, a terminating zero counted in
// m_nTextLength) in m_szText, and WM_COMM_TEXT is sent to the notify window,
// which reads m_szText/m_nTextLength while the thread waits for the send to
// return. Then m_nTextLength goes back to 0.
//
// Suspending (g_pCommThread->SuspendThread()) makes the thread stop reading:
// the thread holds a lock around each read and checks the suspension under
// it, and SuspendThread takes the same lock, so once it has returned the
// thread takes no further byte from the port until ResumeThread. A chunk
// read before the suspension may still be delivered to the window.
//
// Close and the receive thread. The thread may be blocked in the synchronous
// send of WM_COMM_TEXT to the very thread that calls Close (the UI thread),
// which cannot answer the send while it is inside Close. So Close joins the
// thread only when it is not waiting for the window; otherwise it leaves the
// thread waiting. All the thread shares with the object afterwards is kept
// alive by shared ownership, and a thread that finds itself stopped after
// its send returns exits without touching the object again. The port itself
// is closed at once either way (exclusive use ends with Close). A later Open
// starts a new thread, which delivers no text until an older thread's send
// has been answered, so the window never sees the two mixed. The destructor
// joins every thread left over in the same way; only a thread still waiting
// for an attached window at that moment is detached, since joining it could
// never finish when the destructor runs on the window's thread (the window
// that embeds the CComm detaches before its members go, which answers such a
// send with 0 at once).
//
// Write queues every byte without waiting for transmission: what the device
// driver does not take at once is handed to a small writer thread, which
// continues it in order as the line drains. Read returns at once with what
// is waiting. Read/Write errors are not reported (a failed read delivers 0).
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/message_loop.h"
#include "platform/text.h"
#include "platform/win.h"

// Sent (synchronously) to the notify window when received text waits in
// m_szText. wParam 0, lParam 0.
constexpr UINT WM_COMM_TEXT = WM_USER + 1;

// Stop-bit codes of SetParams. 1.5 stop bits do not exist on this platform
// and are sent as 2.
constexpr BYTE ONESTOPBIT = 0;
constexpr BYTE ONE5STOPBITS = 1;
constexpr BYTE TWOSTOPBITS = 2;
// Parity codes of SetParams.
constexpr BYTE NOPARITY = 0;
constexpr BYTE ODDPARITY = 1;
constexpr BYTE EVENPARITY = 2;
constexpr BYTE MARKPARITY = 3;
constexpr BYTE SPACEPARITY = 4;

// Received data is read and forwarded in chunks of this many bytes.
constexpr int kCommChunkSize = 80;
// A chunk of line feeds only, each expanded to CR LF, plus the zero.
constexpr int kCommTextSize = 2 * kCommChunkSize + 1;

// g_pCommThread: the receive thread of the port opened last. Suspend/resume
// counts like a thread's suspend count; both are harmless when no receive
// thread runs (they return 0 and change nothing). Any thread may call them.
class CCommThread {
 public:
  // Returns the previous suspend count. When it returns, the receive thread
  // is outside any read and takes no byte until resumed.
  DWORD SuspendThread();
  // Returns the previous suspend count; at 0 the thread reads again.
  DWORD ResumeThread();
  // Current suspend count of the receive thread (0 when none runs).
  DWORD SuspendCount() const;
};
extern CCommThread* const g_pCommThread;

struct termios;
namespace zlink {
// The line settings of CComm::Configure on top of *t (raw 8-bit binary mode,
// no flow control, reads that never wait). False, with *t unusable, for a
// speed, character size, stop-bit or parity code the line cannot do.
bool FillLineSettings(struct termios* t, DWORD baud, BYTE byteSize, BYTE stopBits, BYTE parity);
// True for a speed in bit/s that the line can be set to.
bool IsLineSpeed(DWORD baud);
}  // namespace zlink

struct CommThreadParam;  // made by CComm::Open, owned by the thread
// The receive thread's body. param is a CommThreadParam*; null gives
// 0xFFFFFFFF. Returns 1 when the port was closed.
UINT CommThreadProc(void* param);

class CComm {
 public:
  CComm();
  ~CComm();
  CComm(const CComm&) = delete;
  CComm& operator=(const CComm&) = delete;

  void SetNotifyWindow(HWND wnd);
  // Stores the settings; touches no port.
  void SetParams(BYTE port, DWORD baud, BYTE byteSize, BYTE stopBits, BYTE parity);
  // Nothing to prepare on this platform (reads and writes never block);
  // kept for the calling order. Returns 1.
  int InitOverlapped();
  // Opens "COM<port>", configures it, starts the receive thread. Nonzero on
  // success; 0 leaves the object closed, and *why (when given) gets a
  // one-line reason that names the port and the cause: already open, no
  // port of that name, the device cannot be opened (with the system's
  // reason), in use by another program, not a serial line, settings the line
  // cannot do or refused, or the receive thread could not start. Showing it
  // is up to the caller ("Fail connect!" in the window).
  int Open(platform::Text* why = nullptr);
  // Applies the stored settings to the open port: nonzero on success, 0 for
  // a closed port, a speed or byte size the line cannot do, or a refusal;
  // *why (when given) then gets the cause, naming the port.
  int Configure(platform::Text* why = nullptr);
  // Reads up to max bytes that are waiting, without waiting. Returns the
  // count (0 when nothing waits; then m_nLastRead is left as it was).
  int Read(BYTE* buffer, int max);
  // Queues count bytes for sending and returns 1 at once.
  int Write(const BYTE* data, int count);
  // Stops the receive thread, clears DTR, purges both directions, closes
  // the port. Returns 1 (also when nothing was open).
  int Close();
  // Turns the last m_nLastRead bytes of chunk into text and sends
  // WM_COMM_TEXT (in pieces of at most kCommChunkSize bytes).
  void AppendReceived(const BYTE* chunk);

  // Not in the original interface; for the command line and the tests.
  bool IsOpen() const;
  DWORD BaudRate() const { return m_dwBaudRate; }
  const std::string& DevicePath() const { return m_strDevice; }
  // Waits at most timeoutMs for every written byte to leave the queue and
  // the driver's output buffer. True when everything went out.
  bool WaitWriteDone(DWORD timeoutMs);
  // Id of the current receive thread (a default id when none runs).
  std::thread::id ReceiveThreadId() const;
  // True while a receive thread of this object waits for the window to
  // answer WM_COMM_TEXT.
  bool IsDelivering() const;

  // For the window (read in the WM_COMM_TEXT handler).
  int m_bRunning = 0;                 // 1 while open and the receive loop is to run
  char m_szText[kCommTextSize] = {};  // last chunk as text, zero-terminated
  int m_nTextLength = 0;              // bytes in m_szText, terminator included
  int m_nLastRead = 0;                // count of the most recent read that found data

  struct Core;  // shared with the receive threads
  struct Run;   // one Open ... Close

 private:
  friend UINT CommThreadProc(void* param);
  // Text conversion and the send; run == nullptr outside the receive
  // thread. False when the thread was stopped meanwhile (then the object
  // must not be touched any more).
  bool Deliver(const BYTE* chunk, int count, Run* run);
  void StopWriter();
  void WriterLoop(std::shared_ptr<Run> run);
  void ReapThreads(bool final);

  HANDLE m_hComm = INVALID_HANDLE_VALUE;
  std::atomic<HWND> m_hNotifyWnd{nullptr};
  BYTE m_bPort = 0;
  BYTE m_bByteSize = 8;
  BYTE m_bParity = NOPARITY;
  BYTE m_bStopBits = ONESTOPBIT;
  DWORD m_dwBaudRate = 0;
  std::string m_strDevice;

  std::shared_ptr<Core> m_core;
  std::shared_ptr<Run> m_run;  // the current run (null when closed)
  std::thread m_thread;        // its receive thread
  struct Leftover {
    std::thread thread;
    std::shared_ptr<Run> run;
  };
  std::vector<Leftover> m_leftovers;  // threads Close could not join

  mutable std::shared_mutex m_ioMu;   // Read/Write (shared) against Close (exclusive)
  std::mutex m_writeMu;               // the write queue and the writer
  std::condition_variable m_writeCv;  // the writer waits here for queued bytes
  std::shared_ptr<Run> m_writeRun;    // the run the writer serves
  std::vector<BYTE> m_writeQueue;
  size_t m_writeHead = 0;
  std::thread m_writer;
};

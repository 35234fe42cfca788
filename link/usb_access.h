// USB access through the device maker's library ZorvexUSB.dll
// (libZorvexUSB.so here), loaded at run time. The library offers two
// procedures:
//   open_dev()            a handle while a device is attached, else -1; the
//                         caller closes it at once (presence only);
//   open_file(pipeName)   a handle of the pipe "PIPE00" (host to device) or
//                         "PIPE01" (device to host), or -1.
// Handles are file descriptors used with ReadFile/WriteFile/CloseHandle.
// Both return intptr_t, as the library documents them; a handle is a file
// descriptor (0 to INT_MAX), and any other value means no handle.
// A library or procedure that cannot be found counts as an absent device or
// a pipe that did not open.
//
// On top of them: the presence poll of the main window (timer 1), the Read
// USB text stream and the device handshake that proves, before every USB
// download, that the device belongs to the selected variant.
//
// No Qt here; the main window wraps these in its handlers.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/library.h"
#include "platform/message_loop.h"
#include "platform/text.h"
#include "platform/win.h"

// Module handle of ZorvexUSB.dll: loaded by the main window when it
// initialises, released by its Exit button; null when not loaded. The Read
// USB reader thread falls back to it, hence atomic.
extern std::atomic<platform::HMODULE> g_hUsbLib;
// The main window, receiver of WM_MAIN_NOTIFY; null when there is none
// (the command line). Set at the end of the main window's initialisation
// and cleared before the window goes away; worker threads read it (the USB
// transfer thread posts to it), hence atomic.
extern std::atomic<HWND> g_hMainWnd;
// Handshake result: 1 at start; 1 after a passed handshake, 0 after a failed
// one. A USB download that does not go through (pipe not opened, image not
// loaded, transfer incomplete) also leaves it at 0, so that whoever reports
// the step by this flag never reports an image that was not sent.
extern std::atomic<std::int32_t> g_bDeviceOk;
// The handshake buffers: the request (reused for the answer after a passed
// check) and the reply.
extern std::uint8_t g_abHandshakeRequest[64];
extern std::uint8_t g_abHandshakeReply[64];

namespace zlink {

// WM_USER+2, posted to the main window: wParam 0 enables (lParam != 0) or
// disables (lParam 0) the Update button; wParam 1 carries a zero-terminated
// text allocated with malloc, which the receiver frees.
constexpr UINT WM_MAIN_NOTIFY = WM_USER + 2;

constexpr const char* kUsbLibraryName = "ZorvexUSB.dll";
constexpr const char* kPipeOut = "PIPE00";
constexpr const char* kPipeIn = "PIPE01";

// Presence poll: timer 1, first tick 100 ms after the window initialised,
// then every 1000 ms while present and every 800 ms while absent.
constexpr UINT kUsbPollTimerId = 1;
constexpr DWORD kUsbPollFirstMs = 100;
constexpr DWORD kUsbPollPresentMs = 1000;
constexpr DWORD kUsbPollAbsentMs = 800;
inline DWORD UsbPollPeriod(bool present) { return present ? kUsbPollPresentMs : kUsbPollAbsentMs; }

// User texts, as written. The Chinese ones and the caption "Error" are
// marked for translation in the context "UsbAccess"
// (platform::translate("UsbAccess", ...)); "Can't open USB device." reads the
// same in every language.
extern const char* const kTextUsbConnected;     // "USB连接状态: 成功"
extern const char* const kTextUsbDisconnected;  // "USB连接状态: 失败"
extern const char* const kTextCantOpenUsb;      // "Can't open USB device.\n"
extern const char* const kTextErrorCaption;     // "Error"
extern const char* const kTextDeviceError;      // "电子狗设备错误！\n"
// The caption of the USB boxes: kTextErrorCaption in the user's language.
std::string ErrorCaption();

// The library's procedures in a module; -1 when the module is null or the
// procedure is missing.
HANDLE UsbOpenDev(platform::HMODULE lib);
HANDLE UsbOpenFile(platform::HMODULE lib, const char* pipeName);

// A load of the library held for a scope (loads are counted, so this never
// unloads the main window's own load).
class UsbLibrary {
 public:
  UsbLibrary();
  ~UsbLibrary();
  UsbLibrary(const UsbLibrary&) = delete;
  UsbLibrary& operator=(const UsbLibrary&) = delete;
  platform::HMODULE Module() const { return module_; }
  bool Loaded() const { return module_ != nullptr; }
  HANDLE OpenFile(const char* pipeName) const { return UsbOpenFile(module_, pipeName); }

 private:
  platform::HMODULE module_;
};

// One tick of the presence poll through g_hUsbLib: open_dev, closing the
// handle at once. True when the device is attached.
bool UsbPollPresent();
// Presence for front ends without a main window: through g_hUsbLib when it
// is loaded, else through a load of the library for the check.
bool UsbDevicePresent();

// A station's hold on the device it has just updated, so that it sees the
// device go even when another is plugged in before its next look. Take
// calls open_dev and keeps the handle instead of closing it at once: the
// library's handles are file descriptors, and a device that goes away
// closes them (the stand-in closes every connection when unplugged; a
// device handle reports an error once its device is gone), so Left() sees
// the hang-up without a library call, however soon a device is back.
// With a library whose presence handle never reports its device's end,
// only the next presence check (open_dev) tells, and a device swapped
// between two checks is not seen.
//
// Not thread-safe: one thread at a time (the station's calls are in turn).
class UsbDeviceHold {
 public:
  UsbDeviceHold() = default;
  ~UsbDeviceHold() { Release(); }
  UsbDeviceHold(const UsbDeviceHold&) = delete;
  UsbDeviceHold& operator=(const UsbDeviceHold&) = delete;

  // open_dev through lib: true when a device is attached; its handle is
  // then held (one held already is kept). False without a device, and
  // then nothing is held.
  bool Take(platform::HMODULE lib);
  // The held handle reports that its device went away (a hang-up, an
  // error or the end of its stream). False while nothing is held.
  bool Left() const;
  // Closes the held handle.
  void Release();
  bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// The presence poll's library call on a thread of its own, so that a
// library that takes its time (the stand-in waits up to a second for a
// device that does not answer) neither freezes the window nor holds up its
// closing. The front end's timer asks for a check (Request); the thread
// calls open_dev through g_hUsbLib (UsbPollPresent) and hands the answer to
// onResult, on the poll thread, until Stop.
//
// Stop() returns at once: a thread waiting for a request is woken and
// joined; a thread inside the library is left to return from it on its
// own. Such a thread calls nothing of its owner afterwards (onResult is
// called only under the lock that Stop takes, and never after Stop), and
// it holds a load of the library of its own, so the procedure it is in
// stays mapped whatever the window's Exit releases.
class UsbPresencePoll {
 public:
  UsbPresencePoll() = default;
  ~UsbPresencePoll() { Stop(); }
  UsbPresencePoll(const UsbPresencePoll&) = delete;
  UsbPresencePoll& operator=(const UsbPresencePoll&) = delete;

  // Starts the thread; false when it runs already or was stopped.
  bool Start(std::function<void(bool present)> onResult);
  // Asks for one check. A request while one is waiting or in progress is
  // the same request.
  void Request();
  // Ends the poll without waiting for a library call in progress.
  void Stop();
  // True while the thread is inside the library call.
  bool Checking() const;
  // Poll threads of the process that have not ended yet, also those left
  // inside the library by Stop.
  static int ThreadsRunning();

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

// Start of Read USB: opens "PIPE00" through g_hUsbLib, writes the start byte
// '@' and closes the pipe again. False when the pipe did not open (the caller
// shows kTextCantOpenUsb).
bool UsbStartReadStream();

// The body of the Read USB reader thread: opens "PIPE01" and, while
// keepReading() holds, reads up to 64 bytes at a time and hands each packet
// as a malloc'ed zero-terminated text to deliver (which takes ownership). A
// failed or empty read is retried after a short pause. Waits are bounded
// (keepReading is checked at least every 100 ms). Closes the pipe at the end.
void UsbReadLoop(const std::function<bool()>& keepReading, const std::function<void(char* text)>& deliver);

// Runs UsbReadLoop on a thread of its own. Stop() ends the loop and joins;
// the destructor stops too. deliver and onEnd run on the reader thread; onEnd
// runs once when the loop has ended (for the reader running flag).
class UsbReader {
 public:
  UsbReader() = default;
  ~UsbReader() { Stop(); }
  UsbReader(const UsbReader&) = delete;
  UsbReader& operator=(const UsbReader&) = delete;

  // False when a reader is still running.
  bool Start(std::function<bool()> keepReading, std::function<void(char*)> deliver,
             std::function<void()> onEnd);
  bool Running() const { return running_.load(); }
  void Stop();

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
};

// Bound on the wait for the device's handshake reply.
constexpr int kHandshakeReplyTimeoutMs = 5000;

// The device handshake on an open "PIPE00": selects the variant's identity
// strings, opens "PIPE01", sends a request with fresh random bytes, checks
// the reply against the reference identity and, when it matches, writes the
// answer. Sets g_bDeviceOk (1 passed, 0 failed) and closes "PIPE01" on every
// path. It shows no box: on failure *box (when given) gets the text of the
// one its front end shows, kTextDeviceError, or MissingKeysText() when no
// keys are installed (then the device is not touched).
bool DeviceHandshake(HANDLE pipe00, unsigned variant, platform::Text* box = nullptr);

}  // namespace zlink

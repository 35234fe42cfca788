// Window messages between threads, independent of any GUI toolkit.
//
// A MessageLoop is the queue of one thread (the UI thread). A MessageWindow
// is anything that receives messages on that thread: Post() queues and never
// waits; Send() runs WindowProc on the loop thread and the caller waits for
// its result (directly when called on the loop thread). Once a window is
// detached (destroyed), pending and later sends return 0 at once and posts
// are dropped (see SetDroppedPostHandler), so a worker never blocks on a window
// that went away.
//
// A window handle (HWND) is the window's address, but SendMessage and
// PostMessage use it only after finding it among the live windows: a handle
// of a window that has been destroyed (or of nothing) gets 0 / FALSE, and a
// post to it is dropped, whenever the call comes.
//
// The Qt front end installs a loop bound to the Qt event loop; the command
// line and the engine tests use PlainMessageLoop.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/win.h"

namespace platform {

class MessageLoop {
 public:
  virtual ~MessageLoop() = default;
  // Runs task on the loop thread later. Thread-safe.
  virtual void Schedule(std::function<void()> task) = 0;
  virtual bool OnLoopThread() const = 0;
  // Processes messages for at least ms milliseconds, ending with the first
  // message handled after ms have passed or, when none comes, at ms.
  virtual void PumpFor(DWORD ms) = 0;
  // Handles everything queued now without waiting.
  virtual void ProcessPending() = 0;
  // Calls fn on the loop thread every ms milliseconds until stopped.
  // Returns an id > 0. Only from the loop thread.
  virtual int StartTimer(DWORD ms, std::function<void()> fn) = 0;
  virtual void StopTimer(int id) = 0;

  // The process's UI loop (set by the front end at start).
  static MessageLoop* Current();
  static void SetCurrent(MessageLoop* loop);
};

// A loop on the thread that constructs it, driven by PumpFor/RunUntil.
class PlainMessageLoop : public MessageLoop {
 public:
  PlainMessageLoop();
  ~PlainMessageLoop() override;
  void Schedule(std::function<void()> task) override;
  bool OnLoopThread() const override;
  void PumpFor(DWORD ms) override;
  void ProcessPending() override;
  int StartTimer(DWORD ms, std::function<void()> fn) override;
  void StopTimer(int id) override;
  // Pumps until pred() is true or timeoutMs passed; returns pred().
  bool RunUntil(const std::function<bool()>& pred, DWORD timeoutMs);

 private:
  using Clock = std::chrono::steady_clock;
  bool RunOne(Clock::time_point deadline);  // false when the deadline passed
  struct TimerEntry {
    DWORD period;
    Clock::time_point due;
    std::function<void()> fn;
  };
  std::thread::id owner_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
  std::map<int, TimerEntry> timers_;
  int nextTimer_ = 1;
};

// A posted message that reached no window (it was detached first) goes to
// this handler, the place to free heap text that the message carries.
void SetDroppedPostHandler(std::function<void(UINT, WPARAM, LPARAM)> handler);
void DropPost(UINT msg, WPARAM wParam, LPARAM lParam);

class MessageWindow {
 public:
  explicit MessageWindow(MessageLoop* loop = nullptr);  // nullptr: Current()
  virtual ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  // Runs on the loop thread.
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
  LRESULT Send(UINT msg, WPARAM wParam, LPARAM lParam);
  bool Post(UINT msg, WPARAM wParam, LPARAM lParam);

  // Timers with ids: WM_TIMER with wParam = id reaches WindowProc.
  // Setting an id again re-arms it with the new period.
  void SetTimer(UINT id, DWORD ms);
  void KillTimer(UINT id);

  // Ends delivery (see above) and takes the window off the live windows.
  // Derived destructors call it first; calling it twice is harmless.
  void Detach();
  bool IsAttached() const;
  MessageLoop* Loop() const { return loop_; }

  // Whether wnd is a live window (constructed and not yet detached).
  static bool IsWindow(const MessageWindow* wnd);
  // SendMessage and PostMessage: through the live windows (see above).
  static LRESULT SendToHandle(const MessageWindow* wnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static bool PostToHandle(const MessageWindow* wnd, UINT msg, WPARAM wParam, LPARAM lParam);

  struct State;

 private:
  static std::shared_ptr<State> Find(const MessageWindow* wnd);
  static LRESULT SendTo(const std::shared_ptr<State>& state, UINT msg, WPARAM wParam, LPARAM lParam);
  static bool PostTo(const std::shared_ptr<State>& state, UINT msg, WPARAM wParam, LPARAM lParam);

  MessageLoop* loop_;
  std::shared_ptr<State> state_;
  std::map<UINT, int> timers_;
};

}  // namespace platform

using HWND = platform::MessageWindow*;

// Win32-style calls; a null window, or one that is not (or no longer) a
// live window, gives 0 / FALSE (a post to it is dropped).
LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
inline BOOL IsWindow(HWND wnd) { return platform::MessageWindow::IsWindow(wnd) ? 1 : 0; }

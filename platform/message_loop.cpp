/*
 * Carries messages and callbacks to the thread of one loop, and lets a window vanish while others
 * still hold its handle. PlainMessageLoop keeps tasks and timers under one mutex and runs each
 * after releasing it. A window shares a State with its queued messages, so a late message checks
 * attached there instead of touching a destroyed window. Calls by handle go through the
 * live-window table to that State, then to SendTo or PostTo. Where locks nest, a State's mutex is
 * taken first and the loop's second.
 */
#include "platform/message_loop.h"

#include <atomic>
#include <set>
#include <unordered_map>

namespace platform {

namespace {
std::atomic<MessageLoop*> g_current{nullptr};
std::mutex g_dropMu;
std::function<void(UINT, WPARAM, LPARAM)> g_dropHandler;
}  // namespace

void SetDroppedPostHandler(std::function<void(UINT, WPARAM, LPARAM)> handler) {
  std::lock_guard<std::mutex> lock(g_dropMu);
  g_dropHandler = std::move(handler);
}

void DropPost(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The handler is copied out and called without the lock, so it may itself call DropPost or
  // SetDroppedPostHandler.
  std::function<void(UINT, WPARAM, LPARAM)> handler;
  {
    std::lock_guard<std::mutex> lock(g_dropMu);
    handler = g_dropHandler;
  }
  if (handler) handler(msg, wParam, lParam);
}

MessageLoop* MessageLoop::Current() { return g_current.load(); }
void MessageLoop::SetCurrent(MessageLoop* loop) { g_current.store(loop); }

// ---------------------------------------------------------------- plain loop

PlainMessageLoop::PlainMessageLoop() : owner_(std::this_thread::get_id()) {}
PlainMessageLoop::~PlainMessageLoop() {
  if (Current() == this) SetCurrent(nullptr);
}

void PlainMessageLoop::Schedule(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    tasks_.push_back(std::move(task));
  }
  cv_.notify_all();
}

bool PlainMessageLoop::OnLoopThread() const { return std::this_thread::get_id() == owner_; }

// Runs at most one callback: a due timer first, else the oldest task. The deadline is checked
// after both, so a call whose deadline has already passed still runs something that is ready.
bool PlainMessageLoop::RunOne(Clock::time_point deadline) {
  std::function<void()> task;
  {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      auto now = Clock::now();
      // Due timer first.
      for (auto& [id, t] : timers_) {
        if (t.due <= now) {
          // The next due time counts from now, so missed ticks are not made up: a 100 ms timer due
          // at 100 and seen at 350 fires once and is next due at 450.
          t.due = now + std::chrono::milliseconds(t.period);
          // A copy, because the callback may stop its own timer and so erase the entry.
          task = t.fn;
          break;
        }
      }
      if (task) break;
      if (!tasks_.empty()) {
        task = std::move(tasks_.front());
        tasks_.pop_front();
        break;
      }
      if (now >= deadline) return false;
      // Sleeps until the deadline or the earliest timer, whichever comes first; Schedule can wake
      // it sooner.
      auto wake = deadline;
      for (auto& [id, t] : timers_) wake = std::min(wake, t.due);
      cv_.wait_until(lock, wake);
    }
  }
  task();
  return true;
}

void PlainMessageLoop::PumpFor(DWORD ms) {
  auto start = Clock::now();
  auto deadline = start + std::chrono::milliseconds(ms);
  while (RunOne(deadline)) {
    if (Clock::now() >= deadline) break;
  }
}

// Takes one task at a time until the queue is empty, so tasks queued by those it runs are handled
// too. Timers are left alone.
void PlainMessageLoop::ProcessPending() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

bool PlainMessageLoop::RunUntil(const std::function<bool()>& pred, DWORD timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!pred()) {
    // pred may turn true without any task being queued, so a wait is cut to 20 ms before it is
    // asked again.
    auto slice = std::min(deadline, Clock::now() + std::chrono::milliseconds(20));
    RunOne(slice);
    if (Clock::now() >= deadline) return pred();
  }
  return true;
}

int PlainMessageLoop::StartTimer(DWORD ms, std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(mu_);
  int id = nextTimer_++;
  timers_[id] = TimerEntry{ms, Clock::now() + std::chrono::milliseconds(ms), std::move(fn)};
  return id;
}

void PlainMessageLoop::StopTimer(int id) {
  std::lock_guard<std::mutex> lock(mu_);
  timers_.erase(id);
}

// ------------------------------------------------------------ message window

struct PendingSend {
  bool done = false;
  LRESULT result = 0;
};

// Outlives the window, since senders and queued tasks hold it by shared_ptr. mu guards attached,
// wnd and pending; loop is set in the window's constructor and then only read, so SendTo may read
// it before locking.
struct MessageWindow::State {
  std::mutex mu;
  std::condition_variable cv;
  bool attached = true;
  MessageWindow* wnd = nullptr;
  MessageLoop* loop = nullptr;
  std::set<std::shared_ptr<PendingSend>> pending;
};

namespace {
// The live windows: a handle is used only after it was found here, so a
// message to a window that has gone away (or to anything that never was a
// window) reaches nothing, whenever it is sent.
std::mutex g_windowsMu;
std::unordered_map<const MessageWindow*, std::shared_ptr<MessageWindow::State>> g_windows;
}  // namespace

std::shared_ptr<MessageWindow::State> MessageWindow::Find(const MessageWindow* wnd) {
  std::lock_guard<std::mutex> lock(g_windowsMu);
  auto it = g_windows.find(wnd);
  return it == g_windows.end() ? nullptr : it->second;
}

bool MessageWindow::IsWindow(const MessageWindow* wnd) { return wnd && Find(wnd) != nullptr; }

MessageWindow::MessageWindow(MessageLoop* loop)
    : loop_(loop ? loop : MessageLoop::Current()), state_(std::make_shared<State>()) {
  state_->wnd = this;
  state_->loop = loop_;
  std::lock_guard<std::mutex> lock(g_windowsMu);
  g_windows[this] = state_;
}

MessageWindow::~MessageWindow() { Detach(); }

// Leaves the table first, so no new lookup finds the window, then marks State for those who
// already hold it. Waiting senders are given 0 and woken, since their tasks may not run for a long
// time. A second call returns at the attached check.
void MessageWindow::Detach() {
  for (auto& [id, timer] : timers_) {
    if (loop_) loop_->StopTimer(timer);
  }
  timers_.clear();
  {
    std::lock_guard<std::mutex> lock(g_windowsMu);
    auto it = g_windows.find(this);
    if (it != g_windows.end() && it->second == state_) g_windows.erase(it);
  }
  std::lock_guard<std::mutex> lock(state_->mu);
  if (!state_->attached) return;
  state_->attached = false;
  state_->wnd = nullptr;
  for (auto& p : state_->pending) {
    p->done = true;
    p->result = 0;
  }
  state_->pending.clear();
  state_->cv.notify_all();
}

bool MessageWindow::IsAttached() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->attached;
}

LRESULT MessageWindow::Send(UINT msg, WPARAM wParam, LPARAM lParam) {
  return SendTo(state_, msg, wParam, lParam);
}

bool MessageWindow::Post(UINT msg, WPARAM wParam, LPARAM lParam) {
  return PostTo(state_, msg, wParam, lParam);
}

LRESULT MessageWindow::SendTo(const std::shared_ptr<State>& state, UINT msg, WPARAM wParam, LPARAM lParam) {
  MessageLoop* loop = state->loop;
  // On the loop thread a queued call would wait for itself, so WindowProc is called directly. A
  // window without a loop is called on the sender's thread.
  if (!loop || loop->OnLoopThread()) {
    MessageWindow* wnd = nullptr;
    {
      std::lock_guard<std::mutex> lock(state->mu);
      if (!state->attached) return 0;
      wnd = state->wnd;
    }
    return wnd->WindowProc(msg, wParam, lParam);
  }
  auto call = std::make_shared<PendingSend>();
  {
    std::lock_guard<std::mutex> lock(state->mu);
    if (!state->attached) return 0;
    // Listed here so that Detach can finish the call before the loop gets to it.
    state->pending.insert(call);
    // Handed to the loop while the window is still attached: once Detach has
    // returned, no send or post to the window touches the loop any more, so
    // the loop may go away right after its windows.
    loop->Schedule([state, call, msg, wParam, lParam] {
      MessageWindow* wnd = nullptr;
      {
        std::lock_guard<std::mutex> guard(state->mu);
        if (!state->attached || call->done) return;
        wnd = state->wnd;
      }
      LRESULT r = wnd->WindowProc(msg, wParam, lParam);
      std::lock_guard<std::mutex> guard(state->mu);
      // If the window was detached during WindowProc, the call is already finished with 0 and r is
      // discarded.
      if (!call->done) {
        call->done = true;
        call->result = r;
        state->pending.erase(call);
      }
      state->cv.notify_all();
    });
  }
  std::unique_lock<std::mutex> lock(state->mu);
  // All senders to this window share cv, so each waits for its own call to be done.
  state->cv.wait(lock, [&] { return call->done; });
  return call->result;
}

bool MessageWindow::PostTo(const std::shared_ptr<State>& state, UINT msg, WPARAM wParam, LPARAM lParam) {
  MessageLoop* loop = state->loop;
  std::unique_lock<std::mutex> lock(state->mu);
  if (!state->attached || !loop) {
    // Unlocked first, because the drop handler may use this window again and mu is not recursive.
    lock.unlock();
    DropPost(msg, wParam, lParam);
    return false;
  }
  // Handed to the loop while the window is still attached (see SendTo).
  loop->Schedule([state, msg, wParam, lParam] {
    MessageWindow* wnd = nullptr;
    {
      std::lock_guard<std::mutex> guard(state->mu);
      wnd = state->attached ? state->wnd : nullptr;
    }
    if (wnd)
      wnd->WindowProc(msg, wParam, lParam);
    else
      DropPost(msg, wParam, lParam);
  });
  // True means queued, not delivered: if the window is detached before the task runs, the task
  // passes the message to DropPost.
  return true;
}

LRESULT MessageWindow::SendToHandle(const MessageWindow* wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<State> state = wnd ? Find(wnd) : nullptr;
  return state ? SendTo(state, msg, wParam, lParam) : 0;
}

bool MessageWindow::PostToHandle(const MessageWindow* wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<State> state = wnd ? Find(wnd) : nullptr;
  if (state) return PostTo(state, msg, wParam, lParam);
  // No such window: the post is dropped like one to a window that went
  // away, so that heap text it carries is freed.
  if (wnd) DropPost(msg, wParam, lParam);
  return false;
}

void MessageWindow::SetTimer(UINT id, DWORD ms) {
  if (!loop_) return;
  // Keeps one loop timer per id: without it, SetTimer(5, 200) after SetTimer(5, 100) would leave
  // the first one ticking with its loop id forgotten.
  KillTimer(id);
  // Captured instead of this, so a tick that runs after Detach finds no window and does nothing.
  std::shared_ptr<State> state = state_;
  timers_[id] = loop_->StartTimer(ms, [state, id] {
    MessageWindow* wnd = nullptr;
    {
      std::lock_guard<std::mutex> lock(state->mu);
      wnd = state->attached ? state->wnd : nullptr;
    }
    if (wnd) wnd->WindowProc(WM_TIMER, id, 0);
  });
}

void MessageWindow::KillTimer(UINT id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  if (loop_) loop_->StopTimer(it->second);
  timers_.erase(it);
}

}  // namespace platform

LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return platform::MessageWindow::SendToHandle(wnd, msg, wParam, lParam);
}

BOOL PostMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return platform::MessageWindow::PostToHandle(wnd, msg, wParam, lParam) ? 1 : 0;
}

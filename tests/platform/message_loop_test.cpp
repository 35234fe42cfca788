// Window messages between threads on the plain loop: sent messages run on the
// loop thread and the sender waits; posts never wait; a detached window
// releases its senders; timers re-arm with a new period.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/library.h"
#include "platform/message_loop.h"
#include "platform/msgbox.h"

namespace {

class RecordingWindow : public platform::MessageWindow {
 public:
  using MessageWindow::MessageWindow;
  // Detach here, while the vectors and this WindowProc still exist; once this body ends, a message
  // could no longer be handled by this class.
  ~RecordingWindow() override { Detach(); }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    threads.push_back(std::this_thread::get_id());
    msgs.push_back(msg);
    if (msg == WM_TIMER) ++ticks;
    // wParam + 1 lets a sender tell a handled message from one that was released or refused, whose
    // result is 0.
    return static_cast<LRESULT>(wParam) + 1;
  }
  std::vector<std::thread::id> threads;
  std::vector<UINT> msgs;
  int ticks = 0;
};

TEST(MessageLoop, SendFromWorkerRunsOnLoopThreadAndReturnsResult) {
  platform::PlainMessageLoop loop;
  RecordingWindow wnd(&loop);
  std::atomic<LRESULT> result{-1};
  std::thread worker([&] { result = SendMessage(&wnd, WM_USER + 1, 41, 0); });
  // The worker is blocked in SendMessage until this thread runs the loop, so the join has to come
  // after; joining first would never end. -1 means no answer yet, and 41 comes back as 42.
  ASSERT_TRUE(loop.RunUntil([&] { return result.load() != -1; }, 5000));
  worker.join();
  EXPECT_EQ(result.load(), 42);
  ASSERT_EQ(wnd.threads.size(), 1u);
  EXPECT_EQ(wnd.threads[0], std::this_thread::get_id());
}

TEST(MessageLoop, PostsKeepOrderAndDoNotWait) {
  platform::PlainMessageLoop loop;
  RecordingWindow wnd(&loop);
  std::thread worker([&] {
    for (UINT i = 0; i < 5; ++i) EXPECT_TRUE(PostMessage(&wnd, WM_USER + i, 0, 0));
  });
  worker.join();  // returned without the loop running
  EXPECT_TRUE(wnd.msgs.empty());
  loop.ProcessPending();
  EXPECT_EQ(wnd.msgs, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_USER + 4}));
}

// A plain loop that tells when another thread has scheduled something on it.
class WatchedLoop : public platform::PlainMessageLoop {
 public:
  // Counted after the base class has queued the task, so whoever sees the count can rely on the
  // task having reached the loop.
  void Schedule(std::function<void()> task) override {
    PlainMessageLoop::Schedule(std::move(task));
    std::lock_guard<std::mutex> lock(mu_);
    ++scheduled_;
    cv_.notify_all();
  }
  // count is the total since the loop was made, not the number still pending. Gives false when the
  // time runs out first.
  bool WaitScheduled(int count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return scheduled_ >= count; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int scheduled_ = 0;
};

TEST(MessageLoop, DetachReleasesBlockedSenderAndDropsPosts) {
  WatchedLoop loop;
  auto wnd = std::make_unique<RecordingWindow>(&loop);
  HWND handle = wnd.get();
  std::atomic<bool> returned{false};
  std::atomic<LRESULT> result{-1};
  std::thread worker([&] {
    result = SendMessage(handle, WM_USER + 1, 7, 0);
    returned = true;
  });
  // The send is queued but never handled; destroying the window frees it.
  ASSERT_TRUE(loop.WaitScheduled(1, 5000)) << "the send was not queued";
  EXPECT_FALSE(returned.load());
  wnd->Detach();
  worker.join();
  EXPECT_TRUE(returned);
  // 0 is the result of a released send; a handled one would have given 8.
  EXPECT_EQ(result.load(), 0);
  EXPECT_FALSE(IsWindow(handle));

  std::atomic<int> dropped{0};
  // The handler becomes the owner of the text in lParam and frees it, so the test must not free it
  // after a failed PostMessage.
  platform::SetDroppedPostHandler([&](UINT, WPARAM, LPARAM lp) {
    std::free(reinterpret_cast<void*>(lp));
    ++dropped;
  });
  char* text = static_cast<char*>(std::malloc(4));
  std::strcpy(text, "abc");
  EXPECT_FALSE(PostMessage(wnd.get(), WM_USER + 2, 1, reinterpret_cast<LPARAM>(text)));
  EXPECT_EQ(dropped.load(), 1);
  // Neither the released send nor the refused post may reach the window when the loop runs.
  loop.ProcessPending();
  EXPECT_TRUE(wnd->msgs.empty());

  // Once the window is gone, its handle reaches nothing: sends give 0 and
  // posts are dropped (their text freed), from any thread.
  wnd.reset();
  // handle now points to a destroyed window: it may be passed to these calls but not dereferenced.
  EXPECT_EQ(SendMessage(handle, WM_USER + 1, 7, 0), 0);
  std::thread late([&] {
    EXPECT_EQ(SendMessage(handle, WM_USER + 1, 7, 0), 0);
    char* lateText = static_cast<char*>(std::malloc(4));
    std::strcpy(lateText, "def");
    EXPECT_FALSE(PostMessage(handle, WM_USER + 2, 1, reinterpret_cast<LPARAM>(lateText)));
  });
  late.join();
  EXPECT_EQ(dropped.load(), 2);
  EXPECT_EQ(SendMessage(nullptr, WM_USER + 1, 7, 0), 0);
  // The handler refers to the local counter, so it is removed before that goes out of scope.
  platform::SetDroppedPostHandler(nullptr);
}

TEST(MessageLoop, TimerRearmsWithNewPeriodAndPumpForWaits) {
  platform::PlainMessageLoop loop;
  RecordingWindow wnd(&loop);
  wnd.SetTimer(1, 10);
  ASSERT_TRUE(loop.RunUntil([&] { return wnd.ticks >= 3; }, 5000));
  // The same id replaces the 10 ms timer. Were the old period still in force, the 60 ms pump below
  // would bring further ticks and the count would differ.
  wnd.SetTimer(1, 100000);  // re-armed: no further tick soon
  int before = wnd.ticks;
  DWORD start = GetTickCount();
  loop.PumpFor(60);
  EXPECT_GE(GetTickCount() - start, 60u);
  EXPECT_EQ(wnd.ticks, before);
  wnd.KillTimer(1);
}

TEST(MessageBoxRouting, HandlerSeesTextAndAnswers) {
  std::vector<platform::MessageBoxRequest> seen;
  auto previous = platform::SetMessageBoxHandler([&](const platform::MessageBoxRequest& r) {
    seen.push_back(r);
    return IDCANCEL;
  });
  EXPECT_EQ(AfxMessageBox("请选择要升级的文件！"), IDCANCEL);
  EXPECT_EQ(MessageBox(nullptr, "Can't open USB device.\n", "Error", MB_ICONINFORMATION), IDCANCEL);
  platform::SetMessageBoxHandler(previous);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].text, "请选择要升级的文件！");
  // AfxMessageBox was given no caption, so the program's name is filled in.
  EXPECT_EQ(seen[0].caption, platform::AppName());
  EXPECT_EQ(seen[1].caption, "Error");
  EXPECT_EQ(seen[1].type, MB_ICONINFORMATION);
}

TEST(Library, WindowsNamesMapToSharedObjects) {
  // The .dll ending is matched in either case and dropped, and lib and .so are put around the
  // rest; a name without that ending passes unchanged.
  EXPECT_EQ(platform::SharedObjectName("ZorvexUSB.dll"), "libZorvexUSB.so");
  EXPECT_EQ(platform::SharedObjectName("Voxa100.DLL"), "libVoxa100.so");
  EXPECT_EQ(platform::SharedObjectName("libm.so.6"), "libm.so.6");
  EXPECT_EQ(LoadLibraryA("NoSuchLibrary.dll"), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "open_dev"), nullptr);
}

}  // namespace

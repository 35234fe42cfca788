// Records every message box the code under test shows, answers it, and puts
// the previous handler back when it goes away. Safe to call from any thread.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/message_loop.h"
#include "platform/msgbox.h"

namespace testsupport {

class MessageBoxRecorder {
 public:
  struct Options {
    bool withCaption = false;     // record "caption|text" instead of the text
    bool processPending = false;  // like a real modal box, handle the waiting messages
    int answer = IDOK;
    // Called with each box before it is answered (to look at the world
    // while the box is open).
    std::function<void(const platform::MessageBoxRequest&)> onBox = nullptr;
  };

  MessageBoxRecorder() : MessageBoxRecorder(Options{}) {}
  explicit MessageBoxRecorder(Options options) : options_(options) {
    previous_ = platform::SetMessageBoxHandler([this](const platform::MessageBoxRequest& r) {
      if (options_.onBox) options_.onBox(r);
      {
        std::lock_guard<std::mutex> lock(mu_);
        boxes_.push_back(options_.withCaption ? r.caption + "|" + r.text : r.text);
      }
      if (options_.processPending) {
        platform::MessageLoop* loop = platform::MessageLoop::Current();
        if (loop && loop->OnLoopThread()) loop->ProcessPending();
      }
      return options_.answer;
    });
  }
  ~MessageBoxRecorder() { platform::SetMessageBoxHandler(previous_); }
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  std::vector<std::string> Boxes() const {
    std::lock_guard<std::mutex> lock(mu_);
    return boxes_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mu_);
    boxes_.clear();
  }

 private:
  Options options_;
  mutable std::mutex mu_;
  std::vector<std::string> boxes_;
  platform::MessageBoxHandler previous_;
};

}  // namespace testsupport

// The sender that copies a station's runs from its local history to the
// history server (history_server.h), on a thread of its own: never on the
// run's thread, so that a server that is down, slow or refusing never slows
// an update.
//
// Copy() wakes it: it copies every run that waits (recorded or changed
// since it was last copied), oldest first, in pieces of kCopyBatch runs,
// each marked in the local file once the server has it. A run that changes
// later (an interrupted run that completed) waits again. What could not be
// copied stays waiting in the local file for the next Copy() (the next run,
// `zentro-tool history --sync`, the window's start). The connection is kept
// between copies and opened again when it was lost.
//
// Destroying the sender ends its work at once (a wait for the server ends
// on the stop; a name lookup in progress is left to end on its own).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "history/history_server.h"
#include "platform/text.h"

namespace history {

// Runs a statement copies.
constexpr int kCopyBatch = 500;
// How long a program that ends after its runs (zentro-tool update) waits
// for the copy of its last run.
constexpr int kCopyGraceMs = 1000;

class Sender {
 public:
  Sender(std::string historyPath, std::string conninfo);
  ~Sender();
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;

  // Copies what waits, of the records up to upTo (the run under way is
  // left out until it has ended).
  void Copy(std::int64_t upTo = std::numeric_limits<std::int64_t>::max());

  struct State {
    bool busy = false;           // a copy is under way
    std::int64_t busyForMs = 0;  // since
    bool failed = false;         // the last copy did not reach the end
    platform::Text why;          // why
    std::int64_t copied = 0;     // runs copied by this sender
  };
  State Now() const;
  // Waits up to ms until every Copy() asked for so far has ended; false
  // when the time ran out first.
  bool WaitIdle(int ms);

 private:
  struct Core;
  std::shared_ptr<Core> core_;
  std::thread thread_;
};

}  // namespace history

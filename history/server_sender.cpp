#include "history/server_sender.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "history/history_store.h"

namespace history {

using platform::Text;

namespace {

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// How long the destructor waits for the thread before it leaves it to end
// on its own (only a name lookup of libpq does not end on the stop).
constexpr int kEndWaitMs = 200;

}  // namespace

// What the sender's thread and its owner share; the thread keeps it alive
// should it outlive the owner.
struct Sender::Core {
  std::string path;
  std::string conninfo;
  int stopPipe[2] = {-1, -1};

  mutable std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  bool quit = false;
  bool ended = false;
  std::int64_t asked = 0;   // Copy() calls
  std::int64_t served = 0;  // of those, ended
  std::int64_t upTo = 0;    // the highest record asked for
  bool busy = false;
  std::int64_t busySince = 0;
  bool failed = false;
  Text failure;
  std::int64_t copied = 0;
  ino_t inode = 0;  // of the file the thread's store has open

  ~Core() {
    for (int fd : stopPipe)
      if (fd >= 0) ::close(fd);
  }

  bool Quitting() {
    std::lock_guard<std::mutex> lock(mutex);
    return quit;
  }

  void Run() {
    Store store;
    ServerConnection server(conninfo);
    server.SetStopFd(stopPipe[0]);
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return quit || served < asked; });
      if (quit) break;
      const std::int64_t round = asked;
      const std::int64_t last = upTo;
      busy = true;
      busySince = NowMs();
      lock.unlock();
      Text problem;
      std::int64_t done = 0;
      const bool ok = CopyOnce(&store, &server, last, &done, &problem);
      lock.lock();
      busy = false;
      copied += done;
      if (quit) break;  // the owner has gone: nothing to say
      failed = !ok;
      failure = ok ? Text{} : problem;
      served = round;
      idle.notify_all();
    }
    ended = true;
    idle.notify_all();
  }

  // Copies the waiting runs up to record last; *done counts them.
  bool CopyOnce(Store* store, ServerConnection* server, std::int64_t last, std::int64_t* done, Text* why) {
    // The file there now (a damaged one may have been set aside and a new
    // one started since the last copy).
    struct stat st {};
    if (store->IsOpen() && (::stat(path.c_str(), &st) != 0 || st.st_ino != inode)) store->Close();
    if (!store->IsOpen()) {
      if (!store->Open(path, Store::Mode::kWrite, why)) return false;
      inode = ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }
    // The server, reached (again: a connection kept since an earlier copy
    // may have gone with a restart) and its tables as this code writes
    // them; also when nothing waits, so that a run knows whether its own
    // copy will get through, and a first contact makes the tables.
    if (server->IsOpen() && !server->Check(why) && (server->IsOpen() || Quitting())) return false;
    if (!server->IsOpen() && !server->Open(true, why)) return false;
    std::vector<RunRecord> runs;
    for (;;) {
      if (Quitting()) return false;
      if (!store->PendingRuns(last, kCopyBatch, &runs, why)) {
        store->Close();  // opened again next time (the file may have been set aside)
        return false;
      }
      if (runs.empty()) return true;
      if (!server->CopyRuns(runs, why)) return false;
      std::vector<std::pair<std::int64_t, std::int64_t>> marks;
      for (const RunRecord& run : runs) marks.emplace_back(run.id, run.revision);
      if (!store->MarkCopied(marks, why)) {
        store->Close();
        return false;
      }
      *done += static_cast<std::int64_t>(runs.size());
      if (static_cast<int>(runs.size()) < kCopyBatch) return true;
    }
  }
};

Sender::Sender(std::string historyPath, std::string conninfo) : core_(std::make_shared<Core>()) {
  core_->path = std::move(historyPath);
  core_->conninfo = std::move(conninfo);
  if (::pipe2(core_->stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) core_->stopPipe[0] = core_->stopPipe[1] = -1;
  thread_ = std::thread([core = core_] { core->Run(); });
}

Sender::~Sender() {
  std::unique_lock<std::mutex> lock(core_->mutex);
  core_->quit = true;
  core_->wake.notify_all();
  if (core_->stopPipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(core_->stopPipe[1], &byte, 1);
  }
  const bool ended =
      core_->idle.wait_for(lock, std::chrono::milliseconds(kEndWaitMs), [this] { return core_->ended; });
  lock.unlock();
  if (ended) {
    thread_.join();
  } else {
    thread_.detach();  // it ends when its lookup does; what it shares stays with it
  }
}

void Sender::Copy(std::int64_t upTo) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  ++core_->asked;
  core_->upTo = std::max(core_->upTo, upTo);
  core_->wake.notify_all();
}

Sender::State Sender::Now() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  State s;
  s.busy = core_->busy || core_->served < core_->asked;
  s.busyForMs = core_->busy ? NowMs() - core_->busySince : 0;
  s.failed = core_->failed;
  s.why = core_->failure;
  s.copied = core_->copied;
  return s;
}

bool Sender::WaitIdle(int ms) {
  std::unique_lock<std::mutex> lock(core_->mutex);
  const std::int64_t wanted = core_->asked;
  return core_->idle.wait_for(lock, std::chrono::milliseconds(ms),
                              [&] { return core_->served >= wanted || core_->ended; });
}

}  // namespace history

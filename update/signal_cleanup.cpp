#include "update/signal_cleanup.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/unique.h"

namespace update {

namespace {

// A slot's states. Only the owner of a slot moves it out of kFree and back;
// the handler only takes an armed slot (kArmed -> kTaken), and a slot taken
// by the handler is never given back (the program is ending).
enum : int { kFree, kWriting, kArmed, kTaken };
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

struct SignalRemoval::Slot {
  std::atomic<int> state{kFree};
  Kind kind = Kind::kFile;
  char* path = nullptr;  // owned; set while kWriting, read by the handler once kTaken
};

namespace {

using Slot = SignalRemoval::Slot;

// Slots live in blocks that are linked once and never freed, so the handler
// can walk them at any moment.
struct Block {
  static constexpr int kSlots = 256;
  Slot slots[kSlots];
  std::atomic<Block*> next{nullptr};
};
static_assert(std::atomic<Block*>::is_always_lock_free);

std::atomic<Block*> g_firstBlock{nullptr};

// The free slots, for registering threads only (never the handler).
struct FreeSlots {
  std::mutex mutex;
  std::vector<Slot*> free;
  Block* last = nullptr;
};

FreeSlots& Free() {
  static FreeSlots* slots = new FreeSlots;  // never destroyed: releases may come late at exit
  return *slots;
}

Slot* TakeFreeSlot() {
  FreeSlots& f = Free();
  std::lock_guard<std::mutex> lock(f.mutex);
  if (f.free.empty()) {
    Block* block = new Block;
    for (int i = Block::kSlots - 1; i >= 0; --i) f.free.push_back(&block->slots[i]);
    if (f.last)
      f.last->next.store(block, std::memory_order_release);
    else
      g_firstBlock.store(block, std::memory_order_release);
    f.last = block;
  }
  Slot* slot = f.free.back();
  f.free.pop_back();
  return slot;
}

void GiveBack(Slot* slot) {
  FreeSlots& f = Free();
  std::lock_guard<std::mutex> lock(f.mutex);
  f.free.push_back(slot);
}

struct LinuxDirent64 {
  std::uint64_t d_ino;
  std::int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

// Removes every entry of the folder and then the folder itself, with
// async-signal-safe calls only (the owner of the folder's descriptor does
// nothing but close(2)). The folder is a private one of ours: its entries are
// plain files.
void WipeFolder(const char* path) {
  if (const platform::UniqueFd dir(::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)); dir) {
    // Removing entries while reading the folder may skip some: read it
    // again until a pass removes nothing.
    for (int pass = 0; pass < 8; ++pass) {
      bool removed = false;
      ::lseek(dir.get(), 0, SEEK_SET);
      alignas(8) char buf[4096];
      for (;;) {
        const long n = ::syscall(SYS_getdents64, dir.get(), buf, sizeof buf);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
          const auto* e = reinterpret_cast<const LinuxDirent64*>(buf + at);
          const char* name = e->d_name;
          const bool self = name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
          if (!self && ::unlinkat(dir.get(), name, 0) == 0) removed = true;
          at += e->d_reclen;
        }
      }
      if (!removed) break;
    }
  }
  ::rmdir(path);
}

void OnEndingSignal(int sig) {
  const int savedErrno = errno;
  for (Block* b = g_firstBlock.load(std::memory_order_acquire); b;
       b = b->next.load(std::memory_order_acquire)) {
    for (Slot& slot : b->slots) {
      int armed = kArmed;
      if (!slot.state.compare_exchange_strong(armed, kTaken, std::memory_order_acq_rel)) continue;
      if (slot.kind == SignalRemoval::Kind::kFolderTree)
        WipeFolder(slot.path);
      else
        ::unlink(slot.path);
    }
  }
  errno = savedErrno;
  // The handler was reset on entry (SA_RESETHAND): the signal, raised
  // again, ends the program with the usual status.
  ::raise(sig);
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void RemoveOnEndingSignals() {
  for (int sig : kEndingSignals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0) continue;
    const bool ours = !(old.sa_flags & SA_SIGINFO) && old.sa_handler == &OnEndingSignal;
    const bool standard = !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL;
    if (!ours && !standard) continue;
    struct sigaction sa {};
    sa.sa_handler = &OnEndingSignal;
    // Another ending signal waits until the paths are gone.
    sigemptyset(&sa.sa_mask);
    for (int other : kEndingSignals) sigaddset(&sa.sa_mask, other);
    sa.sa_flags = SA_RESETHAND;
    ::sigaction(sig, &sa, nullptr);
  }
}

SignalRemoval& SignalRemoval::operator=(SignalRemoval&& other) noexcept {
  if (this != &other) {
    Release();
    slot_ = other.slot_;
    other.slot_ = nullptr;
  }
  return *this;
}

void SignalRemoval::Arm(const std::string& path, Kind kind) {
  Release();
  Slot* slot = TakeFreeSlot();
  slot->state.store(kWriting, std::memory_order_relaxed);
  slot->kind = kind;
  slot->path = new char[path.size() + 1];
  std::memcpy(slot->path, path.c_str(), path.size() + 1);
  slot->state.store(kArmed, std::memory_order_release);
  slot_ = slot;
}

void SignalRemoval::Release() {
  Slot* slot = slot_;
  if (!slot) return;
  slot_ = nullptr;
  int armed = kArmed;
  if (!slot->state.compare_exchange_strong(armed, kWriting, std::memory_order_acq_rel))
    return;  // the handler took it: the program is ending
  delete[] slot->path;
  slot->path = nullptr;
  slot->state.store(kFree, std::memory_order_release);
  GiveBack(slot);
}

EndingSignalsBlocked::EndingSignalsBlocked() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int sig : kEndingSignals) sigaddset(&ending, sig);
  ::pthread_sigmask(SIG_BLOCK, &ending, &previous_);
}

EndingSignalsBlocked::~EndingSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace update

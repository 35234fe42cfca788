// What an ending signal removes. A program that calls RemoveOnEndingSignals
// once at its start gets, for SIGINT, SIGTERM and SIGHUP, a handler that
// first removes every path registered below (a partly written file, a
// temporary folder with everything in it) and then ends the program as the
// signal would have, so its parent sees the usual status.
//
// Registration and release are cheap and may come from any thread; the
// handler itself uses async-signal-safe calls only and never takes a lock.
// Any number of paths may be registered at once.
#pragma once

#include <signal.h>

#include <string>

namespace update {

// From now on SIGINT, SIGTERM and SIGHUP remove the registered paths and
// then end the program with the signal's default action. Only a signal
// whose action is still the default (or this handler) gets it: an ignored
// signal stays ignored, and a handler the program set itself (a station's
// stop request) is left alone.
void RemoveOnEndingSignals();

// One path an ending signal removes while it is armed. Movable, not
// copyable; the destructor releases it (the path itself stays).
class SignalRemoval {
 public:
  enum class Kind {
    kFile,        // unlinked
    kFolderTree,  // its entries (plain files of ours) removed, then the folder
  };

  SignalRemoval() = default;
  ~SignalRemoval() { Release(); }
  SignalRemoval(SignalRemoval&& other) noexcept : slot_(other.slot_) { other.slot_ = nullptr; }
  SignalRemoval& operator=(SignalRemoval&& other) noexcept;
  SignalRemoval(const SignalRemoval&) = delete;
  SignalRemoval& operator=(const SignalRemoval&) = delete;

  // Registers path (releasing what was registered before). Make the file
  // or folder with the ending signals blocked (EndingSignalsBlocked) and arm
  // it before they are let through again, so that no signal falls between.
  void Arm(const std::string& path, Kind kind = Kind::kFile);
  // The path is no longer removed by a signal (it was renamed, removed, or
  // is to be kept).
  void Release();

  struct Slot;

 private:
  Slot* slot_ = nullptr;
};

// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread while it lives.
class EndingSignalsBlocked {
 public:
  EndingSignalsBlocked();
  ~EndingSignalsBlocked();
  EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
  EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace update

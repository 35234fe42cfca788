// setup's application and its dialog. The dialog never shows (there is no
// window at all, with or without a display): its initialisation starts
// timer 1 with a 1 ms period, and the first tick stops the timer, starts the
// driver setup program of the version class and ends the dialog.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "setup/os_class.h"

namespace installer {

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

struct LaunchOptions {
  bool haveOs = false;  // the class of `os` instead of the running system's
  OsVersion os;
  bool dryRun = false;  // print the class and the program, start nothing
};

// Starts `path` (a path with a '/', taken from the current folder; no search
// of PATH) with no arguments, detached: in a session of its own, with
// standard input, output and error on /dev/null and default signal
// handling. It is not waited for. Returns its process id, or -1 when it
// could not be started (missing, not executable).
pid_t StartDetached(const std::string& path);

class CInstallerDlg {
 public:
  explicit CInstallerDlg(const LaunchOptions& options) : m_options(options) {}

  // Runs the dialog until it is ended; its result (IDOK after the launch).
  int DoModal();

 private:
  bool OnInitDialog();
  void OnLaunchTimer();

  void SetTimer(unsigned id, unsigned periodMs);
  void KillTimer(unsigned id);
  void EndDialog(int result);

  LaunchOptions m_options;
  unsigned m_timerId = 0;  // 0: no timer running
  std::chrono::milliseconds m_period{0};
  std::chrono::steady_clock::time_point m_nextTick;
  bool m_ended = false;
  int m_result = IDCANCEL;
};

class CInstallerApp {
 public:
  // Runs the dialog; false: no message loop of the application follows, so
  // the program ends.
  bool InitInstance();

  LaunchOptions m_options;
};

}  // namespace installer

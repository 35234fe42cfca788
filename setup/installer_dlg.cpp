/*
 * Chooses the driver setup program for a system class and starts it, in the shape of a dialog that
 * has no window. InitInstance hands its options to the dialog and runs DoModal, which sleeps from
 * tick to tick on the calling thread until OnLaunchTimer has done the launch or the dry-run print.
 * The timer and the end of the dialog are plain fields, changed by calls made from that loop, so
 * they need no lock.
 */
#include "setup/installer_dlg.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <cstdio>
#include <thread>

extern char** environ;

namespace installer {

pid_t StartDetached(const std::string& path) {
  if (path.find('/') == std::string::npos) return -1;

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A blocked mask and ignored signals both pass through exec, so the child would inherit them
  // from setup. The empty mask and the reset list undo that for the signals named here.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGCHLD}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

  std::string arg0 = path;
  char* argv[] = {arg0.data(), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc == 0 ? pid : -1;
}

int CInstallerDlg::DoModal() {
  m_ended = false;
  m_result = IDCANCEL;
  if (!OnInitDialog()) return IDCANCEL;
  // Either EndDialog or a killed timer ends the loop. OnLaunchTimer does both, so the body runs
  // once.
  while (!m_ended && m_timerId != 0) {
    std::this_thread::sleep_until(m_nextTick);
    m_nextTick += m_period;
    OnLaunchTimer();
  }
  return m_result;
}

bool CInstallerDlg::OnInitDialog() {
  // No window to place or to give an icon: the launch is all there is.
  SetTimer(1, 1);
  return true;
}

void CInstallerDlg::OnLaunchTimer() {
  // Once only.
  KillTimer(1);

  // For example NT 5.1 gives class 7, and LocalPath turns its table entry into
  // win2k_xp/zvusb-win2k_xp-setup.exe. NT 4 gives class 5, whose program is null, so nothing is
  // started.
  const OsVersion version = m_options.haveOs ? m_options.os : CurrentOsVersion();
  const int osClass = GetOsClass(version);
  const char* program = SetupProgramFor(osClass);
  if (m_options.dryRun) {
    std::printf("class: %d (%s)\nprogram: %s\n", osClass, ClassMeaning(osClass),
                program ? LocalPath(program).c_str() : "none");
    std::fflush(stdout);
  } else if (program) {
    // Whether it started is not examined: nothing is shown either way.
    StartDetached(LocalPath(program));
  }
  EndDialog(IDOK);
}

void CInstallerDlg::SetTimer(unsigned id, unsigned periodMs) {
  m_timerId = id;
  m_period = std::chrono::milliseconds(periodMs);
  m_nextTick = std::chrono::steady_clock::now() + m_period;
}

void CInstallerDlg::KillTimer(unsigned id) {
  if (m_timerId == id) m_timerId = 0;
}

void CInstallerDlg::EndDialog(int result) {
  m_result = result;
  m_ended = true;
}

bool CInstallerApp::InitInstance() {
  CInstallerDlg dlg(m_options);
  dlg.DoModal();
  return false;
}

}  // namespace installer

/*
 * Forwards DoModal to the show function installed last.
 */
#include "link/set_com_dlg.h"

#include <atomic>

#include "platform/msgbox.h"

namespace {
std::atomic<SetComDlgShowFn> g_show{nullptr};
}  // namespace

bool CSetComDlg::AcceptsPort(int port) { return port >= 1 && port <= 10; }

int CSetComDlg::DoModal(void* owner) {
  // Loaded once, so the null test and the call see the same pointer.
  SetComDlgShowFn show = g_show.load();
  return show ? show(this, owner) : IDCANCEL;
}

void SetSetComDlgShow(SetComDlgShowFn show) { g_show.store(show); }

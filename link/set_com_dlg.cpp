#include "link/set_com_dlg.h"

bool CSetComDlg::AcceptsPort(int port) { return port >= 1 && port <= 10; }

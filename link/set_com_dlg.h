// CSetComDlg: the port settings of the main window (COM port number and
// speed). The main window keeps its current choice here and never shows the
// dialog; the dialog's own rule for a typed port number is AcceptsPort.
//
// The dialog itself (resource 130, "COM Port Setting") is drawn by the GUI
// layer, which installs itself with SetSetComDlgShow; without it DoModal
// answers IDCANCEL and changes nothing.
#pragma once

class CSetComDlg {
 public:
  static constexpr int IDD = 130;            // dialog resource "COM Port Setting"
  static constexpr int IDC_COM_PORT = 1007;  // edit "COM Port:"
  static constexpr int IDC_SPEED = 1008;     // edit "Speed :"

  CSetComDlg() = default;

  // The dialog accepts port numbers 1 to 10 when reading its edits back.
  static bool AcceptsPort(int port);

  // Shows the dialog modally (owner: a QWidget* of the GUI layer, or null):
  // IDOK after the edits were read back into the two numbers, IDCANCEL
  // otherwise.
  int DoModal(void* owner = nullptr);

  int m_nPort = 0;   // COM port number
  int m_nSpeed = 0;  // bits per second
};

using SetComDlgShowFn = int (*)(CSetComDlg* settings, void* owner);
void SetSetComDlgShow(SetComDlgShowFn show);

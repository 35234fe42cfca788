// The window of CSetComDlg (dialog 130, "COM Port Setting"): the port number
// and the speed as two edits. OK reads them back and accepts port numbers 1
// to 10 only; the numbers reach the settings object only on OK.
#pragma once

#include "link/set_com_dlg.h"
#include "platform/qt/dialog.h"

class CSetComForm : public CDialog {
  Q_OBJECT

 public:
  CSetComForm(CSetComDlg* settings, QWidget* parent = nullptr);
  static const DialogTemplate& TemplateOf();
  // Installs CSetComDlg::DoModal's window (called by the window's start-up).
  static void Install();

  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;

  int m_nPort = 0;
  int m_nSpeed = 0;

 private:
  CSetComDlg* settings_;
};

// The text of the box for a port number outside 1 to 10.
extern const char* const kTextPortRange;

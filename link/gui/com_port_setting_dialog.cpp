/*
 * Edits a port number and a speed in a modal window, working on copies so that a cancelled dialog
 * leaves the caller's settings untouched. The constructor fills the copies, DoDataExchange ties
 * them to the two edits, and OnOK writes them back once the port passes the check. Install must
 * run first, since it registers the function that builds and runs the form.
 */
#include "link/gui/com_port_setting_dialog.h"

#include "platform/msgbox.h"
#include "platform/text.h"

// Only marked for translation here; OnOK looks it up under the same context name, so the two must
// match.
const char* const kTextPortRange =
    QT_TRANSLATE_NOOP("CSetComForm", "Please enter an integer between 1 and 10.");

const DialogTemplate& CSetComForm::TemplateOf() {
  static const DialogTemplate t{
      CSetComDlg::IDD,
      "CSetComForm",
      QT_TR_NOOP("COM Port Setting"),
      187,
      68,
      "System",
      10,
      kDlgSysMenu,
      {
          {IDOK, CtlKind::DefPushButton, QT_TR_NOOP("OK"), 130, 7, 50, 14, true, kCtlGroup, nullptr},
          {IDCANCEL, CtlKind::PushButton, QT_TR_NOOP("Cancel"), 130, 24, 50, 14, true, 0, nullptr},
          {IDC_STATIC, CtlKind::Label, QT_TR_NOOP("COM Port:"), 10, 14, 40, 8, true, 0, nullptr},
          {CSetComDlg::IDC_COM_PORT, CtlKind::Edit, "", 55, 12, 60, 12, true, kCtlGroup, nullptr},
          {IDC_STATIC, CtlKind::Label, QT_TR_NOOP("Speed :"), 10, 36, 40, 8, true, 0, nullptr},
          {CSetComDlg::IDC_SPEED, CtlKind::Edit, "", 55, 34, 60, 12, true, kCtlGroup, nullptr},
      }};
  return t;
}

CSetComForm::CSetComForm(CSetComDlg* settings, QWidget* parent)
    : CDialog(TemplateOf(), parent), settings_(settings) {
  // Null settings are allowed: both edits then start at 0 and OK stores nothing.
  if (settings_) {
    m_nPort = settings_->m_nPort;
    m_nSpeed = settings_->m_nSpeed;
  }
}

void CSetComForm::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, CSetComDlg::IDC_COM_PORT, m_nPort);
  DDX_Text(pDX, CSetComDlg::IDC_SPEED, m_nSpeed);
}

void CSetComForm::OnOK() {
  // Must precede the check, which would otherwise test the old number: typing 11 over 3 has to
  // fail.
  UpdateData(TRUE);
  if (!CSetComDlg::AcceptsPort(m_nPort)) {
    AfxMessageBox(platform::translate("CSetComForm", kTextPortRange).c_str(), MB_ICONEXCLAMATION | MB_OK);
    return;  // the dialog stays open, as after a failed validation
  }
  if (settings_) {
    settings_->m_nPort = m_nPort;
    settings_->m_nSpeed = m_nSpeed;
  }
  EndDialog(IDOK);
}

namespace {
int ShowSetComForm(CSetComDlg* settings, void* owner) {
  // The cast is unchecked, so owner must be null or point to a QWidget.
  CSetComForm form(settings, static_cast<QWidget*>(owner));
  return form.DoModal();
}
}  // namespace

void CSetComForm::Install() { SetSetComDlgShow(&ShowSetComForm); }

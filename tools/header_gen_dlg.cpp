/*
 * Drives the header generation window: the template ties controls to handlers, the handlers keep
 * controls and members in step, and Convert packs both into a request for tools::ConvertHeader.
 * The dialog hands itself over as the report, so the conversion's texts come back through
 * AppendReport into m_strReport and onto the screen. UpdateData(TRUE) pulls the edits into the
 * members and UpdateData(FALSE) pushes the members out, so a handler has to pull before it pushes
 * or typed text is lost. The radio checks have no member values; they are read from the buttons
 * when Convert is pressed.
 */
#include "tools/header_gen_dlg.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "platform/msgbox.h"
#include "update/download_image.h"

// ------------------------------------------------------------ path static

QString CPathEllipsisStatic::Elided(const QString& path, const QFontMetrics& fm, int width) {
  if (fm.horizontalAdvance(path) <= width) return path;
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  // The name keeps its leading slash, so "/home/u/app.hex" can become "/hom.../app.hex". Without a
  // slash the index is -1: the whole path is the name and the loop below does not run.
  const QString name = slash < 0 ? path : path.mid(slash);
  const QString ellipsis = QStringLiteral("...");
  // As much of the folder as fits in front of the ellipsis and the name.
  for (qsizetype keep = slash; keep > 0; --keep) {
    const QString candidate = path.left(keep) + ellipsis + name;
    // Candidates lose one folder character per round, so the first one that fits is also the
    // longest.
    if (fm.horizontalAdvance(candidate) <= width) return candidate;
  }
  // Reached when not even one folder character fits. The name itself is then cut at its right end.
  return fm.elidedText(ellipsis + name, Qt::ElideRight, width);
}

// Replaces QLabel's painting, so text() can stay the whole path while only the drawn text is
// shortened. The width is measured at each paint, so a resized label needs no other update.
void CPathEllipsisStatic::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  const QRect area = contentsRect();
  painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   Elided(text(), fontMetrics(), area.width()));
}

// ---------------------------------------------------------------- template

const DialogTemplate& CHeaderGenDlg::TemplateOf() {
  using D = CHeaderGenDlg;
  // Built at the first call and shared by later ones. QT_TR_NOOP only marks the captions for
  // translation and leaves the strings as they are. The first radio button of each set carries
  // kCtlGroup, the ones after it do not.
  static const DialogTemplate t{
      IDD,
      "CHeaderGenDlg",
      QT_TR_NOOP("Header Generation"),
      350,
      250,
      "MS Shell Dlg",
      8,
      kDlgSysMenu,
      {
          {IDC_STATIC, CtlKind::GroupBox, QT_TR_NOOP("Step 1. File selection"), 7, 4, 336, 30, true, 0,
           nullptr},
          {IDC_FILE_OPEN, CtlKind::PushButton, QT_TR_NOOP("File Open"), 15, 14, 50, 14, true, kCtlGroup,
           ON_CTL(&D::OnFileOpen)},
          {IDC_PATH, CtlKind::Label, QT_TR_NOOP(".."), 72, 17, 264, 9, true, 0, nullptr},
          {IDC_STATIC, CtlKind::GroupBox, QT_TR_NOOP("Step 2. Option"), 7, 38, 236, 74, true, 0, nullptr},
          {IDC_OPTION_C, CtlKind::RadioButton,
           QT_TR_NOOP("-C Convert to Binary data With Offset. [Code Area]"), 15, 50, 224, 10, true, kCtlGroup,
           ON_CTL(&D::OnOptionC)},
          {IDC_OPTION_I, CtlKind::RadioButton,
           QT_TR_NOOP("-I Convert to Binary data Without Offset.[Code Area]"), 15, 62, 224, 10, true, 0,
           ON_CTL(&D::OnOptionI)},
          {IDC_OPTION_N, CtlKind::RadioButton, QT_TR_NOOP("-N Don't Convert to Binary data.[Code Area]"), 15,
           74, 224, 10, true, 0, ON_CTL(&D::OnOptionN)},
          {IDC_OPTION_S, CtlKind::RadioButton,
           QT_TR_NOOP("-S Don't Convert to Binary data.[External Flash Area]"), 15, 86, 224, 10, true, 0,
           ON_CTL(&D::OnOptionS)},
          {IDC_OPTION_M, CtlKind::RadioButton,
           QT_TR_NOOP("-M Don't Convert to Binary data With Offset.[Code Area]"), 15, 98, 224, 10, true, 0,
           ON_CTL(&D::OnOptionM)},
          {IDC_STEP3, CtlKind::GroupBox, QT_TR_NOOP("Step 3. Offset"), 7, 116, 130, 30, true, 0, nullptr},
          {IDC_OFFSET, CtlKind::Edit, "", 15, 128, 114, 12, true, kCtlGroup, nullptr},
          {IDC_STATIC, CtlKind::GroupBox, QT_TR_NOOP("Step 4. Start convert"), 143, 116, 100, 30, true, 0,
           nullptr},
          {IDC_CONVERT, CtlKind::PushButton, QT_TR_NOOP("Convert"), 151, 127, 84, 14, true, kCtlGroup,
           ON_CTL(&D::OnConvert)},
          {IDC_STATIC, CtlKind::Label, QT_TR_NOOP("Report:"), 7, 151, 60, 8, true, 0, nullptr},
          {IDC_REPORT, CtlKind::Edit, "", 7, 161, 336, 62, true, kCtlGroup | kCtlMultiLine | kCtlVScroll,
           nullptr},
          {IDC_STATIC, CtlKind::GroupBox, QT_TR_NOOP("Flash Select"), 249, 38, 94, 34, true, 0, nullptr},
          {IDC_FLASH_SERIAL, CtlKind::RadioButton, QT_TR_NOOP("Serial"), 257, 52, 40, 10, true, kCtlGroup,
           ON_CTL(&D::OnFlashSerial)},
          {IDC_FLASH_NAND, CtlKind::RadioButton, QT_TR_NOOP("NAND"), 299, 52, 40, 10, true, 0,
           ON_CTL(&D::OnFlashNand)},
          {IDC_STATIC, CtlKind::GroupBox, QT_TR_NOOP("Port Select"), 249, 78, 94, 34, true, 0, nullptr},
          {IDC_PORT_USB, CtlKind::RadioButton, QT_TR_NOOP("USB"), 257, 92, 40, 10, true, kCtlGroup,
           ON_CTL(&D::OnPortUsb)},
          {IDC_PORT_UART, CtlKind::RadioButton, QT_TR_NOOP("UART"), 299, 92, 40, 10, true, 0,
           ON_CTL(&D::OnPortUart)},
          {IDOK, CtlKind::PushButton, QT_TR_NOOP("End"), 293, 229, 50, 14, true, kCtlGroup, nullptr},
      }};
  return t;
}

// ------------------------------------------------------------ construction

CHeaderGenDlg::CHeaderGenDlg(QWidget* parent)
    : CDialog(TemplateOf(), parent),
      m_bHexInput(1),
      m_nOffset(0x1000),
      m_strOption("-C"),
      m_strOffset("0x1000"),
      m_strStep3("Step 3. Offset") {
  // These defaults are those of option -C and have to agree with the button that OnInitDialog
  // checks.
  m_strReport = tools::FirstReportLine();
}

void CHeaderGenDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_PATH, pathStatic_);
  DDX_Text(pDX, IDC_PATH, m_strPath);
  DDX_Control(pDX, IDC_REPORT, m_edtReport);
  DDX_Text(pDX, IDC_REPORT, m_strReport);
  DDX_Control(pDX, IDC_OFFSET, m_edtOffset);
  DDX_Text(pDX, IDC_OFFSET, m_strOffset);
  DDX_Control(pDX, IDC_FLASH_SERIAL, m_btnFlashSerial);
  DDX_Control(pDX, IDC_FLASH_NAND, m_btnFlashNand);
  DDX_Control(pDX, IDC_PORT_USB, m_btnPortUsb);
  DDX_Control(pDX, IDC_PORT_UART, m_btnPortUart);
  // The array follows the order of HeaderOptions() (-C, -I, -N, -S, -M), not that of the control
  // numbers. OnOption uses one index for both, so the two orders must stay the same.
  DDX_Control(pDX, IDC_OPTION_C, m_btnOption[0]);
  DDX_Control(pDX, IDC_OPTION_I, m_btnOption[1]);
  DDX_Control(pDX, IDC_OPTION_N, m_btnOption[2]);
  DDX_Control(pDX, IDC_OPTION_S, m_btnOption[3]);
  DDX_Control(pDX, IDC_OPTION_M, m_btnOption[4]);
  DDX_Text(pDX, IDC_STEP3, m_strStep3);
}

BOOL CHeaderGenDlg::OnInitDialog() {
  // The base call comes first: as in MFC, it runs the data exchange that ties the button members
  // to their controls, which the calls below need.
  CDialog::OnInitDialog();
  for (int i = 0; i < tools::kHeaderOptionCount; ++i) m_btnOption[i].SetCheck(i == 0 ? 1 : 0);
  m_btnFlashSerial.SetCheck(1);
  m_btnFlashNand.SetCheck(0);
  m_btnPortUsb.SetCheck(1);
  m_btnPortUart.SetCheck(0);
  // The window starts with -C, which does not use the flash memory. Serial is checked all the
  // same, so that -S finds a choice already made.
  m_btnFlashSerial.EnableWindow(FALSE);
  m_btnFlashNand.EnableWindow(FALSE);
  return TRUE;
}

// ---------------------------------------------------------------- report

void CHeaderGenDlg::ScrollReportToEnd() {
  // Down by as many lines as the report holds: its last line comes into view.
  auto* edit = qobject_cast<QPlainTextEdit*>(m_edtReport.widget());
  if (!edit) return;
  QScrollBar* bar = edit->verticalScrollBar();
  // QScrollBar limits the value to its maximum, so adding the full line count may overshoot and
  // still ends at the last line.
  bar->setValue(bar->value() + edit->document()->lineCount());
}

// Pushes all members, not just the report, so an edit that was not pulled before would fall back
// to its old member value. The handlers therefore call UpdateData(TRUE) before they get here.
void CHeaderGenDlg::AppendReport(const std::string& text) {
  m_strReport += text;
  UpdateData(FALSE);
  ScrollReportToEnd();
}

// ---------------------------------------------------------------- options

void CHeaderGenDlg::OnOption(int index) {
  // The index is a row of HeaderOptions() and a place in m_btnOption alike, and must be 0 to 4.
  const tools::HeaderOption& option = tools::HeaderOptions()[index];
  for (int i = 0; i < tools::kHeaderOptionCount; ++i) m_btnOption[i].SetCheck(i == index ? 1 : 0);
  m_btnFlashSerial.EnableWindow(option.flashEnabled ? TRUE : FALSE);
  m_btnFlashNand.EnableWindow(option.flashEnabled ? TRUE : FALSE);
  // The option's default text goes into the edit before the pull, so that m_strOffset, which -M
  // parses below, holds the new text and not the one typed for the previous option.
  m_edtOffset.SetWindowText(option.offsetText);
  UpdateData(TRUE);
  m_strOption = option.name;
  m_bHexInput = option.hexInput;
  // The announced offset serves the report line and, as the previous value, the next choice.
  // Convert sends the text of the edit instead.
  m_nOffset =
      static_cast<int>(tools::AnnouncedOffset(option, m_strOffset, static_cast<std::uint32_t>(m_nOffset)));
  AppendReport(tools::OptionReportLine(option, static_cast<std::uint32_t>(m_nOffset)));
  m_strStep3 = option.step3;
  m_edtOffset.EnableWindow(option.offsetEnabled ? TRUE : FALSE);
  // AppendReport showed the members before m_strStep3 changed, so the new caption needs a second
  // push.
  UpdateData(FALSE);
  ScrollReportToEnd();
}

void CHeaderGenDlg::OnOptionC() { OnOption(0); }
void CHeaderGenDlg::OnOptionI() { OnOption(1); }
void CHeaderGenDlg::OnOptionN() { OnOption(2); }
void CHeaderGenDlg::OnOptionS() { OnOption(3); }
void CHeaderGenDlg::OnOptionM() { OnOption(4); }

// Each handler sets both buttons, so one of the two stays checked. OnConvert depends on that: it
// looks at NAND alone and takes unchecked as Serial.
void CHeaderGenDlg::OnFlashSerial() {
  m_btnFlashSerial.SetCheck(1);
  m_btnFlashNand.SetCheck(0);
}

void CHeaderGenDlg::OnFlashNand() {
  m_btnFlashNand.SetCheck(1);
  m_btnFlashSerial.SetCheck(0);
}

// The same for the port: OnConvert looks at USB alone and takes unchecked as UART.
void CHeaderGenDlg::OnPortUsb() {
  m_btnPortUsb.SetCheck(1);
  m_btnPortUart.SetCheck(0);
}

void CHeaderGenDlg::OnPortUart() {
  m_btnPortUart.SetCheck(1);
  m_btnPortUsb.SetCheck(0);
}

// ---------------------------------------------------------------- file, convert

void CHeaderGenDlg::OnFileOpen() {
  // Pulled first so that an offset typed before File Open survives the pushes below.
  UpdateData(TRUE);
  platform::FileDialogRequest request;
  request.owner = this;
  request.open = true;
  request.filter = "All File(*.*) |*.*||";
  request.mustExist = true;
  request.multiSelect = false;
  std::vector<std::string> paths;
  // A cancelled dialog leaves the earlier path in place and adds no report line.
  if (platform::ShowFileDialog(request, &paths) && !paths.empty()) {
    m_strPath = paths.front();
    AppendReport(m_strPath + " Selected ...\r\n");
  }
  UpdateData(FALSE);
  ScrollReportToEnd();
}

void CHeaderGenDlg::OnConvert() {
  UpdateData(TRUE);
  tools::HeaderGenRequest request;
  request.path = m_strPath;
  request.option = m_strOption;
  request.hexInput = m_bHexInput;
  request.offsetText = m_strOffset;
  request.port = m_btnPortUsb.GetCheck() ? update::PORT_USB : update::PORT_UART;
  request.flashMemory = m_btnFlashNand.GetCheck() ? update::FLASH_NAND : update::FLASH_SERIAL;
  // The result is not needed here, since success or the reason for a stop already stands in the
  // report.
  tools::ConvertHeader(request, this);
}

/*
 * Collects wave files in a list with their rate and N bit value, and starts the voice data run on
 * them. OnConvert copies the list and the options into globals and starts the thread, so the run
 * does not depend on this dialog staying open. The run reports back through WM_VOICE_STATUS
 * messages, which OnMessage passes to OnVoiceStatus to move the progress bar, switch OK or finish
 * the dialog. OnInitDialog registers the dialog as their receiver and the destructor withdraws it.
 * The three globals g_astrWavePath, g_astrFreq and g_astrNbit are parallel: one index means one
 * file in each of them.
 */
#include "tools/sel_wav_files.h"

#include "platform/msgbox.h"
#include "platform/text.h"
#include "tools/tool_texts.h"
#include "tools/wave_info.h"

#include <cstdlib>

// QT_TRANSLATE_NOOP only marks the text for the translation tools and leaves the literal as it is.
// ShowRunActive looks it up when it is shown, and has to use the same context name, CSelWavFiles.
const char* const kTextVoiceRunActive = QT_TRANSLATE_NOOP(
    "CSelWavFiles", "A voice conversion is still running. Wait until it has finished, then press OK again.");

namespace {
void ShowRunActive() {
  AfxMessageBox(platform::translate("CSelWavFiles", kTextVoiceRunActive).c_str(), MB_OK | MB_ICONEXCLAMATION);
}
}  // namespace

// Static because the constructor passes the result to the base class before this object's own
// members exist. The template is built on the first call and reused by later openings.
const DialogTemplate& CSelWavFiles::TemplateOf() {
  using D = CSelWavFiles;
  static const DialogTemplate t{
      IDD_SEL_WAV_FILES,
      "CSelWavFiles",
      QT_TR_NOOP("VOXA Data Generation"),
      546,
      282,
      "MS Shell Dlg",
      8,
      kDlgSysMenu,
      {
          {IDC_STATIC, CtlKind::Label, QT_TR_NOOP("Source Wave Files:"), 7, 7, 120, 8, true, 0, nullptr},
          {IDC_WAV_LIST, CtlKind::ListView, "", 7, 18, 450, 190, true, kCtlGroup, ON_CTL(&D::OnDblclkList)},
          {IDC_WAV_ADD, CtlKind::PushButton, QT_TR_NOOP("AddFiles"), 466, 18, 73, 14, true, kCtlGroup,
           ON_CTL(&D::OnAddFiles)},
          {IDC_WAV_DELETE, CtlKind::PushButton, QT_TR_NOOP("Delete"), 466, 36, 73, 14, true, 0,
           ON_CTL(&D::OnDeleteFiles)},
          {IDC_WAV_MOVE_UP, CtlKind::PushButton, QT_TR_NOOP("MoveUp"), 466, 54, 73, 14, true, 0,
           ON_CTL(&D::OnMoveUp)},
          {IDC_WAV_MOVE_DOWN, CtlKind::PushButton, QT_TR_NOOP("MoveDown"), 466, 72, 73, 14, true, 0,
           ON_CTL(&D::OnMoveDown)},
          {IDC_WAV_NBIT_CHANGE, CtlKind::PushButton, QT_TR_NOOP("N bit Comp change"), 466, 100, 73, 14, true,
           0, ON_CTL(&D::OnNbitChange)},
          {IDC_WAV_PROGRESS, CtlKind::Progress, "", 7, 214, 450, 12, true, 0, nullptr},
          {IDC_STATIC, CtlKind::Label, QT_TR_NOOP("Address"), 7, 234, 60, 8, true, 0, nullptr},
          {IDC_STATIC, CtlKind::Label, QT_TR_NOOP("0x"), 7, 248, 10, 8, true, 0, nullptr},
          {IDC_WAV_ADDRESS, CtlKind::Edit, "", 18, 246, 60, 12, true, kCtlGroup | kCtlUpperCase, nullptr},
          {IDC_STATIC, CtlKind::Label, QT_TR_NOOP("Output file name:"), 90, 234, 100, 8, true, 0, nullptr},
          {IDC_WAV_OUTPUT, CtlKind::Edit, "", 90, 246, 100, 12, true, kCtlGroup, nullptr},
          {IDC_WAV_TEMP_CLEAN, CtlKind::CheckBox, QT_TR_NOOP("Temp file clean"), 200, 236, 108, 10, true,
           kCtlGroup, nullptr},
          {IDC_WAV_SAVE_OPTION, CtlKind::CheckBox, QT_TR_NOOP("Freq, N bit Comp save"), 200, 250, 108, 10,
           true, kCtlGroup, ON_CTL(&D::OnSaveOption)},
          {IDC_STATIC, CtlKind::GroupBox, QT_TR_NOOP("Flash Select"), 316, 228, 68, 44, true, 0, nullptr},
          {IDC_WAV_SERIAL, CtlKind::RadioButton, QT_TR_NOOP("Serial"), 324, 240, 54, 10, true, kCtlGroup,
           ON_CTL(&D::OnFlashSerial)},
          {IDC_WAV_NAND, CtlKind::RadioButton, QT_TR_NOOP("NAND"), 324, 254, 54, 10, true, 0,
           ON_CTL(&D::OnFlashNand)},
          {IDC_STATIC, CtlKind::GroupBox, QT_TR_NOOP("Port Select"), 390, 228, 67, 44, true, 0, nullptr},
          {IDC_WAV_USB, CtlKind::RadioButton, QT_TR_NOOP("USB"), 398, 240, 52, 10, true, kCtlGroup,
           ON_CTL(&D::OnPortUsb)},
          {IDC_WAV_UART, CtlKind::RadioButton, QT_TR_NOOP("UART"), 398, 254, 52, 10, true, 0,
           ON_CTL(&D::OnPortUart)},
          {IDOK, CtlKind::DefPushButton, QT_TR_NOOP("OK"), 466, 240, 73, 14, true, kCtlGroup,
           ON_CTL(&D::OnConvert)},
          {IDCANCEL, CtlKind::PushButton, QT_TR_NOOP("Cancel"), 466, 260, 73, 14, true, 0, nullptr},
      }};
  return t;
}

CSelWavFiles::CSelWavFiles(QWidget* parent) : CDialog(TemplateOf(), parent) {}

CSelWavFiles::~CSelWavFiles() {
  // The run's posts stop reaching this dialog before it goes away.
  ReleaseVoiceDialog(this);
  Detach();
}

// The radio buttons are bound as controls, not values; their choice is kept in g_nFlashType and
// g_nPortType by the click handlers instead.
void CSelWavFiles::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_WAV_LIST, m_listFiles);
  DDX_Control(pDX, IDC_WAV_PROGRESS, m_progress);
  DDX_Text(pDX, IDC_WAV_ADDRESS, m_strAddress);
  DDX_Control(pDX, IDOK, m_btnOk);
  DDX_Check(pDX, IDC_WAV_TEMP_CLEAN, m_bTempFileClean);
  DDX_Check(pDX, IDC_WAV_SAVE_OPTION, m_bSaveFreqNbit);
  DDX_Text(pDX, IDC_WAV_OUTPUT, m_strOutputName);
  DDX_Control(pDX, IDC_WAV_NBIT_CHANGE, m_btnNbitChange);
  DDX_Control(pDX, IDC_WAV_SERIAL, m_rdoSerial);
  DDX_Control(pDX, IDC_WAV_NAND, m_rdoNand);
  DDX_Control(pDX, IDC_WAV_USB, m_rdoUsb);
  DDX_Control(pDX, IDC_WAV_UART, m_rdoUart);
}

BOOL CSelWavFiles::OnInitDialog() {
  CDialog::OnInitDialog();  // binds the controls

  // 1. Styles and columns.
  m_listFiles.SetExtendedStyle(m_listFiles.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP |
                               LVS_EX_LABELTIP);
  m_listFiles.InsertColumn(kWavColName, "Name", LVCFMT_LEFT, 200);
  m_listFiles.InsertColumn(kWavColFreq, "Freq", LVCFMT_RIGHT, 50);
  m_listFiles.InsertColumn(kWavColNbit, "N bit Comp", LVCFMT_RIGHT, 70);
  m_listFiles.InsertColumn(kWavColSize, "Size", LVCFMT_RIGHT, 70);
  m_listFiles.InsertColumn(kWavColDir, "Dir", LVCFMT_LEFT, 300);

  // 2. The list of the last OK, read afresh; a file that cannot be read any
  // more is reported and left out.
  CWaveInfo info("");
  // The loop walks a copy, so a change to g_astrWavePath while AddWaveToList has a message box
  // open cannot invalidate it. The results are ignored here: unlike in OnAddFiles, one unreadable
  // file does not keep the later ones out.
  const std::vector<std::string> paths = g_astrWavePath;
  for (const std::string& path : paths) AddWaveToList(info, path);

  // 3. The progress bar.
  m_progress.SetRange(0, 100);
  m_progress.SetPos(0);
  m_progress.m_bShowPercent = 1;
  m_progress.m_clrStart = 0x808000;
  m_progress.m_clrEnd = 0x800000;
  m_progress.m_clrText = 0x008000;
  m_progress.update();

  // 4.
  m_btnNbitChange.EnableWindow(FALSE);
  UpdateData(FALSE);

  // 5. The receiver of the run's reports.
  SetVoiceDialog(this);

  // 6.
  m_rdoSerial.SetCheck(1);
  m_rdoNand.SetCheck(0);
  m_rdoUsb.SetCheck(1);
  m_rdoUart.SetCheck(0);
  // The globals are set together with the buttons so that both agree: an opening starts with
  // Serial and USB, which are 0 and 0, whatever the previous one chose.
  g_nFlashType = 0;
  g_nPortType = 0;

  // A run started from an earlier opening is still active: it enables OK
  // here when it ends.
  if (VoiceRunActive()) m_btnOk.EnableWindow(FALSE);
  return TRUE;
}

// CheckWaveForList either fills the row or supplies the message to show, and the result says
// which. Nothing is inserted unless it is kAdded, so a refused file leaves the list as it was.
WaveAdd CSelWavFiles::AddWaveToList(CWaveInfo& info, const std::string& path) {
  WaveRow row;
  std::string message;
  const WaveAdd result = CheckWaveForList(info, path, &row, &message);
  if (result != WaveAdd::kAdded) {
    // The | binds tighter than the ?:, so a stereo file gets a plain box and the other refusals
    // get the exclamation icon.
    AfxMessageBox(message.c_str(), result == WaveAdd::kStereo ? MB_OK : MB_OK | MB_ICONEXCLAMATION);
    return result;
  }
  // The row count is the index just past the end: with three rows, 0 to 2, the new one is asked
  // for at 3. The returned index is used for the remaining cells.
  const int item = m_listFiles.InsertItem(m_listFiles.GetItemCount(), row.name);
  m_listFiles.SetItemText(item, kWavColFreq, std::to_string(row.rate));
  m_listFiles.SetItemText(item, kWavColNbit, std::to_string(row.nbit));
  m_listFiles.SetItemText(item, kWavColSize, std::to_string(row.size));
  // The Dir column holds the row's path, which OnConvert later reads back as the input file.
  m_listFiles.SetItemText(item, kWavColDir, row.path);
  return result;
}

void CSelWavFiles::OnAddFiles() {
  UpdateData(TRUE);
  platform::FileDialogRequest request;
  request.owner = this;
  request.open = true;
  request.title = "Select Wave Files";
  request.filter = "Wav(*.wav) |*.wav| All File(*.*) |*.*||";
  request.defaultExt = "*.vxa";
  request.defaultName = "*.vxa";
  request.multiSelect = true;
  std::vector<std::string> paths;
  // Cancelling leaves the list untouched; the members already hold what was typed.
  if (!platform::ShowFileDialog(request, &paths)) return;
  CWaveInfo info("");
  // Only kError ends the loop. If the second of three files is refused as stereo, the third is
  // still tried.
  for (const std::string& path : paths)
    if (AddWaveToList(info, path) == WaveAdd::kError) break;  // the rest is not added
  UpdateData(FALSE);
}

void CSelWavFiles::OnDeleteFiles() { m_listFiles.DeleteSelectedItems(); }

// Without a selection the buttons do nothing, not even focus the list.
void CSelWavFiles::OnMoveUp() {
  if (m_listFiles.GetSelectedCount() > 0) m_listFiles.MoveSelectedItems(-1);
}

void CSelWavFiles::OnMoveDown() {
  if (m_listFiles.GetSelectedCount() > 0) m_listFiles.MoveSelectedItems(+1);
}

// Swaps "4" and "3". Text that is neither, an empty cell included, becomes "4", so the result is
// one of these two values.
std::string CSelWavFiles::ToggleNbitText(const std::string& text) { return text == "4" ? "3" : "4"; }

void CSelWavFiles::OnNbitChange() {
  UpdateData(TRUE);
  // Rows are switched one by one rather than set to a common value: a selection showing 4, 3, 4
  // becomes 3, 4, 3.
  for (int r : m_listFiles.GetSelectedItems())
    m_listFiles.SetItemText(r, kWavColNbit, ToggleNbitText(m_listFiles.GetItemText(r, kWavColNbit)));
}

void CSelWavFiles::OnSaveOption() {
  // Fetches the new state of the check box first; m_bSaveFreqNbit would otherwise still hold the
  // state before the click.
  UpdateData(TRUE);
  m_btnNbitChange.EnableWindow(m_bSaveFreqNbit ? TRUE : FALSE);
}

void CSelWavFiles::OnDblclkList() {
  int nItem = -1, nSubItem = -1;
  m_listFiles.GetActivatedCell(&nItem, &nSubItem);
  // Acts only on the N bit column, and only while the save option is on, the same condition that
  // enables the N bit button. An item left at -1 means that no row was hit. The member is current
  // without UpdateData because OnSaveOption refreshes it on each click.
  if (!m_bSaveFreqNbit || nItem < 0 || nSubItem != kWavColNbit) return;
  m_listFiles.SetItemText(nItem, kWavColNbit, ToggleNbitText(m_listFiles.GetItemText(nItem, kWavColNbit)));
}

void CSelWavFiles::OnFlashSerial() {
  m_rdoSerial.SetCheck(1);
  m_rdoNand.SetCheck(0);
  // Written at the click, not at OK, so the choice is in the global even before OnConvert runs.
  // Serial is 0 and NAND is 1.
  g_nFlashType = 0;
}

void CSelWavFiles::OnFlashNand() {
  m_rdoNand.SetCheck(1);
  m_rdoSerial.SetCheck(0);
  g_nFlashType = 1;
}

void CSelWavFiles::OnPortUsb() {
  m_rdoUsb.SetCheck(1);
  m_rdoUart.SetCheck(0);
  // The port works like the flash type: USB is 0 and UART is 1.
  g_nPortType = 0;
}

void CSelWavFiles::OnPortUart() {
  m_rdoUart.SetCheck(1);
  m_rdoUsb.SetCheck(0);
  g_nPortType = 1;
}

// Enter follows the button's state once the button is bound. The base class's OnOK is left out
// here, so starting a run does not close the dialog; OnVoiceStatus does that when the run reports
// its end.
void CSelWavFiles::OnOK() {
  if (m_btnOk.IsAttached() && !m_btnOk.IsWindowEnabled()) return;
  OnConvert();
}

void CSelWavFiles::OnConvert() {
  // Tested before the globals are touched, so that a run in progress does not have its list and
  // output name replaced.
  if (VoiceRunActive()) {
    ShowRunActive();
    return;
  }
  UpdateData(TRUE);
  std::uint32_t start = 0;
  // A bad address returns before the lists are cleared, so the files of the last accepted OK are
  // kept for the next opening.
  if (!ParseHexAddress(m_strAddress, &start)) {
    AfxMessageBox(platform::translate("VoiceData", voice::kTextBadAddress).c_str(),
                  MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  g_astrWavePath.clear();
  g_astrFreq.clear();
  g_astrNbit.clear();
  // Reads the cells rather than the files, so an N bit value the user has toggled is the one that
  // goes to the run. Pushing to the three vectors in one pass keeps their indexes in step.
  for (int r = 0; r < m_listFiles.GetItemCount(); ++r) {
    g_astrWavePath.push_back(m_listFiles.GetItemText(r, kWavColDir));
    g_astrFreq.push_back(m_listFiles.GetItemText(r, kWavColFreq));
    g_astrNbit.push_back(m_listFiles.GetItemText(r, kWavColNbit));
  }
  // Rates the device does not play, or that differ, are said; the run goes on.
  std::vector<std::int32_t> rates;
  // The cells hold decimal text, so "16000" becomes 16000; atol gives 0 for text without a leading
  // number.
  for (const std::string& freq : g_astrFreq)
    rates.push_back(static_cast<std::int32_t>(std::atol(freq.c_str())));
  const std::vector<std::string> warnings = WaveRateWarnings(g_astrWavePath, rates);
  if (!warnings.empty()) {
    std::string text;
    // The line break goes in front of each warning but the first, so two warnings make two lines
    // with no blank one at the end.
    for (const std::string& w : warnings) text += (text.empty() ? "" : "\n") + w;
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
  }
  g_bTempFileClean = m_bTempFileClean;
  g_strOutputName = m_strOutputName;
  g_bSaveFreqNbit = m_bSaveFreqNbit;
  // The start can still be refused after the test at the top has passed, and the user then gets
  // the same message.
  if (!StartVoiceDataThread(start)) ShowRunActive();
}

// wParam names the kind of report and lParam carries its value: a code for the finish text, a bar
// position, or nonzero to enable OK.
LRESULT CSelWavFiles::OnVoiceStatus(WPARAM wParam, LPARAM lParam) {
  switch (wParam) {
    case kVoiceFinished:
      AfxMessageBox(
          voice::FinishText(static_cast<int>(lParam), g_strOutputName, VoiceFinishedDataPath()).c_str(),
          MB_OK);
      // The base class is named explicitly, because this class's own OnOK would start another
      // conversion. It comes after the message box, so the dialog stays up until the user has read
      // the result.
      CDialog::OnOK();
      break;
    case kVoiceProgress: m_progress.SetPos(static_cast<int>(lParam)); break;
    case kVoiceEnableOk: m_btnOk.EnableWindow(lParam != 0 ? TRUE : FALSE); break;
    default: break;
  }
  return 0;
}

// Messages other than WM_VOICE_STATUS are answered with 0 and otherwise ignored.
LRESULT CSelWavFiles::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_VOICE_STATUS) return OnVoiceStatus(wParam, lParam);
  return 0;
}

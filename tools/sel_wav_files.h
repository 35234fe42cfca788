// CSelWavFiles: the voice data generation dialog (dialog 132, "VOXA Data
// Generation"). The user lists wave files, chooses 4 or 3 bits per file,
// the start address, output name, flash type and download port, and OK
// starts the encoding run (VoiceDataThread), which reports back with
// WM_VOICE_STATUS. The dialog stays open during the run; Cancel closes it
// at any time (the run then completes on its own). The image and its C
// header go beside the last wave file; the finish box names the image's
// full path.
//
// OK copies the list into the run's process-wide inputs; each opening
// rebuilds the list from those paths, every row with 4 bits.
#pragma once

#include <string>

#include "platform/qt/common_controls.h"
#include "platform/qt/dialog.h"
#include "tools/voice_data.h"
#include "tools/wave_info.h"
#include "ui/gradient_progress_ctrl.h"

constexpr int IDD_SEL_WAV_FILES = 132;

// Controls of dialog 132.
constexpr int IDC_WAV_LIST = 1020;
constexpr int IDC_WAV_ADD = 1024;
constexpr int IDC_WAV_DELETE = 1017;
constexpr int IDC_WAV_MOVE_UP = 1021;
constexpr int IDC_WAV_MOVE_DOWN = 1022;
constexpr int IDC_WAV_ADDRESS = 1026;
constexpr int IDC_WAV_OUTPUT = 1035;
constexpr int IDC_WAV_PROGRESS = 1014;
constexpr int IDC_WAV_TEMP_CLEAN = 1039;
constexpr int IDC_WAV_SAVE_OPTION = 1040;
constexpr int IDC_WAV_NBIT_CHANGE = 1052;
constexpr int IDC_WAV_SERIAL = 1053;
constexpr int IDC_WAV_NAND = 1038;
constexpr int IDC_WAV_USB = 1056;
constexpr int IDC_WAV_UART = 1055;

// List columns.
constexpr int kWavColName = 0;
constexpr int kWavColFreq = 1;
constexpr int kWavColNbit = 2;
constexpr int kWavColSize = 3;
constexpr int kWavColDir = 4;

class CSelWavFiles : public CDialog {
  Q_OBJECT

 public:
  explicit CSelWavFiles(QWidget* parent = nullptr);
  ~CSelWavFiles() override;

  static const DialogTemplate& TemplateOf();

  // ---- members --------------------------------------------------------
  CListCtrl m_listFiles;                          // 1020
  ui::CGradientProgressCtrl m_progress;           // 1014
  std::string m_strAddress = "0";                 // 1026
  int m_bTempFileClean = 1;                       // 1039
  int m_bSaveFreqNbit = 0;                        // 1040
  std::string m_strOutputName = "VOXA_DATA.HDR";  // 1035
  CButton m_btnOk;                                // 1
  CButton m_btnNbitChange;                        // 1052
  CButton m_rdoSerial, m_rdoNand, m_rdoUsb, m_rdoUart;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Enter: the OK button's handler, while the button is enabled.
  void OnOK() override;

  // ---- handlers -------------------------------------------------------
  void OnAddFiles();
  void OnDeleteFiles();
  void OnMoveUp();
  void OnMoveDown();
  void OnConvert();
  void OnNbitChange();
  void OnSaveOption();
  void OnDblclkList();  // a double click in the list
  void OnFlashSerial();
  void OnFlashNand();
  void OnPortUsb();
  void OnPortUart();
  LRESULT OnVoiceStatus(WPARAM wParam, LPARAM lParam);

  // ---- operations -----------------------------------------------------
  // Appends a row for the wave file at path (info is reused for every file
  // of one add operation). A stereo file is refused with its message; a
  // file or format error is shown and returned as WaveAdd::kError.
  WaveAdd AddWaveToList(CWaveInfo& info, const std::string& path);
  static std::string ToggleNbitText(const std::string& text);
};

// The text shown when OK is pressed while a run is still active.
extern const char* const kTextVoiceRunActive;

// The header generation tool (dialog 145, "Header Generation"): choose a
// file, an option, an offset or download address, the flash memory (option
// -S) and the port, press Convert; every step goes into the report pane.
// The conversion itself is tools::ConvertHeader.
//
// The radio buttons behave as plain radio buttons: every handler sets the
// checks of its group itself.
#pragma once

#include <QLabel>
#include <string>

#include "platform/qt/dialog.h"
#include "tools/header_gen.h"

// A static that shows a path shortened in its middle with an ellipsis,
// keeping the file name, when the path does not fit. Its text stays the
// whole path.
class CPathEllipsisStatic : public QLabel {
 public:
  using QLabel::QLabel;
  // The text drawn in `width` pixels with font metrics `fm`.
  static QString Elided(const QString& path, const QFontMetrics& fm, int width);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class CHeaderGenDlg : public CDialog, public tools::HeaderGenReport {
  Q_OBJECT

 public:
  static constexpr int IDD = 145;
  static constexpr int IDC_REPORT = 1026;
  static constexpr int IDC_FILE_OPEN = 1017;
  static constexpr int IDC_PATH = 1029;
  static constexpr int IDC_CONVERT = 1030;
  static constexpr int IDC_OPTION_C = 1031;
  static constexpr int IDC_OPTION_I = 1032;
  static constexpr int IDC_OPTION_N = 1033;
  static constexpr int IDC_OPTION_S = 1034;
  static constexpr int IDC_OFFSET = 1035;
  static constexpr int IDC_OPTION_M = 1036;
  static constexpr int IDC_FLASH_NAND = 1038;
  static constexpr int IDC_FLASH_SERIAL = 1053;
  static constexpr int IDC_PORT_UART = 1055;
  static constexpr int IDC_PORT_USB = 1056;
  static constexpr int IDC_STEP3 = 1061;

  explicit CHeaderGenDlg(QWidget* parent = nullptr);
  static const DialogTemplate& TemplateOf();

  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  // Appends text to the report, shows all members and scrolls the report to
  // its last line.
  void AppendReport(const std::string& text) override;

  void OnFileOpen();
  void OnConvert();
  void OnOptionC();
  void OnOptionI();
  void OnOptionN();
  void OnOptionS();
  void OnOptionM();
  void OnFlashSerial();
  void OnFlashNand();
  void OnPortUsb();
  void OnPortUart();

  // ---- members -----------------------------------------------------------
  std::string m_strPath;                           // static 1029
  int m_bHexInput = 1;                             // 1: Intel HEX input (-C, -I)
  int m_nOffset = 0x1000;                          // offset the current option announced
  std::string m_strReport;                         // edit 1026
  CEdit m_edtReport;                               // 1026
  std::string m_strOption;                         // "-C", "-I", "-N", "-S" or "-M"
  std::string m_strOffset;                         // edit 1035
  CEdit m_edtOffset;                               // 1035
  CButton m_btnFlashSerial;                        // 1053
  CButton m_btnFlashNand;                          // 1038
  CButton m_btnPortUsb;                            // 1056
  CButton m_btnPortUart;                           // 1055
  CButton m_btnOption[tools::kHeaderOptionCount];  // 1031, 1032, 1033, 1034, 1036
  std::string m_strStep3;                          // group box 1061

 private:
  void OnOption(int index);
  void ScrollReportToEnd();
  CPathEllipsisStatic pathStatic_;
};

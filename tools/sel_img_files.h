// CSelImgFiles: the picture tool (dialog 146, "Select Image Files"). The
// user lists pictures, orders them, sets the start address, the flash memory
// and the port, the output name and the preview time, and presses OK: the
// conversion thread ImageConvertThread turns the list into run files, the
// download image and its C header (imgtool::RunImageConversion), showing each
// picture in the preview and drawing its runs back there for the display
// time. A relative output name puts the image beside the first picture of
// the list; the finish box names its full path. A run that stops leaves
// nothing new on disk and puts the progress and the preview back. The
// dialog stays open; OK is disabled while the thread works, and the dialog
// cannot be closed until the thread has ended.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <atomic>
#include <string>
#include <thread>

#include "platform/qt/common_controls.h"
#include "platform/qt/dialog.h"
#include "tools/image_data.h"

constexpr int IDD_SEL_IMG_FILES = 146;

// Controls of dialog 146.
constexpr int IDC_IMG_DELETE = 1017;
constexpr int IDC_IMG_MOVE_UP = 1021;
constexpr int IDC_IMG_MOVE_DOWN = 1022;
constexpr int IDC_IMG_ADD_FILES = 1024;
constexpr int IDC_IMG_ADDRESS = 1026;
constexpr int IDC_IMG_SPEED = 1028;
constexpr int IDC_IMG_OUTPUT = 1035;
constexpr int IDC_IMG_LIST = 1036;
constexpr int IDC_IMG_PROGRESS = 1037;
constexpr int IDC_IMG_FLASH_NAND = 1038;
constexpr int IDC_IMG_TEMP_CLEAN = 1039;
constexpr int IDC_IMG_PREVIEW = 1043;
constexpr int IDC_IMG_FLASH_SERIAL = 1053;
constexpr int IDC_IMG_PORT_UART = 1055;
constexpr int IDC_IMG_PORT_USB = 1056;

// The preview (1043): a bitmap static that the conversion draws into. Its
// picture is kept in a canvas the size of the control, drawn from the top
// left; what no picture covers shows the dialog's background. UI thread only.
class CImagePreview : public QWidget {
 public:
  explicit CImagePreview(QWidget* parent = nullptr);
  // Clears the canvas and draws the picture at (0, 0).
  void ShowPicture(const QImage& picture);
  // No picture: the whole canvas shows the background.
  void Clear();
  void FillRect(int width, int height, const QColor& color);
  QColor PixelColor(int x, int y) const;
  const QImage& Canvas() const { return canvas_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QImage canvas_;
};

class CSelImgFiles : public CDialog {
  Q_OBJECT

 public:
  explicit CSelImgFiles(QWidget* parent = nullptr);
  // Asks a running conversion to stop and waits for it.
  ~CSelImgFiles() override;

  static const DialogTemplate& TemplateOf();

  // ---- members, bound to the controls --------------------------------------
  CListCtrl m_listFiles;                  // 1036
  CProgressCtrl m_progress;               // 1037
  std::string m_strAddress = "0";         // 1026, hexadecimal
  CButton m_btnOK;                        // 1
  CImagePreview m_preview;                // 1043
  int m_bTempClean = 1;                   // 1039
  std::string m_strSpeed = "100";         // 1028, milliseconds
  CButton m_radioSerial;                  // 1053
  CButton m_radioNand;                    // 1038
  CButton m_radioUsb;                     // 1056
  CButton m_radioUart;                    // 1055
  std::string m_strOutput = "Image.hdr";  // 1035

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  // Enter: OK's action while OK is enabled.
  void OnOK() override;
  // Cancel and the close box: held off while the conversion runs.
  void OnCancel() override;

  // ---- handlers -------------------------------------------------------------
  void OnAddFiles();
  void OnDeleteFiles();
  void OnMoveUp();
  void OnMoveDown();
  void OnStartConvert();
  void OnFlashSerial();
  void OnFlashNand();
  void OnPortUsb();
  void OnPortUart();

  // True from OK until the conversion thread has ended.
  bool Converting() const { return running_.load(); }
  // The last run's result (valid once Converting() is false).
  const imgtool::ConvertResult& LastResult() const { return result_; }

 private:
  class Reporter;
  void ImageConvertThread(imgtool::ConvertOptions options);
  void StopConversion();

  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
  imgtool::ConvertResult result_;
};

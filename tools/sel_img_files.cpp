/*
 * Lets the user collect pictures in a list and converts them on a worker thread while the dialog
 * shows progress and a preview. OnStartConvert copies the text and check box members into a
 * ConvertOptions, and ImageConvertThread adds the list and the radio buttons before calling
 * RunImageConversion. The nested Reporter carries the run's reports back to the controls, handing
 * the preview work to the UI thread with RunOnUi. Two atomics tie the threads together: running_
 * guards against a second run and against closing, and stopping_ asks the run to give up. The
 * thread works on this object through a plain pointer, so it has to be joined before the dialog's
 * members are destroyed.
 */
#include "tools/sel_img_files.h"

#include <sys/stat.h>

#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>

#include "platform/msgbox.h"
#include "tools/path_helpers.h"
#include "tools/qimage_reader.h"

// ------------------------------------------------------------------ preview

CImagePreview::CImagePreview(QWidget* parent) : QWidget(parent) {}

// Builds a fresh canvas in the window colour and copies the old one to its top left corner.
// Growing adds a blank margin; shrinking cuts off what no longer fits, and a later growth does not
// bring it back. Other methods call this with a null event to create the first canvas, so the
// parameter must stay unused.
void CImagePreview::resizeEvent(QResizeEvent*) {
  // A control of size 0 x 0 still gets a 1 x 1 canvas. Without that the image would be null, the
  // callers' isNull() tests would stay true, and a painter could not be opened on it.
  QImage canvas(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  canvas.fill(palette().color(QPalette::Window));
  if (!canvas_.isNull()) {
    // The block ends this painter before the new image is assigned to canvas_.
    QPainter p(&canvas);
    p.drawImage(0, 0, canvas_);
  }
  canvas_ = canvas;
}

// The canvas is normally made by the first resize; a paint that comes sooner makes it here.
void CImagePreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (canvas_.isNull()) resizeEvent(nullptr);
  p.drawImage(0, 0, canvas_);
}

void CImagePreview::Clear() {
  if (canvas_.isNull()) resizeEvent(nullptr);
  canvas_.fill(palette().color(QPalette::Window));
  update();
}

// Clear() does two jobs: it makes sure a canvas exists for the painter, and it removes a larger
// earlier picture that would otherwise show around a smaller one.
void CImagePreview::ShowPicture(const QImage& picture) {
  Clear();
  QPainter p(&canvas_);
  p.drawImage(0, 0, picture);
  update();
}

// Unlike ShowPicture this leaves the rest of the canvas alone. With 100 x 50 it covers x 0 to 99
// and y 0 to 49, and the painter clips what lies beyond the canvas.
void CImagePreview::FillRect(int width, int height, const QColor& color) {
  if (canvas_.isNull()) resizeEvent(nullptr);
  QPainter p(&canvas_);
  p.fillRect(0, 0, width, height, color);
  update();
}

// Being const, this cannot create a missing canvas, so it answers with the window colour then, as
// it does for a point outside the canvas.
QColor CImagePreview::PixelColor(int x, int y) const {
  if (canvas_.isNull() || !canvas_.valid(x, y)) return palette().color(QPalette::Window);
  return canvas_.pixelColor(x, y);
}

// ------------------------------------------------------------------ reporter

// The run's reports become work on the dialog's controls, done on the UI
// thread while the run waits. Once the dialog's window has gone they return
// at once and the run is asked to stop.
class CSelImgFiles::Reporter : public imgtool::ConvertReporter {
 public:
  Reporter(CSelImgFiles* dlg, QColor background) : dlg_(dlg), background_(background) {}

  void Progress(int percent) override { dlg_->m_progress.SetPos(percent); }
  // The lambda holds the text by reference, which works only because RunOnUi does not return while
  // the box still needs it. After a stop request no box is opened.
  void Message(const std::string& text) override {
    if (Cancelled()) return;
    dlg_->RunOnUi([&] { MessageBox(dlg_, text.c_str(), platform::AppName().c_str(), MB_OK); });
  }
  bool WantsPreview() const override { return true; }
  // The conversion to a QImage is done on the run's thread; only the drawing is handed to the UI
  // thread. If ToQImage gives a null image, the preview is just cleared.
  void ShowPicture(const imgtool::Picture& picture) override {
    const QImage image = imgtool::ToQImage(picture);
    dlg_->RunOnUi([&] { dlg_->m_preview.ShowPicture(image); });
  }
  void ClearPreview() override {
    dlg_->RunOnUi([&] { dlg_->m_preview.Clear(); });
  }
  void DrawRuns(const imgtool::Picture& picture) override { ShowPicture(picture); }
  // Paints over the area in the colour sampled when the run began, so an erased picture blends
  // into the preview's background.
  void EraseRuns(int width, int height) override {
    dlg_->RunOnUi([&] { dlg_->m_preview.FillRect(width, height, background_); });
  }
  // This comes while running_ is still true. A press of OK before the thread's last statement is
  // turned away by OnStartConvert.
  void Finished() override { dlg_->m_btnOK.EnableWindow(TRUE); }
  void Reset() override {
    if (Cancelled()) return;
    dlg_->m_progress.SetPos(0);
    dlg_->RunOnUi([&] { dlg_->m_preview.Clear(); });
  }
  bool Cancelled() const override { return dlg_->stopping_.load(); }

 private:
  CSelImgFiles* dlg_;
  QColor background_;
};

// ------------------------------------------------------------------ template

const DialogTemplate& CSelImgFiles::TemplateOf() {
  using D = CSelImgFiles;
  // Built once, on the first call, and shared by later dialogs, so the reference handed to CDialog
  // stays valid. The preview's row is a plain Label, which DoDataExchange binds to m_preview.
  static const DialogTemplate t{
      IDD_SEL_IMG_FILES,
      "CSelImgFiles",
      QT_TR_NOOP("Select Image Files"),
      546,
      282,
      "MS Shell Dlg",
      8,
      kDlgSysMenu,
      {
          {IDC_STATIC, CtlKind::Label, QT_TR_NOOP("Source Image Files:"), 7, 7, 120, 8, true, 0, nullptr},
          {IDC_IMG_LIST, CtlKind::ListView, "", 7, 18, 340, 180, true, kCtlGroup, nullptr},
          {IDC_IMG_ADD_FILES, CtlKind::PushButton, QT_TR_NOOP("AddFiles"), 7, 203, 60, 14, true, kCtlGroup,
           ON_CTL(&D::OnAddFiles)},
          {IDC_IMG_DELETE, CtlKind::PushButton, QT_TR_NOOP("Delete"), 72, 203, 60, 14, true, 0,
           ON_CTL(&D::OnDeleteFiles)},
          {IDC_IMG_MOVE_UP, CtlKind::PushButton, QT_TR_NOOP("MoveUp"), 137, 203, 60, 14, true, 0,
           ON_CTL(&D::OnMoveUp)},
          {IDC_IMG_MOVE_DOWN, CtlKind::PushButton, QT_TR_NOOP("MoveDown"), 202, 203, 60, 14, true, 0,
           ON_CTL(&D::OnMoveDown)},
          {IDC_IMG_PREVIEW, CtlKind::Label, "", 355, 18, 150, 160, true, 0, nullptr},
          {IDC_STATIC, CtlKind::GroupBox, QT_TR_NOOP("Flash Select"), 355, 188, 90, 32, true, 0, nullptr},
          {IDC_IMG_FLASH_SERIAL, CtlKind::RadioButton, QT_TR_NOOP("Serial"), 362, 202, 40, 10, true,
           kCtlGroup, ON_CTL(&D::OnFlashSerial)},
          {IDC_IMG_FLASH_NAND, CtlKind::RadioButton, QT_TR_NOOP("NAND"), 404, 202, 36, 10, true, 0,
           ON_CTL(&D::OnFlashNand)},
          {IDC_STATIC, CtlKind::GroupBox, QT_TR_NOOP("Port Select"), 450, 188, 89, 32, true, kCtlGroup,
           nullptr},
          {IDC_IMG_PORT_USB, CtlKind::RadioButton, QT_TR_NOOP("USB"), 457, 202, 36, 10, true, kCtlGroup,
           ON_CTL(&D::OnPortUsb)},
          {IDC_IMG_PORT_UART, CtlKind::RadioButton, QT_TR_NOOP("UART"), 497, 202, 36, 10, true, 0,
           ON_CTL(&D::OnPortUart)},
          {IDC_STATIC, CtlKind::Label, QT_TR_NOOP("Address"), 7, 225, 40, 8, true, kCtlGroup, nullptr},
          {IDC_STATIC, CtlKind::Label, QT_TR_NOOP("0x"), 7, 238, 10, 8, true, 0, nullptr},
          {IDC_IMG_ADDRESS, CtlKind::Edit, "", 18, 236, 60, 12, true, kCtlGroup | kCtlUpperCase, nullptr},
          {IDC_STATIC, CtlKind::Label, QT_TR_NOOP("Display speed:"), 90, 225, 60, 8, true, 0, nullptr},
          {IDC_IMG_SPEED, CtlKind::Edit, "", 90, 236, 50, 12, true, kCtlGroup, nullptr},
          {IDC_STATIC, CtlKind::Label, QT_TR_NOOP("Output file name:"), 150, 225, 70, 8, true, 0, nullptr},
          {IDC_IMG_OUTPUT, CtlKind::Edit, "", 150, 236, 110, 12, true, kCtlGroup, nullptr},
          {IDC_IMG_TEMP_CLEAN, CtlKind::CheckBox, QT_TR_NOOP("Temp file clean"), 270, 237, 75, 10, true,
           kCtlGroup, nullptr},
          {IDC_IMG_PROGRESS, CtlKind::Progress, "", 7, 261, 410, 14, true, 0, nullptr},
          {IDOK, CtlKind::DefPushButton, QT_TR_NOOP("OK"), 430, 261, 50, 14, true, kCtlGroup,
           ON_CTL(&D::OnStartConvert)},
          {IDCANCEL, CtlKind::PushButton, QT_TR_NOOP("Cancel"), 489, 261, 50, 14, true, 0, nullptr},
      }};
  return t;
}

// ------------------------------------------------------------------ lifetime

CSelImgFiles::CSelImgFiles(QWidget* parent) : CDialog(TemplateOf(), parent) {}

// Joining here matters twice over: the thread uses this object's members, and destroying a
// std::thread that is still joinable ends the program.
CSelImgFiles::~CSelImgFiles() { StopConversion(); }

// The flag is raised before Detach(), so when the thread's calls start returning early,
// Cancelled() already tells the run why.
void CSelImgFiles::StopConversion() {
  stopping_.store(true);
  // Stop taking messages first: the thread's pending and later calls on the
  // controls return at once, so waiting for it cannot deadlock.
  Detach();
  // False when no run was ever started, where join() would throw.
  if (thread_.joinable()) thread_.join();
}

// UpdateData(TRUE) copies the controls into the text and check members through this method, and
// UpdateData(FALSE) copies them back. The radio buttons are bound as controls only, so their state
// is read from the buttons themselves.
void CSelImgFiles::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_IMG_LIST, m_listFiles);
  DDX_Control(pDX, IDC_IMG_PROGRESS, m_progress);
  DDX_Text(pDX, IDC_IMG_ADDRESS, m_strAddress);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, IDC_IMG_PREVIEW, m_preview);
  DDX_Check(pDX, IDC_IMG_TEMP_CLEAN, m_bTempClean);
  DDX_Text(pDX, IDC_IMG_SPEED, m_strSpeed);
  DDX_Control(pDX, IDC_IMG_FLASH_SERIAL, m_radioSerial);
  DDX_Control(pDX, IDC_IMG_FLASH_NAND, m_radioNand);
  DDX_Control(pDX, IDC_IMG_PORT_USB, m_radioUsb);
  DDX_Control(pDX, IDC_IMG_PORT_UART, m_radioUart);
  DDX_Text(pDX, IDC_IMG_OUTPUT, m_strOutput);
}

BOOL CSelImgFiles::OnInitDialog() {
  CDialog::OnInitDialog();
  m_listFiles.SetExtendedStyle(m_listFiles.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP |
                               LVS_EX_HEADERDRAGDROP);
  m_listFiles.InsertColumn(0, "Name", LVCFMT_LEFT, 150);
  m_listFiles.InsertColumn(1, "Size", LVCFMT_RIGHT, 70);
  // Despite its heading this column holds the full path, and ImageConvertThread takes its input
  // files from it.
  m_listFiles.InsertColumn(2, "Dir", LVCFMT_LEFT, 350);
  m_progress.SetRange(0, 100);
  m_progress.SetPos(0);
  m_radioSerial.SetCheck(1);
  m_radioNand.SetCheck(0);
  m_radioUsb.SetCheck(1);
  m_radioUart.SetCheck(0);
  // The display time takes digits only.
  if (auto* speed = qobject_cast<QLineEdit*>(GetDlgWidget(IDC_IMG_SPEED)))
    speed->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), speed));
  return TRUE;
}

// The base class's OnOK is not called, so Enter starts a run and leaves the dialog open.
void CSelImgFiles::OnOK() {
  if (m_btnOK.IsWindowEnabled()) OnStartConvert();
}

void CSelImgFiles::OnCancel() {
  if (running_.load()) return;  // the conversion thread works on this dialog
  CDialog::OnCancel();
}

// ------------------------------------------------------------------ the list

void CSelImgFiles::OnAddFiles() {
  // Saves what was typed into the members first, because UpdateData(FALSE) at the end writes the
  // members back over the controls.
  UpdateData(TRUE);
  platform::FileDialogRequest request;
  request.owner = this;
  request.open = true;
  request.title = "Select Image Files";
  request.filter = "Image(*.bmp)|*.bmp|All File(*.*)|*.*|";
  request.defaultExt = "*.vxa";
  request.defaultName = "";
  request.mustExist = true;
  request.multiSelect = true;
  std::vector<std::string> paths;
  if (platform::ShowFileDialog(request, &paths)) {
    for (const std::string& path : paths) {
      struct stat st;
      // A file whose size cannot be read is still listed, with size 0.
      const long long size = ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
      const int row = m_listFiles.InsertItem(m_listFiles.GetItemCount(), GetPathFileName(path));
      m_listFiles.SetItemText(row, 1, std::to_string(size));
      m_listFiles.SetItemText(row, 2, path);
    }
  }
  UpdateData(FALSE);
}

void CSelImgFiles::OnDeleteFiles() { m_listFiles.DeleteSelectedItems(); }

void CSelImgFiles::OnMoveUp() { m_listFiles.MoveSelectedItems(-1); }

void CSelImgFiles::OnMoveDown() { m_listFiles.MoveSelectedItems(+1); }

// ------------------------------------------------------------------ radios

void CSelImgFiles::OnFlashSerial() {
  m_radioSerial.SetCheck(1);
  m_radioNand.SetCheck(0);
}

void CSelImgFiles::OnFlashNand() {
  m_radioNand.SetCheck(1);
  m_radioSerial.SetCheck(0);
}

void CSelImgFiles::OnPortUsb() {
  m_radioUsb.SetCheck(1);
  m_radioUart.SetCheck(0);
}

void CSelImgFiles::OnPortUart() {
  m_radioUart.SetCheck(1);
  m_radioUsb.SetCheck(0);
}

// ------------------------------------------------------------------ the run

void CSelImgFiles::OnStartConvert() {
  UpdateData(TRUE);
  if (running_.load()) return;
  // Reaping the finished thread is required: assigning a new std::thread to one that is still
  // joinable ends the program. As running_ is false, the old thread has nothing left to do and the
  // wait is short.
  if (thread_.joinable()) thread_.join();  // the last run's thread has ended
  // The thread gets its own copy of the members: the dialog may change them
  // while it works.
  imgtool::ConvertOptions options;
  options.addressText = m_strAddress;
  options.displayText = m_strSpeed;
  options.tempClean = m_bTempClean != 0;
  options.output = m_strOutput;
  options.previewWaits = true;
  m_btnOK.EnableWindow(FALSE);
  // Set before the thread exists. Set afterwards, it could overwrite the false stored by a very
  // quick run, and the dialog would then refuse both closing and new runs.
  running_.store(true);
  thread_ = std::thread(&CSelImgFiles::ImageConvertThread, this, std::move(options));
}

// Runs on the worker thread. An empty list is not caught here; it reaches RunImageConversion as an
// empty vector of paths.
void CSelImgFiles::ImageConvertThread(imgtool::ConvertOptions options) {
  m_btnOK.EnableWindow(FALSE);
  std::vector<std::string> paths;
  const int n = m_listFiles.GetItemCount();
  for (int k = 0; k < n; ++k) paths.push_back(m_listFiles.GetItemText(k, 2));
  options.nand = m_radioNand.GetCheck() == 1;
  options.uart = m_radioUart.GetCheck() == 1;
  QColor background;
  RunOnUi([&] { background = m_preview.PixelColor(0, 0); });

  Reporter reporter(this, background);
  imgtool::QImagePictureReader reader;
  imgtool::ConvertResult result = imgtool::RunImageConversion(paths, options, reader, reporter);
  // A failed run gets OK back here; the reporter's Finished() is the other place that enables it.
  if (!result.ok) m_btnOK.EnableWindow(TRUE);
  // result_ has no lock of its own. It is filled before running_ becomes false, so a caller that
  // sees Converting() return false also sees the complete result. Keep the store to running_ as
  // the last statement.
  result_ = std::move(result);
  running_.store(false);
}

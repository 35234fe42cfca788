// The header generation dialog offscreen: its template, the state after
// initialisation, the five options, the flash and port radios, the report
// pane, File Open through the intercepted file dialog and Convert; and the
// main window opening it.
#include "tools/header_gen_dlg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <filesystem>

#include "app/zentro_dlg.h"
#include "platform/msgbox.h"
#include "support/files.h"
#include "support/message_boxes.h"
#include "support/qt_app.h"
#include "tools/header_gen.h"
#include "tools/hex_fixture.h"

namespace {

namespace fs = std::filesystem;
using D = CHeaderGenDlg;

// Shared fixture: a dialog that is built and initialised but not run modally, a temporary
// directory for its input and output files, and recorders for message boxes and file dialog
// requests. Members are destroyed in reverse order, so the dialog goes before the directory and
// the recorders.
class HeaderGenDlgTest : public ::testing::Test {
 protected:
  // The fixture holds a widget as a member, and Qt needs its application object before any widget
  // is constructed. Suite set-up runs ahead of the first fixture's constructor, which SetUp would
  // not.
  static void SetUpTestSuite() { qttest::App(); }
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    // The tests reach for child widgets directly without showing the dialog, so initialisation has
    // to be forced here before a test body runs.
    dlg_.EnsureInitialised();
  }
  // The installed handler captures the fixture's this pointer, so it has to be removed before the
  // fixture is destroyed.
  void TearDown() override { platform::SetFileDialogHandler(nullptr); }

  QAbstractButton* Button(int id) { return qobject_cast<QAbstractButton*>(dlg_.GetDlgWidget(id)); }
  // Qt ignores click() on a disabled button, so the assertion turns a silent no-op into a failure.
  // It returns only from this helper; the calling test carries on with its next line.
  void Click(int id) {
    ASSERT_TRUE(Button(id)->isEnabled()) << id;
    Button(id)->click();
  }
  bool Checked(int id) { return Button(id)->isChecked(); }
  bool Enabled(int id) { return dlg_.GetDlgWidget(id)->isEnabled(); }
  std::string OffsetText() {
    return qobject_cast<QLineEdit*>(dlg_.GetDlgWidget(D::IDC_OFFSET))->text().toStdString();
  }
  std::string Step3() {
    return qobject_cast<QGroupBox*>(dlg_.GetDlgWidget(D::IDC_STEP3))->title().toStdString();
  }
  QPlainTextEdit* Report() { return qobject_cast<QPlainTextEdit*>(dlg_.GetDlgWidget(D::IDC_REPORT)); }
  // The file dialog answers with path (or is cancelled when path is empty).
  void AnswerFileDialog(const std::string& path) {
    // The path is captured by value, so callers may pass a temporary. The handler stays installed
    // for later dialogs until another call replaces it, and it keeps a copy of the latest request
    // for the test to inspect.
    platform::SetFileDialogHandler(
        [this, path](const platform::FileDialogRequest& r, std::vector<std::string>* paths) {
          request_ = r;
          if (path.empty()) return false;
          paths->push_back(path);
          return true;
        });
  }

  testsupport::TempDir dir_{"zentro-hdrgen-dlg"};
  testsupport::MessageBoxRecorder boxes_;
  platform::FileDialogRequest request_;
  CHeaderGenDlg dlg_;
};

TEST_F(HeaderGenDlgTest, TemplateIsDialog145) {
  const DialogTemplate& t = D::TemplateOf();
  EXPECT_EQ(t.id, 145);
  EXPECT_EQ(std::string(t.caption), "Header Generation");
  EXPECT_EQ(t.cx, 350);
  EXPECT_EQ(t.cy, 250);
  EXPECT_EQ(std::string(t.fontFace), "MS Shell Dlg");
  EXPECT_EQ(t.fontPoints, 8);
  // The shell dialog font's cells: 6 x 13 pixels.
  EXPECT_EQ(dlg_.BaseUnits(), QSize(6, 13));
  // Template sizes are in dialog units, a quarter of the base width across and an eighth of the
  // base height down. With a 6 x 13 cell, 350 units across come to 350 * 6 / 4 = 525 pixels.
  EXPECT_EQ(dlg_.size(), dlg_.MapDialogRect(0, 0, 350, 250).size());
  // Listed in template order, because the loop below compares by index. The static labels share
  // one id, so an id alone would not tell them apart.
  const std::vector<std::pair<int, std::string>> controls = {
      {IDC_STATIC, "Step 1. File selection"},
      {D::IDC_FILE_OPEN, "File Open"},
      {D::IDC_PATH, ".."},
      {IDC_STATIC, "Step 2. Option"},
      {D::IDC_OPTION_C, "-C Convert to Binary data With Offset. [Code Area]"},
      {D::IDC_OPTION_I, "-I Convert to Binary data Without Offset.[Code Area]"},
      {D::IDC_OPTION_N, "-N Don't Convert to Binary data.[Code Area]"},
      {D::IDC_OPTION_S, "-S Don't Convert to Binary data.[External Flash Area]"},
      {D::IDC_OPTION_M, "-M Don't Convert to Binary data With Offset.[Code Area]"},
      {D::IDC_STEP3, "Step 3. Offset"},
      {D::IDC_OFFSET, ""},
      {IDC_STATIC, "Step 4. Start convert"},
      {D::IDC_CONVERT, "Convert"},
      {IDC_STATIC, "Report:"},
      {D::IDC_REPORT, ""},
      {IDC_STATIC, "Flash Select"},
      {D::IDC_FLASH_SERIAL, "Serial"},
      {D::IDC_FLASH_NAND, "NAND"},
      {IDC_STATIC, "Port Select"},
      {D::IDC_PORT_USB, "USB"},
      {D::IDC_PORT_UART, "UART"},
      {IDOK, "End"},
  };
  // This must be fatal: the loop indexes both lists with the same counter and would run past the
  // shorter one if the sizes differed.
  ASSERT_EQ(t.controls.size(), controls.size());
  const QRect client = dlg_.rect();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const ControlTemplate& c = t.controls[i];
    EXPECT_EQ(c.id, controls[i].first) << i;
    EXPECT_EQ(std::string(c.text), controls[i].second) << i;
    EXPECT_TRUE(c.visible) << i;
    EXPECT_TRUE(client.contains(dlg_.MapDialogRect(c.x, c.y, c.cx, c.cy))) << c.text;
    // Texts fit their controls (a push button's hint has a minimum width).
    QWidget* w = dlg_.GetDlgWidget(c.id);
    // Only these two kinds look at the widget found by id. For the labels that share IDC_STATIC,
    // the lookup could not say which one it returned.
    if (c.kind == CtlKind::RadioButton) {
      EXPECT_LE(w->sizeHint().width(), w->width()) << c.text;
    } else if (c.kind == CtlKind::PushButton) {
      EXPECT_LT(w->fontMetrics().horizontalAdvance(QString::fromUtf8(c.text)) + 8, w->width()) << c.text;
    }
  }
  // Three radio groups; the report is a multi-line edit with a scroll bar.
  EXPECT_EQ(dlg_.RadioGroup(D::IDC_OPTION_C).size(), 5u);
  EXPECT_EQ(dlg_.RadioGroup(D::IDC_FLASH_SERIAL).size(), 2u);
  EXPECT_EQ(dlg_.RadioGroup(D::IDC_PORT_USB).size(), 2u);
  ASSERT_NE(Report(), nullptr);
  EXPECT_EQ(Report()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

// The initial state must agree in three places: the member variables, the widgets and the report,
// which already holds the line for -C before anything is clicked.
TEST_F(HeaderGenDlgTest, StartsWithOptionCSerialAndUsb) {
  EXPECT_EQ(dlg_.m_strPath, "");
  EXPECT_EQ(dlg_.m_strOption, "-C");
  EXPECT_EQ(dlg_.m_bHexInput, 1);
  EXPECT_EQ(dlg_.m_nOffset, 0x1000);
  EXPECT_EQ(dlg_.m_strOffset, "0x1000");
  EXPECT_EQ(dlg_.m_strStep3, "Step 3. Offset");
  EXPECT_EQ(dlg_.m_strReport, " >> IHX 2 BIN Conversion\t[Enable] With Offset 0x1000\r\n");
  EXPECT_EQ(dlg_.m_edtReport.GetWindowText(), dlg_.m_strReport);
  EXPECT_EQ(OffsetText(), "0x1000");
  EXPECT_EQ(Step3(), "Step 3. Offset");
  EXPECT_EQ(dlg_.GetDlgItem(D::IDC_PATH)->GetWindowText(), "");
  for (int id : {D::IDC_OPTION_C, D::IDC_FLASH_SERIAL, D::IDC_PORT_USB}) EXPECT_TRUE(Checked(id)) << id;
  for (int id : {D::IDC_OPTION_I, D::IDC_OPTION_N, D::IDC_OPTION_S, D::IDC_OPTION_M, D::IDC_FLASH_NAND,
                 D::IDC_PORT_UART})
    EXPECT_FALSE(Checked(id)) << id;
  // Serial is checked and yet disabled: the flash choice has a value under every option but can be
  // changed only under -S.
  EXPECT_FALSE(Enabled(D::IDC_FLASH_SERIAL));
  EXPECT_FALSE(Enabled(D::IDC_FLASH_NAND));
  EXPECT_TRUE(Enabled(D::IDC_OFFSET));
}

// Clicks through the options on one dialog, so each case also starts from what the previous one
// left behind. -C is initially selected and comes last, so every click really changes the
// selection.
TEST_F(HeaderGenDlgTest, EachOptionSetsItsRadiosOffsetAndReportLine) {
  const struct {
    int id;
    const char* option;
    bool flash;
    const char* offset;
    bool offsetEnabled;
    // announced is the offset the report line names, or 0 where it names none; a 0 skips the
    // m_nOffset check below.
    int hexInput, announced;
    const char* line;
    const char* step3;
  } cases[] = {
      {D::IDC_OPTION_S, "-S", true, "0x0", true, 0, 0, " >> IHX 2 BIN Conversion\t[Disable]\r\n",
       "Step 3. Download Address"},
      {D::IDC_OPTION_I, "-I", false, "0x0", false, 1, 0,
       " >> IHX 2 BIN Conversion\t[Enable] Without Offset\r\n", "Step 3. Download Address"},
      {D::IDC_OPTION_M, "-M", false, "0x1000", true, 0, 0x1000,
       " >> IHX 2 BIN Conversion\t[Disable] With Offset 0x1000\r\n", "Step 3. Offset"},
      {D::IDC_OPTION_N, "-N", false, "0x0", true, 0, 0, " >> IHX 2 BIN Conversion\t[Disable]\r\n",
       "Step 3. Download Address"},
      {D::IDC_OPTION_C, "-C", false, "0x1000", true, 1, 0x1000,
       " >> IHX 2 BIN Conversion\t[Enable] With Offset 0x1000\r\n", "Step 3. Offset"},
  };
  const int options[] = {D::IDC_OPTION_C, D::IDC_OPTION_I, D::IDC_OPTION_N, D::IDC_OPTION_S, D::IDC_OPTION_M};
  // The report is cumulative. Starting from the initial text and adding one line per case proves
  // that a click appends exactly its own line and keeps the earlier ones.
  std::string report = dlg_.m_strReport;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    // Without this, a handler that left the field alone could pass: -S and then -I both expect
    // 0x0. It also works while -I has the field disabled, since setText is not user input.
    qobject_cast<QLineEdit*>(dlg_.GetDlgWidget(D::IDC_OFFSET))->setText("0x4400");  // typed, then replaced
    Click(c.id);
    for (int id : options) EXPECT_EQ(Checked(id), id == c.id) << id;
    EXPECT_EQ(Enabled(D::IDC_FLASH_SERIAL), c.flash);
    EXPECT_EQ(Enabled(D::IDC_FLASH_NAND), c.flash);
    EXPECT_EQ(OffsetText(), c.offset);
    EXPECT_EQ(Enabled(D::IDC_OFFSET), c.offsetEnabled);
    EXPECT_EQ(dlg_.m_strOption, c.option);
    EXPECT_EQ(dlg_.m_bHexInput, c.hexInput);
    if (c.announced) {
      EXPECT_EQ(dlg_.m_nOffset, c.announced);
    }
    report += c.line;
    EXPECT_EQ(dlg_.m_strReport, report);
    EXPECT_EQ(dlg_.m_edtReport.GetWindowText(), report);
    EXPECT_EQ(Step3(), c.step3);
  }
}

TEST_F(HeaderGenDlgTest, FlashAndPortRadiosGoInPairs) {
  // The flash radios are disabled under the initial -C, and Click insists on an enabled button.
  Click(D::IDC_OPTION_S);
  Click(D::IDC_FLASH_NAND);
  EXPECT_TRUE(Checked(D::IDC_FLASH_NAND));
  EXPECT_FALSE(Checked(D::IDC_FLASH_SERIAL));
  Click(D::IDC_PORT_UART);
  EXPECT_TRUE(Checked(D::IDC_PORT_UART));
  EXPECT_FALSE(Checked(D::IDC_PORT_USB));
  // Called directly, with no button click involved, so the handlers themselves must check one
  // radio and clear its partner.
  dlg_.OnFlashSerial();
  dlg_.OnPortUsb();
  EXPECT_TRUE(Checked(D::IDC_FLASH_SERIAL));
  EXPECT_FALSE(Checked(D::IDC_FLASH_NAND));
  EXPECT_TRUE(Checked(D::IDC_PORT_USB));
  EXPECT_FALSE(Checked(D::IDC_PORT_UART));
}

TEST_F(HeaderGenDlgTest, ReportScrollsToItsLastLine) {
  // Alternating between two options makes each click after the first a real change, and the lines
  // added overflow the pane so that there is something to scroll.
  for (int i = 0; i < 40; ++i) Click(i % 2 ? D::IDC_OPTION_N : D::IDC_OPTION_C);
  QScrollBar* bar = Report()->verticalScrollBar();
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(HeaderGenDlgTest, FileOpenThenConvertMakesTheImage) {
  const testsupport::Bytes code = testsupport::RandomBytes(0x1800, 5);
  const std::string hex =
      hextest::WriteText(dir_ / "app.hex", hextest::Text(hextest::DataRecords(0, code), "\r\n"));

  AnswerFileDialog("");  // cancelled: nothing changes
  const std::string before = dlg_.m_strReport;
  Click(D::IDC_FILE_OPEN);
  EXPECT_TRUE(request_.open);
  EXPECT_EQ(request_.filter, "All File(*.*) |*.*||");
  EXPECT_TRUE(request_.mustExist);
  EXPECT_FALSE(request_.multiSelect);
  EXPECT_EQ(request_.defaultName, "");
  EXPECT_EQ(request_.defaultExt, "");
  EXPECT_EQ(dlg_.m_strReport, before);
  // The cancelled dialog left the path empty, so Convert has no input and adds just the error line
  // to the report.
  Click(D::IDC_CONVERT);
  EXPECT_EQ(dlg_.m_strReport, before + " >> Cannot open file!\r\n");

  AnswerFileDialog(hex);
  Click(D::IDC_FILE_OPEN);
  EXPECT_EQ(dlg_.m_strPath, hex);
  EXPECT_EQ(dlg_.GetDlgItem(D::IDC_PATH)->GetWindowText(), hex);
  // The suffix " Selected ...\r\n" is 15 characters long, so this takes exactly the path and the
  // suffix from the end of the report.
  EXPECT_EQ(dlg_.m_strReport.substr(dlg_.m_strReport.size() - hex.size() - 15), hex + " Selected ...\r\n");

  Click(D::IDC_PORT_UART);
  Click(D::IDC_CONVERT);
  const std::string tail = " >> Temp Bin Hex File\t\t[" + (dir_ / "app.bin") + "][0x1800]\r\n" +
                           " >> All Process is Done !!!!\r\n";
  EXPECT_EQ(dlg_.m_strReport.substr(dlg_.m_strReport.size() - tail.size()), tail);
  const hextest::Image image = hextest::ReadImage(dir_ / "app.hdr");
  EXPECT_EQ(image.port, 0);
  EXPECT_EQ(image.flash, 1);
  EXPECT_EQ(image.start, 0x1000u);
  // The binary file holds all 0x1800 bytes, but the image carries only those from offset 0x1000
  // on: 0x800 bytes, which is two blocks of 1024.
  EXPECT_EQ(image.payload, hextest::Padded(testsupport::Bytes(code.begin() + 0x1000, code.end()), 1024));

  // -S with NAND at a typed address wraps the file as it is.
  Click(D::IDC_OPTION_S);
  Click(D::IDC_FLASH_NAND);
  Click(D::IDC_PORT_USB);
  // The address must be typed after -S is clicked, because choosing an option overwrites the
  // field. Convert then reads the field, as the m_strOffset check shows.
  qobject_cast<QLineEdit*>(dlg_.GetDlgWidget(D::IDC_OFFSET))->setText("0x20000");
  Click(D::IDC_CONVERT);
  EXPECT_EQ(dlg_.m_strOffset, "0x20000");
  const hextest::Image wrapped = hextest::ReadImage(dir_ / "app.hdr");
  EXPECT_EQ(wrapped.port, 1);
  EXPECT_EQ(wrapped.flash, 3);
  EXPECT_EQ(wrapped.start, 0x20000u);
  // The payload is the text of the hex file itself, not the bytes it encodes, and is padded to 64
  // rather than 1024.
  EXPECT_EQ(wrapped.payload, hextest::Padded(testsupport::ReadBytes(hex), 64));

  // A conversion that a check stops keeps the image of the last one, and
  // the report says so.
  const testsupport::Bytes last = testsupport::ReadBytes(dir_ / "app.hdr");
  Click(D::IDC_OPTION_C);
  qobject_cast<QLineEdit*>(dlg_.GetDlgWidget(D::IDC_OFFSET))->setText("0x1100");
  Click(D::IDC_CONVERT);
  const std::string stopped =
      std::string(tools::kTextTargetAddressError) + tools::NoNewImageLine(dir_ / "app.hdr");
  EXPECT_EQ(dlg_.m_strReport.substr(dlg_.m_strReport.size() - stopped.size()), stopped);
  EXPECT_EQ(testsupport::ReadBytes(dir_ / "app.hdr"), last);
  // Both the missing input and the stopped conversion were reported in the pane alone, without a
  // message box.
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(HeaderGenDlgTest, PathStaticKeepsTheFileName) {
  QFontMetrics fm(dlg_.font());
  const QString path =
      QStringLiteral("/home/dev/projects/a-rather-long-folder/firmware/build/app-release.hex");
  EXPECT_EQ(CPathEllipsisStatic::Elided(path, fm, 10000), path);
  // Half of the full width cannot hold the path, so shortening is certain whatever font is in use.
  // The cut must fall in the folders, leaving the file name whole.
  const int width = fm.horizontalAdvance(path) / 2;
  const QString shown = CPathEllipsisStatic::Elided(path, fm, width);
  EXPECT_LE(fm.horizontalAdvance(shown), width);
  EXPECT_TRUE(shown.startsWith(QStringLiteral("/home/")));
  EXPECT_TRUE(shown.endsWith(QStringLiteral(".../app-release.hex")));
}

TEST_F(HeaderGenDlgTest, MainWindowOpensItModallyAndEndClosesIt) {
  CZentroDlg main;
  std::string caption;
  // Registered before the dialog is opened, because OnHeaderTool returns only once the modal
  // dialog has closed.
  qttest::OnNextModal([&](QWidget* w) {
    auto* tool = qobject_cast<CHeaderGenDlg*>(w);
    // An unexpected window is closed so that the test does not hang in its modal loop. The caption
    // then stays empty and the comparison below fails.
    if (!tool) {
      if (w) w->close();
      return;
    }
    caption = tool->windowTitle().toStdString();
    qobject_cast<QAbstractButton*>(tool->GetDlgWidget(IDOK))->click();  // End
  });
  main.OnHeaderTool();
  EXPECT_EQ(caption, "Header Generation");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace

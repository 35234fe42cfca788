// The voice tool's dialog offscreen: its opening, the list operations, the
// bit toggles, the radio buttons, OK with a run through the test encoder
// library (fake_voxa.c), a run still active when the dialog is opened
// again, and the main window's entry to it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "app/zentro_dlg.h"
#include "platform/program_folder.h"
#include "support/files.h"
#include "support/message_boxes.h"
#include "support/qt_app.h"
#include "tools/list_rows.h"
#include "tools/sel_wav_files.h"
#include "tools/wave_files.h"

using testsupport::TempDir;
using tooltest::Column;
using tooltest::Select;

namespace {

// Works the voice tool's dialog from code: tests write small wave files, hand their paths to the
// dialog through a fake file chooser, call handlers or click widgets, then check the rows, the
// globals and the recorded message boxes. The dialog and the encoding thread share process-wide
// state, namely the path, rate and bit lists, the flash and port types and the registered dialog
// window, so the fixture clears the lists and waits for a run to end around each test. A chooser
// has to be installed before OnAddFiles, and EnsureInitialised has to run before widgets are
// looked up.
class SelWavFilesTest : public ::testing::Test {
 protected:
  // Qt needs its application object before the first widget is built, so it is made ahead of the
  // suite's first test.
  static void SetUpTestSuite() { qttest::App(); }
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    // The encoder library is looked up in the program folder, so a run started here loads the test
    // encoder.
    platform::SetProgramFolder(FAKE_VOXA_DIR);
    // A dialog fills its list from these globals when it opens, so paths left by an earlier test
    // would show up as rows.
    g_astrWavePath.clear();
    g_astrFreq.clear();
    g_astrNbit.clear();
    ASSERT_TRUE(WaitForVoiceRun(10000));
  }
  void TearDown() override {
    // The handler captures this fixture, so it must be gone before the fixture is destroyed.
    platform::SetFileDialogHandler(nullptr);
    // The wait comes before the program folder is reset, as an active run still depends on it.
    // EXPECT lets the reset happen even after a timeout.
    EXPECT_TRUE(WaitForVoiceRun(10000));
    platform::SetProgramFolder("");
  }

  // A mono wave file whose LIST chunk steers the test encoder.
  std::string Wave(const std::string& name, std::uint32_t rate = 8000, const std::string& steer = "LEN 100",
                   int channels = 1) {
    // The eight frames only make the file valid. The encoded length comes from the note: LEN 100
    // yields 100 encoded bytes whatever the samples are.
    return testsupport::WriteFileIn(
        dir_.path(), name,
        voicetest::WaveBytes({.rate = rate, .channels = channels, .frames = 8, .note = steer}));
  }
  // The list is captured by value because the handler outlives this call and may be asked more
  // than once.
  void ChooseFiles(std::vector<std::string> files) {
    platform::SetFileDialogHandler(
        [this, files](const platform::FileDialogRequest& r, std::vector<std::string>* paths) {
          // The request is kept so that a test can check the title, filter and flags the dialog
          // asked for.
          seen_ = r;
          *paths = files;
          // True stands for a user who accepted the choice; a handler that returns false acts as a
          // cancelled box.
          return true;
        });
  }
  // The cast gives null when the control is missing or of another class, which the opening test
  // asserts against.
  static QTreeWidget* View(CSelWavFiles& dlg) {
    return qobject_cast<QTreeWidget*>(dlg.GetDlgWidget(IDC_WAV_LIST));
  }
  static QAbstractButton* Button(CSelWavFiles& dlg, int id) {
    return qobject_cast<QAbstractButton*>(dlg.GetDlgWidget(id));
  }

  TempDir dir_{"zentro-selwav"};
  platform::FileDialogRequest seen_;
};

TEST_F(SelWavFilesTest, OpensEmptyWithItsSettings) {
  CSelWavFiles dlg;
  // The dialog is neither shown nor run modally here, so its set-up has to be requested
  // explicitly.
  dlg.EnsureInitialised();
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("VOXA Data Generation"));
  QTreeWidget* list = View(dlg);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(dlg.m_listFiles.widget(), list);
  EXPECT_EQ(dlg.GetDlgWidget(IDC_WAV_PROGRESS), &dlg.m_progress);
  ASSERT_EQ(dlg.m_listFiles.GetColumnCount(), 5);
  const char* headings[] = {"Name", "Freq", "N bit Comp", "Size", "Dir"};
  const int widths[] = {200, 50, 70, 70, 300};
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(list->headerItem()->text(c).toStdString(), headings[c]);
    EXPECT_EQ(list->columnWidth(c), widths[c]);
    // Freq, N bit Comp and Size are right-aligned; Name and Dir, the first and last columns, are
    // not.
    const bool right = c >= 1 && c <= 3;
    // Masking with AlignRight leaves the vertical alignment bits out of the comparison.
    EXPECT_EQ(list->headerItem()->textAlignment(c) & Qt::AlignRight, right ? Qt::AlignRight : 0);
  }
  EXPECT_EQ(dlg.m_listFiles.GetExtendedStyle(),
            LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_LABELTIP);
  EXPECT_TRUE(list->header()->sectionsMovable());
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(dlg.m_listFiles.GetItemCount(), 0);
  EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.GetDlgWidget(IDC_WAV_ADDRESS))->text(), QStringLiteral("0"));
  EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.GetDlgWidget(IDC_WAV_OUTPUT))->text(),
            QStringLiteral("VOXA_DATA.HDR"));
  EXPECT_TRUE(Button(dlg, IDC_WAV_TEMP_CLEAN)->isChecked());
  EXPECT_FALSE(Button(dlg, IDC_WAV_SAVE_OPTION)->isChecked());
  // The bit button depends on the save option, which starts unchecked.
  EXPECT_FALSE(Button(dlg, IDC_WAV_NBIT_CHANGE)->isEnabled());
  EXPECT_TRUE(Button(dlg, IDOK)->isEnabled());
  EXPECT_TRUE(Button(dlg, IDC_WAV_SERIAL)->isChecked());
  EXPECT_FALSE(Button(dlg, IDC_WAV_NAND)->isChecked());
  EXPECT_TRUE(Button(dlg, IDC_WAV_USB)->isChecked());
  EXPECT_FALSE(Button(dlg, IDC_WAV_UART)->isChecked());
  EXPECT_EQ(g_nFlashType, 0);
  EXPECT_EQ(g_nPortType, 0);
  // Opening registers the dialog as the window that receives the status posts of a run.
  EXPECT_EQ(GetVoiceDialog(), static_cast<HWND>(&dlg));
  // Neither start value is a valid result, so a GetRange that wrote nothing would fail the checks.
  int lo = -1, hi = -1;
  dlg.m_progress.GetRange(lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 100);
  EXPECT_EQ(dlg.m_progress.m_clrStart, 0x808000u);
  EXPECT_EQ(dlg.m_progress.m_clrEnd, 0x800000u);
  EXPECT_EQ(dlg.m_progress.m_clrText, 0x008000u);
  EXPECT_EQ(dlg.m_progress.m_bShowPercent, 1);

  // The address edit takes upper-case input.
  auto* address = qobject_cast<QLineEdit*>(dlg.GetDlgWidget(IDC_WAV_ADDRESS));
  // Without this the typed text would join the initial 0.
  address->clear();
  // Keys are sent one by one so that the text passes through the edit's handling of typed input.
  QTest::keyClicks(address, "1ab");
  EXPECT_EQ(address->text(), QStringLiteral("1AB"));
}

// A stereo file is skipped and the loop goes on, while an unreadable format ends the whole
// addition. With a, stereo, b, text, c the rows are a and b: b follows the skipped file, and c is
// never reached although it is valid.
TEST_F(SelWavFilesTest, AddFilesStopsAtAnErrorAndSkipsStereo) {
  testsupport::MessageBoxRecorder boxes;
  const std::string a = Wave("a.wav", 8000), b = Wave("b.wav", 16000), c = Wave("c.wav");
  const std::string stereo = Wave("st.wav", 8000, "LEN 1", 2);
  // A single byte is too short for a RIFF header, so the format check fails.
  const std::string text = testsupport::WriteFileIn(dir_.path(), "text.wav", testsupport::Bytes{'x'});
  CSelWavFiles dlg;
  dlg.EnsureInitialised();
  ChooseFiles({a, stereo, b, text, c});
  dlg.OnAddFiles();
  EXPECT_EQ(seen_.title, "Select Wave Files");
  EXPECT_EQ(seen_.filter, "Wav(*.wav) |*.wav| All File(*.*) |*.*||");
  EXPECT_EQ(seen_.defaultExt, "*.vxa");
  EXPECT_EQ(seen_.defaultName, "*.vxa");
  EXPECT_TRUE(seen_.multiSelect);
  EXPECT_TRUE(seen_.open);
  // The stereo message gives only the file name, the format message the full path. There is no
  // third box, since adding stops at the second.
  EXPECT_EQ(boxes.Boxes(),
            (std::vector<std::string>{
                "st.wav : Stereo File is not supported.\nUse mono wave file.",
                text + "\nUnexpected file format: not a RIFF/WAVE file with a \"fmt \" chunk."}));
  EXPECT_EQ(Column(dlg.m_listFiles, kWavColName), (std::vector<std::string>{"a.wav", "b.wav"}));
  EXPECT_EQ(Column(dlg.m_listFiles, kWavColFreq), (std::vector<std::string>{"8000", "16000"}));
  // New rows start at 4 bits whatever their rate.
  EXPECT_EQ(Column(dlg.m_listFiles, kWavColNbit), (std::vector<std::string>{"4", "4"}));
  // The size shown is that of the whole file on disk, headers included, not of the samples alone.
  EXPECT_EQ(Column(dlg.m_listFiles, kWavColSize),
            (std::vector<std::string>{std::to_string(std::filesystem::file_size(a)),
                                      std::to_string(std::filesystem::file_size(b))}));
  EXPECT_EQ(Column(dlg.m_listFiles, kWavColDir), (std::vector<std::string>{a, b}));

  // The same file may be added again; a cancelled box adds nothing.
  ChooseFiles({a});
  dlg.OnAddFiles();
  EXPECT_EQ(Column(dlg.m_listFiles, kWavColDir), (std::vector<std::string>{a, b, a}));
  platform::SetFileDialogHandler(
      [](const platform::FileDialogRequest&, std::vector<std::string>*) { return false; });
  dlg.OnAddFiles();
  EXPECT_EQ(dlg.m_listFiles.GetItemCount(), 3);
}

TEST_F(SelWavFilesTest, MoveAndDeleteSelectedRows) {
  testsupport::MessageBoxRecorder boxes;
  std::vector<std::string> files;
  for (const char* n : {"r0.wav", "r1.wav", "r2.wav", "r3.wav", "r4.wav"}) files.push_back(Wave(n));
  CSelWavFiles dlg;
  dlg.EnsureInitialised();
  ChooseFiles(files);
  dlg.OnAddFiles();
  auto names = [&] { return Column(dlg.m_listFiles, kWavColName); };
  using V = std::vector<std::string>;

  Select(dlg.m_listFiles, {0, 3});  // the block touches the top: nothing moves
  dlg.OnMoveUp();
  EXPECT_EQ(names(), (V{"r0.wav", "r1.wav", "r2.wav", "r3.wav", "r4.wav"}));
  // The selection survives a move that was refused.
  EXPECT_EQ(dlg.m_listFiles.GetSelectedItems(), (std::vector<int>{0, 3}));

  // Rows 2 and 3 move up as a block and r1, which stood above them, ends up below: r0 r2 r3 r1 r4.
  // The selection follows to rows 1 and 2, and the focus lands on the last moved row.
  Select(dlg.m_listFiles, {2, 3});
  dlg.OnMoveUp();
  EXPECT_EQ(names(), (V{"r0.wav", "r2.wav", "r3.wav", "r1.wav", "r4.wav"}));
  EXPECT_EQ(dlg.m_listFiles.GetSelectedItems(), (std::vector<int>{1, 2}));
  EXPECT_EQ(dlg.m_listFiles.GetItemState(2, LVIS_FOCUSED), LVIS_FOCUSED);
  // Every cell moves with its row.
  EXPECT_EQ(Column(dlg.m_listFiles, kWavColDir)[1], files[2]);

  // Rows 1 and 3 now hold r2 and r1. Each changes places with the row below it, r2 with r3 and r1
  // with r4, which gives r0 r3 r2 r4 r1.
  Select(dlg.m_listFiles, {1, 3});
  dlg.OnMoveDown();
  EXPECT_EQ(names(), (V{"r0.wav", "r3.wav", "r2.wav", "r4.wav", "r1.wav"}));
  EXPECT_EQ(dlg.m_listFiles.GetSelectedItems(), (std::vector<int>{2, 4}));

  dlg.OnMoveDown();  // the last row is selected: nothing moves
  EXPECT_EQ(names(), (V{"r0.wav", "r3.wav", "r2.wav", "r4.wav", "r1.wav"}));

  // With nothing selected, moving and deleting both leave the five rows as they are.
  Select(dlg.m_listFiles, {});
  dlg.OnMoveUp();
  dlg.OnDeleteFiles();
  EXPECT_EQ(dlg.m_listFiles.GetItemCount(), 5);

  // The numbers refer to the list before anything is removed: r0, r2 and r1 go. Indexes that slid
  // during the deletion would take other rows.
  Select(dlg.m_listFiles, {0, 2, 4});
  dlg.OnDeleteFiles();
  EXPECT_EQ(names(), (V{"r3.wav", "r4.wav"}));
  // Moving and deleting ask for no confirmation.
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(SelWavFilesTest, BitsToggleOnlyWithTheSaveOption) {
  CSelWavFiles dlg;
  dlg.EnsureInitialised();
  // The double clicks below aim at pixel positions, so the list must have been laid out.
  dlg.show();
  ChooseFiles({Wave("a.wav"), Wave("b.wav"), Wave("c.wav")});
  dlg.OnAddFiles();
  auto bits = [&] { return Column(dlg.m_listFiles, kWavColNbit); };
  using V = std::vector<std::string>;
  // 4 and 3 swap, and a text that is neither becomes 4, so a bad cell returns to a usable value.
  EXPECT_EQ(CSelWavFiles::ToggleNbitText("4"), "3");
  EXPECT_EQ(CSelWavFiles::ToggleNbitText("3"), "4");
  EXPECT_EQ(CSelWavFiles::ToggleNbitText("x"), "4");

  // A real double click on a cell (row -1: below the rows), save option
  // off: nothing.
  QTreeWidget* list = View(dlg);
  auto doubleClick = [&](int row, int column) {
    QTreeWidgetItem* last = list->topLevelItem(list->topLevelItemCount() - 1);
    const QRect cell = list->visualItemRect(row >= 0 ? list->topLevelItem(row) : last);
    // For row -1 the point lies two row heights under the last row, still in the viewport but on
    // no item.
    const int y = row >= 0 ? cell.center().y() : cell.bottom() + 2 * cell.height();
    // The header gives the column's present position; five pixels more keeps the point off the
    // divider.
    const int x = list->header()->sectionViewportPosition(column) + 5;
    // Item views take mouse events on their viewport, and the coordinates above are relative to
    // it.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
  };
  doubleClick(1, kWavColNbit);
  EXPECT_EQ(bits(), (V{"4", "4", "4"}));

  // The click goes through the check box's handler, which both stores the option and enables the
  // bit button.
  Button(dlg, IDC_WAV_SAVE_OPTION)->click();
  EXPECT_EQ(dlg.m_bSaveFreqNbit, 1);
  EXPECT_TRUE(Button(dlg, IDC_WAV_NBIT_CHANGE)->isEnabled());
  doubleClick(1, kWavColNbit);
  EXPECT_EQ(bits(), (V{"4", "3", "4"}));
  doubleClick(1, kWavColNbit);
  EXPECT_EQ(bits(), (V{"4", "4", "4"}));
  doubleClick(1, kWavColFreq);   // another column: nothing
  doubleClick(-1, kWavColNbit);  // not on a row: nothing
  // The last double click was the one below the rows, so the activated cell has row -1 but still
  // the column that was hit. Code using it must check the row first.
  int item = 0, subItem = 0;
  dlg.m_listFiles.GetActivatedCell(&item, &subItem);
  EXPECT_EQ(item, -1);
  EXPECT_EQ(subItem, kWavColNbit);
  EXPECT_EQ(bits(), (V{"4", "4", "4"}));

  // The button flips each selected row by itself; row 1 is not selected and keeps its 4.
  Select(dlg.m_listFiles, {0, 2});
  Button(dlg, IDC_WAV_NBIT_CHANGE)->click();
  EXPECT_EQ(bits(), (V{"3", "4", "3"}));

  // Switching the option off blocks further changes but does not reset the bits already chosen.
  Button(dlg, IDC_WAV_SAVE_OPTION)->click();
  EXPECT_FALSE(Button(dlg, IDC_WAV_NBIT_CHANGE)->isEnabled());
  doubleClick(0, kWavColNbit);
  EXPECT_EQ(bits(), (V{"3", "4", "3"}));
}

TEST_F(SelWavFilesTest, RadioButtonsSetFlashAndPort) {
  CSelWavFiles dlg;
  dlg.EnsureInitialised();
  Button(dlg, IDC_WAV_NAND)->click();
  EXPECT_EQ(g_nFlashType, 1);
  EXPECT_TRUE(Button(dlg, IDC_WAV_NAND)->isChecked());
  EXPECT_FALSE(Button(dlg, IDC_WAV_SERIAL)->isChecked());
  Button(dlg, IDC_WAV_UART)->click();
  EXPECT_EQ(g_nPortType, 1);
  EXPECT_TRUE(Button(dlg, IDC_WAV_UART)->isChecked());
  EXPECT_FALSE(Button(dlg, IDC_WAV_USB)->isChecked());
  EXPECT_TRUE(Button(dlg, IDC_WAV_NAND)->isChecked());  // the other pair is left alone
  // Called directly, without a click, the handlers must move the check marks as well as set the
  // globals.
  dlg.OnFlashSerial();
  dlg.OnPortUsb();
  EXPECT_EQ(g_nFlashType, 0);
  EXPECT_EQ(g_nPortType, 0);
  EXPECT_TRUE(Button(dlg, IDC_WAV_SERIAL)->isChecked());
  EXPECT_FALSE(Button(dlg, IDC_WAV_NAND)->isChecked());
  EXPECT_TRUE(Button(dlg, IDC_WAV_USB)->isChecked());
}

TEST_F(SelWavFilesTest, OkRunsFinishesClosesAndTheNextOpeningShowsTheList) {
  testsupport::MessageBoxRecorder boxes;
  const std::string a = Wave("hello.wav", 8000, "LEN 1000 SEED 1"),
                    b = Wave("bye.wav", 16000, "LEN 600 SEED 2");
  {
    // The inner block destroys this dialog before the second one opens, so the later rows can only
    // come from the globals.
    CSelWavFiles dlg;
    dlg.EnsureInitialised();
    ChooseFiles({a, b});
    dlg.OnAddFiles();
    // The option must come first: a click on the bit button does nothing while it is disabled.
    Button(dlg, IDC_WAV_SAVE_OPTION)->click();
    Select(dlg.m_listFiles, {1});
    Button(dlg, IDC_WAV_NBIT_CHANGE)->click();
    // The field is read as hexadecimal without a prefix, so this is 0x10000.
    qobject_cast<QLineEdit*>(dlg.GetDlgWidget(IDC_WAV_ADDRESS))->setText("10000");
    Button(dlg, IDOK)->click();
    // OK copies the rows into the globals the thread works from, in list order, with entry i of
    // each list describing the same file.
    EXPECT_EQ(g_astrWavePath, (std::vector<std::string>{a, b}));
    EXPECT_EQ(g_astrFreq, (std::vector<std::string>{"8000", "16000"}));
    EXPECT_EQ(g_astrNbit, (std::vector<std::string>{"4", "3"}));
    EXPECT_EQ(g_bSaveFreqNbit, 1);
    EXPECT_EQ(g_bTempFileClean, 1);
    EXPECT_EQ(g_strOutputName, "VOXA_DATA.HDR");
    // The finish status reaches the dialog through the event loop, so events must be pumped;
    // waiting for the thread alone would not close it.
    ASSERT_TRUE(qttest::PumpUntil([&] { return dlg.IsEnded(); }, 10000));
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.m_progress.GetPos(), 100);
    // A rate that is not the list's is said first, and the run goes on; the
    // finish box names the data file's full path too.
    EXPECT_EQ(boxes.Boxes(),
              (std::vector<std::string>{
                  b + " is sampled at 16000 Hz, while most of the list is at 8000 Hz.",
                  "Finish up converting!!\n\n 2 file(s) has been converted to \"VOXA_DATA.HDR\"\n\n\"" +
                      (dir_ / "VOXA_DATA.HDR") + "\""}));
  }
  // The data file of the run, with the rates and bits of the list.
  const testsupport::Bytes data = testsupport::ReadBytes(dir_ / "VOXA_DATA.HDR");
  ASSERT_EQ(data.size(), 2688u);  // 1024 + 20 + 1000 + 600, rounded up to 64
  // The table starts with the file count. Each entry has a 3-byte address and the size less one,
  // high byte first, then the rate, low byte first, and the bits. The first file lies at 0x10000 +
  // 20 = 0x10014 with size 0x3E7 = 999; the second at 0x10014 + 1000 = 0x103FC with 0x257 = 599. A
  // zero byte ends the table.
  EXPECT_EQ(testsupport::Bytes(data.begin() + 1024, data.begin() + 1044),
            (testsupport::Bytes{0x02, 0x01, 0x00, 0x14, 0x00, 0x03, 0xE7, 0x40, 0x1F, 0x04,
                                0x01, 0x03, 0xFC, 0x00, 0x02, 0x57, 0x80, 0x3E, 0x03, 0x00}));
  EXPECT_EQ(GetVoiceDialog(), nullptr);

  CSelWavFiles again;
  again.EnsureInitialised();
  EXPECT_EQ(Column(again.m_listFiles, kWavColDir), (std::vector<std::string>{a, b}));
  // Only the paths come back as they were: bye.wav was encoded at 3 bits but is listed at 4 again.
  EXPECT_EQ(Column(again.m_listFiles, kWavColNbit), (std::vector<std::string>{"4", "4"}));
}

TEST_F(SelWavFilesTest, EmptyListAndBadAddress) {
  testsupport::MessageBoxRecorder boxes;
  CSelWavFiles dlg;
  dlg.EnsureInitialised();
  Button(dlg, IDOK)->click();
  ASSERT_TRUE(WaitForVoiceRun(5000));
  // The thread may have ended before its box is delivered, so events are pumped until the box is
  // there.
  EXPECT_TRUE(qttest::PumpUntil([&] { return !boxes.Boxes().empty(); }));
  EXPECT_EQ(boxes.Boxes(), std::vector<std::string>{"No Wav Files"});
  // The condition is never true, so this just pumps for 50 ms and lets a late status post arrive
  // before OK is checked.
  qttest::PumpUntil([] { return false; }, 50);
  EXPECT_TRUE(Button(dlg, IDOK)->isEnabled());
  EXPECT_FALSE(dlg.IsEnded());

  boxes.Clear();
  qobject_cast<QLineEdit*>(dlg.GetDlgWidget(IDC_WAV_ADDRESS))->setText("XYZ");
  // The address is refused before a thread is started, so no run is active afterwards.
  dlg.OnOK();  // Enter
  EXPECT_EQ(boxes.Boxes(), std::vector<std::string>{voice::kTextBadAddress});
  EXPECT_FALSE(VoiceRunActive());
}

// Cancel during a run and open the dialog again: OK stays disabled until
// the run ends, and no second run starts.
TEST_F(SelWavFilesTest, NoSecondRunAfterCancelAndReopening) {
  testsupport::MessageBoxRecorder boxes;
  // The sleep keeps the encoder busy while the dialog is cancelled and reopened.
  const std::string slow = Wave("slow.wav", 8000, "SLEEP 700 LEN 10");
  {
    CSelWavFiles dlg;
    dlg.EnsureInitialised();
    ChooseFiles({slow});
    dlg.OnAddFiles();
    dlg.OnConvert();
    ASSERT_TRUE(VoiceRunActive());
    // OK is disabled by a status post from the thread, which needs the event loop.
    ASSERT_TRUE(qttest::PumpUntil([&] { return !Button(dlg, IDOK)->isEnabled(); }));
    // Cancel closes the dialog only; the run goes on without it.
    dlg.OnCancel();
  }
  CSelWavFiles dlg;
  dlg.EnsureInitialised();
  EXPECT_EQ(Column(dlg.m_listFiles, kWavColDir), std::vector<std::string>{slow});
  // This is checked before any events are pumped: opening itself has to notice the active run.
  EXPECT_FALSE(Button(dlg, IDOK)->isEnabled());
  dlg.OnOK();  // Enter on a disabled OK: nothing
  // Unlike OnOK, OnConvert does not look at the button. It is refused with a message instead, the
  // only box so far.
  dlg.OnConvert();
  EXPECT_EQ(boxes.Boxes(), std::vector<std::string>{kTextVoiceRunActive});
  // The run reports to the dialog now open: it finishes there.
  ASSERT_TRUE(qttest::PumpUntil([&] { return dlg.IsEnded(); }, 10000));
  EXPECT_EQ(boxes.Boxes().back(), voice::FinishText(1, "VOXA_DATA.HDR", dir_ / "VOXA_DATA.HDR"));
}

TEST_F(SelWavFilesTest, AFileGoneSinceTheLastOkIsReportedAndSkipped) {
  testsupport::MessageBoxRecorder boxes;
  const std::string a = Wave("a.wav"), b = Wave("b.wav", 11025);
  // This stands in for the list a previous OK left behind. The rate and bit lists stay empty, so
  // the 11025 expected below can only come from the file.
  g_astrWavePath = {a, dir_ / "gone.wav", b};
  CSelWavFiles dlg;
  dlg.EnsureInitialised();
  EXPECT_EQ(boxes.Boxes(),
            std::vector<std::string>{dir_ / "gone.wav" +
                                     "\nThe file could not be opened or read (No such file or directory)."});
  // An unreadable file does not end the filling, as it would in OnAddFiles: b after it is still
  // listed.
  EXPECT_EQ(Column(dlg.m_listFiles, kWavColDir), (std::vector<std::string>{a, b}));
  EXPECT_EQ(Column(dlg.m_listFiles, kWavColFreq), (std::vector<std::string>{"8000", "11025"}));
  // The error box must not cut the set-up short; registration, radio buttons and progress bar are
  // still done.
  EXPECT_EQ(GetVoiceDialog(), static_cast<HWND>(&dlg));
  EXPECT_TRUE(Button(dlg, IDC_WAV_SERIAL)->isChecked());
  EXPECT_EQ(dlg.m_progress.m_bShowPercent, 1);
}

TEST_F(SelWavFilesTest, TheMainWindowOpensIt) {
  // The main window gets the real program folder instead of the test encoder's; TearDown resets
  // it.
  platform::SetProgramFolder(std::string(ZENTRO_PROGRAM_DIR) + "/");
  CZentroDlg main;
  main.EnsureInitialised();
  std::string caption;
  // The hook must be set first, since OnVoiceTool returns only once its modal dialog has closed,
  // and the hook is what closes it. Without a widget the caption stays empty and the test fails.
  qttest::OnNextModal([&](QWidget* w) {
    if (!w) return;
    caption = w->windowTitle().toStdString();
    if (auto* d = dynamic_cast<CSelWavFiles*>(w)) d->OnCancel();
  });
  main.OnVoiceTool();
  EXPECT_EQ(caption, "VOXA Data Generation");
  EXPECT_EQ(GetVoiceDialog(), nullptr);
}

}  // namespace

// The picture tool's dialog, offscreen: template and start state, the list
// (files from the intercepted file dialog, delete, moves of selected blocks),
// and runs: OK disabled and closing held off while the thread works, the
// preview, the messages, OK enabled again after success and failure.
#include "tools/sel_img_files.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "app/zentro_dlg.h"
#include "support/bitmaps.h"
#include "support/files.h"
#include "support/message_boxes.h"
#include "support/qt_app.h"
#include "tools/list_rows.h"

namespace {

using testsupport::TempDir;
using tooltest::Column;
using tooltest::Select;

// Gives each test its own folder and answers the file dialog in place of the user: the handler
// records each request and returns the paths in `answer_`.
class SelImgFilesTest : public ::testing::Test {
 protected:
  // Qt needs its application object before the first widget is made.
  static void SetUpTestSuite() { qttest::App(); }
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    // The handler is global and the lambda holds `this`, so the previous one is kept here and must
    // be put back before the fixture goes.
    previous_ = platform::SetFileDialogHandler(
        [this](const platform::FileDialogRequest& r, std::vector<std::string>* paths) {
          requests_.push_back(r);
          // An empty answer stands for a cancelled dialog: the handler reports false and leaves
          // the caller's paths alone.
          if (answer_.empty()) return false;
          *paths = answer_;
          return true;
        });
  }
  void TearDown() override { platform::SetFileDialogHandler(previous_); }

  // Writes a picture of the given size into the test's folder and returns its full path.
  std::string Bitmap(const std::string& name, int w, int h, std::uint32_t seed) {
    return testsupport::WriteFileIn(dir_.path(), name,
                                    testsupport::MakeBitmap(w, h, testsupport::MixedPixels(w, h, seed)));
  }
  // The answer holds for this one call. It can be emptied straight afterwards because OnAddFiles
  // asks for the files before it returns; a dialog opened later counts as cancelled.
  void AddFiles(CSelImgFiles& dlg, std::vector<std::string> paths) {
    answer_ = std::move(paths);
    dlg.OnAddFiles();
    answer_.clear();
  }
  static QWidget* W(CSelImgFiles& dlg, int id) { return dlg.GetDlgWidget(id); }

  TempDir dir_;
  std::vector<std::string> answer_;
  std::vector<platform::FileDialogRequest> requests_;
  platform::FileDialogHandler previous_;
};

TEST_F(SelImgFilesTest, TemplateAndStartState) {
  CSelImgFiles dlg;
  dlg.EnsureInitialised();
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Select Image Files");
  // The template's size is in dialog units, and MapDialogRect turns them into pixels for the
  // dialog's font, so the check does not depend on which font is installed.
  EXPECT_EQ(dlg.size(), dlg.MapDialogRect(0, 0, 546, 282).size());
  // The list's label names pictures, and its text fits.
  QLabel* label = nullptr;
  // Looks for a part of the text only, so that a wrong label is reported with its actual words by
  // the exact comparison below.
  for (QLabel* l : dlg.findChildren<QLabel*>())
    if (l->text().contains("Files:")) label = l;
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text().toStdString(), "Source Image Files:");
  // The size hint is the width the text needs; if it were larger than the label, the text would be
  // cut off.
  EXPECT_LE(label->sizeHint().width(), label->width());
  auto* list = qobject_cast<QTreeWidget*>(W(dlg, IDC_IMG_LIST));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(dlg.m_listFiles.GetColumnCount(), 3);
  const char* titles[] = {"Name", "Size", "Dir"};
  const int widths[] = {150, 70, 350};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(list->headerItem()->text(c).toStdString(), titles[c]);
    EXPECT_EQ(list->columnWidth(c), widths[c]);
  }
  // The alignment is a set of flags that may hold a vertical part as well, so only the bit for
  // right is tested.
  EXPECT_TRUE(list->headerItem()->textAlignment(1) & Qt::AlignRight);
  EXPECT_EQ(dlg.m_listFiles.GetExtendedStyle(),
            LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP | LVS_EX_HEADERDRAGDROP);
  EXPECT_TRUE(list->header()->sectionsMovable());
  // The block moves and the delete button work on several rows, which this mode lets the user
  // select.
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);

  auto text = [&](int id) { return qobject_cast<QLineEdit*>(W(dlg, id))->text().toStdString(); };
  EXPECT_EQ(text(IDC_IMG_ADDRESS), "0");
  EXPECT_EQ(text(IDC_IMG_SPEED), "100");
  EXPECT_EQ(text(IDC_IMG_OUTPUT), "Image.hdr");
  EXPECT_TRUE(qobject_cast<QCheckBox*>(W(dlg, IDC_IMG_TEMP_CLEAN))->isChecked());
  EXPECT_EQ(dlg.m_radioSerial.GetCheck(), 1);
  EXPECT_EQ(dlg.m_radioNand.GetCheck(), 0);
  EXPECT_EQ(dlg.m_radioUsb.GetCheck(), 1);
  EXPECT_EQ(dlg.m_radioUart.GetCheck(), 0);
  auto* progress = qobject_cast<QProgressBar*>(W(dlg, IDC_IMG_PROGRESS));
  EXPECT_EQ(progress->minimum(), 0);
  EXPECT_EQ(progress->maximum(), 100);
  EXPECT_EQ(dlg.m_progress.GetPos(), 0);
  EXPECT_EQ(W(dlg, IDC_IMG_PREVIEW), &dlg.m_preview);

  // The radio handlers keep one of each pair checked.
  dlg.OnFlashNand();
  dlg.OnPortUart();
  // One sum checks both buttons: 1 means only the first is checked, 2 only the second, 3 both and
  // 0 neither.
  EXPECT_EQ(dlg.m_radioNand.GetCheck() + 2 * dlg.m_radioSerial.GetCheck(), 1);
  EXPECT_EQ(dlg.m_radioUart.GetCheck() + 2 * dlg.m_radioUsb.GetCheck(), 1);
  dlg.OnFlashSerial();
  EXPECT_EQ(dlg.m_radioSerial.GetCheck() + 2 * dlg.m_radioNand.GetCheck(), 1);

  // Typing: the address in upper case, the display time digits only.
  auto* address = qobject_cast<QLineEdit*>(W(dlg, IDC_IMG_ADDRESS));
  address->clear();
  // The "x" stays: the field changes letters to upper case but does not refuse those that are no
  // hexadecimal digits.
  QTest::keyClicks(address, "1ab0x");
  EXPECT_EQ(address->text().toStdString(), "1AB0X");
  auto* speed = qobject_cast<QLineEdit*>(W(dlg, IDC_IMG_SPEED));
  speed->clear();
  QTest::keyClicks(speed, "2a5");
  EXPECT_EQ(speed->text().toStdString(), "25");
}

TEST_F(SelImgFilesTest, AddDeleteAndMoveSelectedBlocks) {
  CSelImgFiles dlg;
  dlg.EnsureInitialised();
  const std::string a = Bitmap("a.bmp", 2, 2, 1), b = Bitmap("b.bmp", 3, 3, 2), c = Bitmap("c.bmp", 4, 4, 3),
                    d = Bitmap("d", 5, 5, 4);
  AddFiles(dlg, {a, b, c, d});
  // The next line takes the first request, which must exist.
  ASSERT_EQ(requests_.size(), 1u);
  const platform::FileDialogRequest& r = requests_[0];
  EXPECT_EQ(r.title, "Select Image Files");
  EXPECT_EQ(r.filter, "Image(*.bmp)|*.bmp|All File(*.*)|*.*|");
  EXPECT_EQ(r.defaultExt, "*.vxa");
  EXPECT_TRUE(r.open);
  EXPECT_TRUE(r.multiSelect);
  EXPECT_EQ(r.owner, static_cast<HWND>(&dlg));
  EXPECT_EQ(Column(dlg.m_listFiles, 0), (std::vector<std::string>{"a.bmp", "b.bmp", "c.bmp", "d"}));
  // The size column holds the plain number of bytes, without grouping or unit.
  EXPECT_EQ(Column(dlg.m_listFiles, 1)[3], std::to_string(std::filesystem::file_size(d)));
  EXPECT_EQ(Column(dlg.m_listFiles, 2), (std::vector<std::string>{a, b, c, d}));
  AddFiles(dlg, {});  // cancelled: nothing changes
  EXPECT_EQ(dlg.m_listFiles.GetItemCount(), 4);

  // The steps build on each other: each starts from the order the previous one left, so they
  // cannot be rearranged or removed singly. `selected` holds the rows selected after the move.
  struct Step {
    std::vector<int> select;  // empty: keep the selection
    void (CSelImgFiles::*move)();
    std::vector<std::string> order;
    std::vector<int> selected;
  } steps[] = {
      {{1, 2}, &CSelImgFiles::OnMoveUp, {"b.bmp", "c.bmp", "a.bmp", "d"}, {0, 1}},
      {{}, &CSelImgFiles::OnMoveUp, {"b.bmp", "c.bmp", "a.bmp", "d"}, {0, 1}},  // touches the top
      {{}, &CSelImgFiles::OnMoveDown, {"a.bmp", "b.bmp", "c.bmp", "d"}, {1, 2}},
      {{}, &CSelImgFiles::OnMoveDown, {"a.bmp", "d", "b.bmp", "c.bmp"}, {2, 3}},
      {{}, &CSelImgFiles::OnMoveDown, {"a.bmp", "d", "b.bmp", "c.bmp"}, {2, 3}},    // touches the end
      {{0, 2}, &CSelImgFiles::OnMoveUp, {"a.bmp", "d", "b.bmp", "c.bmp"}, {0, 2}},  // stops at row 0
      {{1, 3}, &CSelImgFiles::OnMoveUp, {"d", "a.bmp", "c.bmp", "b.bmp"}, {0, 2}},
  };
  // Moving a block up puts the row above it below it: with rows 1 and 2 selected, a b c d becomes
  // b c a d. A selected row 0 stops the whole move, so with 0 and 2 selected row 2 stays too. With
  // 1 and 3 selected, a d b c becomes d a c b, each row changing places with the one above.
  for (const Step& s : steps) {
    if (!s.select.empty()) Select(dlg.m_listFiles, s.select);
    (dlg.*s.move)();
    EXPECT_EQ(Column(dlg.m_listFiles, 0), s.order);
    // The selection has to travel with the rows, because the steps with an empty `select` move the
    // same block again.
    EXPECT_EQ(dlg.m_listFiles.GetSelectedItems(), s.selected);
    // Every row keeps its own texts together.
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(std::filesystem::path(dlg.m_listFiles.GetItemText(i, 2)).filename().string(),
                dlg.m_listFiles.GetItemText(i, 0));
  }
  // After the last move rows 0 and 2 are selected, and the focus is on the lower one.
  EXPECT_EQ(dlg.m_listFiles.GetItemState(2, LVIS_FOCUSED), LVIS_FOCUSED);

  // The order is d, a, c, b, so d and c must go. Deleting row 0 first and then row 2 by its old
  // number would remove b instead of c.
  Select(dlg.m_listFiles, {0, 2});
  dlg.OnDeleteFiles();
  EXPECT_EQ(Column(dlg.m_listFiles, 0), (std::vector<std::string>{"a.bmp", "b.bmp"}));

  // Swapping rows moves whole texts, also paths longer than 255 characters.
  const std::string deep = dir_.path() + "/" + std::string(150, 'x') + "/" + std::string(150, 'y') + ".bmp";
  // The two long names come to 305 characters even without the folder. Only the text is stored, so
  // the file need not exist.
  dlg.m_listFiles.SetItemText(1, 2, deep);
  dlg.m_listFiles.SwapItems(0, 1);
  EXPECT_EQ(dlg.m_listFiles.GetItemText(0, 2), deep);
  EXPECT_EQ(dlg.m_listFiles.GetItemText(0, 0), "b.bmp");
  EXPECT_EQ(dlg.m_listFiles.GetItemText(1, 2), a);
  // Swapping a row with itself must not lose its texts.
  dlg.m_listFiles.SwapItems(1, 1);
  EXPECT_EQ(dlg.m_listFiles.GetItemText(1, 2), a);
}

TEST_F(SelImgFilesTest, ARunThroughTheDialog) {
  testsupport::MessageBoxRecorder boxes;
  CSelImgFiles dlg;
  dlg.Create();
  AddFiles(dlg, {Bitmap("logo.bmp", 40, 30, 1), Bitmap("arrow.bmp", 20, 10, 2), Bitmap("lamp", 8, 8, 3)});
  // The output name as it opens, "Image.hdr": beside the pictures, not in
  // the folder the program was started from.
  const std::string output = dir_ / "Image.hdr";
  // A longer display time than the 100 the dialog opens with gives the polling below more chances
  // to see a picture.
  qobject_cast<QLineEdit*>(W(dlg, IDC_IMG_SPEED))->setText("150");
  // Taken before the run, while the preview is still empty, as the colour to compare with later.
  const QColor background = dlg.m_preview.PixelColor(0, 0);

  auto* ok = qobject_cast<QPushButton*>(W(dlg, IDOK));
  ok->click();
  // No events have been handled since the click, so the button must be disabled by the click
  // itself and not by a later message from the thread.
  EXPECT_FALSE(ok->isEnabled());
  EXPECT_TRUE(dlg.Converting());
  // Cancel, Esc and the close box are held off while the thread works.
  dlg.OnCancel();
  QTest::keyClick(&dlg, Qt::Key_Escape);
  dlg.close();
  EXPECT_FALSE(dlg.IsEnded());
  bool sawPicture = false;
  bool okStayedDisabled = true;
  // Handling events lets the thread's messages reach the dialog. The condition also observes the
  // run on each call, and it ends the wait only when a message has been shown and the conversion
  // is over.
  ASSERT_TRUE(qttest::PumpUntil(
      [&] {
        if (dlg.m_preview.PixelColor(1, 1) != background) sawPicture = true;
        // The output file marks the end of the work: OK enabled while it does not exist would be
        // too early.
        if (ok->isEnabled() && !std::filesystem::exists(output)) okStayedDisabled = false;
        return !boxes.Boxes().empty() && !dlg.Converting();
      },
      20000));
  EXPECT_TRUE(sawPicture);
  EXPECT_TRUE(okStayedDisabled);
  EXPECT_EQ(
      boxes.Boxes(),
      std::vector<std::string>{
          "Finish up converting!!\n\n3 file(s) has been converted to \"Image.hdr\"\n\n\"" + output + "\""});
  EXPECT_TRUE(ok->isEnabled());
  EXPECT_EQ(dlg.m_progress.GetPos(), 100);
  EXPECT_EQ(dlg.m_preview.PixelColor(1, 1), background);  // the last picture's runs erased
  EXPECT_TRUE(dlg.LastResult().ok);
  EXPECT_TRUE(std::filesystem::exists(output));
  // The names stand in the order of the list, in upper case, with no comma after the last. The
  // picture "lamp", which has no extension, appears as LABIN.
  EXPECT_NE(testsupport::ReadText(dir_ / "Image.h").find("\tLOGO,\r\n\tARROW,\r\n\tLABIN\r\n"),
            std::string::npos);
  // "Temp file clean" is ticked when the dialog opens, so the run's own files are gone afterwards.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "logo.bin"));
  // The list was read in its order, and the dialog closes now.
  dlg.OnCancel();
  EXPECT_TRUE(dlg.IsEnded());
}

TEST_F(SelImgFilesTest, FailuresShowTheirTextAndEnableOkAgain) {
  testsupport::MessageBoxRecorder boxes;
  CSelImgFiles dlg;
  dlg.Create();
  auto* ok = qobject_cast<QPushButton*>(W(dlg, IDOK));
  const std::string output = dir_ / "Image.hdr";
  qobject_cast<QLineEdit*>(W(dlg, IDC_IMG_OUTPUT))->setText(QString::fromStdString(output));

  dlg.OnStartConvert();  // empty list
  ASSERT_TRUE(qttest::PumpUntil([&] { return !dlg.Converting(); }));
  EXPECT_EQ(boxes.Boxes(), std::vector<std::string>{"No Image Files"});
  EXPECT_TRUE(ok->isEnabled());

  boxes.Clear();
  const std::string text = dir_ / "notes.bmp";
  // Two letters under a picture's name: the reader has to judge by the content, not by the
  // extension.
  testsupport::WriteBytes(text, {'h', 'i'});
  AddFiles(dlg, {Bitmap("good.bmp", 4, 4, 1), text});
  qobject_cast<QLineEdit*>(W(dlg, IDC_IMG_SPEED))->setText("0");
  QTest::keyClick(ok, Qt::Key_Return);  // Enter: OK's action
  // Waits for the message and for the end of the conversion, since the checks below need the state
  // after both.
  ASSERT_TRUE(qttest::PumpUntil([&] { return !boxes.Boxes().empty() && !dlg.Converting(); }, 10000));
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the text and leaves the reader's reason open.
  EXPECT_EQ(boxes.Boxes()[0].rfind("The picture \"" + text + "\" could not be read: ", 0), 0u)
      << boxes.Boxes()[0];
  EXPECT_TRUE(ok->isEnabled());
  EXPECT_FALSE(std::filesystem::exists(output));

  // A fourth picture too wide: refused before any run file is written, with
  // "Temp file clean" ticked or not; progress and preview are put back.
  const QColor background = dlg.m_preview.PixelColor(0, 0);
  // The list and the recorded messages are emptied in each round; otherwise the second run would
  // also hold the first one's four files and the count of messages would not fit.
  for (const bool clean : {true, false}) {
    SCOPED_TRACE(clean);
    boxes.Clear();
    dlg.m_listFiles.DeleteAllItems();
    qobject_cast<QCheckBox*>(W(dlg, IDC_IMG_TEMP_CLEAN))->setChecked(clean);
    const std::string wide = Bitmap("wide.bmp", 300, 2, 5);
    AddFiles(dlg, {Bitmap("one.bmp", 40, 40, 2), Bitmap("two.bmp", 40, 40, 3), Bitmap("three.bmp", 40, 40, 4),
                   wide});
    dlg.OnStartConvert();
    ASSERT_TRUE(qttest::PumpUntil([&] { return !boxes.Boxes().empty() && !dlg.Converting(); }, 10000));
    EXPECT_EQ(boxes.Boxes(), std::vector<std::string>{"The picture \"" + wide +
                                                      "\" is 300 x 2 pixels: a picture may be at most 255 x "
                                                      "255 pixels."});
    // A run that succeeds leaves the bar at 100; a refused one sets it back to 0.
    EXPECT_EQ(dlg.m_progress.GetPos(), 0);
    EXPECT_EQ(dlg.m_preview.PixelColor(1, 1), background);
    EXPECT_TRUE(ok->isEnabled());
    // The complete listing shows that nothing was written, even with the cleaning off. good.bmp
    // and notes.bmp are left from the failure before.
    EXPECT_EQ(
        testsupport::ListTree(dir_.path()),
        (std::vector<std::string>{"good.bmp", "notes.bmp", "one.bmp", "three.bmp", "two.bmp", "wide.bmp"}));
  }
}

TEST_F(SelImgFilesTest, DestroyedDuringARunTheThreadStops) {
  testsupport::MessageBoxRecorder boxes;
  // Made with new because the test has to destroy it in the middle of the run.
  auto* dlg = new CSelImgFiles;
  dlg->Create();
  AddFiles(*dlg, {Bitmap("a.bmp", 8, 8, 1), Bitmap("b.bmp", 8, 8, 2)});
  qobject_cast<QLineEdit*>(W(*dlg, IDC_IMG_OUTPUT))->setText(QString::fromStdString(dir_ / "Image.hdr"));
  // A display time far longer than the test waits: the run cannot finish by itself before the
  // dialog is deleted.
  qobject_cast<QLineEdit*>(W(*dlg, IDC_IMG_SPEED))->setText("60000");
  dlg->OnStartConvert();
  // The progress shows that the thread is well into its work, so the deletion meets a running
  // conversion and not one about to start.
  ASSERT_TRUE(qttest::PumpUntil([&] { return dlg->m_progress.GetPos() >= 55; }, 10000));
  delete dlg;  // waits for the thread, which stops in its display wait
  // A stopped run reports neither success nor failure and leaves no output.
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Image.hdr"));
}

TEST_F(SelImgFilesTest, TheMainWindowOpensTheToolModally) {
  CZentroDlg main;
  main.Create();
  std::string opened;
  // Has to be set before the tool is opened, because the modal call returns only when the dialog
  // has ended, and it is this callback that ends it.
  qttest::OnNextModal([&](QWidget* w) {
    if (auto* tool = qobject_cast<CSelImgFiles*>(w)) {
      opened = tool->windowTitle().toStdString();
      tool->OnCancel();
    } else if (w) {
      // Any other window is closed as well, so that a wrong one fails the comparison below instead
      // of leaving the test waiting.
      w->close();
    }
  });
  main.OnImageTool();
  // The text stays empty if the callback did not meet the picture tool.
  EXPECT_EQ(opened, "Select Image Files");
}

}  // namespace

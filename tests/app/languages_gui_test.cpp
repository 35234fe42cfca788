// The window and every dialog in both languages, offscreen, with the
// build's translations loaded in the process (and taken out again after
// each test):
// - every visible control's text fits its control: not cut in width (nor,
//   for a text of several lines, in height), measured with the control's
//   own font, allowing for a check box's or radio button's indicator and a
//   push button's frame and margin; list headings and cells fit their
//   columns; a caption fits its title bar;
// - no two visible controls' texts overlap;
// - the window's caption, status line and stop question (with Qt's own
//   Yes/No) read in the language loaded;
// - the captions of the boxes of the window and its dialogs read in the
//   language loaded;
// - every control of the window, its dialogs and boxes draws its text in
//   one proportional family.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTreeWidget>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/history_dlg.h"
#include "app/zentro_dlg.h"
#include "history/history_store.h"
#include "link/gui/com_port_setting_dialog.h"
#include "link/gui/download_status_dialog.h"
#include "platform/qt/qt_loop.h"
#include "support/files.h"
#include "support/languages.h"
#include "support/message_boxes.h"
#include "support/qt_app.h"
#include "tools/header_gen_dlg.h"
#include "tools/sel_img_files.h"
#include "tools/sel_wav_files.h"

namespace fs = std::filesystem;
using platform::Language;
using platform::qt::FromQ;

namespace {

// The texts of one window and where they are drawn, and what does not fit.
class TextFit {
 public:
  TextFit(QWidget* top, std::string what) : top_(top), what_(std::move(what)) {}

  // Every visible control of the window, and its caption.
  std::vector<std::string> Problems() {
    problems_.clear();
    placed_.clear();
    const QString caption = top_->windowTitle();
    if (platform::qt::MessageBoxCaptionWidth(caption) > top_->width())
      Fail("caption \"" + FromQ(caption) + "\" is wider than the window");
    for (QWidget* w : top_->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(top_)) continue;
      if (auto* b = qobject_cast<QPushButton*>(w))
        Button(b);
      else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
        Check(static_cast<QAbstractButton*>(w));
      else if (auto* g = qobject_cast<QGroupBox*>(w))
        Group(g);
      else if (auto* l = qobject_cast<QLabel*>(w))
        Label(l);
      else if (auto* h = qobject_cast<QHeaderView*>(w))
        Header(h);
      else if (auto* t = qobject_cast<QTreeWidget*>(w))
        Rows(t);
    }
    for (std::size_t i = 0; i < placed_.size(); ++i)
      for (std::size_t j = i + 1; j < placed_.size(); ++j)
        if (placed_[i].rect.intersects(placed_[j].rect))
          Fail("\"" + placed_[i].text + "\" overlaps \"" + placed_[j].text + "\"");
    return problems_;
  }

 private:
  struct Placed {
    std::string text;
    QRect rect;  // in the window's coordinates
  };

  void Fail(const std::string& problem) { problems_.push_back(what_ + ": " + problem); }
  void Place(QWidget* w, const QString& text, const QRect& rect) {
    placed_.push_back({FromQ(text), QRect(w->mapTo(top_, rect.topLeft()), rect.size())});
  }
  void Cut(const QString& text, int need, int room) {
    Fail("\"" + FromQ(text) + "\" needs " + std::to_string(need) + " px, has " + std::to_string(room));
  }
  static bool SeveralLines(const QFontMetrics& fm, const QRect& drawn) {
    return drawn.height() > fm.height();
  }

  void Button(QPushButton* b) {
    const QString text = b->text();
    if (text.isEmpty()) return;
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = text;
    if (b->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
    if (b->isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
    const QRect contents = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, b);
    const QFontMetrics fm(b->font());
    const QSize size = fm.size(Qt::TextShowMnemonic, text);
    if (size.width() + margin > contents.width()) Cut(text, size.width() + margin, contents.width());
    if (text.contains('\n') && size.height() > contents.height()) Cut(text, size.height(), contents.height());
    QRect drawn(QPoint(0, 0), size);
    drawn.moveCenter(contents.center());
    Place(b, text, drawn);
  }

  void Check(QAbstractButton* b) {
    const QString text = b->text();
    if (text.isEmpty()) return;
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = text;
    const bool radio = qobject_cast<QRadioButton*>(b) != nullptr;
    const QRect contents = b->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &opt, b);
    const QFontMetrics fm(b->font());
    const QSize size = fm.size(Qt::TextShowMnemonic, text);
    if (size.width() > contents.width()) Cut(text, size.width(), contents.width());
    QRect drawn(contents.left(), contents.center().y() - size.height() / 2, size.width(), size.height());
    Place(b, text, drawn);
  }

  void Group(QGroupBox* g) {
    // As the etched group box draws its title: after an 'x' and 2 pixels,
    // 2 pixels on either side of the text, inside the frame.
    const QString title = g->title();
    if (title.isEmpty()) return;
    const QFontMetrics fm(g->font());
    const int x = fm.horizontalAdvance(QLatin1Char('x')) + 2;
    const int width = fm.horizontalAdvance(title) + 4;
    if (x + width > g->width() - 2) Cut(title, x + width, g->width() - 2);
    Place(g, title, QRect(x, 0, width, fm.height()));
  }

  void Label(QLabel* l) {
    const QString text = l->text();
    if (text.isEmpty() || !l->pixmap().isNull()) return;
    const QRect room = l->contentsRect();
    const QFontMetrics fm(l->font());
    const int flags = static_cast<int>(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0);
    const QRect drawn = fm.boundingRect(room, flags, text);
    // One line when it has no line break and is as wide as the room at
    // most; a text that wraps must fit in height too.
    const bool oneLine = !text.contains('\n') && fm.horizontalAdvance(text) <= room.width();
    if (drawn.width() > room.width()) Cut(text, drawn.width(), room.width());
    if (!oneLine && drawn.height() > room.height()) Cut(text, drawn.height(), room.height());
    Place(l, text, drawn);
  }

  void Header(QHeaderView* h) {
    const QFontMetrics fm(h->font());
    const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    for (int i = 0; i < h->count(); ++i) {
      if (h->isSectionHidden(i)) continue;
      const QString text = h->model()->headerData(i, h->orientation()).toString();
      const int need = fm.horizontalAdvance(text) + 2 * margin;
      if (need > h->sectionSize(i)) Cut(text, need, h->sectionSize(i));
    }
  }

  // Every cell of a list holds its text: a long one widens its column
  // (the list scrolls sideways) rather than being cut off.
  void Rows(QTreeWidget* t) {
    const QFontMetrics fm(t->font());
    const int margin = 2 * (t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1);
    for (int row = 0; row < t->topLevelItemCount(); ++row) {
      for (int c = 0; c < t->columnCount(); ++c) {
        const QString text = t->topLevelItem(row)->text(c);
        const int indent = c == 0 && t->rootIsDecorated() ? t->indentation() : 0;
        const int need = fm.horizontalAdvance(text) + margin + indent;
        if (need > t->header()->sectionSize(c)) Cut(text, need, t->header()->sectionSize(c));
      }
    }
  }

  QWidget* top_;
  std::string what_;
  std::vector<std::string> problems_;
  std::vector<Placed> placed_;
};

std::vector<std::string> ProblemsOf(QWidget* w, const std::string& what) {
  return TextFit(w, what).Problems();
}

// Shows what open() brings up as a modal box and returns its problems
// (the box is answered with its escape button).
std::vector<std::string> ProblemsOfNextBox(const std::string& what, const std::function<void()>& open) {
  std::vector<std::string> problems = {what + ": no box opened"};
  qttest::OnNextModal([&](QWidget* w) {
    if (!w) return;
    problems = ProblemsOf(w, what);
    if (auto* box = qobject_cast<QMessageBox*>(w))
      box->reject();
    else
      w->close();
  });
  open();
  return problems;
}

class LanguagesTest : public ::testing::TestWithParam<Language> {
 protected:
  static void SetUpTestSuite() { qttest::App(); }
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
    setenv("ZORVEX_USB_SOCKET", (dir_ / "no-device.sock").c_str(), 1);  // no device
    g_astrWavePath.clear();
  }
  static std::string Name(Language l) { return l == Language::kChinese ? "zh_CN" : "en"; }
  void Expect(const std::vector<std::string>& problems) {
    for (const std::string& p : problems) ADD_FAILURE() << Name(GetParam()) << " " << p;
  }

  testsupport::TempDir dir_{"zentro-languages-test"};
};

TEST_P(LanguagesTest, EveryTextFitsItsControl) {
  testsupport::ScopedLanguage language(GetParam());

  CZentroDlg main;
  main.EnsureInitialised();
  main.OnUsbPresence(true);
  Expect(ProblemsOf(&main, "main window, device present"));
  main.OnUsbPresence(false);
  Expect(ProblemsOf(&main, "main window, no device"));
  main.ShowUnpacking(true);
  Expect(ProblemsOf(&main, "main window, unpacking"));
  main.ShowUnpacking(false);

  {
    CAboutDlg about(&main);
    about.EnsureInitialised();
    Expect(ProblemsOf(&about, "About"));
  }
  {
    // As the update run shows it for the software image, half-way.
    CUsbDwn dwn;
    dwn.UpdateData(FALSE);
    const std::string name = "软件文件";
    SendMessage(&dwn, WM_DWN_STATUS, zlink::kDwnFileName, reinterpret_cast<LPARAM>(&name));
    SendMessage(&dwn, WM_DWN_STATUS, zlink::kDwnSpeed, reinterpret_cast<LPARAM>("1843KB"));
    Expect(ProblemsOf(&dwn, "download status"));
  }
  {
    CSetComDlg settings;
    CSetComForm form(&settings, &main);
    form.EnsureInitialised();
    Expect(ProblemsOf(&form, "COM Port Setting"));
    // Port 0 is refused with a box.
    Expect(ProblemsOfNextBox("port range box", [&] { form.OnOK(); }));
  }
  {
    CHeaderGenDlg header(&main);
    header.EnsureInitialised();
    Expect(ProblemsOf(&header, "Header Generation"));
    header.OnOptionI();  // "Step 3. Download Address"
    Expect(ProblemsOf(&header, "Header Generation, option -I"));
  }
  {
    CSelImgFiles images(&main);
    images.EnsureInitialised();
    Expect(ProblemsOf(&images, "Select Image Files"));
  }
  {
    CSelWavFiles voice(&main);
    voice.EnsureInitialised();
    Expect(ProblemsOf(&voice, "VOXA Data Generation"));
  }
  {
    // Two runs, one failed: the count, the marks and every heading.
    const std::string path = dir_ / "history.db";
    std::vector<history::RunRecord> runs(2);
    runs[0].started = "2026-03-01T16:40:00Z";
    runs[0].source = "window";
    runs[0].result = history::kFailed;
    runs[0].images = {{"voice", "usb", 5242880, 5242880, 1.0, history::kPassed, ""},
                      {"map", "usb", 4194304, 4194304, 1.0, history::kPassed, ""},
                      {"software", "usb", 2097152, 1048576, 1.0, history::kFailed,
                       "Download failed: the device went away after taking 1048576 of 2097152 bytes."}};
    runs[1].started = "2026-03-02T09:10:02Z";
    runs[1].source = "station";
    runs[1].device = 2;
    runs[1].result = history::kInterrupted;
    {
      history::Store store;
      std::string why;
      ASSERT_TRUE(store.Open(path, history::Store::Mode::kWrite, &why)) << why;
      ASSERT_TRUE(store.SaveAll(&runs, &why)) << why;
    }
    CHistoryDlg history(&main, path);
    history.EnsureInitialised();
    ASSERT_EQ(history.m_runs.size(), 2u);
    Expect(ProblemsOf(&history, "update history"));
  }
  Expect(ProblemsOfNextBox("stop question", [&] { main.AskToStopRun(); }));
}

// The window's caption and status line, and the stop question with its
// buttons, in the language loaded; without translations (as every other
// test runs) the texts as written.
TEST_P(LanguagesTest, WindowAndStopQuestionSpeakTheLanguage) {
  struct Want {
    const char* caption;
    const char* status;
    const char* questionStart;
    const char* yes;
    const char* no;
  };
  const Want want =
      GetParam() == Language::kChinese
          ? Want{"GPS更新服务", "USB连接状态: 失败", "正在更新电子狗", "是", "否"}
          : Want{"GPS Update Service", "USB: not connected", "The e-dog is being updated", "Yes", "No"};
  auto check = [&](const Want& w) {
    CZentroDlg main;
    main.EnsureInitialised();
    main.OnUsbPresence(false);
    EXPECT_EQ(FromQ(main.windowTitle()), w.caption);
    EXPECT_EQ(main.GetDlgItem(IDC_USB_STATUS)->GetWindowText(), w.status);
    std::string text;
    std::vector<std::string> buttons;
    qttest::OnNextModal([&](QWidget* widget) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (!box) return;
      text = FromQ(box->text());
      for (QAbstractButton* b : box->buttons()) buttons.push_back(FromQ(b->text()));
      box->reject();
    });
    main.AskToStopRun();
    EXPECT_EQ(text.rfind(w.questionStart, 0), 0u) << text;
    ASSERT_EQ(buttons.size(), 2u);
    // Qt's own texts carry their mnemonic ("是(&Y)", "&Yes").
    bool yes = false, no = false;
    for (const std::string& b : buttons) {
      yes = yes || b.find(w.yes) != std::string::npos;
      no = no || b.find(w.no) != std::string::npos;
    }
    EXPECT_TRUE(yes && no) << buttons[0] << " " << buttons[1];
  };
  {
    testsupport::ScopedLanguage language(GetParam());
    check(want);
  }
  check({"GPS更新服务", "USB连接状态: 失败", "正在更新电子狗", "Yes", "No"});
}

// Every control of the window, of each dialog and of a box draws its text
// in the same family, and a proportional one: a status line does not look
// unlike the check boxes above it, nor English like a typewriter.
TEST_P(LanguagesTest, EveryControlDrawsInOneProportionalFamily) {
  testsupport::ScopedLanguage language(GetParam());
  std::map<QString, std::string> families;  // family -> where it was seen first
  auto collect = [&](QWidget* top, const std::string& what) {
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    widgets.prepend(top);
    for (QWidget* w : widgets)
      families.emplace(QFontInfo(w->font()).family(), what + " " + FromQ(w->metaObject()->className()));
  };
  CZentroDlg main;
  main.EnsureInitialised();
  collect(&main, "main window");
  {
    CAboutDlg about(&main);
    about.EnsureInitialised();
    collect(&about, "About");
  }
  {
    CUsbDwn dwn;
    dwn.UpdateData(FALSE);
    collect(&dwn, "download status");
  }
  {
    CSetComDlg settings;
    CSetComForm form(&settings, &main);
    form.EnsureInitialised();
    collect(&form, "COM Port Setting");
  }
  {
    CHeaderGenDlg header(&main);
    header.EnsureInitialised();
    collect(&header, "Header Generation");
  }
  {
    CSelImgFiles images(&main);
    images.EnsureInitialised();
    collect(&images, "Select Image Files");
  }
  {
    CSelWavFiles voice(&main);
    voice.EnsureInitialised();
    collect(&voice, "VOXA Data Generation");
  }
  {
    CHistoryDlg history(&main, dir_ / "history.db");
    history.EnsureInitialised();
    collect(&history, "update history");
  }
  qttest::OnNextModal([&](QWidget* w) {
    if (!w) return;
    collect(w, "stop question");
    if (auto* box = qobject_cast<QMessageBox*>(w)) box->reject();
  });
  main.AskToStopRun();
  std::string seen;
  for (const auto& [family, where] : families) seen += FromQ(family) + " (" + where + ") ";
  ASSERT_EQ(families.size(), 1u) << seen;
  const QFontMetrics fm(main.GetDlgWidget(IDC_USB_STATUS)->font());
  EXPECT_LT(fm.horizontalAdvance(QLatin1Char('i')), fm.horizontalAdvance(QLatin1Char('W')));
}

// The boxes that the window and the download dialog show without a device
// ("Can't open USB device.", a text the design writes in English): their
// captions are in the language loaded. In Chinese a caption is the
// program's name or has Chinese characters; in English it has none.
TEST_P(LanguagesTest, BoxCaptionsSpeakTheLanguage) {
  testsupport::ScopedLanguage language(GetParam());
  testsupport::MessageBoxRecorder recorder({.withCaption = true});
  CZentroDlg main;
  main.EnsureInitialised();
  main.OnReadUsb();
  {
    CUsbDwn dwn(dir_ / "edogsoftware.hdr", "软件文件", &main);
    dwn.EnsureInitialised();
  }
  const std::vector<std::string> boxes = recorder.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
  for (const std::string& box : boxes) {
    const std::string caption = box.substr(0, box.find('|'));
    const bool hasChinese = platform::qt::ToQ(caption).contains(chinese);
    if (GetParam() == Language::kChinese)
      EXPECT_TRUE(hasChinese || caption == platform::AppName()) << box;
    else
      EXPECT_FALSE(hasChinese) << box;
    EXPECT_EQ(box.substr(box.find('|') + 1), "Can't open USB device.\n");
  }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, LanguagesTest,
                         ::testing::Values(Language::kChinese, Language::kEnglish),
                         [](const ::testing::TestParamInfo<Language>& info) {
                           return info.param == Language::kChinese ? "Chinese" : "English";
                         });

}  // namespace

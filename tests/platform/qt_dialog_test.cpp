// The Qt binding of the platform layer: the UI loop, dialogs from templates,
// data exchange, control wrappers from other threads, message boxes and
// file filters.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/qt/common_controls.h"
#include "platform/qt/dialog.h"
#include "platform/qt/qt_loop.h"
#include "platform/text.h"
#include "support/files.h"
#include "support/qt_app.h"

namespace {

constexpr int kEdit = 100, kNotes = 101, kCheck = 102, kRadio = 103, kCombo = 110, kHidden = 111,
              kButton = 112, kLabel = 113;

class TestDlg : public CDialog {
 public:
  static const DialogTemplate& Tmpl() {
    static const DialogTemplate t{
        7,
        "TestDlg",
        "测试",
        200,
        120,
        "宋体",
        9,
        kDlgSysMenu,
        {
            {kEdit, CtlKind::Edit, "", 10, 10, 80, 12, true, 0, nullptr},
            {kNotes, CtlKind::Edit, "", 10, 30, 80, 40, true, kCtlMultiLine | kCtlVScroll, nullptr},
            {kCheck, CtlKind::CheckBox, "勾", 100, 10, 40, 10, true, 0, nullptr},
            {kRadio, CtlKind::RadioButton, "R0", 100, 30, 30, 10, true, kCtlGroup, nullptr},
            {kRadio + 1, CtlKind::RadioButton, "R1", 100, 40, 30, 10, true, 0, nullptr},
            {kRadio + 2, CtlKind::RadioButton, "R2", 100, 50, 30, 10, true, 0, nullptr},
            {kCombo, CtlKind::DropList, "", 10, 80, 60, 50, true, kCtlSorted, ON_CTL(&TestDlg::OnCombo)},
            {kHidden, CtlKind::PushButton, "hidden", 150, 80, 40, 14, false, 0, nullptr},
            {kButton, CtlKind::PushButton, "Go", 150, 100, 40, 14, true, 0, ON_CTL(&TestDlg::OnGo)},
            {kLabel, CtlKind::Label, "x", 10, 100, 60, 9, true, 0, nullptr},
        }};
    return t;
  }
  TestDlg() : CDialog(Tmpl()) {}
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, kEdit, text);
    DDX_Text(pDX, kNotes, notes);
    DDX_Check(pDX, kCheck, check);
    DDX_Radio(pDX, kRadio, radio);
    DDX_Control(pDX, kCombo, combo);
    DDX_Text(pDX, kLabel, number);
  }
  BOOL OnInitDialog() override {
    ++inits;
    return CDialog::OnInitDialog();
  }
  LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_USER + 5) {
      ++userMessages;
      return static_cast<LRESULT>(w + 1);
    }
    return 0;
  }
  void OnTimer(UINT id) override { ++ticks[id]; }
  void OnCombo() { ++comboChanges; }
  void OnGo() { ++goClicks; }

  std::string text = "hello";
  std::string notes = "a\r\nb";
  int check = 1;
  int radio = 1;
  int number = 42;
  CComboBox combo;
  int inits = 0, userMessages = 0, comboChanges = 0, goClicks = 0;
  std::map<UINT, int> ticks;
};

class QtDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { qttest::App(); }
};

// The template's face places the controls; its texts are drawn in the one
// family of the program.
TEST_F(QtDialogTest, DialogUnitsUseTheTemplatesFace) {
  TestDlg dlg;
  QFont font = dlg.font();
  EXPECT_EQ(font.family(), QString::fromUtf8(platform::qt::kSansCjkFace));
  EXPECT_EQ(font.pixelSize(), 12);
  const QFontMetrics fm(platform::qt::LayoutFont("宋体", 9));
  int avg = (fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
  ASSERT_EQ(dlg.BaseUnits(), QSize(avg, fm.height()));
  // x * avg / 4 and y * height / 8, rounded.
  auto round = [](int v, int m, int d) { return (v * m + d / 2) / d; };
  EXPECT_EQ(dlg.MapDialogRect(150, 100, 40, 14), QRect(round(150, avg, 4), round(100, fm.height(), 8),
                                                       round(40, avg, 4), round(14, fm.height(), 8)));
  dlg.EnsureInitialised();
  EXPECT_EQ(dlg.GetDlgWidget(kButton)->geometry(), dlg.MapDialogRect(150, 100, 40, 14));
  EXPECT_EQ(dlg.GetDlgWidget(kButton)->font().family(), font.family());
  EXPECT_EQ(dlg.size(), dlg.MapDialogRect(0, 0, 200, 120).size());
}

// Each template face maps to a face with its cell that is installed here
// (resolved exactly, no silent fallback), sized points * 96 / 72 pixels;
// the dialog faces of the original get the sans face with Chinese
// characters, whose base units at 8 points are the original's 6 x 13.
// Whatever the face, the texts are drawn in that sans face, which is
// proportional.
TEST_F(QtDialogTest, TemplateFacesMapToInstalledFaces) {
  const QString sans = QString::fromUtf8(platform::qt::kSansCjkFace);
  struct Case {
    const char* face;
    int points;
    QString family;
    int pixels;
  } cases[] = {
      {"宋体", 9, QStringLiteral("AR PL UMing CN"), 12},
      {"MS Shell Dlg", 8, sans, 11},
      {"MS Shell Dlg 2", 8, sans, 11},
      {"MS Sans Serif", 8, sans, 11},
      {"Microsoft Sans Serif", 8, sans, 11},
      {"Tahoma", 8, sans, 11},
      {"System", 10, QStringLiteral("DejaVu Sans"), 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    QFont font = platform::qt::LayoutFont(c.face, c.points);
    EXPECT_EQ(font.family(), c.family);
    EXPECT_EQ(QFontInfo(font).family(), c.family) << "is the font package installed?";
    EXPECT_EQ(font.pixelSize(), c.pixels);
    EXPECT_EQ(platform::qt::DialogFont(c.points).pixelSize(), c.pixels);
  }
  EXPECT_EQ(platform::qt::DialogBaseUnits(platform::qt::LayoutFont("MS Shell Dlg", 8)), QSize(6, 13));
  const QFont drawn = platform::qt::DialogFont(9);
  EXPECT_EQ(QFontInfo(drawn).family(), sans) << "is the font package installed?";
  const QFontMetrics fm(drawn);
  EXPECT_LT(fm.horizontalAdvance(QLatin1Char('i')), fm.horizontalAdvance(QLatin1Char('W')));
  // Message boxes, menus and file dialogs: the sans face at 9 points.
  EXPECT_EQ(platform::qt::SystemFont().family(), sans);
  EXPECT_EQ(platform::qt::SystemFont().pixelSize(), 12);
  EXPECT_EQ(QApplication::font().family(), sans);
}

TEST_F(QtDialogTest, MulDivRoundsHalfAwayFromZero) {
  struct Case {
    int a, b, c, want;
  } cases[] = {{7, 6, 4, 11}, {5, 6, 4, 8}, {1, 1, 2, 1}, {-1, 1, 2, -1},
               {3, 1, 4, 1},  {1, 1, 4, 0}, {5, 5, 0, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(platform::qt::MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

TEST_F(QtDialogTest, InitCopiesVariablesToControlsOnceAndHiddenControlsStayHidden) {
  TestDlg dlg;
  dlg.Create();
  dlg.EnsureInitialised();
  EXPECT_EQ(dlg.inits, 1);
  EXPECT_EQ(static_cast<QLineEdit*>(dlg.GetDlgWidget(kEdit))->text(), QStringLiteral("hello"));
  EXPECT_EQ(static_cast<QPlainTextEdit*>(dlg.GetDlgWidget(kNotes))->toPlainText(), QStringLiteral("a\nb"));
  EXPECT_TRUE(static_cast<QAbstractButton*>(dlg.GetDlgWidget(kCheck))->isChecked());
  EXPECT_TRUE(static_cast<QAbstractButton*>(dlg.GetDlgWidget(kRadio + 1))->isChecked());
  EXPECT_EQ(static_cast<QLabel*>(dlg.GetDlgWidget(kLabel))->text(), QStringLiteral("42"));
  EXPECT_FALSE(dlg.GetDlgWidget(kHidden)->isVisible());
  EXPECT_TRUE(dlg.GetDlgWidget(kButton)->isVisible());
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("测试"));
}

TEST_F(QtDialogTest, DataExchangeRoundTripKeepsExactTexts) {
  TestDlg dlg;
  dlg.Create();
  static_cast<QLineEdit*>(dlg.GetDlgWidget(kEdit))->setText(QStringLiteral("改"));
  static_cast<QAbstractButton*>(dlg.GetDlgWidget(kCheck))->setChecked(false);
  static_cast<QAbstractButton*>(dlg.GetDlgWidget(kRadio + 2))->setChecked(true);
  dlg.UpdateData(TRUE);
  EXPECT_EQ(dlg.text, "改");
  EXPECT_EQ(dlg.notes, "a\r\nb");  // "\r\n" kept though the edit shows "\n"
  EXPECT_EQ(dlg.check, 0);
  EXPECT_EQ(dlg.radio, 2);
  // No radio checked reads as -1 and writes as none checked.
  dlg.radio = -1;
  dlg.UpdateData(FALSE);
  for (QAbstractButton* b : dlg.RadioGroup(kRadio)) EXPECT_FALSE(b->isChecked());
  dlg.UpdateData(TRUE);
  EXPECT_EQ(dlg.radio, -1);
}

TEST_F(QtDialogTest, EditSelectionAndReplaceCountBytesOfTheExactText) {
  TestDlg dlg;
  dlg.Create();
  CEdit notes;
  notes.Attach(&dlg, dlg.GetDlgWidget(kNotes), kNotes);
  notes.SetWindowText("ab\r\ncd");
  EXPECT_EQ(notes.GetWindowTextLength(), 6);
  notes.SetSel(0xFFFF, 0xFFFF);  // beyond the end: the end
  notes.ReplaceSel("\r\nef");
  EXPECT_EQ(notes.GetWindowText(), "ab\r\ncd\r\nef");
  notes.SetSel(2, 4);
  notes.ReplaceSel("-");
  EXPECT_EQ(notes.GetWindowText(), "ab-cd\r\nef");
  EXPECT_EQ(static_cast<QPlainTextEdit*>(dlg.GetDlgWidget(kNotes))->toPlainText(),
            QStringLiteral("ab-cd\nef"));
}

TEST_F(QtDialogTest, SortedComboKeepsPlainTextOrderAndFollowsTips) {
  TestDlg dlg;
  dlg.Create();
  for (const char* s : {"COM2", "COM10", "COM1", "com3"}) dlg.combo.AddString(s);
  std::vector<std::string> got;
  for (int i = 0; i < dlg.combo.GetCount(); ++i) got.push_back(dlg.combo.GetLBText(i));
  EXPECT_EQ(got, (std::vector<std::string>{"COM1", "COM10", "COM2", "com3"}));
  EXPECT_EQ(dlg.combo.GetCurSel(), -1);  // adding strings selects nothing
  dlg.combo.SetItemTip(1, "/dev/pts/9");
  dlg.combo.SetCurSel(1);
  auto* box = static_cast<QComboBox*>(dlg.GetDlgWidget(kCombo));
  EXPECT_EQ(box->toolTip(), QStringLiteral("/dev/pts/9"));
  EXPECT_EQ(dlg.comboChanges, 0);  // selecting from code is no user change
  emit box->activated(2);
  EXPECT_EQ(dlg.comboChanges, 1);
}

// A template list view: report view, the double-click notice with its cell,
// label tips only for texts that are cut off.
class ListDlg : public CDialog {
 public:
  static const DialogTemplate& Tmpl() {
    static const DialogTemplate t{
        8,
        nullptr,
        "list",
        200,
        100,
        "MS Shell Dlg",
        8,
        kDlgSysMenu,
        {{kEdit, CtlKind::ListView, "", 5, 5, 190, 90, true, 0, ON_CTL(&ListDlg::OnDblclk)}}};
    return t;
  }
  ListDlg() : CDialog(Tmpl()) {}
  void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, kEdit, list); }
  void OnDblclk() {
    ++doubleClicks;
    list.GetActivatedCell(&item, &subItem);
  }
  CListCtrl list;
  int doubleClicks = 0, item = -2, subItem = -2;
};

// The caption and control texts of a template show in the user's language
// (the translations of its context); a template without a context shows
// them as written. A check box whose translation is longer than its
// rectangle grows to the right to hold it; a text as written, or a
// translation that fits, keeps the design's rectangle.
TEST_F(QtDialogTest, TemplateTextsShowInTheUsersLanguage) {
  platform::SetTranslator([](const char* context, const char* source) -> std::string {
    static const std::map<std::pair<std::string, std::string>, std::string> kTexts = {
        {{"TestDlg", "测试"}, "Test"},
        {{"TestDlg", "勾"}, "A check box text much wider than its box"},
        {{"TestDlg", "Go"}, "Los"},
        {{"ListDlg", "list"}, "Liste"},
    };
    auto it = kTexts.find({context, source});
    return it == kTexts.end() ? source : it->second;
  });
  TestDlg dlg;
  dlg.EnsureInitialised();
  ListDlg list;
  platform::SetTranslator(nullptr);

  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Test"));
  auto* check = static_cast<QAbstractButton*>(dlg.GetDlgWidget(kCheck));
  EXPECT_EQ(check->text(), QStringLiteral("A check box text much wider than its box"));
  const QRect design = dlg.MapDialogRect(100, 10, 40, 10);
  EXPECT_EQ(check->geometry().topLeft(), design.topLeft());
  EXPECT_EQ(check->height(), design.height());
  EXPECT_GE(check->width(), check->sizeHint().width());
  EXPECT_GT(check->width(), design.width());
  auto* go = static_cast<QAbstractButton*>(dlg.GetDlgWidget(kButton));
  EXPECT_EQ(go->text(), QStringLiteral("Los"));
  EXPECT_EQ(go->geometry(), dlg.MapDialogRect(150, 100, 40, 14));
  auto* radio = static_cast<QAbstractButton*>(dlg.GetDlgWidget(kRadio));
  EXPECT_EQ(radio->text(), QStringLiteral("R0"));
  EXPECT_EQ(radio->geometry(), dlg.MapDialogRect(100, 30, 30, 10));
  EXPECT_EQ(list.windowTitle(), QStringLiteral("list"));
}

TEST_F(QtDialogTest, ListViewReportsDoubleClicksAndCutOffTexts) {
  ListDlg dlg;
  dlg.EnsureInitialised();
  dlg.show();
  auto* view = qobject_cast<QTreeWidget*>(dlg.GetDlgWidget(kEdit));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(dlg.list.widget(), view);
  dlg.list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP);
  EXPECT_EQ(dlg.list.InsertColumn(0, "Name", LVCFMT_LEFT, 60), 0);
  EXPECT_EQ(dlg.list.InsertColumn(1, "Size", LVCFMT_RIGHT, 200), 1);
  const std::string longName = "a rather long file name that the column cuts off.wav";
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(dlg.list.InsertItem(r, r == 0 ? longName : "b.wav"), r);
    dlg.list.SetItemText(r, 1, "1234");
  }
  EXPECT_EQ(view->topLevelItem(0)->textAlignment(1) & Qt::AlignRight, Qt::AlignRight);

  auto cellPoint = [&](int row, int column) {
    const QRect cell = view->visualItemRect(view->topLevelItem(row));
    return QPoint(view->header()->sectionViewportPosition(column) + 5, cell.center().y());
  };
  EXPECT_EQ(dlg.list.GetLabelTipAt(cellPoint(0, 0).x(), cellPoint(0, 0).y()), longName);
  EXPECT_EQ(dlg.list.GetLabelTipAt(cellPoint(1, 0).x(), cellPoint(1, 0).y()), "");  // fits
  EXPECT_EQ(dlg.list.GetLabelTipAt(cellPoint(0, 1).x(), cellPoint(0, 1).y()), "");

  int item = -2, subItem = -2;
  dlg.list.GetActivatedCell(&item, &subItem);
  EXPECT_EQ(item, -1);
  EXPECT_EQ(subItem, -1);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cellPoint(1, 1));
  EXPECT_EQ(dlg.doubleClicks, 1);
  EXPECT_EQ(dlg.item, 1);
  EXPECT_EQ(dlg.subItem, 1);
  const QPoint below = cellPoint(1, 0) + QPoint(0, 3 * view->visualItemRect(view->topLevelItem(1)).height());
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, below);
  EXPECT_EQ(dlg.doubleClicks, 2);
  EXPECT_EQ(dlg.item, -1);
  EXPECT_EQ(dlg.subItem, 0);
}

TEST_F(QtDialogTest, WrappersFromAWorkerThreadRunOnTheUiThread) {
  TestDlg dlg;
  dlg.Create();
  std::atomic<bool> done{false};
  std::thread worker([&] {
    dlg.combo.AddString("B");
    dlg.combo.AddString("A");
    CWnd* button = dlg.GetDlgItem(kButton);
    button->EnableWindow(FALSE);
    button->SetWindowText("Stop");
    EXPECT_EQ(SendMessage(&dlg, WM_USER + 5, 41, 0), 42);
    done = true;
  });
  EXPECT_TRUE(qttest::PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(dlg.combo.GetLBText(0), "A");
  EXPECT_FALSE(dlg.GetDlgWidget(kButton)->isEnabled());
  EXPECT_EQ(static_cast<QAbstractButton*>(dlg.GetDlgWidget(kButton))->text(), QStringLiteral("Stop"));
  EXPECT_EQ(dlg.userMessages, 1);
}

// The UI loop with a record of what other threads schedule on it: the event
// that says a message is on its way to the UI thread.
class WatchedLoop : public platform::MessageLoop {
 public:
  explicit WatchedLoop(platform::MessageLoop* inner) : inner_(inner) {}
  void Schedule(std::function<void()> task) override {
    inner_->Schedule(std::move(task));
    std::lock_guard<std::mutex> lock(mu_);
    ++scheduled_;
    cv_.notify_all();
  }
  bool OnLoopThread() const override { return inner_->OnLoopThread(); }
  void PumpFor(DWORD ms) override { inner_->PumpFor(ms); }
  void ProcessPending() override { inner_->ProcessPending(); }
  int StartTimer(DWORD ms, std::function<void()> fn) override {
    return inner_->StartTimer(ms, std::move(fn));
  }
  void StopTimer(int id) override { inner_->StopTimer(id); }
  // Waits (without running the loop) until count tasks were scheduled.
  bool WaitScheduled(int count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return scheduled_ >= count; });
  }

 private:
  platform::MessageLoop* inner_;
  std::mutex mu_;
  std::condition_variable cv_;
  int scheduled_ = 0;
};

// A message sent from a worker that is still queued when the dialog goes
// away returns 0 at once; a handle of a destroyed dialog reaches nothing,
// from any thread and whenever the call comes.
TEST_F(QtDialogTest, MessagesToADestroyedDialogReachNothing) {
  platform::MessageLoop* ui = platform::MessageLoop::Current();
  WatchedLoop watched(ui);
  platform::MessageLoop::SetCurrent(&watched);
  auto* dlg = new TestDlg;  // its messages go through the watched loop
  platform::MessageLoop::SetCurrent(ui);
  dlg->Create();
  HWND handle = dlg;
  EXPECT_TRUE(IsWindow(handle));

  std::atomic<bool> returned{false};
  LRESULT result = -1;
  std::thread worker([&] {
    result = SendMessage(handle, WM_USER + 5, 1, 0);
    returned = true;
  });
  ASSERT_TRUE(watched.WaitScheduled(1, 5000)) << "the send was not queued";
  EXPECT_FALSE(returned.load());  // it waits for the UI thread
  delete dlg;
  const bool ended = qttest::PumpUntil([&] { return returned.load(); });
  EXPECT_TRUE(ended) << "a send to a destroyed dialog kept waiting";
  if (!ended) {
    worker.detach();
    return;
  }
  worker.join();
  EXPECT_EQ(result, 0);

  // Later calls with the stale handle, from the UI thread and a worker.
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(SendMessage(handle, WM_USER + 5, 1, 0), 0);
  std::vector<UINT> dropped;
  platform::SetDroppedPostHandler([&](UINT msg, WPARAM, LPARAM) { dropped.push_back(msg); });
  EXPECT_EQ(PostMessage(handle, WM_USER + 6, 0, 0), 0);
  std::thread late([&] {
    EXPECT_EQ(SendMessage(handle, WM_USER + 5, 1, 0), 0);
    EXPECT_EQ(PostMessage(handle, WM_USER + 7, 0, 0), 0);
  });
  late.join();
  platform::SetDroppedPostHandler(nullptr);
  EXPECT_EQ(dropped, (std::vector<UINT>{WM_USER + 6, WM_USER + 7}));  // so heap text gets freed
  // Something that never was a window, too.
  int notAWindow = 0;
  EXPECT_EQ(SendMessage(reinterpret_cast<HWND>(&notAWindow), WM_USER + 5, 1, 0), 0);
}

TEST_F(QtDialogTest, TimersRearmAndPostsArriveInOrder) {
  TestDlg dlg;
  dlg.Create();
  dlg.SetTimer(3, 10);
  ASSERT_TRUE(qttest::PumpUntil([&] { return dlg.ticks[3] >= 2; }));
  dlg.SetTimer(3, 600000);  // re-armed with a long period: no more ticks soon
  int seen = dlg.ticks[3];
  // While a second timer ticks five times, the first one stays quiet.
  dlg.SetTimer(4, 10);
  ASSERT_TRUE(qttest::PumpUntil([&] { return dlg.ticks[4] >= 5; }));
  EXPECT_EQ(dlg.ticks[3], seen);
  dlg.KillTimer(3);
  dlg.KillTimer(4);

  std::vector<int> order;
  auto* loop = platform::MessageLoop::Current();
  std::thread t([&] {
    for (int i = 0; i < 5; ++i) loop->Schedule([&order, i] { order.push_back(i); });
  });
  t.join();
  EXPECT_TRUE(qttest::PumpUntil([&] { return order.size() == 5; }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(QtDialogTest, PumpForHandlesMessagesWhileItWaits) {
  auto* loop = platform::MessageLoop::Current();
  ASSERT_TRUE(loop->OnLoopThread());
  std::atomic<bool> ran{false};
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    loop->Schedule([&] { ran = true; });
  });
  QElapsedTimer clock;
  clock.start();
  loop->PumpFor(200);
  EXPECT_GE(clock.elapsed(), 200);
  t.join();
  EXPECT_TRUE(ran.load());
}

TEST_F(QtDialogTest, DoModalEnterReadsControlsAndEscCancels) {
  struct Case {
    int key;
    int want;
    int wantCheck;
  } cases[] = {{Qt::Key_Return, IDOK, 0}, {Qt::Key_Escape, IDCANCEL, 1}};
  for (const Case& c : cases) {
    TestDlg dlg;
    qttest::OnNextModal([&](QWidget* w) {
      if (!w) return;
      static_cast<QAbstractButton*>(dlg.GetDlgWidget(kCheck))->setChecked(false);
      dlg.GetDlgWidget(kEdit)->setFocus();
      QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
      QApplication::sendEvent(w, &press);
      if (!dlg.IsEnded()) dlg.EndDialog(99);  // bound: never leave the loop running
    });
    EXPECT_EQ(dlg.DoModal(), c.want);
    EXPECT_EQ(dlg.check, c.wantCheck);  // only OK reads the controls back
  }
}

TEST_F(QtDialogTest, EndDialogDuringInitReturnsAtOnce) {
  struct Refusing : TestDlg {
    BOOL OnInitDialog() override {
      TestDlg::OnInitDialog();
      EndDialog(IDCANCEL);
      return TRUE;
    }
  } dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_FALSE(dlg.isVisible());
}

TEST_F(QtDialogTest, FileFilterConversion) {
  struct Case {
    const char* mfc;
    const char* qt;
  } cases[] = {
      {"All File(*.*) |*.*||", "All File(*.*) (*)"},
      {"Hex (*.hex)|*.hex|Binary (*.bin;*.img)|*.bin;*.img||",
       "Hex (*.hex) (*.hex);;Binary (*.bin;*.img) (*.bin *.img)"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::qt::ConvertFileFilter(c.mfc), c.qt) << c.mfc;
}

// Qt's own file dialog shows each file's size, type and date whole, every
// column within the list's width, once the folder has been read.
TEST_F(QtDialogTest, FileDialogShowsSizeTypeAndDateWhole) {
  testsupport::TempDir dir("zentro-file-dialog");
  ASSERT_FALSE(dir.path().empty());
  // Qt keeps the dialog's column widths in the user's settings: a private
  // folder starts from Qt's own and leaves the user's as they are.
  setenv("XDG_CONFIG_HOME", (dir.path() + "/config").c_str(), 1);
  for (const char* name : {"logo.bmp", "picture_of_the_start_screen.bmp", "arrow.bmp"})
    ASSERT_TRUE(testsupport::WriteBytes(dir.path() + "/" + name, testsupport::Bytes(12600, 'B')));
  std::vector<std::string> problems = {"the dialog did not open"};
  qttest::OnNextModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    if (!dialog) return;
    auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    auto check = [&] {
      problems.clear();
      const QAbstractItemModel* model = tree ? tree->model() : nullptr;
      const QModelIndex folder = tree ? tree->rootIndex() : QModelIndex();
      if (!model || model->rowCount(folder) != 3) {
        problems.push_back(model ? "the folder is not read yet" : "no list of files");
        return false;
      }
      const QFontMetrics fm(tree->font());
      const int margin = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
      int total = 0;
      for (int c = 0; c < model->columnCount(folder); ++c) {
        if (tree->header()->isSectionHidden(c)) continue;
        total += tree->header()->sectionSize(c);
        for (int row = 0; c > 0 && row < model->rowCount(folder); ++row) {
          const QString text = model->index(row, c, folder).data().toString();
          if (text.isEmpty() || fm.horizontalAdvance(text) + margin > tree->header()->sectionSize(c))
            problems.push_back("\"" + platform::qt::FromQ(text) + "\" is cut");
        }
      }
      if (total > tree->viewport()->width())
        problems.push_back("the columns need " + std::to_string(total) + " px, the list has " +
                           std::to_string(tree->viewport()->width()));
      return problems.empty();
    };
    qttest::PumpUntil(check, 10000);
    dialog->reject();
  });
  platform::FileDialogRequest request;
  request.filter = "Bitmap Files(*.bmp)|*.bmp||";
  request.defaultName = dir.path() + "/logo.bmp";
  request.multiSelect = true;
  std::vector<std::string> paths;
  EXPECT_FALSE(platform::qt::ShowQtFileDialog(request, &paths));
  for (const std::string& p : problems) ADD_FAILURE() << p;
}

// A box's long lines break at spaces, punctuation and the like, never
// between two Chinese characters ("像" | "素"), whatever the length of a
// path before them; a run of Chinese wider than a line still breaks, and a
// line that fits stays whole.
TEST_F(QtDialogTest, BoxTextBreaksBetweenWordsNotInsideChinese) {
  const QFontMetrics fm(platform::qt::SystemFont());
  const int width = 300;
  auto chinese = [](QChar c) { return c.script() == QChar::Script_Han; };
  // The breaks added to text (positions in text), or a failure when shown
  // is not text with line breaks put in at places where it had spaces or
  // nothing.
  auto addedBreaks = [](const QString& text, const QString& shown, std::vector<qsizetype>* breaks) {
    qsizetype i = 0, j = 0;
    while (i < text.size() || j < shown.size()) {
      if (i < text.size() && j < shown.size() && text[i] == shown[j]) {
        ++i, ++j;
      } else if (j < shown.size() && shown[j] == '\n') {
        breaks->push_back(i);
        ++j;
      } else if (i < text.size() && text[i] == ' ') {
        ++i;
      } else {
        return false;
      }
    }
    return true;
  };
  for (int n = 0; n < 40; ++n) {
    const QString text =
        QStringLiteral("图片 \"/home/service/pictures/") + QString(n, QLatin1Char('x')) +
        QStringLiteral(".bmp\" 为 5000 x 3000 像素：图片最大为 4096 x 4096 像素。\n请选择较小的图片。");
    const QString shown = platform::qt::WrapBoxText(text, fm, width);
    SCOPED_TRACE(platform::qt::FromQ(shown));
    std::vector<qsizetype> breaks;
    ASSERT_TRUE(addedBreaks(text, shown, &breaks));
    EXPECT_FALSE(breaks.empty());
    for (qsizetype at : breaks) {
      qsizetype before = at - 1;
      while (before > 0 && text[before] == ' ') --before;
      EXPECT_FALSE(chinese(text[before]) && chinese(text[at])) << at;
    }
    for (const QString& line : shown.split('\n')) EXPECT_LE(fm.horizontalAdvance(line), width);
  }
  const QString run(40, QChar(0x5B57));  // 字 forty times, wider than a line
  const QString shown = platform::qt::WrapBoxText(run, fm, width);
  EXPECT_EQ(QString(shown).remove('\n'), run);
  EXPECT_GE(shown.count('\n'), 1);
  for (const QString& line : shown.split('\n')) EXPECT_LE(fm.horizontalAdvance(line), width);
  EXPECT_EQ(platform::qt::WrapBoxText(QStringLiteral("电子狗\r\n USB"), fm, width),
            QStringLiteral("电子狗\r\n USB"));
}

// A long box text shows with the lines WrapBoxText made: the box is wide
// enough that Qt breaks none of them again.
// A long box text shows with the lines WrapBoxText made, with an icon and
// without: the box is wide enough that Qt breaks none of them again.
TEST_F(QtDialogTest, MessageBoxShowsItsLongTextInWholeWords) {
  const std::string text =
      "图片 \"/home/service/pictures/startup_screen_of_the_device.bmp\" 为 5000 x 3000 像素：图片最大为 "
      "4096 x 4096 像素。";
  for (UINT type : {MB_OK, MB_OK | MB_ICONERROR}) {
    QString shown;
    int room = 0;
    QFont font;
    qttest::OnNextModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box) return;
      if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        shown = label->text();
        room = label->contentsRect().width();
        font = label->font();
      }
      box->reject();
    });
    platform::qt::ShowQtMessageBox({nullptr, text, "zentro", type, ""});
    ASSERT_TRUE(shown.contains('\n')) << platform::qt::FromQ(shown);
    EXPECT_EQ(QString(shown).remove('\n').remove(' '), platform::qt::ToQ(text).remove(' '));
    const QFontMetrics fm(font);
    for (const QString& line : shown.split('\n'))
      EXPECT_LE(fm.horizontalAdvance(line), room) << platform::qt::FromQ(line);
  }
}

TEST_F(QtDialogTest, MessageBoxFromAWorkerRunsOnTheUiThreadAndAnswers) {
  struct Case {
    UINT type;
    QMessageBox::ButtonRole click;  // InvalidRole: the default button (Enter)
    int want;
  } cases[] = {{MB_OK | MB_ICONERROR, QMessageBox::AcceptRole, IDOK},
               {MB_YESNO | MB_ICONQUESTION, QMessageBox::NoRole, IDNO},
               {MB_OKCANCEL, QMessageBox::RejectRole, IDCANCEL},
               {MB_YESNO | MB_ICONQUESTION, QMessageBox::InvalidRole, IDYES},
               {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, QMessageBox::InvalidRole, IDNO}};
  for (const Case& c : cases) {
    std::string seenText;
    QString seenFace;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    qttest::OnNextModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box) return;
      seenText = platform::qt::FromQ(box->text());
      seenFace = QFontInfo(box->font()).family();
      seenIcon = box->icon();
      if (c.click == QMessageBox::InvalidRole && box->defaultButton()) box->defaultButton()->click();
      for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == c.click) b->click();
    });
    std::atomic<int> answer{-1};
    std::thread worker([&] {
      answer = platform::qt::ShowQtMessageBox({nullptr, "电子狗\n", "zentro", c.type, ""});
    });
    bool answered = qttest::PumpUntil([&] { return answer.load() != -1; }, 10000);
    if (!answered)
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
    worker.join();
    EXPECT_EQ(answer.load(), c.want);
    EXPECT_EQ(seenText, "电子狗\n");
    EXPECT_EQ(seenFace, QString::fromUtf8(platform::qt::kSansCjkFace));
    if ((c.type & 0xF0) == MB_ICONERROR) {
      EXPECT_EQ(seenIcon, QMessageBox::Critical);
    }
  }
}

// A box is at least as wide as its caption needs in the title bar's font,
// with room for the frame's icon and buttons, however short its text; a
// long text keeps the box as wide as the text needs.
TEST_F(QtDialogTest, MessageBoxesAreWideEnoughForTheirCaption) {
  const QFontMetrics titleFont(QFontDatabase::systemFont(QFontDatabase::TitleFont));
  struct Case {
    std::string caption, text;
  } cases[] = {
      {"zentro", "OK"},
      {"Error", "x"},
      {"Header Generation - a caption much longer than the text", "?"},
      {"zentro", std::string(200, 'W')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    const QString caption = platform::qt::ToQ(c.caption);
    const int need = platform::qt::MessageBoxCaptionWidth(caption);
    EXPECT_GT(need, titleFont.horizontalAdvance(caption) + 2 * titleFont.height()) << "room for the buttons";
    int width = 0;
    int textWidth = 0;
    qttest::OnNextModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box) return;
      width = box->width();
      if (auto* label = box->findChild<QLabel*>("qt_msgbox_label")) textWidth = label->width();
      box->close();
    });
    platform::qt::ShowQtMessageBox({nullptr, c.text, c.caption, MB_OK, ""});
    EXPECT_GE(width, need);
    if (c.text.size() > 100) {
      EXPECT_GT(textWidth, need / 2) << "a long text is not squeezed";
    }
  }
}

}  // namespace

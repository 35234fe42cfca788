// The main window offscreen: template, start-up, port and speed boxes, the
// small handlers and the two notices. Serial ports come from a private links
// folder pointing at real pseudo-terminals; message boxes and file dialogs
// are answered by the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/history_dlg.h"
#include "app/screenshots.h"
#include "app/zentro_dlg.h"
#include "link/gui/com_port_setting_dialog.h"
#include "link/gui/download_status_dialog.h"
#include "platform/program_folder.h"
#include "platform/serial_ports.h"
#include "support/files.h"
#include "support/message_boxes.h"
#include "support/pty.h"
#include "support/qt_app.h"
#include "support/run_program.h"
#include "tools/header_gen_dlg.h"
#include "tools/sel_img_files.h"
#include "tools/sel_wav_files.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a private world before it builds a dialog: SetUp points configuration, USB
// socket, serial port sources and program folder at controlled places, and TearDown gives the port
// sources back. The tests then build a CZentroDlg, bring it up with Create, EnsureInitialised or
// DoModal, and drive it through widgets, handlers or posted messages. The static helpers find
// controls by id and imitate a user's choice. Global state such as g_nDeviceVariant outlives a
// dialog, so SetUp sets it again for each test. The last tests run the real program as a child
// process and inspect the pictures it writes.
class ZentroDlgTest : public ::testing::Test {
 protected:
  // Before any fixture: the Qt platform installs its own box handler, which
  // the recorder then replaces.
  static void SetUpTestSuite() { qttest::App(); }

  // Runs before the test body, so whatever a dialog reads while starting up is already in place.
  // The environment variables are not restored afterwards; the next SetUp overwrites them with its
  // own folder.
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
    setenv("ZORVEX_USB_SOCKET", (dir_ / "no-device.sock").c_str(), 1);  // no device
    // Creates both levels at once. AddPortLink needs the ports folder to exist, because
    // create_symlink does not make parent folders.
    fs::create_directories(dir_ / "zentro/ports");
    // The machine's own serial ports never show: an empty sysfs and /dev,
    // and the links folder of the private configuration folder.
    fs::create_directories(dir_ / "sys");
    fs::create_directories(dir_ / "dev");
    platform::SerialPortSources sources;
    sources.sysClassTty = dir_ / "sys";
    sources.devDir = dir_ / "dev";
    // The call swaps the process-wide sources and hands back the old ones. They are kept for
    // TearDown, since a later test must not look into this test's folder.
    previousSources_ = platform::SetDefaultSerialPortSources(sources);
    platform::SetProgramFolder(std::string(ZENTRO_PROGRAM_DIR) + "/");
    g_nDeviceVariant = 3;
  }
  void TearDown() override { platform::SetDefaultSerialPortSources(previousSources_); }
  // Call this before the dialog starts up, as the port box is filled then. A link named "com1"
  // shows up in the box as "COM1". Adding the same name twice throws, because the link already
  // exists.
  void AddPortLink(const std::string& name, const std::string& target) {
    fs::create_symlink(target, dir_ / ("zentro/ports/" + name));
  }
  static QWidget* W(CZentroDlg& dlg, int id) { return dlg.GetDlgWidget(id); }
  // The cast gives null when the id belongs to another kind of widget, and so does Combo below.
  // Callers use the result directly, so the id must fit the helper.
  static QAbstractButton* B(CZentroDlg& dlg, int id) { return qobject_cast<QAbstractButton*>(W(dlg, id)); }
  static QComboBox* Combo(CZentroDlg& dlg, int id) { return qobject_cast<QComboBox*>(W(dlg, id)); }
  static std::vector<std::string> Items(CComboBox& box) {
    std::vector<std::string> v;
    for (int i = 0; i < box.GetCount(); ++i) v.push_back(box.GetLBText(i));
    return v;
  }
  // Chooses entry text of a combo box as the user does.
  static void Choose(CZentroDlg& dlg, int id, const std::string& text) {
    // A failed ASSERT in here leaves only this helper, not the calling test, which goes on with
    // its next line.
    QComboBox* box = Combo(dlg, id);
    int i = box->findText(QString::fromStdString(text));
    ASSERT_GE(i, 0) << text;
    box->setCurrentIndex(i);
    // Qt raises activated only for a choice made by the user, not for setCurrentIndex. It is
    // therefore emitted by hand, which also covers choosing the entry that is already current.
    emit box->activated(i);
  }

  // Declared first and so destroyed last: the folder object outlives the message box recorder and
  // the saved sources.
  testsupport::TempDir dir_{"zentro-dlg-test"};
  testsupport::MessageBoxRecorder boxes_;  // answers every box
  platform::SerialPortSources previousSources_;
};

TEST_F(ZentroDlgTest, MembersAfterConstruction) {
  CZentroDlg dlg;
  // Neither Create nor EnsureInitialised has run, so these are the values the constructor alone
  // leaves. The program folder, for instance, is still empty here and is filled by start-up.
  EXPECT_EQ(dlg.m_setCom.m_nPort, 0);
  EXPECT_EQ(dlg.m_setCom.m_nSpeed, 0);
  EXPECT_EQ(dlg.m_bConnected, 0);
  EXPECT_EQ(dlg.m_strDownloadPath, "");
  EXPECT_EQ(dlg.m_strVoicePath, "");
  EXPECT_EQ(dlg.m_strMapPath, "");
  EXPECT_EQ(dlg.m_strUsbStatus, "USB: x");
  EXPECT_EQ(dlg.m_bUsbPresent.load(), 0);
  EXPECT_EQ(dlg.m_bReaderRunning.load(), 0);
  // One sum checks the three content flags together.
  EXPECT_EQ(dlg.m_nVoice + dlg.m_nData + dlg.m_nSoftware, 0);
  EXPECT_EQ(dlg.m_strNotes, "");
  EXPECT_EQ(dlg.m_nRadio, 3);
  EXPECT_EQ(dlg.m_szProgramFolder[0], '\0');
  EXPECT_FALSE(dlg.m_hIcon.isNull());
}

// The window's variant: --variant wins, then the user's zentro.conf over
// the system's, then D; a wrong --variant is a usage error, a wrong setting
// a problem that names its line (and D).
TEST_F(ZentroDlgTest, WindowVariantFromArgumentsAndSettings) {
  testsupport::WriteText(dir_ / "system.conf", "[device]\nvariant = C\n");
  // The capitals in "Device" and "Variant" are deliberate test data: section and key must match
  // whatever their case. Letters count from A as 0, so this F gives 5 and beats the system's C,
  // which is 2.
  testsupport::WriteText(dir_ / "user.conf", "# the shop's own\n[Device]\nVariant = F\n");
  testsupport::WriteText(dir_ / "bad.conf", "[device]\nvariant = Q\n");
  const platform::SettingsFiles both{dir_ / "system.conf", dir_ / "user.conf"};
  const platform::SettingsFiles systemOnly{dir_ / "system.conf", dir_ / "none.conf"};
  const platform::SettingsFiles none{dir_ / "none.conf", dir_ / "none.conf"};
  // The system file holds a valid C, yet the expected result is 3. A wrong user setting thus leads
  // to the default D and not back to the system's value.
  const platform::SettingsFiles bad{dir_ / "system.conf", dir_ / "bad.conf"};
  const struct {
    std::vector<std::string> args;
    platform::SettingsFiles files;
    bool ok;
    int variant;
    std::string problem;
  } cases[] = {
      {{}, none, true, 3, ""},
      {{}, systemOnly, true, 2, ""},
      {{}, both, true, 5, ""},
      {{"--variant", "A"}, both, true, 0, ""},
      {{"--variant=H"}, both, true, 7, ""},
      {{"--screenshot", "x.png", "--variant", "B"}, none, true, 1, ""},
      {{"--variant", "I"}, none, false, 3, ""},
      {{"--variant"}, none, false, 3, ""},
      {{}, bad, true, 3, dir_ / "bad.conf:2: variant = Q is not a device variant (A to H)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " " + c.files.user);
    // Starts outside the range 0 to 7, so a successful call that left the variant unwritten would
    // be noticed.
    int variant = -1;
    std::string usage;
    std::vector<std::string> problems;
    EXPECT_EQ(WindowVariant(c.args, platform::Settings::Load(c.files), &variant, &usage, &problems), c.ok);
    if (!c.ok) {
      EXPECT_NE(usage.find("--variant"), std::string::npos) << usage;
      // A usage error ends the case here; the variant listed in its row is not compared.
      continue;
    }
    EXPECT_EQ(variant, c.variant);
    if (c.problem.empty()) {
      EXPECT_TRUE(problems.empty());
    } else {
      ASSERT_EQ(problems.size(), 1u);
      // Searching backwards from position 0 can match only at the start, so this is a prefix test:
      // the message may say more after the expected words.
      EXPECT_EQ(problems[0].rfind(c.problem, 0), 0u) << problems[0];
    }
  }
}

TEST_F(ZentroDlgTest, StartUpSizesPlacesAndFillsTheWindow) {
  CZentroDlg dlg;
  dlg.EnsureInitialised();
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("GPS更新服务"));
  EXPECT_EQ(dlg.size(), QSize(500, 353));
  QRect screen = QGuiApplication::primaryScreen()->geometry();
  // The window is centred by halves in whole numbers, where 353 / 2 is 176. On a screen of 800 by
  // 600 that gives x = 400 - 250 = 150 and y = 300 - 176 = 124.
  EXPECT_EQ(dlg.pos(), QPoint(screen.width() / 2 - 250, screen.height() / 2 - 353 / 2));
  EXPECT_EQ(g_nDeviceVariant, 3);
  EXPECT_EQ(g_hMainWnd.load(), static_cast<HWND>(&dlg));
  EXPECT_EQ(dlg.m_strNotes, "V1.0\r\n");
  EXPECT_EQ(std::string(dlg.m_szProgramFolder), std::string(ZENTRO_PROGRAM_DIR) + "/");
  EXPECT_TRUE(W(dlg, IDC_UPDATE)->isEnabled());
  EXPECT_FALSE(W(dlg, IDC_READ_USB)->isEnabled());
  EXPECT_TRUE(B(dlg, IDC_VARIANT_A + 3)->isChecked());
  // The progress bar is the gradient bar, black to blue, white percentage.
  EXPECT_EQ(W(dlg, IDC_PROGRESS), static_cast<QWidget*>(&dlg.m_progress));
  EXPECT_EQ(dlg.m_progress.m_clrStart, RGB(0, 0, 0));
  EXPECT_EQ(dlg.m_progress.m_clrEnd, RGB(0, 0, 255));
  EXPECT_EQ(dlg.m_progress.m_clrText, RGB(255, 255, 255));
  EXPECT_EQ(dlg.m_progress.m_bShowPercent, 1);
  EXPECT_EQ(dlg.m_bmpBackground.size(), QSize(500, 233));
  // The notes reach edit 1070 with the next copy of the variables.
  dlg.UpdateData(FALSE);
  // The variable holds "\r\n", but the text edit gives its lines back separated by "\n" alone.
  EXPECT_EQ(qobject_cast<QPlainTextEdit*>(W(dlg, IDC_NOTES))->toPlainText(), QStringLiteral("V1.0\n"));
}

TEST_F(ZentroDlgTest, EveryTemplateControlHasItsPlaceTextAndVisibility) {
  CZentroDlg dlg;
  dlg.Create();
  const DialogTemplate& t = CZentroDlg::TemplateOf();
  EXPECT_EQ(t.id, 102);
  EXPECT_EQ(t.cx, 348);
  EXPECT_EQ(t.cy, 432);
  EXPECT_EQ(t.controls.size(), 44u);  // the template's 42, the busy status line and the variant
  // Template places are in dialog units, which depend on the font: a quarter of the base width
  // across and an eighth of the base height down. The expected pixels must be computed from the
  // font in use, not written as constants.
  QSize bu = dlg.BaseUnits();
  int named = 0;
  for (const ControlTemplate& c : t.controls) {
    // Plain labels share this one id and cannot be looked up by it. Of the 44 controls 12 are
    // skipped this way, which leaves the 32 counted below.
    if (c.id == IDC_STATIC) continue;
    ++named;
    QWidget* w = W(dlg, c.id);
    ASSERT_NE(w, nullptr) << c.id;
    // Qt reports a child as visible only while its parents are shown too, so this also requires
    // that Create has shown the dialog.
    EXPECT_EQ(w->isVisible(), c.visible) << c.id;
    // With base units of 8 by 16, for example, a control at 267, 169 of size 56 by 34 lands at
    // 534, 338 and measures 112 by 68 pixels.
    QRect want(platform::qt::MulDiv(c.x, bu.width(), 4), platform::qt::MulDiv(c.y, bu.height(), 8),
               platform::qt::MulDiv(c.cx, bu.width(), 4), platform::qt::MulDiv(c.cy, bu.height(), 8));
    EXPECT_EQ(w->pos(), want.topLeft()) << c.id;
    // In a Windows template the height of a drop-down box includes its opened list, so the closed
    // box need not have that size. Its position is still checked above.
    if (c.kind != CtlKind::DropList) {
      EXPECT_EQ(w->size(), want.size()) << c.id;
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      EXPECT_EQ(b->text().toStdString(), c.text) << c.id;
    }
  }
  EXPECT_EQ(named, 32);
  // A few by hand, with the font's base units.
  EXPECT_EQ(W(dlg, IDC_UPDATE)->geometry(), dlg.MapDialogRect(267, 169, 56, 34));
  EXPECT_EQ(W(dlg, IDC_USB_STATUS)->geometry(), dlg.MapDialogRect(8, 194, 221, 16));
  for (int id :
       {IDC_UPDATE, IDC_CHECK_VOICE, IDC_CHECK_DATA, IDC_CHECK_SOFTWARE, IDC_USB_STATUS, IDC_CONSOLE})
    EXPECT_TRUE(W(dlg, id)->isVisible()) << id;
  // Hidden controls still exist and keep working, which is why other tests can read and drive them
  // through their ids.
  for (int id : {IDC_LIST_STATUS, IDC_RESET, IDC_BROWSE, IDC_COM_PORT, IDC_SPEED, IDC_CONNECT, IDC_READ_USB,
                 IDC_RECEIVE_LOG, IDC_NOTES, IDC_EXIT, IDC_PROGRESS, IDC_VARIANT_A, IDC_VARIANT_A + 7})
    EXPECT_FALSE(W(dlg, id)->isVisible()) << id;
  // One radio for each variant A to H; their ids run on from IDC_VARIANT_A, so id minus
  // IDC_VARIANT_A is the variant number.
  EXPECT_EQ(dlg.RadioGroup(IDC_VARIANT_A).size(), 8u);
  // Scroll bars: the status list and the receive log have one, the notes none.
  EXPECT_EQ(qobject_cast<QListWidget*>(W(dlg, IDC_LIST_STATUS))->verticalScrollBarPolicy(),
            Qt::ScrollBarAsNeeded);
  EXPECT_EQ(qobject_cast<QPlainTextEdit*>(W(dlg, IDC_RECEIVE_LOG))->verticalScrollBarPolicy(),
            Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(qobject_cast<QPlainTextEdit*>(W(dlg, IDC_NOTES))->verticalScrollBarPolicy(),
            Qt::ScrollBarAlwaysOff);
}

TEST_F(ZentroDlgTest, PortsListInPlainTextOrderAndChoiceSetsNumber) {
  testsupport::PseudoTerminal p1, p2, p10;
  ASSERT_FALSE(p10.slave().empty());
  AddPortLink("com1", p1.slave());
  AddPortLink("com2", p2.slave());
  AddPortLink("com10", p10.slave());
  CZentroDlg dlg;
  dlg.EnsureInitialised();
  // The names are sorted as text, not by number: "COM10" comes before "COM2" because '1' is less
  // than '2'.
  ASSERT_EQ(Items(dlg.m_cbComPort), (std::vector<std::string>{"COM1", "COM10", "COM2"}));
  auto items = Items(dlg.m_cbComPort);
  auto at = [&](const char* n) { return std::find(items.begin(), items.end(), n) - items.begin(); };
  EXPECT_LT(at("COM1"), at("COM10"));
  EXPECT_LT(at("COM10"), at("COM2"));
  EXPECT_EQ(dlg.m_cbComPort.GetCurSel(), 0);
  // The number is what follows the three letters "COM": for "COM1" the text from position 3 is
  // "1", which gives port 1.
  EXPECT_EQ(dlg.m_setCom.m_nPort, std::atoi(items[0].c_str() + 3));
  // Start-up sets the speed value here because a port was found; without ports the box shows the
  // same entry but the value stays 0.
  EXPECT_EQ(dlg.m_setCom.m_nSpeed, 115200);
  EXPECT_EQ(Items(dlg.m_cbSpeed), (std::vector<std::string>{"115200", "57600"}));
  EXPECT_EQ(dlg.m_cbSpeed.GetCurSel(), 0);

  struct Case {
    const char* name;
    int port;
    std::string device;
  } cases[] = {{"COM10", 10, p10.slave()}, {"COM2", 2, p2.slave()}, {"COM1", 1, p1.slave()}};
  for (const Case& c : cases) {
    Choose(dlg, IDC_COM_PORT, c.name);
    EXPECT_EQ(dlg.m_setCom.m_nPort, c.port) << c.name;
    // The tip names the device behind the port.
    EXPECT_NE(Combo(dlg, IDC_COM_PORT)->toolTip().toStdString().find(c.device), std::string::npos) << c.name;
  }
  Choose(dlg, IDC_SPEED, "57600");
  EXPECT_EQ(dlg.m_setCom.m_nSpeed, 57600);
  Choose(dlg, IDC_SPEED, "115200");
  EXPECT_EQ(dlg.m_setCom.m_nSpeed, 115200);
}

TEST_F(ZentroDlgTest, ShortPortNamesGiveNumberZero) {
  CZentroDlg dlg;
  dlg.EnsureInitialised();
  struct Case {
    const char* name;
    // A name too short to hold a number gives 0, as does one whose fourth character is no digit.
    // In "COM7abc" reading stops at the first letter after the digit and gives 7.
    int port;
  } cases[] = {{"CO", 0}, {"COM", 0}, {"COMx7", 0}, {"COM7abc", 7}, {"C", 0}};
  for (const Case& c : cases) {
    // A value that no case expects, so a handler that left the port untouched would not pass for
    // one that wrote 0.
    dlg.m_setCom.m_nPort = 99;
    dlg.m_cbComPort.AddString(c.name);
    // The lookup matches the whole text, so "C" finds its own entry and not one of the longer
    // names added before it.
    Choose(dlg, IDC_COM_PORT, c.name);
    EXPECT_EQ(dlg.m_setCom.m_nPort, c.port) << c.name;
  }
}

TEST_F(ZentroDlgTest, WithoutPortsTheSpeedBoxShowsButSpeedStaysZero) {
  // Guards the premise: with empty sources and no links nothing may be found, or the checks below
  // would test the wrong situation.
  ASSERT_TRUE(platform::EnumerateSerialPorts().empty());
  CZentroDlg dlg;
  dlg.EnsureInitialised();
  EXPECT_EQ(dlg.m_cbComPort.GetCount(), 0);
  EXPECT_EQ(dlg.m_cbSpeed.GetLBText(dlg.m_cbSpeed.GetCurSel()), "115200");
  EXPECT_EQ(Combo(dlg, IDC_SPEED)->currentText(), QStringLiteral("115200"));
  EXPECT_EQ(dlg.m_setCom.m_nPort, 0);
  EXPECT_EQ(dlg.m_setCom.m_nSpeed, 0);
  // An explicit choice sets the speed even though there is no port.
  Choose(dlg, IDC_SPEED, "57600");
  EXPECT_EQ(dlg.m_setCom.m_nSpeed, 57600);
}

TEST_F(ZentroDlgTest, ContentChecksToggleValueAndBox) {
  CZentroDlg dlg;
  dlg.Create();
  struct Case {
    int id;
    // A pointer to member lets one loop check each button against its own variable, on the same
    // dialog. The second click brings value and box back to 0 before the next case.
    int CZentroDlg::*value;
  } cases[] = {{IDC_CHECK_VOICE, &CZentroDlg::m_nVoice},
               {IDC_CHECK_DATA, &CZentroDlg::m_nData},
               {IDC_CHECK_SOFTWARE, &CZentroDlg::m_nSoftware}};
  for (const Case& c : cases) {
    B(dlg, c.id)->click();
    EXPECT_EQ(dlg.*c.value, 1) << c.id;
    EXPECT_TRUE(B(dlg, c.id)->isChecked()) << c.id;
    B(dlg, c.id)->click();
    EXPECT_EQ(dlg.*c.value, 0) << c.id;
    EXPECT_FALSE(B(dlg, c.id)->isChecked()) << c.id;
  }
}

TEST_F(ZentroDlgTest, VariantRadiosSetTheVariantButNotTheRadioIndex) {
  CZentroDlg dlg;
  dlg.Create();
  // Each number differs from the one before it, starting from variant 3, so every click has to
  // move the selection.
  for (int i : {5, 0, 7, 3, 1}) {
    QAbstractButton* radio = B(dlg, IDC_VARIANT_A + i);
    radio->setVisible(true);  // hidden in the template; a click needs a shown button
    radio->click();
    EXPECT_EQ(g_nDeviceVariant, i);
    // The clicks change the global variant, while the index member keeps the value it had at
    // construction.
    EXPECT_EQ(dlg.m_nRadio, 3);
  }
}

TEST_F(ZentroDlgTest, MainNotifyTextTrimsTheLogAbove16384Characters) {
  struct Case {
    size_t before;
    bool trimmed;
  } cases[] = {{16384, false}, {16385, true}, {0, false}};
  for (const Case& c : cases) {
    CZentroDlg dlg;
    dlg.EnsureInitialised();
    std::string old(c.before, 'a');
    dlg.m_edtReceive.SetWindowText(old);
    // Posted from a worker as the USB threads do: a malloc'ed text.
    std::thread poster([&] {
      // Four characters and the terminating zero. Ownership goes with the message, so the worker
      // must not free the text after posting it.
      char* text = static_cast<char*>(std::malloc(5));
      std::memcpy(text, "$GP\n", 5);
      PostMessage(&dlg, WM_MAIN_NOTIFY, 1, reinterpret_cast<LPARAM>(text));
    });
    // PostMessage only queues, so the worker can finish before this thread handles anything; the
    // pump below then delivers the text.
    poster.join();
    std::string want = c.trimmed ? std::string("$GP\n") : old + "$GP\n";
    EXPECT_TRUE(qttest::PumpUntil([&] { return dlg.m_edtReceive.GetWindowText() == want; })) << c.before;
  }
}

TEST_F(ZentroDlgTest, MainNotifyEnablesAndDisablesUpdate) {
  CZentroDlg dlg;
  dlg.EnsureInitialised();
  struct Case {
    WPARAM w;
    LPARAM l;
    bool enabled;
  } cases[] = {{0, 0, false}, {0, 1, true}, {0, 0, false}, {7, 1, false}, {0, 5, true}};
  for (const Case& c : cases) {
    PostMessage(&dlg, WM_MAIN_NOTIFY, c.w, c.l);
    // Some cases expect no change, so there is no condition to wait for; the loop simply runs for
    // a short fixed time.
    platform::MessageLoop::Current()->PumpFor(20);
    EXPECT_EQ(W(dlg, IDC_UPDATE)->isEnabled(), c.enabled) << c.w << "," << c.l;
  }
}

TEST_F(ZentroDlgTest, PostedTextToAClosedWindowIsFreed) {
  // Must be in place before the window goes, as it is what takes over the text of a message that
  // can no longer be delivered.
  platform::SetDroppedPostHandler(&FreeDroppedMainNotify);
  auto* dlg = new CZentroDlg;
  dlg->EnsureInitialised();
  char* text = static_cast<char*>(std::malloc(8));
  std::strcpy(text, "late");
  // Nothing pumps the loop between this post and the delete, so the message is certain to be still
  // waiting when the window is destroyed.
  PostMessage(dlg, WM_MAIN_NOTIFY, 1, reinterpret_cast<LPARAM>(text));
  delete dlg;  // the queued post finds no window: the handler frees the text
  platform::MessageLoop::Current()->PumpFor(20);
  // Destroying the dialog also clears the global window handle, so other code does not keep a
  // pointer to a dead window.
  EXPECT_EQ(g_hMainWnd.load(), nullptr);
  platform::SetDroppedPostHandler(nullptr);
}

TEST_F(ZentroDlgTest, CommTextIsAppendedWithoutTrimming) {
  CZentroDlg dlg;
  dlg.EnsureInitialised();
  // One character above the limit at which WM_MAIN_NOTIFY drops the old text. This message must
  // keep it all, ending with 16385 + 4 = 16389 characters.
  std::string old(16385, 'b');
  dlg.m_edtReceive.SetWindowText(old);
  const char chunk[] = "OK\r\n";
  std::memcpy(dlg.m_comm.m_szText, chunk, sizeof chunk);
  // The length counts the terminating zero, so it is 5 for four characters; the zero must not show
  // up in the log.
  dlg.m_comm.m_nTextLength = sizeof chunk;
  LRESULT r = -1;
  std::thread sender([&] { r = SendMessage(&dlg, WM_COMM_TEXT, 0, 0); });  // waits for the window
  EXPECT_TRUE(qttest::PumpUntil([&] { return r != -1; }));
  // Joining has to come after the pump. SendMessage returns only when this thread has handled the
  // message, so waiting for the sender first would block both threads for good.
  sender.join();
  EXPECT_EQ(r, 0);
  EXPECT_EQ(dlg.m_edtReceive.GetWindowText(), old + "OK\r\n");
}

TEST_F(ZentroDlgTest, BrowseSelectsAFileAndEnablesUpdate) {
  std::string file = dir_ / "a.bin";
  std::ofstream(file) << "x";
  CZentroDlg dlg;
  dlg.EnsureInitialised();
  // Switched off first, since start-up leaves the button enabled and the effect of choosing a file
  // would not be seen.
  dlg.m_btnUpdate.EnableWindow(FALSE);
  platform::FileDialogRequest seen;
  // Stands in for the user: it keeps a copy of the request for the checks below, fills in the
  // chosen path and returns true for OK.
  platform::SetFileDialogHandler([&](const platform::FileDialogRequest& r, std::vector<std::string>* paths) {
    seen = r;
    paths->assign({file});
    return true;
  });
  dlg.OnBrowse();
  EXPECT_EQ(seen.filter, "All File(*.*) |*.*||");
  EXPECT_TRUE(seen.open);
  EXPECT_TRUE(seen.mustExist);
  EXPECT_FALSE(seen.multiSelect);
  EXPECT_EQ(seen.owner, static_cast<HWND>(&dlg));
  EXPECT_EQ(dlg.m_strDownloadPath, file);
  ASSERT_EQ(dlg.m_lbStatus.GetCount(), 1);
  EXPECT_EQ(dlg.m_lbStatus.GetText(0), file + " Selected ...");
  // The anchor sits on the line just added.
  EXPECT_EQ(dlg.m_lbStatus.GetAnchorIndex(), 0);
  EXPECT_TRUE(W(dlg, IDC_UPDATE)->isEnabled());
  EXPECT_EQ(qobject_cast<QLineEdit*>(W(dlg, IDC_EDIT_PATH))->text().toStdString(), file);

  // Cancelled: nothing changes except the copy of the variables.
  dlg.m_btnUpdate.EnableWindow(FALSE);
  // Set in the variable only. It appears in the edit field further down because OnBrowse copies
  // the variables to the controls even when the dialog is cancelled.
  dlg.m_strDownloadPath = "/elsewhere";
  platform::SetFileDialogHandler(
      [](const platform::FileDialogRequest&, std::vector<std::string>*) { return false; });
  dlg.OnBrowse();
  EXPECT_EQ(dlg.m_lbStatus.GetCount(), 1);
  EXPECT_FALSE(W(dlg, IDC_UPDATE)->isEnabled());
  EXPECT_EQ(qobject_cast<QLineEdit*>(W(dlg, IDC_EDIT_PATH))->text(), QStringLiteral("/elsewhere"));
  // The handler is process-wide, so it is removed before the next test can meet it.
  platform::SetFileDialogHandler(nullptr);
}

TEST_F(ZentroDlgTest, ResetEmptiesListsPathsLogAndProgressButKeepsNotes) {
  CZentroDlg dlg;
  dlg.EnsureInitialised();
  dlg.AppendStatusLine("one");
  dlg.AppendStatusLine("two");
  EXPECT_EQ(dlg.m_lbStatus.GetAnchorIndex(), 1);
  dlg.m_strDownloadPath = "/d";
  dlg.m_strVoicePath = "/v";
  dlg.m_strMapPath = "/m";
  dlg.m_progress.SetPos(60);
  dlg.AppendReceiveLog("log\r\n");
  dlg.m_strNotes = "电子狗语音更新完成！\r\n";
  dlg.OnReset();
  EXPECT_EQ(dlg.m_lbStatus.GetCount(), 0);
  // The joined text is empty only if all three paths are.
  EXPECT_EQ(dlg.m_strDownloadPath + dlg.m_strVoicePath + dlg.m_strMapPath, "");
  EXPECT_EQ(dlg.m_progress.GetPos(), 0);
  EXPECT_EQ(dlg.m_edtReceive.GetWindowText(), "");
  EXPECT_EQ(dlg.m_strNotes, "电子狗语音更新完成！\r\n");
  // The test never calls UpdateData itself, so the notes can reach the edit field only through the
  // copy made by OnReset.
  EXPECT_EQ(qobject_cast<QPlainTextEdit*>(W(dlg, IDC_NOTES))->toPlainText(),
            QStringLiteral("电子狗语音更新完成！\n"));
  EXPECT_EQ(qobject_cast<QLineEdit*>(W(dlg, IDC_EDIT_PATH))->text(), QString());
}

TEST_F(ZentroDlgTest, HelpersFromAWorkerThread) {
  CZentroDlg dlg;
  dlg.EnsureInitialised();
  std::atomic<bool> done{false};
  std::thread worker([&] {
    dlg.AppendStatusLine("Code Download Start...");
    dlg.AppendStatusLine("Download Size... 1024 bytes");
    dlg.DeleteLastStatusLine();
    dlg.AppendStatusLine("Download Size... 2048 bytes");
    dlg.SetProgressPos(37);
    // This and the next call each set the opposite of the state after start-up, where Update is
    // enabled and Read USB is not, so both changes can be seen.
    dlg.EnableUpdateButton(FALSE);
    dlg.EnableReadUsbButton(TRUE);
    dlg.SetButtonText(IDC_CONNECT, "Connect OK!");
    done = true;
  });
  // The window's thread keeps handling messages while the worker calls the helpers, and joins it
  // only once it reports that it is done. Joining first would leave any call that needs this
  // thread unanswered.
  EXPECT_TRUE(qttest::PumpUntil([&] { return done.load(); }));
  worker.join();
  // Three lines were added and one removed, which leaves two. Deleting the last line and adding a
  // new one is how a running size is updated in place.
  ASSERT_EQ(dlg.m_lbStatus.GetCount(), 2);
  EXPECT_EQ(dlg.m_lbStatus.GetText(1), "Download Size... 2048 bytes");
  EXPECT_EQ(dlg.m_progress.GetPos(), 37);
  EXPECT_FALSE(W(dlg, IDC_UPDATE)->isEnabled());
  EXPECT_TRUE(W(dlg, IDC_READ_USB)->isEnabled());
  EXPECT_EQ(B(dlg, IDC_CONNECT)->text(), QStringLiteral("Connect OK!"));
}

TEST_F(ZentroDlgTest, ExitReleasesTheUsbLibraryAndCancels) {
  CZentroDlg dlg;
  // Has to be set up before DoModal, which does not return until the dialog has ended.
  qttest::OnNextModal([&](QWidget* w) {
    if (w == &dlg) dlg.OnExit();
    // A way out if OnExit does not end the dialog: the test then fails with 99 instead of hanging
    // in the modal loop.
    if (!dlg.IsEnded()) dlg.EndDialog(99);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(g_hUsbLib.load(), nullptr);
}

TEST_F(ZentroDlgTest, AboutBoxFromTheContextMenuCommand) {
  EXPECT_EQ(LoadStringResource(IDS_ABOUTBOX), std::string(kProgramDisplayName) + " Information(&A)...");
  CZentroDlg dlg;
  dlg.Create();
  std::vector<std::string> labels;
  qttest::OnNextModal([&](QWidget* w) {
    if (!w) return;
    // The texts are copied before the button is clicked, because the click closes the box and its
    // labels may not outlive it.
    for (QLabel* l : w->findChildren<QLabel*>())
      if (!l->text().isEmpty()) labels.push_back(l->text().toStdString());
    // Ends the modal box, so that OnSysCommand below can return.
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) b->click();  // OK
  });
  dlg.OnSysCommand(IDM_ABOUTBOX);
  EXPECT_NE(std::find(labels.begin(), labels.end(), CAboutDlg::VersionLine()), labels.end());
  EXPECT_NE(std::find(labels.begin(), labels.end(), CAboutDlg::YearsLine()), labels.end());
  EXPECT_EQ(CAboutDlg::VersionLine(), "zentro V1.0");
}

TEST_F(ZentroDlgTest, ContextMenuHoldsAboutTheHistoryAndTheStationThenTheThreeTools) {
  CZentroDlg dlg;
  std::vector<std::string> labels;
  for (const auto& e : dlg.ContextMenuEntries()) labels.push_back(e.label);
  EXPECT_EQ(labels,
            (std::vector<std::string>{LoadStringResource(IDS_ABOUTBOX), "更新记录", "连续更新...",
                                      "Header Generation", "Select Image Files", "VOXA Data Generation"}));
  // Label and handler at the same index belong together, so a reordered menu must keep both lists
  // in step.
  EXPECT_EQ(dlg.ContextMenuEntries()[1].handler, &CZentroDlg::OnHistory);
  EXPECT_EQ(dlg.ContextMenuEntries()[2].handler, &CZentroDlg::OnStation);
  EXPECT_EQ(dlg.ContextMenuEntries()[3].handler, &CZentroDlg::OnHeaderTool);
  EXPECT_EQ(dlg.ContextMenuEntries()[4].handler, &CZentroDlg::OnImageTool);
  EXPECT_EQ(dlg.ContextMenuEntries()[5].handler, &CZentroDlg::OnVoiceTool);
}

// The program itself, offscreen: keys from its folder, the window as it
// opens grabbed to a picture (the documented screenshot command).
TEST_F(ZentroDlgTest, ProgramRendersItsWindowAsItOpens) {
  std::string out = dir_ / "shot.png";
  ASSERT_EQ(testsupport::RunProgram(std::string(ZENTRO_PROGRAM_DIR) + "/zentro", {"--screenshot", out},
                                    {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + dir_.path()})
                .status,
            0);
  QImage shot(QString::fromStdString(out));
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.size(), QSize(500, 353));
  // The background picture fills the top; the dialog colour the rest.
  QPixmap background(QStringLiteral(":/bitmap1024.bmp"));
  // The picture is loaded from the resources of the test binary itself; where it is not found, the
  // colour comparison is left out.
  if (!background.isNull()) {
    EXPECT_EQ(shot.pixelColor(10, 10), background.toImage().pixelColor(10, 10));
  }
}

// Every dialog of the table opens as in use and is rendered at its own size
// (the template's in pixels of its font; a message box as laid out).
TEST_F(ZentroDlgTest, ProgramRendersEachDialog) {
  // The target is a folder this time. It receives one PNG for each dialog of the table, named
  // after the entry, and the test does not create it beforehand.
  const std::string folder = dir_ / "shots";
  ASSERT_EQ(testsupport::RunProgram(std::string(ZENTRO_PROGRAM_DIR) + "/zentro", {"--screenshot", folder},
                                    {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + dir_.path()})
                .status,
            0);
  // The expected sizes come from dialogs built in this process, so they follow the font in use. A
  // default QSize is invalid and marks a dialog whose size depends on its layout; only lower
  // bounds are checked for it.
  std::map<std::string, QSize> sizes = {{"main-window", QSize(500, 353)},  // as it sizes itself
                                        {"about", CAboutDlg().size()},
                                        {"update-history", CHistoryDlg().size()},
                                        {"station-mode", QSize()},  // as laid out
                                        {"download-status", CUsbDwn().size()},
                                        {"com-port-setting", CSetComForm(nullptr).size()},
                                        {"header-generation", CHeaderGenDlg().size()},
                                        {"select-image-files", CSelImgFiles().size()},
                                        {"voxa-data-generation", CSelWavFiles().size()},
                                        {"message-box", QSize()},
                                        {"stop-question", QSize()}};
  // Equal counts together with the lookup of each name below catch a dialog added to the table but
  // not here, and the other way round.
  ASSERT_EQ(app::DialogScreenshots().size(), sizes.size());
  for (const app::DialogScreenshot& entry : app::DialogScreenshots()) {
    SCOPED_TRACE(entry.name);
    QImage shot(QString::fromStdString(folder + "/" + entry.name + ".png"));
    ASSERT_FALSE(shot.isNull());
    // Comes before the use of sizes[...], which would silently insert an invalid size for an
    // unknown name and so weaken the check.
    ASSERT_EQ(sizes.count(entry.name), 1u);
    if (sizes[entry.name].isValid()) {
      EXPECT_EQ(shot.size(), sizes[entry.name]);
    } else {
      EXPECT_GT(shot.width(), 100);
      EXPECT_GT(shot.height(), 50);
    }
  }
  // One picture by name; an unknown name fails and says which exist.
  ASSERT_EQ(testsupport::RunProgram(std::string(ZENTRO_PROGRAM_DIR) + "/zentro",
                                    {"--screenshot", dir_ / "about.png", "about"},
                                    {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + dir_.path()})
                .status,
            0);
  EXPECT_EQ(QImage(QString::fromStdString(dir_ / "about.png")).size(), sizes["about"]);
  auto unknown = testsupport::RunProgram(std::string(ZENTRO_PROGRAM_DIR) + "/zentro",
                                         {"--screenshot", dir_ / "x.png", "nothing"},
                                         {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + dir_.path()});
  EXPECT_EQ(unknown.status, 1);
  // The error output lists the known names in table order, so moving the first two entries breaks
  // this text.
  EXPECT_NE(unknown.err.find("known: main-window, about"), std::string::npos) << unknown.err;
}

}  // namespace

// The port settings window: OK reads the edits back and takes port numbers
// 1 to 10 only; Cancel and a refused number leave the settings as they were.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "link/gui/com_port_setting_dialog.h"
#include "support/message_boxes.h"
#include "support/qt_app.h"

namespace {

// Drives the settings window without a user. SetUp gets the Qt application ready and installs the
// form, and TearDown clears the show hook so that later tests start without it. DoModal returns
// only once the window has ended, so the window tests queue a handler with OnNextModal first; it
// fills or reads the edits and ends the form. The tests then check the answer and the members of
// CSetComDlg.
class SetComFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qttest::App();
    CSetComForm::Install();
  }
  void TearDown() override { SetSetComDlgShow(nullptr); }
};

// Runs DoModal, typing port and speed into the edits and pressing OK (or
// Cancel); returns what DoModal answered.
int RunWith(CSetComDlg& settings, const char* port, const char* speed, bool ok, bool* stayedOpen = nullptr) {
  qttest::OnNextModal([=](QWidget* w) {
    auto* form = qobject_cast<CSetComForm*>(w);
    if (!form) {  // never leave a stray modal window waiting
      if (w) w->close();
      // FAIL returns from this lambda only; RunWith still hands back DoModal's answer.
      FAIL() << "the port settings window did not open";
    }
    EXPECT_EQ(form->windowTitle().toStdString(), "COM Port Setting");
    qobject_cast<QLineEdit*>(form->GetDlgWidget(CSetComDlg::IDC_COM_PORT))->setText(port);
    qobject_cast<QLineEdit*>(form->GetDlgWidget(CSetComDlg::IDC_SPEED))->setText(speed);
    if (!ok) {
      form->OnCancel();
      return;
    }
    form->OnOK();
    // Read before the cancel below, which ends the form in either case.
    if (stayedOpen) *stayedOpen = !form->IsEnded();
    // A refused OK leaves the form open and DoModal waiting, so cancel it; port "11" therefore
    // answers IDCANCEL.
    if (!form->IsEnded()) form->OnCancel();
  });
  return settings.DoModal();
}

TEST_F(SetComFormTest, OkTakesPortsOneToTenOnly) {
  struct Case {
    const char* port;
    bool accepted;
  } cases[] = {{"1", true}, {"10", true}, {"0", false}, {"11", false}, {"COM3", false}};
  for (const Case& c : cases) {
    CSetComDlg settings;
    // Differs from every typed value: after "0" with speed 57600, finding 4 and 115200 shows that
    // not even the valid speed was stored.
    settings.m_nPort = 4;
    settings.m_nSpeed = 115200;
    testsupport::MessageBoxRecorder boxes;
    bool stayedOpen = false;
    int answer = RunWith(settings, c.port, "57600", true, &stayedOpen);
    if (c.accepted) {
      EXPECT_EQ(answer, IDOK) << c.port;
      EXPECT_EQ(settings.m_nPort, std::atoi(c.port)) << c.port;
      EXPECT_EQ(settings.m_nSpeed, 57600) << c.port;
      EXPECT_TRUE(boxes.Boxes().empty()) << c.port;
    } else {
      EXPECT_TRUE(stayedOpen) << c.port;
      EXPECT_EQ(answer, IDCANCEL) << c.port;
      EXPECT_EQ(settings.m_nPort, 4) << c.port;
      EXPECT_EQ(settings.m_nSpeed, 115200) << c.port;
      // Stops here on a wrong count, because the next line indexes the first box.
      ASSERT_EQ(boxes.Boxes().size(), 1u) << c.port;
      EXPECT_EQ(boxes.Boxes()[0], kTextPortRange);
    }
  }
}

TEST_F(SetComFormTest, CancelKeepsTheSettingsAndTheEditsShowThem) {
  CSetComDlg settings;
  settings.m_nPort = 7;
  settings.m_nSpeed = 115200;
  std::string shownPort;
  qttest::OnNextModal([&](QWidget* w) {
    auto* form = qobject_cast<CSetComForm*>(w);
    if (!form) {
      if (w) w->close();
      FAIL() << "the port settings window did not open";
    }
    shownPort = qobject_cast<QLineEdit*>(form->GetDlgWidget(CSetComDlg::IDC_COM_PORT))->text().toStdString();
    form->OnCancel();
  });
  EXPECT_EQ(settings.DoModal(), IDCANCEL);
  EXPECT_EQ(shownPort, "7");
  EXPECT_EQ(settings.m_nPort, 7);
}

TEST(SetComDlgWithoutWindow, DoModalAnswersCancel) {
  // Without a show function no window can run, so no handler is queued here.
  SetSetComDlgShow(nullptr);
  CSetComDlg settings;
  EXPECT_EQ(settings.DoModal(), IDCANCEL);
  EXPECT_EQ(settings.m_nPort, 0);
}

}  // namespace

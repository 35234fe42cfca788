/*
 * Runs a station that updates one device after another and shows its progress in large type.
 * DoModal opens the dialog and queues RunStation, which stays inside app::RunStation until the
 * station ends. The Show methods put each stage on the screen, and the main ones are also
 * announced through StationEvent. Stopping is a request to the host, not an immediate end:
 * running_, deviceInRun_ and closeWhenEnded_ decide whether a click or a close acts now, asks
 * first or waits for RunStation to finish.
 */
#include "app/station_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/station_host.h"
#include "app/zentro_dlg.h"
#include "platform/msgbox.h"
#include "platform/qt/dialog.h"
#include "platform/text.h"

namespace {

using platform::qt::ToQ;

// A large font of the window's face, in pixels.
QFont LargeFont(int pixels, bool bold = false) {
  QFont font = platform::qt::SystemFont();
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// The label belongs to its parent. Wrapping is on by default here, so that a long failure reason
// breaks into lines.
QLabel* MakeLabel(QWidget* parent, int pixels, bool bold = false) {
  auto* label = new QLabel(parent);
  label->setFont(LargeFont(pixels, bold));
  label->setWordWrap(true);
  return label;
}

std::string Number(int n) { return std::to_string(n); }

// The selection as the main window's check boxes name it ("语音 数据 软件")
// and its variant ("加密D").
std::string SetupText(const CZentroDlg& main) {
  static const char* const kVariants[] = {"加密A", "加密B", "加密C", "加密D",
                                          "加密E", "加密F", "加密G", "加密H"};
  std::string images;
  const std::pair<int, const char*> ticks[] = {
      {main.m_nVoice, "语音"}, {main.m_nData, "数据"}, {main.m_nSoftware, "软件"}};
  // Only ticked images are named, with a space between them. Voice and software with variant 3
  // give "加密D · 语音 软件" before translation.
  for (const auto& [ticked, name] : ticks) {
    if (!ticked) continue;
    if (!images.empty()) images += " ";
    images += platform::translate("CZentroDlg", name);
  }
  // A variant outside 0 to 7 would index past the table, so it falls back to 3: a value of 9 shows
  // "加密D".
  const int variant = g_nDeviceVariant >= 0 && g_nDeviceVariant < 8 ? g_nDeviceVariant : 3;
  return platform::Arg(platform::translate("CStationDlg", "%1 · %2"),
                       {platform::translate("CZentroDlg", kVariants[variant]), images});
}

}  // namespace

// XDG_CONFIG_HOME counts only when it is an absolute path, as the XDG base directory rules ask; a
// relative or empty value is ignored and .config under HOME is used.
std::string StationSoundSettingPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  if (config && *config == '/') {
    folder = config;
  } else {
    const char* home = std::getenv("HOME");
    folder = std::string(home ? home : "") + "/.config";
  }
  return folder + "/zentro/station.ini";
}

CStationDlg::CStationDlg(CZentroDlg& main) : QDialog(&main), main_(main) {
  setWindowTitle(ToQ(platform::translate("CStationDlg", "连续更新")));
  host_ = std::make_unique<StationWindowHost>(main, *this);

  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(10);
  setup_ = MakeLabel(this, 22);
  setup_->setText(ToQ(SetupText(main)));
  state_ = MakeLabel(this, 34, true);
  state_->setMinimumHeight(90);

  auto* progressLine = new QHBoxLayout;
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  bar_->setMinimumHeight(40);
  bar_->setFont(LargeFont(20));
  speed_ = MakeLabel(this, 24);
  // One line only, with a minimum width, so the bar beside it keeps its length while the speed
  // text changes.
  speed_->setWordWrap(false);
  speed_->setMinimumWidth(180);
  speed_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  progressLine->addWidget(bar_, 1);
  progressLine->addWidget(speed_);

  result_ = MakeLabel(this, 34, true);
  result_->setMinimumHeight(110);
  result_->setMargin(10);
  result_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  tally_ = MakeLabel(this, 26);

  list_ = new QTreeWidget(this);
  list_->setFont(LargeFont(20));
  list_->setRootIsDecorated(false);
  list_->setColumnCount(5);
  list_->setHeaderLabels(
      {ToQ(platform::translate("CStationDlg", "Device")), ToQ(platform::translate("CStationDlg", "Time")),
       ToQ(platform::translate("CStationDlg", "Seconds")), ToQ(platform::translate("CStationDlg", "Result")),
       ToQ(platform::translate("CStationDlg", "Reason"))});
  list_->header()->setStretchLastSection(true);

  auto* bottom = new QHBoxLayout;
  sound_ = new QCheckBox(ToQ(platform::translate("CStationDlg", "Sound at each device's end")), this);
  sound_->setFont(LargeFont(22));
  {
    QSettings settings(ToQ(StationSoundSettingPath()), QSettings::IniFormat);
    // The sound is on when nothing has been stored yet. The box is set before its signal is
    // connected, so loading the setting does not write it back.
    sound_->setChecked(settings.value("station/sound", true).toBool());
  }
  connect(sound_, &QCheckBox::toggled, this, [this](bool on) { OnSoundToggled(on); });
  stop_ = new QPushButton(ToQ(platform::translate("CStationDlg", "停止")), this);
  stop_->setFont(LargeFont(26, true));
  stop_->setMinimumSize(180, 60);
  // Enter presses nothing: only a click stops the station.
  stop_->setAutoDefault(false);
  stop_->setDefault(false);
  connect(stop_, &QPushButton::clicked, this, [this] { OnStop(); });
  bottom->addWidget(sound_, 1);
  bottom->addWidget(stop_);

  layout->addWidget(setup_);
  layout->addWidget(state_);
  layout->addLayout(progressLine);
  layout->addWidget(result_);
  layout->addWidget(tally_);
  layout->addWidget(list_, 1);
  layout->addLayout(bottom);
  resize(960, 760);

  ShowProgress(0, "");
  // No device is done yet, so this shows two zeros and a dash for the rate.
  tally_->setText(ToQ(TallyText()));
}

CStationDlg::~CStationDlg() = default;

int CStationDlg::DoModal() {
  // Queued rather than called, because the station does not return until it ends. The timer fires
  // inside the event loop of exec(), when the dialog is already open.
  QTimer::singleShot(0, this, [this] { RunStation(); });
  return exec();
}

void CStationDlg::RunStation() {
  // From here until it is cleared, OnStop asks the station to stop instead of closing, and
  // MayClose holds the window open.
  running_ = true;
  if (!host_->UsbLibraryLoaded()) {
    // Cleared before the return so that the button, now named Close, really closes the dialog
    // through OnStop.
    running_ = false;
    state_->setText(ToQ(platform::translate("CStationDlg", "The station could not start")));
    result_->setText(ToQ(platform::translate(
        "CStationDlg",
        "cannot load the USB library libZorvexUSB.so: the station would never find a device")));
    result_->setStyleSheet("background: #c62828; color: white;");
    stop_->setText(ToQ(platform::translate("CStationDlg", "Close")));
    Notify("ended");
    return;
  }
  // Holds this call until the station has ended. Clicks that arrive meanwhile go to OnStop or
  // MayClose, which only leave a request behind; the closing work is done below.
  report_ = app::RunStation(*host_, 0);
  running_ = false;
  deviceInRun_ = false;
  // Takes back the wait cursor if the station ended while unpacking; otherwise it does nothing.
  ShowUnpacking(false);
  bar_->setValue(0);
  speed_->clear();
  if (report_.outcome != app::RunOutcome::kCompleted) {
    // What the single run would have said in its box.
    state_->setText(ToQ(platform::translate("CStationDlg", "The station could not start")));
    result_->setText(ToQ(host_->TakeBoxes()));
    result_->setStyleSheet("background: #c62828; color: white;");
  } else {
    state_->setText(ToQ(platform::translate("CStationDlg", "The station has ended")));
  }
  stop_->setText(ToQ(platform::translate("CStationDlg", "Close")));
  // OnStop disabled the button when the stop was requested. It must work again, now to close the
  // dialog.
  stop_->setEnabled(true);
  Notify("ended");
  // Carries out a close that MayClose put off during the run. It comes last, after the final state
  // is shown and "ended" has been announced.
  if (closeWhenEnded_) done(QDialog::Rejected);
}

// Sends number_, the device last set by ShowWaiting or ShowUpdating, so "done", "unplug" and
// "left" carry that number whatever their caller passed.
void CStationDlg::Notify(const char* what) { emit StationEvent(QString::fromLatin1(what), number_); }

std::string CStationDlg::StateText() const { return platform::qt::FromQ(state_->text()); }
std::string CStationDlg::ResultText() const { return platform::qt::FromQ(result_->text()); }
std::string CStationDlg::TallyText() const {
  // Devices per hour from the first device's arrival to now.
  std::string rate = "–";
  const int devices = passed_ + failed_;
  if (devices > 0) {
    // rows_ has a first entry here because ShowDeviceDone stores the row before it raises a count.
    // At least one second is assumed, which avoids dividing by zero. Adding 0.5 rounds to the
    // nearest whole: 5 devices in 700 seconds give 25.7, shown as 26.
    const double seconds = std::max(1.0, std::difftime(std::time(nullptr), rows_.front().started));
    rate = Number(static_cast<int>(devices * 3600.0 / seconds + 0.5));
  }
  return platform::Arg(platform::translate("CStationDlg", "Passed: %1    Failed: %2    Devices per hour: %3"),
                       {Number(passed_), Number(failed_), rate});
}

bool CStationDlg::SoundOn() const { return sound_->isChecked(); }

// One button with two meanings: it closes the dialog when no station is running, and otherwise
// requests a stop. The button then stays disabled until RunStation has ended, so the request is
// not repeated by clicking.
void CStationDlg::OnStop() {
  if (!running_) {
    done(QDialog::Rejected);
    return;
  }
  host_->RequestStop();
  stop_->setEnabled(false);
  state_->setText(
      ToQ(platform::translate("CStationDlg", "Stopping once the image being sent has finished…")));
}

void CStationDlg::OnSoundToggled(bool on) {
  // Stored at once on each change; the settings object writes its file when it goes out of scope.
  QSettings settings(ToQ(StationSoundSettingPath()), QSettings::IniFormat);
  settings.setValue("station/sound", on);
}

void CStationDlg::ShowWaiting(int number) {
  number_ = number;
  state_->setText(ToQ(platform::Arg(platform::translate("CStationDlg", "Waiting for device %1: plug it in"),
                                    {Number(number)})));
  bar_->setValue(0);
  speed_->clear();
  Notify("waiting");
}

void CStationDlg::ShowUpdating(int number, const std::string& image) {
  // A number above 0 means a new device has arrived. With 0 the current device goes on with
  // another image: after device 4 arrived, (0, "软件") shows device 4 with that image and sends no
  // second "arrived".
  if (number > 0) {
    number_ = number;
    deviceInRun_ = true;
  }
  state_->setText(
      ToQ(image.empty()
              ? platform::Arg(platform::translate("CStationDlg", "Updating device %1"), {Number(number_)})
              : platform::Arg(platform::translate("CStationDlg", "Updating device %1: %2"),
                              {Number(number_), image})));
  // Each image starts with an empty bar.
  ShowProgress(0, "");
  if (number > 0) Notify("arrived");
}

void CStationDlg::ShowUnpacking(bool active) {
  // Qt stacks override cursors, so each one set must be restored exactly once. The flag pairs
  // them: repeated calls with the same value do nothing.
  if (active && !unpackingShown_) {
    unpackingShown_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Line breaks at the end of the shared text are cut off, as they would add empty lines to the
    // label.
    std::string text = platform::translate("UpdateRun", app::kTextUnpacking);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    state_->setText(ToQ(text));
    // On the screen now: the unpacking holds the UI thread.
    state_->repaint();
  } else if (!active && unpackingShown_) {
    unpackingShown_ = false;
    QApplication::restoreOverrideCursor();
  }
}

void CStationDlg::ShowProgress(int percent, const std::string& speed) {
  bar_->setValue(percent);
  speed_->setText(ToQ(speed));
}

void CStationDlg::ShowDeviceDone(const DeviceRow& row) {
  // Between devices nothing is being sent, so from here a close no longer asks the question in
  // MayClose.
  deviceInRun_ = false;
  // The row and the counts must be in place before TallyText is called below, since it works from
  // both. Rows are appended, so the front one remains the first device.
  rows_.push_back(row);
  if (row.passed) {
    ++passed_;
  } else {
    ++failed_;
  }
  std::string text = platform::Arg(row.passed ? platform::translate("CStationDlg", "Device %1: passed")
                                              : platform::translate("CStationDlg", "Device %1: failed"),
                                   {Number(row.number)});
  if (!row.reason.empty()) text += "\n" + row.reason;
  result_->setText(ToQ(text));
  // The row's boxes text is kept off the large display and offered as a tool tip, here and on the
  // Reason column of the list.
  result_->setToolTip(ToQ(row.boxes));
  result_->setStyleSheet(row.passed ? "background: #1e7e34; color: white;"
                                    : "background: #c62828; color: white;");
  tally_->setText(ToQ(TallyText()));

  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", row.seconds);
  std::tm tm{};
  localtime_r(&row.started, &tm);
  char time[16];
  std::strftime(time, sizeof time, "%H:%M:%S", &tm);
  auto* item = new QTreeWidgetItem({ToQ(Number(row.number)), ToQ(time), ToQ(seconds),
                                    ToQ(row.passed ? platform::translate("CStationDlg", "passed")
                                                   : platform::translate("CStationDlg", "failed")),
                                    ToQ(row.reason)});
  item->setForeground(3, row.passed ? QColor(0x1e, 0x7e, 0x34) : QColor(0xc6, 0x28, 0x28));
  item->setToolTip(4, ToQ(row.boxes));
  list_->insertTopLevelItem(0, item);  // the newest first
  Ring(row.passed);
  Notify("done");
}

void CStationDlg::ShowUnplug(int number) {
  state_->setText(
      ToQ(platform::Arg(platform::translate("CStationDlg", "Unplug device %1"), {Number(number)})));
  Notify("unplug");
}

void CStationDlg::ShowDeviceLeft(int) { Notify("left"); }

void CStationDlg::Ring(bool passed) {
  if (!SoundOn()) return;
  // Noted only when the sound is on, and once per device, not once per beep.
  sounds_.push_back(passed);
  // One ring for a device that passed, three for one that failed.
  QApplication::beep();
  if (passed) return;
  // The second and third beeps come 200 and 400 ms after the first. Timers keep the window
  // responsive in between, and having the dialog as their context cancels them if it is destroyed.
  QTimer::singleShot(200, this, [] { QApplication::beep(); });
  QTimer::singleShot(400, this, [] { QApplication::beep(); });
}

// True means the dialog may close now. False means either that the user chose to go on, or that
// the close is put off: a stop is requested and RunStation closes the dialog when the station has
// ended.
bool CStationDlg::MayClose() {
  if (!running_) return true;
  if (closeWhenEnded_) return false;  // asked and answered already
  if (deviceInRun_) {
    const std::string question = platform::translate("CZentroDlg", kTextStopUpdate);
    if (MessageBox(nullptr, question.c_str(), platform::AppName().c_str(), MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
      return false;
    // Events go on while the question is open, so the station may have ended by the time it is
    // answered. Then there is nothing left to stop and the dialog can close directly.
    if (!running_) return true;
  }
  // Set before the stop is requested, so that RunStation finds it when the station ends.
  closeWhenEnded_ = true;
  OnStop();
  return false;
}

// Escape and the window's close button both arrive here, so neither can close the dialog in the
// middle of a run. OnStop and RunStation close through done(), which does not pass this check.
void CStationDlg::reject() {
  if (MayClose()) QDialog::reject();
}

// CStationDlg: the window's station (连续更新), opened from the main
// window's right-click menu. It updates device after device with the images
// ticked in the main window and its variant, over the same station as
// `zentro-tool update --watch` (run/update_station.h): the package is
// checked and unpacked once, then each device plugged in gets the update,
// its result, and the station waits for it to be unplugged.
//
// The station starts when the window opens and runs on the UI thread (its
// waits keep the window live). Nothing stops it for a key: the boxes a
// single run shows (the summary, the device errors, the handshake's) go into
// the result panel and the list of devices instead, and the USB download
// shows its progress in this window rather than in a dialog of its own.
// 停止 stops after the image being sent; closing the window while a device
// is being updated asks first, like the main window. A sound marks each
// device's end, one ring for a device that passed and three for one that
// failed (the system bell); the check box switches it off, and the choice
// is kept (StationSoundSettingPath).
//
// The texts are large, to be read from a metre away.
#pragma once

#include <QDialog>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "run/update_station.h"

class CZentroDlg;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class StationWindowHost;

// The file that keeps whether the station rings ($XDG_CONFIG_HOME/zentro/
// station.ini, by default ~/.config/zentro/station.ini).
std::string StationSoundSettingPath();

class CStationDlg : public QDialog {
  Q_OBJECT

 public:
  // One device of this station, as its list row shows it.
  struct DeviceRow {
    int number = 0;
    std::time_t started = 0;
    double seconds = 0;
    bool passed = false;
    std::string reason;  // why it failed, in the user's language ("" when it passed)
    std::string boxes;   // what the single run would have shown in boxes
  };

  explicit CStationDlg(CZentroDlg& main);
  ~CStationDlg() override;

  // Runs the window modally; the station starts as soon as it shows and the
  // window stays open after it ended, until it is closed.
  int DoModal();

  // ---- what the window shows (also for the tests) ------------------------
  std::string StateText() const;
  std::string ResultText() const;
  std::string TallyText() const;
  const std::vector<DeviceRow>& Devices() const { return rows_; }
  int Passed() const { return passed_; }
  int Failed() const { return failed_; }
  bool Running() const { return running_; }
  // The station's report once it has ended.
  const app::StationReport& Report() const { return report_; }
  // Each sound given so far: true for a device that passed.
  const std::vector<bool>& Sounds() const { return sounds_; }
  bool SoundOn() const;

  // ---- handlers ------------------------------------------------------------
  // 停止: the station ends after the image being sent (at once in a wait).
  void OnStop();
  void OnSoundToggled(bool on);
  // Esc and the close box: at once while no device is being updated (the
  // station stops first), else after the question whether to stop; a yes
  // ends the station after the image being sent, then the window closes.
  void reject() override;

  // ---- what the station's host shows ---------------------------------------
  void ShowWaiting(int number);
  void ShowUpdating(int number, const std::string& image);
  void ShowUnpacking(bool active);
  void ShowProgress(int percent, const std::string& speed);
  void ShowDeviceDone(const DeviceRow& row);
  void ShowUnplug(int number);
  void ShowDeviceLeft(int number);
  // Emits StationEvent(what, the current device's number).
  void Notify(const char* what);

 signals:
  // The station's steps as they happen, with the device's number:
  // "waiting", "arrived", "image_start", "image_end", "done", "unplug",
  // "left"; "ended" once the station has ended.
  void StationEvent(const QString& what, int device);

 private:
  // The station from start to end (on the UI thread).
  void RunStation();
  // The close box or Esc: during a device's run, asks whether to stop.
  // True when the window may close now.
  bool MayClose();
  void Ring(bool passed);

  CZentroDlg& main_;
  std::unique_ptr<StationWindowHost> host_;
  QLabel* setup_ = nullptr;
  QLabel* state_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QLabel* speed_ = nullptr;
  QLabel* result_ = nullptr;
  QLabel* tally_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QCheckBox* sound_ = nullptr;
  QPushButton* stop_ = nullptr;

  std::vector<DeviceRow> rows_;
  std::vector<bool> sounds_;
  int passed_ = 0;
  int failed_ = 0;
  int number_ = 0;  // the device being updated or waited for
  bool running_ = false;
  bool deviceInRun_ = false;  // from a device's arrival to its result
  bool closeWhenEnded_ = false;
  bool unpackingShown_ = false;
  app::StationReport report_;
};

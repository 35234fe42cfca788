// The window's station as the front end of the run engine's station
// (run/update_station.h), for CStationDlg.
//
// It runs on the UI thread with the station. What takes time away from it
// runs on a thread of its own while the UI loop goes on (RunOffUi): the
// library's presence checks (open_dev), the USB downloads (handshake and
// transfer, zlink::RunUsbDownload, with their progress shown in the station
// window) and the serial downloads over the main window's connected port.
// No box is shown: the texts of the run's boxes and of the downloads'
// messages are kept for the device's result (TakeBoxes).
//
// The images and the variant are those ticked in the main window when the
// station began; each device is recorded in the update history with the
// source "window_station" and its number.
#pragma once

#include <QTimer>
#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "history/run_recorder.h"
#include "link/usb_access.h"
#include "platform/text.h"
#include "run/update_station.h"

class CStationDlg;
class CZentroDlg;

// The history's source of the window's station.
constexpr const char* kWindowStationSource = "window_station";

class StationWindowHost : public app::StationHost {
 public:
  StationWindowHost(CZentroDlg& main, CStationDlg& view);
  ~StationWindowHost() override;

  // The images ticked in the main window as the station began.
  int VoiceSelected() override { return voice_; }
  int DataSelected() override { return data_; }
  int SoftwareSelected() override { return software_; }
  bool UsbPresent() override;
  bool ComConnected() override;
  std::string PackagePath() override;
  std::string PackageKeysFolder() override;

  void Note(const platform::Text& text) override;
  void AppendStatusLine(const platform::Text&) override {}
  // Kept for the device's result instead of shown.
  void ShowMessageBox(const platform::Text& text) override;
  void Wait(DWORD ms) override;
  DWORD FixedWaitMs(DWORD ms) override;
  void PostDisableUpdate() override {}
  void EnableUpdate() override {}
  void SetImagePath(app::ImageStep, const std::string&) override {}
  void Reset() override {}
  void Unpacking(bool active) override;

  bool RunUsbDownload(app::ImageStep step, const std::string& imagePath,
                      const platform::Text& displayName) override;
  bool RunUartDownload(app::ImageStep step, const std::string& imagePath) override;

  bool StopRequested() override { return stop_; }
  history::Recorder* Recorder() override { return &recorder_; }
  app::TransferFigures LastTransfer(app::ImageStep step) override;

  void WaitingForDevice(int number) override;
  void DeviceArrived(int number) override;
  void DeviceDone(const app::DeviceReport& device) override;
  void WaitingForUnplug(int number) override;
  void DeviceLeft(int number) override;
  bool HoldDevice() override;
  bool HeldDeviceLeft() override { return hold_.Left(); }
  void ReleaseDevice() override { hold_.Release(); }

  // False when the USB library cannot be loaded (the station would never
  // find a device).
  bool UsbLibraryLoaded() const { return usb_.Loaded(); }
  // Ends the station after the image being sent (at once in a wait).
  void RequestStop() { stop_ = true; }
  // The texts of the boxes kept since the last call, one after the other.
  std::string TakeBoxes();
  // The notes of the current device (or of the start, before the first).
  const std::string& Notes() const { return notes_; }
  // Why a device failed, in the user's language: each image that did not
  // pass with why ("" when it passed).
  std::string DeviceReason(const app::DeviceReport& device);

 private:
  CZentroDlg& main_;
  CStationDlg& view_;
  int voice_, data_, software_;
  zlink::UsbLibrary usb_;  // loaded for the whole station
  zlink::UsbDeviceHold hold_;
  history::Recorder recorder_{kWindowStationSource};
  bool stop_ = false;
  std::string notes_;
  std::vector<std::string> boxes_;
  std::array<app::TransferFigures, app::kImageStepCount> figures_;

 public:
  // A download's progress, set on its thread and shown by progressTimer_
  // (a repaint of the bar for every percent would cost the transfer
  // time): the percentage, and the speed in KiB/s (-1: not known yet).
  std::atomic<int> percent{0};
  std::atomic<long> speedKiB{-1};

 private:
  // The download being sent: shows the progress every kProgressShownMs.
  template <class Work>
  void Download(Work&& work);
  QTimer progressTimer_;
};

// How often the station window shows a download's progress.
constexpr int kProgressShownMs = 100;

#include "run/update_run.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>

#include "link/variants.h"
#include "platform/message_loop.h"
#include "run/package_release.h"
#include "run/update_record.h"
#include "update/download_image.h"
#include "update/update_package.h"

namespace app {

using platform::Text;

namespace {

const ImageStepTexts kStepTexts[kImageStepCount] = {
    {
        "edogvoice.hdr",
        QT_TRANSLATE_NOOP("UpdateRun", "未找到语音文件"),
        QT_TRANSLATE_NOOP("UpdateRun", "语音文件更新失败!\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun", "语音文件错误，请重新下载。\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun", "语音文件更新失败!"),
        QT_TRANSLATE_NOOP("UpdateRun", "语音文件格式不符合要求，请重新下载。\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun", "语音文件更新失败!"),
        QT_TRANSLATE_NOOP("UpdateRun", "语音文件更新开始！\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun", "语音文件"),
        QT_TRANSLATE_NOOP("UpdateRun", "语音文件更新完成！\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun", "语音文件更新成功!\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun", "语音文件更新失败，！\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun", "语音文件错误!\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun", "语音文件不完整，请重新下载。\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun",
                          "语音文件不完整（文件头声明 %1 字节数据，文件只有 %2 字节数据），更新失败!\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun",
                          "语音文件不完整（文件头声明 %1 字节数据，文件只有 %2 字节，不足 %3 "
                          "字节的文件头），更新失败!\r\n"),
    },
    {
        "edogmap.hdr",
        QT_TRANSLATE_NOOP("UpdateRun", "未找到数据文件"),
        QT_TRANSLATE_NOOP("UpdateRun", "数据库文件更新失败!"),
        QT_TRANSLATE_NOOP("UpdateRun", "数据库文件错误，请重新下载。\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun", "数据库文件更新失败!"),
        QT_TRANSLATE_NOOP("UpdateRun", "数据库文件格式错误，请重新下载。\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun", "数据库文件更新失败!"),
        QT_TRANSLATE_NOOP("UpdateRun", "数据库文件更新开始！\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun", "数据文件"),
        QT_TRANSLATE_NOOP("UpdateRun", "数据库文件更新完成！\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun", "数据库文件更新成功!\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun", "数据库错误更新失败，！\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun", "数据库文件错误!\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun", "数据库文件不完整，请重新下载。\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun",
                          "数据库文件不完整（文件头声明 %1 字节数据，文件只有 %2 字节数据），更新失败!\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun",
                          "数据库文件不完整（文件头声明 %1 字节数据，文件只有 %2 字节，不足 %3 "
                          "字节的文件头），更新失败!\r\n"),
    },
    {
        "edogsoftware.hdr",
        QT_TRANSLATE_NOOP("UpdateRun", "未找到数据文件"),
        QT_TRANSLATE_NOOP("UpdateRun", "软件更新失败!"),
        QT_TRANSLATE_NOOP("UpdateRun", "软件错误，请重新下载。\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun", "软件更新失败!"),
        QT_TRANSLATE_NOOP("UpdateRun", "软件格式错误，请重新下载。\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun", "软件更新失败!\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun", "电子狗软件更新开始！\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun", "软件文件"),
        QT_TRANSLATE_NOOP("UpdateRun", "电子狗软件更新完成！\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun", "软件更新成功!\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun", "电子狗软件更新失败，！\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun", "电子狗软件错误!\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun", "软件不完整，请重新下载。\r\n"),
        QT_TRANSLATE_NOOP("UpdateRun",
                          "软件不完整（文件头声明 %1 字节数据，文件只有 %2 字节数据），更新失败!\r\n"),
        QT_TRANSLATE_NOOP(
            "UpdateRun",
            "软件不完整（文件头声明 %1 字节数据，文件只有 %2 字节，不足 %3 字节的文件头），更新失败!\r\n"),
    },
};

// One run at a time in the whole process, whichever front end starts it.
std::atomic<bool> g_bUpdateRunning{false};

// A text of the run's tables.
Text T(const char* text) { return Text::Marked("UpdateRun", text); }

bool ReportMissing(UpdateRunHost& host, const std::string& imagePath, ImageStep step) {
  if (update::FileExists(imagePath)) return false;
  host.Note(T(StepTexts(step).missingNote) + Text::Same("\r\n"));
  return true;
}

enum class StepEnd { kNext, kEndRun };

// One image step. Appends to *summary; returns kEndRun for the early ends
// (USB lost before a USB image, COM port not connected before a UART image),
// whose box the caller shows once the run's end is recorded.
StepEnd RunImageStep(UpdateRunHost& host, ImageStep step, const std::string& tempFolder, Text* summary,
                     RunReport* report, RunOutcome* earlyOutcome) {
  const ImageStepTexts& t = StepTexts(step);
  const bool voice = step == ImageStep::kVoice;
  StepResult& result = report->steps[static_cast<int>(step)];

  if (voice) host.PostDisableUpdate();

  const std::string imagePath = tempFolder + "/" + t.imageName;
  host.SetImagePath(step, imagePath);

  if (voice) {
    ReportMissingVoiceFile(host, imagePath);
  } else {
    ReportMissingDataFile(host, imagePath);
  }

  // The first 15 bytes of the image: the download header.
  std::uint8_t headerBytes[update::DOWNLOAD_HEADER_SIZE];
  std::size_t got = 0;
  std::uint64_t fileLength = 0;
  const update::HeaderRead read = update::ReadHeaderBytes(imagePath, headerBytes, &got, nullptr, &fileLength);
  if (read == update::HeaderRead::kOpenFailed || read == update::HeaderRead::kNotRegular) {
    *summary += T(t.openFailSummary);
    result = StepResult::kMissing;
    return StepEnd::kNext;
  }

  update::DownloadHeader header;
  switch (update::DecodeDownloadHeader(headerBytes, got, &header)) {
    case update::HeaderStatus::kShort:
      host.Note(T(t.shortReadNote));
      *summary += T(t.shortReadSummary);
      result = StepResult::kShort;
      return StepEnd::kNext;
    case update::HeaderStatus::kNoMarker:
      host.Note(T(t.markerNote));
      *summary += T(t.markerSummary);
      result = StepResult::kBadMarker;
      return StepEnd::kNext;
    case update::HeaderStatus::kOk: break;
  }

  // The listing reads the same in every language.
  for (const std::string& line : update::ListDownloadHeader(header)) host.AppendStatusLine(Text::Same(line));

  // Only a whole image goes to the device: the downloads send what the
  // file holds, and a device given less than the header announced keeps
  // part of an image.
  if (!update::HoldsWholeImage(header, fileLength)) {
    host.Note(T(t.cutShortNote));
    *summary += CutShortSummary(step, update::DeclaredPayload(header), fileLength);
    report->refusals[static_cast<int>(step)] = update::CutShortText(header, fileLength);
    result = StepResult::kCutShort;
    host.Reset();
    return StepEnd::kNext;
  }

  if (header.port != 0) {
    // USB download.
    if (voice) host.PostDisableUpdate();
    if (!host.UsbPresent()) {
      result = StepResult::kInterrupted;
      *earlyOutcome = RunOutcome::kUsbDisconnected;
      return StepEnd::kEndRun;
    }
    host.Note(T(t.startNote));
    RecordImageStart(host, step, true, imagePath);
    bool passed = host.RunUsbDownload(step, imagePath, T(t.displayName));
    RecordImageEnd(host, step, passed);
    if (passed) {
      host.Note(T(t.passedNote));
      *summary += T(t.passedSummary);
      result = StepResult::kPassed;
    } else {
      host.Note(T(t.failedNote));
      *summary += T(t.failedSummary);
      result = StepResult::kFailed;
    }
  } else {
    // UART download: the step's own image, and the run waits for its end so
    // that nothing it still reads is reset or removed, and two UART
    // downloads never share the line.
    if (!host.ComConnected()) {
      result = StepResult::kInterrupted;
      *earlyOutcome = RunOutcome::kComDisconnected;
      return StepEnd::kEndRun;
    }
    RecordImageStart(host, step, false, imagePath);
    bool passed = host.RunUartDownload(step, imagePath);
    RecordImageEnd(host, step, passed);
    result = passed ? StepResult::kPassed : StepResult::kFailed;
  }

  host.Reset();
  return StepEnd::kNext;
}

}  // namespace

const char* const kTextUsbNotConnected =
    QT_TRANSLATE_NOOP("UpdateRun", "         USB没连接\n\r请检查电子设备与电脑是不是连接正常!");
const char* const kTextSelectFiles = QT_TRANSLATE_NOOP("UpdateRun", "请选择要升级的文件！");
const char* const kTextUnpacking = QT_TRANSLATE_NOOP("UpdateRun", "正在解压升级程序...\r\n");
const char* const kTextPackageMismatch = QT_TRANSLATE_NOOP("UpdateRun", "数据与下载工具不配对，请更换数据！");
const char* const kTextUnpacked = QT_TRANSLATE_NOOP("UpdateRun", "升级程序解压完成！\r\n");
// The two English boxes read the same in every language.
const char* const kTextUsbDisconnect = "USB disconnect!\n\nCheck USB!";
const char* const kTextComDisconnect = "COMx disconnect!\n\nCheck COMx port!";
const char* const kTextTempFolderFailed =
    QT_TRANSLATE_NOOP("UpdateRun", "无法创建或写入临时文件夹，请检查TMP所指的文件夹和磁盘空间！");
const char* const kPackageName = "qdpk.dll";

Text SignatureNote(const update::SignatureReport& signature) {
  if (signature.state != update::SignatureState::kVerified)
    return Text::translate("UpdateRun", "升级包未经签名验证（未安装升级包公钥）\r\n");
  return Text::translate("UpdateRun", "升级包签名已验证：%1（密钥 %2）\r\n")
      .Arg({update::ShownText(signature.trustedComment), signature.keyId});
}

Text SignatureRefusalText(const update::SignatureReport& signature) {
  // The reason says which fault it was; the first line only that the
  // update is refused.
  if (signature.reason.empty()) return Text::translate("UpdateRun", "无法验证升级包的签名，拒绝更新！");
  return Text::translate("UpdateRun", "无法验证升级包的签名，拒绝更新！\n原因：%1")
      .Arg({update::ShownText(signature.reason)});
}

const ImageStepTexts& StepTexts(ImageStep step) { return kStepTexts[static_cast<int>(step)]; }

Text CutShortSummary(ImageStep step, std::uint64_t declaredPayload, std::uint64_t fileLength) {
  const std::string declared = std::to_string(declaredPayload);
  if (fileLength < static_cast<std::uint64_t>(update::HEADER_BLOCK_SIZE)) {
    return T(StepTexts(step).cutShortHeaderSummary)
        .Arg({declared, std::to_string(fileLength), std::to_string(update::HEADER_BLOCK_SIZE)});
  }
  return T(StepTexts(step).cutShortSummary)
      .Arg({declared, std::to_string(fileLength - update::HEADER_BLOCK_SIZE)});
}

int SelectedNow(UpdateRunHost& host, ImageStep step) {
  switch (step) {
    case ImageStep::kVoice: return host.VoiceSelected();
    case ImageStep::kMap: return host.DataSelected();
    case ImageStep::kSoftware: return host.SoftwareSelected();
  }
  return 0;
}

bool RunReport::AllPassed() const { return outcome == RunOutcome::kCompleted && Passed(selected); }

bool RunReport::Passed(const std::array<bool, kImageStepCount>& wanted) const {
  bool any = false;
  for (int i = 0; i < kImageStepCount; ++i) {
    if (!wanted[i]) continue;
    any = true;
    if (steps[i] != StepResult::kPassed) return false;
  }
  return any;
}

bool UpdateRunActive() { return g_bUpdateRunning.load(); }

void PumpMessages(DWORD ms) {
  platform::MessageLoop* loop = platform::MessageLoop::Current();
  if (loop && loop->OnLoopThread()) {
    loop->PumpFor(ms);
  } else {
    Sleep(ms);
  }
}

void PumpMessagesUnlessStopped(UpdateRunHost& host, DWORD ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (host.StopRequested()) return;
    const DWORD waited = GetTickCount() - start;
    if (waited >= ms) return;
    PumpMessages(std::min(kStopCheckMs, ms - waited));
  }
}

bool ReportMissingVoiceFile(UpdateRunHost& host, const std::string& imagePath) {
  return ReportMissing(host, imagePath, ImageStep::kVoice);
}

bool ReportMissingDataFile(UpdateRunHost& host, const std::string& imagePath) {
  // The map and the software step share this note.
  return ReportMissing(host, imagePath, ImageStep::kMap);
}

namespace {

// The notes and waits around the signature check and the unpacking into a
// new temporary folder. True when the images lie unpacked in *folder;
// otherwise ended(why) was called (the run's end recorded), then the box
// that says why was shown, and the folder is gone.
bool UnpackForRun(UpdateRunHost& host, update::TempFolder* folder, update::SignatureReport* signature,
                  const std::function<void(RunOutcome)>& ended) {
  auto end = [&](RunOutcome outcome, const Text& box) {
    host.Unpacking(false);
    ended(outcome);
    host.ShowMessageBox(box);
    return false;
  };
  host.Note(T(kTextUnpacking));
  host.Wait(host.FixedWaitMs(kShortWaitMs));

  SelectVariantIdentity(static_cast<unsigned>(g_nDeviceVariant));

  // The package is opened once: its signature is checked over the very
  // bytes that are then unpacked.
  const std::string packagePath = host.PackagePath();
  update::CheckedPackage package;
  Text why;
  host.Unpacking(true);
  if (!package.Open(packagePath, update::LoadPackageKeys(host.PackageKeysFolder()), &why))
    return end(RunOutcome::kUnpackFailed, T(kTextPackageMismatch));
  *signature = package.Report();
  host.SignatureChecked(*signature);
  RecordSignature(host, *signature);
  if (signature->state == update::SignatureState::kRefused)
    return end(RunOutcome::kSignatureRefused, SignatureRefusalText(*signature));
  host.Note(SignatureNote(*signature));
  Text releaseBox;
  if (!CheckPackageRelease(host, *signature, &releaseBox)) {
    ended(RunOutcome::kOlderRelease);
    if (!releaseBox.empty()) host.ShowMessageBox(releaseBox);
    return false;
  }

  if (!folder->Make(&why))
    return end(RunOutcome::kTempFolderFailed, T(kTextTempFolderFailed) + Text::Same("\n") + why);

  update::UnpackDetail unpack;
  const int unpacked = update::UnpackUpdatePackage(package.Descriptor(), packagePath, g_abRefIdentity,
                                                   folder->Path(), &unpack);
  folder->Own(unpack.files);
  if (unpacked == 0) {
    folder->Remove();
    if (unpack.folderFault)
      return end(RunOutcome::kTempFolderFailed, T(kTextTempFolderFailed) + Text::Same("\n") + unpack.why);
    return end(RunOutcome::kUnpackFailed, T(kTextPackageMismatch));
  }
  host.Unpacking(false);

  host.Note(T(kTextUnpacked));
  host.Wait(host.FixedWaitMs(kShortWaitMs));
  return true;
}

// The image steps from voice to software with the waits between them, up to
// the summary box. removeAtEnd: the folder whose images every way out
// removes; null when they stay for the next device (a station).
void RunImageSteps(UpdateRunHost& host, const std::string& tempFolder, update::TempFolder* removeAtEnd,
                   RunReport* report) {
  // What was verified heads the summary box, the line the window's user sees.
  Text summary = report->signature.state == update::SignatureState::kVerified
                     ? SignatureNote(report->signature)
                     : Text{};
  auto removeImages = [&] {
    if (removeAtEnd) removeAtEnd->Remove();
  };
  const ImageStep order[kImageStepCount] = {ImageStep::kVoice, ImageStep::kMap, ImageStep::kSoftware};
  // The run ends before step `next`: every image selected from there on is
  // listed as not sent (StepResult::kNotRun), so that the record says what
  // the device did not get.
  auto listUnsent = [&](int next) {
    for (int j = next; j < kImageStepCount; ++j)
      if (SelectedNow(host, order[j]) != 0) report->selected[j] = true;
  };

  // Between images and waits only: an image being sent is never cut.
  auto stopped = [&](int next) {
    if (!host.StopRequested()) return false;
    listUnsent(next);
    removeImages();
    host.EnableUpdate();
    report->outcome = RunOutcome::kStopped;
    RecordRunEnd(host, *report);
    return true;
  };

  RunOutcome early = RunOutcome::kCompleted;
  for (int i = 0; i < kImageStepCount; ++i) {
    if (stopped(i)) return;
    const ImageStep step = order[i];
    if (SelectedNow(host, step) != 0) {
      report->selected[i] = true;
      if (RunImageStep(host, step, tempFolder, &summary, report, &early) == StepEnd::kEndRun) {
        // The link is gone: the box that says so, and no summary after it.
        listUnsent(i + 1);
        removeImages();
        report->outcome = early;
        RecordRunEnd(host, *report);
        host.ShowMessageBox(
            Text::Same(early == RunOutcome::kUsbDisconnected ? kTextUsbDisconnect : kTextComDisconnect));
        host.EnableUpdate();
        return;
      }
    }
    if (stopped(i + 1)) return;
    if (step != ImageStep::kSoftware) host.Wait(host.FixedWaitMs(kStepWaitMs));
  }
  if (stopped(kImageStepCount)) return;

  removeImages();
  host.EnableUpdate();
  report->summary = summary;
  report->outcome = RunOutcome::kCompleted;
  RecordRunEnd(host, *report);
  host.ShowMessageBox(summary);
}

}  // namespace

DWORD HookedWaitMs(const char* hook, DWORD ms) {
  if (!hook || !*hook) return ms;
  // "SHORT,STEP": the two waits in milliseconds.
  unsigned long shortMs = 0, stepMs = 0;
  char tail = 0;
  if (std::sscanf(hook, "%lu,%lu%c", &shortMs, &stepMs, &tail) != 2) return ms;
  if (ms == kShortWaitMs) return static_cast<DWORD>(std::min(shortMs, 60000ul));
  if (ms == kStepWaitMs) return static_cast<DWORD>(std::min(stepMs, 60000ul));
  return ms;
}

RunReport OnUpdate(UpdateRunHost& host) {
  RunReport report;
  UpdateRun run(host);
  if (!run.Owned()) {
    report.outcome = RunOutcome::kBusy;
    return report;
  }
  RecordRunStart(host, 0);
  if (!host.UsbPresent()) {
    report.outcome = RunOutcome::kUsbAbsent;
    RecordRunEnd(host, report);
    host.ShowMessageBox(T(kTextUsbNotConnected));
    return report;
  }
  // Unpack and the steps record the run's end before any box that ends it.
  report.outcome = run.Unpack(UpdateRun::Record::kBegun);
  report.signature = run.Signature();
  if (report.outcome != RunOutcome::kCompleted) return report;
  return run.UpdateDevice(UpdateRun::Images::kRemove);
}

UpdateRun::UpdateRun(UpdateRunHost& host) : host_(host), owned_(!g_bUpdateRunning.exchange(true)) {}

UpdateRun::~UpdateRun() {
  folder_.Remove();
  if (owned_) g_bUpdateRunning.store(false);
}

RunOutcome UpdateRun::Unpack(Record record) {
  if (!owned_) return RunOutcome::kBusy;
  if (unpacked_) return RunOutcome::kCompleted;
  RunOutcome outcome = RunOutcome::kCompleted;
  // The run ends here: its record first, then its box.
  auto ended = [&](RunOutcome why) {
    outcome = why;
    if (record == Record::kOnEnd) RecordRunStart(host_, 0);
    RunReport report;
    report.outcome = why;
    report.signature = signature_;
    RecordRunEnd(host_, report);
  };
  if (host_.VoiceSelected() == 0 && host_.DataSelected() == 0 && host_.SoftwareSelected() == 0) {
    ended(RunOutcome::kNothingSelected);
    host_.ShowMessageBox(T(kTextSelectFiles));
    return outcome;
  }
  if (!zlink::HaveVariantKeys()) {
    ended(RunOutcome::kNoKeys);
    host_.ShowMessageBox(zlink::MissingKeysText());
    return outcome;
  }
  unpacked_ = UnpackForRun(host_, &folder_, &signature_, ended);
  return outcome;
}

RunReport UpdateRun::UpdateDevice(Images images) {
  RunReport report;
  report.tempFolder = folder_.Path();
  report.signature = signature_;
  if (!unpacked_) {
    report.outcome = owned_ ? RunOutcome::kUnpackFailed : RunOutcome::kBusy;
    return report;
  }
  RunImageSteps(host_, report.tempFolder, images == Images::kRemove ? &folder_ : nullptr, &report);
  if (images == Images::kRemove) unpacked_ = false;
  return report;
}

}  // namespace app

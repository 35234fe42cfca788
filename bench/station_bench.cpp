// Turnaround of a station: how long each device spends in it beyond its
// transfers and the run's fixed waits, for zentro-tool update --watch (a
// process, its --json events read from a pipe) and for the window's station
// (CStationDlg, offscreen, its StationEvent signals), against edog-sim.
//
// 50 devices each (one simulated device, plugged and unplugged by this
// program as soon as the station asks: on its "waiting" and
// "waiting_for_unplug" events), three 256 KiB USB images a device, the
// run's fixed waits shortened through the test hook (SHORT,STEP = 10,20).
// For device k:
//   time in the station = from "waiting for device k" to "device k left"
//   beyond              = that - its transfers (image start to result)
//                               - the fixed waits between its images (2 x STEP)
// printed as median and worst (goal: 0.3 s median, 0.5 s worst), and as
// devices per hour with the product's fixed waits (2 x 2000 ms a device)
// and the transfers measured here: 3600 / (mean transfers + 4 s + mean
// beyond). The window's station is compared with --watch on that figure
// (goal: no more than 2 % below it). The window's median comes out lower:
// its events reach this program's plugging thread at once, often before
// the station's first look, while zentro-tool's go through a pipe and
// usually miss it, costing one 100 ms look.
//
//   build/bench/station_bench [DEVICES]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/station_dlg.h"
#include "app/zentro_dlg.h"
#include "link/variants.h"
#include "platform/msgbox.h"
#include "platform/program_folder.h"
#include "platform/qt/qt_loop.h"
#include "sim/sim_process.h"
#include "tests/support/files.h"
#include "update/update_package.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kWaits = "10,20";
constexpr double kStepWaitMs = 20;
constexpr double kProductWaitsMs = 2 * 2000;
constexpr std::uint32_t kPayload = 256u << 10;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// What one station run measured, device by device.
struct Figures {
  std::vector<double> beyondMs;    // per device
  std::vector<double> transferMs;  // per device
  bool ok = true;
  std::string error;
};

// Timestamps of one station's events, and the figures they make.
class Timeline {
 public:
  void Event(const std::string& what, int device, Clock::time_point t) {
    Device& d = devices_[device];
    if (what == "waiting") d.waiting = t;
    if (what == "image_start") d.imageStart = t;
    if (what == "image_end") d.transfers += Ms(d.imageStart, t);
    if (what == "left") d.left = t;
  }
  Figures Make(int count) const {
    Figures f;
    for (int k = 1; k <= count; ++k) {
      auto it = devices_.find(k);
      if (it == devices_.end() || it->second.left == Clock::time_point{}) {
        f.ok = false;
        f.error = "device " + std::to_string(k) + " was not seen to the end";
        return f;
      }
      const Device& d = it->second;
      f.transferMs.push_back(d.transfers);
      f.beyondMs.push_back(Ms(d.waiting, d.left) - d.transfers - 2 * kStepWaitMs);
    }
    return f;
  }

 private:
  struct Device {
    Clock::time_point waiting, imageStart, left;
    double transfers = 0;
  };
  std::map<int, Device> devices_;
};

std::vector<std::uint8_t> MakeImage(int flash, unsigned seed) {
  std::vector<std::uint8_t> image(1024 + kPayload, 0);
  image[0] = '$';
  image[1] = 1;  // USB
  image[2] = static_cast<std::uint8_t>(flash);
  for (int i = 0; i < 4; ++i) {
    image[7 + i] = static_cast<std::uint8_t>(kPayload >> (8 * i));
    image[11 + i] = static_cast<std::uint8_t>((kPayload / 64) >> (8 * i));
  }
  testsupport::FillXorshift(image.data() + 1024, kPayload, seed);
  return image;
}

// The "event" and "device" of a JSON line of zentro-tool ("" when none).
std::string Field(const std::string& line, const char* name) {
  const std::string key = std::string("\"") + name + "\":";
  size_t at = line.find(key);
  if (at == std::string::npos) return "";
  at += key.size();
  if (line[at] == '"') {
    const size_t end = line.find('"', at + 1);
    return line.substr(at + 1, end - at - 1);
  }
  size_t end = at;
  while (end < line.size() && (std::isdigit(static_cast<unsigned char>(line[end])) != 0)) ++end;
  return line.substr(at, end - at);
}

// zentro-tool update --watch: its events from a pipe, plugging as it asks.
Figures RunWatch(sim::SimProcess& device, const std::string& work, int count) {
  Figures failed;
  failed.ok = false;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    failed.error = "pipe";
    return failed;
  }
  const std::string tool = std::string(ZENTRO_PROGRAM_DIR) + "/zentro-tool";
  std::vector<std::string> args = {tool,      "update", "--voice",   "--map",           "--software",
                                   "--watch", "--json", "--package", work + "/qdpk.dll"};
  std::vector<std::string> env = {
      "ZORVEX_USB_SOCKET=" + device.UsbSocketPath(),     "TMP=" + work,  "XDG_STATE_HOME=" + work + "/state",
      std::string("ZENTRO_TEST_RUN_WAITS_MS=") + kWaits, "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    failed.error = "cannot start " + tool;
    return failed;
  }

  Timeline timeline;
  std::string pending;
  char buffer[4096];
  bool stopped = false;
  int current = 0;
  for (;;) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    const Clock::time_point t = Clock::now();
    pending.append(buffer, static_cast<size_t>(n));
    for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
      const std::string line = pending.substr(0, nl);
      std::string what = Field(line, "event");
      const std::string number = Field(line, "device");
      // The image events carry no device: they belong to the current one.
      if (!number.empty()) current = std::atoi(number.c_str());
      if (what == "image_result") what = "image_end";
      if (what == "device_left") what = "left";
      if (what == "waiting" && current > count) {
        if (!stopped) ::kill(pid, SIGINT);
        stopped = true;
        continue;
      }
      if (what == "waiting") device.Plug();
      if (what == "waiting_for_unplug") device.Unplug();
      timeline.Event(what, current, t);
    }
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return timeline.Make(count);
}

// Plugs and unplugs the device from a thread of its own, as a hand (or the
// reader of zentro-tool's events) does, rather than inside the station's
// own signal, before its next look.
class Hand {
 public:
  explicit Hand(sim::SimProcess& device) : device_(device), thread_([this] { Loop(); }) {}
  ~Hand() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  void Plug(bool in) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      moves_.push_back(in);
    }
    wake_.notify_one();
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      wake_.wait(lock, [&] { return done_ || !moves_.empty(); });
      if (moves_.empty()) return;
      const bool in = moves_.front();
      moves_.pop_front();
      lock.unlock();
      if (in) {
        device_.Plug();
      } else {
        device_.Unplug();
      }
      lock.lock();
    }
  }
  sim::SimProcess& device_;
  std::mutex mu_;
  std::condition_variable wake_;
  std::deque<bool> moves_;
  bool done_ = false;
  std::thread thread_;
};

// The window's station, offscreen, in this process.
Figures RunWindow(sim::SimProcess& device, const std::string& work, int count) {
  setenv("TMP", work.c_str(), 1);
  setenv("XDG_STATE_HOME", (work + "/state-window").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (work + "/config").c_str(), 1);
  setenv("ZENTRO_TEST_RUN_WAITS_MS", kWaits, 1);
  device.ApplyEnvironment();
  Timeline timeline;
  Hand hand(device);
  CZentroDlg main;
  main.EnsureInitialised();
  std::snprintf(main.m_szProgramFolder, sizeof main.m_szProgramFolder, "%s/", work.c_str());
  main.m_nVoice = main.m_nData = main.m_nSoftware = 1;
  CStationDlg station(main);
  QObject::connect(&station, &CStationDlg::StationEvent, &station, [&](const QString& what, int k) {
    const Clock::time_point t = Clock::now();
    const std::string w = what.toStdString();
    if (w == "waiting" && k > count) {
      station.OnStop();
      return;
    }
    if (w == "waiting") hand.Plug(true);
    if (w == "unplug") hand.Plug(false);
    if (w == "ended") station.close();
    timeline.Event(w, k, t);
  });
  station.DoModal();
  return timeline.Make(count);
}

struct Summary {
  double median = 0, worst = 0, meanBeyond = 0, meanTransfer = 0, perHour = 0;
};

Summary Summarise(const Figures& f) {
  Summary s;
  std::vector<double> sorted = f.beyondMs;
  std::sort(sorted.begin(), sorted.end());
  const size_t n = sorted.size();
  s.median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  s.worst = sorted.back();
  for (double v : f.beyondMs) s.meanBeyond += v / static_cast<double>(n);
  for (double v : f.transferMs) s.meanTransfer += v / static_cast<double>(n);
  s.perHour = 3600000.0 / (s.meanTransfer + kProductWaitsMs + s.meanBeyond);
  return s;
}

void Print(const char* name, const Summary& s) {
  std::printf(
      "%-16s beyond transfers and fixed waits: median %.3f s, worst %.3f s;"
      " transfers %.3f s a device; %.0f devices per hour with the product's waits\n",
      name, s.median / 1000, s.worst / 1000, s.meanTransfer / 1000, s.perHour);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  platform::qt::InstallQtPlatform();
  platform::IgnoreSigpipe();
  platform::SetMessageBoxHandler([](const platform::MessageBoxRequest& r) {
    std::fprintf(stderr, "station_bench: a box opened: %s\n", r.text.c_str());
    return IDOK;
  });
  platform::SetProgramFolder(std::string(ZENTRO_PROGRAM_DIR) + "/");
  std::string error;
  if (!zlink::LoadAndInstallVariantKeys("", &error)) {
    std::fprintf(stderr, "station_bench: %s\n", error.c_str());
    return 1;
  }
  testsupport::TempDir work("zentro-station-bench");
  SelectVariantIdentity(3);
  std::vector<update::PackageMember> members = {{"edogvoice.hdr", "", MakeImage(2, 1)},
                                                {"edogmap.hdr", "", MakeImage(3, 2)},
                                                {"edogsoftware.hdr", "", MakeImage(1, 3)}};
  if (work.path().empty() ||
      !update::PackUpdatePackage(work.path() + "/qdpk.dll", members, g_abRefIdentity, &error)) {
    std::fprintf(stderr, "station_bench: cannot make the package: %s\n", error.c_str());
    return 1;
  }
  sim::SimProcess device(ZENTRO_PROGRAM_DIR);
  if (!device.Start({"--variant", "D", "--no-serial", "--unplugged"}, &error)) {
    std::fprintf(stderr, "station_bench: %s\n", error.c_str());
    return 1;
  }

  std::printf("station_bench: %d devices, three %u KiB USB images each, fixed waits %s ms (SHORT,STEP)\n",
              count, kPayload >> 10, kWaits);
  const Figures watch = RunWatch(device, work.path(), count);
  const Figures window = RunWindow(device, work.path(), count);
  device.Stop();
  if (!watch.ok || !window.ok) {
    std::fprintf(stderr, "station_bench: %s\n", (!watch.ok ? watch : window).error.c_str());
    return 1;
  }
  const Summary w = Summarise(watch), s = Summarise(window);
  Print("update --watch", w);
  Print("window station", s);
  std::printf("window station / --watch, devices per hour: %.4f (goal: at least 0.98)\n",
              s.perHour / w.perHour);
  const bool met =
      w.median <= 300 && w.worst <= 500 && s.median <= 300 && s.worst <= 500 && s.perHour / w.perHour >= 0.98;
  std::printf("goal %s\n", met ? "met" : "NOT met");
  return 0;
}

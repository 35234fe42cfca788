// The files the tools write, with a real zentro-tool: a FIFO, a dangling or
// a good symbolic link under a name a command derives itself, and real
// signals sent while a command writes. Every wait is bounded.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "support/bitmaps.h"
#include "support/files.h"
#include "support/run_program.h"
#include "tools/wave_files.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::RunZentroTool;
using testsupport::TempDir;

const std::string kTool = std::string(ZENTRO_PROGRAM_DIR) + "/zentro-tool";

// A file of `size` bytes that starts with `head` and takes no room on the
// disk beyond it (the rest reads as zeros).
std::string Sparse(const std::string& path, const Bytes& head, off_t size) {
  EXPECT_TRUE(testsupport::WriteBytes(path, head));
  EXPECT_EQ(::truncate(path.c_str(), size), 0);
  return path;
}

void PutLe32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A mono 8 kHz wave file of `seconds` of silence, sparse.
std::string LongWave(const std::string& path, std::uint32_t seconds) {
  Bytes head = voicetest::WaveBytes(voicetest::WaveParams{});  // 8000 Hz, mono, no frames
  const std::uint32_t data = seconds * 8000 * 2;
  PutLe32(head, 4, static_cast<std::uint32_t>(head.size()) - 8 + data);
  PutLe32(head, head.size() - 4, data);
  return Sparse(path, head, static_cast<off_t>(head.size() + data));
}

std::string Bitmap(const TempDir& dir, const std::string& name, int w, int h) {
  return testsupport::WriteFileIn(dir.path(), name,
                                  testsupport::MakeBitmap(w, h, testsupport::MixedPixels(w, h, 7)));
}

std::string Wave(const TempDir& dir, const std::string& name) {
  voicetest::WaveParams params;
  params.samples.resize(4000);
  for (std::size_t i = 0; i < params.samples.size(); ++i)
    params.samples[i] = static_cast<std::int16_t>((i * 397) % 9000);
  return testsupport::WriteFileIn(dir.path(), name, voicetest::WaveBytes(params));
}

bool HasTemporary(const std::vector<std::string>& entries) {
  for (const auto& e : entries)
    if (e.find(".tmp") != std::string::npos) return true;
  return false;
}

// ------------------------------------------------------------ derived names

// A command, and the name inside its folder that it derives itself.
struct Derived {
  const char* what;
  // Makes the inputs in dir and gives the command's arguments.
  std::function<std::vector<std::string>(const TempDir& dir)> prepare;
  std::string name;    // the derived name, relative to dir
  int refusedStatus;   // exit status when that name is refused
  bool linkWrittenTo;  // a link there to a regular file receives the new file
  bool named = true;   // the error names the file (hdrgen reports its own texts)
};

std::vector<Derived> DerivedCases() {
  auto hex = [](const TempDir& dir) {
    Bytes data(0x1400, 0x5A);
    std::string text;
    for (std::size_t at = 0; at < data.size(); at += 16) {
      char line[64];
      std::uint8_t sum = 16 + static_cast<std::uint8_t>(at >> 8) + static_cast<std::uint8_t>(at);
      std::snprintf(line, sizeof line, ":10%04zX00", at);
      text += line;
      for (int i = 0; i < 16; ++i) {
        std::snprintf(line, sizeof line, "%02X", data[at + i]);
        text += line;
        sum += data[at + i];
      }
      std::snprintf(line, sizeof line, "%02X\n", static_cast<std::uint8_t>(-sum));
      text += line;
    }
    text += ":00000001FF\n";
    testsupport::WriteText(dir / "app.hex", text);
    return dir / "app.hex";
  };
  auto pictureImage = [](const TempDir& dir) {
    const std::string bmp = Bitmap(dir, "pic.bmp", 6, 5);
    EXPECT_EQ(RunZentroTool({"imggen", "-o", dir / "Image.hdr", bmp}).status, 0);
    ::unlink((dir / "Image.h").c_str());
    ::mkdir((dir / "out").c_str(), 0700);
    return dir / "Image.hdr";
  };
  auto voiceImage = [](const TempDir& dir) {
    const std::string wav = Wave(dir, "a.wav");
    EXPECT_EQ(RunZentroTool({"voxgen", wav}).status, 0);
    ::unlink((dir / "VOXA_DATA.h").c_str());
    ::mkdir((dir / "out").c_str(), 0700);
    return dir / "VOXA_DATA.HDR";
  };
  return {
      {"hdrgen's converted binary",
       [=](const TempDir& d) {
         return std::vector<std::string>{"hdrgen", hex(d)};
       },
       "app.bin", 1, true, false},
      {"hdrgen's image",
       [=](const TempDir& d) {
         return std::vector<std::string>{"hdrgen", hex(d)};
       },
       "app.hdr", 1, true, false},
      {"imggen's run file",
       [](const TempDir& d) {
         return std::vector<std::string>{"imggen", "--keep-runs", Bitmap(d, "pic.bmp", 6, 5)};
       },
       "pic.bin", 2, true},
      {"imggen's cleaned run file",
       [](const TempDir& d) {
         return std::vector<std::string>{"imggen", Bitmap(d, "pic.bmp", 6, 5)};
       },
       "pic.bin", 2, false},
      {"voxgen's encoded file",
       [](const TempDir& d) {
         return std::vector<std::string>{"voxgen", "--keep-enc", Wave(d, "a.wav")};
       },
       "a.enc", 1, true},
      {"voxgen's cleaned encoded file",
       [](const TempDir& d) {
         return std::vector<std::string>{"voxgen", Wave(d, "a.wav")};
       },
       "a.enc", 1, false},
      {"imgdump's picture",
       [=](const TempDir& d) {
         return std::vector<std::string>{"imgdump", pictureImage(d), d / "out"};
       },
       "out/000.png", 2, true},
      {"voxdump's wave file",
       [=](const TempDir& d) {
         return std::vector<std::string>{"voxdump", voiceImage(d), d / "out"};
       },
       "out/000.wav", 2, true},
  };
}

// A FIFO or a link to nothing under a derived name is refused at once:
// nothing waits on the FIFO, nothing is created where the link points, both
// stay. A link to a regular file is written through (the link stays) where
// the command puts a file under that name.
TEST(ToolFiles, DerivedNamesReplaceOnlyRegularFiles) {
  enum Kind { kFifo, kDangling, kLink };
  for (const Derived& c : DerivedCases()) {
    for (Kind kind : {kFifo, kDangling, kLink}) {
      SCOPED_TRACE(std::string(c.what) + (kind == kFifo       ? ", FIFO"
                                          : kind == kDangling ? ", dangling"
                                                              : ", link"));
      TempDir dir("zentro-tool-files");
      const std::vector<std::string> args = c.prepare(dir);
      const std::string name = dir / c.name;
      ASSERT_EQ(::mkdir((dir / "elsewhere").c_str(), 0700), 0);
      const std::string target = dir / "elsewhere/target";
      if (kind == kLink) {
        ASSERT_TRUE(testsupport::WriteText(target, "old"));
      }
      if (kind == kFifo) {
        ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
      } else {
        ASSERT_EQ(::symlink(target.c_str(), name.c_str()), 0);
      }

      const testsupport::ProgramRun r = RunZentroTool(args, {}, 20000);
      struct stat st;
      ASSERT_EQ(::lstat(name.c_str(), &st), 0);
      EXPECT_EQ(kind == kFifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode), true);
      EXPECT_FALSE(HasTemporary(testsupport::ListTree(dir.path())));
      if (kind == kLink) {
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string now = testsupport::ReadText(target);
        EXPECT_EQ(now != "old", c.linkWrittenTo) << now.size();
        EXPECT_EQ(testsupport::CountEntries(dir / "elsewhere"), 1);
      } else {
        EXPECT_EQ(r.status, c.refusedStatus) << r.err;  // -1: it hung and was killed
        if (c.named) {
          EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
        }
        EXPECT_EQ(testsupport::CountEntries(dir / "elsewhere"), 0);
      }
    }
  }
}

// ------------------------------------------------------------ inputs

// A command whose output (named, or derived by the command) is one of its
// inputs: under the same name, through a symbolic link or a hard link.
struct OwnInput {
  const char* what;
  // Makes the inputs in dir; gives the command's arguments and sets *input
  // to the input that must stay as it was.
  std::function<std::vector<std::string>(const TempDir& dir, std::string* input)> prepare;
  const char* said;  // in the English error
};

std::vector<OwnInput> OwnInputCases() {
  const char* kOverwritten = "the input would be overwritten";
  const char* kWhichOverwritten = "which would be overwritten";
  auto link = [](const std::string& from, const std::string& to) {
    EXPECT_EQ(::symlink(from.c_str(), to.c_str()), 0) << to;
  };
  auto hardLink = [](const std::string& from, const std::string& to) {
    EXPECT_EQ(::link(from.c_str(), to.c_str()), 0) << to;
  };
  auto wrapArgs = [](const std::string& out, const std::string& in) {
    return std::vector<std::string>{"wrap", "--port", "usb", "--flash", "2", "--start", "0", "-o", out, in};
  };
  auto members = [](const TempDir& d) {
    std::vector<std::string> paths;
    for (const char* name : {"edogvoice.hdr", "edogmap.hdr", "edogsoftware.hdr"})
      paths.push_back(testsupport::WriteFileIn(d.path(), name, Bytes(100, 0x42)));
    return paths;
  };
  auto package = [=](const TempDir& d) {
    const std::vector<std::string> m = members(d);
    EXPECT_EQ(RunZentroTool({"pack", "-o", d / "qdpk.dll", m[0], m[1], m[2]}).status, 0);
    for (const std::string& p : m) ::unlink(p.c_str());
    ::mkdir((d / "out").c_str(), 0700);
    return d / "qdpk.dll";
  };
  auto pictureImage = [](const TempDir& d) {
    EXPECT_EQ(RunZentroTool({"imggen", "-o", d / "Image.hdr", Bitmap(d, "pic.bmp", 6, 5)}).status, 0);
    ::mkdir((d / "out").c_str(), 0700);
    return d / "Image.hdr";
  };
  auto voiceImage = [](const TempDir& d) {
    EXPECT_EQ(RunZentroTool({"voxgen", Wave(d, "a.wav")}).status, 0);
    ::mkdir((d / "out").c_str(), 0700);
    return d / "VOXA_DATA.HDR";
  };
  return {
      {"imggen -o the picture's name",
       [](const TempDir& d, std::string* in) {
         *in = Bitmap(d, "logo.bmp", 6, 5);
         return std::vector<std::string>{"imggen", "-o", "logo.bmp", *in};
       },
       "would overwrite the picture"},
      {"imggen, image a symbolic link to a picture",
       [=](const TempDir& d, std::string* in) {
         *in = Bitmap(d, "logo.bmp", 6, 5);
         link(*in, d / "Image.hdr");
         return std::vector<std::string>{"imggen", *in};
       },
       "would overwrite the picture"},
      {"imggen, C header a hard link to a picture",
       [=](const TempDir& d, std::string* in) {
         *in = Bitmap(d, "logo.bmp", 6, 5);
         hardLink(*in, d / "Image.h");
         return std::vector<std::string>{"imggen", *in};
       },
       "would overwrite the picture"},
      {"voxgen -o the wave file's name",
       [](const TempDir& d, std::string* in) {
         *in = Wave(d, "w.wav");
         return std::vector<std::string>{"voxgen", "-o", "w.wav", *in};
       },
       "would overwrite the wave file"},
      {"voxgen, kept encoded file of a wave file named .enc",
       [](const TempDir& d, std::string* in) {
         *in = Wave(d, "w.enc");
         return std::vector<std::string>{"voxgen", "--keep-enc", *in};
       },
       "would overwrite the wave file"},
      {"voxgen, C header a hard link to a wave file",
       [=](const TempDir& d, std::string* in) {
         *in = Wave(d, "w.wav");
         hardLink(*in, d / "VOXA_DATA.h");
         return std::vector<std::string>{"voxgen", *in};
       },
       "would overwrite the wave file"},
      {"wrap -o IN IN",
       [=](const TempDir& d, std::string* in) {
         *in = testsupport::WriteFileIn(d.path(), "in", Bytes(100, 7));
         return wrapArgs(*in, *in);
       },
       kOverwritten},
      {"wrap -o a symbolic link to IN",
       [=](const TempDir& d, std::string* in) {
         *in = testsupport::WriteFileIn(d.path(), "in", Bytes(100, 7));
         link(*in, d / "out.hdr");
         return wrapArgs(d / "out.hdr", *in);
       },
       kWhichOverwritten},
      {"pack -o a member",
       [=](const TempDir& d, std::string* in) {
         const std::vector<std::string> m = members(d);
         *in = m[0];
         return std::vector<std::string>{"pack", "-o", m[0], m[0], m[1], m[2]};
       },
       kOverwritten},
      {"pack -o a hard link to a member",
       [=](const TempDir& d, std::string* in) {
         const std::vector<std::string> m = members(d);
         *in = m[2];
         hardLink(m[2], d / "qdpk.dll");
         return std::vector<std::string>{"pack", "-o", d / "qdpk.dll", m[0], m[1], m[2]};
       },
       kWhichOverwritten},
      {"pack -o the variant keys",
       [=](const TempDir& d, std::string* in) {
         const std::vector<std::string> m = members(d);
         *in = testsupport::WriteFileIn(
             d.path(), "keys.ini", testsupport::ReadBytes(std::string(ZENTRO_PROGRAM_DIR) + "/variants.ini"));
         return std::vector<std::string>{"pack", "--keys", *in, "-o", *in, m[0], m[1], m[2]};
       },
       kOverwritten},
      {"unpack --force, a member a symbolic link to the package",
       [=](const TempDir& d, std::string* in) {
         *in = package(d);
         link(*in, d / "out/edogsoftware.hdr");
         return std::vector<std::string>{"unpack", "--force", *in, d / "out"};
       },
       kWhichOverwritten},
      {"imgdump, a picture's name a hard link to the image",
       [=](const TempDir& d, std::string* in) {
         *in = pictureImage(d);
         hardLink(*in, d / "out/000_PIC.png");
         return std::vector<std::string>{"imgdump", *in, d / "out"};
       },
       kWhichOverwritten},
      {"voxdump, a wave file's name a symbolic link to the image",
       [=](const TempDir& d, std::string* in) {
         *in = voiceImage(d);
         link(*in, d / "out/000-A.wav");
         return std::vector<std::string>{"voxdump", *in, d / "out"};
       },
       kWhichOverwritten},
  };
}

// The command refuses before it writes anything: the input keeps its
// bytes, no temporary file is left, the error says why.
TEST(ToolFiles, NoOutputReplacesAnInput) {
  for (const OwnInput& c : OwnInputCases()) {
    SCOPED_TRACE(c.what);
    TempDir dir("zentro-tool-own-input");
    std::string input;
    const std::vector<std::string> args = c.prepare(dir, &input);
    const Bytes before = testsupport::ReadBytes(input);
    ASSERT_FALSE(before.empty());
    const auto entries = testsupport::ListTree(dir.path());
    const testsupport::ProgramRun r = RunZentroTool(args, {testsupport::kEnglishLocale}, 20000);
    EXPECT_GT(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(testsupport::ReadBytes(input), before);
    EXPECT_EQ(testsupport::ListTree(dir.path()), entries);
  }
}

// ------------------------------------------------------------ signals

// A command that writes for a while, the folder where its files appear,
// and the entry there after which the signal comes.
struct Writer {
  const char* what;
  std::function<std::vector<std::string>(const TempDir& dir)> prepare;
  std::string folder;  // relative to dir; "" for dir itself
  // True for the entry that shows the command far enough; none: the first
  // temporary file.
  std::function<bool(const std::string& name)> reached = {};
};

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::vector<Writer> Writers() {
  constexpr off_t kLarge = 1536LL * 1024 * 1024;  // sparse inputs: seconds of writing
  return {
      {"hdrgen -N",
       [=](const TempDir& d) {
         return std::vector<std::string>{"hdrgen", "-N", Sparse(d / "code.dat", {1, 2, 3}, kLarge)};
       },
       ""},
      {"wrap",
       [=](const TempDir& d) {
         return std::vector<std::string>{
             "wrap",    "--port", "usb", "--flash",   "2",
             "--start", "0",      "-o",  d / "w.hdr", Sparse(d / "in.dat", {1, 2, 3}, kLarge)};
       },
       ""},
      {"unpack",
       [=](const TempDir& d) {
         Bytes directory(96, 0);
         const char* names[] = {"edogmap.hdr", "edogvoice.hdr", "edogsoftware.hdr"};
         for (int i = 0; i < 3; ++i) {
           std::memcpy(&directory[32 * i], names[i], std::strlen(names[i]));
           PutLe32(directory, 32 * i + 28, i == 0 ? static_cast<std::uint32_t>(kLarge) : 16);
         }
         ::mkdir((d / "members").c_str(), 0700);
         return std::vector<std::string>{"unpack", Sparse(d / "qdpk.dll", directory, 96 + kLarge + 32),
                                         d / "members"};
       },
       "members"},
      {"voxgen",
       [](const TempDir& d) {
         return std::vector<std::string>{"voxgen", "--keep-enc", Wave(d, "first.wav"),
                                         LongWave(d / "long.wav", 4 * 3600)};
       },
       ""},
      {"imggen",
       [](const TempDir& d) {
         // One large picture many times: run files (kept) and a large image.
         std::vector<std::string> args = {"imggen", "--keep-runs"};
         const std::string noise = Bitmap(d, "noise.bmp", 255, 255);
         for (int i = 0; i < 300; ++i) args.push_back(noise);
         return args;
       },
       ""},
      // Once some of the set is whole: the members or pictures already
      // written go too.
      {"unpack, after two whole members",
       [=](const TempDir& d) {
         Bytes directory(96, 0);
         const char* names[] = {"edogvoice.hdr", "edogmap.hdr", "edogsoftware.hdr"};
         for (int i = 0; i < 3; ++i) {
           std::memcpy(&directory[32 * i], names[i], std::strlen(names[i]));
           PutLe32(directory, 32 * i + 28, i == 2 ? static_cast<std::uint32_t>(kLarge) : 16);
         }
         ::mkdir((d / "members").c_str(), 0700);
         return std::vector<std::string>{"unpack", Sparse(d / "qdpk.dll", directory, 96 + 32 + kLarge),
                                         d / "members"};
       },
       "members", [](const std::string& name) { return name.rfind("edogsoftware.hdr.tmp", 0) == 0; }},
      {"imgdump, after its first picture",
       [](const TempDir& d) {
         std::vector<std::string> args = {"imggen", "-o", d / "Pictures.hdr"};
         const std::string noise = Bitmap(d, "noise.bmp", 255, 255);
         for (int i = 0; i < 400; ++i) args.push_back(noise);
         EXPECT_EQ(RunZentroTool(args).status, 0);
         ::mkdir((d / "png").c_str(), 0700);
         return std::vector<std::string>{"imgdump", d / "Pictures.hdr", d / "png"};
       },
       "png", [](const std::string& name) { return EndsWith(name, ".png"); }},
      {"voxdump, after its first wave file",
       [](const TempDir& d) {
         EXPECT_EQ(RunZentroTool({"voxgen", Wave(d, "first.wav"), LongWave(d / "long.wav", 1200)}).status, 0);
         ::mkdir((d / "wav").c_str(), 0700);
         return std::vector<std::string>{"voxdump", d / "VOXA_DATA.HDR", d / "wav"};
       },
       "wav", [](const std::string& name) { return EndsWith(name, ".wav"); }},
  };
}

// Sent once a temporary file has appeared (or part of the set is whole),
// SIGINT, SIGTERM and SIGHUP end the command by that signal, and nothing
// it made is left: no temporary file, no output, no run or encoded file,
// no member, no picture or wave file of a dump.
TEST(ToolFiles, SignalsLeaveNothingBehind) {
  for (const Writer& w : Writers()) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(w.what) + ", signal " + std::to_string(sig));
      TempDir dir("zentro-tool-signal");
      const std::vector<std::string> args = w.prepare(dir);
      const auto before = testsupport::ListTree(dir.path());
      const std::string watched = w.folder.empty() ? dir.path() : dir / w.folder;
      TempDir scratch("zentro-tool-signal-out");
      const pid_t pid = testsupport::StartProgram(kTool, args, {}, scratch / "out", scratch / "err");
      ASSERT_GT(pid, 0);
      // Until the command has begun a file (bounded).
      bool writing = false;
      int status = 0;
      bool ended = false;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!writing && !ended && std::chrono::steady_clock::now() < deadline) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(watched, ec)) {
          const std::string name = e.path().filename().string();
          if (w.reached ? w.reached(name) : name.find(".tmp") != std::string::npos) writing = true;
        }
        if (!writing) {
          ended = ::waitpid(pid, &status, WNOHANG) == pid;
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
      }
      if (!ended) {
        ::kill(pid, sig);
        ASSERT_TRUE(testsupport::WaitForChild(pid, 30000, &status));
      }
      EXPECT_TRUE(writing) << testsupport::ReadText(scratch / "err");
      ASSERT_TRUE(WIFSIGNALED(status))
          << "exit " << WEXITSTATUS(status) << ": " << testsupport::ReadText(scratch / "err");
      EXPECT_EQ(WTERMSIG(status), sig);
      EXPECT_EQ(testsupport::ListTree(dir.path()), before);
    }
  }
}

// A cut package: the members that were whole are there, the cut one is not
// (neither under its name nor as a temporary file).
TEST(ToolFiles, UnpackOfACutPackageLeavesNoTruncatedMember) {
  TempDir dir("zentro-tool-unpack");
  Bytes package(96, 0);
  const char* names[] = {"edogvoice.hdr", "edogmap.hdr", "edogsoftware.hdr"};
  for (int i = 0; i < 3; ++i) {
    std::memcpy(&package[32 * i], names[i], std::strlen(names[i]));
    PutLe32(package, 32 * i + 28, 4096);
  }
  package.resize(96 + 4096 + 1000, 0x33);  // the second member is cut
  testsupport::WriteBytes(dir / "qdpk.dll", package);
  ::mkdir((dir / "out").c_str(), 0700);
  const testsupport::ProgramRun r =
      RunZentroTool({"unpack", dir / "qdpk.dll", dir / "out"}, {testsupport::kEnglishLocale}, 20000);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("ends beyond the end of the package"), std::string::npos) << r.err;
  EXPECT_EQ(testsupport::ListTree(dir / "out"), std::vector<std::string>{"edogvoice.hdr"});
  EXPECT_EQ(fs::file_size(dir / "out/edogvoice.hdr"), 4096u);
}

}  // namespace

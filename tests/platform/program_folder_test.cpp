// The program folder is the folder of the executable itself, also when it
// is started through a link, as the Debian package does it (/usr/bin/
// zentro-tool -> /opt/zentro/zentro-tool): a copy of the program folder
// with keys of its own, reached through an absolute link, a relative link
// and a link to a link, from another current folder, finds its keys, its
// update package and its USB library, and updates the simulated device.
// A library there is opened only when it is a regular file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/library.h"
#include "platform/program_folder.h"
#include "sim/sim_process.h"
#include "support/files.h"
#include "support/run_fixture.h"
#include "support/run_program.h"
#include "support/variant_keys.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ProgramRun;
using testsupport::TempDir;

TEST(ProgramFolder, IsTheExecutablesFolderUnlessSet) {
  EXPECT_EQ(fs::canonical(platform::ProgramFolder()),
            fs::canonical(fs::read_symlink("/proc/self/exe").parent_path()));
  EXPECT_EQ(platform::ProgramFolder().back(), '/');
  platform::SetProgramFolder("/somewhere/else");
  EXPECT_EQ(platform::ProgramFolder(), "/somewhere/else/");
  platform::SetProgramFolder("");
  EXPECT_EQ(fs::canonical(platform::ProgramFolder()),
            fs::canonical(fs::read_symlink("/proc/self/exe").parent_path()));
}

TEST(ProgramFolder, InstalledCopyIsFoundThroughLinks) {
  TempDir root("zentro-installed");
  ASSERT_FALSE(root.path().empty());
  const std::string folder = root / "opt/zentro";
  fs::create_directories(folder);
  for (const char* name : {"zentro-tool", "edog-sim", "libZorvexUSB.so"}) {
    fs::copy_file(std::string(ZENTRO_PROGRAM_DIR) + "/" + name, folder + "/" + name);
  }
  testsupport::WriteText(folder + "/variants.ini", testsupport::RandomVariantKeys(12).Text());

  // /usr/bin/zentro-tool -> /opt/zentro/zentro-tool, and two more ways in.
  fs::create_directories(root / "usr/bin");
  fs::create_directories(root / "rel");
  fs::create_directories(root / "chain");
  fs::create_symlink(folder + "/zentro-tool", root / "usr/bin/zentro-tool");
  fs::create_symlink("../opt/zentro/zentro-tool", root / "rel/zentro-tool");
  fs::create_symlink(root / "usr/bin/zentro-tool", root / "chain/zt");
  const std::string elsewhere = root / "elsewhere";
  fs::create_directories(elsewhere);

  // The update package, made through the link with the copy's keys.
  const std::vector<runtest::Bytes> images = {
      runtest::MakeImage(1, 2, 0x20000, testsupport::RandomBytes(2048, 1)),
      runtest::MakeImage(1, 3, 0x80, testsupport::RandomBytes(3072, 2)),
      runtest::MakeImage(1, 1, 0x8000, testsupport::RandomBytes(4096, 3)),
  };
  const char* names[] = {"edogvoice.hdr", "edogmap.hdr", "edogsoftware.hdr"};
  std::vector<std::string> packArgs = {"pack", "-o", folder + "/qdpk.dll"};
  for (int i = 0; i < 3; ++i) packArgs.push_back(testsupport::WriteFileIn(elsewhere, names[i], images[i]));
  ProgramRun pack = testsupport::RunProgram(root / "usr/bin/zentro-tool", packArgs, {}, 30000, elsewhere);
  ASSERT_EQ(pack.status, 0) << pack.err;

  // Unpacking through the relative link and the chain uses the copy's keys.
  for (const std::string& link : {root / "rel/zentro-tool", root / "chain/zt"}) {
    SCOPED_TRACE(link);
    const std::string out = root / ("out-" + fs::path(link).parent_path().filename().string());
    fs::create_directories(out);
    ProgramRun run =
        testsupport::RunProgram(link, {"unpack", folder + "/qdpk.dll", out}, {}, 30000, elsewhere);
    ASSERT_EQ(run.status, 0) << run.err;
    for (int i = 0; i < 3; ++i) {
      const testsupport::Bytes got = testsupport::ReadBytes(out + "/" + names[i]);
      ASSERT_GE(got.size(), images[i].size());
      EXPECT_EQ(testsupport::Bytes(got.begin(), got.begin() + static_cast<long>(images[i].size())), images[i])
          << names[i];
    }
  }

  // The copied edog-sim answers with the copy's keys; the update through
  // /usr/bin takes qdpk.dll, variants.ini and libZorvexUSB.so from the copy.
  sim::SimProcess device(folder);
  std::string error;
  ASSERT_TRUE(device.Start({"--variant", "D"}, &error)) << error;
  TempDir tmp("zentro-installed-tmp");
  ProgramRun update = testsupport::RunProgram(root / "usr/bin/zentro-tool", {"update", "--software"},
                                              {"ZORVEX_USB_SOCKET=" + device.UsbSocketPath(),
                                               "XDG_CONFIG_HOME=" + device.ConfigHome(), "TMP=" + tmp.path()},
                                              90000, elsewhere);
  ASSERT_EQ(update.status, 0) << update.out << update.err;
  EXPECT_EQ(device.StoredFile("usb-0001.payload"),
            testsupport::Bytes(images[2].begin() + 1024, images[2].end()));
}

// A library beside the program is opened only when it is a regular file:
// the loader's open would wait on a FIFO. Each load runs in a child
// process, whose wait is bounded.
TEST(ProgramFolder, LibrariesThereAreOnlyRegularFiles) {
  TempDir dir("zentro-library");
  const std::string lib = dir / "libVoxa100.so";
  const struct Case {
    const char* what;
    bool fifo;
    bool loads;
  } cases[] = {{"the library", false, true}, {"a FIFO", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(lib.c_str());
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(lib.c_str(), 0600), 0);
    } else {
      ASSERT_TRUE(testsupport::WriteBytes(lib, testsupport::ReadBytes(ZENTRO_PROGRAM_DIR "/libVoxa100.so")));
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      platform::SetProgramFolder(dir.path() + "/");
      const bool loaded = LoadLibraryA("Voxa100.dll") != nullptr;
      std::string why;
      const bool module = platform::LoadProgramModule("libVoxa100.so", &why) != nullptr;
      ::_exit(loaded == c.loads && module == c.loads ? 42 : 1);
    }
    int status = 0;
    ASSERT_TRUE(testsupport::WaitForChild(child, 20000, &status)) << "the load waited";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
  }
}

}  // namespace

// zentro-tool pack, unpack, info and wrap, run as a program on real files.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "support/files.h"
#include "support/run_program.h"
#include "support/variant_keys.h"
#include "update/download_image.h"

namespace {

using testsupport::Bytes;
using testsupport::ReadBytes;
using testsupport::TempDir;
using ToolRun = testsupport::ProgramRun;

// zentro-tool of the program folder, speaking English (the wording the
// tests expect) unless env says otherwise; every wait is bounded.
ToolRun RunTool(const std::vector<std::string>& args,
                const std::vector<std::string>& env = {testsupport::kEnglishLocale}) {
  // The tool runs as a separate program, so a test sees only its exit status, stdout and stderr,
  // besides the files it leaves.
  return testsupport::RunZentroTool(args, env);
}
// Passes no env, so the default locale of RunTool applies and both helpers give the same run.
ToolRun RunToolInEnglish(const std::vector<std::string>& args) { return RunTool(args); }

// Every line gets its newline, the last one too, so the result can be compared with whole program
// output or put in front of another listing. An empty list gives an empty string.
std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// A generated variants.ini; its identity strings are known to the test.
class ToolTest : public ::testing::Test {
 protected:
  // A failed ASSERT here makes GoogleTest skip the test body, so no test runs without its folder
  // or its keys file.
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    // The generator lives only for this function. What the tests need later is kept in two forms:
    // the identity strings in ids_, to compute the expected encoding, and the keys.ini text, for
    // the tool to read.
    const testsupport::RandomVariantKeys keys(7);
    ids_ = keys.ids;
    keys_ = dir_ / "keys.ini";
    ASSERT_TRUE(testsupport::WriteText(keys_, keys.Text()));
  }
  // A download image with the given header and payload.
  std::string Image(const std::string& name, const update::DownloadHeader& h, std::size_t payload) {
    // The header is encoded as given and never adjusted to the payload. This lets a test build an
    // image whose header disagrees with its contents, such as 640 declared bytes over 600 real
    // ones.
    const update::HeaderBlock block = update::EncodeHeaderBlock(h);
    Bytes b(block.begin(), block.end());
    const Bytes p = testsupport::RandomBytes(payload, static_cast<std::uint32_t>(payload));
    b.insert(b.end(), p.begin(), p.end());
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns a string. The same holds for the two helpers below.
    EXPECT_TRUE(testsupport::WriteBytes(dir_ / name, b));
    return dir_ / name;
  }
  // Writes the bytes as they are, with no header added, and returns the full path, ready to be
  // used as a program argument.
  std::string Make(const std::string& name, const Bytes& bytes) {
    EXPECT_TRUE(testsupport::WriteBytes(dir_ / name, bytes));
    return dir_ / name;
  }
  // mkdir fails on a name that exists, so each folder name can be used only once within a test.
  std::string Folder(const std::string& name) {
    EXPECT_EQ(::mkdir((dir_ / name).c_str(), 0700), 0);
    return dir_ / name;
  }

  // GoogleTest builds a new fixture object for each test, so file names may repeat between tests
  // without clashing.
  TempDir dir_;
  std::string keys_;
  // Counted from 0 here, while the tests speak of string 1, 3 or 7: string n is ids_[n - 1].
  std::vector<std::string> ids_;
};

// Help goes to stdout with status 0, both for the program and for each command. Running with no
// command is a usage error with status 2.
TEST_F(ToolTest, EveryCommandHasHelp) {
  const ToolRun help = RunTool({"--help"});
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can match only at the start, so this is a prefix test that ignores the
  // rest of the help text. The same idiom is used throughout these tests.
  EXPECT_EQ(help.out.rfind("usage: zentro-tool COMMAND", 0), 0u) << help.out;
  // No command at all is an error: one line on stderr, nothing on stdout.
  const ToolRun none = RunTool({});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "zentro-tool: no command given (see 'zentro-tool --help')\n");
  // The loop variable is a std::string, not a const char*, so that it can be joined to the usage
  // text below. A new command has to be added to this list to be covered.
  for (std::string command : {"pack", "unpack", "info", "wrap", "update", "send", "hdrgen", "imggen",
                              "imgdump", "voxgen", "voxdump"}) {
    const ToolRun r = RunTool({command, "--help"});
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_EQ(r.out.rfind("usage: zentro-tool " + command, 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
  }
}

// One parser for every command: "--name VALUE" or "--name=VALUE", options
// anywhere before "--", --help before any usage error; the usage errors in
// one style, with status 2.
TEST_F(ToolTest, EveryCommandParsesItsOptionsTheSameWay) {
  const std::string a = Make("edogvoice.hdr", Bytes(20, 1)), b = Make("edogmap.hdr", Bytes(20, 2)),
                    c = Make("edogsoftware.hdr", Bytes(20, 3));
  const std::string package = dir_ / "qdpk.dll";
  // Options stand before, between and after the three files, some with a space and some with an
  // equals sign. The files hold no '$' header: pack takes them anyway, only unpack looks for one.
  const ToolRun packed = RunTool({"pack", a, "--output=" + package, b, "--keys=" + keys_, "--variant=B", c});
  EXPECT_EQ(packed.status, 0) << packed.err;
  EXPECT_NE(packed.out.find("variant B"), std::string::npos) << packed.out;
  // After "--" an argument that looks like an option is a file name.
  const ToolRun info = RunTool({"info", "--", "-a.hdr"});
  EXPECT_EQ(info.status, 1);
  EXPECT_NE(info.err.find("-a.hdr"), std::string::npos) << info.err;
  // The unknown option comes first, yet help still wins. A parser that stopped at the first error
  // would return 2 here.
  EXPECT_EQ(RunTool({"wrap", "--bogus", "--help"}).status, 0);

  struct Case {
    std::vector<std::string> args;
    // Compared as a prefix, so most cases leave out the hint that follows. The first case spells
    // out the whole line, including the pointer to the command's help and the newline.
    std::string error;
  } const cases[] = {
      {{"info", "--json=yes", a},
       "zentro-tool info: --json takes no value (see 'zentro-tool info --help')\n"},
      {{"unpack", package, dir_.path(), "--keys"}, "zentro-tool unpack: --keys needs a value"},
      {{"wrap", "--port", "usb", "--port=uart", "--flash", "2", "--start", "0", "-o", dir_ / "w", a},
       "zentro-tool wrap: --port given twice"},
      {{"update", "--voice", "extra"}, "zentro-tool update: unexpected argument 'extra'"},
      {{"imgdump", "--bogus", a, "out"}, "zentro-tool imgdump: unknown option '--bogus'"},
      {{"voxdump", a}, "zentro-tool voxdump: expected IMAGE and DIR"},
  };
  for (const Case& k : cases) {
    // Every case needs at least two arguments, since both are read here without a check.
    SCOPED_TRACE(k.args[0] + " " + k.args[1]);
    const ToolRun r = RunTool(k.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(k.error, 0), 0u) << r.err;
  }
}

// Member bytes that begin as download images do ('$', port, flash memory):
// unpack refuses members of which none does.
Bytes Headed(Bytes b) {
  // Overwrites the first three bytes instead of inserting, so the size stays as the caller chose
  // it. The input must hold at least three bytes.
  b[0] = '$';
  b[1] = 1;
  b[2] = 2;
  return b;
}

// Checks the package byte by byte against an encoding computed here, then unpacks it again.
// Checking only the round trip would miss an error that pack and unpack share.
TEST_F(ToolTest, PackThenUnpackRoundTrips) {
  // The sizes are chosen for the rounding to 16: 100 and 37 are not multiples and come back as 112
  // and 48 bytes, while 6080 is 380 times 16 and comes back exactly.
  const Bytes voice = Headed(testsupport::RandomBytes(100, 1)), map = Headed(testsupport::RandomBytes(37, 2)),
              software = Headed(testsupport::RandomBytes(6080, 3));
  const std::string v = Make("edogvoice.hdr", voice), m = Make("edogmap.hdr", map),
                    s = Make("edogsoftware.hdr", software);
  // Variant B's reference identity is string 3; F uses A's (string 1).
  struct Case {
    // The two variants differ in the F case on purpose: a package made for F must open with A's
    // key, because both use string 1.
    std::string packVariant, unpackVariant;
    int keyString;
  };
  for (const Case& c : {Case{"B", "B", 3}, Case{"F", "A", 1}, Case{"D", "D", 7}}) {
    SCOPED_TRACE(c.packVariant);
    const std::string package = dir_ / ("qdpk-" + c.packVariant + ".dll");
    ToolRun r = RunTool({"pack", "--keys", keys_, "--variant", c.packVariant, "-o", package, v, m, s});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes pkg = ReadBytes(package);
    // Three directory entries of 32 bytes come first, then the members back to back without
    // padding: 96 + 100 + 37 + 6080 = 6313 bytes.
    ASSERT_EQ(pkg.size(), 96u + 100 + 37 + 6080);
    // The second entry starts at byte 32 and opens with the member name. Building the string stops
    // at the first zero byte, so the name must be terminated inside its field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&pkg[32])), "edogmap.hdr");
    // The size follows the 28 bytes of the name, at byte 60 of the package. It is the true size,
    // 37, not the 48 that unpack later writes.
    EXPECT_EQ(pkg[32 + 28], 37);
    const std::string& key = ids_[c.keyString - 1];
    for (std::size_t j = 0; j < 37; ++j) {
      // The key repeats every 16 bytes, and its last position is zero, so bytes 15 and 31 of the
      // map are stored unchanged. Counting starts anew with each member: the map begins at byte
      // 196 of the package, yet its first byte uses key[0].
      const std::uint8_t k = j % 16 == 15 ? 0 : static_cast<std::uint8_t>(key[j % 16]);
      ASSERT_EQ(pkg[96 + 100 + j], map[j] ^ k) << j;
    }
    const std::string out = Folder("out-" + c.packVariant);
    r = RunToolInEnglish({"unpack", "--keys", keys_, "--variant", c.unpackVariant, package, out});
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole output is compared, so the order of the members and their rounded sizes count too.
    // The signature line comes before the members.
    EXPECT_EQ(r.out, "signature: not checked (no package key installed)\n" + out +
                         "/edogvoice.hdr (112 bytes)\n" + out + "/edogmap.hdr (48 bytes)\n" + out +
                         "/edogsoftware.hdr (6080 bytes)\n");
    const Bytes gotVoice = ReadBytes(out + "/edogvoice.hdr");
    ASSERT_EQ(gotVoice.size(), 112u);  // rounded up to 16 from the next member's bytes
    // Only the first 100 bytes are the voice member. The 12 after them come from the member that
    // follows, so comparing the whole files would fail.
    EXPECT_TRUE(std::equal(voice.begin(), voice.end(), gotVoice.begin()));
    EXPECT_EQ(ReadBytes(out + "/edogsoftware.hdr"), software);
  }
  // The program folder's own keys by default.
  const std::string package = dir_ / "default.dll";
  // Neither --keys nor --variant is given, here or in the unpack below, so both must settle on the
  // same defaults.
  ASSERT_EQ(RunTool({"pack", "-o", package, v, m, s}).status, 0);
  const std::string out = Folder("out-default");
  ASSERT_EQ(RunTool({"unpack", package, out}).status, 0);
  EXPECT_EQ(ReadBytes(out + "/edogsoftware.hdr"), software);

  // Another variant's key gives no download image: said, and nothing left.
  const std::string wrong = Folder("out-wrong");
  ToolRun r = RunToolInEnglish({"unpack", "--variant", "B", package, wrong});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zentro-tool: " + package +
                       ": its members carry no download image (decoded with variant B's key: a package of "
                       "another variant?); they were removed again\n");
  // The message alone would not prove the removal, so the folder is counted as well.
  EXPECT_EQ(testsupport::CountEntries(wrong), 0);

  // Named slots take any file under the slot's name; the others fill the
  // remaining slots in order.
  const std::string sw = Make("app.hdr", software), vo = Make("VOXA_DATA.HDR", voice);
  const std::string named = dir_ / "named.dll";
  r = RunTool({"pack", "-o", named, "--software", sw, "--voice", vo, m});
  ASSERT_EQ(r.status, 0) << r.err;
  // Equal bytes prove two things at once: app.hdr and VOXA_DATA.HDR were stored under the slots'
  // names, not their own, and the order on the command line did not change the order in the
  // package. The unnamed map took the one slot left.
  EXPECT_EQ(ReadBytes(named), ReadBytes(package));
  // A named slot counts as one member, so --map and one plain file make two, and pack still asks
  // for three.
  r = RunTool({"pack", "-o", named, "--map", m, v});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("exactly 3 members, 2 given"), std::string::npos) << r.err;
}

// info prints rejections on stdout beside the listings, and one rejected image makes the status 1
// without stopping the others. Only a file that cannot be opened is reported on stderr.
TEST_F(ToolTest, InfoListsOrRejects) {
  // For NAND the start is listed in bytes but stored in units of 512: 0x80 is 128, and 128 * 512 =
  // 65536, shown as 0x00010000. The other flash types here list the stored number unchanged.
  const std::string nand = Image("nand.hdr", {'$', 1, 3, 0x80, 100, 2}, 100);
  const std::string uart = Image("uart.hdr", {'$', 0, 2, 0x1234, 1024, 1}, 1024);
  // An unknown flash number is no reason to reject: the image is listed with the number in
  // brackets and status 0.
  const std::string odd = Image("odd.hdr", {'$', 1, 9, 16, 64, 1}, 64);
  const std::string cut = Image("cut.hdr", {'$', 1, 2, 16, 640, 10}, 600);
  // One byte less than the 15 that info needs. The bytes are all '$', so the marker is right and
  // only the length can be the reason.
  const std::string shortFile = Make("short.hdr", Bytes(14, '$'));
  // Long enough to pass the length check, so that the wrong first byte is what gets reported.
  Bytes noMarkerBytes(2000, 0);
  noMarkerBytes[0] = '#';
  const std::string noMarker = Make("nomarker.hdr", noMarkerBytes);
  struct Case {
    std::vector<std::string> images;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {{nand},
       0,
       nand + ":\n" +
           Lines({"-> port: USB", "-> flash memory: NAND", "-> start address: 0x00010000",
                  "-> file size: 100", "-> packet count: 2"})},
      {{uart, odd},
       0,
       uart + ":\n" +
           Lines({"-> port: UART", "-> flash memory: Serial", "-> start address: 0x00001234",
                  "-> file size: 1024", "-> packet count: 1"}) +
           odd + ":\n" +
           Lines({"-> port: USB", "-> flash memory: unknown (9)", "-> start address: 0x00000010",
                  "-> file size: 64", "-> packet count: 1"})},
      {{shortFile}, 1, shortFile + ": rejected: short (fewer than 15 bytes)\n"},
      {{cut},
       1,
       cut + ": rejected: image cut short: its header declares 640 payload bytes, the file holds 600\n"},
      {{noMarker, nand},
       1,
       noMarker + ": rejected: no '$' marker\n" + nand + ":\n" +
           Lines({"-> port: USB", "-> flash memory: NAND", "-> start address: 0x00010000",
                  "-> file size: 100", "-> packet count: 2"})},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"info"};
    args.insert(args.end(), c.images.begin(), c.images.end());
    const ToolRun r = RunTool(args);
    EXPECT_EQ(r.status, c.status) << c.images[0];
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
  // The missing file comes first, so the listing of nand.hdr shows that info went on after the
  // error.
  const ToolRun r = RunTool({"info", dir_ / "missing.hdr", nand});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("-> flash memory: NAND"), std::string::npos);  // the others still listed
  EXPECT_EQ(r.err, "zentro-tool: cannot open " + (dir_ / "missing.hdr") + ": No such file or directory\n");
}

// wrap puts a 1024-byte header block before the payload and fills the payload with zeros up to
// whole packets, 64 bytes for USB and 1024 for UART.
TEST_F(ToolTest, WrapWritesADownloadImage) {
  struct Case {
    std::string port, flash, start;
    std::size_t length;
    // The size and packet count are those after padding. With USB, 100 bytes become 128 in 2
    // packets; with UART, 5000 become 5120 in 5, and an empty payload stays 0 bytes in 0 packets.
    // The start field is signed, so 0xFFFFFFFF is expected as -1.
    update::DownloadHeader expected;
  };
  const Case cases[] = {
      {"usb", "3", "0x80", 100, {'$', 1, 3, 0x80, 128, 2}},
      {"uart", "1", "4096", 1, {'$', 0, 1, 4096, 1024, 1}},
      {"uart", "2", "0", 0, {'$', 0, 2, 0, 0, 0}},
      {"USB", "2", "0xFFFFFFFF", 64, {'$', 1, 2, -1, 64, 1}},
      {"uart", "2", "0X10", 5000, {'$', 0, 2, 16, 5120, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port + " " + c.flash + " " + c.start);
    const Bytes payload = testsupport::RandomBytes(c.length, 11);
    const std::string in = Make("payload.bin", payload);
    // Each case writes to the same name. The third image has 1024 bytes where the second had 2048,
    // so the size check below would also catch an old tail left in the file.
    const std::string out = dir_ / "image.hdr";
    const ToolRun r =
        RunTool({"wrap", "--port", c.port, "--flash", c.flash, "--start", c.start, "-o", out, in});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes image = ReadBytes(out);
    ASSERT_EQ(image.size(), 1024u + static_cast<std::size_t>(c.expected.fileSize));
    update::DownloadHeader h;
    ASSERT_EQ(update::DecodeDownloadHeader(image.data(), image.size(), &h), update::HeaderStatus::kOk);
    EXPECT_EQ(h, c.expected);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), image.begin() + 1024));
    // From the end of the payload to the end of the image, bytes 1124 to 1151 in the first case.
    // Nothing but zeros may stand there.
    for (std::size_t i = 1024 + c.length; i < image.size(); ++i) ASSERT_EQ(image[i], 0);
    // The expected listing comes from the update library itself, so this checks that wrap reports
    // the header it wrote. The wording is pinned by the info test.
    EXPECT_EQ(r.out, out + ": " + std::to_string(image.size()) + " bytes\n" +
                         Lines(update::ListDownloadHeader(c.expected)));
  }
}

// Every failing command must give one line on stderr that begins with the program's name, and must
// leave the folder as it was, including a package that already sits at the output path.
TEST_F(ToolTest, ErrorsAreOneLineAndLeaveNothingBehind) {
  const std::string a = Make("a.hdr", Bytes(20, 1)), b = Make("b.hdr", Bytes(20, 2)),
                    c = Make("c.hdr", Bytes(20, 3));
  // One character more than the 28 bytes that a name has in a package entry.
  const std::string longName = Make(std::string(29, 'n'), Bytes(5, 4));
  const std::string package = Make("qdpk.dll", Bytes{'o', 'l', 'd'});
  const std::string out = Folder("out");
  // A package made by hand, since pack would store only the file's base name. The zero fill ends
  // the copied name and leaves the other two entries empty. Byte 28 is the low byte of the first
  // member's size, here 16.
  Bytes hostile(96 + 48, 0);
  std::memcpy(&hostile[0], "../escaped", 10);
  hostile[28] = 16;
  const std::string hostilePkg = Make("hostile.dll", hostile);
  const std::string missing = dir_ / "missing";
  struct Case {
    std::vector<std::string> args;
    std::string errorHas;
  };
  // Two cases sit right at a limit: four files where three are wanted, and the start 4294967296,
  // one above the 0xFFFFFFFF that wrap accepts. The path through sub/.. ends in a.hdr, so it
  // repeats the first member though it is spelled differently.
  const Case cases[] = {
      {{"pack", "-o", package, a, b}, "exactly 3 members"},
      {{"pack", "-o", package, a, b, c, a}, "exactly 3 members"},
      {{"pack", "-o", package, a, b, missing}, missing},
      {{"pack", "-o", package, a, b, longName}, "longer than 28 bytes"},
      {{"pack", "-o", package, a, b, dir_ / "sub/../a.hdr"}, "given twice"},
      {{"pack", a, b, c}, "-o PACKAGE is required"},
      {{"pack", "--variant", "Z", "-o", package, a, b, c}, "--variant"},
      {{"pack", "--keys", missing, "-o", package, a, b, c}, missing},
      {{"pack", "--bogus", "-o", package, a, b, c}, "unknown option '--bogus'"},
      {{"pack", "-o", dir_ / "no-such/qdpk.dll", a, b, c}, "no-such"},
      {{"unpack", package}, "expected PACKAGE DIR"},
      {{"unpack", package, missing}, "not an existing folder"},
      {{"unpack", "--keys", keys_, missing, out}, missing},
      {{"unpack", "--keys", keys_, hostilePkg, out}, "not a plain file name"},
      {{"info"}, "at least one IMAGE"},
      {{"wrap", "--port", "serial", "--flash", "2", "--start", "0", "-o", dir_ / "w", a}, "--port"},
      {{"wrap", "--port", "usb", "--flash", "4", "--start", "0", "-o", dir_ / "w", a}, "--flash"},
      {{"wrap", "--port", "usb", "--flash", "2", "--start", "0x1G", "-o", dir_ / "w", a}, "--start"},
      {{"wrap", "--port", "usb", "--flash", "2", "--start", "4294967296", "-o", dir_ / "w", a}, "--start"},
      {{"wrap", "--port", "usb", "--flash", "2", "-o", dir_ / "w", a}, "--start ADDRESS is required"},
      {{"wrap", "--port", "usb", "--flash", "2", "--start", "0", a}, "-o OUT is required"},
      {{"wrap", "--port", "usb", "--flash", "2", "--start", "0", "-o", dir_ / "w", a, b}, "one input"},
      {{"wrap", "--port", "usb", "--flash", "2", "--start", "0", "-o", dir_ / "w", missing}, missing},
      {{"wrap", "--port", "usb", "--flash", "2", "--start", "0", "-o", dir_ / "w", out},
       "not a regular file"},
      {{"wrap", "--port", "usb", "--flash", "2", "--start", "0", "-o", dir_ / "no-such/w", a}, "no-such"},
  };
  // Taken after all the inputs are made and before the first run. A file created later by the test
  // itself would make every comparison fail.
  const auto before = testsupport::ListTree(dir_.path());
  for (const auto& k : cases) {
    std::string what;
    for (const auto& s : k.args) what += s + " ";
    SCOPED_TRACE(what);
    const ToolRun r = RunToolInEnglish(k.args);
    EXPECT_NE(r.status, 0);
    EXPECT_GT(r.status, 0);  // an exit, not a crash
    EXPECT_EQ(r.err.rfind("zentro-tool", 0), 0u) << r.err;
    // This must come before the newline check. For an empty string find gives npos, and size() - 1
    // wraps round to the same value, so the next line would pass with no message at all.
    ASSERT_FALSE(r.err.empty());
    // The first newline is also the last character, which means exactly one line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_NE(r.err.find(k.errorHas), std::string::npos) << r.err;
    // unpack is left out because it also writes a signature line to stdout, as the round trip
    // shows.
    if (k.args[0] != "unpack") {
      EXPECT_EQ(r.out, "");
    }
    // The old package is untouched, no temporary or escaped file appears.
    EXPECT_EQ(ReadBytes(package), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(testsupport::ListTree(dir_.path()), before);
  }
}

// Outputs of pack and wrap: whatever is not a regular file is refused and
// left as it was (a FIFO, a folder, a device behind a symbolic link, a
// dangling link); a symbolic link to a regular file is written through and
// stays a link.
TEST_F(ToolTest, OutputsReplaceOnlyRegularFiles) {
  const std::string a = Make("edogvoice.hdr", Bytes(20, 1)), b = Make("edogmap.hdr", Bytes(20, 2)),
                    c = Make("edogsoftware.hdr", Bytes(20, 3));
  const std::string in = Make("payload.bin", Bytes(100, 7));
  // Nobody reads from this FIFO, so a tool that simply opened it for writing would block instead
  // of reporting an error.
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  Folder("folder");
  ASSERT_EQ(::symlink("/dev/null", (dir_ / "to-device").c_str()), 0);
  ASSERT_EQ(::symlink((dir_ / "nowhere").c_str(), (dir_ / "dangling").c_str()), 0);
  // A device node of its own (a copy of /dev/null's numbers) where the test
  // may make one.
  std::vector<std::string> names = {"fifo", "folder", "to-device", "dangling"};
  // Making a device node normally takes privileges, so a failure is no error: the case is left out
  // and the other four still run.
  if (::mknod((dir_ / "device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) names.push_back("device");
  // Taken once all the special files exist. It must stay the same after each of the runs, so a
  // file that was replaced, removed or added shows up at the run that did it.
  const auto before = testsupport::ListTree(dir_.path());
  for (const std::string& name : names) {
    const std::string out = dir_ / name;
    for (const auto& args :
         {std::vector<std::string>{"pack", "--keys", keys_, "-o", out, a, b, c},
          std::vector<std::string>{"wrap", "--port", "usb", "--flash", "2", "--start", "0", "-o", out, in}}) {
      SCOPED_TRACE(args[0] + " -o " + name);
      const ToolRun r = RunTool(args);
      EXPECT_EQ(r.status, 2) << r.out << r.err;
      EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
      EXPECT_EQ(testsupport::ListTree(dir_.path()), before);
    }
  }
  struct stat st;
  // lstat looks at the name itself and does not follow links. Here it confirms that the FIFO was
  // not swapped for a regular file.
  ASSERT_EQ(::lstat((dir_ / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  // Through a link to a regular file: the file gets the image, the link stays.
  const std::string target = Make("target.hdr", Bytes{'o', 'l', 'd'});
  ASSERT_EQ(::symlink(target.c_str(), (dir_ / "link.hdr").c_str()), 0);
  const ToolRun r =
      RunTool({"wrap", "--port", "usb", "--flash", "2", "--start", "0", "-o", dir_ / "link.hdr", in});
  ASSERT_EQ(r.status, 0) << r.err;
  // stat would follow the link and report the target, so only lstat can tell whether the link was
  // replaced by a file.
  ASSERT_EQ(::lstat((dir_ / "link.hdr").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // The 100 payload bytes are padded to two USB packets of 64, so 128 bytes follow the header
  // block.
  EXPECT_EQ(ReadBytes(target).size(), 1024u + 128u);
}

// Inputs that are not regular files never make a command wait: a FIFO
// without a writer, /dev/zero as keys. Keys are a small regular file. (The
// reasons as they read in English.)
TEST_F(ToolTest, InputsMustBeRegularFilesAndNothingWaits) {
  const std::string fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string a = Make("a.hdr", Bytes(20, 1));
  // One byte above the limit of 65536, the smallest keys file that must be refused for its size.
  Bytes big(64 * 1024 + 1, ';');
  const std::string bigKeys = Make("big.ini", big);
  // The pack cases give the same file three times, which is an error too, but the keys file is
  // what must be reported. So the keys are checked before repeated members are.
  struct Case {
    std::vector<std::string> args;
    std::string errorHas;
  } const cases[] = {
      {{"info", fifo}, "not a regular file"},
      {{"send", fifo}, "not a regular file"},
      {{"wrap", "--port", "usb", "--flash", "2", "--start", "0", "-o", dir_ / "w", fifo},
       "not a regular file"},
      {{"pack", "--keys", fifo, "-o", dir_ / "p.dll", a, a, a}, "not a regular file"},
      {{"pack", "--keys", "/dev/zero", "-o", dir_ / "p.dll", a, a, a}, "not a regular file"},
      {{"unpack", "--keys", bigKeys, a, dir_.path()}, "larger than 65536 bytes"},
      // The tools' inputs.
      {{"imgdump", fifo, dir_ / "pictures"}, "not a regular file"},
      {{"voxdump", fifo, dir_ / "waves"}, "not a regular file"},
      {{"imggen", "-o", dir_ / "Image.hdr", fifo}, "not a regular file"},
      {{"hdrgen", "-N", fifo}, "Error opening input file."},
      {{"hdrgen", "-C", fifo}, "Cannot open input(1) file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    // A steady clock, so that a change of the system time during a run cannot upset the
    // measurement.
    const auto t0 = std::chrono::steady_clock::now();
    const ToolRun r = testsupport::RunZentroTool(c.args, {testsupport::kEnglishLocale}, 20000);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
    EXPECT_GT(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find(c.errorHas), std::string::npos) << r.err;
  }
}

// unpack never writes through what already sits in DIR: a name that exists
// is refused (the package itself under a member's name, a hard link to a
// file outside); --force removes it first and creates the member new.
TEST_F(ToolTest, UnpackCreatesMembersNewAndRefusesExistingNames) {
  // All three sizes are multiples of 16, so unpack adds no bytes and the files can be compared
  // whole further down.
  const Bytes voice = Headed(testsupport::RandomBytes(32, 1)), map = Headed(testsupport::RandomBytes(48, 2)),
              software = Headed(testsupport::RandomBytes(64, 3));
  const std::string v = Make("edogvoice.hdr", voice), m = Make("edogmap.hdr", map),
                    s = Make("edogsoftware.hdr", software);
  const std::string out = Folder("out");
  // The package lies in DIR under a member's name.
  const std::string package = out + "/edogmap.hdr";
  ASSERT_EQ(RunTool({"pack", "--keys", keys_, "-o", package, v, m, s}).status, 0);
  const Bytes packageBytes = ReadBytes(package);
  // A hard link in DIR to a file outside it.
  const Bytes outside = {'k', 'e', 'e', 'p'};
  const std::string victim = Make("victim", outside);
  // Both names now stand for one file. Opening the name in DIR and writing to it would change
  // victim as well, which is what the later checks look for.
  ASSERT_EQ(::link(victim.c_str(), (out + "/edogsoftware.hdr").c_str()), 0);

  ToolRun r = RunToolInEnglish({"unpack", "--keys", keys_, package, out});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(out + "/edogmap.hdr exists already"), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(package), packageBytes) << "the package is untouched";
  EXPECT_EQ(ReadBytes(victim), outside);

  // Nor with --force: a member would replace the package.
  r = RunToolInEnglish({"unpack", "--keys", keys_, "--force", package, out});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(out + "/edogmap.hdr: the input would be overwritten"), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(package), packageBytes) << "the package is untouched";

  // The package leaves DIR, so no member can overwrite the input any more. The line after next
  // puts an ordinary old file in its place, to give --force something to replace.
  const std::string moved = Folder("elsewhere") + "/qdpk.dll";
  ASSERT_EQ(::rename(package.c_str(), moved.c_str()), 0);
  ASSERT_TRUE(testsupport::WriteBytes(package, {'o', 'l', 'd'}));
  r = RunTool({"unpack", "--keys", keys_, "--force", moved, out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(out + "/edogmap.hdr"), map);
  EXPECT_EQ(ReadBytes(out + "/edogsoftware.hdr"), software);
  // Removing a name only drops one link, so the outside file keeps its contents. Truncating and
  // rewriting it in place would have changed them.
  EXPECT_EQ(ReadBytes(victim), outside) << "the link's target outside DIR is untouched";
  struct stat st;
  ASSERT_EQ(::stat(victim.c_str(), &st), 0);
  // The count was 2 while the hard link existed. Back at 1, it proves that edogsoftware.hdr in DIR
  // is now a file of its own.
  EXPECT_EQ(st.st_nlink, 1u);
}

}  // namespace

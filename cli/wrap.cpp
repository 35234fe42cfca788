// zentro-tool wrap: puts a download header in front of any file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/image_text.h"
#include "platform/input_file.h"
#include "platform/unique.h"
#include "update/atomic_file.h"
#include "update/download_image.h"

namespace {

// Checks the options first, then the input, and only then opens the output. The image is built in
// a temporary file and takes the name OUT at the commit, so the failure returns before that leave
// OUT as it was.
int RunWrap(const cli::Args& args) {
  bool uart = false;
  // Has is asked apart from the parsing so that a missing option and a wrong value get different
  // messages.
  if (!args.Has("--port"))
    return args.UsageError(platform::translate("zentro-tool wrap", "--port usb|uart is required"));
  if (!cli::ParsePortName(args.Value("--port"), &uart))
    return args.UsageError(platform::translate("zentro-tool wrap", "--port takes usb or uart"));
  // The port counts twice: it is recorded in the header block and it sets the packet size to which
  // the data is padded.
  const int port = uart ? update::PORT_UART : update::PORT_USB;
  if (!args.Has("--flash"))
    return args.UsageError(platform::translate("zentro-tool wrap", "--flash 1|2|3 is required"));
  const std::string flashText = args.Value("--flash");
  // Whole strings are compared, so "02" is refused and the single digit left can be converted
  // directly.
  if (flashText != "1" && flashText != "2" && flashText != "3")
    return args.UsageError(
        platform::translate("zentro-tool wrap", "--flash takes 1 (e-flash), 2 (Serial) or 3 (NAND)"));
  const int flash = flashText[0] - '0';
  unsigned start = 0;
  if (!args.Has("--start"))
    return args.UsageError(platform::translate("zentro-tool wrap", "--start ADDRESS is required"));
  if (!cli::ParseAddress(args.Value("--start"), &start))
    return args.UsageError(
        platform::translate("zentro-tool wrap", "--start takes a 32-bit address, decimal or 0x hexadecimal"));
  const std::string out = args.Value("-o");
  // One test serves both a missing -o and an empty name.
  if (out.empty()) return args.UsageError(platform::translate("zentro-tool wrap", "-o OUT is required"));
  const std::string& in = args.Positionals()[0];
  platform::Error error;

  // A regular file only; the open never waits (a FIFO without a writer).
  struct stat st;
  bool notRegular = false;
  const platform::UniqueFile source(platform::OpenRegularStream(in, &st, &notRegular));
  // Asked before the null check, so that a folder or a FIFO gets its own message and not an errno
  // text.
  if (notRegular)
    return cli::Fail(platform::Arg(platform::translate("zentro-tool", "%1 is not a regular file"), {in}));
  if (!source) {
    // Copied before the translation calls, which may change errno.
    const std::string why = std::strerror(errno);
    return cli::Fail(platform::Arg(platform::translate("zentro-tool", "cannot open %1: %2"), {in, why}));
  }
  // The size comes from the stat data filled in by the open, so it belongs to the file being read
  // even if the path is replaced meanwhile.
  const std::int64_t length = st.st_size;
  // The padded size is tested, not the raw one: 2147483647 bytes fit in 32 signed bits, but padded
  // to 64-byte USB packets they become 2147483648 and no longer do. The largest input accepted is
  // thus 2147483584 bytes for USB and 2147482624 for UART.
  if (update::RoundUpToPacket(length, port) > std::numeric_limits<std::int32_t>::max()) {
    return cli::Fail(platform::Arg(
        platform::translate("zentro-tool wrap",
                            "%1 is too large: the file size field of a download image is 32-bit"),
        {in}));
  }
  update::AtomicFile target;
  // The input is passed along so that OUT cannot be the very file being read, which the commit
  // would replace.
  if (!target.Open(out, &error, update::InputFiles({in}))) return cli::Fail(error.Message().local);
  // The cast keeps the 32 bits of the address: 0x80000000 goes in as a negative number with the
  // same bit pattern.
  const int written = update::WriteDownloadImage(source.get(), target.stream(), length,
                                                 static_cast<std::int32_t>(start), flash, port);
  // The stream's error flag tells a failed read from the other causes, a file that changed its
  // length or an output that cannot be written, which share one message.
  const bool readError = std::ferror(source.get()) != 0;
  if (written != 0) {
    target.Abort();
    return cli::Fail(readError ? platform::Arg(platform::translate("zentro-tool", "cannot read %1"), {in})
                               : platform::Arg(platform::translate(
                                                   "zentro-tool wrap",
                                                   "%1 changed while it was read, or %2 cannot be written"),
                                               {in, out}));
  }
  // The image takes its final name only here, after the whole of it has been written.
  if (!target.Commit(&error)) return cli::Fail(error.Message().local);

  std::vector<std::string> lines;
  platform::Text reason;
  // The header block plus the padded data: 100 bytes of input give 1024 + 128 = 1152 for USB and
  // 1024 + 1024 = 2048 for UART.
  const std::int64_t imageBytes = update::HEADER_BLOCK_SIZE + update::RoundUpToPacket(length, port);
  std::printf("%s\n", platform::Arg(platform::translate("zentro-tool wrap", "%1: %2 bytes"),
                                    {out, std::to_string(imageBytes)})
                          .c_str());
  // The listing is made from the finished file, read back under its final name. If it cannot be
  // listed the exit status stays 0, as the image is already in place.
  if (cli::DescribeImageFile(out, &lines, &reason) == cli::ImageTextResult::kListed) {
    for (const auto& line : lines) std::printf("%s\n", line.c_str());
  }
  return 0;
}

}  // namespace

// The table does not mark --port, --flash, --start and -o as required; RunWrap checks that itself.
// The one declared positional is what its index 0 relies on. The packet sizes in the usage text
// must agree with RoundUpToPacket.
ZENTRO_COMMAND(cli::Command{
    .name = "wrap",
    .synopsis = QT_TRANSLATE_NOOP("zentro-tool wrap", "put a download header in front of a file"),
    .usage =
        QT_TRANSLATE_NOOP("zentro-tool wrap",
                          "usage: zentro-tool wrap --port usb|uart --flash 1|2|3 --start ADDRESS -o OUT IN\n"
                          "\n"
                          "Writes the download image OUT: a 1024-byte header block (port, flash memory\n"
                          "1 e-flash, 2 Serial or 3 NAND, start address as given, decimal or 0x hex),\n"
                          "then the bytes of IN, zero-padded to the packet size of the port (1024 for\n"
                          "UART, 64 for USB). OUT appears only when it is complete.\n"),
    .options = {{"--port", "usb|uart", QT_TRANSLATE_NOOP("zentro-tool wrap", "the port of the image")},
                {"--flash", "1|2|3",
                 QT_TRANSLATE_NOOP("zentro-tool wrap", "its flash memory: 1 e-flash, 2 Serial, 3 NAND")},
                {"--start", "ADDRESS",
                 QT_TRANSLATE_NOOP("zentro-tool wrap", "its start address, decimal or 0x hexadecimal")},
                {"-o", "OUT", QT_TRANSLATE_NOOP("zentro-tool wrap", "the download image to write"),
                 "--output"}},
    .positionals = {1, 1, QT_TRANSLATE_NOOP("zentro-tool wrap", "expected one input file IN")},
    .run = RunWrap,
});

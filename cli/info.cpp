// zentro-tool info: the download header of images, as the update run lists it.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/image_text.h"
#include "cli/json_events.h"
#include "tools/picture_image.h"
#include "tools/voice_image.h"
#include "update/download_image.h"

namespace {

// The tools' image readers, tried in turn: the first that recognises an
// image describes what it holds.
using DescribeContents = bool (*)(const std::string& path, std::vector<std::string>* lines);
// The order decides which reader wins if two accept the same file. A reader added here serves both
// the text and the JSON output, as both go through ContentLines.
constexpr DescribeContents kDescribeContents[] = {imgtool::DescribePictureImage, voice::DescribeVoiceImage};

// What the image holds, by the first reader that recognises it; none for
// other images.
std::vector<std::string> ContentLines(const std::string& image) {
  std::vector<std::string> lines;
  for (DescribeContents describe : kDescribeContents) {
    // Drops lines a reader may have added before it gave the image up, so they don't mix with the
    // next reader's.
    lines.clear();
    if (describe(image, &lines)) return lines;
  }
  return {};
}

// --json: the event of a listed image, with every line info would print.
void EmitHeader(const std::string& image, const update::DownloadHeader& header,
                std::vector<std::string> lines) {
  // The header's lines come first and the contents follow, the order the text output uses too;
  // lines is a copy, so the caller's list stays as it was.
  const std::vector<std::string> more = ContentLines(image);
  lines.insert(lines.end(), more.begin(), more.end());
  // Any port value other than 0 is reported as usb.
  cli::EmitEvent("header", cli::Json{{"image", image},
                                     {"port", header.port != 0 ? "usb" : "uart"},
                                     {"flash_memory", header.flashMemory},
                                     {"start_address", static_cast<std::uint32_t>(header.startAddress)},
                                     {"file_size", header.fileSize},
                                     {"packet_count", header.packetCount},
                                     {"lines", lines}});
}

// Goes through all images even after one fails; status remembers that something went wrong, and
// the counts feed the closing JSON event.
int RunInfo(const cli::Args& args) {
  const bool json = args.Has("--json");
  const std::vector<std::string>& images = args.Positionals();
  // Comes before the loop because the first event may be emitted for the first image.
  if (json) cli::EnableJsonOutput();
  int counts[3] = {0, 0, 0};  // by ImageTextResult: listed, rejected, unreadable

  int status = 0;
  for (const auto& image : images) {
    std::vector<std::string> lines;
    platform::Text reason;
    update::DownloadHeader header;
    // The header is filled for a listed image only, which is the one case that reads it below.
    const cli::ImageTextResult described = cli::DescribeImageFile(image, &lines, &reason, &header);
    // The enum's value is the index, so the order of ImageTextResult and the size of counts must
    // be kept in step: a new value would write past the array, and a reordered one would swap the
    // totals.
    ++counts[static_cast<int>(described)];
    // Listed and rejected images give just an event in JSON mode. An unreadable one goes on to the
    // switch, since it gets an error line as well as its event.
    if (json && described != cli::ImageTextResult::kUnreadable) {
      if (described == cli::ImageTextResult::kListed) {
        EmitHeader(image, header, lines);
      } else {
        // JSON carries the untranslated source text, so that programs see the same words in every
        // language; the text output uses the local form.
        cli::EmitEvent("rejected", cli::Json{{"image", image}, {"reason", reason.source}});
        status = 1;
      }
      continue;
    }
    switch (described) {
      case cli::ImageTextResult::kListed:
        std::printf("%s:\n", image.c_str());
        for (const auto& line : lines) std::printf("%s\n", line.c_str());
        for (const auto& line : ContentLines(image)) std::printf("%s\n", line.c_str());
        break;
      case cli::ImageTextResult::kRejected:
        std::printf("%s\n", platform::Arg(platform::translate("zentro-tool info", "%1: rejected: %2"),
                                          {image, reason.local})
                                .c_str());
        status = 1;
        break;
      case cli::ImageTextResult::kUnreadable:
        // Lines of earlier images go out first, so the error appears at its place in the sequence.
        std::fflush(stdout);
        cli::Fail(reason.local);
        if (json) cli::EmitEvent("unreadable", cli::Json{{"image", image}, {"reason", reason.source}});
        status = 1;
        break;
    }
  }
  if (json) {
    // Emitted last, once. Three images of which one is rejected give listed 2, rejected 1,
    // unreadable 0 and "failed", along with exit status 1.
    cli::EmitEvent("result", cli::Json{{"result", status == 0 ? "passed" : "failed"},
                                       {"listed", counts[0]},
                                       {"rejected", counts[1]},
                                       {"unreadable", counts[2]}});
  }
  return status;
}

}  // namespace

// At least one image is required and -1 sets no upper limit, so the loop in RunInfo has something
// to work on.
ZENTRO_COMMAND(cli::Command{
    .name = "info",
    .synopsis = QT_TRANSLATE_NOOP("zentro-tool info", "list the download header of images"),
    .usage =
        QT_TRANSLATE_NOOP("zentro-tool info",
                          "usage: zentro-tool info [--json] IMAGE...\n"
                          "\n"
                          "Decodes the download header of each image and prints the lines the update\n"
                          "run lists (port, flash memory, start address, file size, packet count), or\n"
                          "the reason the run would not send it: short (fewer than 15 bytes), no '$'\n"
                          "marker, or cut short (the file ends before the payload its header declares).\n"
                          "For a picture image it also names the number of pictures and the\n"
                          "size and address of each; for a voice image the number of files and, when\n"
                          "its file table carries them, each file's rate and bits. Exit status 0 only\n"
                          "when every image was listed.\n"),
    .options = {{"--json", "",
                 QT_TRANSLATE_NOOP("zentro-tool info",
                                   "one JSON object a line on standard output (docs/json-events.md)")}},
    .positionals = {1, -1, QT_TRANSLATE_NOOP("zentro-tool info", "expected at least one IMAGE")},
    .run = RunInfo,
});

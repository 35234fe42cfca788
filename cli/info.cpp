// zentro-tool info: the download header of images, as the update run lists it.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/image_text.h"
#include "tools/picture_image.h"
#include "tools/voice_image.h"

namespace {

const char kHelp[] =
    "usage: zentro-tool info IMAGE...\n"
    "\n"
    "Decodes the download header of each image and prints the lines the update\n"
    "run lists (port, flash memory, start address, file size, packet count), or\n"
    "the reason the run would not send it: short (fewer than 15 bytes) or no '$'\n"
    "marker. For a picture image it also names the number of pictures and the\n"
    "size and address of each; for a voice image the number of files and, when\n"
    "its file table carries them, each file's rate and bits. Exit status 0 only\n"
    "when every image was listed.\n";

// The tools' image readers, tried in turn: the first that recognises an
// image describes what it holds.
using DescribeContents = bool (*)(const std::string& path, std::vector<std::string>* lines);
constexpr DescribeContents kDescribeContents[] = {imgtool::DescribePictureImage, voice::DescribeVoiceImage};

int RunInfo(const std::vector<std::string>& input) {
  std::vector<std::string> args = input;
  cli::CommonOptions options;
  std::string error;
  if (!cli::TakeCommonOptions(&args, &options, &error)) return cli::Usage("info", error);
  if (options.help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  std::vector<std::string> images;
  if (!cli::TakePositionals("info", args, &images)) return 2;
  if (images.empty()) return cli::Usage("info", "expected at least one IMAGE");

  int status = 0;
  for (const auto& image : images) {
    std::vector<std::string> lines;
    std::string reason;
    switch (cli::DescribeImageFile(image, &lines, &reason)) {
      case cli::ImageTextResult::kListed:
        std::printf("%s:\n", image.c_str());
        for (const auto& line : lines) std::printf("%s\n", line.c_str());
        for (DescribeContents describe : kDescribeContents) {
          lines.clear();
          if (!describe(image, &lines)) continue;
          for (const auto& line : lines) std::printf("%s\n", line.c_str());
          break;
        }
        break;
      case cli::ImageTextResult::kRejected:
        std::printf("%s: rejected: %s\n", image.c_str(), reason.c_str());
        status = 1;
        break;
      case cli::ImageTextResult::kUnreadable:
        std::fflush(stdout);
        cli::Fail(reason);
        status = 1;
        break;
    }
  }
  return status;
}

}  // namespace

ZENTRO_COMMAND("info", "list the download header of images", RunInfo);

// zentro-tool imgdump: a picture download image read back, every picture
// written as a PNG file, so that one sees what the device will show.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/image_text.h"
#include "tools/image_data.h"
#include "tools/path_helpers.h"
#include "tools/picture_image.h"
#include "tools/picture_module.h"
#include "update/atomic_file.h"
#include "update/signal_cleanup.h"

namespace {

// Folder separators and control characters do not belong in a file name.
std::string FileNamePart(std::string name) {
  // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 names, would be
  // negative, count as below 0x20 and turn into underscores.
  for (char& c : name)
    if (c == '/' || (static_cast<unsigned char>(c) < 0x20)) c = '_';
  return name;
}

// Works in two passes over the pictures: the first fixes and checks every file name, the second
// decodes, writes and reports one picture at a time.
int RunImgdump(const cli::Args& args) {
  const std::string& path = args.Positionals()[0];
  const std::string& dir = args.Positionals()[1];
  std::string error;
  // Loaded first, so that missing codecs end the run before the image is read or the folder is
  // made.
  const imgtool::PictureCodecs* codecs = imgtool::LoadPictureCodecs(&error);
  if (!codecs) return cli::Fail(error);

  imgtool::ImageFile file;
  platform::Error fileError;
  if (!file.Open(path, &fileError)) return cli::Fail(fileError.Message().local);
  imgtool::PictureImage image;
  std::string why;
  if (!imgtool::ParsePictureImage(file.Reader(), file.Length(), &image, &why))
    return cli::Fail(platform::Arg(
        platform::translate("zentro-tool imgdump", "%1 is not a picture image: %2"), {path, why}));

  // Stays empty unless a matching header is found; the files then carry numbers alone.
  std::vector<std::string> names;
  const std::string headerPath = imgtool::HeaderFileName(path);
  if (PathExists(headerPath)) {
    std::ifstream in(headerPath, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<std::string> paths = imgtool::HeaderPicturePaths(text);
    // Names are matched to pictures by position, so they are used only when the counts agree. A
    // header listing 11 pictures beside an image of 12 is ignored as a whole, without an error.
    if (paths.size() == image.pictures.size())
      for (const auto& p : paths) names.push_back(FileNamePart(imgtool::EnumName(p)));
  }

  if (!cli::MakeOutputFolder(dir, &error)) return cli::Fail(error);

  // The file names, none of them the image or its C header (under their
  // own names or through a link), before anything is written.
  const std::size_t n = image.pictures.size();
  // Wide enough for the highest index, so that names sort in table order: 1000 pictures end at 999
  // and keep three digits, 1001 end at 1000 and take four.
  const int width = n > 1000 ? static_cast<int>(std::to_string(n - 1).size()) : 3;
  std::vector<std::string> files;
  const update::InputFiles inputs({path, headerPath});
  for (std::size_t k = 0; k < n; ++k) {
    char number[16];
    std::snprintf(number, sizeof number, "%0*zu", width, k);
    files.push_back(std::string(number) + (names.empty() ? "" : "_" + names[k]) + ".png");
    // Any clash ends the run here, while the folder holds nothing new from it.
    if (const std::string* input = inputs.Find(dir + "/" + files.back()))
      return cli::Fail(update::InputWouldBeOverwritten(dir + "/" + files.back(), *input).Message().local);
  }
  int status = 0;
  // Declared outside the loop so that the guards of earlier pictures stay armed while later ones
  // are written.
  std::vector<update::SignalRemoval> written;
  for (std::size_t k = 0; k < n; ++k) {
    const imgtool::PictureEntry& e = image.pictures[k];
    const std::string& name = files[k];
    imgtool::Picture picture;
    // A picture that can't be decoded is reported by its index and skipped; the rest are still
    // written, and the status becomes 1.
    if (!imgtool::ReadPicture(file.Reader(), e, &picture, &why)) {
      // Keeps the error after the lines of the pictures already written, as stdout may be
      // buffered.
      std::fflush(stdout);
      cli::Fail(platform::Arg(platform::translate("zentro-tool imgdump", "%1: picture %2: %3"),
                              {path, std::to_string(k), why}));
      status = 1;
      continue;
    }
    {
      // Removed by an ending signal until every picture is written: a
      // stopped dump leaves no part of the set.
      update::EndingSignalsBlocked blocked;
      // Unlike an unreadable picture, a failed write ends the run. Signals are blocked from before
      // the write until the guard is armed; otherwise one arriving between the two would leave
      // this file behind.
      if (!codecs->writePng(dir + "/" + name, picture, &error)) {
        std::fflush(stdout);
        return cli::Fail(error);
      }
      written.emplace_back().Arm(update::ReplacedFile(dir + "/" + name));
    }
    char address[16];
    // At least six digits, padded with zeros: 0x1234 prints as 0x001234, and a larger address
    // simply takes more.
    std::snprintf(address, sizeof address, "0x%06x", static_cast<unsigned>(e.address));
    std::printf("%s\n", platform::Arg(platform::translate("zentro-tool imgdump", "%1: %2 x %3 at %4"),
                                      {name, std::to_string(e.width), std::to_string(e.height), address})
                            .c_str());
  }
  return status;
}

}  // namespace

// Exactly two positional arguments are asked for, which RunImgdump relies on when it indexes them
// without a check.
ZENTRO_COMMAND(cli::Command{
    .name = "imgdump",
    .synopsis = QT_TRANSLATE_NOOP("zentro-tool imgdump",
                                  "write the pictures of a picture download image as PNG files"),
    .usage = QT_TRANSLATE_NOOP("zentro-tool imgdump",
                               "usage: zentro-tool imgdump IMAGE DIR\n"
                               "\n"
                               "Reads a picture download image (made by the picture tool or zentro-tool\n"
                               "imggen) as the device does: the position table, then the run file at each\n"
                               "address. Every picture is written to DIR (made when missing) as a PNG file\n"
                               "numbered in table order, 000.png, 001.png, ...; when the C header of the\n"
                               "image lies beside it (Image.hdr: Image.h), the names carry the picture's\n"
                               "enum name as well, 000_LOGO.png. Colours are the RGB565 ones the device\n"
                               "shows, widened to 8 bits per component. A file of DIR is replaced only when\n"
                               "it is a regular file (a symbolic link is written through to its file); each\n"
                               "appears only whole.\n"),
    .positionals = {2, 2, QT_TRANSLATE_NOOP("zentro-tool imgdump", "expected IMAGE and DIR")},
    .run = RunImgdump,
});

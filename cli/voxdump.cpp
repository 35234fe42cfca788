// zentro-tool voxdump: a voice download image back to wave files, decoded
// with the voice encoder library, to listen to before updating a device.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/image_text.h"
#include "platform/library.h"
#include "platform/unique.h"
#include "tools/voice_data.h"
#include "tools/voice_image.h"
#include "update/atomic_file.h"
#include "update/signal_cleanup.h"

namespace {

using DecoderFn = int (*)(int, const char* const*, int*, void*, void*, void*);

// The enum names of the C header beside the image, or none, as parts of
// file names.
std::vector<std::string> HeaderNames(const std::string& imagePath) {
  // A header that cannot be opened gives an empty list. That is no error: the dump then falls back
  // to plain numbers.
  std::ifstream in(voice::HeaderFilePathOf(imagePath), std::ios::binary);
  if (!in) return {};
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> names = voice::HeaderEnumNames(text);
  for (std::string& name : names)
    for (char& c : name) {
      // Only what is safe in a file name.
      const bool safe =
          (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
      // The replacement works byte by byte and keeps the length, so "a/b" becomes "a_b" and cannot
      // lead into another folder. A character of two UTF-8 bytes becomes two underscores.
      if (!safe) c = '_';
    }
  // The order is kept, because RunVoxdump pairs name k with table entry k.
  return names;
}

// Copies length bytes at offset of the image into out.
bool CopyRange(std::FILE* image, std::int64_t offset, std::int64_t length, std::FILE* out) {
  // The stream is shared by the entries and stands wherever the last copy ended, so each call
  // seeks first. A length of zero skips the loop and returns just the result of the seek.
  bool ok = ::fseeko(image, static_cast<off_t>(offset), SEEK_SET) == 0;
  std::vector<char> buffer(64 * 1024);
  while (ok && length > 0) {
    // At most one buffer per round: 150000 bytes go as 65536, 65536 and 18928.
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(length, buffer.size()));
    const std::size_t got = std::fread(buffer.data(), 1, want, image);
    // A short read, from an error or an image that ends early, fails before its bytes are written.
    // Success here may still leave bytes in the buffer of out, so the caller must also check its
    // Close.
    ok = got == want && std::fwrite(buffer.data(), 1, got, out) == got;
    length -= static_cast<std::int64_t>(got);
  }
  return ok;
}

// Works in stages: check the options, read the file table, find the decoder, settle the output
// names, then decode file by file. A failed setup step, copy or commit ends the run at once, but a
// file the decoder refuses only turns the exit status to 1 and the rest are still decoded.
int RunVoxdump(const cli::Args& args) {
  const bool haveRate = args.Has("--rate"), haveBits = args.Has("--bits");
  unsigned rateOption = 0;
  // The lower limit matters later, where the sample count is divided by the rate; the upper one
  // keeps the value within int. Without --rate the option stays 0 and is not used.
  if (haveRate &&
      (!cli::ParseAddress(args.Value("--rate"), &rateOption) || rateOption < 1 || rateOption > 1000000))
    return args.UsageError(platform::translate("zentro-tool voxdump", "--rate takes a sample rate in Hz"));
  // The exact comparison with "3" and "4" lets the loop below take the number from the first
  // character alone.
  const std::string bitsText = args.Value("--bits");
  if (haveBits && bitsText != "3" && bitsText != "4")
    return args.UsageError(platform::translate("zentro-tool voxdump", "--bits takes 3 or 4"));
  const std::string& imagePath = args.Positionals()[0];
  std::string dir = args.Positionals()[1];
  // File names are joined with their own "/", so "out/" becomes "out". The size check keeps the
  // root folder "/" from turning into an empty string.
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::string error;

  voice::VoiceImageInfo image;
  platform::Error imageError;
  // The image is read before the folder is made, so an unreadable image does not leave a new empty
  // folder behind.
  if (!voice::ReadVoiceImage(imagePath, &image, &imageError)) return cli::Fail(imageError.Message().local);
  if (!cli::MakeOutputFolder(dir, &error)) return cli::Fail(error);

  platform::HMODULE library = LoadLibraryA("Voxa100.dll");
  // The guard covers the early returns below as well. The decoder pointer is valid only while the
  // library is loaded, so no call through it may come after this scope.
  const platform::ScopeExit freeLibrary([library] {
    if (library) FreeLibrary(library);
  });
  auto decoder = reinterpret_cast<DecoderFn>(GetProcAddress(library, "Decoder"));
  if (!decoder) {
    return cli::Fail(platform::translate(
        "zentro-tool voxdump",
        "the voice encoder library libVoxa100.so (with Decoder) is not beside the program"));
  }
  const platform::UniqueFile in(std::fopen(imagePath.c_str(), "rb"));
  if (!in) {
    // The errno text is copied first, since the translation calls in the next statement may change
    // errno.
    const std::string why = std::strerror(errno);
    return cli::Fail(
        platform::Arg(platform::translate("zentro-tool", "cannot open %1: %2"), {imagePath, why}));
  }

  const std::vector<std::string> names = HeaderNames(imagePath);
  // Names are used only when there is exactly one for each table entry. With 5 names for 6 entries
  // nothing tells which file lacks one, so the whole set gets plain numbers.
  const bool named = names.size() == image.entries.size();
  // The file names, none of them the image or its C header (under their
  // own names or through a link), before anything is written.
  std::vector<std::string> stems;
  const update::InputFiles inputs({imagePath, voice::HeaderFilePathOf(imagePath)});
  // A separate pass before the decoding loop: a clash at the last file is found while no wave file
  // has yet been written.
  for (std::size_t k = 0; k < image.entries.size(); ++k) {
    char number[24];
    // The number keeps stems apart even if two names are equal after cleaning. Entry 7 gives "007"
    // and entry 1000 gives "1000", as 3 is only the least width.
    std::snprintf(number, sizeof number, "%03zu", k);
    stems.push_back(dir + "/" + number + (named && !names[k].empty() ? "-" + names[k] : ""));
    if (const std::string* input = inputs.Find(stems.back() + ".wav"))
      return cli::Fail(update::InputWouldBeOverwritten(stems.back() + ".wav", *input).Message().local);
  }
  int status = 0;
  // Declared outside the loop so that each armed removal outlives the round that placed its file.
  std::vector<update::SignalRemoval> written;
  for (std::size_t k = 0; k < image.entries.size(); ++k) {
    const voice::VoiceImageEntry& e = image.entries[k];
    const std::string& stem = stems[k];
    // The command line goes before the table, and the table before the default. A table without
    // rates, where e.rate is not above 0, gives 8000 here; bits follow the same order, down to 4.
    int rate = haveRate ? static_cast<int>(rateOption) : (e.rate > 0 ? e.rate : 8000);
    int bits = haveBits ? bitsText[0] - '0' : (e.bits > 0 ? e.bits : 4);
    const std::string wave = stem + ".wav";
    // The encoded bytes and the wave file, each a temporary file beside its
    // name (the decoder writes ours, never the name itself); the wave file
    // is put in place when whole.
    update::AtomicFile encoded, waveFile;
    platform::Error fileError;
    // The wave file is opened only to create its temporary file and is closed again at once, as
    // the decoder writes to it by path. The encoded file stays open for the copy below.
    if (!encoded.Open(stem + ".enc", &fileError) || !waveFile.Open(wave, &fileError) ||
        !waveFile.Close(&fileError))
      return cli::Fail(fileError.Message().local);
    // Close has to come before the decoder runs: it brings the last buffered bytes into the file
    // that the decoder reads by path.
    if (!CopyRange(in.get(), e.offset, e.length, encoded.stream()) || !encoded.Close(&fileError)) {
      return cli::Fail(
          platform::Arg(platform::translate("zentro-tool voxdump", "cannot copy file %1 of %2 to %3"),
                        {std::to_string(k), imagePath, stem + ".enc"}));
    }
    const std::string bitsArg = "-" + std::to_string(bits);
    const std::string rateArg = std::to_string(rate);
    // Laid out like a program's command line, for example Decode -4 ENCODED WAVE 8000. The array
    // holds bare pointers, so bitsArg, rateArg and both temporary files must last through the
    // call.
    const char* argv[5] = {"Decode", bitsArg.c_str(), encoded.TempPath().c_str(), waveFile.TempPath().c_str(),
                           rateArg.c_str()};
    int samples = 0;
    const int r = decoder(5, argv, &samples, nullptr, nullptr, nullptr);
    // The encoded copy serves only the decoder, so it is dropped whether decoding worked or not.
    encoded.Abort();
    if (r == 0) {
      // Removed by an ending signal until every file is written: a stopped
      // dump leaves no part of the set.
      update::EndingSignalsBlocked blocked;
      // Commit and Arm stand under one block of the ending signals. A signal between them would
      // otherwise find the wave file in place with no removal set up for it.
      if (!waveFile.Commit(&fileError, false)) return cli::Fail(fileError.Message().local);
      written.emplace_back().Arm(update::ReplacedFile(wave));
    }
    if (r != 0) {
      // Lines already printed for earlier files are flushed so that they come out ahead of the
      // error.
      std::fflush(stdout);
      cli::Fail(
          platform::Arg(platform::translate("zentro-tool voxdump", "decoding file %1 to %2 failed (code %3)"),
                        {std::to_string(k), wave, std::to_string(r)}));
      status = 1;
      continue;
    }
    char seconds[32];
    // The rate is at least 1 on every path above, so the division holds. 12000 samples at 8000 Hz
    // print as 1.50.
    std::snprintf(seconds, sizeof seconds, "%.2f", static_cast<double>(samples) / rate);
    std::printf(
        "%s\n",
        platform::Arg(platform::translate("zentro-tool voxdump", "%1: %2 Hz, %3 bits, %4 samples (%5 s)"),
                      {wave, std::to_string(rate), std::to_string(bits), std::to_string(samples), seconds})
            .c_str());
  }
  return status;
}

}  // namespace

// The defaults 8000 and 4 in the usage text repeat the constants in RunVoxdump and must change
// with them. RunVoxdump indexes two positionals without a check of its own and relies on the count
// declared here.
ZENTRO_COMMAND(cli::Command{
    .name = "voxdump",
    .synopsis = QT_TRANSLATE_NOOP("zentro-tool voxdump", "decode a voice download image into wave files"),
    .usage = QT_TRANSLATE_NOOP("zentro-tool voxdump",
                               "usage: zentro-tool voxdump IMAGE DIR [--rate HZ] [--bits 3|4]\n"
                               "\n"
                               "Reads a voice download image (as voxgen or the voice tool write it) through\n"
                               "its file table and decodes each file with the voice encoder library\n"
                               "(libVoxa100.so beside the program) into a 16-bit mono WAV file in DIR\n"
                               "(made if missing): NNN-NAME.wav, with the names of the C header beside the\n"
                               "image when it is there, else NNN.wav. Rate and bits come from the table\n"
                               "when it carries them; --rate and --bits set them (defaults 8000 and 4).\n"
                               "With NAND flash each file is decoded with its page padding. A file of DIR\n"
                               "is replaced only when it is a regular file (a symbolic link is written\n"
                               "through to its file); each appears only whole.\n"),
    .options = {{"--rate", "HZ", QT_TRANSLATE_NOOP("zentro-tool voxdump", "the sample rate of every file")},
                {"--bits", "3|4",
                 QT_TRANSLATE_NOOP("zentro-tool voxdump", "the bits a sample of every file")}},
    .positionals = {2, 2, QT_TRANSLATE_NOOP("zentro-tool voxdump", "expected IMAGE and DIR")},
    .run = RunVoxdump,
});

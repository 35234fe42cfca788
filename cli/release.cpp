// zentro-tool release: a maker's release from its sources in one command.
// The manifest (cli/release_manifest.h) names the sources and the tools'
// options; the three engines of hdrgen, imggen and voxgen make the images
// in a private temporary folder, the images go into their slots of the
// update package, and the package, its signature (--sign) and the tools' C
// headers appear beside each other only when everything succeeded. Nothing
// of the machine, the day, the folder or the locale goes into what is
// written: the same manifest and sources give the same bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/release_manifest.h"
#include "cli/tool_runs.h"
#include "history/run_recorder.h"
#include "link/variants.h"
#include "platform/format.h"
#include "platform/input_file.h"
#include "platform/unique.h"
#include "tools/header_gen.h"
#include "tools/image_data.h"
#include "tools/picture_module.h"
#include "tools/tool_texts.h"
#include "tools/voice_data.h"
#include "update/atomic_file.h"
#include "update/download_image.h"
#include "update/package_signing.h"
#include "update/update_package.h"

namespace {

using cli::ManifestError;
using cli::ReleaseManifest;

// Engine reports kept, not shown: a release prints its summary only.
class QuietHeaderReport : public tools::HeaderGenReport {
 public:
  // Nothing is lost for errors: the reason for a failed conversion comes back through the stop
  // text of ConvertHeader.
  void AppendReport(const std::string&) override {}
};
// Overrides nothing; RunRelease takes the failure text from the message of the ConvertResult.
class QuietPictureReport : public imgtool::ConvertReporter {};
class QuietVoiceReport : public voice::VoiceRunReporter {
 public:
  void Status(WPARAM, LPARAM) override {}
  // Each message replaces the one before, so after a failed run this holds the last one, which
  // RunRelease prints.
  void Message(const std::string& text) override { message = text; }
  std::string message;
};

// The line of the manifest that a message of an engine is about: the
// entry whose file it names, else the fallback.
int LineOfMessage(const std::string& message, const std::vector<cli::ManifestEntry>& entries, int fallback) {
  // Looks for the resolved path, not the text as the manifest spells it. The first entry that
  // matches wins, and a message that names no file gets the fallback, the line of the section.
  for (const cli::ManifestEntry& e : entries)
    if (message.find(e.path) != std::string::npos) return e.line;
  return fallback;
}

// Every source must be a file that can be read, before anything is made.
bool CheckSources(const ReleaseManifest& m, std::string* error) {
  // The order decides which fault is reported: the software source, then the pictures, then the
  // waves, each group in manifest order. The pointers lead into m, which outlives this list.
  std::vector<const cli::ManifestEntry*> all = {&m.software.source};
  for (const auto& e : m.map.pictures) all.push_back(&e);
  for (const auto& e : m.voice.waves) all.push_back(&e);
  for (const cli::ManifestEntry* e : all) {
    // Opening is the whole test; the descriptor is closed again at the end of each turn.
    const platform::UniqueFd fd(platform::OpenRegularFile(e->path));
    if (!fd) {
      *error =
          ManifestError(m, e->line,
                        platform::Arg(platform::translate("zentro-tool release", "%1: cannot be read: %2"),
                                      {e->text, std::strerror(errno)}));
      return false;
    }
  }
  return true;
}

// The password of an encrypted key: the first line of --password-file, or
// typed on the terminal (without echo).
bool ReadPassword(const cli::Args& args, const std::string& keyFile, std::string* password,
                  std::string* error) {
  if (args.Has("--password-file")) {
    const std::string file = args.Value("--password-file");
    const platform::UniqueFile in(platform::OpenRegularStream(file));
    if (!in) {
      *error =
          platform::Arg(platform::translate("zentro-tool release", "cannot read the password file %1: %2"),
                        {file, std::strerror(errno)});
      return false;
    }
    char line[1024];
    // An empty file gives an empty password, not an error; whether that opens the key is decided
    // later by SecretKey::Open.
    if (!std::fgets(line, sizeof line, in.get())) line[0] = '\0';
    *password = line;
    while (!password->empty() && (password->back() == '\n' || password->back() == '\r')) password->pop_back();
    return true;
  }
  // When standard input is a pipe or a file, the process's terminal is opened directly, so the
  // password can still be typed.
  const int fd = ::isatty(STDIN_FILENO) ? STDIN_FILENO : ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (fd < 0 || !::isatty(fd)) {
    *error = platform::Arg(
        platform::translate(
            "zentro-tool release",
            "the secret key %1 has a password: give it with --password-file, or run on a terminal"),
        {keyFile});
    return false;
  }
  // No echo first (what was typed before the prompt is dropped), then the
  // prompt: on the terminal itself, or on standard error beside it.
  termios before{};
  // Remembers whether the settings could be read, since only then is there something to change and
  // to put back.
  const bool quiet = ::tcgetattr(fd, &before) == 0;
  if (quiet) {
    // The change is made on a copy; before must stay as it was for the restore after reading.
    termios noEcho = before;
    noEcho.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(fd, TCSAFLUSH, &noEcho);
  }
  const std::string prompt =
      platform::Arg(platform::translate("zentro-tool release", "Password for %1: "), {keyFile});
  const int out = fd == STDIN_FILENO ? STDERR_FILENO : fd;
  ssize_t ignored = ::write(out, prompt.data(), prompt.size());
  password->clear();
  char c;
  // Reads from the descriptor one byte at a time, so nothing after the line is taken into a
  // buffer. The end of input or a read error also ends the password, with what was typed so far.
  while (::read(fd, &c, 1) == 1 && c != '\n') {
    if (c != '\r') password->push_back(c);
  }
  if (quiet) ::tcsetattr(fd, TCSAFLUSH, &before);
  // The user's Enter was not echoed, so the line break is written here.
  ignored = ::write(out, "\n", 1);
  (void)ignored;
  // Only a descriptor opened here is closed; standard input stays open for the rest of the
  // program.
  if (fd != STDIN_FILENO) ::close(fd);
  return true;
}

// Opens the secret key of --sign (before anything is made: a wrong
// password costs nothing else).
bool OpenSigningKey(const cli::Args& args, update::SecretKey* key, std::string* error) {
  // Reads the key file, parses it, asks for a password if the key needs one, and opens the key.
  // Each step has its own message, and a file that is no key is refused before anybody has to type
  // a password.
  const std::string file = args.Value("--sign");
  const platform::UniqueFile in(platform::OpenRegularStream(file));
  std::string text;
  if (in) {
    char buffer[4096];
    std::size_t n;
    // The limit bounds the memory used for a wrong file, such as a huge one. It is tested before
    // each append, so text may pass it by less than one buffer.
    while ((n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0 &&
           text.size() < update::kMaxSignatureFileSize)
      text.append(buffer, n);
  }
  if (!in) {
    *error = platform::Arg(platform::translate("zentro-tool release", "cannot read the secret key %1: %2"),
                           {file, std::strerror(errno)});
    return false;
  }
  update::SecretKeyFile keyFile;
  platform::Text why;
  std::string password;
  if (!update::ParseSecretKeyFile(text, &keyFile, &why)) {
    *error = platform::Arg(platform::translate("zentro-tool release", "%1 is no minisign secret key: %2"),
                           {file, why.local});
    return false;
  }
  // For a key that is not encrypted the password stays empty and nothing is asked.
  if (keyFile.encrypted && !ReadPassword(args, file, &password, error)) return false;
  if (!key->Open(keyFile, password, &why)) {
    *error = platform::Arg(platform::translate("zentro-tool release", "cannot open the secret key %1: %2"),
                           {file, why.local});
    return false;
  }
  return true;
}

// The time a signature carries: SOURCE_DATE_EPOCH when it is set (a
// reproducible build's time), else now.
std::time_t SignatureTime() {
  // A variable that is set but empty counts as not set.
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
    char* end = nullptr;
    const long long t = std::strtoll(epoch, &end, 10);
    // The whole value must be a number that is not negative: "12x" stops at the 'x', so the
    // current time is used instead.
    if (*end == '\0' && t >= 0) return static_cast<std::time_t>(t);
  }
  return std::time(nullptr);
}

// Keeps the slash, so that a file name can be appended directly: "out/qdpk.dll" gives "out/", and
// a bare "qdpk.dll" gives "".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A made file and where it goes.
struct Output {
  std::string from;  // in the temporary folder ("" for text)
  std::string text;
  std::string to;
};

// Writes every output under a temporary name beside its place, then puts
// them in place one after the other: a failure before leaves every place
// as it was.
bool PlaceOutputs(const std::vector<Output>& outputs, std::string* error) {
  // Holds every written file until the loop below commits them, so no place changes while a later
  // output can still fail to be written.
  std::vector<std::unique_ptr<update::AtomicFile>> files;
  for (const Output& o : outputs) {
    std::error_code ec;
    // The error code is not looked at: if the folder could not be made, opening the file in it
    // fails and gives the reason.
    if (const std::string folder = FolderOf(o.to); !folder.empty())
      std::filesystem::create_directories(folder, ec);
    auto file = std::make_unique<update::AtomicFile>();
    platform::Error why;
    if (!file->Open(o.to, &why)) {
      *error = why.Message().local;
      return false;
    }
    bool written = true;
    // An empty from selects the text, as for the signature, which exists only in memory.
    if (o.from.empty()) {
      written = std::fwrite(o.text.data(), 1, o.text.size(), file->stream()) == o.text.size();
    } else {
      const platform::UniqueFile in(platform::OpenRegularStream(o.from));
      char buffer[65536];
      std::size_t n;
      // A source that did not open makes written false, which skips the copy loop and also keeps
      // ferror from getting a null stream.
      written = in != nullptr;
      while (written && (n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0)
        written = std::fwrite(buffer, 1, n, file->stream()) == n;
      // fread returns 0 at the end and on an error alike; ferror tells a complete copy from one
      // that was cut short.
      written = written && !std::ferror(in.get());
    }
    // Close is part of the writing, as buffered bytes may fail only then. If the copy itself
    // failed, Close is not called, why is still empty and errno gives the reason.
    if (!written || !file->Close(&why)) {
      *error = platform::Arg(platform::translate("zentro-tool release", "cannot write %1: %2"),
                             {o.to, why.empty() ? std::strerror(errno) : why.Message().local});
      return false;
    }
    files.push_back(std::move(file));
  }
  // Commits in the order of the list and stops at the first failure, so the outputs after it are
  // not put in place.
  for (std::size_t i = 0; i < files.size(); ++i) {
    platform::Error why;
    if (!files[i]->Commit(&why)) {
      *error = why.Message().local;
      return false;
    }
  }
  return true;
}

// Whether two files hold the same bytes (false when one cannot be read).
bool SameBytes(const std::string& a, const std::string& b) {
  const platform::UniqueFile fa(platform::OpenRegularStream(a)), fb(platform::OpenRegularStream(b));
  if (!fa || !fb) return false;
  char ba[65536], bb[65536];
  for (;;) {
    const std::size_t na = std::fread(ba, 1, sizeof ba, fa.get()),
                      nb = std::fread(bb, 1, sizeof bb, fb.get());
    // The counts are compared first, so memcmp looks only at bytes that both reads delivered;
    // files of different length already differ here.
    if (na != nb || std::memcmp(ba, bb, na) != 0) return false;
    // Both files gave nothing more. They are equal only if that was the end of each and not a read
    // error.
    if (na == 0) return !std::ferror(fa.get()) && !std::ferror(fb.get());
  }
}

// One image of the summary: its slot, size, start, flash memory, SHA-256.
std::string ImageLine(const char* kind, const std::string& path) {
  std::uint8_t bytes[update::DOWNLOAD_HEADER_SIZE];
  std::size_t count = 0;
  std::uint64_t length = 0;
  update::DownloadHeader header;
  update::ReadHeaderBytes(path, bytes, &count, nullptr, &length);
  update::DecodeDownloadHeader(bytes, count, &header);
  // Goes through 32 bits so that a set top bit would not spread into the upper half, and is kept
  // in 64 bits to leave room for the shift below.
  std::uint64_t start = static_cast<std::uint32_t>(header.startAddress);
  // The name for every value other than the two tested below.
  const char* flash = "e-flash";
  if (header.flashMemory == update::FLASH_SERIAL) flash = "Serial";
  if (header.flashMemory == update::FLASH_NAND) {
    flash = "NAND";
    // For NAND the header's number is multiplied by 512: 0x800 is shown as 0x00100000.
    start <<= 9;
  }
  return platform::Format("  %-9s %10llu bytes  start 0x%08llX  %-7s  sha256 ", kind,
                          static_cast<unsigned long long>(length), static_cast<unsigned long long>(start),
                          flash) +
         history::Sha256OfFile(path);
}

// Runs from the cheap checks to the costly work: options, manifest and sources, variant keys,
// signing key, then the three images, the package and its signature in the temporary folder.
// PlaceOutputs is the first step that touches the destination. Each earlier failure prints one
// message and returns 1, or 2 for wrong usage.
int RunRelease(const cli::Args& args) {
  if (args.VariantOrKeysGiven())
    return args.UsageError(platform::translate(
        "zentro-tool release", "the variant and the variants file come from the manifest (variant, keys)"));
  if (args.Has("--password-file") && !args.Has("--sign"))
    return args.UsageError(platform::translate("zentro-tool release", "--password-file goes with --sign"));
  ReleaseManifest m;
  std::string error;
  // Index 0 exists because the command is registered with exactly one positional, which RunCommand
  // checks first.
  if (!cli::ReadReleaseManifest(args.Positionals()[0], &m, &error) || !CheckSources(m, &error)) {
    // The 2 that Fail returns is dropped here and below: this command keeps 2 for usage errors and
    // ends with 1 when no release was made.
    cli::Fail(error);
    return 1;
  }
  if (!zlink::LoadAndInstallVariantKeys(m.keys, &error)) {
    cli::Fail(ManifestError(m, m.keysLine, error));
    return 1;
  }
  update::SecretKey key;
  if (args.Has("--sign") && !OpenSigningKey(args, &key, &error)) {
    cli::Fail(error);
    return 1;
  }

  // Everything is made in a private folder first.
  update::TempFolder work;
  platform::Text why;
  if (!work.Make(&why)) {
    cli::Fail(why.local);
    return 1;
  }
  // Runs on every return below, the successful one included, so whatever is to be kept must have
  // been copied out by then. It is declared after work and so is destroyed first, while the path
  // still exists. Errors in removing are ignored.
  const platform::ScopeExit removeWork([&work] {
    std::error_code ec;
    std::filesystem::remove_all(work.Path(), ec);
  });
  const std::string software = work.Path() + "/software", map = work.Path() + "/map",
                    voiceFolder = work.Path() + "/voice", runs = work.Path() + "/runs";
  for (const std::string& folder : {software, map, voiceFolder, runs}) ::mkdir(folder.c_str(), 0700);

  // Software: as hdrgen.
  const tools::HeaderOption* option = tools::FindHeaderOption(m.software.option);
  // The offset travels as text, for example 0x1f for 31. When the manifest has none, the request
  // gets a null pointer instead of this empty string.
  const std::string offset =
      m.software.offset ? platform::Format("0x%x", static_cast<unsigned>(*m.software.offset)) : std::string();
  tools::HeaderGenRequest request =
      tools::RequestFor(*option, m.software.offset ? &offset : nullptr, m.software.uart, m.software.nand,
                        m.software.source.path);
  request.outputFolder = software;
  QuietHeaderReport headerReport;
  std::string stopText;
  if (!tools::ConvertHeader(request, &headerReport, &stopText)) {
    cli::Fail(
        ManifestError(m, m.software.source.line,
                      m.software.source.text + ": " + cli::OneLineMessage(cli::HeaderGenReason(stopText))));
    return 1;
  }

  // Map: as imggen.
  const imgtool::PictureCodecs* codecs = imgtool::LoadPictureCodecs(&error);
  if (!codecs) {
    cli::Fail(error);
    return 1;
  }
  imgtool::ConvertOptions pictures;
  // Hex digits without a prefix: the address 0x60000 is passed as "60000".
  pictures.addressText = platform::Format("%X", static_cast<unsigned>(m.map.address));
  pictures.nand = m.map.nand;
  pictures.uart = m.map.uart;
  pictures.output = map + "/Image.hdr";
  // The next three settings belong together: when the manifest keeps the run files they are
  // written to disk, in the runs folder, and not cleaned up, so that they can join the outputs
  // later.
  pictures.tempClean = !m.map.keepRuns;
  pictures.runFilesOnDisk = m.map.keepRuns;
  pictures.runFileFolder = runs;
  std::vector<std::string> picturePaths;
  for (const cli::ManifestEntry& e : m.map.pictures) {
    // Two lists in the same order: the path to read from, and the name as the manifest spells it.
    // Using the path for both would bring the folder of the sources into the result.
    picturePaths.push_back(e.path);
    pictures.headerNames.push_back(e.text);
  }
  const std::unique_ptr<imgtool::PictureReader> reader = codecs->newReader();
  QuietPictureReport pictureReport;
  const imgtool::ConvertResult image =
      imgtool::RunImageConversion(picturePaths, pictures, *reader, pictureReport);
  if (!image.ok) {
    // Picks the manifest line to blame: the address if it is refused as a NAND start, else the
    // picture named in the message, else the section.
    const int line = !NandStartRefusal(m.map.address).empty() && m.map.nand
                         ? m.map.addressLine
                         : LineOfMessage(image.message, m.map.pictures, m.map.line);
    cli::Fail(ManifestError(m, line, cli::OneLineMessage(image.message)));
    return 1;
  }

  // Voice: as voxgen.
  voice::VoiceRunInput run;
  run.startAddress = m.voice.address;
  run.flashType = m.voice.nand ? 1 : 0;
  run.portType = m.voice.uart ? 1 : 0;
  run.saveFreqNbit = m.voice.saveRateBits;
  run.outputFolder = voiceFolder;
  std::vector<cli::WaveEntry> waves;
  // Keeps the manifest's order, so that the index in a refusal also finds the entry in
  // m.voice.waves.
  for (const cli::ManifestEntry& e : m.voice.waves) waves.push_back({e.path, e.bits});
  std::vector<cli::WaveRefusal> refusals;
  std::vector<std::string> warnings;
  if (!cli::AddWaveList(waves, &run, &refusals, &warnings)) {
    // Several waves may be refused; the first one is reported with its line.
    cli::Fail(ManifestError(m, m.voice.waves[refusals[0].index].line, refusals[0].text));
    return 1;
  }
  // Warnings go to standard error and do not stop the release, so the summary on standard output
  // stays free of them.
  for (const std::string& warning : warnings)
    std::fprintf(stderr, "zentro-tool release: %s\n",
                 platform::Arg(platform::translate("zentro-tool release", "warning: %1"), {warning}).c_str());
  QuietVoiceReport voiceReport;
  voice::VoiceRunResult voiceResult;
  if (!voice::RunVoiceData(run, &voiceReport, &voiceResult)) {
    // The same choice of line as for the map, with the message that the reporter kept.
    const int line = !NandStartRefusal(m.voice.address).empty() && m.voice.nand
                         ? m.voice.addressLine
                         : LineOfMessage(voiceReport.message, m.voice.waves, m.voice.line);
    cli::Fail(ManifestError(m, line, cli::OneLineMessage(voiceReport.message)));
    return 1;
  }

  // The package, its slots in the update run's order.
  const std::string package = work.Path() + "/" + update::kPackageFileName;
  // Voice, map, software: this order must match slots below and kinds in the summary, as one index
  // runs through all three. Swapping two entries would store an image under another's name.
  const std::vector<std::string> images = {voiceResult.dataPath, image.imagePath,
                                           tools::ImagePathOf(request)};
  std::vector<update::PackageMember> members;
  const char* const slots[] = {update::kVoiceImageName, update::kMapImageName, update::kSoftwareImageName};
  for (int i = 0; i < update::kPackageMembers; ++i) members.push_back({slots[i], images[i], {}});
  // Must come before the packing, which works with g_abRefIdentity.
  SelectVariantIdentity(static_cast<unsigned>(m.variant));
  if (!update::PackUpdatePackage(package, members, g_abRefIdentity, &error)) {
    cli::Fail(error);
    return 1;
  }

  // The outputs: the package, its signature, the C headers beside it (and
  // the run files kept).
  const std::string folder = FolderOf(m.output);
  // Each entry is source, text and destination. The headers go into the package's folder under the
  // names the engines gave them.
  std::vector<Output> outputs = {{package, "", m.output},
                                 {image.headerPath, "", folder + FileNameOf(image.headerPath)},
                                 {voiceResult.headerPath, "", folder + FileNameOf(voiceResult.headerPath)}};
  std::string comment;
  if (args.Has("--sign")) {
    // Gets the bare file name, so the folder of the output does not end up in the signed comment.
    comment = update::ReleaseTrustedComment(SignatureTime(), FileNameOf(m.output), m.release);
    std::string signature;
    // Signs the package in the temporary folder. PlaceOutputs copies it byte for byte, so the
    // signature also fits the placed file.
    if (!update::SignFile(package, key, comment, &signature, &why)) {
      cli::Fail(why.local);
      return 1;
    }
    outputs.push_back({"", signature, m.output + update::kSignatureSuffix});
  }
  if (m.map.keepRuns)
    for (const std::string& runFile : image.runFiles)
      outputs.push_back({runFile, "", folder + FileNameOf(runFile)});
  // Has to be compared before PlaceOutputs; afterwards the old package is gone and the two would
  // be equal. With no earlier package the result is false.
  const bool samePackage = SameBytes(package, m.output);
  if (!PlaceOutputs(outputs, &error)) {
    cli::Fail(error);
    return 1;
  }
  // A signature of another package beside this one would only be refused.
  bool staleSignature = false;
  // An unsigned run that gives the very same package keeps the signature beside it, since that
  // still fits. The flag is set only if a file was really removed, so the summary does not report
  // a removal when there was none.
  if (!args.Has("--sign") && !samePackage)
    staleSignature = ::unlink((m.output + update::kSignatureSuffix).c_str()) == 0;

  std::printf("%s\n", platform::Arg(platform::translate("zentro-tool release", "release %1, variant %2: %3"),
                                    {std::to_string(m.release), zlink::VariantLetter(m.variant), m.output})
                          .c_str());
  const char* const kinds[] = {"voice", "map", "software"};
  // Reads the images in the temporary folder, which is still there until the function returns.
  for (int i = 0; i < update::kPackageMembers; ++i)
    std::printf("%s\n", ImageLine(kinds[i], images[i]).c_str());
  std::printf("  %-9s %10llu bytes  sha256 %s\n", "package",
              static_cast<unsigned long long>(std::filesystem::file_size(package)),
              history::Sha256OfFile(package).c_str());
  std::printf("%s\n", platform::Arg(platform::translate("zentro-tool release", "C headers: %1, %2"),
                                    {folder + FileNameOf(image.headerPath),
                                     folder + FileNameOf(voiceResult.headerPath)})
                          .c_str());
  if (args.Has("--sign")) {
    std::printf("%s\n",
                platform::Arg(
                    platform::translate("zentro-tool release", "signature: %1 (key %2), trusted comment: %3"),
                    {m.output + update::kSignatureSuffix, update::KeyIdText(key.Id()), comment})
                    .c_str());
  } else if (staleSignature) {
    std::printf("%s\n", platform::Arg(platform::translate("zentro-tool release",
                                                          "removed %1: it signed another package"),
                                      {m.output + update::kSignatureSuffix})
                            .c_str());
  }
  return 0;
}

}  // namespace

// Exactly one positional is declared, with its own message for any other number. variantKeys is
// not set, so the help leaves out --variant and --keys; RunCommand still accepts them, and
// RunRelease then explains that they come from the manifest.
ZENTRO_COMMAND(cli::Command{
    .name = "release",
    .synopsis = QT_TRANSLATE_NOOP("zentro-tool release",
                                  "make a release's update package from its sources (a TOML manifest)"),
    .usage =
        QT_TRANSLATE_NOOP("zentro-tool release",
                          "usage: zentro-tool release [--sign SECRETKEY [--password-file FILE]] MANIFEST\n"
                          "\n"
                          "Makes the update package that the manifest describes (docs/release.md): the\n"
                          "software image as hdrgen makes it, the map image as imggen, the voice image\n"
                          "as voxgen, packed into their slots with the key of the manifest's variant.\n"
                          "The package, the tools' C headers beside it (Image.h, VOXA_DATA.h) and, with\n"
                          "--sign, its signature PACKAGE.minisig appear only when everything succeeded;\n"
                          "nothing is written beside the sources. The same manifest and sources give\n"
                          "the same bytes on any machine, in any folder and locale. Prints each image's\n"
                          "size, start address, flash memory and SHA-256, and the package's SHA-256.\n"),
    .options = {{"--sign", "SECRETKEY",
                 QT_TRANSLATE_NOOP("zentro-tool release",
                                   "sign the package with this minisign secret key; the\n"
                                   "trusted comment carries release:N")},
                {"--password-file", "FILE",
                 QT_TRANSLATE_NOOP("zentro-tool release",
                                   "the key's password: the first line of FILE (default:\n"
                                   "asked on the terminal)")}},
    .positionals = {1, 1, QT_TRANSLATE_NOOP("zentro-tool release", "expected one MANIFEST")},
    .epilogue =
        QT_TRANSLATE_NOOP("zentro-tool release",
                          "A fault in the manifest or in a source names the manifest's line and the\n"
                          "file, and leaves nothing new behind. Exit status 0 when the package was made,\n"
                          "1 when it was not, 2 for a usage error.\n"),
    .run = RunRelease,
});

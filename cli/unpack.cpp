// zentro-tool unpack: the unpacking of the update run, into a given folder.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/image_text.h"
#include "cli/json_events.h"
#include "link/variants.h"
#include "update/download_image.h"
#include "update/package_signature.h"
#include "update/update_package.h"

namespace {

// A download header as the tools write one: the '$' marker, a port (0 UART,
// 1 USB) and a flash memory (1 to 3).
bool IsDownloadImage(const std::string& path) {
  std::uint8_t bytes[update::DOWNLOAD_HEADER_SIZE];
  std::size_t count = 0;
  update::DownloadHeader header;
  // The order matters: count is used only after a good read, and the header's fields only after a
  // good decode. The limits on port and flash memory are stricter than the decoder's own verdict
  // and make it less likely that noise counts as an image.
  return update::ReadHeaderBytes(path, bytes, &count) == update::HeaderRead::kOk &&
         update::DecodeDownloadHeader(bytes, count, &header) == update::HeaderStatus::kOk &&
         header.port <= 1 && header.flashMemory >= update::FLASH_EFLASH &&
         header.flashMemory <= update::FLASH_NAND;
}

// Checks the folder, the keys and the signature before anything is written, then unpacks, tests
// that the members make sense, and lists them. A failure at any step ends with a message and a
// status other than 0.
int RunUnpack(const cli::Args& args) {
  const bool force = args.Has("--force");
  const std::vector<std::string>& positionals = args.Positionals();
  // The command declares exactly two positionals, so both indexes exist.
  const std::string& package = positionals[0];
  const std::string& dir = positionals[1];
  std::error_code ec;
  // With the error code given, the call does not throw; a path that cannot be examined counts as
  // no folder. The folder is never created here.
  if (!std::filesystem::is_directory(dir, ec))
    return cli::Fail(
        platform::Arg(platform::translate("zentro-tool unpack", "%1 is not an existing folder"), {dir}));
  if (!args.InstallKeys()) return 2;
  // Has to come before the unpacking, which is given g_abRefIdentity as the key of the chosen
  // variant.
  SelectVariantIdentity(static_cast<unsigned>(args.Variant()));

  // Opened once: the signature is checked over the bytes that are unpacked.
  update::CheckedPackage checked;
  platform::Text why;
  // This fails only when the check could not be carried out. A refused signature comes back
  // through the report with Open() returning true, so the state below must be tested as well.
  if (!checked.Open(package, update::LoadPackageKeys(update::DefaultPackageKeysFolder()), &why)) {
    cli::Fail(platform::Arg(platform::translate("zentro-tool unpack", "cannot unpack %1: %2"),
                            {package, why.local}));
    return 1;
  }
  const update::SignatureReport& signature = checked.Report();
  if (signature.state == update::SignatureState::kRefused) {
    cli::Fail(platform::Arg(platform::translate("zentro-tool unpack", "refused %1: %2"),
                            {package, signature.reason.local}));
    return 1;
  }
  // Printed before the unpacking, so that it stands first even when the unpacking then fails.
  std::printf("%s\n", cli::SignatureLine(signature).c_str());

  update::UnpackDetail detail;
  detail.existing = force ? update::ExistingMember::kReplace : update::ExistingMember::kRefuse;
  // Reads through the descriptor that checked holds open, so checked has to outlive this call.
  const int result =
      update::UnpackUpdatePackage(checked.Descriptor(), package, g_abRefIdentity, dir, &detail);
  // Decoded with another variant's key, the members are noise: none of them
  // begins as a download image does.
  if (result == 1) {
    // One member that begins as a download image is enough to accept the key. With none, the files
    // are taken for noise.
    int images = 0;
    for (const std::string& path : detail.files)
      if (IsDownloadImage(path)) ++images;
    if (images == 0) {
      // Removes only the paths this unpacking reported, so other files in the folder stay. A
      // removal that fails is passed over, as ec is not looked at.
      for (const std::string& path : detail.files) std::filesystem::remove(path, ec);
      cli::Fail(platform::Arg(platform::translate("zentro-tool unpack",
                                                  "%1: its members carry no download image (decoded with "
                                                  "variant %2's key: a package of another variant?); "
                                                  "they were removed again"),
                              {package, zlink::VariantLetter(args.Variant())}));
      return 1;
    }
  }
  // Runs after a failed unpacking too, so the files that detail names are listed before the reason
  // is given.
  for (const std::string& path : detail.files) {
    const auto size = std::filesystem::file_size(path, ec);
    // The member names come from the package: shown escaped.
    const std::size_t slash = path.rfind('/') + 1;
    // Only the name after the last slash is escaped, and the folder is shown as the user typed it:
    // in "out/a.bin" slash is 4, which keeps "out/" and escapes "a.bin". Without a slash, npos + 1
    // wraps to 0 and the whole path is escaped.
    const std::string shown =
        path.substr(0, slash) + update::EscapedName(std::string_view(path).substr(slash));
    // On an error file_size returns the largest value of its type, so 0 is shown in its place.
    const std::string line = platform::Arg(platform::translate("zentro-tool unpack", "%1 (%2 bytes)"),
                                           {shown, std::to_string(ec ? 0ull : size)});
    std::printf("%s\n", line.c_str());
  }
  if (result != 1) {
    cli::Fail(platform::Arg(platform::translate("zentro-tool unpack", "cannot unpack %1: %2"),
                            {package, detail.why.local}));
    return 1;
  }
  return 0;
}

}  // namespace

// Both limits are 2, which is what lets RunUnpack index the package and the folder directly.
ZENTRO_COMMAND(cli::Command{
    .name = "unpack",
    .synopsis = QT_TRANSLATE_NOOP("zentro-tool unpack", "unpack an update package into a folder"),
    .usage = QT_TRANSLATE_NOOP("zentro-tool unpack",
                               "usage: zentro-tool unpack [--variant X] [--keys FILE] [--force] PACKAGE DIR\n"
                               "\n"
                               "Unpacks the three members of an update package into the existing folder\n"
                               "DIR, decoded with the reference identity of the device variant (default D),\n"
                               "exactly as the update run does, and lists the files written. Member files\n"
                               "hold their size rounded up to 16 bytes, as the device tools expect.\n"
                               "Each member appears only whole: a name that already exists in DIR is\n"
                               "refused, or with --force replaced (never written through).\n"
                               "\n"
                               "With package keys installed (package-keys/*.pub beside the program), the\n"
                               "package must carry a valid signature by one of them (PACKAGE.minisig),\n"
                               "checked before anything is written; the first line says what was verified\n"
                               "(or that nothing was checked, with no key installed).\n"),
    .options = {{"--force", "",
                 QT_TRANSLATE_NOOP("zentro-tool unpack", "remove a file of a member's name in DIR first")}},
    .positionals = {2, 2, QT_TRANSLATE_NOOP("zentro-tool unpack", "expected PACKAGE DIR")},
    .epilogue =
        QT_TRANSLATE_NOOP("zentro-tool unpack",
                          "Exit status 0 when all three members were written, 1 when the package was\n"
                          "refused or did not unpack, 2 for a usage error. Members of which none begins\n"
                          "as a download image (a package of another variant) are removed again, with\n"
                          "exit status 1.\n"),
    .variantKeys = true,
    .run = RunUnpack,
});

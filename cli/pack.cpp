// zentro-tool pack: builds an update package from three download images.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/image_text.h"
#include "link/variants.h"
#include "update/update_package.h"

namespace {

// The named slots: the option and the member name the update run looks for.
const char* const kSlotOptions[update::kPackageMembers] = {"--voice", "--map", "--software"};
// Both arrays are indexed by slot number and must keep the same order: 0 voice, 1 map, 2 software.
const char* const kSlotNames[update::kPackageMembers] = {update::kVoiceImageName, update::kMapImageName,
                                                         update::kSoftwareImageName};

// Fills the slots in two passes, named ones first, then installs the keys, selects the variant and
// packs. Usage errors are found before the keys file is read.
int RunPack(const cli::Args& args) {
  const std::string out = args.Value("-o");
  // Refuses a missing -o and an empty one alike, since Value gives "" for both.
  if (out.empty()) return args.UsageError(platform::translate("zentro-tool pack", "-o PACKAGE is required"));
  // A named slot takes its file under the slot's name; the members given
  // without a name fill the other slots in order, under their own names.
  std::vector<std::string> paths(update::kPackageMembers);
  std::vector<update::PackageMember> members(update::kPackageMembers);
  std::size_t given = args.Positionals().size();
  for (int i = 0; i < update::kPackageMembers; ++i) {
    if (!args.Has(kSlotOptions[i])) continue;
    paths[i] = args.Value(kSlotOptions[i]);
    members[i].name = kSlotNames[i];
    ++given;
  }
  // The exact total is what the second pass relies on: as many slots are still free as there are
  // positionals, so next cannot run past their end.
  if (given != static_cast<std::size_t>(update::kPackageMembers))
    return args.UsageError(
        platform::Arg(platform::translate("zentro-tool pack", "a package holds exactly 3 members, %1 given"),
                      {std::to_string(given)}));
  std::size_t next = 0;
  for (int i = 0; i < update::kPackageMembers; ++i) {
    // At this point an empty name marks a slot that no option has taken.
    if (!members[i].name.empty()) continue;
    // With "--map m.bin a.hdr b.hdr", slot 0 gets a.hdr, slot 1 keeps m.bin under the map's name
    // and slot 2 gets b.hdr.
    paths[i] = args.Positionals()[next++];
    members[i].name = std::filesystem::path(paths[i]).filename().string();
  }
  for (int i = 0; i < update::kPackageMembers; ++i) members[i].sourcePath = paths[i];
  // The reason has already been printed by InstallKeys.
  if (!args.InstallKeys()) return 2;
  // Selected before packing, which works with g_abRefIdentity.
  SelectVariantIdentity(static_cast<unsigned>(args.Variant()));
  std::string error;
  // An empty path means that --keys was not given; the default is spelled out here so that the
  // packing call gets a real path.
  const std::string keys = args.KeysPath().empty() ? zlink::DefaultVariantKeysPath() : args.KeysPath();
  if (!update::PackUpdatePackage(out, members, g_abRefIdentity, &error, {keys})) return cli::Fail(error);

  const std::string packed =
      platform::Arg(platform::translate("zentro-tool pack", "%1: 3 members, variant %2"),
                    {out, zlink::VariantLetter(args.Variant())});
  std::printf("%s\n", packed.c_str());
  for (std::size_t i = 0; i < members.size(); ++i) {
    std::error_code ec;
    // The package is already made at this point, so a size that cannot be read prints as 0 instead
    // of failing the command.
    const auto size = std::filesystem::file_size(paths[i], ec);
    const std::string slot =
        platform::Arg(platform::translate("zentro-tool pack", "  slot %1: %2 (%3 bytes)"),
                      {std::to_string(i), members[i].name, std::to_string(ec ? 0ull : size)});
    std::printf("%s\n", slot.c_str());
  }
  return 0;
}

}  // namespace

// The values of an option are name, value, help and alias. RunPack must ask for "-o", as
// "--output" is only the alias. variantKeys puts --variant and --keys into the help. RunPack
// checks the number of members itself, because the named slots count too.
ZENTRO_COMMAND(cli::Command{
    .name = "pack",
    .synopsis = QT_TRANSLATE_NOOP("zentro-tool pack", "build an update package from three download images"),
    .usage = QT_TRANSLATE_NOOP(
        "zentro-tool pack",
        "usage: zentro-tool pack [--variant X] [--keys FILE] -o PACKAGE MEMBER MEMBER MEMBER\n"
        "       zentro-tool pack [--variant X] [--keys FILE] -o PACKAGE --voice FILE --map FILE\n"
        "                        --software FILE\n"
        "\n"
        "Builds an update package (qdpk.dll) of exactly three members, in the slot\n"
        "order given. Each member is stored under its own file name (at most 28\n"
        "bytes), scrambled with the reference identity of the device variant\n"
        "(default D). The package appears only when it is complete.\n"
        "The update run looks for edogvoice.hdr, edogmap.hdr and edogsoftware.hdr:\n"
        "--voice, --map and --software put a file into that slot under that name,\n"
        "whatever the file is called; MEMBERs given beside them fill the other\n"
        "slots in order.\n"),
    .options = {{"-o", "PACKAGE", QT_TRANSLATE_NOOP("zentro-tool pack", "the package to write"), "--output"},
                {"--voice", "FILE",
                 QT_TRANSLATE_NOOP("zentro-tool pack", "the voice image (slot 0, stored as edogvoice.hdr)")},
                {"--map", "FILE",
                 QT_TRANSLATE_NOOP("zentro-tool pack", "the map image (slot 1, stored as edogmap.hdr)")},
                {"--software", "FILE",
                 QT_TRANSLATE_NOOP("zentro-tool pack",
                                   "the software image (slot 2, stored as edogsoftware.hdr)")}},
    .variantKeys = true,
    .run = RunPack,
});

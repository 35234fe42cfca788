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

int RunPack(const cli::Args& args) {
  const std::vector<std::string>& paths = args.Positionals();
  const std::string out = args.Value("-o");
  if (out.empty()) return args.UsageError(platform::translate("zentro-tool pack", "-o PACKAGE is required"));
  if (paths.size() != static_cast<std::size_t>(update::kPackageMembers))
    return args.UsageError(
        platform::Arg(platform::translate("zentro-tool pack", "a package holds exactly 3 members, %1 given"),
                      {std::to_string(paths.size())}));

  std::vector<update::PackageMember> members;
  for (const auto& p : paths) {
    update::PackageMember m;
    m.name = std::filesystem::path(p).filename().string();
    m.sourcePath = p;
    members.push_back(m);
  }
  if (!args.InstallKeys()) return 2;
  SelectVariantIdentity(static_cast<unsigned>(args.Variant()));
  std::string error;
  const std::string keys = args.KeysPath().empty() ? zlink::DefaultVariantKeysPath() : args.KeysPath();
  if (!update::PackUpdatePackage(out, members, g_abRefIdentity, &error, {keys})) return cli::Fail(error);

  const std::string packed =
      platform::Arg(platform::translate("zentro-tool pack", "%1: 3 members, variant %2"),
                    {out, zlink::VariantLetter(args.Variant())});
  std::printf("%s\n", packed.c_str());
  for (std::size_t i = 0; i < members.size(); ++i) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(paths[i], ec);
    const std::string slot =
        platform::Arg(platform::translate("zentro-tool pack", "  slot %1: %2 (%3 bytes)"),
                      {std::to_string(i), members[i].name, std::to_string(ec ? 0ull : size)});
    std::printf("%s\n", slot.c_str());
  }
  return 0;
}

}  // namespace

ZENTRO_COMMAND(cli::Command{
    .name = "pack",
    .synopsis = QT_TRANSLATE_NOOP("zentro-tool pack", "build an update package from three download images"),
    .usage = QT_TRANSLATE_NOOP(
        "zentro-tool pack",
        "usage: zentro-tool pack [--variant X] [--keys FILE] -o PACKAGE MEMBER MEMBER MEMBER\n"
        "\n"
        "Builds an update package (qdpk.dll) of exactly three members, in the slot\n"
        "order given. Each member is stored under its own file name (at most 28\n"
        "bytes), scrambled with the reference identity of the device variant\n"
        "(default D). The package appears only when it is complete.\n"
        "The update run looks for edogvoice.hdr, edogmap.hdr and edogsoftware.hdr.\n"),
    .options = {{"-o", "PACKAGE", QT_TRANSLATE_NOOP("zentro-tool pack", "the package to write"), "--output"}},
    .variantKeys = true,
    .run = RunPack,
});

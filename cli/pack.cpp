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
  if (out.empty()) return args.UsageError("-o PACKAGE is required");
  if (paths.size() != static_cast<std::size_t>(update::kPackageMembers))
    return args.UsageError("a package holds exactly 3 members, " + std::to_string(paths.size()) + " given");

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
  if (!update::PackUpdatePackage(out, members, g_abRefIdentity, &error)) return cli::Fail(error);

  std::printf("%s: 3 members, variant %s\n", out.c_str(), zlink::VariantLetter(args.Variant()).c_str());
  for (std::size_t i = 0; i < members.size(); ++i) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(paths[i], ec);
    std::printf("  slot %zu: %s (%llu bytes)\n", i, members[i].name.c_str(),
                ec ? 0ull : static_cast<unsigned long long>(size));
  }
  return 0;
}

}  // namespace

ZENTRO_COMMAND(cli::Command{
    .name = "pack",
    .synopsis = "build an update package from three download images",
    .usage = "usage: zentro-tool pack [--variant X] [--keys FILE] -o PACKAGE MEMBER MEMBER MEMBER\n"
             "\n"
             "Builds an update package (qdpk.dll) of exactly three members, in the slot\n"
             "order given. Each member is stored under its own file name (at most 28\n"
             "bytes), scrambled with the reference identity of the device variant\n"
             "(default D). The package appears only when it is complete.\n"
             "The update run looks for edogvoice.hdr, edogmap.hdr and edogsoftware.hdr.\n",
    .options = {{"-o", "PACKAGE", "the package to write", "--output"}},
    .variantKeys = true,
    .run = RunPack,
});

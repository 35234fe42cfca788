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

const char kHelp[] =
    "usage: zentro-tool pack [--variant X] [--keys FILE] -o PACKAGE MEMBER MEMBER MEMBER\n"
    "\n"
    "Builds an update package (qdpk.dll) of exactly three members, in the slot\n"
    "order given. Each member is stored under its own file name (at most 28\n"
    "bytes), scrambled with the reference identity of the device variant\n"
    "(default D). The package appears only when it is complete.\n"
    "The update run looks for edogvoice.hdr, edogmap.hdr and edogsoftware.hdr.\n";

int RunPack(const std::vector<std::string>& input) {
  std::vector<std::string> args = input;
  cli::CommonOptions options;
  std::string error;
  if (!cli::TakeCommonOptions(&args, &options, &error)) return cli::Usage("pack", error);
  std::string out;
  bool haveOut = false;
  if (!cli::TakeOption(&args, "-o", &out, &haveOut, &error)) return cli::Usage("pack", error);
  if (!haveOut && !cli::TakeOption(&args, "--output", &out, &haveOut, &error))
    return cli::Usage("pack", error);
  if (options.help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  std::vector<std::string> paths;
  if (!cli::TakePositionals("pack", args, &paths)) return 2;
  if (!haveOut || out.empty()) return cli::Usage("pack", "-o PACKAGE is required");
  if (paths.size() != static_cast<std::size_t>(update::kPackageMembers))
    return cli::Usage("pack", "a package holds exactly 3 members, " +
                                  std::to_string(paths.size()) + " given");

  std::vector<update::PackageMember> members;
  for (const auto& p : paths) {
    update::PackageMember m;
    m.name = std::filesystem::path(p).filename().string();
    m.sourcePath = p;
    members.push_back(m);
  }
  if (!cli::InstallKeys(options)) return 2;
  SelectVariantIdentity(static_cast<unsigned>(options.variant));
  if (!update::PackUpdatePackage(out, members, g_abRefIdentity, &error)) return cli::Fail(error);

  std::printf("%s: 3 members, variant %c\n", out.c_str(), 'A' + options.variant);
  for (std::size_t i = 0; i < members.size(); ++i) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(paths[i], ec);
    std::printf("  slot %zu: %s (%llu bytes)\n", i, members[i].name.c_str(),
                ec ? 0ull : static_cast<unsigned long long>(size));
  }
  return 0;
}

}  // namespace

ZENTRO_COMMAND("pack", "build an update package from three download images", RunPack);

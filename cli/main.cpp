// zentro-tool: the command-line front end of zentro.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "link/variants.h"
#include "platform/win.h"

namespace cli {

namespace {
std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}
}  // namespace

bool RegisterCommand(const Command& command) {
  Registry().push_back(command);
  return true;
}

const std::vector<Command>& Commands() { return Registry(); }

int Fail(const std::string& what) {
  std::fprintf(stderr, "zentro-tool: %s\n", what.c_str());
  return 2;
}

int Usage(const std::string& command, const std::string& what) {
  std::fprintf(stderr, "zentro-tool %s: %s (see 'zentro-tool %s --help')\n", command.c_str(),
               what.c_str(), command.c_str());
  return 2;
}

bool TakeOption(std::vector<std::string>* args, const std::string& name, std::string* value,
                bool* found, std::string* error) {
  if (found) *found = false;
  for (size_t i = 0; i < args->size(); ++i) {
    const std::string& a = (*args)[i];
    if (a == "--") break;
    if (a == name) {
      if (i + 1 >= args->size()) {
        *error = name + " needs a value";
        return false;
      }
      *value = (*args)[i + 1];
      args->erase(args->begin() + static_cast<long>(i), args->begin() + static_cast<long>(i) + 2);
      if (found) *found = true;
      return true;
    }
    if (a.rfind(name + "=", 0) == 0) {
      *value = a.substr(name.size() + 1);
      args->erase(args->begin() + static_cast<long>(i));
      if (found) *found = true;
      return true;
    }
  }
  return true;
}

bool TakeFlag(std::vector<std::string>* args, const std::string& name) {
  bool any = false;
  for (size_t i = 0; i < args->size();) {
    if ((*args)[i] == "--") break;
    if ((*args)[i] == name) {
      args->erase(args->begin() + static_cast<long>(i));
      any = true;
    } else {
      ++i;
    }
  }
  return any;
}

bool TakeCommonOptions(std::vector<std::string>* args, CommonOptions* options, std::string* error) {
  bool found = false;
  if (!TakeOption(args, "--keys", &options->keysPath, &found, error)) return false;
  std::string variant;
  if (!TakeOption(args, "--variant", &variant, &found, error)) return false;
  if (found && !zlink::ParseVariant(variant, &options->variant)) {
    *error = "--variant takes a letter from A to H";
    return false;
  }
  options->help = TakeFlag(args, "--help") || TakeFlag(args, "-h");
  return true;
}

bool InstallKeys(const CommonOptions& options) {
  std::string error;
  if (!zlink::LoadAndInstallVariantKeys(options.keysPath, &error)) {
    Fail(error);
    return false;
  }
  return true;
}

}  // namespace cli

static void PrintHelp() {
  std::printf(
      "usage: zentro-tool COMMAND [OPTIONS] ...\n"
      "\n"
      "Updates a GPS speed-camera warning device and prepares its download images.\n"
      "\n"
      "Commands:\n");
  auto commands = cli::Commands();
  std::sort(commands.begin(), commands.end(),
            [](const cli::Command& a, const cli::Command& b) { return a.name < b.name; });
  for (const auto& c : commands) std::printf("  %-8s %s\n", c.name.c_str(), c.synopsis.c_str());
  std::printf(
      "\n"
      "Options of every command:\n"
      "  --keys FILE     variant keys (default: variants.ini beside the program)\n"
      "  --variant A..H  device variant (default: D)\n"
      "  --help          help for the command\n"
      "\n"
      "Exit status: 0 on success, non-zero otherwise.\n");
}

int main(int argc, char** argv) {
  platform::IgnoreSigpipe();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return cli::Fail("no command given (see 'zentro-tool --help')");
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp();
    return 0;
  }
  std::string name = args[0];
  args.erase(args.begin());
  for (const auto& c : cli::Commands()) {
    if (c.name == name) return c.run(args);
  }
  return cli::Fail("unknown command '" + name + "' (see 'zentro-tool --help')");
}

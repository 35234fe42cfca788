// zentro-tool subcommands. Each command file registers itself with
// ZENTRO_COMMAND; main() dispatches on the first argument.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace cli {

using CommandFn = std::function<int(const std::vector<std::string>& args)>;

struct Command {
  std::string name;
  std::string synopsis;  // one line for --help
  CommandFn run;
};

bool RegisterCommand(const Command& command);
const std::vector<Command>& Commands();

// One-line error on stderr ("zentro-tool: <what>"); returns the exit status 2.
int Fail(const std::string& what);
// For usage errors: "zentro-tool <cmd>: <what>" plus a hint; returns 2.
int Usage(const std::string& command, const std::string& what);

// Options every command shares.
struct CommonOptions {
  std::string keysPath;  // --keys FILE (default: program folder's variants.ini)
  int variant = 3;       // --variant A..H, default D
  bool help = false;
};

// Takes --keys, --variant and --help out of args (also the forms
// --keys=FILE, --variant=X). Returns false with *error set on a bad value.
bool TakeCommonOptions(std::vector<std::string>* args, CommonOptions* options, std::string* error);

// Takes "--name VALUE" or "--name=VALUE" out of args. Returns false with
// *error set when the value is missing; *found tells whether it was there.
bool TakeOption(std::vector<std::string>* args, const std::string& name, std::string* value,
                bool* found, std::string* error);
// Takes a flag "--name" out of args; true when it was there.
bool TakeFlag(std::vector<std::string>* args, const std::string& name);

// Loads and installs the variant keys named by the options; prints the
// one-line error and returns false on failure.
bool InstallKeys(const CommonOptions& options);

}  // namespace cli

#define ZENTRO_COMMAND_CAT2(a, b) a##b
#define ZENTRO_COMMAND_CAT(a, b) ZENTRO_COMMAND_CAT2(a, b)
#define ZENTRO_COMMAND(name, synopsis, fn)                                     \
  static const bool ZENTRO_COMMAND_CAT(zentro_command_registered_, __LINE__) = \
      ::cli::RegisterCommand(::cli::Command{name, synopsis, fn})

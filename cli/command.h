// zentro-tool subcommands. Each command file declares its options and
// positionals and registers itself with ZENTRO_COMMAND; main() picks the
// command by the first argument, parses the rest for it (one parser for
// every command), answers --help and reports usage errors, then runs it.
//
// The help texts of a command (synopsis, usage, each option's help,
// epilogue, wrongCount) are its source texts, in English, each marked with
// QT_TRANSLATE_NOOP("zentro-tool NAME", ...) where it is written; the
// dispatcher shows them in the user's language. A command's own messages
// go through platform::translate with the same context; texts the
// dispatcher shares between commands have the context "zentro-tool".
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/text.h"

namespace cli {

// One option of a command: a flag ("--json") or an option with a value
// ("--port COMn", also written "--port=COMn"). Options may stand anywhere
// before "--"; a value option given twice is a usage error, a flag may be
// repeated.
struct Option {
  std::string name;        // "--port", "-o"
  std::string value;       // the value's name in the help ("COMn"); "" for a flag
  std::string help;        // its lines in the help, '\n' between them
  std::string alias = {};  // a second name ("--output" for "-o"), or ""
};

// The arguments that are not options: at least min, at most max (-1: any
// number). wrongCount is the usage error when there are fewer or more;
// without one: "expected ..." or "unexpected argument '...'".
struct Positionals {
  int min = 0;
  int max = -1;
  std::string wrongCount = {};
};

struct Command;

// The arguments of one command as the dispatcher parsed them. Has and Value
// take a declared option's name (not its alias).
class Args {
 public:
  explicit Args(const Command& command) : command_(&command) {}

  // True when the flag or option was given.
  bool Has(const std::string& name) const;
  // The value of an option; fallback when it was not given.
  std::string Value(const std::string& name, const std::string& fallback = "") const;
  const std::vector<std::string>& Positionals() const { return positionals_; }

  // --variant A..H as 0..7 (default D, 3) and --keys FILE ("": variants.ini
  // beside the program); every command takes both.
  int Variant() const { return variant_; }
  // Whether --variant or --keys was given.
  bool VariantOrKeysGiven() const { return variantOrKeysGiven_; }
  const std::string& KeysPath() const { return keysPath_; }
  // Loads and installs the variant keys; prints the one-line error and
  // returns false on failure.
  bool InstallKeys() const;

  // A usage error of this command (see Usage; what is in the user's
  // language); returns 2.
  int UsageError(const std::string& what) const;

 private:
  friend int RunCommand(const Command& command, const std::vector<std::string>& arguments);
  const Command* command_;
  std::map<std::string, std::string> given_;  // by the option's name: its value ("" for a flag)
  std::vector<std::string> positionals_;
  int variant_ = 3;
  std::string keysPath_;
  bool variantOrKeysGiven_ = false;
};

using CommandFn = std::function<int(const Args& args)>;

struct Command {
  std::string name;
  std::string synopsis;  // one line for zentro-tool --help
  // COMMAND --help: the usage lines and what the command does, then the
  // options as declared, then the epilogue (exit status, ...).
  std::string usage;
  std::vector<Option> options = {};
  cli::Positionals positionals = {};
  std::string epilogue = {};
  // Its help also lists --variant and --keys (every command takes them;
  // the ones that use the variant keys say so).
  bool variantKeys = false;
  CommandFn run;
};

bool RegisterCommand(const Command& command);
const std::vector<Command>& Commands();

// Parses the arguments (those after the command's name) for the command:
// prints its help (status 0) when --help or -h is among the options,
// reports a usage error (status 2), or runs it and returns its status.
int RunCommand(const Command& command, const std::vector<std::string>& arguments);

// One-line error on stderr ("zentro-tool: <what>", what in the user's
// language); returns the exit status 2.
int Fail(const std::string& what);
// For usage errors: "zentro-tool <cmd>: <what>" plus a hint; returns 2.
int Usage(const std::string& command, const std::string& what);

}  // namespace cli

#define ZENTRO_COMMAND_CAT2(a, b) a##b
#define ZENTRO_COMMAND_CAT(a, b) ZENTRO_COMMAND_CAT2(a, b)
// ZENTRO_COMMAND(cli::Command{...}): registers the command at start-up.
#define ZENTRO_COMMAND(...)                                                    \
  static const bool ZENTRO_COMMAND_CAT(zentro_command_registered_, __LINE__) = \
      ::cli::RegisterCommand(__VA_ARGS__)

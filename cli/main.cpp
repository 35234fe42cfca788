// zentro-tool: the command-line front end of zentro.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/command.h"
#include "link/variants.h"
#include "platform/language.h"
#include "platform/text.h"
#include "platform/win.h"
#include "update/signal_cleanup.h"

namespace cli {

namespace {

// A static inside the function is built at the first call, so a command registered while another
// file's statics are initialised finds the list ready, whatever the order of the files.
std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}

// The options every command takes besides its own (and --help, -h).
const Option kVariantOption{"--variant", "X",
                            QT_TRANSLATE_NOOP("zentro-tool", "device variant A..H (default D)")};
const Option kKeysOption{
    "--keys", "FILE",
    QT_TRANSLATE_NOOP("zentro-tool", "variant keys (default: variants.ini beside the program)")};

// Compares addresses, not names. This works because FindOption returns pointers to these two
// objects themselves, never to copies.
bool IsCommon(const Option* option) { return option == &kVariantOption || option == &kKeysOption; }

// A help text of the command, in the user's language.
std::string Local(const Command& command, const std::string& text) {
  if (text.empty()) return text;
  // The context must be spelled exactly as in the command's QT_TRANSLATE_NOOP marks, such as
  // "zentro-tool pack".
  return platform::translate(("zentro-tool " + command.name).c_str(), text.c_str());
}

// Finds an option by its name or alias, the common ones first, so a command cannot take over
// --variant or --keys. An alias leads to the same Option as the name, which lets RunCommand store
// both spellings under one key. Null means unknown.
const Option* FindOption(const Command& command, const std::string& name) {
  for (const Option* common : {&kVariantOption, &kKeysOption})
    if (name == common->name) return common;
  for (const Option& o : command.options)
    if (name == o.name || (!o.alias.empty() && name == o.alias)) return &o;
  return nullptr;
}

// A name the command does not declare is a fault of the command's code.
const Option& DeclaredOption(const Command& command, const std::string& name) {
  // Only main names count here: asking Args for "--output" instead of "-o" ends the program, and
  // so does asking for --variant or --keys, which Args keeps in fields of their own.
  for (const Option& o : command.options)
    if (name == o.name) return o;
  std::fprintf(stderr, "zentro-tool %s: option %s is not declared\n", command.name.c_str(), name.c_str());
  std::abort();
}

// COMMAND --help: the usage, the options in two columns (the help of an
// option whose name is too wide starts on the next line), the epilogue.
std::string HelpText(const Command& command) {
  // A copy, because each help text is replaced by its translation.
  std::vector<Option> shown = command.options;
  for (Option& o : shown) o.help = Local(command, o.help);
  // This flag only decides whether the help lists the common options; RunCommand accepts them for
  // every command.
  if (command.variantKeys) {
    for (const Option* common : {&kVariantOption, &kKeysOption}) {
      shown.push_back(*common);
      shown.back().help = platform::translate("zentro-tool", common->help.c_str());
    }
  }
  std::vector<std::string> left;
  std::size_t widest = 0;
  for (const Option& o : shown) {
    std::string l = o.name;
    if (!o.alias.empty()) l += ", " + o.alias;
    if (!o.value.empty()) l += " " + o.value;
    widest = std::max(widest, l.size());
    left.push_back(l);
  }
  constexpr std::size_t kWidestColumn = 22;
  // Two spaces of indent, the names, two spaces of gap. With names of 22 characters or more the
  // column is 26.
  const std::size_t column = 2 + std::min(widest, kWidestColumn) + 2;
  std::string text = Local(command, command.usage);
  if (!shown.empty()) {
    text += "\n";
    for (std::size_t i = 0; i < shown.size(); ++i) {
      std::string line = "  " + left[i];
      std::size_t from = 0;
      // One turn for each line of the help text. The option's name stands in front of the first
      // line only; later lines start empty and are padded to the same column.
      for (;;) {
        const std::size_t end = shown[i].help.find('\n', from);
        // At least one space must remain before the help. At column 26 a name of 23 characters
        // still shares the line (25 + 1), while one of 24 gets a line to itself.
        if (line.size() + 1 > column) {
          text += line + "\n";
          line.clear();
        }
        line.resize(column, ' ');
        line += shown[i].help.substr(from, end == std::string::npos ? std::string::npos : end - from);
        text += line + "\n";
        line.clear();
        if (end == std::string::npos) break;
        from = end + 1;
      }
    }
  }
  if (!command.epilogue.empty()) text += "\n" + Local(command, command.epilogue);
  return text;
}

}  // namespace

bool RegisterCommand(const Command& command) {
  Registry().push_back(command);
  // The constant result allows a call to initialise a variable at namespace scope, and so to run
  // before main.
  return true;
}

const std::vector<Command>& Commands() { return Registry(); }

// Returns the exit status 2 so that a caller can print and return in one statement; a command with
// another status for failures drops the result.
int Fail(const std::string& what) {
  std::fprintf(stderr, "zentro-tool: %s\n", what.c_str());
  return 2;
}

int Usage(const std::string& command, const std::string& what) {
  const std::string line =
      platform::Arg(platform::translate("zentro-tool", "zentro-tool %1: %2 (see 'zentro-tool %1 --help')"),
                    {command, what});
  std::fprintf(stderr, "%s\n", line.c_str());
  return 2;
}

bool Args::Has(const std::string& name) const {
  // Called only for its check: a misspelt name stops the program instead of reading as "not
  // given".
  DeclaredOption(*command_, name);
  return given_.count(name) != 0;
}

std::string Args::Value(const std::string& name, const std::string& fallback) const {
  DeclaredOption(*command_, name);
  const auto it = given_.find(name);
  // The fallback stands for an option that was not given. One given with an empty value, as in
  // "-o=", yields the empty text.
  return it == given_.end() ? fallback : it->second;
}

// Prints the error itself, so a caller only has to return its exit status.
bool Args::InstallKeys() const {
  std::string error;
  if (!zlink::LoadAndInstallVariantKeys(keysPath_, &error)) {
    Fail(error);
    return false;
  }
  return true;
}

int Args::UsageError(const std::string& what) const { return Usage(command_->name, what); }

// Reads the whole command line before judging it. The first usage error is remembered while the
// loop goes on, so that a later --help still wins; then come the error, the variant, the number of
// positionals and at last the command's own function.
int RunCommand(const Command& command, const std::vector<std::string>& arguments) {
  Args args(command);
  std::map<std::string, std::string> common;  // --variant, --keys
  std::string error;                          // the first usage error
  bool help = false;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // A lone "-" and an empty argument are positionals, and so is everything after "--".
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      args.positionals_.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    if (a == "--help" || a == "-h") {
      help = true;
      continue;
    }
    const std::size_t equals = a.find('=');
    // Without '=' the position is npos and the name is the whole argument. Only the first '='
    // splits: "--keys=a=b" gives the value "a=b".
    const std::string name = a.substr(0, equals);
    const Option* option = FindOption(command, name);
    std::string value;
    if (!option) {
      if (error.empty())
        error = platform::Arg(platform::translate("zentro-tool", "unknown option '%1'"), {a});
      continue;
    }
    if (option->value.empty()) {
      if (equals != std::string::npos && error.empty())
        error = platform::Arg(platform::translate("zentro-tool", "%1 takes no value"), {name});
    } else if (equals != std::string::npos) {
      value = a.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // The next argument is the value whatever it looks like: "--keys --help" names a file
      // "--help" and shows no help.
      value = arguments[++i];
    } else {
      if (error.empty())
        error = platform::Arg(platform::translate("zentro-tool", "%1 needs a value"), {name});
      continue;
    }
    auto& into = IsCommon(option) ? common : args.given_;
    // Repeats are found by main name, so "-o a --output b" counts as given twice. An option
    // without a value may be repeated.
    if (!option->value.empty() && into.count(option->name) && error.empty())
      error = platform::Arg(platform::translate("zentro-tool", "%1 given twice"), {name});
    into[option->name] = value;
  }
  if (help) {
    std::fputs(HelpText(command).c_str(), stdout);
    return 0;
  }
  if (!error.empty()) return Usage(command.name, error);
  if (common.count("--variant") && !zlink::ParseVariant(common["--variant"], &args.variant_))
    return Usage(command.name, platform::translate("zentro-tool", "--variant takes a letter from A to H"));
  // Must come before the next line, where common["--keys"] adds an empty entry if there was none
  // and the map would no longer be empty.
  args.variantOrKeysGiven_ = !common.empty();
  args.keysPath_ = common["--keys"];

  const int count = static_cast<int>(args.positionals_.size());
  const cli::Positionals& wanted = command.positionals;
  if (count < wanted.min || (wanted.max >= 0 && count > wanted.max)) {
    // A command's own wording for a wrong number of arguments goes before the general messages.
    if (!wanted.wrongCount.empty()) return Usage(command.name, Local(command, wanted.wrongCount));
    if (count > wanted.max)
      return Usage(command.name, platform::Arg(platform::translate("zentro-tool", "unexpected argument '%1'"),
                                               {args.positionals_[wanted.max]}));
    return Usage(command.name,
                 platform::Arg(platform::translate("zentro-tool", "expected at least %1 argument(s)"),
                               {std::to_string(wanted.min)}));
  }
  return command.run(args);
}

}  // namespace cli

static void PrintHelp() {
  std::fputs(
      platform::translate("zentro-tool",
                          "usage: zentro-tool COMMAND [OPTIONS] ...\n"
                          "\n"
                          "Updates a GPS speed-camera warning device and prepares its download images.\n"
                          "\n"
                          "Commands:\n")
          .c_str(),
      stdout);
  // Sorted in a copy: the registry stays in order of registration, which depends on how the files'
  // statics are initialised.
  auto commands = cli::Commands();
  std::sort(commands.begin(), commands.end(),
            [](const cli::Command& a, const cli::Command& b) { return a.name < b.name; });
  for (const auto& c : commands) {
    const std::string synopsis = platform::translate(("zentro-tool " + c.name).c_str(), c.synopsis.c_str());
    std::printf("  %-8s %s\n", c.name.c_str(), synopsis.c_str());
  }
  std::fputs(platform::translate("zentro-tool",
                                 "\n"
                                 "Options of every command:\n"
                                 "  --keys FILE     variant keys (default: variants.ini beside the program)\n"
                                 "  --variant A..H  device variant (default: D)\n"
                                 "  --help          help for the command\n"
                                 "\n"
                                 "Exit status: 0 on success, non-zero otherwise.\n")
                 .c_str(),
             stdout);
}

int main(int argc, char** argv) {
  platform::IgnoreSigpipe();
  // Comes before the first text is looked up, as the errors below are already translated.
  platform::TranslateOnDemand(platform::LanguageFromEnvironment());
  std::vector<std::string> args(argv + 1, argv + argc);
  // Ctrl-C, SIGTERM and SIGHUP remove the partly written files of any
  // command first. update sets its handlers itself, first thing, together
  // with a station's stop request.
  if (args.empty() || args[0] != "update") update::RemoveOnEndingSignals();
  if (args.empty())
    return cli::Fail(platform::translate("zentro-tool", "no command given (see 'zentro-tool --help')"));
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp();
    return 0;
  }
  std::string name = args[0];
  // RunCommand expects only what follows the command's name.
  args.erase(args.begin());
  for (const auto& c : cli::Commands()) {
    if (c.name == name) return cli::RunCommand(c, args);
  }
  return cli::Fail(platform::Arg(
      platform::translate("zentro-tool", "unknown command '%1' (see 'zentro-tool --help')"), {name}));
}

// zentro.conf: the settings a site gives zentro, in INI form
//
//   [device]
//   variant = D
//   [history]
//   history_server = host=db.example dbname=zentro
//
// read from the system's file (/etc/zentro/zentro.conf, a conffile of the
// Debian package) and the user's ($XDG_CONFIG_HOME/zentro/zentro.conf, by
// default ~/.config/zentro/zentro.conf); a key the user's file sets wins
// over the system's. A missing file is no setting. A file that is not a
// regular file, is larger than kMaxSettingsFileBytes or does not parse is
// skipped with a problem that names it (and the line); the other file
// still counts. Lines starting with ';' or '#' are comments; section and
// key names are compared without regard to case, values are trimmed.
//
// The files are read when Load is called; nothing is cached.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/text.h"

namespace platform {

constexpr long kMaxSettingsFileBytes = 64 * 1024;
constexpr const char* kSettingsFileName = "zentro.conf";
// Test hook: the path of the system's file in place of
// /etc/zentro/zentro.conf.
constexpr const char* kSystemSettingsVariable = "ZENTRO_SYSTEM_CONF";

struct SettingsFiles {
  std::string system;  // "" : none
  std::string user;    // "" : none
};
// /etc/zentro/zentro.conf (or $ZENTRO_SYSTEM_CONF) and the user's file.
SettingsFiles DefaultSettingsFiles();

class Settings {
 public:
  static Settings Load(const SettingsFiles& files = DefaultSettingsFiles());

  // The value of key in section, the user's file first.
  std::optional<std::string> Get(const std::string& section, const std::string& key) const;
  // Where that value was set ("/etc/zentro/zentro.conf:3"), for messages.
  std::string Origin(const std::string& section, const std::string& key) const;
  // Files that were skipped, each with why.
  const std::vector<Text>& Problems() const { return problems_; }

 private:
  struct Value {
    std::string value;
    std::string origin;
  };
  // Reads one file; false (and a problem) when it was skipped.
  bool Read(const std::string& path, std::map<std::pair<std::string, std::string>, Value>* into);

  std::map<std::pair<std::string, std::string>, Value> values_;
  std::vector<Text> problems_;
};

}  // namespace platform

/*
 * Reads INI settings from the system's and the user's file into one map keyed by section and key,
 * both in lower case. Load passes the files to Read in that order, and Read merges a file's
 * entries only after the whole file has parsed, so a bad line discards that file and leaves the
 * other's values alone. Get and Origin lower their arguments the same way before looking them up.
 */
#include "platform/settings_file.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/input_file.h"
#include "platform/program_folder.h"

namespace platform {

namespace {

// The casts matter because isspace is undefined for negative char values, which bytes above 127
// can be. Text of blanks alone gives an empty string.
std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

Text Problem(const std::string& path, const Text& why) {
  return Text::translate("Settings", "%1 is not used: %2").Arg({Text::Same(path), why});
}

}  // namespace

SettingsFiles DefaultSettingsFiles() {
  SettingsFiles files;
  const char* system = std::getenv(kSystemSettingsVariable);
  // A variable that is set but empty counts as not set.
  files.system = system && *system ? system : std::string("/etc/zentro/") + kSettingsFileName;
  files.user = UserConfigFolder() + "/" + kSettingsFileName;
  return files;
}

bool Settings::Read(const std::string& path, std::map<std::pair<std::string, std::string>, Value>* into) {
  std::string data;
  bool notRegular = false;
  if (!ReadRegularFile(path, kMaxSettingsFileBytes, &data, &notRegular)) {
    // errno must still be the one ReadRegularFile left, so no other call may come between. ENOTDIR
    // means that part of the path is not a folder, which is also treated as no file.
    if (errno == ENOENT || errno == ENOTDIR) return true;  // no file: no setting
    problems_.push_back(Problem(
        path,
        notRegular ? Text::translate("Settings", "not a regular file")
        : errno == EFBIG
            ? Text::translate("Settings", "larger than %1 bytes").Arg({std::to_string(kMaxSettingsFileBytes)})
            : Text::Same(std::strerror(errno))));
    return false;
  }

  // Entries collect here first, so that a file with a bad line contributes nothing, not even the
  // lines before it.
  std::map<std::pair<std::string, std::string>, Value> found;
  std::string section;
  std::size_t pos = 0;
  int line = 0;
  // Left in place, the mark would become part of the first line and a leading [section] would not
  // be recognised.
  if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;  // a byte order mark
  while (pos < data.size()) {
    std::size_t end = data.find('\n', pos);
    // The last line may lack a newline; pos then passes the end and the loop stops.
    if (end == std::string::npos) end = data.size();
    const std::string text = Trim(data.substr(pos, end - pos));
    pos = end + 1;
    ++line;
    if (text.empty() || text[0] == ';' || text[0] == '#') continue;
    auto bad = [&] {
      problems_.push_back(
          Problem(path, Text::translate("Settings", "line %1 is neither [section] nor key = value")
                            .Arg({std::to_string(line)})));
      return false;
    };
    if (text[0] == '[') {
      // At least one character must stand between the brackets, so "[]" is a bad line.
      if (text.back() != ']' || text.size() < 3) return bad();
      section = Lower(Trim(text.substr(1, text.size() - 2)));
      continue;
    }
    // The first '=' splits the line, so "history_server = host=db.example" keeps "host=db.example"
    // as its value.
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return bad();
    const std::string key = Lower(Trim(text.substr(0, eq)));
    if (key.empty()) return bad();
    // A key repeated within a file takes its last value and that line's origin. Keys above the
    // first section header are stored under the section "", and an empty value is stored as such.
    found[{section, key}] = {Trim(text.substr(eq + 1)), path + ":" + std::to_string(line)};
  }
  for (auto& [k, v] : found) (*into)[k] = std::move(v);
  return true;
}

Settings Settings::Load(const SettingsFiles& files) {
  Settings settings;
  // The system's first: the user's file overwrites what it sets.
  if (!files.system.empty()) settings.Read(files.system, &settings.values_);
  if (!files.user.empty()) settings.Read(files.user, &settings.values_);
  return settings;
}

std::optional<std::string> Settings::Get(const std::string& section, const std::string& key) const {
  auto it = values_.find({Lower(section), Lower(key)});
  // nullopt means that the key is not set; a key set to nothing gives an empty string instead.
  if (it == values_.end()) return std::nullopt;
  return it->second.value;
}

std::string Settings::Origin(const std::string& section, const std::string& key) const {
  auto it = values_.find({Lower(section), Lower(key)});
  return it == values_.end() ? std::string() : it->second.origin;
}

}  // namespace platform

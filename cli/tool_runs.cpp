/*
 * Adds wave files to a voice run and brings the engines' messages into a form fit for reporting.
 * AddWaveList checks each entry, passes the message of a refused one through OneLineMessage, and
 * warns about the rates of those accepted. HeaderGenReason stands alone and keeps its lines apart.
 */
#include "cli/tool_runs.h"

#include <cstdint>

#include "tools/wave_info.h"

namespace cli {

bool AddWaveList(const std::vector<WaveEntry>& waves, voice::VoiceRunInput* run,
                 std::vector<WaveRefusal>* refusals, std::vector<std::string>* warnings) {
  CWaveInfo info("");
  // Starts empty while run->wavePaths is the caller's, so the two line up by index only when the
  // run comes in without waves.
  std::vector<std::int32_t> rates;
  for (std::size_t i = 0; i < waves.size(); ++i) {
    WaveRow row;
    std::string message;
    if (CheckWaveForList(info, waves[i].path, &row, &message) != WaveAdd::kAdded) {
      refusals->push_back({i, OneLineMessage(message)});
      continue;
    }
    run->wavePaths.push_back(row.path);
    run->freqs.push_back(std::to_string(row.rate));
    run->nbits.push_back(waves[i].bits);
    rates.push_back(row.rate);
  }
  *warnings = WaveRateWarnings(run->wavePaths, rates);
  return refusals->empty();
}

std::string OneLineMessage(const std::string& text) {
  std::string s = text;
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\n') {
      out += s[i];
      continue;
    }
    while (i + 1 < s.size() && (s[i + 1] == '\n' || s[i + 1] == ' ')) ++i;
    // "Error\nfile" becomes "Error: file", while "Size:\n 4" becomes "Size: 4", as the colon is no
    // letter or digit.
    const char before = out.empty() ? ' ' : out.back();
    const bool word = (before >= '0' && before <= '9') || (before >= 'a' && before <= 'z') ||
                      (before >= 'A' && before <= 'Z');
    out += word ? ": " : " ";
  }
  return out;
}

std::string HeaderGenReason(const std::string& text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t start = line.find_first_not_of(" >");
    if (start == std::string::npos) continue;
    out += (out.empty() ? "" : "\n") + line.substr(start);
  }
  return out;
}

}  // namespace cli

// What the image making commands share with zentro-tool release (which
// runs the same engines from a manifest): the voice tool's list checks,
// and the one-line forms of the engines' messages.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/voice_data.h"

namespace cli {

// A wave file for the voice image, and its bits a sample ("4" or "3").
struct WaveEntry {
  std::string path;
  std::string bits;
};
// A file the list refused: its index among the entries and why (one line).
struct WaveRefusal {
  std::size_t index;
  std::string text;
};
// The voice tool's list checks of every entry (CheckWaveForList, as adding
// it to the dialog's list), the files that pass appended to the run's
// paths, rates and bits; then WaveRateWarnings of the list. False when a
// file was refused (*refusals says which).
bool AddWaveList(const std::vector<WaveEntry>& waves, voice::VoiceRunInput* run,
                 std::vector<WaveRefusal>* refusals, std::vector<std::string>* warnings);

// A message of the run as one line: line breaks become ": " after a word
// and " " after punctuation; trailing ones are dropped.
std::string OneLineMessage(const std::string& text);

// A report text without its line ends and the " >> " lead of each line
// (a stop and the line that says why), its lines joined by line feeds.
std::string HeaderGenReason(const std::string& text);

}  // namespace cli

// The identities the history gives: a run's id (a random UUID, made when
// the run starts) and the station's (made once, kept in the state folder
// beside the history file), so that the runs of many stations can be kept
// together on a history server.
#pragma once

#include <string>

#include "platform/text.h"

namespace history {

// A new random (version 4) UUID, lower-case: "1b4e28ba-2fa1-41d2-883f-0016d3cca427".
std::string NewUuid();
// Whether text is a UUID in that form.
bool IsUuid(const std::string& text);

// The station's id, kept in folder/station-id (made with mode 0600 the
// first time; a file that holds no UUID is replaced). "" and *why when the
// file cannot be read or made.
std::string StationId(const std::string& folder, platform::Text* why = nullptr);

}  // namespace history

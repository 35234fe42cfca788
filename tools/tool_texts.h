// Texts the picture and voice tools share: the start address typed in a
// tool's "Address" edit (or given to imggen and voxgen), and the message for
// a file of a run that cannot be created or opened.
#pragma once

#include <cstdint>
#include <string>

// "Tmp File could not be opened !\n"
extern const char* const kTextTmpFileOpen;

// The start address text: hexadecimal, at most 8 digits, an optional 0x,
// blanks around it. False for anything else (an empty text, "0x" alone or
// digits followed by anything but blanks included), so a mistyped address
// is refused instead of being cut where the digits end.
bool ParseHexAddress(const std::string& text, std::uint32_t* value);

// Texts the picture and voice tools share: the start address typed in a
// tool's "Address" edit (or given to imggen and voxgen), its check for NAND
// flash, and the message for a file of a run that cannot be created or
// opened.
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

// With NAND flash both tools store the start address as its 512-byte page
// number: an address inside a page would silently become the page's start.
// "" for an address that starts a page; else the refusal, which names the
// start of that page and of the next one ("The NAND start address 0x10100
// is not a multiple of 512 (the page size): use 0x10000 or 0x10200.").
std::string NandStartRefusal(std::uint32_t start);

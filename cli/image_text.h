// Helpers shared by the image and package commands of zentro-tool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text.h"

namespace update {
struct DownloadHeader;
}

namespace cli {

enum class ImageTextResult { kListed, kRejected, kUnreadable };

// Reads the first 15 bytes of a file as the update run does and gives the
// lines it would list ("-> port: USB", ...), or in *reason why it would
// not send the file ("short (fewer than 15 bytes)", "no '$' marker",
// "image cut short: ..." with both sizes) or why the file could not be
// read, in both forms (--json writes it as written). header, when given,
// gets the decoded header of a listed image.
ImageTextResult DescribeImageFile(const std::string& path, std::vector<std::string>* lines,
                                  platform::Text* reason, update::DownloadHeader* header = nullptr);

// The folder the dump commands write into: made when missing (not its
// parents). False with the one-line error (in the user's language) in
// *error when it cannot be made or is not a folder.
bool MakeOutputFolder(const std::string& dir, std::string* error);

// Parses a 32-bit unsigned number, decimal or 0x hexadecimal.
bool ParseAddress(const std::string& text, unsigned* value);

// The serial line's speed of send and update: 115200 bit/s unless --baud
// gives another speed the line can be set to (ParseBaud: decimal bit/s).
constexpr unsigned kDefaultBaud = 115200;
bool ParseBaud(const std::string& text, std::uint32_t* baud);

// The values of --port usb|uart and --flash serial|nand of the image
// making commands (either in upper case too): *uart, *nand true for the
// second. False for anything else.
bool ParsePortName(const std::string& text, bool* uart);
bool ParseFlashName(const std::string& text, bool* nand);

}  // namespace cli

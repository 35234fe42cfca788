// Helpers shared by the image and package commands of zentro-tool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace update {
struct DownloadHeader;
}

namespace cli {

// The arguments left after a command has taken its options: "--" ends the
// options; any other argument starting with '-' (except "-" itself) is an
// unknown option, reported as a usage error (then false is returned).
bool TakePositionals(const std::string& command, const std::vector<std::string>& args,
                     std::vector<std::string>* positionals);

enum class ImageTextResult { kListed, kRejected, kUnreadable };

// Reads the first 15 bytes of a file as the update run does and gives the
// lines it would list ("-> port: USB", ...), or in *reason why it would
// not send the file ("short (fewer than 15 bytes)", "no '$' marker") or
// why the file could not be read. header, when given, gets the decoded
// header of a listed image.
ImageTextResult DescribeImageFile(const std::string& path, std::vector<std::string>* lines,
                                  std::string* reason, update::DownloadHeader* header = nullptr);

// Parses a 32-bit unsigned number, decimal or 0x hexadecimal.
bool ParseAddress(const std::string& text, unsigned* value);

// The serial line's speed of send and update: 115200 bit/s unless --baud
// gives another speed the line can be set to (ParseBaud: decimal bit/s).
constexpr unsigned kDefaultBaud = 115200;
bool ParseBaud(const std::string& text, std::uint32_t* baud);

}  // namespace cli

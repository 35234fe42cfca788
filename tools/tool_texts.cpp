/*
 * Turns a typed hexadecimal start address into a number and words the refusal of one that does not
 * start a NAND page; neither function keeps state or shows a message.
 */
#include "tools/tool_texts.h"

#include <cstdio>

#include "platform/text.h"
#include "update/download_image.h"

const char* const kTextTmpFileOpen = "Tmp File could not be opened !\n";

// Narrows [b, e) to the digits without copying the text; *value is written only on success.
bool ParseHexAddress(const std::string& text, std::uint32_t* value) {
  std::string::size_type b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  if (e - b > 2 && text[b] == '0' && (text[b + 1] == 'x' || text[b + 1] == 'X')) b += 2;
  // Leading zeros count towards the eight digits, which exactly fill 32 bits, so the shifts below
  // lose nothing.
  if (b == e || e - b > 8) return false;
  std::uint32_t v = 0;
  for (auto i = b; i < e; ++i) {
    const char c = text[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  *value = v;
  return true;
}

std::string NandStartRefusal(std::uint32_t start) {
  constexpr std::uint32_t kPage = update::NAND_PAGE_SIZE;
  if (start % kPage == 0) return {};
  auto hex = [](std::uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
    return std::string(text);
  };
  // Rounds down by integer division; 64 bits keep below + kPage from wrapping to 0 in the last
  // page (0xFFFFFE00 + 0x200).
  const std::uint64_t below = start / kPage * kPage;
  return platform::Arg(platform::translate("ToolTexts",
                                           "The NAND start address %1 is not a multiple of %2 (the page "
                                           "size): use %3 or %4."),
                       {hex(start), std::to_string(kPage), hex(below), hex(below + kPage)});
}

// The start address text of the picture and voice tools.
#include "tools/tool_texts.h"

#include <gtest/gtest.h>

namespace {

TEST(ToolTexts, StartAddressIsWholeHexadecimalText) {
  struct Case {
    const char* text;
    bool ok;
    std::uint32_t value;
  } cases[] = {
      {"0", true, 0},
      {"1000", true, 0x1000},
      {"0x10000", true, 0x10000},
      {" 0X1F", true, 0x1F},
      {" 1a2B\t", true, 0x1A2B},
      {"FFFFFFFF", true, 0xFFFFFFFF},
      {"0x0000FFFF", true, 0xFFFF},  // 0x and 8 digits
      {"", false, 0},
      {"   ", false, 0},
      {"0x", false, 0},
      {"ZZ", false, 0},
      {"-1", false, 0},
      {"1000ZZ", false, 0},  // not cut where the digits end
      {"12G", false, 0},
      {"10 00", false, 0},
      {"100000000", false, 0},  // 9 digits
      {"000000001", false, 0},
  };
  for (const Case& c : cases) {
    std::uint32_t v = 12345;
    EXPECT_EQ(ParseHexAddress(c.text, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 12345u) << c.text;
  }
}

}  // namespace

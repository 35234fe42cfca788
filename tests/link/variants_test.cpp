/*
 * Checks how variant keys are loaded and selected, and the host's handshake arithmetic. A random
 * key file is written to a temporary folder and loaded; selecting a variant then fills the global
 * reference and answer buffers that the checks read. A second test breaks the file one line at a
 * time and examines the error text. The last runs the codec on known vectors and needs no key
 * file.
 */
#include "link/variants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "link/handshake_codec.h"
#include "support/files.h"
#include "support/handshake_vectors.h"
#include "support/variant_keys.h"

namespace zlink {
namespace {

using KeyText = testsupport::RandomVariantKeys;
using testsupport::WriteText;

TEST(VariantKeys, LoadsAndSelectsByTheVariantTable) {
  testsupport::TempDir dir;
  const KeyText keys(1);
  // Both line endings must load. The checks below run after the CRLF pass, so they also cover a
  // file with carriage returns.
  for (const char* eol : {"\n", "\r\n"}) {
    ASSERT_TRUE(WriteText(dir / "variants.ini", keys.Text(eol)));
    std::string error;
    ASSERT_TRUE(LoadAndInstallVariantKeys(dir / "variants.ini", &error)) << error;
  }
  EXPECT_EQ(InstalledVariantKeys().table[0], std::stoi(keys.tableHex.substr(0, 2), nullptr, 16));
  // Two hex digits make one byte, so entry 255 starts at digit 510 of the 512.
  EXPECT_EQ(InstalledVariantKeys().table[255], std::stoi(keys.tableHex.substr(510, 2), nullptr, 16));
  // Variant: reference string, answer string (1-based).
  const int table[8][2] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {1, 2}, {1, 2}, {1, 2}, {1, 2}};
  for (unsigned v = 0; v < 8; ++v) {
    SCOPED_TRACE("variant " + std::to_string(v));
    SelectVariantIdentity(v);
    // The table counts strings from 1 and ids from 0: variant 2 has {5, 6} and so ids[4] and
    // ids[5]. A string is 15 characters, with a zero in byte 15 of the buffer.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_abRefIdentity), 15), keys.ids[table[v][0] - 1]);
    EXPECT_EQ(g_abRefIdentity[15], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_abAnswerIdentity), 15), keys.ids[table[v][1] - 1]);
    EXPECT_EQ(g_abAnswerIdentity[15], 0);
  }
  // F uses A's strings.
  SelectVariantIdentity(5);
  std::uint8_t f[16];
  std::memcpy(f, g_abRefIdentity, 16);
  SelectVariantIdentity(0);
  EXPECT_EQ(std::memcmp(f, g_abRefIdentity, 16), 0);
  // An index above 7 leaves both buffers as they were.
  SelectVariantIdentity(2);
  std::uint8_t ref[16], ans[16];
  std::memcpy(ref, g_abRefIdentity, 16);
  std::memcpy(ans, g_abAnswerIdentity, 16);
  // 8 is the first index past the eight variants, and 0xFFFFFFFF is what -1 becomes as unsigned.
  for (unsigned bad : {8u, 100u, 0xFFFFFFFFu}) {
    SelectVariantIdentity(bad);
    EXPECT_EQ(std::memcmp(ref, g_abRefIdentity, 16), 0);
    EXPECT_EQ(std::memcmp(ans, g_abAnswerIdentity, 16), 0);
  }
  int index = -1;
  EXPECT_TRUE(ParseVariant("f", &index));
  EXPECT_EQ(index, 5);
  EXPECT_FALSE(ParseVariant("I", &index));
  EXPECT_FALSE(ParseVariant("AB", &index));
  for (int v = 0; v < 8; ++v) EXPECT_EQ(VariantIndexFromLetter(VariantLetter(v)[0]), v);
  EXPECT_EQ(VariantLetter(3), "D");
  // Still 3 although the last valid selection was 2: selecting the strings does not store the
  // variant here.
  EXPECT_EQ(g_nDeviceVariant, 3);
}

TEST(VariantKeys, MalformedFilesNameFileAndLineButNoValue) {
  testsupport::TempDir dir;
  const KeyText keys(2);
  // lines: 0 comment, 1 [identities], 2..9 ids 1..8, 10 blank, 11 [handshake], 12 table
  struct Case {
    const char* what;
    int line;          // 0-based line to replace, -1 to drop the table line
    std::string text;  // replacement
    int reportedLine;  // 1-based line in the message
  };
  // Valid in form but different from identity 1, so the message about the duplicate can be
  // searched for the rejected value too.
  const std::string secretish = "Z" + keys.ids[0].substr(1);
  const Case cases[] = {
      {"identity too short", 2, "1=" + keys.ids[0].substr(0, 14), 3},
      {"identity too long", 3, "2=" + keys.ids[1] + "x", 4},
      {"space in identity", 4, "3=" + keys.ids[2].substr(0, 7) + " " + keys.ids[2].substr(8), 5},
      {"non-ASCII identity", 5, "4=" + keys.ids[3].substr(0, 13) + "\xc3\xa9", 6},
      {"identity number 9", 6, "9=" + keys.ids[4], 7},
      {"identity given twice", 7, "1=" + secretish, 8},
      {"no equals sign", 8, keys.ids[6], 9},
      {"short table", 12, "table=" + keys.tableHex.substr(0, 510), 13},
      {"non-hex table", 12, "table=" + keys.tableHex.substr(0, 511) + "g", 13},
      {"unknown section", 11, "[secrets]", 12},
      {"broken section header", 11, "[handshake", 12},
      {"other key in handshake", 12, "tab=" + keys.tableHex, 13},
      {"key outside a section", 0, "1=" + keys.ids[0], 1},
      {"identity 8 missing", 9, "; gone", 13},
      {"table missing", 12, "; gone", 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KeyText broken = keys;
    broken.lines[c.line] = c.text;
    const std::string path = dir / "variants.ini";
    ASSERT_TRUE(WriteText(path, broken.Text()));
    VariantKeys out;
    std::string error;
    EXPECT_FALSE(LoadVariantKeys(path, &out, &error));
    EXPECT_EQ(error.rfind(path + ":" + std::to_string(c.reportedLine) + ": ", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    // Six characters are enough to catch a message that quotes only part of a value.
    for (const auto& id : keys.ids) EXPECT_EQ(error.find(id.substr(0, 6)), std::string::npos) << error;
    EXPECT_EQ(error.find(keys.tableHex.substr(0, 8)), std::string::npos) << error;
    EXPECT_EQ(error.find(secretish.substr(0, 6)), std::string::npos) << error;
  }
  std::string error;
  VariantKeys out;
  EXPECT_FALSE(LoadVariantKeys(dir / "missing.ini", &out, &error));
  EXPECT_EQ(error.rfind(dir / "missing.ini", 0), 0u) << error;
}

// The host's side against the known answers: the device's reply decodes to
// the reference identity only with the right seed, and the answer built in
// the request buffer has the worked-out bytes 0 to 15 and the request's own
// bytes 16 to 63.
TEST(HandshakeCodec, HostSideGivesTheKnownAnswers) {
  const Table table = testsupport::HandshakeVectorTable();
  const std::string reference(testsupport::kVectorReference, 16);
  for (const auto& v : testsupport::HandshakeVectors()) {
    SCOPED_TRACE("s = " + std::to_string(v.s));
    // DecodeReply works in place, so the reply is copied afresh before each seed.
    std::uint8_t reply[16];
    std::memcpy(reply, v.reply.data(), 16);
    DecodeReply(reply, table, v.s);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply), 16), reference);
    // The neighbours are computed as int and cast back to a byte: below seed 0 comes 255, above
    // seed 255 comes 0.
    for (int other : {v.s - 1, v.s + 1}) {
      std::memcpy(reply, v.reply.data(), 16);
      DecodeReply(reply, table, static_cast<std::uint8_t>(other));
      EXPECT_NE(std::string(reinterpret_cast<const char*>(reply), 16), reference) << other;
    }

    const auto request = testsupport::HandshakeVectorRequest(v.s);
    auto answer = request;
    // The answer identity replaces the first 16 bytes of the request, and EncodeAnswer then
    // encodes them in place.
    std::memcpy(answer.data(), testsupport::kVectorAnswerIdentity, 16);
    EncodeAnswer(answer.data(), table, v.s);
    EXPECT_TRUE(std::equal(v.answer.begin(), v.answer.end(), answer.begin()));
    EXPECT_TRUE(std::equal(request.begin() + 16, request.end(), answer.begin() + 16));
  }
}

}  // namespace
}  // namespace zlink

/*
 * Parses the ini text that supplies eight identities and a table, keeps one installed copy for the
 * process, and picks out the two identities that belong to a variant index.
 * LoadAndInstallVariantKeys parses into a local object and installs it only when it is complete;
 * otherwise it stores the reason, which MissingKeysText appends later. Keys have to be installed
 * before SelectVariantIdentity runs, because it copies what is installed at that moment and a
 * later install does not refill its buffers.
 */
#include "link/variants.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <sstream>

#include "platform/input_file.h"
#include "platform/program_folder.h"

// SelectVariantIdentity works from its argument, so storing a new value here leaves the two
// buffers below as they were.
std::int32_t g_nDeviceVariant = 3;
std::uint8_t g_abRefIdentity[zlink::kIdentitySize];
std::uint8_t g_abAnswerIdentity[zlink::kIdentitySize];

namespace zlink {

using platform::Text;

const char* const kTextKeysMissing =
    QT_TRANSLATE_NOOP("VariantKeys", "缺少加密密钥（variants.ini），无法更新！");

namespace {

std::mutex g_mu;
bool g_have = false;
VariantKeys g_keys;
Text g_problem;  // why the last load failed

// Text made of white space alone gives an empty string. The casts are needed because isspace is
// undefined for negative char values.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

Text TooLarge() {
  return Text::translate("VariantKeys", "the variant key file is larger than %1 bytes")
      .Arg({std::to_string(kMaxVariantKeysFileSize)});
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool LoadVariantKeys(const std::string& path, VariantKeys* keys, std::string* error) {
  Text why;
  // The type of &why selects the Text overload, so this is not a recursive call.
  const bool ok = LoadVariantKeys(path, keys, &why);
  if (!ok && error) *error = why.local;
  return ok;
}

bool LoadVariantKeys(const std::string& path, VariantKeys* keys, Text* error) {
  // "FILE:LINE: what", as tools name a place in a file.
  auto fail = [&](int line, const Text& what) {
    if (error) *error = Text::Same(line > 0 ? path + ":" + std::to_string(line) + ": " : path + ": ") + what;
    return false;
  };
  // A regular file of modest size only: the open never waits (a FIFO), and
  // /dev/zero or a huge file is not read into memory.
  std::string content;
  bool notRegular = false;
  if (!platform::ReadRegularFile(path, kMaxVariantKeysFileSize, &content, &notRegular)) {
    // Tested before errno, since this case also sets errno (EISDIR or EINVAL) and has its own
    // message.
    if (notRegular)
      return fail(0, Text::translate("VariantKeys", "the variant key file is not a regular file"));
    if (errno == EFBIG) return fail(0, TooLarge());
    return fail(0, Text::translate("VariantKeys", "cannot open the variant key file"));
  }
  std::istringstream in(content);

  // Filled apart from *keys, so that a failure halfway leaves the caller's object untouched.
  VariantKeys out;
  bool haveId[kVariantCount] = {};
  bool haveTable = false;
  enum { kNone, kIdentities, kHandshake, kOther } section = kNone;
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    // Identities are cut from raw, so a CR left by a CRLF file would count as a 16th character.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::string line = Trim(raw);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[') {
      // A lone "[" fails here too, so the line has at least two characters and size() - 2 below
      // cannot wrap.
      if (line.back() != ']') return fail(lineNo, Text::translate("VariantKeys", "malformed section header"));
      std::string name = Trim(line.substr(1, line.size() - 2));
      section = name == "identities" ? kIdentities : name == "handshake" ? kHandshake : kOther;
      if (section == kOther) return fail(lineNo, Text::translate("VariantKeys", "unknown section"));
      continue;
    }
    // This position is valid in the trimmed line only, so the identity branch searches raw again:
    // in "  1=x" eq is 1, but raw has the '=' at 3.
    auto eq = line.find('=');
    if (eq == std::string::npos) return fail(lineNo, Text::translate("VariantKeys", "expected key=value"));
    std::string key = Trim(line.substr(0, eq));
    if (section == kIdentities) {
      // The value is taken as written: everything after '=' on the raw line.
      std::string value = raw.substr(raw.find('=') + 1);
      if (key.size() != 1 || key[0] < '1' || key[0] > '8')
        return fail(lineNo, Text::translate("VariantKeys", "identity keys are 1 to 8"));
      int k = key[0] - '1';
      if (haveId[k]) return fail(lineNo, Text::translate("VariantKeys", "identity given twice"));
      // Blanks around the value are counted as well. Fifteen characters leave the last of the 16
      // bytes for the terminator.
      if (value.size() != 15)
        return fail(lineNo, Text::translate("VariantKeys", "an identity must be exactly 15 characters"));
      for (char c : value) {
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E)
          return fail(lineNo,
                      Text::translate("VariantKeys",
                                      "an identity holds printable ASCII characters 0x21 to 0x7E only"));
      }
      std::memcpy(out.identities[k].data(), value.data(), 15);
      out.identities[k][15] = 0;
      haveId[k] = true;
    } else if (section == kHandshake) {
      if (key != "table")
        return fail(lineNo, Text::translate("VariantKeys", "the handshake section holds table= only"));
      // Trimmed, unlike an identity, since blanks are no part of the digits. A repeated table=
      // line replaces the earlier one.
      std::string value = Trim(line.substr(eq + 1));
      if (value.size() != 2 * kTableSize)
        return fail(lineNo, Text::translate("VariantKeys", "the table must be 512 hexadecimal digits"));
      for (int i = 0; i < kTableSize; ++i) {
        int hi = HexValue(value[2 * i]), lo = HexValue(value[2 * i + 1]);
        if (hi < 0 || lo < 0)
          return fail(lineNo, Text::translate("VariantKeys", "the table must be 512 hexadecimal digits"));
        // "3f" gives hi 3 and lo 15, so 3 * 16 + 15 = 63.
        out.table[i] = static_cast<std::uint8_t>(hi * 16 + lo);
      }
      haveTable = true;
    } else {
      // Reached only before the first header, because an unknown section has already returned.
      return fail(lineNo, Text::translate("VariantKeys", "key outside a section"));
    }
  }
  // What is missing shows only at the end, so the message carries the number of the last line
  // read, or none for an empty file.
  for (int k = 0; k < kVariantCount; ++k) {
    if (!haveId[k])
      return fail(lineNo,
                  Text::translate("VariantKeys", "identity %1 is missing").Arg({std::to_string(k + 1)}));
  }
  if (!haveTable) return fail(lineNo, Text::translate("VariantKeys", "the handshake table is missing"));
  *keys = out;
  return true;
}

void InstallVariantKeys(const VariantKeys& keys) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_keys = keys;
  g_have = true;
}

void UninstallVariantKeys() {
  std::lock_guard<std::mutex> lock(g_mu);
  g_keys = VariantKeys{};
  g_have = false;
}

bool HaveVariantKeys() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_have;
}

// Refers to the shared object itself, so a later install or uninstall shows through a reference
// the caller has kept.
const VariantKeys& InstalledVariantKeys() { return g_keys; }

std::string DefaultVariantKeysPath() { return platform::ProgramFolder() + "variants.ini"; }

bool LoadAndInstallVariantKeys(const std::string& path, std::string* error) {
  VariantKeys keys;
  Text why;
  // A failure changes only g_problem; keys installed earlier stay in use.
  if (!LoadVariantKeys(path.empty() ? DefaultVariantKeysPath() : path, &keys, &why)) {
    {
      std::lock_guard<std::mutex> lock(g_mu);
      g_problem = why;
    }
    if (error) *error = why.local;
    return false;
  }
  InstallVariantKeys(keys);
  return true;
}

Text MissingKeysText() {
  Text text = Text::Marked("VariantKeys", kTextKeysMissing);
  std::lock_guard<std::mutex> lock(g_mu);
  // A later successful load does not clear g_problem, so g_have decides whether the reason is
  // still shown.
  if (!g_have && !g_problem.empty()) text += Text::Same("\n") + g_problem;
  return text;
}

int VariantIndexFromLetter(char letter) {
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  return c >= 'A' && c <= 'H' ? c - 'A' : -1;
}

// The mask keeps the result in A to H: 9 gives "B" and -1 gives "H".
std::string VariantLetter(int index) { return std::string(1, static_cast<char>('A' + (index & 7))); }

bool ParseVariant(const std::string& text, int* index) {
  if (text.size() != 1) return false;
  int v = VariantIndexFromLetter(text[0]);
  if (v < 0) return false;
  *index = v;
  return true;
}

// Indexes 4 to 7 share string 1 with index 0. An index out of range gives 0, which is no valid
// string number.
int ReferenceStringNumber(unsigned index) {
  static const int kRef[kVariantCount] = {1, 3, 5, 7, 1, 1, 1, 1};
  return index < kVariantCount ? kRef[index] : 0;
}

// In each column this is the reference number plus one, so the two tables must be changed
// together.
int AnswerStringNumber(unsigned index) {
  static const int kAns[kVariantCount] = {2, 4, 6, 8, 2, 2, 2, 2};
  return index < kVariantCount ? kAns[index] : 0;
}

}  // namespace zlink

void SelectVariantIdentity(unsigned index) {
  // Beyond 7 the string numbers are 0, and the subtraction below would index before the array.
  if (index > 7) return;
  const auto& keys = zlink::InstalledVariantKeys();
  // String numbers count from 1 and the array from 0: index 3 has strings 7 and 8, so it copies
  // identities[6] and identities[7].
  std::memcpy(g_abRefIdentity, keys.identities[zlink::ReferenceStringNumber(index) - 1].data(),
              zlink::kIdentitySize);
  std::memcpy(g_abAnswerIdentity, keys.identities[zlink::AnswerStringNumber(index) - 1].data(),
              zlink::kIdentitySize);
}

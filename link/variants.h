// Device variants: the eight identity strings and the handshake scramble
// table, read from variants.ini (never compiled in, never printed), the
// process-wide device variant index and the two identity buffers that
// SelectVariantIdentity fills.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/text.h"

namespace zlink {

constexpr int kVariantCount = 8;
constexpr int kIdentitySize = 16;  // 15 characters and a zero byte
constexpr int kTableSize = 256;

struct VariantKeys {
  // identities[k] is string k+1 of the file, zero-terminated.
  std::array<std::array<std::uint8_t, kIdentitySize>, kVariantCount> identities{};
  std::array<std::uint8_t, kTableSize> table{};
};

// A variants.ini is a regular file of at most this many bytes.
constexpr long kMaxVariantKeysFileSize = 64 * 1024;

// Parses a variants.ini. On failure returns false and sets *error to a
// one-line message naming the file and the line (never a value); the
// std::string form gets it in the user's language.
bool LoadVariantKeys(const std::string& path, VariantKeys* keys, platform::Text* error);
bool LoadVariantKeys(const std::string& path, VariantKeys* keys, std::string* error);

// The keys the process uses. Installed once at start (from the program
// folder's variants.ini or a file named on the command line).
void InstallVariantKeys(const VariantKeys& keys);
// Drops the installed keys (the process is then as after a failed load).
void UninstallVariantKeys();
bool HaveVariantKeys();
const VariantKeys& InstalledVariantKeys();
// Loads path (default: program folder + "variants.ini") and installs it.
// A failure is remembered for MissingKeysText; *error gets it in the
// user's language.
bool LoadAndInstallVariantKeys(const std::string& path, std::string* error);
// What the update, the unpacking and the handshake say when they need the
// keys and none are installed: kTextKeysMissing, then the line of the last
// failed load (the file and the line) when there was one.
extern const char* const kTextKeysMissing;  // "缺少加密密钥（variants.ini），无法更新！"
platform::Text MissingKeysText();
std::string DefaultVariantKeysPath();

// 'A'..'H' (either case) -> 0..7; -1 otherwise.
int VariantIndexFromLetter(char letter);
// 0..7 -> "A".."H" (the index is taken modulo 8).
std::string VariantLetter(int index);
// Parses "A".."H"; false otherwise.
bool ParseVariant(const std::string& text, int* index);

// Reference and answer identity string numbers (1-based) of a variant.
int ReferenceStringNumber(unsigned index);
int AnswerStringNumber(unsigned index);

}  // namespace zlink

// Process-wide device variant index: 0..7 for A..H, 3 (D) after start.
extern std::int32_t g_nDeviceVariant;
// Filled by SelectVariantIdentity.
extern std::uint8_t g_abRefIdentity[zlink::kIdentitySize];
extern std::uint8_t g_abAnswerIdentity[zlink::kIdentitySize];

// Copies the variant's reference and answer identities into the buffers
// above; an index above 7 leaves both unchanged.
void SelectVariantIdentity(unsigned index);

#include "platform/json_text.h"

namespace platform {

namespace {

// The size of cp picks one to four bytes; each byte after the first carries six bits. U+20AC
// becomes E2 82 AC.
void AppendUtf8(unsigned cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Moves *p past the digits it reads, even when it then meets a bad one; *cp is set only on
// success.
bool Hex4(const char** p, const char* end, unsigned* cp) {
  if (end - *p < 4) return false;
  unsigned v = 0;
  for (int i = 0; i < 4; ++i) {
    const char h = *(*p)++;
    v <<= 4;
    if (h >= '0' && h <= '9') {
      v |= static_cast<unsigned>(h - '0');
    } else if (h >= 'a' && h <= 'f') {
      v |= static_cast<unsigned>(h - 'a' + 10);
    } else if (h >= 'A' && h <= 'F') {
      v |= static_cast<unsigned>(h - 'A' + 10);
    } else {
      return false;
    }
  }
  *cp = v;
  return true;
}

// The length of the valid UTF-8 sequence at s[0..n), 0 when there is none.
std::size_t Utf8Length(const unsigned char* s, std::size_t n) {
  const unsigned char c = s[0];
  std::size_t length = 0;
  // C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
  }
  if (length == 0 || length > n) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((s[k] & 0xC0) != 0x80) return 0;
  // After E0 a low second byte would be an overlong form, and after ED a high one would encode a
  // surrogate.
  if (length == 3 && ((c == 0xE0 && s[1] < 0xA0) || (c == 0xED && s[1] >= 0xA0))) return 0;
  // Likewise F0 would be overlong, and F4 would pass U+10FFFF, the last code point.
  if (length == 4 && ((c == 0xF0 && s[1] < 0x90) || (c == 0xF4 && s[1] >= 0x90))) return 0;
  return length;
}

}  // namespace

void AppendJsonString(std::string_view text, std::string* out, bool validUtf8) {
  static const char kHex[] = "0123456789abcdef";
  out->push_back('"');
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    if (c == '"' || c == '\\') {
      out->push_back('\\');
      out->push_back(static_cast<char>(c));
      ++i;
    } else if (c == 0 && validUtf8) {
      out->append("\\ufffd");
      ++i;
    } else if (c < 0x20) {
      out->append("\\u00");
      out->push_back(kHex[c >> 4]);
      out->push_back(kHex[c & 15]);
      ++i;
    } else if (c < 0x80 || !validUtf8) {
      out->push_back(static_cast<char>(c));
      ++i;
    } else if (const std::size_t length = Utf8Length(s + i, n - i); length > 0) {
      out->append(text.substr(i, length));
      i += length;
    } else {
      // Only one byte is replaced, so a valid sequence starting at the next byte is still kept.
      out->append("\\ufffd");
      ++i;
    }
  }
  out->push_back('"');
}

// Works on a copy of the position, so a failure leaves *p where it was, though *out may already
// hold the part decoded so far.
bool ReadJsonString(const char** p, const char* end, std::string* out) {
  const char* at = *p;
  while (at < end && (*at == ' ' || *at == '\n' || *at == '\t' || *at == '\r')) ++at;
  if (at >= end || *at != '"') return false;
  ++at;
  for (;;) {
    const char* run = at;
    while (at < end && *at != '"' && *at != '\\') ++at;
    out->append(run, static_cast<std::size_t>(at - run));
    if (at >= end) return false;
    if (*at++ == '"') break;
    if (at >= end) return false;
    const char e = *at++;
    switch (e) {
      case '"':
      case '\\':
      case '/': out->push_back(e); break;
      case 'n': out->push_back('\n'); break;
      case 'r': out->push_back('\r'); break;
      case 't': out->push_back('\t'); break;
      case 'b': out->push_back('\b'); break;
      case 'f': out->push_back('\f'); break;
      case 'u': {
        unsigned cp = 0;
        if (!Hex4(&at, end, &cp)) return false;
        // Characters above U+FFFF come as two escapes, and six more characters are needed for the
        // second. D83D then DE00 gives 10000 + (3D << 10) + 200 = 1F600, all in hexadecimal.
        if (cp >= 0xD800 && cp < 0xDC00 && end - at >= 6 && at[0] == '\\' && at[1] == 'u') {
          at += 2;
          unsigned low = 0;
          if (!Hex4(&at, end, &low) || low < 0xDC00 || low > 0xDFFF) return false;
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(cp, out);
        break;
      }
      default: return false;
    }
  }
  *p = at;
  return true;
}

}  // namespace platform

/*
 * Converts whole strings between the two encodings by way of Unicode code points. One direction
 * looks each byte or byte pair up in direct-index tables and encodes the result; the other decodes
 * one scalar at a time and binary-searches the sorted reverse table. Both build their result in a
 * local string and move it out only after the last character, so a failed call leaves the caller's
 * string untouched.
 */
#include "platform/dos/cp932.h"

#include <algorithm>
#include <cstdint>

#include "platform/dos/cp932_table.h"

namespace {

void AppendUtf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | (cp >> 6));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xE0 | (cp >> 12));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (cp >> 18));
    *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The next scalar value of well-formed UTF-8 at `i` (no overlong forms, no surrogates).
bool NextCodePoint(const std::string& s, size_t* i, uint32_t* cp) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t b = byte(*i);
  int extra;
  uint32_t min;
  if (b < 0x80) {
    *cp = b;
    ++*i;
    return true;
  } else if (b >= 0xC2 && b <= 0xDF) {
    extra = 1, min = 0x80, *cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    extra = 2, min = 0x800, *cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    extra = 3, min = 0x10000, *cp = b & 0x07;
  } else {
    return false;
  }
  // The sum is the index of the last continuation byte: a three-byte lead at index 4 needs a size
  // of at least 7.
  if (*i + static_cast<size_t>(extra) >= s.size()) return false;
  for (int k = 1; k <= extra; ++k) {
    const uint8_t c = byte(*i + k);
    if ((c & 0xC0) != 0x80) return false;
    *cp = *cp << 6 | (c & 0x3F);
  }
  // The lead ranges still admit E0 80 80 (value 0, below 0x800) and F4 90 80 80 (0x110000), so the
  // decoded value is checked too.
  if (*cp < min || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp <= 0xDFFF)) return false;
  *i += static_cast<size_t>(extra) + 1;
  return true;
}

}  // namespace

bool Cp932ToUtf8(const std::string& cp932, std::string* utf8) {
  std::string out;
  out.reserve(cp932.size() * 3 / 2 + 1);
  for (size_t i = 0; i < cp932.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(cp932[i]);
    uint32_t cp = kCp932Single[b];
    if (cp == kCp932Lead) {
      if (i + 1 >= cp932.size()) return false;
      // Lead 0x81 with trail 0x40 reads entry 1 * 256 + 64 = 320. The increment consumes the
      // trail, leaving the loop's own step to reach the next character.
      cp = kCp932Double[(b - 0x80) * 256 + static_cast<uint8_t>(cp932[++i])];
    }
    if (cp == kCp932Invalid) return false;
    AppendUtf8(cp, &out);
  }
  *utf8 = std::move(out);
  return true;
}

bool Utf8ToCp932(const std::string& utf8, std::string* cp932) {
  std::string out;
  out.reserve(utf8.size());
  const Cp932ReverseEntry* begin = kCp932Reverse;
  const Cp932ReverseEntry* end = kCp932Reverse + kCp932ReverseCount;
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp;
    if (!NextCodePoint(utf8, &i, &cp)) return false;
    const Cp932ReverseEntry* e =
        std::lower_bound(begin, end, cp, [](const Cp932ReverseEntry& x, uint32_t v) { return x.codePoint < v; });
    if (e == end || e->codePoint != cp) return false;
    if (e->code > 0xFF) out += static_cast<char>(e->code >> 8);
    out += static_cast<char>(e->code & 0xFF);
  }
  *cp932 = std::move(out);
  return true;
}

// CP932 (the device's Japanese code page) and UTF-8 (the host's file names), converted with
// tables made at build time.
#pragma once
#include <string>

// True for a byte that starts a double-byte CP932 character.
inline bool IsCp932Lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// CP932 to UTF-8; false when the bytes are not valid CP932.
bool Cp932ToUtf8(const std::string& cp932, std::string* utf8);
// UTF-8 to CP932; false when the text is not valid UTF-8 or a character has no CP932 form.
bool Utf8ToCp932(const std::string& utf8, std::string* cp932);

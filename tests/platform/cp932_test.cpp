// The built-in CP932 tables against the C library's converter, over every code.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "platform/dos/cp932.h"

namespace {

// One conversion with iconv; false when it refuses any of the input.
bool IconvConvert(const char* to, const char* from, const std::string& in, std::string* out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // Four output bytes for each input byte, plus eight, is more than the conversions here can need,
  // so a failed iconv call means refused input and not a full buffer.
  std::string buffer(in.size() * 4 + 8, '\0');
  char* inPtr = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  char* outPtr = buffer.data();
  size_t outLeft = buffer.size();
  const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  // iconv also returns -1 for a sequence cut short, so a lead byte with no trail counts as
  // refused.
  if (r == static_cast<size_t>(-1) || inLeft != 0) return false;
  out->assign(buffer.data(), buffer.size() - outLeft);
  return true;
}

// The code goes in as four bytes, low byte first: 0x767B becomes 7B 76 00 00. A refused code gives
// an empty string.
std::string Utf8Of(uint32_t cp) {
  std::string in{static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF), static_cast<char>((cp >> 16) & 0xFF),
                 static_cast<char>(cp >> 24)};
  std::string out;
  return IconvConvert("UTF-8", "UTF-32LE", in, &out) ? out : std::string();
}

TEST(Cp932Test, EveryOneAndTwoByteSequenceConvertsAsIconvDoes) {
  int valid = 0;
  for (int lead = 0; lead < 256; ++lead) {
    // A trail of -1 means no second byte, so each lead is tried alone and then with all 256
    // trails.
    for (int trail = -1; trail < 256; ++trail) {
      std::string bytes(1, static_cast<char>(lead));
      if (trail >= 0) bytes += static_cast<char>(trail);
      std::string ours, theirs;
      const bool ok = Cp932ToUtf8(bytes, &ours);
      ASSERT_EQ(ok, IconvConvert("UTF-8", "CP932", bytes, &theirs)) << std::hex << lead << " " << trail;
      if (!ok) continue;
      ASSERT_EQ(ours, theirs) << std::hex << lead << " " << trail;
      // Pairs whose first byte converts alone, such as "AB", are two characters and not a
      // double-byte code; only real double-byte codes are counted and converted back.
      if (trail < 0 || Cp932ToUtf8(std::string(1, static_cast<char>(lead)), &ours)) continue;
      ++valid;
      // Back again: several codes share a character, and the choice is the converter's.
      std::string back, theirsBack;
      ASSERT_EQ(Utf8ToCp932(theirs, &back), IconvConvert("CP932", "UTF-8", theirs, &theirsBack));
      EXPECT_EQ(back, theirsBack) << std::hex << lead << " " << trail;
    }
  }
  // Without a minimum count the loop would also pass if both converters refused everything.
  EXPECT_GT(valid, 7000);
}

TEST(Cp932Test, EveryCharacterOfTheBasicPlaneGoesToCp932AsIconvDoes) {
  for (uint32_t cp = 1; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string utf8 = Utf8Of(cp);
    std::string ours, theirs;
    const bool ok = Utf8ToCp932(utf8, &ours);
    ASSERT_EQ(ok, IconvConvert("CP932", "UTF-8", utf8, &theirs)) << std::hex << cp;
    if (ok) {
      ASSERT_EQ(ours, theirs) << std::hex << cp;
    }
  }
}

TEST(Cp932Test, MalformedUtf8IsRefused) {
  std::string out;
  for (const char* bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE3\x81", "\x80", "a\xFF"}) {
    EXPECT_FALSE(Utf8ToCp932(bad, &out)) << bad;
  }
  ASSERT_TRUE(Utf8ToCp932("登録ｿﾌﾄ", &out));
  EXPECT_EQ(out, "\x93\x6f\x98\x5e\xbf\xcc\xc4");
  // Source and destination are the same string, so writing the result must not spoil input still
  // to be read.
  ASSERT_TRUE(Cp932ToUtf8(out, &out));
  EXPECT_EQ(out, "登録ｿﾌﾄ");
}

}  // namespace

// A key list from a file plays as the same list given inline.
#include <gtest/gtest.h>

#include "tests/e2e/headless_show.h"

namespace {

TEST(KeyFileTest, AHundredThousandKeysPlayAsTheSameListGivenInline) {
  HeadlessShow show;
  show.Picture("W.MGB", Pattern(1280, 240));
  show.Script("SHOW.TXT", "W.MGB\r\n-k-\r\n");
  // 100,000 steps right with wrap, one a line after a wait of 1 ms, some with a comma at the
  // line's end, after a blank line: more than the value of any other option may hold.
  std::string keys = "\n";
  for (int i = 0; i < 100000; ++i) keys += i % 3 == 0 ? "wait:1,Right,\n" : "wait:1,Right\r\n";
  ASSERT_GT(keys.size(), size_t{1} << 20);
  show.tree.Write("keys.txt", keys);
  const BinaryResult fromFile = show.Run({"--headless", "--keys", "@" + show.tree.Path("keys.txt"), "--dump-screen",
                                          show.out.Path("file.bin"), "--log-compact", show.out.Path("file.txt")});
  ASSERT_EQ(fromFile.status, 0) << fromFile.err;
  const BinaryResult inlined = show.Run({"--headless", "--keys", "Right*100000", "--dump-screen",
                                         show.out.Path("inline.bin"), "--log-compact", show.out.Path("inline.txt")});
  ASSERT_EQ(inlined.status, 0) << inlined.err;
  EXPECT_TRUE(show.out.Read("file.bin") == show.out.Read("inline.bin"));
  EXPECT_TRUE(show.out.Read("file.txt") == show.out.Read("inline.txt"));
  // The keys 1 ms apart, the last at 100,000 ms, and the close a second after it.
  EXPECT_EQ(LineTime(Lines(show.out.Read("file.txt")).back()), 101000u);
}

}  // namespace

/*
 * Finds, loads and decodes a bitmap resource; EXPECT records a failed step but lets the next ones
 * run, so the result may be unusable.
 */
#include "tests/support/library_icons.h"

#include <gtest/gtest.h>

#include <vector>

GrayBitmap DecodedIcon(const std::string& hostPath, const char* name) {
  BitmapResourceInfo info;
  GrayBitmap icon;
  EXPECT_TRUE(FindBitmapResource(hostPath, name, &info)) << name;
  std::vector<uint8_t> bits(info.size);
  EXPECT_TRUE(LoadBitmapResource(hostPath, name, bits.data(), info.size)) << name;
  EXPECT_TRUE(DecodeDibToGray(bits.data(), info.size, &icon)) << name;
  return icon;
}

// The host's resource library reader on fuzzed library files: the lookup, load and decoding
// of each battery icon, the resource-tree walk on the bytes in memory, and the bitmap decoder
// on the same bytes read as a bitmap.
//
// Input: the library file.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/host/resource_library.h"

namespace {

const char* const kNames[] = {"BTL0", "BTL1", "BTL2", "BTL3", "AC", "ac"};
constexpr uint8_t kUntouched = 0xA5;

// The bytes in a heap block of exactly their size, so that a read past the end is caught.
std::unique_ptr<uint8_t[]> Exact(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size > 0 ? size : 1]);
  if (size > 0) std::memcpy(copy.get(), data, size);
  return copy;
}

// A decoded bitmap is whole: one gray level for each pixel.
void CheckDecoded(const GrayBitmap& bitmap, const std::string& what) {
  FUZZ_CHECK(bitmap.width >= 1 && bitmap.width <= kMaxDibDimension && bitmap.height >= 1 &&
                 bitmap.height <= kMaxDibDimension,
             what + ": size");
  FUZZ_CHECK(bitmap.levels.size() == static_cast<size_t>(bitmap.width) * bitmap.height, what + ": pixel count");
  for (uint8_t level : bitmap.levels) FUZZ_CHECK(level <= 3, what + ": gray level");
}

void LookUp(const std::string& hostPath, const uint8_t* image, size_t size, const char* name) {
  const std::string what = std::string("resource ") + name;
  uint32_t offset = 0, length = 0;
  const bool located = LocateBitmapResource(image, size, name, &offset, &length);
  if (located) FUZZ_CHECK(uint64_t{offset} + length <= size, what + ": located range inside the file");

  BitmapResourceInfo info;
  if (!FindBitmapResource(hostPath, name, &info)) return;
  FUZZ_CHECK(located && info.size == length, what + ": found in the file as in memory");
  FUZZ_CHECK(info.bitsPerPixel == 1 || info.bitsPerPixel == 4 || info.bitsPerPixel == 8 || info.bitsPerPixel == 24,
             what + ": kind");

  // A buffer one byte short is refused and left as it was; one of the size reported is filled.
  std::unique_ptr<uint8_t[]> bits(new uint8_t[info.size]);
  std::memset(bits.get(), kUntouched, info.size);
  FUZZ_CHECK(!LoadBitmapResource(hostPath, name, bits.get(), info.size - 1), what + ": loaded into a short buffer");
  for (uint32_t i = 0; i < info.size; ++i) FUZZ_CHECK(bits[i] == kUntouched, what + ": short buffer written");
  FUZZ_CHECK(LoadBitmapResource(hostPath, name, bits.get(), info.size), what + ": found but not loaded");
  FUZZ_CHECK(std::memcmp(bits.get(), image + offset, info.size) == 0, what + ": loaded bytes");

  GrayBitmap icon;
  FUZZ_CHECK(DecodeDibToGray(bits.get(), info.size, &icon), what + ": found but not decoded");
  FUZZ_CHECK(icon.width == info.width && icon.height == info.height, what + ": decoded size as reported");
  CheckDecoded(icon, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PlayerWorld& world = FreshWorld();
  world.tree().Write("I/UNISHELL.DLL", std::string(reinterpret_cast<const char*>(data), size));
  ClearResourceLibraryCache();
  const std::string hostPath = world.tree().Path("I/UNISHELL.DLL");
  std::unique_ptr<uint8_t[]> image = Exact(data, size);
  for (const char* name : kNames) LookUp(hostPath, image.get(), size, name);

  GrayBitmap bitmap;
  if (DecodeDibToGray(image.get(), static_cast<uint32_t>(size), &bitmap)) CheckDecoded(bitmap, "the input as a bitmap");
  return 0;
}

// The host shell's resource library: named BITMAP resources read from a Windows
// resource-only DLL (PE32 or PE32+), and the decoding of their bits (a DIB) into gray levels.
//
// Every offset and length taken from the file is checked against the bytes actually present
// before it is used; a truncated or malformed library is refused as a whole. A parsed library
// is kept between calls, keyed by host path and checked against the file's size and
// modification time, so a changed file is read again.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the library reports about one bitmap resource.
struct BitmapResourceInfo {
  uint32_t size = 0;          // bytes of the resource data (the DIB: header, palette, rows)
  uint16_t width = 0;         // pixels
  uint16_t height = 0;        // lines (the DIB stores them bottom-up)
  uint16_t bitsPerPixel = 0;  // 1, 4, 8 or 24: the "kind" of the bitmap
};

// A decoded bitmap: one gray level (0 white .. 3 black) a byte, top row first.
struct GrayBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> levels;  // width * height bytes
  uint8_t At(int x, int y) const { return levels[static_cast<size_t>(y) * width + x]; }
};

// Largest width and height a DIB may give.
constexpr int kMaxDibDimension = 4096;
// Largest library file read (the real one is a few kilobytes).
constexpr uint64_t kMaxLibraryBytes = 16u << 20;

// Looks up the BITMAP resource `name` (ASCII letters match in either case; the first language
// is taken) in the library at hostPath. False when the file is missing or malformed, the name
// is absent, or the resource's bits are not a DIB DecodeDibToGray accepts.
bool FindBitmapResource(const std::string& hostPath, const char* name, BitmapResourceInfo* info);

// Copies the resource data of `name` into buffer. False (buffer untouched) when the lookup
// fails as in FindBitmapResource or the data does not fit in bufferSize bytes.
bool LoadBitmapResource(const std::string& hostPath, const char* name, uint8_t* buffer,
                        uint32_t bufferSize);

// Decodes an uncompressed bottom-up DIB (BITMAPINFOHEADER or a larger header, 1, 4, 8 or 24
// bits a pixel) of `size` bytes. Colours become gray levels by brightness; a palette index
// beyond the palette gives white. False for bad headers, top-down or compressed DIBs,
// dimensions beyond kMaxDibDimension and data shorter than the header says.
bool DecodeDibToGray(const uint8_t* dib, uint32_t size, GrayBitmap* out);

// The resource-tree walk on a library image held in memory: finds the data of BITMAP `name`
// and gives its offset and length within image. No check of the data itself.
bool LocateBitmapResource(const uint8_t* image, size_t imageSize, const char* name,
                          uint32_t* offset, uint32_t* length);

// Forgets every parsed library (the next lookup reads the file again).
void ClearResourceLibraryCache();

#include "generators/picture_writer.h"

#include <cstdio>

namespace {

int32_t DefaultPaletteSize(int16_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

// One BMP row of `width` pixels starting at `pixels`, padded to a multiple of 4 bytes.
void AppendBmpRow(std::vector<uint8_t>* out, const uint8_t* pixels, int32_t width, int16_t bits) {
  const size_t start = out->size();
  if (bits == 24) {
    out->insert(out->end(), pixels, pixels + 3 * static_cast<size_t>(width));
  } else if (bits == 8) {
    out->insert(out->end(), pixels, pixels + width);
  } else {
    const int perByte = 8 / bits;
    for (int32_t x = 0; x < width; x += perByte) {
      uint8_t byte = 0;
      for (int i = 0; i < perByte; ++i) {
        const uint8_t value = x + i < width ? pixels[x + i] : 0;
        byte = static_cast<uint8_t>(byte | ((value & ((1 << bits) - 1)) << (8 - bits * (i + 1))));
      }
      out->push_back(byte);
    }
  }
  while ((out->size() - start) % 4 != 0) out->push_back(0);
}

}  // namespace

void AppendLe16(std::vector<uint8_t>* out, uint32_t value) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

void AppendLe32(std::vector<uint8_t>* out, uint32_t value) {
  AppendLe16(out, value & 0xFFFF);
  AppendLe16(out, value >> 16);
}

void PutLe16(std::vector<uint8_t>* bytes, size_t offset, uint32_t value) {
  (*bytes)[offset] = static_cast<uint8_t>(value);
  (*bytes)[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void PutLe32(std::vector<uint8_t>* bytes, size_t offset, uint32_t value) {
  PutLe16(bytes, offset, value & 0xFFFF);
  PutLe16(bytes, offset + 2, value >> 16);
}

std::vector<uint8_t> EncodeBmp(const BmpPicture& picture) {
  const int16_t bits = picture.bitsPerPixel;
  const uint32_t paletteBytes = 4 * static_cast<uint32_t>(picture.palette.size());
  const uint32_t rowBytes = ((static_cast<uint32_t>(picture.width) * bits + 31) / 32) * 4;
  const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(picture.height);
  int64_t colorsUsed = picture.colorsUsed;
  if (colorsUsed < 0) {
    const int32_t entries = static_cast<int32_t>(picture.palette.size());
    colorsUsed = entries == DefaultPaletteSize(bits) ? 0 : entries;
  }

  std::vector<uint8_t> out;
  out.reserve(54 + paletteBytes + imageBytes);
  out.push_back('B');
  out.push_back('M');
  AppendLe32(&out, 54 + paletteBytes + imageBytes);  // bfSize
  AppendLe32(&out, 0);                               // reserved
  AppendLe32(&out, 54 + paletteBytes);               // bfOffBits
  AppendLe32(&out, 40);                              // biSize
  AppendLe32(&out, static_cast<uint32_t>(picture.width));
  AppendLe32(&out, static_cast<uint32_t>(picture.topDown ? -picture.height : picture.height));
  AppendLe16(&out, 1);                               // biPlanes
  AppendLe16(&out, static_cast<uint32_t>(bits));
  AppendLe32(&out, 0);                               // BI_RGB
  AppendLe32(&out, imageBytes);
  AppendLe32(&out, 2835);                            // 72 dpi
  AppendLe32(&out, 2835);
  AppendLe32(&out, static_cast<uint32_t>(colorsUsed));
  AppendLe32(&out, 0);                               // biClrImportant
  for (uint32_t rgb : picture.palette) AppendLe32(&out, rgb & 0xFFFFFF);  // blue, green, red, 0

  const size_t pixelBytes = bits == 24 ? 3 : 1;
  const size_t rowPixels = static_cast<size_t>(picture.width) * pixelBytes;
  for (int32_t i = 0; i < picture.height; ++i) {
    const int32_t row = picture.topDown ? i : picture.height - 1 - i;
    AppendBmpRow(&out, picture.pixels.data() + row * rowPixels, picture.width, bits);
  }
  return out;
}

std::vector<uint8_t> PackGrayRow(const uint8_t* levels, int32_t width) {
  std::vector<uint8_t> packed(static_cast<size_t>((width + 3) / 4));
  PackGrayRowInto(levels, width, packed.data());
  return packed;
}

void PackGrayRowInto(const uint8_t* levels, int32_t width, uint8_t* packed) {
  int32_t x = 0;
  for (; x + 4 <= width; x += 4) {
    packed[x / 4] = static_cast<uint8_t>((levels[x] & 3) | (levels[x + 1] & 3) << 2 | (levels[x + 2] & 3) << 4 |
                                         (levels[x + 3] & 3) << 6);
  }
  if (x < width) packed[x / 4] = 0;
  for (; x < width; ++x) packed[x / 4] = static_cast<uint8_t>(packed[x / 4] | ((levels[x] & 3) << (2 * (x % 4))));
}

std::vector<uint8_t> CodeMgbRuns(const std::vector<uint8_t>& packed) {
  constexpr size_t kLongestRun = 127;
  constexpr size_t kShortestRepeat = 3;
  std::vector<uint8_t> runs;
  const size_t size = packed.size();
  runs.reserve(size + size / kLongestRun + 1);
  // Length of the repeat starting at i, capped at the longest run.
  auto repeatAt = [&](size_t i) {
    size_t n = 1;
    while (i + n < size && n < kLongestRun && packed[i + n] == packed[i]) ++n;
    return n;
  };
  size_t i = 0;
  while (i < size) {
    const size_t repeat = repeatAt(i);
    if (repeat >= kShortestRepeat) {
      runs.push_back(static_cast<uint8_t>(0x80 + repeat));
      runs.push_back(packed[i]);
      i += repeat;
      continue;
    }
    size_t end = i;
    while (end < size && end - i < kLongestRun && repeatAt(end) < kShortestRepeat) ++end;
    runs.push_back(static_cast<uint8_t>(end - i));
    runs.insert(runs.end(), packed.begin() + static_cast<std::ptrdiff_t>(i),
                packed.begin() + static_cast<std::ptrdiff_t>(end));
    i = end;
  }
  return runs;
}

std::vector<uint8_t> EncodeMgb(const GrayPicture& picture, MgbRows rows) {
  const size_t rowBytes = static_cast<size_t>((picture.width + 3) / 4);
  std::vector<uint8_t> out;
  out.reserve(12 + static_cast<size_t>(picture.height) * (rowBytes + (rows == MgbRows::kCoded ? 2 : 0)));
  AppendLe32(&out, rows == MgbRows::kCoded ? 1 : 0);
  AppendLe32(&out, static_cast<uint32_t>(picture.width) & 0xFFFF);
  AppendLe32(&out, static_cast<uint32_t>(picture.height) & 0xFFFF);
  std::vector<uint8_t> packed(rowBytes);
  for (int32_t r = picture.height - 1; r >= 0; --r) {
    PackGrayRowInto(picture.levels.data() + static_cast<size_t>(r) * picture.width, picture.width, packed.data());
    if (rows == MgbRows::kCoded) {
      const std::vector<uint8_t> runs = CodeMgbRuns(packed);
      if (runs.size() < packed.size()) {
        AppendLe16(&out, static_cast<uint32_t>(runs.size()));
        out.insert(out.end(), runs.begin(), runs.end());
        continue;
      }
      AppendLe16(&out, 0);
    }
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

bool WritePictureFile(const std::string& hostPath, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(hostPath.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

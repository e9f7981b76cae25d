#include "tests/tools/picture_inputs.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include "frontend/png_writer.h"
#include "tests/support/temp_tree.h"
#include "tools/convert/magick_encode.h"

namespace {

// stb_image_write may deliver one file in several pieces, so each call appends to the vector
// behind the context pointer.
void Collect(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// The picture with 1 (gray), 2 (gray, alpha), 3 (RGB) or 4 channels.
std::vector<uint8_t> Channels(const RgbaPicture& picture, int channels) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < picture.rgba.size(); i += 4) {
    const uint8_t* p = &picture.rgba[i];
    // One and two channels take the red byte as the gray, so they represent only pictures whose
    // red, green and blue are equal.
    if (channels <= 2) out.push_back(p[0]);
    if (channels == 2) out.push_back(p[3]);
    if (channels >= 3) out.insert(out.end(), p, p + channels);
  }
  return out;
}

void Le16(std::vector<uint8_t>* out, uint32_t v) { AppendLe16(out, v); }
void Le32(std::vector<uint8_t>* out, uint32_t v) { AppendLe32(out, v); }

}  // namespace

GrayPicture LevelPattern(int width, int height, bool twoLevels) {
  GrayPicture p{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
  uint32_t seed = 7;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The seed advances for every pixel, even where the blocks ignore it, and wraps modulo 2^32.
      // The level comes from its top two bits, because the low bits of such a generator repeat
      // quickly.
      seed = seed * 1664525u + 1013904223u;
      const bool single = x >= width / 2 && y >= height / 2;
      // Only the lower right quarter has random single pixels; the rest is 8 x 8 blocks. The block
      // at x = 16, y = 8 gets (2 + 3) % 4 = 1.
      uint8_t level = single ? static_cast<uint8_t>(seed >> 30) : static_cast<uint8_t>((x / 8 + 3 * (y / 8)) % 4);
      if (twoLevels) level = level >= 2 ? 3 : 0;
      p.levels[static_cast<size_t>(y) * width + x] = level;
    }
  }
  return p;
}

RgbaPicture LevelColours(const GrayPicture& levels) {
  RgbaPicture p{levels.width, levels.height, {}};
  for (uint8_t level : levels.levels) {
    const uint8_t g = kLevelGrays[level];
    p.rgba.insert(p.rgba.end(), {g, g, g, 255});
  }
  return p;
}

RgbaPicture PhotoLike(int width, int height, uint32_t seed) {
  RgbaPicture p{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      // The top four bits give 0 to 15, so the noise runs from -8 to 7. It can push a shade out of
      // the byte range, hence the clamp: without it -8 would wrap to 248.
      const int noise = static_cast<int>(seed >> 28) - 8;
      const int dx = x - width / 3, dy = y - height / 2;
      // The squared radius is a twelfth of the area: at 2400 x 1600 it is 320000, a radius of
      // about 565 pixels.
      const bool disc = dx * dx + dy * dy < width * height / 12;
      auto clampByte = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
      const int shade = 255 * (x + y) / (width + height);
      p.rgba.insert(p.rgba.end(), {clampByte((disc ? 220 : shade) + noise), clampByte((disc ? 90 : shade) + noise),
                                   clampByte((disc ? 40 : 255 - shade) + noise), 255});
    }
  }
  return p;
}

std::vector<uint8_t> PngFile(const RgbaPicture& picture, int channels) {
  std::vector<uint8_t> out;
  const std::vector<uint8_t> pixels = Channels(picture, channels);
  stbi_write_png_to_func(Collect, &out, picture.width, picture.height, channels, pixels.data(),
                         picture.width * channels);
  return out;
}

std::vector<uint8_t> TgaFile(const RgbaPicture& picture, bool rle, int channels) {
  std::vector<uint8_t> out;
  const std::vector<uint8_t> pixels = Channels(picture, channels);
  // This setting is a global of stb_image_write, so it is set on every call; otherwise a file
  // would inherit the choice of the one before.
  stbi_write_tga_with_rle = rle ? 1 : 0;
  stbi_write_tga_to_func(Collect, &out, picture.width, picture.height, channels, pixels.data());
  return out;
}

std::vector<uint8_t> MagickFile(const RgbaPicture& picture, const char* format, int quality) {
  std::vector<uint8_t> out = MagickEncode(picture.rgba.data(), picture.width, picture.height, "RGBA", format, quality);
  if (out.empty()) throw std::runtime_error(std::string("GraphicsMagick cannot write ") + format);
  return out;
}

// The rows are built before the headers, which need their size and the palette's. The caller must
// pair the RLE codings with their own depth, 8 or 4 bits. A 12-byte header can express neither
// compression nor top-down order, so neither may be asked for with it.
std::vector<uint8_t> BmpFile(const RgbaPicture& picture, const BmpVariant& v) {
  const int w = picture.width, h = picture.height;
  const bool os2v1 = v.headerSize == 12;
  const bool alphaMask = v.compression == BmpCompression::kBitfields && v.bits == 32 && v.headerSize >= 56;
  // Palette of the colours met, in order.
  std::map<uint32_t, int> index;
  std::vector<uint32_t> palette;
  std::vector<int> indexes;
  for (size_t i = 0; i < picture.rgba.size(); i += 4) {
    const uint8_t* p = &picture.rgba[i];
    const uint32_t rgb = static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
    // A new colour gets the palette's size before the push as its index, so the first is 0. Above
    // 8 bits the indexes are zeros that keep one entry per pixel, which the row pointers below
    // rely on.
    if (v.bits <= 8 && index.emplace(rgb, static_cast<int>(palette.size())).second) palette.push_back(rgb);
    indexes.push_back(v.bits <= 8 ? index[rgb] : 0);
  }
  if (static_cast<int>(palette.size()) > (v.bits <= 8 ? 1 << v.bits : 0)) throw std::runtime_error("too many colours");

  // Pixel rows, as stored (bottom row first unless top-down).
  std::vector<uint8_t> rows;
  for (int i = 0; i < h; ++i) {
    const int y = v.topDown ? i : h - 1 - i;
    const size_t start = rows.size();
    const int* idx = &indexes[static_cast<size_t>(y) * w];
    const uint8_t* px = &picture.rgba[static_cast<size_t>(y) * w * 4];
    if (v.compression == BmpCompression::kRle8 || v.compression == BmpCompression::kRle4) {
      // Encoded runs of one index (RLE4: both nibbles the same index), then the end of the line.
      const bool four = v.compression == BmpCompression::kRle4;
      for (int x = 0; x < w;) {
        int n = 1;
        while (x + n < w && n < 255 && idx[x + n] == idx[x]) ++n;
        rows.push_back(static_cast<uint8_t>(n));
        rows.push_back(static_cast<uint8_t>(four ? idx[x] << 4 | idx[x] : idx[x]));
        x += n;
      }
      rows.insert(rows.end(), {0, 0});
      // Coded lines skip the padding to 4 bytes, as the pairs follow each other directly.
      continue;
    }
    if (v.bits <= 8) {
      uint32_t acc = 0;
      int filled = 0;
      for (int x = 0; x < w; ++x) {
        acc = acc << v.bits | static_cast<uint32_t>(idx[x]);
        filled += v.bits;
        if (filled == 8) {
          rows.push_back(static_cast<uint8_t>(acc));
          acc = 0;
          filled = 0;
        }
      }
      // The leftmost pixel sits in the highest bits, so a partly filled byte is shifted up. At 61
      // pixels of 1 bit, 7 bytes are full and the last 5 bits move up by 3; padding then makes the
      // row 8 bytes.
      if (filled > 0) rows.push_back(static_cast<uint8_t>(acc << (8 - filled)));
    } else {
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = px + 4 * x;
        // Low bits are dropped here: gray 170 in 5-6-5 is 21, 42, 21, stored as 0xAD55.
        if (v.bits == 16) {
          // BI_RGB: 5-5-5; BITFIELDS: 5-6-5.
          const uint32_t value = v.compression == BmpCompression::kBitfields
                                     ? (p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3
                                     : (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3;
          Le16(&rows, value);
        } else {
          rows.insert(rows.end(), {p[2], p[1], p[0]});
          if (v.bits == 32) rows.push_back(alphaMask ? p[3] : 0);
        }
      }
    }
    while ((rows.size() - start) % 4 != 0) rows.push_back(0);
  }
  if (v.compression == BmpCompression::kRle8 || v.compression == BmpCompression::kRle4) {
    rows.back() = 1;  // the last end of line becomes the end of the picture
  }

  const uint32_t compression = v.compression == BmpCompression::kRle8   ? 1
                               : v.compression == BmpCompression::kRle4 ? 2
                               : v.compression == BmpCompression::kBitfields ? 3
                                                                           : 0;
  std::vector<uint8_t> info;
  Le32(&info, static_cast<uint32_t>(v.headerSize));
  if (os2v1) {
    Le16(&info, static_cast<uint32_t>(w));
    Le16(&info, static_cast<uint32_t>(h));
    Le16(&info, 1);
    Le16(&info, static_cast<uint32_t>(v.bits));
  } else {
    Le32(&info, static_cast<uint32_t>(w));
    Le32(&info, static_cast<uint32_t>(v.topDown ? -h : h));
    Le16(&info, 1);
    Le16(&info, static_cast<uint32_t>(v.bits));
    Le32(&info, compression);
    Le32(&info, static_cast<uint32_t>(rows.size()));
    Le32(&info, 2835);
    Le32(&info, 2835);
    Le32(&info, static_cast<uint32_t>(palette.size()));
    Le32(&info, 0);
  }
  // The 64-byte OS/2 header is longer than 52 but has other fields where the masks would be.
  const bool masksInHeader = v.headerSize >= 52 && v.headerSize != 64;
  std::vector<uint8_t> masks;
  if (v.compression == BmpCompression::kBitfields) {
    const uint32_t r = v.bits == 16 ? 0xF800 : 0xFF0000, g = v.bits == 16 ? 0x07E0 : 0xFF00, b = v.bits == 16 ? 0x1F : 0xFF;
    Le32(&masks, r);
    Le32(&masks, g);
    Le32(&masks, b);
    if (masksInHeader) Le32(&masks, alphaMask ? 0xFF000000u : 0);
  }
  if (masksInHeader) {
    // Zeros hold the place of unused masks, so that the fields after them keep their offsets.
    if (masks.empty()) masks.assign(16, 0);
    info.insert(info.end(), masks.begin(), masks.end());
    masks.clear();
  }
  if (v.headerSize >= 108 && v.headerSize != 64) Le32(&info, 0x73524742);  // 'sRGB'
  // This cuts as well as fills: a 16-byte header keeps just size, width, height, planes and depth,
  // and a 52-byte one loses the fourth mask.
  info.resize(static_cast<size_t>(v.headerSize), 0);
  info.insert(info.end(), masks.begin(), masks.end());  // BITFIELDS masks after a 40-byte header
  for (uint32_t rgb : palette) {
    info.insert(info.end(), {static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb >> 16)});
    if (!os2v1) info.push_back(0);
  }

  std::vector<uint8_t> out = {'B', 'M'};
  Le32(&out, static_cast<uint32_t>(14 + info.size() + rows.size()));
  Le32(&out, 0);
  // Pixels start after header, loose masks and palette: 14 + 40 + 4 * 4 = 70 for four colours
  // under a 40-byte header.
  Le32(&out, static_cast<uint32_t>(14 + info.size()));
  out.insert(out.end(), info.begin(), info.end());
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

std::vector<uint8_t> PnmFile(const RgbaPicture& picture, int kind, int maxval) {
  const int w = picture.width, h = picture.height;
  std::string text = "P" + std::to_string(kind) + "\n# made by the converter's tests\n" + std::to_string(w) + " " +
                     std::to_string(h) + "\n";
  if (kind != 1 && kind != 4) text += std::to_string(maxval) + "\n";
  std::vector<uint8_t> out(text.begin(), text.end());
  auto sample = [&](uint8_t v) {
    // With a maxval of 65535 each value is multiplied by 257, so 170 becomes 0xAAAA; with 255 it
    // stays as it is.
    const uint32_t s = static_cast<uint32_t>(v) * static_cast<uint32_t>(maxval) / 255;
    if (kind <= 3) {
      const std::string t = std::to_string(s) + " ";
      out.insert(out.end(), t.begin(), t.end());
    } else if (maxval > 255) {
      out.insert(out.end(), {static_cast<uint8_t>(s >> 8), static_cast<uint8_t>(s)});
    } else {
      out.push_back(static_cast<uint8_t>(s));
    }
  };
  for (int y = 0; y < h; ++y) {
    uint8_t bits = 0;
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * w + x) * 4];
      // In both bitmap kinds a set bit means black, the reverse of the gray samples.
      const bool black = p[0] < 128;
      switch (kind) {
        case 1: out.insert(out.end(), {static_cast<uint8_t>(black ? '1' : '0'), ' '}); break;
        case 4:
          bits = static_cast<uint8_t>(bits | (black ? 0x80 >> (x % 8) : 0));
          // The last column flushes a partial byte, since each row starts on a new one.
          if (x % 8 == 7 || x == w - 1) {
            out.push_back(bits);
            bits = 0;
          }
          break;
        case 2: case 5: sample(p[0]); break;
        default: sample(p[0]); sample(p[1]); sample(p[2]); break;
      }
    }
    // Only the text kinds may get a line end; in a binary raster it would be read as pixel data.
    if (kind <= 3) out.push_back('\n');
  }
  return out;
}

RgbaPicture DetailedPhoto(int width, int height) {
  RgbaPicture p{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
  uint32_t seed = 11;
  auto clampByte = [](double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : std::lround(v)); };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const double noise = static_cast<double>(seed >> 26) - 32;  // -32 .. 31
      const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
      double r = 128 + 90 * std::sin(40 * u + 7 * v), g = 128 + 90 * std::sin(31 * v + 3 * u + 1),
             b = 255 * (u + v) / 2;
      const int dx = x - width * 2 / 3, dy = y - height / 3;
      if (dx * dx + dy * dy < height * height / 25) {  // a disc
        r = 230;
        g = 40;
        b = 30;
      }
      if (x > width / 8 && x < width / 3 && y > height * 5 / 8 && y < height * 7 / 8) r = g = b = 20;  // a box
      if (x % 37 == 0 || y % 41 == 0) {  // thin lines
        r = g = b = (x / 37 + y / 41) % 2 ? 255 : 0;
      }
      uint8_t* q = &p.rgba[(static_cast<size_t>(y) * width + x) * 4];
      q[0] = clampByte(r + noise);
      q[1] = clampByte(g + noise);
      q[2] = clampByte(b + noise);
      q[3] = 255;
    }
  }
  return p;
}

namespace {

void RunOrThrow(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("this command failed: " + command);
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
  return text;
}

}  // namespace

bool HaveTool(const char* name) { return std::system(("command -v " + std::string(name) + " >/dev/null").c_str()) == 0; }

std::vector<uint8_t> ToolFile(const RgbaPicture& picture, const std::string& command, const std::string& ending,
                              int channels) {
  TempTree dir;
  dir.Write("in.png", PngFile(picture, channels));
  const std::string out = dir.Path("out" + ending);
  RunOrThrow(Replace(Replace(command, "{in}", "'" + dir.Path("in.png") + "'"), "{out}", "'" + out + "'") +
             " >/dev/null 2>&1");
  std::vector<uint8_t> bytes = ReadHostFile(out);
  if (bytes.empty()) throw std::runtime_error("this command made no file: " + command);
  return bytes;
}

std::vector<uint8_t> WithExifOrientation(const std::vector<uint8_t>& file, const char* ending, int orientation) {
  TempTree dir;
  const std::string name = std::string("pic") + ending;
  dir.Write(name, file);
  RunOrThrow("exiftool -q -n -overwrite_original -Orientation=" + std::to_string(orientation) + " '" + dir.Path(name) +
             "' >/dev/null 2>&1");
  return ReadHostFile(dir.Path(name));
}

namespace {

uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}
uint64_t BeN(const std::vector<uint8_t>& b, size_t at, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | b[at + i];
  return v;
}
void PutBeN(std::vector<uint8_t>* b, size_t at, int n, uint64_t v) {
  for (int i = n - 1; i >= 0; --i, v >>= 8) (*b)[at + i] = static_cast<uint8_t>(v);
}
// The child box of this type inside [from, to); its offset, or 0.
size_t FindBox(const std::vector<uint8_t>& b, size_t from, size_t to, const char* type) {
  for (size_t at = from; at + 8 <= to; at += Be32(b, at)) {
    if (std::memcmp(&b[at + 4], type, 4) == 0) return at;
    if (Be32(b, at) < 8) break;
  }
  return 0;
}

}  // namespace

std::vector<uint8_t> WithHeifRotation(const std::vector<uint8_t>& heif, int quarters) {
  std::vector<uint8_t> b = heif;
  const size_t meta = FindBox(b, 0, b.size(), "meta");
  if (meta == 0) throw std::runtime_error("a HEIF file without its meta box");
  const size_t metaEnd = meta + Be32(b, meta);
  const size_t iprp = FindBox(b, meta + 12, metaEnd, "iprp"), pitm = FindBox(b, meta + 12, metaEnd, "pitm");
  const size_t ipco = FindBox(b, iprp + 8, iprp + Be32(b, iprp), "ipco"), ipma = FindBox(b, iprp + 8, iprp + Be32(b, iprp), "ipma");
  const size_t iloc = FindBox(b, meta + 12, metaEnd, "iloc");
  if (iprp == 0 || pitm == 0 || ipco == 0 || ipma == 0 || iloc == 0) throw std::runtime_error("a HEIF file unlike those heif-enc writes");
  const uint32_t primary = static_cast<uint32_t>(BeN(b, pitm + 12, b[pitm + 8] == 0 ? 2 : 4));
  int properties = 0;
  for (size_t at = ipco + 8; at < ipco + Be32(b, ipco); at += Be32(b, at)) ++properties;
  // The primary item's associations gain the new property, marked essential.
  const uint8_t version = b[ipma + 8];
  const bool wide = (b[ipma + 11] & 1) != 0;
  const uint32_t entries = Be32(b, ipma + 12);
  size_t at = ipma + 16, insertAt = 0;
  for (uint32_t e = 0; e < entries; ++e) {
    const int idBytes = version < 1 ? 2 : 4;
    const uint32_t id = static_cast<uint32_t>(BeN(b, at, idBytes));
    const size_t countAt = at + idBytes;
    const uint8_t count = b[countAt];
    at = countAt + 1 + static_cast<size_t>(count) * (wide ? 2 : 1);
    if (id == primary) {
      b[countAt] = static_cast<uint8_t>(count + 1);
      insertAt = at;
    }
  }
  if (insertAt == 0) throw std::runtime_error("a HEIF file whose primary picture has no properties");
  const uint32_t index = static_cast<uint32_t>(properties + 1);
  std::vector<uint8_t> association = wide ? std::vector<uint8_t>{static_cast<uint8_t>(0x80 | index >> 8), static_cast<uint8_t>(index)}
                                          : std::vector<uint8_t>{static_cast<uint8_t>(0x80 | index)};
  const std::vector<uint8_t> irot = {0, 0, 0, 9, 'i', 'r', 'o', 't', static_cast<uint8_t>(quarters & 3)};
  const size_t grown = association.size() + irot.size();
  // Offsets into the file after the meta box move with it (items stored in its idat do not).
  const uint8_t ilocVersion = b[iloc + 8];
  const int offsetSize = b[iloc + 12] >> 4, lengthSize = b[iloc + 12] & 15, baseSize = b[iloc + 13] >> 4,
            indexSize = ilocVersion >= 1 ? b[iloc + 13] & 15 : 0;
  size_t p = iloc + 14;
  const uint32_t items = ilocVersion < 2 ? static_cast<uint32_t>(BeN(b, p, 2)) : Be32(b, p);
  p += ilocVersion < 2 ? 2 : 4;
  for (uint32_t i = 0; i < items; ++i) {
    p += ilocVersion < 2 ? 2 : 4;
    int method = 0;
    if (ilocVersion >= 1) {
      method = b[p + 1] & 15;
      p += 2;
    }
    p += 2;  // data reference index
    const size_t baseAt = p;
    const uint64_t base = BeN(b, p, baseSize);
    p += baseSize;
    const uint32_t extents = static_cast<uint32_t>(BeN(b, p, 2));
    p += 2;
    if (method == 0 && baseSize > 0 && base >= metaEnd) PutBeN(&b, baseAt, baseSize, base + grown);
    for (uint32_t e = 0; e < extents; ++e) {
      p += indexSize;
      const uint64_t offset = BeN(b, p, offsetSize);
      if (method == 0 && offsetSize > 0 && base + offset >= metaEnd && !(baseSize > 0 && base >= metaEnd)) {
        PutBeN(&b, p, offsetSize, offset + grown);
      }
      p += offsetSize + lengthSize;
    }
  }
  // The ipma entry is after ipco: insert there first, then the property at ipco's end.
  const size_t ipcoEnd = ipco + Be32(b, ipco);
  b.insert(b.begin() + static_cast<ptrdiff_t>(insertAt), association.begin(), association.end());
  PutBeN(&b, ipma, 4, Be32(b, ipma) + association.size());
  b.insert(b.begin() + static_cast<ptrdiff_t>(ipcoEnd), irot.begin(), irot.end());
  PutBeN(&b, ipco, 4, Be32(b, ipco) + irot.size());
  PutBeN(&b, iprp, 4, Be32(b, iprp) + grown);
  PutBeN(&b, meta, 4, Be32(b, meta) + grown);
  return b;
}

// Reading BITMAP resources out of a PE resource-only DLL. The walk is a fixed three levels
// (type, name, language), so directory entries that point back at themselves or at each other
// cannot make it loop; each level's entry count is checked against the directory's size before
// any entry is read.
#include "platform/host/resource_library.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "platform/byte_order.h"
#include "platform/host/screen.h"
#include "platform/host_fs.h"

namespace {

constexpr uint16_t kResourceTypeBitmap = 2;
constexpr uint32_t kSubdirectoryFlag = 0x80000000u;
constexpr uint32_t kNameIsStringFlag = 0x80000000u;
constexpr uint32_t kDirectoryHeaderBytes = 16;
constexpr uint32_t kDirectoryEntryBytes = 8;
constexpr uint32_t kDataEntryBytes = 16;
constexpr uint32_t kSectionHeaderBytes = 40;
constexpr uint32_t kDibInfoHeaderBytes = 40;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kMaxPaletteEntries = 256;  // the most an 8-bit DIB can index


// True when [offset, offset + length) lies within total bytes (no overflow: 64-bit sums).
bool Fits(uint64_t offset, uint64_t length, uint64_t total) {
  return offset <= total && length <= total - offset;
}

struct Section {
  uint32_t virtualAddress;
  uint32_t backedBytes;  // bytes of the section present in the file
  uint32_t fileOffset;
};

// Where the parts of a library image lie, found once by ParseLayout.
struct LibraryLayout {
  std::vector<Section> sections;
  uint32_t resourceOffset = 0;  // file offset of the root resource directory
  uint32_t resourceBytes = 0;   // bytes of the resource directory area
};

// Maps the RVA range [rva, rva + length) to a file offset; it must lie wholly within the
// file-backed part of one section.
bool MapRva(const LibraryLayout& layout, uint32_t rva, uint32_t length, uint32_t* fileOffset) {
  for (const Section& s : layout.sections) {
    if (rva < s.virtualAddress) continue;
    uint64_t into = static_cast<uint64_t>(rva) - s.virtualAddress;
    if (!Fits(into, length, s.backedBytes)) continue;
    *fileOffset = static_cast<uint32_t>(s.fileOffset + into);
    return true;
  }
  return false;
}

// Reads the DOS header, PE signature, COFF header, optional header and section table, and
// locates the resource directory.
bool ParseLayout(const uint8_t* image, size_t size, LibraryLayout* layout) {
  if (size < 64 || image[0] != 'M' || image[1] != 'Z') return false;
  uint32_t peOffset = ReadLe32(image + 0x3c);
  if (!Fits(peOffset, 4 + 20, size)) return false;
  const uint8_t* pe = image + peOffset;
  if (pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 || pe[3] != 0) return false;
  const uint8_t* coff = pe + 4;
  uint16_t sectionCount = ReadLe16(coff + 2);
  uint16_t optionalBytes = ReadLe16(coff + 16);
  uint64_t optionalOffset = static_cast<uint64_t>(peOffset) + 24;
  if (!Fits(optionalOffset, optionalBytes, size) || optionalBytes < 2) return false;
  const uint8_t* optional = image + optionalOffset;

  uint32_t countField;      // NumberOfRvaAndSizes
  uint32_t directoryStart;  // first data directory
  switch (ReadLe16(optional)) {
    case 0x10b: countField = 92; directoryStart = 96; break;    // PE32
    case 0x20b: countField = 108; directoryStart = 112; break;  // PE32+
    default: return false;
  }
  const uint32_t resourceIndex = 2;
  uint32_t resourceEntry = directoryStart + resourceIndex * 8;
  if (optionalBytes < resourceEntry + 8) return false;
  if (ReadLe32(optional + countField) <= resourceIndex) return false;
  uint32_t resourceRva = ReadLe32(optional + resourceEntry);
  uint32_t resourceBytes = ReadLe32(optional + resourceEntry + 4);
  if (resourceRva == 0 || resourceBytes < kDirectoryHeaderBytes) return false;

  uint64_t sectionTable = optionalOffset + optionalBytes;
  if (!Fits(sectionTable, static_cast<uint64_t>(sectionCount) * kSectionHeaderBytes, size))
    return false;
  layout->sections.clear();
  for (uint16_t i = 0; i < sectionCount; ++i) {
    const uint8_t* h = image + sectionTable + static_cast<uint64_t>(i) * kSectionHeaderBytes;
    uint32_t virtualSize = ReadLe32(h + 8);
    uint32_t rawSize = ReadLe32(h + 16);
    uint32_t rawOffset = ReadLe32(h + 20);
    // A section cut off by the file's end is not used: RVAs in it map nowhere.
    if (rawSize == 0 || !Fits(rawOffset, rawSize, size)) continue;
    // Raw data is padded to the file alignment; only the virtual size of it is the section.
    uint32_t backed = (virtualSize != 0 && virtualSize < rawSize) ? virtualSize : rawSize;
    layout->sections.push_back({ReadLe32(h + 12), backed, rawOffset});
  }
  layout->resourceBytes = resourceBytes;
  return MapRva(*layout, resourceRva, resourceBytes, &layout->resourceOffset);
}

// One resource directory table: where its entries lie within the resource area.
struct Directory {
  uint32_t entries;      // offset of the first entry, relative to the resource area
  uint32_t namedCount;   // entries named by string (they come first)
  uint32_t totalCount;
};

bool ReadDirectory(const uint8_t* area, uint32_t areaBytes, uint32_t offset, Directory* dir) {
  if (!Fits(offset, kDirectoryHeaderBytes, areaBytes)) return false;
  uint32_t named = ReadLe16(area + offset + 12);
  uint32_t total = named + ReadLe16(area + offset + 14);
  uint64_t entries = static_cast<uint64_t>(offset) + kDirectoryHeaderBytes;
  if (!Fits(entries, static_cast<uint64_t>(total) * kDirectoryEntryBytes, areaBytes))
    return false;
  *dir = {static_cast<uint32_t>(entries), named, total};
  return true;
}

char FoldAscii(uint32_t c) {
  return static_cast<char>((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c);
}

// Compares a directory entry's string name (a 16-bit length and that many UTF-16 units)
// with `name`, ASCII letters in either case. False also when the string lies outside.
bool NameMatches(const uint8_t* area, uint32_t areaBytes, uint32_t offset, const char* name,
                 size_t nameLength) {
  if (!Fits(offset, 2, areaBytes)) return false;
  uint32_t units = ReadLe16(area + offset);
  if (units != nameLength || !Fits(static_cast<uint64_t>(offset) + 2, units * 2ull, areaBytes))
    return false;
  for (uint32_t i = 0; i < units; ++i) {
    uint32_t unit = ReadLe16(area + offset + 2 + 2 * i);
    uint32_t byte = static_cast<uint8_t>(name[i]);
    if (unit > 0xff || FoldAscii(unit) != FoldAscii(byte)) return false;
  }
  return true;
}

// Follows the tree from the root: the BITMAP type, then `name`, then the first language,
// to the data entry, and maps its RVA to a file range.
bool FindInTree(const uint8_t* image, const LibraryLayout& layout, const char* name,
                uint32_t* offset, uint32_t* length) {
  if (name == nullptr) return false;
  size_t nameLength = std::strlen(name);
  const uint8_t* area = image + layout.resourceOffset;
  const uint32_t areaBytes = layout.resourceBytes;

  Directory dir;
  if (!ReadDirectory(area, areaBytes, 0, &dir)) return false;
  // Type level: the numbered entry for BITMAP.
  uint32_t next = 0;
  bool found = false;
  for (uint32_t i = dir.namedCount; i < dir.totalCount && !found; ++i) {
    const uint8_t* e = area + dir.entries + i * kDirectoryEntryBytes;
    if (ReadLe32(e) == kResourceTypeBitmap) {
      next = ReadLe32(e + 4);
      found = true;
    }
  }
  if (!found || !(next & kSubdirectoryFlag)) return false;

  // Name level: the string-named entry that matches.
  if (!ReadDirectory(area, areaBytes, next & ~kSubdirectoryFlag, &dir)) return false;
  found = false;
  for (uint32_t i = 0; i < dir.namedCount && !found; ++i) {
    const uint8_t* e = area + dir.entries + i * kDirectoryEntryBytes;
    uint32_t nameField = ReadLe32(e);
    if ((nameField & kNameIsStringFlag) &&
        NameMatches(area, areaBytes, nameField & ~kNameIsStringFlag, name, nameLength)) {
      next = ReadLe32(e + 4);
      found = true;
    }
  }
  if (!found || !(next & kSubdirectoryFlag)) return false;

  // Language level: the first entry, which must lead to a data entry.
  if (!ReadDirectory(area, areaBytes, next & ~kSubdirectoryFlag, &dir) || dir.totalCount == 0)
    return false;
  next = ReadLe32(area + dir.entries + 4);
  if ((next & kSubdirectoryFlag) || !Fits(next, kDataEntryBytes, areaBytes)) return false;
  uint32_t dataRva = ReadLe32(area + next);
  uint32_t dataBytes = ReadLe32(area + next + 4);
  if (dataBytes == 0 || !MapRva(layout, dataRva, dataBytes, offset)) return false;
  *length = dataBytes;
  return true;
}

// The parts of a DIB, checked against its size.
struct DibLayout {
  int width;
  int height;
  int bitsPerPixel;
  uint32_t paletteOffset;
  uint32_t paletteCount;
  uint32_t bitsOffset;
  uint32_t rowBytes;
};

bool ParseDib(const uint8_t* dib, uint32_t size, DibLayout* out) {
  if (dib == nullptr || size < kDibInfoHeaderBytes) return false;
  uint32_t headerBytes = ReadLe32(dib);
  if (headerBytes < kDibInfoHeaderBytes || headerBytes > size) return false;
  int32_t width = static_cast<int32_t>(ReadLe32(dib + 4));
  int32_t height = static_cast<int32_t>(ReadLe32(dib + 8));  // negative: top-down, refused
  uint16_t planes = ReadLe16(dib + 12);
  uint16_t bpp = ReadLe16(dib + 14);
  uint32_t compression = ReadLe32(dib + 16);
  uint32_t colorsUsed = ReadLe32(dib + 32);
  if (width <= 0 || height <= 0 || width > kMaxDibDimension || height > kMaxDibDimension)
    return false;
  if (planes != 1 || compression != kBiRgb) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return false;
  if (colorsUsed > kMaxPaletteEntries) return false;
  uint32_t paletteCount = colorsUsed != 0 ? colorsUsed : (bpp <= 8 ? 1u << bpp : 0u);
  uint64_t bitsOffset = static_cast<uint64_t>(headerBytes) + paletteCount * 4ull;
  uint32_t rowBytes = static_cast<uint32_t>((static_cast<uint64_t>(width) * bpp + 31) / 32 * 4);
  if (!Fits(bitsOffset, static_cast<uint64_t>(rowBytes) * height, size)) return false;
  *out = {width, height, bpp, headerBytes, paletteCount, static_cast<uint32_t>(bitsOffset),
          rowBytes};
  return true;
}

// A library read from disk, with the file's size and time when it was read.
struct CachedLibrary {
  int64_t fileSize = -1;
  int64_t modifiedNs = 0;
  bool valid = false;
  std::vector<uint8_t> image;
  LibraryLayout layout;
};

std::map<std::string, CachedLibrary>& Cache() {
  static std::map<std::string, CachedLibrary> cache;
  return cache;
}

// The parsed library at hostPath, from the cache while the file is unchanged. Null when the
// file cannot be read or is not a library.
const CachedLibrary* OpenLibrary(const std::string& hostPath) {
  FsInfo st;
  if (!FsStat(hostPath, &st) || !st.regular) {
    Cache().erase(hostPath);
    return nullptr;
  }
  const int64_t size = static_cast<int64_t>(st.size);
  CachedLibrary& entry = Cache()[hostPath];
  if (entry.fileSize == size && entry.modifiedNs == st.modifiedNs)
    return entry.valid ? &entry : nullptr;

  entry = CachedLibrary{};
  entry.fileSize = size;
  entry.modifiedNs = st.modifiedNs;
  if (st.size > kMaxLibraryBytes) return nullptr;
  FILE* file = FsOpenForReading(hostPath);
  if (file == nullptr) {
    entry.fileSize = -1;  // try again next time
    return nullptr;
  }
  entry.image.resize(static_cast<size_t>(st.size));
  size_t got = FsReadBytes(entry.image.data(), 1, entry.image.size(), file);
  // One byte more than the size said means the file grew meanwhile: read it again next time.
  bool whole = got == entry.image.size() && FsGetByte(file) == EOF;
  std::fclose(file);
  if (!whole) {
    entry = CachedLibrary{};
    return nullptr;
  }
  entry.valid = ParseLayout(entry.image.data(), entry.image.size(), &entry.layout);
  if (!entry.valid) entry.image.clear();
  return entry.valid ? &entry : nullptr;
}

// The resource data of `name` in the library at hostPath, checked to be a usable DIB.
bool FindResourceData(const std::string& hostPath, const char* name, const uint8_t** data,
                      uint32_t* length, DibLayout* dib) {
  const CachedLibrary* library = OpenLibrary(hostPath);
  uint32_t offset;
  if (library == nullptr || !FindInTree(library->image.data(), library->layout, name, &offset,
                                        length))
    return false;
  *data = library->image.data() + offset;
  return ParseDib(*data, *length, dib);
}

}  // namespace

bool LocateBitmapResource(const uint8_t* image, size_t imageSize, const char* name,
                          uint32_t* offset, uint32_t* length) {
  LibraryLayout layout;
  return image != nullptr && ParseLayout(image, imageSize, &layout) &&
         FindInTree(image, layout, name, offset, length);
}

bool FindBitmapResource(const std::string& hostPath, const char* name, BitmapResourceInfo* info) {
  const uint8_t* data;
  uint32_t length;
  DibLayout dib;
  if (!FindResourceData(hostPath, name, &data, &length, &dib)) return false;
  info->size = length;
  info->width = static_cast<uint16_t>(dib.width);
  info->height = static_cast<uint16_t>(dib.height);
  info->bitsPerPixel = static_cast<uint16_t>(dib.bitsPerPixel);
  return true;
}

bool LoadBitmapResource(const std::string& hostPath, const char* name, uint8_t* buffer,
                        uint32_t bufferSize) {
  const uint8_t* data;
  uint32_t length;
  DibLayout dib;
  if (buffer == nullptr || !FindResourceData(hostPath, name, &data, &length, &dib) ||
      length > bufferSize)
    return false;
  std::memcpy(buffer, data, length);
  return true;
}

bool DecodeDibToGray(const uint8_t* dib, uint32_t size, GrayBitmap* out) {
  DibLayout d;
  if (!ParseDib(dib, size, &d)) return false;
  uint8_t palette[kMaxPaletteEntries] = {};  // entries beyond the palette stay white
  for (uint32_t i = 0; i < d.paletteCount; ++i) {
    const uint8_t* e = dib + d.paletteOffset + 4 * i;
    palette[i] = GrayOfColour(e[0], e[1], e[2]);
  }
  out->width = d.width;
  out->height = d.height;
  out->levels.assign(static_cast<size_t>(d.width) * d.height, 0);
  for (int y = 0; y < d.height; ++y) {
    // Rows are stored bottom-up.
    const uint8_t* row = dib + d.bitsOffset + static_cast<size_t>(d.height - 1 - y) * d.rowBytes;
    uint8_t* dst = out->levels.data() + static_cast<size_t>(y) * d.width;
    for (int x = 0; x < d.width; ++x) {
      switch (d.bitsPerPixel) {
        case 1: dst[x] = palette[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
        case 4: dst[x] = palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xf]; break;
        case 8: dst[x] = palette[row[x]]; break;
        default: {
          const uint8_t* p = row + 3 * x;
          dst[x] = GrayOfColour(p[0], p[1], p[2]);
        }
      }
    }
  }
  return true;
}

void ClearResourceLibraryCache() { Cache().clear(); }

// A zip archive's central directory, read from its bytes: each entry's name bytes, what the
// zip says of them (the UTF-8 flag, the system that made it), how its data is stored and
// where. The desktop reads it for the names of a zip it unpacks with libarchive; the web page
// unpacks by it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "show/archive_rules.h"

// The format's record signatures and the general-purpose flag bit that marks a name UTF-8.
constexpr uint32_t kZipLocalHeader = 0x04034b50;
constexpr uint32_t kZipDirectoryEntry = 0x02014b50;
constexpr uint32_t kZipEndOfDirectory = 0x06054b50;
constexpr uint16_t kZipUtf8Flag = 0x0800;

struct ZipEntry {
  std::string name;  // the name's bytes as stored
  NameOrigin origin = NameOrigin::kOther;
  bool folder = false;  // the name ends with '/'
  bool encrypted = false;
  uint16_t method = 0;  // 0 stored, 8 deflated
  uint32_t crc = 0;
  uint64_t dataStart = 0;  // offset of the entry's data in the zip
  uint64_t compressedSize = 0;
  uint64_t size = 0;  // as the directory claims it
};

// Reads the directory. False with a one-line reason for a zip that is cut short or damaged, a
// ZIP64 zip, one of more than kMostArchiveEntries entries, one whose entries' headers and data
// overlap (one stream counted as many), or one whose entries claim more than
// kMostUnpackedBytes in all.
bool ReadZipDirectory(std::string_view zip, std::vector<ZipEntry>* entries, std::string* reason);

// Writes a zip archive that is the same, byte for byte, whenever it is made of the same entries:
// entries in the order given, every time stamp 1980-01-01 00:00, fixed attributes, contents
// deflated by zlib at its best level (or stored where that is not smaller).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PackEntry {
  std::string name;         // the bytes of the name, '/' between folders; a folder ends in '/'
  std::vector<uint8_t> data;
};

// The archive's bytes into `zip`. A name with bytes beyond ASCII is flagged UTF-8 when it is
// UTF-8. False with a one-line reason when zlib cannot be loaded.
bool EncodeZip(const std::vector<PackEntry>& entries, std::vector<uint8_t>* zip, std::string* error);

// Writes `bytes` to `path` through a temporary file beside it, renamed over it once complete:
// nothing of a half-written file is left. False with a one-line reason.
bool WriteFileWhole(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

#include "verbs/share/zip_writer.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "show/archive_rules.h"
#include "show/zip_directory.h"
#include "generators/picture_writer.h"
#include "platform/module_loader.h"

namespace {

constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kVersionNeeded = 20;
constexpr uint16_t kMadeByUnix = 3 << 8 | 20;
constexpr uint16_t kDosDate = 1 << 5 | 1;  // 1980-01-01
constexpr uint32_t kFileMode = 0100644;
constexpr uint32_t kFolderMode = 040755;
constexpr uint32_t kDosFolderBit = 0x10;

// zlib as the system installs it, by its interface version. It is loaded by the first archive a
// run writes, so that the runs that write none (all but `flipshow pack`) never map it.
constexpr const char* kZlib = "libz.so.1";

// The functions of zlib that are used, loaded with it.
#define FLIPSHOW_ZLIB_FUNCTIONS(X) X(deflateInit2_) X(deflateBound) X(deflate) X(deflateEnd) X(crc32)

struct Zlib {
#define FLIPSHOW_DECLARE(name) decltype(&::name) name = nullptr;
  FLIPSHOW_ZLIB_FUNCTIONS(FLIPSHOW_DECLARE)
#undef FLIPSHOW_DECLARE
};

// zlib, loaded on first use and kept; nullptr with the reason when it cannot be loaded.
const Zlib* LoadZlib(std::string* error) {
  static std::string failure;
  static const Zlib* const lib = []() -> const Zlib* {
    static Zlib loaded;
#define FLIPSHOW_ENTRY(name) {#name, reinterpret_cast<void**>(&loaded.name)},
    return LoadLibraryFunctions(kZlib, {FLIPSHOW_ZLIB_FUNCTIONS(FLIPSHOW_ENTRY)}, &failure) ? &loaded : nullptr;
#undef FLIPSHOW_ENTRY
  }();
  if (lib == nullptr) *error = failure;
  return lib;
}

std::vector<uint8_t> Deflate(const Zlib& z, const std::vector<uint8_t>& data) {
  z_stream stream{};
  std::vector<uint8_t> out;
  if (z.deflateInit2_(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY, ZLIB_VERSION,
                      static_cast<int>(sizeof(z_stream))) != Z_OK) {
    return out;
  }
  out.resize(z.deflateBound(&stream, static_cast<uLong>(data.size())));
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = z.deflate(&stream, Z_FINISH);
  out.resize(status == Z_STREAM_END ? stream.total_out : 0);
  z.deflateEnd(&stream);
  return out;
}

bool IsAscii(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

bool EncodeZip(const std::vector<PackEntry>& entries, std::vector<uint8_t>* zip, std::string* error) {
  const Zlib* z = LoadZlib(error);
  if (z == nullptr) return false;
  std::vector<uint8_t> out;
  std::vector<uint8_t> directory;
  for (const PackEntry& entry : entries) {
    const bool folder = !entry.name.empty() && entry.name.back() == '/';
    std::vector<uint8_t> packed = folder || entry.data.empty() ? std::vector<uint8_t>() : Deflate(*z, entry.data);
    const bool deflated = !packed.empty() && packed.size() < entry.data.size();
    if (!deflated) packed = entry.data;
    const uint32_t crc = static_cast<uint32_t>(
        z->crc32(0, entry.data.data(), static_cast<uInt>(entry.data.size())));
    const uint16_t flags = !IsAscii(entry.name) && IsUtf8(entry.name) ? kZipUtf8Flag : 0;
    const uint32_t offset = static_cast<uint32_t>(out.size());
    // What the local header and the directory entry both say, from the version needed on.
    const auto describe = [&](std::vector<uint8_t>* header) {
      AppendLe16(header, kVersionNeeded);
      AppendLe16(header, flags);
      AppendLe16(header, deflated ? kDeflated : kStored);
      AppendLe16(header, 0);  // time 00:00:00
      AppendLe16(header, kDosDate);
      AppendLe32(header, crc);
      AppendLe32(header, static_cast<uint32_t>(packed.size()));
      AppendLe32(header, static_cast<uint32_t>(entry.data.size()));
      AppendLe16(header, static_cast<uint32_t>(entry.name.size()));
      AppendLe16(header, 0);  // no extra field
    };
    AppendLe32(&out, kZipLocalHeader);
    describe(&out);
    out.insert(out.end(), entry.name.begin(), entry.name.end());
    out.insert(out.end(), packed.begin(), packed.end());

    AppendLe32(&directory, kZipDirectoryEntry);
    AppendLe16(&directory, kMadeByUnix);
    describe(&directory);
    AppendLe16(&directory, 0);  // no comment
    AppendLe16(&directory, 0);  // disk 0
    AppendLe16(&directory, 0);  // internal attributes
    AppendLe32(&directory, folder ? (kFolderMode << 16 | kDosFolderBit) : kFileMode << 16);
    AppendLe32(&directory, offset);
    directory.insert(directory.end(), entry.name.begin(), entry.name.end());
  }
  const uint32_t directoryAt = static_cast<uint32_t>(out.size());
  out.insert(out.end(), directory.begin(), directory.end());
  AppendLe32(&out, kZipEndOfDirectory);
  AppendLe16(&out, 0);
  AppendLe16(&out, 0);
  AppendLe16(&out, static_cast<uint32_t>(entries.size()));
  AppendLe16(&out, static_cast<uint32_t>(entries.size()));
  AppendLe32(&out, static_cast<uint32_t>(directory.size()));
  AppendLe32(&out, directoryAt);
  AppendLe16(&out, 0);  // no comment
  *zip = std::move(out);
  return true;
}

bool WriteFileWhole(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  const fs::path temporary = target.parent_path() / ("." + target.filename().string() + ".part");
  FILE* out = std::fopen(temporary.c_str(), "wb");
  if (out == nullptr) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  const int savedErrno = errno;
  const bool closed = std::fclose(out) == 0;
  std::error_code ec;
  if (written && closed) fs::rename(temporary, target, ec);
  if (!written || !closed || ec) {
    fs::remove(temporary, ec);
    *error = "cannot write " + path + ": " + std::strerror(written && closed ? EIO : savedErrno);
    return false;
  }
  return true;
}

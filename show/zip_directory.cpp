#include "show/zip_directory.h"

#include <algorithm>

namespace {

constexpr size_t kEndSize = 22;
constexpr size_t kEntrySize = 46;
constexpr size_t kLocalSize = 30;
constexpr uint16_t kEncryptedFlag = 0x0001;
// The systems of "version made by" whose zips name files in the system's own UTF-8.
constexpr unsigned kUnix = 3, kMacOs = 19;

class Bytes {
 public:
  explicit Bytes(std::string_view b) : b_(b) {}
  bool Has(uint64_t at, uint64_t n) const { return at <= b_.size() && n <= b_.size() - at; }
  uint16_t U16(uint64_t at) const {
    return static_cast<uint16_t>(Byte(at) | Byte(at + 1) << 8);
  }
  uint32_t U32(uint64_t at) const { return static_cast<uint32_t>(U16(at)) | static_cast<uint32_t>(U16(at + 2)) << 16; }
  std::string_view Slice(uint64_t at, uint64_t n) const { return b_.substr(at, n); }
  size_t size() const { return b_.size(); }

 private:
  unsigned Byte(uint64_t at) const { return static_cast<unsigned char>(b_[at]); }
  std::string_view b_;
};

struct Span {
  uint64_t header, end;  // the local header's start, the data's end
};

}  // namespace

bool ReadZipDirectory(std::string_view zip, std::vector<ZipEntry>* entries, std::string* reason) {
  entries->clear();
  const Bytes b(zip);
  const auto damaged = [&] {
    *reason = "it is cut short or damaged";
    entries->clear();
    return false;
  };
  // The end record is in the last 22 + 65535 bytes (a comment may follow it).
  if (b.size() < kEndSize) {
    *reason = "it is not a zip archive";
    return false;
  }
  uint64_t end = 0;
  bool found = false;
  for (uint64_t i = b.size() - kEndSize + 1; i-- > 0 && i + kEndSize + 0xFFFF >= b.size();) {
    if (b.U32(i) == kZipEndOfDirectory) {
      end = i;
      found = true;
      break;
    }
  }
  if (!found) {
    // A zip starts with a local header: one that has it but no end record was cut short.
    *reason = b.size() >= 4 && b.U32(0) == kZipLocalHeader ? "it is cut short: the end of the zip (its directory) is missing"
                                                        : "it is not a zip archive";
    return false;
  }
  const uint16_t count = b.U16(end + 10);
  uint64_t at = b.U32(end + 16);
  if (count == 0xFFFF || at == 0xFFFFFFFF) {
    *reason = "it is a ZIP64 archive, which is not read";
    return false;
  }
  if (count > kMostArchiveEntries) {
    *reason = TooManyReason();
    return false;
  }
  std::vector<Span> spans;
  uint64_t claimed = 0;
  for (uint16_t n = 0; n < count; ++n) {
    if (!b.Has(at, kEntrySize) || b.U32(at) != kZipDirectoryEntry) return damaged();
    ZipEntry e;
    const unsigned system = b.U16(at + 4) >> 8;
    const uint16_t flags = b.U16(at + 8);
    e.method = b.U16(at + 10);
    e.crc = b.U32(at + 16);
    e.compressedSize = b.U32(at + 20);
    e.size = b.U32(at + 24);
    const uint16_t nameLength = b.U16(at + 28);
    const uint64_t extras = uint64_t{b.U16(at + 30)} + b.U16(at + 32);
    const uint64_t local = b.U32(at + 42);
    if (!b.Has(at + kEntrySize, nameLength + extras)) return damaged();
    e.name = std::string(b.Slice(at + kEntrySize, nameLength));
    at += kEntrySize + nameLength + extras;
    e.origin = (flags & kZipUtf8Flag) != 0 ? NameOrigin::kUtf8
               : system == kUnix || system == kMacOs ? NameOrigin::kUnix
                                                     : NameOrigin::kOther;
    e.encrypted = (flags & kEncryptedFlag) != 0;
    e.folder = !e.name.empty() && e.name.back() == '/';
    if (!b.Has(local, kLocalSize) || b.U32(local) != kZipLocalHeader) return damaged();
    e.dataStart = local + kLocalSize + b.U16(local + 26) + b.U16(local + 28);
    if (!b.Has(e.dataStart, e.compressedSize)) return damaged();
    claimed += e.size;
    spans.push_back({local, e.dataStart + e.compressedSize});
    entries->push_back(std::move(e));
  }
  // Each entry's header and data apart from every other's: one stream is not inflated twice.
  std::sort(spans.begin(), spans.end(), [](const Span& x, const Span& y) { return x.header < y.header; });
  for (size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].header < spans[i - 1].end) {
      *reason = "its entries overlap (one entry's data is another's): not unpacked";
      entries->clear();
      return false;
    }
  }
  if (claimed > kMostUnpackedBytes) {
    *reason = TooLargeReason();
    entries->clear();
    return false;
  }
  return true;
}

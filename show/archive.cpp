#include "show/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "show/show_kind.h"
#include "show/zip_directory.h"
#include "platform/dos/cp932.h"

namespace {

namespace fs = std::filesystem;

// The library as the system installs it, by its interface version.
constexpr const char* kLibarchive = "libarchive.so.13";

// Names that say a file is an archive even where it cannot be read as one.
constexpr const char* kArchiveEndings[] = {".zip", ".lzh", ".lha", ".tar", ".tgz", ".tar.gz", ".tbz", ".tbz2",
                                           ".tar.bz2", ".txz", ".tar.xz", ".tzst", ".tar.zst", ".7z", ".rar",
                                           ".cab", ".cpio", ".iso", ".xar"};

// The functions of libarchive that are used, loaded with it.
#define FLIPSHOW_LIBARCHIVE_FUNCTIONS(X)                                                                      \
  X(archive_read_new) X(archive_read_free) X(archive_read_support_format_zip)                                 \
  X(archive_read_support_format_lha) X(archive_read_support_format_tar) X(archive_read_support_format_cpio)   \
  X(archive_read_support_format_7zip) X(archive_read_support_format_rar) X(archive_read_support_format_rar5)  \
  X(archive_read_support_format_cab) X(archive_read_support_format_iso9660) X(archive_read_support_format_xar) \
  X(archive_read_support_filter_gzip) X(archive_read_support_filter_bzip2) X(archive_read_support_filter_xz)  \
  X(archive_read_support_filter_lzma) X(archive_read_support_filter_zstd) X(archive_read_support_filter_lz4)  \
  X(archive_read_support_filter_compress) X(archive_read_set_options) X(archive_read_open_filename)            \
  X(archive_read_next_header) X(archive_read_data) X(archive_error_string) X(archive_entry_pathname)          \
  X(archive_entry_filetype) X(archive_entry_hardlink) X(archive_entry_size) X(archive_entry_size_is_set) X(archive_format)

struct Libarchive {
#define FLIPSHOW_DECLARE(name) decltype(&::name) name = nullptr;
  FLIPSHOW_LIBARCHIVE_FUNCTIONS(FLIPSHOW_DECLARE)
#undef FLIPSHOW_DECLARE
};

// libarchive, loaded on first use and kept; nullptr with a one-line reason.
const Libarchive* LoadLibarchive(std::string* reason) {
  static Libarchive lib;
  static std::string failure = "not loaded";
  static bool tried = false;
  if (!tried) {
    tried = true;
    void* module = dlopen(kLibarchive, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      failure = std::string("archives need ") + kLibarchive + ", which cannot be loaded: " + dlerror();
    } else {
      failure.clear();
#define FLIPSHOW_LOAD(name)                                                     \
  lib.name = reinterpret_cast<decltype(lib.name)>(dlsym(module, #name));        \
  if (lib.name == nullptr && failure.empty()) failure = std::string(kLibarchive) + " has no " #name;
      FLIPSHOW_LIBARCHIVE_FUNCTIONS(FLIPSHOW_LOAD)
#undef FLIPSHOW_LOAD
    }
  }
  if (failure.empty()) return &lib;
  *reason = failure;
  return nullptr;
}

// A locale for this thread while it lives: libarchive converts names by the current one.
class ThreadLocale {
 public:
  explicit ThreadLocale(locale_t locale) : old_(uselocale(locale)) {}
  ~ThreadLocale() { uselocale(old_); }

 private:
  locale_t old_;
};

// An archive being read, with the formats and filters that are read (no format that names
// files outside the archive, no filter that runs a program).
class Reader {
 public:
  Reader(const Libarchive& lib, const char* nameCharset, locale_t locale) : lib_(lib), locale_(locale) {
    const ThreadLocale use(locale_);
    a_ = lib_.archive_read_new();
    for (auto support : {lib_.archive_read_support_format_zip, lib_.archive_read_support_format_lha,
                         lib_.archive_read_support_format_tar, lib_.archive_read_support_format_cpio,
                         lib_.archive_read_support_format_7zip, lib_.archive_read_support_format_rar,
                         lib_.archive_read_support_format_rar5, lib_.archive_read_support_format_cab,
                         lib_.archive_read_support_format_iso9660, lib_.archive_read_support_format_xar,
                         lib_.archive_read_support_filter_gzip, lib_.archive_read_support_filter_bzip2,
                         lib_.archive_read_support_filter_xz, lib_.archive_read_support_filter_lzma,
                         lib_.archive_read_support_filter_zstd, lib_.archive_read_support_filter_lz4,
                         lib_.archive_read_support_filter_compress}) {
      support(a_);
    }
    if (nameCharset != nullptr) lib_.archive_read_set_options(a_, (std::string("hdrcharset=") + nameCharset).c_str());
  }
  ~Reader() {
    const ThreadLocale use(locale_);
    lib_.archive_read_free(a_);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  bool Open(const std::string& path) {
    const ThreadLocale use(locale_);
    return lib_.archive_read_open_filename(a_, path.c_str(), 1 << 16) == ARCHIVE_OK;
  }
  int Next(archive_entry** entry) {
    const ThreadLocale use(locale_);
    return lib_.archive_read_next_header(a_, entry);
  }
  // An entry's name in this reader's locale (names kept in another form are converted when
  // asked for); nullptr when it has none there.
  const char* Name(archive_entry* entry) {
    const ThreadLocale use(locale_);
    return lib_.archive_entry_pathname(entry);
  }
  la_ssize_t Read(void* buffer, size_t size) {
    const ThreadLocale use(locale_);
    return lib_.archive_read_data(a_, buffer, size);
  }
  int Format() {
    const ThreadLocale use(locale_);
    return lib_.archive_format(a_);
  }
  std::string Error() const {
    const char* text = lib_.archive_error_string(a_);
    return text != nullptr ? text : "unknown error";
  }

 private:
  const Libarchive& lib_;
  locale_t locale_;
  archive* a_ = nullptr;
};

struct Locales {
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  locale_t plain = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  ~Locales() {
    for (locale_t l : {utf8, plain}) {
      if (l != static_cast<locale_t>(0)) freelocale(l);
    }
  }
};

bool HasArchiveName(const std::string& path) {
  for (const char* ending : kArchiveEndings) {
    if (NameEndsWith(path, ending)) return true;
  }
  return false;
}

// A name libarchive gave in UTF-8 back as the bytes it read, where every character is one of
// ISO 8859-1 (as names are asked for: each byte becomes one); false when it is not so.
bool Latin1Bytes(const std::string& utf8, std::string* bytes) {
  bytes->clear();
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      *bytes += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
      *bytes += static_cast<char>((c & 0x03) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      return false;
    }
  }
  return true;
}

// The directory of a zip file, for what it says of its names; empty for another kind of file
// (or a zip it cannot tell of: libarchive reads what it reads). False with a reason for a zip
// that is refused whatever reads it.
bool ZipNames(const std::string& path, std::vector<ZipEntry>* entries, std::string* reason) {
  entries->clear();
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return true;
  std::string bytes(4, '\0');
  bytes.resize(std::fread(bytes.data(), 1, 4, in));
  std::error_code ec;
  const uintmax_t size = fs::file_size(path, ec);
  const bool zip = bytes == std::string("PK\x03\x04", 4) || bytes == std::string("PK\x05\x06", 4);
  if (!zip || ec || size > 2 * kMostUnpackedBytes) {
    std::fclose(in);
    return true;
  }
  bytes.resize(size);
  std::fseek(in, 0, SEEK_SET);
  bytes.resize(std::fread(bytes.data(), 1, size, in));
  std::fclose(in);
  std::string why;
  if (ReadZipDirectory(bytes, entries, &why)) return true;
  if (why == TooManyReason() || why == TooLargeReason() || why.find("overlap") != std::string::npos) {
    *reason = why;
    return false;
  }
  return true;
}

// An entry's name bytes and what its archive says of them.
void NameOf(const std::string& given, int format, const std::vector<ZipEntry>& zip, std::string* bytes,
            NameOrigin* origin) {
  std::string latin1;
  const bool asRead = Latin1Bytes(given, &latin1);
  for (const ZipEntry& e : zip) {
    if (e.origin == NameOrigin::kUtf8 ? e.name == given : asRead && e.name == latin1) {
      *bytes = e.name;
      *origin = e.origin;
      return;
    }
  }
  const int base = format & ARCHIVE_FORMAT_BASE_MASK;
  if (!asRead || base == ARCHIVE_FORMAT_7ZIP || base == ARCHIVE_FORMAT_XAR) {
    *bytes = given;  // a name libarchive read as Unicode
    *origin = NameOrigin::kUtf8;
    return;
  }
  *bytes = latin1;
  *origin = base == ARCHIVE_FORMAT_TAR || base == ARCHIVE_FORMAT_CPIO ? NameOrigin::kUnix : NameOrigin::kOther;
}

// Reads one file's data into `out` (-1: passed over), counted in *unpacked; false with a reason.
bool ReadEntryData(Reader* reader, int out, const std::string& shown, uint64_t* unpacked, std::string* reason) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const la_ssize_t n = reader->Read(buffer.data(), buffer.size());
    if (n == 0) return true;
    if (n < 0) {
      *reason = "cannot unpack " + shown + ": " + reader->Error();
      return false;
    }
    *unpacked += static_cast<uint64_t>(n);
    if (*unpacked > kMostUnpackedBytes) {
      *reason = TooLargeReason();
      return false;
    }
    if (out >= 0 && write(out, buffer.data(), static_cast<size_t>(n)) != n) {
      *reason = "cannot unpack " + shown + ": " + std::strerror(errno);
      return false;
    }
  }
}

// Writes one file's data; false with a reason.
bool WriteEntry(Reader* reader, const std::string& hostPath, const std::string& shown, uint64_t* unpacked,
                std::string* reason) {
  std::error_code ec;
  fs::create_directories(fs::path(hostPath).parent_path(), ec);
  const int out = open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (out < 0) {
    *reason = "cannot unpack " + shown + ": " + std::strerror(errno);
    return false;
  }
  const bool ok = ReadEntryData(reader, out, shown, unpacked, reason);
  close(out);
  return ok;
}

// Refuses an entry that is not a plain file or folder; false with the reason.
bool PlainEntry(const Libarchive& lib, archive_entry* entry, const std::string& shown, std::string* reason) {
  if (lib.archive_entry_hardlink(entry) != nullptr) {
    *reason = shown + " is a hard link: not unpacked";
    return false;
  }
  const unsigned type = lib.archive_entry_filetype(entry);
  if (type == AE_IFLNK) {
    *reason = shown + " is a symbolic link: not unpacked";
    return false;
  }
  if (type != AE_IFREG && type != AE_IFDIR) {
    *reason = shown + " is a device or other special file: not unpacked";
    return false;
  }
  return true;
}

}  // namespace

bool IsArchive(const std::string& path) {
  std::string ignored;
  const Libarchive* lib = LoadLibarchive(&ignored);
  if (lib == nullptr) return HasArchiveName(path);
  Locales locales;
  Reader reader(*lib, nullptr, locales.plain);
  archive_entry* entry = nullptr;
  if (reader.Open(path)) {
    const int r = reader.Next(&entry);
    if (r == ARCHIVE_OK || r == ARCHIVE_WARN || r == ARCHIVE_EOF) return true;
  }
  return HasArchiveName(path);
}

namespace {

bool Unpack(const std::string& path, const std::string& folder, std::string* reason);

}  // namespace

bool UnpackArchive(const std::string& path, const std::string& folder, std::string* reason) {
  if (Unpack(path, folder, reason)) return true;
  for (char& c : *reason) {  // a library's message on one line too
    if (c == '\n' || c == '\r') c = ' ';
  }
  return false;
}

namespace {

bool Unpack(const std::string& path, const std::string& folder, std::string* reason) {
  const Libarchive* lib = LoadLibarchive(reason);
  if (lib == nullptr) return false;
  Locales locales;
  if (locales.utf8 == static_cast<locale_t>(0)) {
    *reason = "names cannot be converted: the C.UTF-8 locale is missing";
    return false;
  }
  std::vector<ZipEntry> zip;
  if (!ZipNames(path, &zip, reason)) return false;
  // Names that are bytes come as ISO 8859-1, so that every byte comes back as it was read.
  Reader reader(*lib, "ISO-8859-1", locales.utf8);
  if (!reader.Open(path)) {
    *reason = "cannot be read: " + reader.Error();
    return false;
  }
  uint64_t entries = 0, unpacked = 0;
  for (;;) {
    archive_entry* entry = nullptr;
    const int r = reader.Next(&entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) {
      *reason = "cannot be read: " + reader.Error();
      return false;
    }
    if (++entries > kMostArchiveEntries) {
      *reason = TooManyReason();
      return false;
    }
    const char* given = reader.Name(entry);
    std::string bytes;
    NameOrigin origin = NameOrigin::kOther;
    NameOf(given != nullptr ? given : "", reader.Format(), zip, &bytes, &origin);
    const unsigned type = lib->archive_entry_filetype(entry);
    EntryPlace place;
    if (!PlaceEntry(bytes, origin, type == AE_IFDIR, &place, reason)) return false;
    if (!PlainEntry(*lib, entry, place.shown, reason)) return false;
    if (lib->archive_entry_size_is_set(entry) &&
        static_cast<uint64_t>(lib->archive_entry_size(entry)) > kMostUnpackedBytes - unpacked) {
      *reason = TooLargeReason();
      return false;
    }
    const std::string hostPath = folder + "/" + place.path;
    if (place.passOver || place.path.empty()) {
      if (type == AE_IFREG && !ReadEntryData(&reader, -1, place.shown, &unpacked, reason)) return false;
      continue;
    }
    if (type == AE_IFDIR) {
      std::error_code ec;
      fs::create_directories(hostPath, ec);
      if (ec) {
        *reason = "cannot unpack " + place.shown + ": " + ec.message();
        return false;
      }
      continue;
    }
    if (!WriteEntry(&reader, hostPath, place.shown, &unpacked, reason)) return false;
  }
  return true;
}

}  // namespace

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
  X(archive_entry_filetype) X(archive_entry_hardlink)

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

// A name for messages: UTF-8 as it is, other bytes as \xNN.
std::string Printable(const std::string& name, bool raw) {
  std::string utf8;
  if (!raw || Cp932ToUtf8(name, &utf8)) return raw ? utf8 : name;
  std::string out;
  for (unsigned char c : name) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// The host path below the unpacking folder of an entry's name: its components between '/'
// and '\' ("" and "." dropped), each as UTF-8 or, where a raw CP932 component has no UTF-8
// form, as its bytes. A raw name's double-byte characters are kept whole. False with a reason
// for a name that is absolute or climbs out with "..".
bool HostPathOf(const std::string& name, bool raw, std::string* path, std::string* reason) {
  const std::string shown = Printable(name, raw);
  if (name.empty()) {
    *reason = "an entry has no name";
    return false;
  }
  if (name[0] == '/' || name[0] == '\\' ||
      (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')) {
    *reason = shown + " is an absolute name: not unpacked";
    return false;
  }
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (raw && IsCp932Lead(c) && i + 1 < name.size()) {
      parts.back() += name.substr(i++, 2);
    } else if (c == '/' || c == '\\') {
      parts.emplace_back();
    } else {
      parts.back() += static_cast<char>(c);
    }
  }
  path->clear();
  for (const std::string& part : parts) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      *reason = shown + " climbs out of the archive with \"..\": not unpacked";
      return false;
    }
    std::string utf8;
    *path += "/" + (raw && Cp932ToUtf8(part, &utf8) ? utf8 : part);
  }
  return true;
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
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  for (;;) {
    const la_ssize_t n = reader->Read(buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      *reason = "cannot unpack " + shown + ": " + reader->Error();
      ok = false;
      break;
    }
    *unpacked += static_cast<uint64_t>(n);
    if (*unpacked > kMostUnpackedBytes) {
      *reason = "unpacks to more than " + std::to_string(kMostUnpackedBytes >> 20) + " MiB: not unpacked";
      ok = false;
      break;
    }
    if (write(out, buffer.data(), static_cast<size_t>(n)) != n) {
      *reason = "cannot unpack " + shown + ": " + std::strerror(errno);
      ok = false;
      break;
    }
  }
  close(out);
  return ok;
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

bool UnpackArchive(const std::string& path, const std::string& folder, std::string* reason) {
  const Libarchive* lib = LoadLibarchive(reason);
  if (lib == nullptr) return false;
  Locales locales;
  if (locales.utf8 == static_cast<locale_t>(0) || locales.plain == static_cast<locale_t>(0)) {
    *reason = "names cannot be converted: the C.UTF-8 locale is missing";
    return false;
  }
  // Names come converted from CP932 (or from UTF-8 where the archive says so); a name that
  // cannot be converted is taken as its raw bytes from a second reading.
  Reader reader(*lib, "CP932", locales.utf8);
  std::unique_ptr<Reader> rawNames;
  uint64_t rawAt = 0;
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
      *reason = "holds more than " + std::to_string(kMostArchiveEntries) + " entries: not unpacked";
      return false;
    }
    const char* converted = reader.Name(entry);
    std::string name = converted != nullptr ? converted : "";
    const bool raw = converted == nullptr;
    if (raw) {
      if (rawNames == nullptr) {
        rawNames = std::make_unique<Reader>(*lib, nullptr, locales.plain);
        if (!rawNames->Open(path)) {
          *reason = "cannot be read: " + rawNames->Error();
          return false;
        }
      }
      archive_entry* same = nullptr;
      while (rawAt < entries && rawNames->Next(&same) >= ARCHIVE_WARN) ++rawAt;
      const char* bytes = rawAt == entries && same != nullptr ? rawNames->Name(same) : nullptr;
      if (bytes == nullptr) {
        *reason = "entry " + std::to_string(entries) + " has a name that is neither CP932 nor UTF-8";
        return false;
      }
      name = bytes;
    }
    std::string relative;
    if (!HostPathOf(name, raw, &relative, reason)) return false;
    const std::string shown = Printable(name, raw);
    if (lib->archive_entry_hardlink(entry) != nullptr) {
      *reason = shown + " is a hard link: not unpacked";
      return false;
    }
    const unsigned type = lib->archive_entry_filetype(entry);
    if (type == AE_IFLNK) {
      *reason = shown + " is a symbolic link: not unpacked";
      return false;
    }
    if (type != AE_IFREG && type != AE_IFDIR) {
      *reason = shown + " is a device or other special file: not unpacked";
      return false;
    }
    if (relative.empty()) continue;  // the archive's own top folder
    const std::string hostPath = folder + relative;
    if (type == AE_IFDIR) {
      std::error_code ec;
      fs::create_directories(hostPath, ec);
      if (ec) {
        *reason = "cannot unpack " + shown + ": " + ec.message();
        return false;
      }
      continue;
    }
    if (!WriteEntry(&reader, hostPath, shown, &unpacked, reason)) return false;
  }
  return true;
}

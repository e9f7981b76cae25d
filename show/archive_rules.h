// What any archive given to play may hold, read the same by the desktop (libarchive) and the web
// page (its zip reader): the limits, which entries are passed over, and where an entry's name
// puts it below the unpacking folder.
#pragma once
#include <cstdint>
#include <string>

// The most an archive may unpack to, counted as it inflates (what is passed over included),
// and the most entries it may hold.
constexpr uint64_t kMostUnpackedBytes = uint64_t{64} << 20;
constexpr uint64_t kMostArchiveEntries = 10000;

// What an archive says of the bytes of an entry's name.
enum class NameOrigin {
  kUtf8,   // the entry is marked as named in UTF-8 (a zip's flag, or a format of Unicode names)
  kUnix,   // made on a Unix system (zip -r on Linux or macOS, tar): UTF-8 when the bytes are UTF-8
  kOther,  // the device's own archives: CP932
};

// An entry's place below the unpacking folder.
struct EntryPlace {
  std::string path;     // relative, '/' between UTF-8 components ("" for the archive's top)
  std::string shown;    // the name for messages: UTF-8, other bytes as \xNN
  bool passOver = false;  // what a Mac adds beside a show (__MACOSX/, .DS_Store): not unpacked
};

// Reads an entry's name: its components between '/' and '\' ("" and "." dropped, a CP932
// name's double-byte characters kept whole), each in UTF-8, or as its own bytes where it is
// neither what the origin says nor CP932. False with a one-line reason (naming the entry) for
// a name that is empty or has a zero byte, is absolute (a leading separator or a drive),
// climbs out with "..", or names a file but reduces to nothing (".", "/./").
bool PlaceEntry(const std::string& name, NameOrigin origin, bool folder, EntryPlace* place, std::string* reason);

// The reason for an archive that unpacks to more than kMostUnpackedBytes.
std::string TooLargeReason();
// The reason for an archive of more than kMostArchiveEntries entries.
std::string TooManyReason();

// True when the bytes are valid UTF-8.
bool IsUtf8(const std::string& bytes);

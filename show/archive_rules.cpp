#include "show/archive_rules.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "platform/dos/cp932.h"

namespace {

// What a Mac puts beside the files it zips: their attributes in a folder at the top, and the
// Finder's settings in every folder.
constexpr const char* kMacAttributes = "__MACOSX";
constexpr const char* kFinderSettings = ".DS_Store";

// Bytes as a message shows them: UTF-8 as it is, else CP932 converted, else ASCII with \xNN for
// every other byte; control characters as \xNN always, so a message stays on its line.
std::string Printable(const std::string& name) {
  std::string text;
  const bool readable = IsUtf8(name) || Cp932ToUtf8(name, &text);
  if (IsUtf8(name)) text = name;
  std::string out;
  for (unsigned char c : readable ? text : name) {
    if (c < 0x20 || c == 0x7F || (!readable && c >= 0x80)) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// A byte that can follow a lead byte in CP932 ('\' can, '/' cannot).
bool IsCp932Trail(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// The components of a name between '/' and '\'; in CP932, a double-byte character's second
// byte is never a separator (and a lead byte before a byte that cannot follow it stands alone).
std::vector<std::string> Components(const std::string& name, bool cp932) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (cp932 && IsCp932Lead(c) && i + 1 < name.size() && IsCp932Trail(static_cast<unsigned char>(name[i + 1]))) {
      parts.back() += name.substr(i++, 2);
    } else if (c == '/' || c == '\\') {
      parts.emplace_back();
    } else {
      parts.back() += static_cast<char>(c);
    }
  }
  return parts;
}

// A component as the host names it: UTF-8 where it is read so, else its own bytes.
std::string HostComponent(const std::string& part, bool utf8) {
  std::string converted;
  if (utf8 && IsUtf8(part)) return part;
  if (!utf8 && Cp932ToUtf8(part, &converted)) return converted;
  return part;
}

}  // namespace

bool IsUtf8(const std::string& bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    size_t more = 0;
    uint32_t point = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      more = 1, point = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2, point = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3, point = c & 0x07;
    } else {
      return false;
    }
    if (i + more >= bytes.size()) return false;
    for (size_t k = 1; k <= more; ++k) {
      const unsigned char t = static_cast<unsigned char>(bytes[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      point = point << 6 | (t & 0x3F);
    }
    const uint32_t least = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

bool PlaceEntry(const std::string& name, NameOrigin origin, bool folder, EntryPlace* place, std::string* reason) {
  *place = EntryPlace{};
  place->shown = Printable(name);
  const std::string& shown = place->shown;
  if (name.empty()) {
    *reason = "an entry has an empty name: not unpacked";
    return false;
  }
  if (name.find('\0') != std::string::npos) {
    *reason = shown + " has a zero byte in its name: not unpacked";
    return false;
  }
  if (name[0] == '/' || name[0] == '\\' ||
      (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')) {
    *reason = shown + " is an absolute name: not unpacked";
    return false;
  }
  const bool utf8 = origin == NameOrigin::kUtf8 || (origin == NameOrigin::kUnix && IsUtf8(name));
  std::vector<std::string> kept;
  for (const std::string& part : Components(name, !utf8)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      *reason = shown + " climbs out of the archive with \"..\": not unpacked";
      return false;
    }
    kept.push_back(HostComponent(part, utf8));
  }
  if (kept.empty() && !folder) {
    *reason = shown + " is a file with an empty name: not unpacked";
    return false;
  }
  place->passOver = !kept.empty() && (kept.front() == kMacAttributes || kept.back() == kFinderSettings);
  for (const std::string& part : kept) place->path += (place->path.empty() ? "" : "/") + part;
  return true;
}

std::string TooLargeReason() {
  return "unpacks to more than " + std::to_string(kMostUnpackedBytes >> 20) + " MiB: not unpacked";
}

std::string TooManyReason() {
  return "holds more than " + std::to_string(kMostArchiveEntries) + " entries: not unpacked";
}

#include "show/web_show.h"

#include <cstdio>

#include "show/archive_rules.h"
#include "show/zip_directory.h"

namespace {

// A JSON string literal of UTF-8 text (other bytes are passed on; the page reads them as U+FFFD).
std::string Json(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

bool PlanWebZip(std::string_view zip, std::vector<WebZipEntry>* plan, std::string* error) {
  plan->clear();
  std::vector<ZipEntry> entries;
  if (!ReadZipDirectory(zip, &entries, error)) return false;
  for (const ZipEntry& e : entries) {
    EntryPlace place;
    if (!PlaceEntry(e.name, e.origin, e.folder, &place, error)) {
      plan->clear();
      return false;
    }
    if (place.passOver || (place.path.empty() && e.folder)) continue;
    const auto refuse = [&](const std::string& why) {
      *error = place.shown + ": " + why;
      plan->clear();
      return false;
    };
    if (e.encrypted) return refuse("it is encrypted");
    if (e.method != 0 && e.method != 8) {
      return refuse("it is compressed with method " + std::to_string(e.method) + ", which is not read");
    }
    plan->push_back({place.path, place.shown, e.folder, e.method, e.crc, e.dataStart, e.compressedSize});
  }
  return true;
}

std::string WebZipPlanJson(const std::vector<WebZipEntry>& plan) {
  std::string json = "[";
  for (const WebZipEntry& e : plan) {
    json += (json.size() > 1 ? "," : "") + std::string("{\"path\":") + Json(e.path) + ",\"shown\":" + Json(e.shown) +
            ",\"folder\":" + (e.folder ? "true" : "false") + ",\"method\":" + std::to_string(e.method) +
            ",\"crc\":" + std::to_string(e.crc) + ",\"start\":" + std::to_string(e.dataStart) +
            ",\"size\":" + std::to_string(e.compressedSize) + "}";
  }
  return json + "]";
}

bool InflateBudget::Add(uint64_t n) {
  used_ = n > kMostUnpackedBytes ? kMostUnpackedBytes + 1 : used_ + n;
  return used_ <= kMostUnpackedBytes;
}

bool LayOutShow(const std::string& unpacked, const std::string& listFolder, WebShow* show, std::string* error) {
  *show = WebShow{};
  FolderShow found;
  if (!ReadFolderShow(unpacked, true, &found, error)) return false;
  show->warnings = std::move(found.warnings);
  if (!found.driveTree && !WriteListDrive(listFolder, found.list, error)) return false;
  show->drives = DrivesOf(found, listFolder);
  return true;
}

// A show the web page is given as a zip: which entries it unpacks and where, within the
// limits every archive has (show/archive_rules.h), and how the unpacked files become the
// player's drives. The page itself inflates the entries with the browser's own means.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "show/show_layout.h"

// An entry the page unpacks.
struct WebZipEntry {
  std::string path;  // relative to the show's folder, UTF-8 components as the desktop names them
  std::string shown;  // its name for messages
  bool folder = false;
  uint16_t method = 0;  // 0 stored, 8 deflated
  uint32_t crc = 0;
  uint64_t dataStart = 0;
  uint64_t compressedSize = 0;
};

// The entries of a zip to unpack, in the zip's order, with each name read as the desktop reads
// it (PlaceEntry) and what a Mac adds beside a show left out. False with a one-line reason for
// a zip that is damaged, not read (ZIP64, encrypted, a method other than stored or deflated),
// over the limits, with overlapping entries, or with a name that is refused.
bool PlanWebZip(std::string_view zip, std::vector<WebZipEntry>* plan, std::string* error);

// The plan as the page reads it: a JSON array of {path, folder, method, crc, start, size}.
std::string WebZipPlanJson(const std::vector<WebZipEntry>& plan);

// What the page has inflated of one zip, counted against kMostUnpackedBytes.
class InflateBudget {
 public:
  void Start() { used_ = 0; }
  // Adds n bytes; false (from then on) once the zip unpacks to more than the limit.
  bool Add(uint64_t n);

 private:
  uint64_t used_ = 0;
};

// The drives of an unpacked show.
struct WebShow {
  ShowDrives drives;
  std::vector<std::string> warnings;  // scripts of the folder left out of the list, and why
};

// Lays out a show unpacked in `folder` as the desktop plays an unpacked archive
// (ReadFolderShow, looking through a wrapping folder); a folder of scripts gets its list drive
// in `listFolder` (with no folder for the state file, as on the desktop). False with a one-line
// reason when the folder holds no script.
bool LayOutShow(const std::string& folder, const std::string& listFolder, WebShow* show, std::string* error);

// The web page's zip reading, on the player's side: the plan of what to unpack where, made
// from the input's bytes as a zip. Every planned entry's path is relative, has no empty, "."
// or ".." component, and leaves out what a Mac adds beside a show; there are at most the
// entry limit of them; their data lies inside the zip, apart from each other's. The name rule
// itself (PlaceEntry) is also given the input's first part as a name under each origin.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "show/archive_rules.h"
#include "show/web_show.h"

namespace {

void CheckPath(const std::string& path, bool mayBeEmpty) {
  FUZZ_CHECK(mayBeEmpty || !path.empty(), "a file has a place");
  FUZZ_CHECK(path.find('\0') == std::string::npos, "no zero byte in a path");
  if (path.empty()) return;
  FUZZ_CHECK(path.front() != '/', "a relative path: " + path);
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    FUZZ_CHECK(!part.empty() && part != "." && part != "..", "a plain component in " + path);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view zip(reinterpret_cast<const char*>(data), size);
  std::vector<WebZipEntry> plan;
  std::string error;
  if (PlanWebZip(zip, &plan, &error)) {
    FUZZ_CHECK(plan.size() <= kMostArchiveEntries, "at most the entry limit");
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    for (const WebZipEntry& e : plan) {
      CheckPath(e.path, false);
      FUZZ_CHECK(e.path.rfind("__MACOSX", 0) != 0 || (e.path.size() > 8 && e.path[8] != '/'), "a Mac's attributes left out");
      FUZZ_CHECK(e.dataStart <= size && e.compressedSize <= size - e.dataStart, "the data inside the zip");
      FUZZ_CHECK(e.method == 0 || e.method == 8, "a method the page inflates");
      if (e.compressedSize > 0) ranges.emplace_back(e.dataStart, e.dataStart + e.compressedSize);
    }
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i) FUZZ_CHECK(ranges[i].first >= ranges[i - 1].second, "no data shared");
    FUZZ_CHECK(WebZipPlanJson(plan).front() == '[', "a plan the page reads");
  } else {
    FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos, "a refusal says why in one line");
  }
  // The name rule alone, on the input as a name.
  const std::string name(zip.substr(0, std::min<size_t>(size, 300)));
  for (const NameOrigin origin : {NameOrigin::kUtf8, NameOrigin::kUnix, NameOrigin::kOther}) {
    for (const bool folder : {false, true}) {
      EntryPlace place;
      std::string why;
      if (PlaceEntry(name, origin, folder, &place, &why)) {
        CheckPath(place.path, folder);
      } else {
        FUZZ_CHECK(!why.empty() && why.find('\n') == std::string::npos, "a refused name says why in one line");
      }
    }
  }
  return 0;
}

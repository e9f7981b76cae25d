// Unpacking an archive given to play, as the desktop unpacks it (libarchive, every format it
// reads), from the bytes of the input as the archive's file. Whatever the archive holds, what
// is unpacked stays inside the unpacking folder, is only plain files and folders (no link,
// device or pipe), and comes to at most the byte and entry limits; a refused archive says why
// in one line.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "show/archive.h"

namespace {

namespace fs = std::filesystem;

// A folder of this process's own under $TMPDIR, made once.
const fs::path& WorkFolder() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "flipshow-archive-fuzz-XXXXXX").string();
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr, "a work folder");
    return fs::path(pattern);
  }();
  return folder;
}

void CheckUnpacked(const fs::path& folder) {
  const std::string inside = fs::canonical(folder).string() + "/";
  uint64_t bytes = 0, entries = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st;
    FUZZ_CHECK(lstat(it->path().c_str(), &st) == 0, "an unpacked file can be looked at");
    FUZZ_CHECK(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode), "only plain files and folders: " + it->path().string());
    FUZZ_CHECK(fs::canonical(it->path()).string().rfind(inside, 0) == 0, "inside the folder: " + it->path().string());
    ++entries;
    if (S_ISREG(st.st_mode)) bytes += static_cast<uint64_t>(st.st_size);
  }
  FUZZ_CHECK(!ec, "the unpacked folder can be walked");
  FUZZ_CHECK(bytes <= kMostUnpackedBytes, "at most the byte limit unpacked");
  // Each entry makes at most its folders and itself.
  FUZZ_CHECK(entries <= kMostArchiveEntries * 64, "no more than the entries make");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path& work = WorkFolder();
  const fs::path archive = work / "input.archive";
  const fs::path folder = work / "unpacked";
  {
    std::FILE* out = std::fopen(archive.c_str(), "wb");
    FUZZ_CHECK(out != nullptr, "the input can be written");
    if (size > 0) std::fwrite(data, 1, size, out);
    std::fclose(out);
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directory(folder, ec);
  std::string reason;
  if (UnpackArchive(archive.string(), folder.string(), &reason)) {
    FUZZ_CHECK(reason.empty() || reason.find('\n') == std::string::npos, "no reason, or one line");
  } else {
    FUZZ_CHECK(!reason.empty() && reason.find('\n') == std::string::npos, "a refusal says why in one line");
  }
  // What a refused archive had unpacked is removed by the caller; either way it kept to the rules.
  CheckUnpacked(folder);
  fs::remove_all(folder, ec);
  return 0;
}

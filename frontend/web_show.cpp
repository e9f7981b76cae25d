#include "frontend/web_show.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/dos/drives.h"

namespace {

namespace fs = std::filesystem;

// The drive a folder of scripts becomes, as a single script's folder does on the desktop.
constexpr char kScriptDrive = 'S';
// The most scripts a list names (F1 to Shift+Ctrl+F10).
constexpr size_t kListScripts = 40;
constexpr const char* kListName = "FLIPSHOW.TXT";
// What a zip made on a Mac holds beside the show: its own files' attributes.
constexpr const char* kMacAttributes = "__MACOSX";

std::string AsciiLower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool IsDriveName(const std::string& name) { return name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])); }

// The folder's entries but a Mac's attributes, sorted by name with ASCII letters in either
// case alike.
std::vector<fs::directory_entry> SortedEntries(const fs::path& folder) {
  std::vector<fs::directory_entry> entries;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().filename() != kMacAttributes) entries.push_back(entry);
  }
  std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
    const std::string na = a.path().filename().string(), nb = b.path().filename().string();
    const std::string la = AsciiLower(na), lb = AsciiLower(nb);
    return la != lb ? la < lb : na < nb;
  });
  return entries;
}

// The show inside a zip that wraps it in one folder (as zipping a folder does): the folder
// whose top level is more than one folder not named by a drive letter.
fs::path ShowFolder(fs::path folder) {
  std::error_code ec;
  for (;;) {
    const std::vector<fs::directory_entry> entries = SortedEntries(folder);
    if (entries.size() != 1 || !entries[0].is_directory(ec) || IsDriveName(entries[0].path().filename().string())) {
      return folder;
    }
    folder = entries[0].path();
  }
}

// The list of a folder of scripts without one: its .TXT files by their DOS names on drive S:.
bool MakeList(const std::vector<fs::directory_entry>& entries, std::string* list) {
  std::error_code ec;
  size_t scripts = 0;
  for (const fs::directory_entry& entry : entries) {
    const std::string host = entry.path().filename().string();
    std::string cp932, form;
    if (!entry.is_regular_file(ec) || host.size() <= 4 || AsciiLower(host.substr(host.size() - 4)) != ".txt" ||
        !Utf8ToCp932(host, &cp932) || !DosShortForm(cp932, &form)) {
      continue;
    }
    *list += std::string(1, kScriptDrive) + ":\\" + form + "\r\n";
    if (++scripts == kListScripts) break;
  }
  return scripts > 0;
}

}  // namespace

bool ZipEntryHostPath(const std::string& name, bool utf8, std::string* path, std::string* error) {
  std::string cp932;
  if (name.empty() || name.find('\0') != std::string::npos) {
    *error = name.empty() ? "an empty name" : "a name with a zero byte in it";
    return false;
  }
  // For a CP932 name the conversion only proves it valid; what it leaves in *path is cleared
  // before the parts are joined.
  if (utf8 ? !Utf8ToCp932(name, &cp932) : !Cp932ToUtf8(name, path)) {
    *error = utf8 ? "a name with no CP932 form" : "a name that is not CP932";
    return false;
  }
  if (!utf8) cp932 = name;
  std::vector<std::string> parts = DosSplitComponents(cp932.c_str());
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();  // a folder's entry
  // A leading separator shows as an empty first part, a drive as a colon in its second byte.
  if (parts.front().empty() || (parts.front().size() >= 2 && parts.front()[1] == ':')) {
    *error = "an absolute path";
    return false;
  }
  path->clear();
  for (const std::string& part : parts) {
    if (part == "..") {
      *error = "a path that climbs out with ..";
      return false;
    }
    std::string host;
    // A/./B becomes A/B, and a name of "." alone leaves the path empty, which is refused below.
    if (part.empty() || part == "." || !Cp932ToUtf8(part, &host)) continue;
    *path += (path->empty() ? "" : "/") + host;
  }
  if (path->empty()) {
    *error = "an empty name";
    return false;
  }
  return true;
}

bool LayOutShow(const std::string& unpacked, const std::string& listFolder, Options* options, std::string* error) {
  const fs::path folder = ShowFolder(unpacked);
  const std::vector<fs::directory_entry> entries = SortedEntries(folder);
  std::error_code ec;
  for (const fs::directory_entry& entry : entries) {
    if (entry.is_directory(ec) && IsDriveName(entry.path().filename().string())) {
      options->root = folder.string();
      return true;
    }
  }
  std::string list;
  for (const fs::directory_entry& entry : entries) {
    if (entry.is_regular_file(ec) && AsciiLower(entry.path().filename().string()) == AsciiLower(kListName)) {
      std::ifstream in(entry.path(), std::ios::binary);
      list.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  if (list.empty() && !MakeList(entries, &list)) {
    *error = "neither drive folders (A, D, …) nor scripts (.TXT files) at its top";
    return false;
  }
  const fs::path listDir = fs::path(listFolder) / "DATA" / "FLIPSHOW";
  fs::create_directories(listDir, ec);
  std::ofstream out(listDir / kListName, std::ios::binary);
  out << list;
  out.close();
  if (ec || !out) {
    *error = "cannot write its list in " + listDir.string();
    return false;
  }
  options->drives = {{kScriptDrive, folder.string()}, {'D', listFolder}};
  options->program = std::string(1, kScriptDrive) + options->program.substr(1);
  return true;
}

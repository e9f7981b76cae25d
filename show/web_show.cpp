#include "show/web_show.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "show/show_folder.h"
#include "platform/dos/drives.h"

namespace {

namespace fs = std::filesystem;

// The drive a folder of scripts becomes, and the current folder then, as on the desktop.
constexpr char kScriptDrive = 'S';
constexpr const char* kScriptDriveRoot = "S:\\";
// What a zip made on a Mac holds beside the show: its own files' attributes.
constexpr const char* kMacAttributes = "__MACOSX";

// The show inside a zip that wraps it in one folder (as zipping a folder does), unless the
// folder is already a copy of a device's drives.
fs::path ShowFolder(fs::path folder) {
  for (;;) {
    if (IsDriveTree(folder.string())) return folder;
    std::error_code ec;
    fs::path only;
    int entries = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
      if (entry.path().filename() == kMacAttributes) continue;
      ++entries;
      only = entry.path();
    }
    if (entries != 1 || !fs::is_directory(only, ec)) return folder;
    folder = only;
  }
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

bool ZipEntryHostPath(const std::string& name, bool utf8, std::string* path, std::string* error) {
  std::string cp932;
  if (name.empty() || name.find('\0') != std::string::npos) {
    *error = name.empty() ? "an empty name" : "a name with a zero byte in it";
    return false;
  }
  if (utf8 ? !Utf8ToCp932(name, &cp932) : !Cp932ToUtf8(name, path)) {
    *error = utf8 ? "a name with no CP932 form" : "a name that is not CP932";
    return false;
  }
  if (!utf8) cp932 = name;
  std::vector<std::string> parts = DosSplitComponents(cp932.c_str());
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();  // a folder's entry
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
    if (part.empty() || part == "." || !Cp932ToUtf8(part, &host)) continue;
    *path += (path->empty() ? "" : "/") + host;
  }
  if (path->empty()) {
    *error = "an empty name";
    return false;
  }
  return true;
}

bool LayOutShow(const std::string& unpacked, const std::string& listFolder, WebShow* show, std::string* error) {
  *show = WebShow{};
  const std::string folder = ShowFolder(unpacked).string();
  if (IsDriveTree(folder)) {
    show->root = folder;
    return true;
  }
  std::string list;
  if (const std::string own = FolderListFile(folder); !own.empty()) {
    list = ReadWhole(fs::path(folder) / own);
  } else {
    FolderScripts scripts = ListFolderScripts(folder);
    show->warnings = std::move(scripts.warnings);
    for (const std::string& name : scripts.names) list += kScriptDriveRoot + name + "\r\n";
    if (scripts.names.empty()) {
      *error = "neither drive folders (A, D, …) nor scripts (.TXT files) at its top";
      return false;
    }
  }
  const fs::path listDir = fs::path(listFolder) / "DATA" / "FLIPSHOW";
  std::error_code ec;
  fs::create_directories(listDir, ec);
  std::ofstream out(listDir / "FLIPSHOW.TXT", std::ios::binary);
  out << list;
  out.close();
  if (ec || !out) {
    *error = "cannot write its list in " + listDir.string();
    return false;
  }
  show->scripts = folder;
  show->listDrive = listFolder;
  return true;
}

void MapShowDrives(const WebShow& show) {
  DosClearDrives();  // the current folder A:\, the program's
  if (!show.root.empty()) {
    DosMapRoot(show.root);
    return;
  }
  DosMapDrive(kScriptDrive, show.scripts);
  DosMapDrive('D', show.listDrive);
  DosSetCurrentDir(kScriptDriveRoot);
}

#include "show/show_layout.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dos/drives.h"
#include "show/show_folder.h"

namespace {

namespace fs = std::filesystem;

// What a Mac puts beside the files it zips (show/archive_rules.h passes them over too).
bool MacAddition(const fs::path& name) { return name == "__MACOSX" || name == ".DS_Store"; }

std::string LookThrough(fs::path folder) {
  for (;;) {
    if (IsDriveTree(folder.string())) return folder.string();
    std::error_code ec;
    fs::path only;
    int entries = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
      if (MacAddition(entry.path().filename())) continue;
      ++entries;
      only = entry.path();
    }
    if (entries != 1 || !fs::is_directory(only, ec)) return folder.string();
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

void MapShowDrives(const ShowDrives& drives) {
  DosClearDrives();  // the current folder A:\, the program's
  if (!drives.root.empty()) DosMapRoot(drives.root);
  for (const auto& [letter, folder] : drives.drives) DosMapDrive(letter, folder);
  if (!drives.current.empty()) DosSetCurrentDir(drives.current.c_str());
}

bool ReadFolderShow(const std::string& given, bool lookThrough, FolderShow* show, std::string* error) {
  *show = FolderShow{};
  show->folder = lookThrough ? LookThrough(given) : given;
  if (IsDriveTree(show->folder)) {
    show->driveTree = true;
    return true;
  }
  if (const std::string own = FolderListFile(show->folder); !own.empty()) {
    show->list = ReadWhole(fs::path(show->folder) / own);
    return true;
  }
  FolderScripts scripts = ListFolderScripts(show->folder);
  show->warnings = std::move(scripts.warnings);
  if (scripts.names.empty()) {
    *error = "neither drive folders (A, D, …) nor scripts (.TXT files) at its top, and no FLIPSHOW.TXT";
    return false;
  }
  for (const std::string& name : scripts.names) show->list += ScriptListLine(name);
  return true;
}

std::string ScriptListLine(const std::string& dosName) { return kScriptDriveRoot + dosName + "\r\n"; }

bool WriteListDrive(const std::string& drive, const std::string& list, std::string* error) {
  const fs::path listFolder = fs::path(drive) / "DATA" / "FLIPSHOW";
  std::error_code ec;
  fs::create_directories(listFolder, ec);
  std::ofstream out(listFolder / "FLIPSHOW.TXT", std::ios::binary);
  out << list;
  out.close();
  if (ec || !out) {
    *error = "cannot write the list file in " + listFolder.string();
    return false;
  }
  return true;
}

ShowDrives DrivesOf(const FolderShow& show, const std::string& listDrive) {
  ShowDrives drives;
  if (show.driveTree) {
    drives.root = show.folder;
  } else {
    drives.drives = {{kScriptDrive, show.folder}, {'D', listDrive}};
    drives.current = kScriptDriveRoot;
  }
  return drives;
}

#include "tools/share/show_files.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "app/battery_indicator.h"
#include "app/player_state.h"
#include "platform/dos/drives.h"
#include "script/launch_files.h"
#include "show/show_folder.h"
#include "tools/check/show_checker.h"

namespace {

namespace fs = std::filesystem;

const char* UseInWords(FileUse use) {
  switch (use) {
    case FileUse::kList: return "the list file";
    case FileUse::kScript: return "a script the list names";
    case FileUse::kHotspotScript: return "a script a hotspot file names";
    case FileUse::kPicture: return "a picture a script shows";
    case FileUse::kHotspotFile: return "a hotspot file";
  }
  return "";
}

// `path` relative to `base` with '/' between folders, or "" when it lies outside.
std::string NameBelow(const fs::path& base, const fs::path& path) {
  std::error_code ec;
  const fs::path relative = fs::weakly_canonical(path, ec).lexically_relative(base);
  if (ec || relative.empty() || *relative.begin() == "..") return "";
  return relative.generic_string();
}

// The folder of a DOS path ("D:\X\Y.TMP" gives "D:\X").
std::string DosFolderOf(const std::string& dos) {
  const size_t cut = dos.find_last_of('\\');
  return cut == std::string::npos ? dos : dos.substr(0, cut);
}

}  // namespace

bool ShowFiles::Read(const std::string& show, std::string* error) {
  files_.clear();
  report_ = Report();
  show_ = std::make_unique<Show>();
  std::error_code ec;
  if (!fs::exists(show, ec)) {
    *error = "no such show: " + show;
    return false;
  }
  ShowSettings settings;
  settings.shows = {show};
  if (!show_->Prepare(settings, error)) return false;
  if (show_->kind() == ShowKind::kPicture) {
    *error = show + ": a picture, not a show (a folder, a script or an archive)";
    return false;
  }
  ShowSetup setup;
  setup.root = show_->drives().root;
  setup.drives = show_->drives().drives;
  setup.currentDir = show_->drives().current;
  // A folder of scripts plays from S:, with its list on a private D:; a copy of a device's
  // drives has its drives below one folder.
  std::string scripts;
  for (const auto& [letter, folder] : setup.drives) {
    if (letter == 'S') scripts = folder;
  }
  fs::path base = !scripts.empty() ? fs::path(scripts) : fs::path(setup.root);
  if (base.empty()) {
    *error = show + ": no folder of drives or of scripts to pack";
    return false;
  }
  base = fs::weakly_canonical(base, ec);

  ShowChecker checker(&report_, PictureSource::kLoad);
  checker.CheckShow(setup);
  std::map<std::string, ShowFile> found;  // by name
  for (const auto& [host, use] : checker.uses()) {
    const std::string name = NameBelow(base, host);
    if (!name.empty() && !show_->OnPrivateDrive(host)) found.emplace(name, ShowFile{name, host, UseInWords(use)});
  }
  // What the player opens by itself: the list of a folder of scripts (the player reads it from
  // the private D:), the battery icon's library, and the state file's folder, empty.
  if (!scripts.empty()) {
    if (const std::string own = FolderListFile(scripts); !own.empty()) {
      found.emplace(own, ShowFile{own, (fs::path(scripts) / own).string(), "the folder's list file"});
    }
  }
  show_->MapDrives();
  for (const char* library : {kLibraryOnI, kLibraryOnJ}) {
    std::string host;
    if (!DosResolvePath(library, DosPathUse::kExisting, &host)) continue;
    if (const std::string name = NameBelow(base, host); !name.empty()) {
      found.emplace(name, ShowFile{name, host, "the battery icon's library"});
      break;
    }
  }
  if (scripts.empty()) {
    char statePath[kPathSize];
    StateFilePath(statePath, kPathSize);
    const std::string folder = DosFolderOf(statePath);
    std::string host, name;
    if (DosResolvePath((folder + "\\X").c_str(), DosPathUse::kCreate, &host)) {
      name = NameBelow(base, fs::path(host).parent_path());
    }
    if (name.empty()) {
      std::string utf8;
      Cp932ToUtf8(folder.substr(3), &utf8);  // past "D:\"
      std::replace(utf8.begin(), utf8.end(), '\\', '/');
      name = std::string(1, folder[0]) + "/" + utf8;
    }
    found.emplace(name + "/", ShowFile{name + "/", "", "the state file's folder, empty"});
  }
  for (auto& [name, file] : found) files_.push_back(std::move(file));
  return true;
}

#include "show/drive_setup.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "show/archive.h"
#include "show/show_folder.h"
#include "show/slideshow.h"
#include "platform/dos/drives.h"

namespace {

namespace fs = std::filesystem;

// The drive a show's own folder becomes, and the current folder then.
constexpr char kScriptDrive = 'S';
constexpr const char* kScriptDriveRoot = "S:\\";
// The exit status of a show that cannot be made ready.
constexpr int kShowNotReady = 1;

// The folder part of a DOS path, with its drive: "A:\BIN\X.EXE" gives "A:\BIN".
std::string DosFolderOf(const std::string& dosPath) {
  size_t cut = std::string::npos;
  for (size_t i = 0; i < dosPath.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(dosPath[i]);
    if (IsCp932Lead(c) && i + 1 < dosPath.size()) {
      ++i;
    } else if (c == '\\' || c == ':') {
      cut = i;
    }
  }
  if (cut == std::string::npos) return "";
  return dosPath.substr(0, dosPath[cut] == ':' ? cut + 1 : cut);
}

// The list line of a script in the show's folder.
std::string ListLine(const std::string& dosName) { return kScriptDriveRoot + dosName + "\r\n"; }

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Where an unpacked archive's show is: the folder itself, or the one folder it holds (and so
// on down), unless that is already a copy of a device's drives.
std::string ShowFolderOf(fs::path folder) {
  for (;;) {
    if (IsDriveTree(folder.string())) return folder.string();
    std::error_code ec;
    fs::path only;
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      ++entries;
      only = entry.path();
    }
    if (entries != 1 || !fs::is_directory(only, ec)) return folder.string();
    folder = only;
  }
}

}  // namespace

bool RunDrives::Map(const Options& options, std::string* program, std::string* error) {
  failureStatus_ = 2;
  if (!Utf8ToCp932(options.program, program)) {
    *error = "--program: not a name the player can take: " + options.program;
    return false;
  }
  DosClearDrives();
  if (!options.root.empty()) DosMapRoot(options.root);
  for (const auto& [letter, folder] : options.drives) DosMapDrive(letter, folder);
  const std::string folder = DosFolderOf(*program);
  if (!folder.empty()) DosSetCurrentDir(folder.c_str());
  return options.shows.empty() || MapShow(options, error);
}

bool RunDrives::MapShow(const Options& options, std::string* error) {
  const std::string& show = options.shows[0];
  switch (options.showKind) {
    case ShowKind::kScript: {
      // A single script played from a host folder: its folder is drive S:, and a private list
      // names it.
      const fs::path script = fs::absolute(show);
      std::string name;
      if (!Utf8ToCp932(script.filename().string(), &name)) {
        *error = "the script's name has no DOS form: " + script.filename().string();
        return false;
      }
      return MapScripts(script.parent_path().string(), ListLine(name), error);
    }
    case ShowKind::kFolder:
      return MapFolder(fs::absolute(show).string(), show, error);
    case ShowKind::kArchive: {
      std::string unpacked, why;
      if (!PrivateFolder("unpacked", &unpacked, error)) return false;
      if (!UnpackArchive(show, unpacked, &why)) {
        failureStatus_ = kShowNotReady;
        *error = show + ": " + why;
        return false;
      }
      return MapFolder(ShowFolderOf(unpacked), show, error);
    }
    case ShowKind::kPicture: {
      std::string slides;
      if (!PrivateFolder("slides", &slides, error)) return false;
      SlideshowSettings settings;
      settings.delay = options.delay;
      settings.fit = options.fit;
      if (!MakeSlideshow(options.shows, settings, slides, error)) {
        failureStatus_ = kShowNotReady;
        return false;
      }
      return MapScripts(slides, ListLine(kSlideshowScript), error);
    }
  }
  return true;
}

bool RunDrives::MapFolder(const std::string& folder, const std::string& shown, std::string* error) {
  if (IsDriveTree(folder)) {
    DosMapRoot(folder);
    return true;
  }
  if (const std::string own = FolderListFile(folder); !own.empty()) {
    return MapScripts(folder, ReadWhole(fs::path(folder) / own), error);
  }
  const FolderScripts scripts = ListFolderScripts(folder);
  for (const std::string& warning : scripts.warnings) {
    std::fprintf(stderr, "flipshow: %s: %s\n", shown.c_str(), warning.c_str());
  }
  if (scripts.names.empty()) {
    failureStatus_ = kShowNotReady;
    *error = shown + ": no script (.TXT file) to play, and no FLIPSHOW.TXT";
    return false;
  }
  std::string list;
  for (const std::string& name : scripts.names) list += ListLine(name);
  return MapScripts(folder, list, error);
}

// The private drive D: has no folder for the state file, so nothing is written anywhere.
bool RunDrives::MapScripts(const std::string& folder, const std::string& list, std::string* error) {
  std::string drive;
  if (!PrivateFolder("D", &drive, error)) return false;
  std::error_code ec;
  const fs::path listFolder = fs::path(drive) / "DATA" / "FLIPSHOW";
  fs::create_directories(listFolder, ec);
  std::ofstream out(listFolder / "FLIPSHOW.TXT", std::ios::binary);
  out << list;
  out.close();
  if (ec || !out) {
    *error = "cannot write the list file in " + drive;
    return false;
  }
  DosMapDrive(kScriptDrive, folder);
  DosMapDrive('D', drive);
  DosSetCurrentDir(kScriptDriveRoot);
  return true;
}

bool RunDrives::PrivateFolder(const char* name, std::string* folder, std::string* error) {
  if (!temp_.Make(error)) return false;
  const fs::path path = temp_.path() / name;
  std::error_code ec;
  if (!fs::create_directory(path, ec)) {
    *error = "cannot make a temporary folder in " + temp_.path().string();
    return false;
  }
  *folder = path.string();
  return true;
}

void RunDrives::KeepStateWhilePlaying() {
  if (temp_.path().empty()) return;
  const fs::path drive = temp_.path() / "D";
  std::error_code ec;
  if (!fs::is_directory(drive, ec) || DosDriveFolder('D') != drive.string()) return;
  fs::create_directory(drive / "登録ｿﾌﾄ", ec);  // the state file's folder
}

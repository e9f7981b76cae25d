#include "show/show.h"

#include <algorithm>
#include <filesystem>

#include "platform/dos/cp932.h"
#include "show/archive.h"
#include "show/demo_show.h"

namespace {

namespace fs = std::filesystem;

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

}  // namespace

bool KindOfShows(const std::vector<std::string>& shows, const char* drivesNamed, ShowKind* kind, std::string* error) {
  *kind = ShowKind::kScript;
  if (shows.empty()) return true;
  *kind = ShowKindOf(shows[0]);
  for (size_t i = 1; i < shows.size(); ++i) {
    const ShowKind other = ShowKindOf(shows[i]);
    if (*kind != ShowKind::kPicture || other != ShowKind::kPicture) {
      *error = "one show at a time (or pictures only): " + shows[0] + " is " + ShowKindName(*kind) + ", " + shows[i] +
               " " + ShowKindName(other);
      return false;
    }
  }
  if (*kind != ShowKind::kScript && drivesNamed != nullptr) {
    *error = shows[0] + " is " + ShowKindName(*kind) + ", which sets up drives of its own: not with " + drivesNamed;
    return false;
  }
  return true;
}

bool Show::Prepare(const ShowSettings& given, std::string* error) {
  failureStatus_ = 2;
  ShowSettings settings = given;
  // The demo stands in for a show only where none is named (a launcher's `flipshow --demo %f`).
  if (settings.demo && settings.shows.empty() && settings.root.empty() && settings.drives.empty()) {
    settings.root = PrepareDemoCopy(settings.programFile, error);
    if (settings.root.empty()) return false;
  }
  if (!Utf8ToCp932(settings.program, &program_)) {
    *error = "--program: not a name the player can take: " + settings.program;
    return false;
  }
  const char* drivesNamed = !settings.root.empty() ? "--root" : !settings.drives.empty() ? "--drive" : nullptr;
  if (!KindOfShows(settings.shows, drivesNamed, &kind_, error)) return false;
  drives_ = ShowDrives{settings.root, settings.drives, DosFolderOf(program_)};
  if (!settings.shows.empty() && !PrepareNamed(settings, error)) return false;
  MapDrives();
  return true;
}

bool Show::PrepareNamed(const ShowSettings& settings, std::string* error) {
  const std::string& show = settings.shows[0];
  switch (kind_) {
    case ShowKind::kScript: {
      // A single script played from a host folder: its folder is drive S:, and a private list
      // names it.
      const fs::path script = fs::absolute(show);
      std::string name;
      if (!Utf8ToCp932(script.filename().string(), &name)) {
        *error = "the script's name has no DOS form: " + script.filename().string();
        return false;
      }
      return MapScripts(script.parent_path().string(), ScriptListLine(name), error) &&
             (NameAs(privateDrive_, show), true);
    }
    case ShowKind::kFolder:
      return MapFolder(fs::absolute(show).string(), show, false, error) && (NameAs(privateDrive_, show), true);
    case ShowKind::kArchive: {
      std::string unpacked, why;
      if (!PrivateFolder("unpacked", &unpacked, error)) return false;
      if (!UnpackArchive(show, unpacked, &why)) {
        failureStatus_ = kShowNotReady;
        *error = show + ": " + why;
        return false;
      }
      NameAs(unpacked, show, true);
      unpacked_ = unpacked;
      if (!MapFolder(unpacked, show, true, error)) return false;
      NameAs(privateDrive_, show);
      return true;
    }
    case ShowKind::kPicture: {
      std::string slides;
      if (!PrivateFolder("slides", &slides, error)) return false;
      std::vector<std::string> made;
      if (!MakeSlideshow(settings.shows, settings.slideshow, slides, error, &made)) {
        failureStatus_ = kShowNotReady;
        return false;
      }
      for (size_t i = 0; i < made.size(); ++i) NameAs(made[i], settings.shows[i]);
      if (!MapScripts(slides, ScriptListLine(kSlideshowScript), error)) return false;
      NameAs(slides, show);
      NameAs(privateDrive_, show);
      return true;
    }
  }
  return true;
}

bool Show::MapFolder(const std::string& folder, const std::string& shown, bool lookThrough, std::string* error) {
  FolderShow found;
  if (!ReadFolderShow(folder, lookThrough, &found, error)) {
    failureStatus_ = kShowNotReady;
    *error = shown + ": " + *error;
    return false;
  }
  for (const std::string& warning : found.warnings) warnings_.push_back(shown + ": " + warning);
  if (found.driveTree) {
    drives_.root = found.folder;
    return true;
  }
  return MapScripts(found.folder, found.list, error);
}

bool Show::MapScripts(const std::string& folder, const std::string& list, std::string* error) {
  if (!PrivateFolder("D", &privateDrive_, error) || !WriteListDrive(privateDrive_, list, error)) return false;
  const ShowDrives own = DrivesOf(FolderShow{folder, false, list, {}}, privateDrive_);
  drives_.drives.insert(drives_.drives.end(), own.drives.begin(), own.drives.end());
  drives_.current = own.current;
  return true;
}

bool Show::PrivateFolder(const char* name, std::string* folder, std::string* error) {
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

void Show::NameAs(const std::string& hostPrefix, const std::string& shown, bool below) {
  if (hostPrefix.empty()) return;
  shownAs_.push_back({hostPrefix, shown, below});
  std::error_code ec;
  const std::string real = fs::canonical(hostPrefix, ec).string();
  if (!ec && real != hostPrefix) shownAs_.push_back({real, shown, below});
}

// The entry of shownAs_ a host path is at or below; nullptr for none.
const Show::ShownAs* Show::Find(const std::string& hostPath) const {
  for (const ShownAs& as : shownAs_) {
    if (hostPath.compare(0, as.prefix.size(), as.prefix) == 0 &&
        (hostPath.size() == as.prefix.size() || hostPath[as.prefix.size()] == '/')) {
      return &as;
    }
  }
  return nullptr;
}

std::string Show::Shown(const std::string& hostPath) const {
  const ShownAs* as = Find(hostPath);
  if (as == nullptr) return hostPath;
  return as->below ? as->shown + hostPath.substr(as->prefix.size()) : as->shown;
}

std::string Show::ShownText(const std::string& text) const {
  // A path in a message is a word of its own, perhaps with a mark after it ("in PATH:").
  std::string out;
  for (size_t i = 0; i <= text.size();) {
    const size_t end = std::min(text.find(' ', i), text.size());
    std::string word = text.substr(i, end - i);
    const size_t marks = word.find_last_not_of(":,;.)");
    const std::string after = marks == std::string::npos ? "" : word.substr(marks + 1);
    if (!word.empty() && word[0] == '/') word = Shown(word.substr(0, word.size() - after.size())) + after;
    out += word;
    if (end == text.size()) break;
    out += ' ';
    i = end + 1;
  }
  return out;
}

bool Show::OnPrivateDrive(const std::string& hostPath) const {
  if (privateDrive_.empty()) return false;
  const ShownAs* as = Find(hostPath);
  std::error_code ec;
  return as != nullptr && (as->prefix == privateDrive_ || as->prefix == fs::canonical(privateDrive_, ec).string());
}

void Show::KeepStateWhilePlaying() {
  if (privateDrive_.empty()) return;
  std::error_code ec;
  fs::create_directory(fs::path(privateDrive_) / "登録ｿﾌﾄ", ec);  // the state file's folder
}

#include "tools/check/mapped_show.h"

#include <filesystem>

#include "frontend/options.h"
#include "platform/dos/drives.h"
#include "show/show_kind.h"

bool MappedShow::Map(const std::string& show, std::string* error) {
  namespace fs = std::filesystem;
  status_ = 2;
  setup_ = ShowSetup();
  std::error_code ec;
  if (!fs::exists(show, ec)) {
    *error = "no such show: " + show;
    return false;
  }
  Options options;
  options.shows = {show};
  options.showKind = ShowKindOf(show);
  if (options.showKind == ShowKind::kPicture) {
    *error = show + ": a picture, not a show (a folder, a script or an archive)";
    return false;
  }
  std::string program;
  if (!drives_.Map(options, &program, error)) {
    status_ = drives_.FailureStatus();
    return false;
  }
  status_ = 1;
  const std::string scripts = DosDriveFolder('S');
  scripts_ = !scripts.empty();
  fs::path base;
  if (scripts_) {
    setup_.drives = {{'S', scripts}, {'D', DosDriveFolder('D')}};
    base = scripts;
  } else {
    for (const char letter : {'D', 'A'}) {
      if (const std::string folder = DosDriveFolder(letter); !folder.empty()) {
        base = fs::path(folder).parent_path();
        break;
      }
    }
    if (base.empty()) {
      *error = show + ": no drive D: or A: to play from";
      return false;
    }
    setup_.root = base.string();
  }
  base_ = fs::weakly_canonical(base, ec).string();
  status_ = 0;
  return true;
}

#include "frontend/drive_setup.h"

#include <cstdlib>
#include <fstream>

#include "platform/dos/drives.h"

namespace {

// The drive a single script's folder becomes.
constexpr char kScriptDrive = 'S';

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

RunDrives::~RunDrives() {
  std::error_code ec;
  if (!temp_.empty()) std::filesystem::remove_all(temp_, ec);
}

bool RunDrives::Map(const Options& options, std::string* program, std::string* error) {
  if (!Utf8ToCp932(options.program, program)) {
    *error = "--program: not a name the player can take: " + options.program;
    return false;
  }
  DosClearDrives();
  if (!options.root.empty()) DosMapRoot(options.root);
  for (const auto& [letter, folder] : options.drives) DosMapDrive(letter, folder);
  if (!options.scriptFile.empty() && !MapSingleScript(options.scriptFile, error)) return false;
  const std::string folder = DosFolderOf(*program);
  if (!folder.empty()) DosSetCurrentDir(folder.c_str());
  return true;
}

// The drives of a single script played from a host folder: the script's folder is drive S:,
// and drive D: is a private temporary folder whose DATA\FLIPSHOW\FLIPSHOW.TXT names the
// script. D: has no folder for the state file, so nothing is written anywhere.
bool RunDrives::MapSingleScript(const std::string& scriptFile, std::string* error) {
  const std::filesystem::path script = std::filesystem::absolute(scriptFile);
  std::string name;
  if (!Utf8ToCp932(script.filename().string(), &name)) {
    *error = "the script's name has no DOS form: " + script.filename().string();
    return false;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "flipshow-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    *error = "cannot make a temporary folder in " + std::filesystem::temp_directory_path().string();
    return false;
  }
  temp_ = pattern;
  std::error_code ec;
  std::filesystem::create_directories(temp_ / "DATA" / "FLIPSHOW", ec);
  std::ofstream list(temp_ / "DATA" / "FLIPSHOW" / "FLIPSHOW.TXT", std::ios::binary);
  list << kScriptDrive << ":\\" << name << "\r\n";
  list.close();
  if (ec || !list) {
    *error = "cannot write the list file in " + temp_.string();
    return false;
  }
  DosMapDrive(kScriptDrive, script.parent_path().string());
  DosMapDrive('D', temp_.string());
  return true;
}

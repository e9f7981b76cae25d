// A folder given to play: a copy of a device's drives (one-letter folders at its top), or a
// folder of scripts, whose list the frontend makes when the folder has none.
#pragma once
#include <string>
#include <vector>

// The most scripts a list names (F1 to Shift+Ctrl+F10).
constexpr size_t kListScripts = 40;

// True when the folder's top level holds a folder named by one ASCII letter (A, d, …).
bool IsDriveTree(const std::string& folder);

// The host name of the folder's own list file (FLIPSHOW.TXT in any case), or "".
std::string FolderListFile(const std::string& folder);

struct FolderScripts {
  std::vector<std::string> names;     // DOS names (CP932) of the scripts, F1 first
  std::vector<std::string> warnings;  // one line each: scripts left out, and why
};

// The scripts of a folder without a list: its .TXT files (host names in order, ASCII letters
// without regard to case), the first kListScripts of them, each by its DOS name. Left out,
// with a warning: names with no DOS form, a name whose DOS name finds another file (or none,
// when several longer names share it) as the DOS layer finds names, and those beyond the
// 40th. Left out silently: hotspot files (named by a -h line of a script of the
// folder) and the scripts that hotspot files name.
FolderScripts ListFolderScripts(const std::string& folder);

// How a folder given to play becomes the player's drives, the same on the desktop and on the
// web page: a copy of a device's drives is the root; a folder of scripts is drive S: (the
// current folder), with a private drive D: whose list names its scripts.
#pragma once
#include <string>
#include <utility>
#include <vector>

// The drive a folder of scripts becomes, and the current folder then.
constexpr char kScriptDrive = 'S';
constexpr const char* kScriptDriveRoot = "S:\\";

// Drives as a run maps them: the root's one-letter folders, then each drive (a later one in
// the place of an earlier), then the current folder.
struct ShowDrives {
  std::string root;                                  // DIR/A … DIR/Z; "" for none
  std::vector<std::pair<char, std::string>> drives;  // letter, host folder
  std::string current;                               // DOS path; "" for A:\, the program's
};

// Clears the DOS layer's drives and maps these.
void MapShowDrives(const ShowDrives& drives);

// A folder's show.
struct FolderShow {
  std::string folder;  // where it is: the folder, or the one a wrapping folder holds
  bool driveTree = false;  // a copy of a device's drives
  std::string list;        // else its list: its own FLIPSHOW.TXT, or made of its scripts
  std::vector<std::string> warnings;  // scripts left out of a made list, and why
};

// Reads what a folder holds. With `lookThrough` (an unpacked archive), a folder that holds
// one folder and nothing else (passing over what a Mac adds beside it) is looked through, and
// so on down, unless it is already a copy of a device's drives. False with a one-line reason
// when it holds neither drive folders nor a script.
bool ReadFolderShow(const std::string& folder, bool lookThrough, FolderShow* show, std::string* error);

// The list line of a script of a folder of scripts.
std::string ScriptListLine(const std::string& dosName);

// Writes `list` as DATA\FLIPSHOW\FLIPSHOW.TXT of the private drive in `drive` (which has no
// folder for the state file: nothing is remembered). False with a one-line reason.
bool WriteListDrive(const std::string& drive, const std::string& list, std::string* error);

// The drives of a folder's show: its root, or S: with `listDrive` as D:.
ShowDrives DrivesOf(const FolderShow& show, const std::string& listDrive);

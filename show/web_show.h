// A show the web page was given as a zip: where each entry goes in the page's in-memory file
// system, and how the unpacked files become the player's drives.
#pragma once
#include <string>
#include <vector>

// The host path, relative to the show's folder and in UTF-8 (as the desktop's host folders
// name CP932 files), of a zip entry's name: CP932 bytes, or UTF-8 when the zip marks the name
// so. A trailing separator (a folder's entry) is dropped. False with a one-line reason when
// the name has no CP932 form or is not valid CP932, is absolute (a leading separator or a
// drive), or climbs out with "..".
bool ZipEntryHostPath(const std::string& name, bool utf8, std::string* path, std::string* error);

// The drives of an unpacked show.
struct WebShow {
  std::string root;     // a copy of a device's drives: drive X: is root/X
  std::string scripts;  // or a folder of scripts: drive S:, the current folder
  std::string listDrive;  // with it, drive D:, whose DATA\FLIPSHOW\FLIPSHOW.TXT lists them
  std::vector<std::string> warnings;  // scripts of the folder left out of the list, and why
};

// Lays out a show unpacked in `folder`, looking through a folder that wraps it (and passing
// over the attributes a Mac adds beside it), as the desktop plays a folder: one-letter folders
// at the top are a device's drives; otherwise it is a folder of scripts, listed by its own
// FLIPSHOW.TXT or else by its .TXT files (show/show_folder.h), the list made in
// `listFolder` (which has no folder for the state file, as on the desktop). False with a
// one-line reason when the folder holds no script.
bool LayOutShow(const std::string& folder, const std::string& listFolder, WebShow* show, std::string* error);

// Maps the drives of a show laid out, the current folder as the desktop has it.
void MapShowDrives(const WebShow& show);

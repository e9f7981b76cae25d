// A show the web page was given as a zip: where each entry goes in the page's in-memory file
// system, and how the unpacked files become the player's drives.
#pragma once
#include <string>

#include "frontend/options.h"

// The host path, relative to the show's folder and in UTF-8 (as the desktop's host folders
// name CP932 files), of a zip entry's name: CP932 bytes, or UTF-8 when the zip marks the name
// so. A trailing separator (a folder's entry) is dropped. False with a one-line reason when
// the name has no CP932 form or is not valid CP932, is absolute (a leading separator or a
// drive), or climbs out with "..".
bool ZipEntryHostPath(const std::string& name, bool utf8, std::string* path, std::string* error);

// The drives of a show unpacked in `folder` (a wrapping folder around it is looked through, and
// the attributes a Mac adds are passed over):
// a copy of a device's drives, with one-letter folders at the top, is the drives; otherwise it
// is a folder of scripts, which is drive S: with its list on a drive D: made in `listFolder`
// (the folder's own FLIPSHOW.TXT, or else its .TXT files in name order, the first 40, each
// as S:\NAME) and the program on S:, so the list's relative names are the folder's. As for a
// single script on the desktop, D: has no folder for the state file. Fills the options'
// drives and program; false with a one-line reason when the folder holds no script.
bool LayOutShow(const std::string& folder, const std::string& listFolder, Options* options, std::string* error);

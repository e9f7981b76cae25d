// What a show given on the command line is: a script, a folder, an archive or a picture.
#pragma once
#include <string>

enum class ShowKind {
  kScript,   // a .TXT file, or any file that is none of the others
  kFolder,   // a copy of a device's drives, or a folder of scripts
  kArchive,  // a file that is read as an archive
  kPicture,  // a picture file, for a slideshow
};

// The kind of an existing file or folder. A .TXT file is always a script; other files are
// pictures by their names or first bytes, then archives by their contents.
ShowKind ShowKindOf(const std::string& path);

// "a script", "a folder", …
const char* ShowKindName(ShowKind kind);

// True when the file name of `path` ends with `ending` (".txt"), ASCII letters without regard to
// case, and has more before it.
bool NameEndsWith(const std::string& path, const char* ending);

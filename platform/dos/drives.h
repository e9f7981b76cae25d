// DOS drive letters mapped onto host folders, and DOS paths resolved inside them.
//
// A DOS path (CP932 bytes, '\' or '/' between components, optional "X:" drive prefix) is
// resolved component by component: each component is converted to UTF-8 and matched against
// the host folder's entries without regard to ASCII case. "." and ".." are resolved inside the
// drive and never climb above its root. A 0x5C byte that trails a double-byte lead byte is part
// of its character, not a separator.
#pragma once
#include <string>
#include <vector>

#include "platform/dos/cp932.h"

// Forget every mapping and reset the current directory to A:\.
void DosClearDrives();
// Drive X: is DIR/X or DIR/x (whichever exists when a path is resolved).
void DosMapRoot(const std::string& hostDir);
// Drive `letter` is exactly `hostDir`; wins over DosMapRoot.
void DosMapDrive(char letter, const std::string& hostDir);
// The host folder that holds drive `letter`, or "" when the drive is not mapped or missing.
std::string DosDriveFolder(char letter);

// The directory that relative paths start from, as a DOS path ("A:\", "C:\BIN").
void DosSetCurrentDir(const char* dosDir);

// How a path is to be used: an existing file to read, or a file that may be created.
enum class DosPathUse { kExisting, kCreate };

// Resolves `dosPath` to a host path. For kExisting the path must name an existing regular
// file. For kCreate every folder must exist; the file itself may not. Returns false when the
// path cannot be resolved (no such drive, folder or file, a name that is not valid CP932).
//
// A component not found as written is looked up by its DOS form (DosShortForm), compared
// with each host entry's own; host names that are raw CP932 bytes match as well as UTF-8
// ones. The result, with links resolved, always lies inside the drive folder's real path:
// a link that leads out of the drive (or nowhere) is missing, and is never written through.
bool DosResolvePath(const char* dosPath, DosPathUse use, std::string* hostPath);

// The name DOS would open for a CP932 path component: trailing blanks and dots dropped, ASCII
// letters in upper case, the base name cut to 8 bytes and the extension to 3 (never half a
// double-byte character). False for a name DOS refuses: a second dot, a blank or control
// character inside, one of "*+,/:;<=>?[\]|, or nothing before the dot.
bool DosShortForm(const std::string& cp932, std::string* form);
// Splits a DOS path body into components, with double-byte characters kept whole.
std::vector<std::string> DosSplitComponents(const char* body);

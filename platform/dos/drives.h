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

// A path component found by its DOS form and not as written: a host entry whose own name is
// longer than DOS allows, seen by the name DOS would give it. Taken only when it is the one
// entry of its folder with that form; with several, the component is not found.
struct DosNameMatch {
  std::string asked;                   // the component as the path gives it (CP932)
  std::string folder;                  // the host folder looked in
  std::vector<std::string> hostNames;  // the entry taken, or every entry with the form, in byte order
  bool taken = false;                  // one entry had the form, and the path goes on through it
  bool file = false;                   // the component is the path's last: a file, not a folder
};

// Resolves `dosPath` to a host path. For kExisting the path must name an existing regular
// file. For kCreate every folder must exist; the file itself may not. Returns false when the
// path cannot be resolved (no such drive, folder or file, a name that is not valid CP932).
//
// Each component is found as written, without regard to ASCII case, among host names in
// UTF-8 or raw CP932 bytes (one of those exact to the byte first, then the first in byte
// order); else as the host entry that DOS would open for it (its DOS form, DosShortForm,
// named as such); else by its DOS form among the host's longer names, when exactly one has
// it. Each component found that last way, or not found because several share its form, is
// added to `matches` when it is given, and told to the name hook. The result, with links
// resolved, always lies inside the drive folder's real path: a link that leads out of the
// drive (or nowhere) is missing, and is never written through.
bool DosResolvePath(const char* dosPath, DosPathUse use, std::string* hostPath,
                    std::vector<DosNameMatch>* matches = nullptr);

// The host entry of `hostFolder` that a CP932 path component finds, by the rules above, or
// "" when none does (`match`, when given, says how it was found by its DOS form, if so).
std::string DosFindName(const std::string& hostFolder, const std::string& cp932, DosNameMatch* match = nullptr);

// Told of every DosNameMatch made while a path is resolved, whoever resolves it, for tools
// that tell the user of them. Nothing is called while no hook is set (nullptr).
using DosNameHook = void (*)(void* context, const char* dosPath, const DosNameMatch& match);
void DosSetNameHook(DosNameHook hook, void* context);

// The name DOS would open for a CP932 path component: trailing blanks and dots dropped, ASCII
// letters in upper case, the base name cut to 8 bytes and the extension to 3 (never half a
// double-byte character). False for a name DOS refuses: a second dot, a blank or control
// character inside, one of "*+,/:;<=>?[\]|, or nothing before the dot.
bool DosShortForm(const std::string& cp932, std::string* form);
// Splits a DOS path body into components, with double-byte characters kept whole.
std::vector<std::string> DosSplitComponents(const char* body);

// What the player works out before its window exists: its version, the list file, the first
// script and whether the title splash is due; and the state file that remembers the script.
#pragma once
#include <cstdint>

// Fills versionNumber, showTitle, listIndex, listPath, scriptPath, scriptDirLen and
// missingName from the program's own path and the state file.
void ResolveLaunchFiles(const char* programPath);
// Makes line n of the list file the current script (scriptPath, scriptDirLen, missingName).
void ReadListEntry(int16_t n);
// Writes the version and the list index to the state file when a list file is in use.
void SaveState();

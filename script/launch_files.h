// What the player works out before its window exists: its version, the list file, the first
// script and whether the title splash is due; the state file that remembers the script; and
// opening and closing the script the list names.
#pragma once
#include <cstdint>

// Fills versionNumber, showTitle, listIndex, listPath, scriptPath, scriptDirLen and
// missingName from the program's own path and the state file.
void ResolveLaunchFiles(const char* programPath);
// Makes line n of the list file the current script (scriptPath, scriptDirLen, missingName).
void ReadListEntry(int16_t n);
// Reads list line listIndex, or line 0 (and listIndex 0) when that line yields no script path.
void ReadChosenListEntry();
// Opens scriptPath (when it is not empty) as scriptFile, which is closed, and clears
// missingName; when it does not open, missingName names it. True when the script is open.
bool OpenChosenScript();
// Closes scriptFile if it is open; scriptFile is null afterwards.
void CloseScript();
// Writes the version and the list index to the state file when a list file is in use.
void SaveState();
// The DOS path of the state file for this program's name (what ReadStateFile and SaveState
// open), into `out` of `size` bytes.
void StateFilePath(char* out, int size);

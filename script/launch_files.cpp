/*
 * Works out from the program's path which list file and script to start with, and keeps the place
 * in the list between runs. ResolveLaunchFiles reads the state file before the list, because the
 * saved index selects the list line. Candidate paths go into player.missingName before they are
 * tried and are cleared from it on success. ReadListEntry only tests that a script opens;
 * OpenChosenScript opens it and keeps the stream in player.scriptFile until CloseScript.
 */
#include "script/launch_files.h"

#include <cstdio>
#include <cstring>

#include "app/player_state.h"
#include "platform/dos/stream.h"
#include "script/text_routines.h"

namespace {

// D:\登録ｿﾌﾄ\%s.TMP
const char kStateFileFormat[] = "D:\\\x93\x6f\x98\x5e\xbf\xcc\xc4\\%s.TMP";
// D:\DATA\受信BOX\%s
const char kInboxListFormat[] = "D:\\DATA\\\x8e\xf3\x90\x4d" "BOX\\%s";
const char kDataListFormat[] = "D:\\DATA\\FLIPSHOW\\%s";
const char kFixedScript[] = "A:\\BMP\\MACBMP.TXT";

DosFile* OpenStateFile(const char* mode) {
  char path[kPathSize];
  StateFilePath(path, sizeof path);
  return DosOpen(path, mode);
}

bool Opens(const char* path) {
  DosFile* f = DosOpen(path, "r");
  if (f == nullptr) return false;
  DosClose(f);
  return true;
}

// Ignores ASCII case and needs only the prefix, so "MacOS7.EXE" matches. A shorter name stops at
// its terminator.
bool StartsWithMacos(const char* name) {
  static const char kPrefix[] = "macos";
  for (int i = 0; i < 5; ++i) {
    char c = name[i];
    if (c == '\0') return false;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != kPrefix[i]) return false;
  }
  return true;
}

// Reads the digits just before the last dot, from right to left: "SHOW12.EXE" gives 2 * 1 + 1 * 10
// = 12. No dot or no digits gives 0. Only the low 16 bits are kept, so 70000 becomes 4464.
int16_t VersionDigits(const char* path) {
  const int16_t length = static_cast<int16_t>(std::strlen(path));
  int16_t dot = static_cast<int16_t>(length - 1);
  while (dot >= 0 && path[dot] != '.') --dot;
  if (dot <= 0) return 0;
  uint16_t version = 0;
  uint16_t weight = 1;
  for (int16_t i = static_cast<int16_t>(dot - 1); i >= 0 && path[i] >= '0' && path[i] <= '9'; --i) {
    version = static_cast<uint16_t>(version + static_cast<uint16_t>(path[i] - '0') * weight);
    weight = static_cast<uint16_t>(weight * 10);
  }
  return static_cast<int16_t>(version);
}

void ReadStateFile() {
  DosFile* f = OpenStateFile("r");
  if (f == nullptr) return;
  // listIndex briefly holds the saved version here. With version 12, a file holding 12 and 3 turns
  // the title off and leaves listIndex at 3.
  if (DosReadInt(f, &player.listIndex) == 1 && player.listIndex == player.versionNumber) player.showTitle = 0;
  // Read even when the version differs, so the place in the list carries over to another version.
  if (DosReadInt(f, &player.listIndex) != 1) player.listIndex = 0;
  DosClose(f);
}

// Tries the list file's places in order; the first that opens becomes listPath.
void FindListFile(bool fromDriveA, const char* listName) {
  char tries[4][kListPathSize];
  std::snprintf(tries[0], kListPathSize, kInboxListFormat, listName);
  std::snprintf(tries[1], kListPathSize, kDataListFormat, listName);
  CopyText(tries[2], tries[0], kListPathSize);
  CopyText(tries[3], tries[1], kListPathSize);
  // Both formats begin with a drive letter, so replacing the first character gives the same
  // folders on drive A.
  tries[2][0] = 'A';
  tries[3][0] = 'A';
  const int count = fromDriveA ? 4 : 2;
  for (int i = 0; i < count; ++i) {
    CopyText(player.missingName, tries[i], kPathSize);
    if (Opens(tries[i])) {
      CopyText(player.listPath, tries[i], kListPathSize);
      player.missingName[0] = '\0';
      return;
    }
  }
  // From another drive the bare list name is reported; from drive A the last path tried stays.
  if (!fromDriveA) CopyText(player.missingName, listName, kPathSize);
}

}  // namespace

void ResolveLaunchFiles(const char* programPath) {
  player.missingName[0] = '\0';
  player.scriptPath[0] = '\0';
  player.listPath[0] = '\0';
  const bool fromDriveA = (programPath[0] == 'A' || programPath[0] == 'a') && programPath[1] == ':';
  player.versionNumber = VersionDigits(programPath);
  player.listIndex = 0;
  player.showTitle = 1;
  ReadStateFile();

  const int16_t k = LastSeparator(programPath);
  // With no separator k is -1, so the comparison starts at the path's first character.
  if (StartsWithMacos(programPath + k + 1)) {
    CopyText(player.scriptPath, kFixedScript, kPathSize);
    // Despite its name, this is the index of the last separator: 6 here, so JoinScriptDir copies
    // the seven characters up to and including it.
    player.scriptDirLen = LastSeparator(player.scriptPath);
    player.listIndex = 0;
    player.showTitle = 0;
    return;
  }
  char listName[16];
  std::snprintf(listName, sizeof listName, "%s.TXT", player.appName);
  FindListFile(fromDriveA, listName);
  if (player.listPath[0] != '\0') ReadChosenListEntry();
}

void ReadListEntry(int16_t n) {
  player.scriptDirLen = 0;
  player.missingName[0] = '\0';
  player.scriptPath[0] = '\0';
  if (player.listPath[0] == '\0') return;
  DosFile* list = DosOpen(player.listPath, "r");
  if (list == nullptr) return;
  // Each line overwrites the one before, so the last one read stays: n = 2 reads three lines.
  for (int16_t i = 0; i <= n; ++i) {
    if (DosGets(player.scriptPath, kPathSize, list) == nullptr) {
      // The list ended early; without this the previous line would pass for line n.
      player.scriptPath[0] = '\0';
      break;
    }
  }
  DosClose(list);
  TrimLineEnd(player.scriptPath);
  CopyText(player.missingName, player.scriptPath, kPathSize);
  if (player.scriptPath[0] == '\0') return;
  if (!Opens(player.scriptPath)) return;
  player.missingName[0] = '\0';
  player.scriptDirLen = LastSeparator(player.scriptPath);
}

void ReadChosenListEntry() {
  ReadListEntry(player.listIndex);
  if (player.scriptPath[0] == '\0') {
    player.listIndex = 0;
    ReadListEntry(0);
  }
}

bool OpenChosenScript() {
  player.scriptFile = player.scriptPath[0] != '\0' ? DosOpen(player.scriptPath, "r") : nullptr;
  player.missingName[0] = '\0';
  if (player.scriptFile != nullptr) return true;
  CopyText(player.missingName, player.scriptPath, kPathSize);
  return false;
}

void CloseScript() {
  if (player.scriptFile != nullptr) DosClose(player.scriptFile);
  player.scriptFile = nullptr;
}

void SaveState() {
  if (player.listPath[0] == '\0') return;
  DosFile* f = OpenStateFile("w");
  if (f == nullptr) return;
  // The version goes first because ReadStateFile reads the two numbers in this order.
  DosWriteInt(f, player.versionNumber);
  DosWriteInt(f, player.listIndex);
  DosClose(f);
}

void StateFilePath(char* out, int size) {
  std::snprintf(out, static_cast<size_t>(size), kStateFileFormat, player.appName);
}

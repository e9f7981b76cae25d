/*
 * Text helpers for cutting script lines into tokens and building paths in fixed-size buffers.
 * Apart from JoinScriptDir, which reads the script's folder from player, they work only on their
 * arguments.
 */
#include "script/text_routines.h"

#include "app/player_state.h"

// Returns the index of the last character kept: "ab\r\n" gives 1, an empty line -1.
int16_t TrimLineEnd(char* text) {
  int16_t n = 0;
  while (text[n] != '\0') ++n;
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) text[--n] = '\0';
  return static_cast<int16_t>(n - 1);
}

int16_t LastSeparator(const char* text) {
  int16_t n = 0;
  while (text[n] != '\0') ++n;
  for (int16_t i = static_cast<int16_t>(n - 1); i >= 0; --i) {
    if (text[i] == '\\' || text[i] == ':') return i;
  }
  return -1;
}

// size counts the terminator and must be at least 1: with size 4, "abcdef" is cut to "abc".
void CopyText(char* dest, const char* source, int16_t size) {
  int16_t i = 0;
  for (; i < size - 1 && source[i] != '\0'; ++i) dest[i] = source[i];
  dest[i] = '\0';
}

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

int16_t SkipBlanks(const char* text) {
  int16_t n = 0;
  while (IsBlank(text[n])) ++n;
  return n;
}

int16_t TokenLength(const char* text) {
  int16_t n = 0;
  while (text[n] != '\0' && !IsBlank(text[n])) ++n;
  return n;
}

// A name with a drive or a leading backslash is used alone. Otherwise the folder is copied up to
// and including the separator at scriptDirLen. Returns -1 when the name was cut short.
int16_t JoinScriptDir(char* out, const char* name) {
  int16_t n = 0;
  const bool alone = (name[0] != '\0' && name[1] == ':') || name[0] == '\\' || player.scriptDirLen < 0;
  if (!alone) {
    for (int16_t i = 0; i <= player.scriptDirLen && player.scriptPath[i] != '\0'; ++i) {
      if (n == kPathSize - 1) break;
      out[n++] = player.scriptPath[i];
    }
  }
  int16_t i = 0;
  for (; name[i] != '\0' && n < kPathSize - 1; ++i) out[n++] = name[i];
  out[n] = '\0';
  // The folder always fits (scriptDirLen indexes a separator within scriptPath's 81
  // characters), so only the name can be cut short.
  return name[i] == '\0' ? int16_t{0} : int16_t{-1};
}

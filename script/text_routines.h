// Text routines shared by the script player. Texts are zero-terminated CP932 bytes; only
// single ASCII bytes are ever tested.
#pragma once
#include <cstdint>

// Writes zeros over every CR and LF at the end of the text; returns the index of the last
// character left (-1 when nothing is left).
int16_t TrimLineEnd(char* text);
// The index of the last '\' or ':' in the text, scanning from its end; -1 when there is none.
int16_t LastSeparator(const char* text);
// The number of blanks (space, tab) at the start of the text.
int16_t SkipBlanks(const char* text);
// The number of characters before the first blank; the whole length when there is none.
int16_t TokenLength(const char* text);
// Builds in missingName the path of a name found in a script: the name alone when it has a
// drive or starts with '\' (or the script's folder is unknown), else the script's folder and
// the name. Returns 0, or -1 when the joined path does not fit (missingName then holds its
// first 81 characters, and the caller treats the file as not found).
int16_t JoinScriptDir(char* out, const char* name);
// Copies at most size - 1 bytes of `source` and terminates `dest`.
void CopyText(char* dest, const char* source, int16_t size);

// Text routines shared by the script player. Texts are zero-terminated CP932 bytes; only
// single ASCII bytes are ever tested.
#pragma once
#include <cstdint>

// Writes zeros over every CR and LF at the end of the text; returns the index of the last
// character left (-1 when nothing is left).
int16_t TrimLineEnd(char* text);
// The index of the last '\' or ':' in the text, scanning from its end; -1 when there is none.
int16_t LastSeparator(const char* text);
// Copies at most size - 1 bytes of `source` and terminates `dest`.
void CopyText(char* dest, const char* source, int16_t size);

#include "script/text_routines.h"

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

void CopyText(char* dest, const char* source, int16_t size) {
  int16_t i = 0;
  for (; i < size - 1 && source[i] != '\0'; ++i) dest[i] = source[i];
  dest[i] = '\0';
}

#include "platform/dos/stream.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/drives.h"
#include "platform/host_fs.h"

struct DosFile {
  FILE* fp = nullptr;
  bool text = false;
  bool writing = false;
  bool ended = false;     // a text stream met Ctrl-Z or the end of the file
  int32_t pos = 0;        // text streams: byte offset of the next unread byte
  int32_t lastStart = 0;  // text streams: offset where the last character read began
  // Writing goes to a temporary file beside the target, renamed over it when the stream is
  // closed whole, so the old file stays until the new one is complete.
  FsReplacement replacement;
  // Kept only while an observer is set.
  std::string hostPath;
  int32_t nextLine = 1;   // text streams: the line the next DosGets starts on, 0 unknown
};

namespace {

int openStreams = 0;
std::vector<DosFile*> openList;  // every open stream, in opening order
DosObserver observer;
bool observing = false;

constexpr int kCtrlZ = 0x1A;

// Reads one character the way the DOS C library delivers it.
int ReadChar(DosFile* f) {
  if (!f->text) return FsGetByte(f->fp);
  if (f->ended) return EOF;
  f->lastStart = f->pos;
  const int c = FsGetByte(f->fp);
  if (c == EOF) {
    f->ended = true;
    return EOF;
  }
  if (c == kCtrlZ) {
    std::ungetc(c, f->fp);  // the position stays on the Ctrl-Z, as DOS leaves it
    f->ended = true;
    return EOF;
  }
  ++f->pos;
  if (c == '\r') {
    const int next = FsGetByte(f->fp);
    if (next == '\n') {
      ++f->pos;
      return '\n';
    }
    if (next != EOF) std::ungetc(next, f->fp);
    return '\r';
  }
  return c;
}

// Puts the last character read back, so the next read delivers it again.
void UnreadChar(DosFile* f, int c) {
  if (c == EOF) return;
  if (!f->text) {
    std::ungetc(c, f->fp);
    return;
  }
  std::fseek(f->fp, f->lastStart, SEEK_SET);
  f->pos = f->lastStart;
  f->ended = false;
}

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A source of characters for the scanf-style readers: a stream or a text.
struct StreamSource {
  DosFile* f;
  int Get() { return ReadChar(f); }
  void Unget(int c) { UnreadChar(f, c); }
};

struct TextSource {
  const char* text;
  size_t pos = 0;
  int Get() {
    if (text[pos] == '\0') return EOF;
    return static_cast<unsigned char>(text[pos++]);
  }
  void Unget(int c) {
    if (c != EOF && pos > 0) --pos;
  }
};

// "%d": skips white space, reads an optional sign and decimal digits. The value wraps modulo
// 2^16 as the 16-bit library's int does. Returns 1, 0 (no digits) or -1 (end before anything).
template <class Source>
int ScanDecimal(Source& src, int16_t* value) {
  int c = src.Get();
  while (c != EOF && IsSpace(c)) c = src.Get();
  if (c == EOF) return -1;
  bool negative = false;
  if (c == '-' || c == '+') {
    negative = c == '-';
    c = src.Get();
  }
  if (c < '0' || c > '9') {
    src.Unget(c);
    return 0;
  }
  uint16_t v = 0;
  while (c >= '0' && c <= '9') {
    v = static_cast<uint16_t>(v * 10u + static_cast<unsigned>(c - '0'));
    c = src.Get();
  }
  src.Unget(c);
  if (negative) v = static_cast<uint16_t>(0u - v);
  *value = static_cast<int16_t>(v);
  return 1;
}

// "%d,%d": the comma must follow the first number directly.
template <class Source>
int ScanPair(Source& src, int16_t* first, int16_t* second) {
  const int r = ScanDecimal(src, first);
  if (r != 1) return r;
  const int c = src.Get();
  if (c != ',') {
    src.Unget(c);
    return 1;
  }
  return ScanDecimal(src, second) == 1 ? 2 : 1;
}

}  // namespace

DosFile* DosOpen(const char* dosPath, const char* mode) {
  if (dosPath == nullptr || mode == nullptr) return nullptr;
  bool writing;
  bool text;
  if (std::strcmp(mode, "r") == 0 || std::strcmp(mode, "rt") == 0) {
    writing = false, text = true;
  } else if (std::strcmp(mode, "rb") == 0) {
    writing = false, text = false;
  } else if (std::strcmp(mode, "w") == 0 || std::strcmp(mode, "wt") == 0) {
    writing = true, text = true;
  } else if (std::strcmp(mode, "wb") == 0) {
    writing = true, text = false;
  } else {
    return nullptr;
  }
  std::string hostPath;
  if (!DosResolvePath(dosPath, writing ? DosPathUse::kCreate : DosPathUse::kExisting, &hostPath)) {
    if (observing && observer.opened != nullptr) observer.opened(observer.context, dosPath, mode, "", nullptr);
    return nullptr;
  }
  DosFile* file = new DosFile;
  FILE* fp = writing ? FsBeginReplacement(hostPath, &file->replacement) : FsOpenForReading(hostPath);
  if (fp == nullptr) {
    delete file;
    if (observing && observer.opened != nullptr) observer.opened(observer.context, dosPath, mode, hostPath, nullptr);
    return nullptr;
  }
  file->fp = fp;
  file->text = text;
  file->writing = writing;
  ++openStreams;
  openList.push_back(file);
  if (observing) {
    file->hostPath = hostPath;
    if (observer.opened != nullptr) observer.opened(observer.context, dosPath, mode, hostPath, file);
  }
  return file;
}

int DosClose(DosFile* file) {
  if (file == nullptr) return -1;
  const int r = file->writing ? (FsFinishReplacement(file->fp, file->replacement) ? 0 : -1) : std::fclose(file->fp);
  for (size_t i = 0; i < openList.size(); ++i) {
    if (openList[i] == file) {
      openList.erase(openList.begin() + static_cast<long>(i));
      break;
    }
  }
  delete file;
  --openStreams;
  return r == 0 ? 0 : -1;
}

char* DosGets(char* buffer, int size, DosFile* file) {
  if (file == nullptr || buffer == nullptr || size <= 0) return nullptr;
  int n = 0;
  while (n < size - 1) {
    const int c = ReadChar(file);
    if (c == EOF) break;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (n == 0 && size > 1) return nullptr;
  buffer[n] = '\0';
  if (observing && file->text) {
    if (observer.lineRead != nullptr) observer.lineRead(observer.context, file, file->hostPath, file->nextLine, buffer);
    if (file->nextLine != 0 && buffer[n - 1] == '\n') ++file->nextLine;
  }
  return buffer;
}

size_t DosRead(void* buffer, size_t itemSize, size_t count, DosFile* file) {
  if (file == nullptr || file->writing || itemSize == 0 || count == 0) return 0;
  if (!file->text) return FsReadBytes(buffer, itemSize, count, file->fp);
  unsigned char* out = static_cast<unsigned char*>(buffer);
  const size_t total = itemSize * count;
  size_t n = 0;
  while (n < total) {
    const int c = ReadChar(file);
    if (c == EOF) break;
    out[n++] = static_cast<unsigned char>(c);
  }
  return n / itemSize;
}

size_t DosWrite(const void* buffer, size_t itemSize, size_t count, DosFile* file) {
  if (file == nullptr || !file->writing || itemSize == 0 || count == 0) return 0;
  if (!file->text) return std::fwrite(buffer, itemSize, count, file->fp);
  const unsigned char* in = static_cast<const unsigned char*>(buffer);
  const size_t total = itemSize * count;
  for (size_t i = 0; i < total; ++i) {
    if (in[i] == '\n' && FsPutByte('\r', file->fp) == EOF) return i / itemSize;
    if (FsPutByte(in[i], file->fp) == EOF) return i / itemSize;
  }
  return count;
}

int DosGetc(DosFile* file) {
  if (file == nullptr || file->writing) return EOF;
  return ReadChar(file);
}

int DosSeek(DosFile* file, int32_t offset, int whence) {
  if (file == nullptr) return -1;
  const int w = whence == kDosSeekCur ? SEEK_CUR : whence == kDosSeekEnd ? SEEK_END : SEEK_SET;
  if (std::fseek(file->fp, offset, w) != 0) return -1;
  file->ended = false;
  file->nextLine = w == SEEK_SET && offset == 0 ? 1 : 0;
  const long pos = std::ftell(file->fp);
  file->pos = pos < 0 || pos > INT32_MAX ? 0 : static_cast<int32_t>(pos);
  return 0;
}

int32_t DosTell(DosFile* file) {
  if (file == nullptr) return -1;
  if (file->text && !file->writing) return file->pos;
  const long pos = std::ftell(file->fp);
  return pos < 0 || pos > INT32_MAX ? -1 : static_cast<int32_t>(pos);
}

void DosRewind(DosFile* file) {
  if (file == nullptr) return;
  std::rewind(file->fp);
  file->ended = false;
  file->pos = 0;
  file->nextLine = 1;
}

int DosReadInt(DosFile* file, int16_t* value) {
  if (file == nullptr || file->writing) return -1;
  StreamSource src{file};
  return ScanDecimal(src, value);
}

int DosReadPairName(DosFile* file, int16_t* first, int16_t* second, char* name, size_t nameSize) {
  if (file == nullptr || file->writing || nameSize == 0) return -1;
  StreamSource src{file};
  const int r = ScanPair(src, first, second);
  if (r != 2) return r;
  int c = src.Get();
  while (c != EOF && IsSpace(c)) c = src.Get();
  if (c == EOF) return 2;
  size_t n = 0;
  while (c != EOF && !IsSpace(c)) {
    if (n + 1 < nameSize) name[n++] = static_cast<char>(c);
    c = src.Get();
  }
  src.Unget(c);
  name[n] = '\0';
  return 3;
}

int DosWriteInt(DosFile* file, int value) {
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%d\n", value);
  return DosWrite(text, 1, static_cast<size_t>(n), file) == static_cast<size_t>(n) ? n : -1;
}

int DosScanInt(const char* text, int16_t* value) {
  if (text == nullptr) return -1;
  TextSource src{text};
  return ScanDecimal(src, value);
}

int DosScanPair(const char* text, int16_t* first, int16_t* second) {
  if (text == nullptr) return -1;
  TextSource src{text};
  return ScanPair(src, first, second);
}

int DosOpenStreamCount() { return openStreams; }

void DosAppendStreamStates(std::string* out) {
  for (const DosFile* f : openList) {
    const long at = f->text ? f->pos : std::ftell(f->fp);
    const char state[] = {static_cast<char>(f->text), static_cast<char>(f->writing), static_cast<char>(f->ended)};
    out->append(reinterpret_cast<const char*>(&f), sizeof f);
    out->append(reinterpret_cast<const char*>(&at), sizeof at);
    out->append(state, sizeof state);
  }
}

void DosSetObserver(const DosObserver* newObserver) {
  observing = newObserver != nullptr;
  observer = observing ? *newObserver : DosObserver{};
}

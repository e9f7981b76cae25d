#include "platform/dos/stream.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/dos/drives.h"
#include "platform/host_fs.h"

// A binary stream read through a buffer of its own over an unbuffered host file, so that a
// read of a few bytes is a copy, a seek is a change of position, and the host file is read
// only where bytes are asked for. The buffer is filled a window at a time: 16 KiB after the
// open (a picture is read from its start on), 4 KiB after a seek out of what it holds (where
// a picture's rows are read far apart), four times that with each host read up to 64 KiB
// while the reading goes on in order. A request at least as large as the window is read
// straight into the caller's memory. Seeks are carried out on the host file only when it is
// next read. As with the C library, the end of the file once met stays until a seek.
//
// A regular file of some size whose held bytes a caller asks for (DosHeldBytes) is read from a
// mapping of all of it from then on: the buffer is the mapping, holding the file from offset 0
// to its size at that moment, and the caller reads the bytes where they are, with no copy. A
// read or a seek beyond the mapping leaves it for the host file, read as above from there on,
// so that bytes added meanwhile are read as a host read would read them. Should the file be
// cut short while mapped, the mapping holds from then on only what the file still holds, and
// a read that ran past it comes up short.
struct ReadBuffer {
  static constexpr int32_t kOpeningWindow = 16384;
  static constexpr int32_t kWindowAfterSeek = 4096;
  static constexpr int32_t kLastWindow = 65536;
  uint8_t* data = nullptr;  // kLastWindow bytes
  int64_t start = 0;        // file offset of data[0]; the stream stands at start + cursor
  int32_t length = 0;       // bytes held
  int32_t cursor = 0;
  int32_t window = kOpeningWindow;
  int64_t device = 0;       // where the host file reads next
  bool atEnd = false;       // a host read came up short
  FsFileView view;          // the mapping, while the buffer is one
  bool mappingTried = false;
};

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
  ReadBuffer in;          // binary streams open for reading
};

namespace {

int openStreams = 0;
std::vector<DosFile*> openList;  // every open stream, in opening order
DosObserver observer;
bool observing = false;
uint8_t* spareBuffer = nullptr;  // the buffer of the last binary stream closed, for the next
int64_t mappedFrom = 65536;      // files of this many bytes or more may be read from a mapping

constexpr int kCtrlZ = 0x1A;

bool Buffered(const DosFile* f) { return !f->text && !f->writing; }
int64_t BufferedPosition(const DosFile* f) { return f->in.start + f->in.cursor; }

bool Mapped(const DosFile* f) { return f->in.view.bytes != nullptr; }

// A stream's buffer starts on a page of its own: the host copies file pages into it, and a
// copy into a buffer a few bytes off a page boundary runs several times slower on some
// processors (the distance between source and destination decides the copy's speed).
constexpr std::align_val_t kBufferAlignment{4096};
uint8_t* NewBuffer() {
  return static_cast<uint8_t*>(::operator new[](ReadBuffer::kLastWindow, kBufferAlignment));
}
void DropSpareBuffer() {
  if (spareBuffer != nullptr) ::operator delete[](spareBuffer, kBufferAlignment);
  spareBuffer = nullptr;
}

// Takes the buffer of a binary stream open for reading: the spare one or a new one.
uint8_t* TakeBuffer() {
  uint8_t* buffer = spareBuffer != nullptr ? spareBuffer : NewBuffer();
  spareBuffer = nullptr;
  return buffer;
}

// Leaves the mapping for a buffer over the host file, the stream where it stood, nothing held,
// the end of the file met unless a seek came since.
void LeaveMapping(DosFile* f) {
  ReadBuffer& in = f->in;
  const int64_t at = BufferedPosition(f);
  FsUnmapFile(&in.view);
  in.data = TakeBuffer();
  in.start = at;
  in.cursor = in.length = 0;
  in.window = ReadBuffer::kWindowAfterSeek;
}

// Reads the stream from a mapping of its file from now on, where the file may be mapped.
void MapForHolding(DosFile* f) {
  ReadBuffer& in = f->in;
  in.mappingTried = true;
  const int64_t at = BufferedPosition(f);
  FsFileView view;
  if (mappedFrom < 0 || !FsMapFile(f->fp, mappedFrom > 0 ? static_cast<uint64_t>(mappedFrom) : 1, INT32_MAX, &view)) return;
  if (at > static_cast<int64_t>(view.size)) {  // past what it holds: read on the host way
    FsUnmapFile(&view);
    return;
  }
  DropSpareBuffer();
  spareBuffer = in.data;
  in.view = view;
  in.data = const_cast<uint8_t*>(view.bytes);
  in.start = 0;
  in.length = static_cast<int32_t>(view.size);
  in.cursor = static_cast<int32_t>(at);
  in.atEnd = true;  // what the buffer holds reaches the end of the file, as after a short host read
}

// After bytes were taken from a mapping up to `reached`: when the file was found cut short
// meanwhile, the mapping ends where the file now does, and the stream stands at most there.
// How many bytes of those taken the file held.
int64_t HeldOfMapping(DosFile* f, int64_t from, int64_t reached) {
  ReadBuffer& in = f->in;
  if (*in.view.cut == 0) return reached - from;
  const int64_t held = static_cast<int64_t>(FsCutViewHeld(in.view, f->fp));
  if (held < in.length) in.length = static_cast<int32_t>(held);
  if (in.cursor > in.length) in.cursor = in.length;
  return reached <= held ? reached - from : held > from ? held - from : 0;
}

// Reads up to `bytes` from the host file at `offset`; the count read.
size_t HostRead(ReadBuffer* in, FILE* fp, int64_t offset, void* to, size_t bytes) {
  if (in->atEnd) return 0;
  if (in->device != offset) {
    if (offset > LONG_MAX || std::fseek(fp, static_cast<long>(offset), SEEK_SET) != 0) {
      in->atEnd = true;
      return 0;
    }
    in->device = offset;
  }
  std::clearerr(fp);  // the end met before stays in atEnd, until a seek
  const size_t got = FsReadBytes(to, 1, bytes, fp);
  in->device += static_cast<int64_t>(got);
  in->atEnd = got < bytes;
  if (in->window < ReadBuffer::kLastWindow) in->window *= 4;
  return got;
}

// Fills the empty buffer with the next window of the file from the stream's position; false
// when nothing more came.
bool Refill(DosFile* f) {
  ReadBuffer& in = f->in;
  if (Mapped(f)) {
    LeaveMapping(f);
    in.window = ReadBuffer::kOpeningWindow;
  }
  in.length = static_cast<int32_t>(HostRead(&in, f->fp, in.start, in.data, static_cast<size_t>(in.window)));
  return in.length > 0;
}

size_t BufferedRead(DosFile* f, uint8_t* out, size_t total) {
  ReadBuffer& in = f->in;
  size_t done = 0;
  while (done < total) {
    const size_t held = static_cast<size_t>(in.length - in.cursor);
    if (held > 0) {
      const size_t n = held < total - done ? held : total - done;
      std::memcpy(out + done, in.data + in.cursor, n);
      in.cursor += static_cast<int32_t>(n);
      if (Mapped(f)) {
        const int64_t got = HeldOfMapping(f, BufferedPosition(f) - static_cast<int64_t>(n), BufferedPosition(f));
        if (got < static_cast<int64_t>(n)) return done + static_cast<size_t>(got);
      }
      done += n;
      continue;
    }
    if (Mapped(f)) {
      if (!Refill(f)) break;
      continue;
    }
    const int64_t at = BufferedPosition(f);
    in.start = at;
    in.cursor = in.length = 0;
    if (total - done >= static_cast<size_t>(in.window)) {
      const size_t got = HostRead(&in, f->fp, at, out + done, total - done);
      in.start = at + static_cast<int64_t>(got);
      return done + got;
    }
    if (!Refill(f)) break;
  }
  return done;
}

int BufferedGetByte(DosFile* f) {
  ReadBuffer& in = f->in;
  if (in.cursor < in.length) {
    const int c = in.data[in.cursor++];
    if (Mapped(f) && *in.view.cut != 0 && HeldOfMapping(f, BufferedPosition(f) - 1, BufferedPosition(f)) == 0) return EOF;
    return c;
  }
  uint8_t c;
  return BufferedRead(f, &c, 1) == 1 ? c : EOF;
}

// Moves to `target` (0 or more), keeping the buffer when the target lies in it.
void BufferedMove(DosFile* f, int64_t target) {
  ReadBuffer& in = f->in;
  in.atEnd = false;
  if (target >= in.start && target <= in.start + in.length) {
    in.cursor = static_cast<int32_t>(target - in.start);
    return;
  }
  if (Mapped(f)) LeaveMapping(f);
  in.start = target;
  in.cursor = in.length = 0;
  in.window = ReadBuffer::kWindowAfterSeek;
}

// Reads one character the way the DOS C library delivers it.
int ReadChar(DosFile* f) {
  if (!f->text) return BufferedGetByte(f);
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
    BufferedMove(f, BufferedPosition(f) - 1);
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
  if (Buffered(file)) {
    FsReadUnbuffered(fp);
    file->in.data = TakeBuffer();
  }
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
  if (Mapped(file)) {
    FsUnmapFile(&file->in.view);
  } else if (file->in.data != nullptr) {
    DropSpareBuffer();
    spareBuffer = file->in.data;
  }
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
  if (!file->text) {
    const size_t total = itemSize * count;
    ReadBuffer& in = file->in;
    if (total <= static_cast<size_t>(in.length - in.cursor)) {  // the common case: all of it held
      std::memcpy(buffer, in.data + in.cursor, total);
      in.cursor += static_cast<int32_t>(total);
      if (Mapped(file) && *in.view.cut != 0) {
        return static_cast<size_t>(HeldOfMapping(file, BufferedPosition(file) - static_cast<int64_t>(total),
                                                 BufferedPosition(file))) / itemSize;
      }
      return count;
    }
    return BufferedRead(file, static_cast<unsigned char*>(buffer), total) / itemSize;
  }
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

const uint8_t* DosHeldBytes(DosFile* file, size_t* count) {
  *count = 0;
  if (file == nullptr || !Buffered(file)) return nullptr;
  ReadBuffer& in = file->in;
  if (!in.mappingTried) MapForHolding(file);
  if (in.cursor == in.length) {
    in.start = BufferedPosition(file);
    in.cursor = in.length = 0;
    if (!Refill(file)) return nullptr;
  }
  *count = static_cast<size_t>(in.length - in.cursor);
  return in.data + in.cursor;
}

size_t DosSkipHeld(DosFile* file, size_t bytes) {
  if (file == nullptr || !Buffered(file)) return 0;
  ReadBuffer& in = file->in;
  const size_t held = static_cast<size_t>(in.length - in.cursor);
  const size_t n = bytes < held ? bytes : held;
  in.cursor += static_cast<int32_t>(n);
  if (Mapped(file) && *in.view.cut != 0) {
    return static_cast<size_t>(HeldOfMapping(file, BufferedPosition(file) - static_cast<int64_t>(n), BufferedPosition(file)));
  }
  return n;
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
  if (Buffered(file)) {
    int64_t target = offset;
    if (whence == kDosSeekCur) {
      target += BufferedPosition(file);
    } else if (whence == kDosSeekEnd) {
      if (std::fseek(file->fp, offset, SEEK_END) != 0) return -1;
      target = std::ftell(file->fp);
      file->in.device = target;
    }
    if (target < 0) return -1;
    BufferedMove(file, target);
    return 0;
  }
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
  if (Buffered(file)) {
    const int64_t at = BufferedPosition(file);
    return at > INT32_MAX ? -1 : static_cast<int32_t>(at);
  }
  const long pos = std::ftell(file->fp);
  return pos < 0 || pos > INT32_MAX ? -1 : static_cast<int32_t>(pos);
}

void DosRewind(DosFile* file) {
  if (file == nullptr) return;
  if (Buffered(file)) {
    std::clearerr(file->fp);
    BufferedMove(file, 0);
    return;
  }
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

int64_t DosMapFilesFrom(int64_t bytes) {
  const int64_t was = mappedFrom;
  mappedFrom = bytes;
  return was;
}

void DosAppendStreamStates(std::string* out) {
  for (const DosFile* f : openList) {
    const long at = f->text ? f->pos : Buffered(f) ? static_cast<long>(BufferedPosition(f)) : std::ftell(f->fp);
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

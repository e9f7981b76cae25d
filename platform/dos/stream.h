// DOS C library streams over the mapped drives.
//
// Text streams read CR LF as LF (a lone CR stays), stop at Ctrl-Z, and write LF as CR LF.
// Binary streams pass bytes unchanged. Positions (DosTell, DosSeek) are byte offsets in the
// file, as on DOS. Numbers are read the way the C library's "%d" reads them, into 16 bits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct DosFile;

// Modes: "r" and "w" (text), "rb" and "wb" (binary). nullptr when the file cannot be opened.
DosFile* DosOpen(const char* dosPath, const char* mode);
// Closes the stream; 0 on success. A null stream is ignored (returns -1).
int DosClose(DosFile* file);

// fgets: reads at most size - 1 characters, up to and including a line end, and terminates
// the text. Returns buffer, or nullptr when the end of the file came before any character.
char* DosGets(char* buffer, int size, DosFile* file);
// fread: returns the number of whole items read.
size_t DosRead(void* buffer, size_t itemSize, size_t count, DosFile* file);
// fwrite: returns the number of whole items written.
size_t DosWrite(const void* buffer, size_t itemSize, size_t count, DosFile* file);
// Binary streams open for reading: the bytes from the stream's position on that it holds in
// memory, read in first (as DosRead would read them) when it holds none. *count is how many;
// 0 at the end of the file, on failure, and for other streams. The stream stays where it is
// until DosSkipHeld moves it past `bytes` of them, at most *count. The bytes are good until the
// stream is next used. DosSkipHeld returns how many of the bytes skipped the file held: fewer
// when it was found cut short after the bytes were handed out, and the stream then stands
// where it now ends.
const uint8_t* DosHeldBytes(DosFile* file, size_t* count);
size_t DosSkipHeld(DosFile* file, size_t bytes);
// fgetc: the next byte, or -1 at the end of the file.
int DosGetc(DosFile* file);

enum : int { kDosSeekSet = 0, kDosSeekCur = 1, kDosSeekEnd = 2 };
// fseek: 0 on success, nonzero when the position would be before the start of the file.
int DosSeek(DosFile* file, int32_t offset, int whence);
// ftell: the byte offset from the start of the file, -1 on failure.
int32_t DosTell(DosFile* file);
// rewind: back to offset 0, end-of-file state cleared.
void DosRewind(DosFile* file);

// fscanf "%d": 1 when a number was read, 0 when the input did not match, -1 at the end.
int DosReadInt(DosFile* file, int16_t* value);
// fscanf "%d,%d %s": the count of fields read (0 to 3), -1 at the end before the first. The
// word is stored cut to nameSize - 1 bytes; the rest of an over-long word is read and dropped.
int DosReadPairName(DosFile* file, int16_t* first, int16_t* second, char* name, size_t nameSize);
// fprintf "%d\n".
int DosWriteInt(DosFile* file, int value);

// sscanf "%d" and "%d,%d" on a zero-terminated text, with the same counts as above.
int DosScanInt(const char* text, int16_t* value);
int DosScanPair(const char* text, int16_t* first, int16_t* second);

// A binary stream open for reading whose held bytes are asked for is read from then on from a
// mapping of its whole file, where the file has `bytes` bytes or more (64 KiB unless told
// otherwise) and the host can map it; a negative number maps none. Reads from a mapping
// deliver what host reads would. Returns the setting before.
int64_t DosMapFilesFrom(int64_t bytes);

// How many streams are open; tests use it to prove every path closes what it opened.
int DosOpenStreamCount();
// Appends what tells the open streams apart from one moment to the next: which are open and
// where each will read or write next.
void DosAppendStreamStates(std::string* out);

// Told what the streams do, for tools that watch a show play. Nothing is called, and nothing
// extra is kept, while no observer is set.
struct DosObserver {
  // Every DosOpen: `hostPath` is "" when the path did not resolve; `file` is the stream, or
  // nullptr when the open failed.
  void (*opened)(void* context, const char* dosPath, const char* mode, const std::string& hostPath,
                 const DosFile* file) = nullptr;
  // Every text DosGets that delivered text: `line` is the 1-based line the text starts on
  // (0 when a seek left it unknown), counted from the stream's start.
  void (*lineRead)(void* context, const DosFile* file, const std::string& hostPath, int32_t line,
                   const char* text) = nullptr;
  void* context = nullptr;
};
// Sets the observer (nullptr: none). The observer is copied.
void DosSetObserver(const DosObserver* observer);

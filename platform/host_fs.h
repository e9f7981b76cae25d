// The host's file system, as the platform layer uses it: looking at names, listing folders,
// reading files and replacing them whole. Everything the DOS layer and the resource library
// ask of the host goes through these few operations, so a port (another OS, a browser's
// in-memory file system) replaces this header's one source file. Streams are the C
// library's FILE; these add what standard C lacks.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct FsInfo {
  bool folder = false;
  bool regular = false;
  uint64_t size = 0;
  int64_t modifiedNs = 0;  // modification time, nanoseconds since the epoch
  uint32_t mode = 0;       // permission bits
  bool link = false;       // FsStatName only: the name is a link
};

// What is at `path`, links followed; false when nothing is there.
bool FsStat(const std::string& path, FsInfo* info);
// True when the name itself exists (a link counts, wherever it points).
bool FsNameExists(const std::string& path);
// What the name itself is, a link not followed (`link` set, the rest of no use); false when
// the name does not exist.
bool FsStatName(const std::string& path, FsInfo* info);
// The folder's entries other than "." and "..", in the order the host lists them.
bool FsListFolder(const std::string& path, std::vector<std::string>* names);
// The path with every link resolved, or "" when it does not exist.
std::string FsRealPath(const std::string& path);

// How many times each operation above, and the opening of a file for reading, reached the
// host while counting was on: for tests and benchmarks that hold the platform layer to the
// system calls it makes. Counting is off (nullptr) unless asked for.
struct FsCallCounts {
  uint64_t stat = 0;      // FsStat
  uint64_t statName = 0;  // FsStatName and FsNameExists
  uint64_t list = 0;      // FsListFolder
  uint64_t realPath = 0;  // FsRealPath
  uint64_t open = 0;      // FsOpenForReading
};
void FsCountCalls(FsCallCounts* counts);

// A file opened for reading in binary; nullptr when it cannot be opened.
FILE* FsOpenForReading(const std::string& path);
// Lets block reads of a stream opened for reading go straight from the host file into the
// caller's memory, one host read each, for a caller that buffers for itself. A stream the C
// library makes over functions of a program's own keeps its buffer: without it, such a
// stream is read byte by byte.
void FsReadUnbuffered(FILE* file);
// Unlocked byte and block access: a stream belongs to the one thread that plays the show.
int FsGetByte(FILE* file);
size_t FsReadBytes(void* buffer, size_t itemSize, size_t count, FILE* file);
int FsPutByte(int byte, FILE* file);

// A new version of `target`, written beside it and renamed over it when complete.
struct FsReplacement {
  std::string target;
  std::string temp;
  uint32_t mode = 0;  // the target's permission bits, or the default for a new file
};
// Opens the temporary file; nullptr (and nothing made) when the target exists and is not a
// regular file or is read-only, or when the temporary file cannot be made.
FILE* FsBeginReplacement(const std::string& target, FsReplacement* replacement);
// The same in two steps, for a caller that must know the temporary file's name before the file
// exists (to have it removed should the program be killed while it is made): the first picks
// the name (false when the target exists and is not a regular file or is read-only), the
// second makes exactly that file. nullptr when it cannot; *taken says the name was already in
// use, and a new one may be picked.
bool FsNameReplacement(const std::string& target, FsReplacement* replacement);
FILE* FsMakeReplacement(const FsReplacement& replacement, bool* taken);
// Closes the stream, flushes it to disk and renames it over the target; on any failure the
// temporary file is removed and the target keeps what it held. False on failure.
bool FsFinishReplacement(FILE* file, const FsReplacement& replacement);

// A read-only view of all the bytes of a regular file opened for reading, mapped into memory,
// so that reading them is reading memory and no copy is made. Should another program cut the
// file short while it is mapped, a read of a page the file no longer holds finds zeros there
// (and in every page after it) instead of ending the program, and the view is marked cut.
struct FsFileView {
  const uint8_t* bytes = nullptr;
  uint64_t size = 0;               // bytes mapped: the file's size when it was mapped
  const volatile int* cut = nullptr;  // nonzero once a read found pages gone
  int slot = -1;
};
// Maps the file when it is a regular file of `minimum` to `maximum` bytes (minimum at least
// 1) that the host can map; false, and nothing mapped, otherwise (so too for a stream the C
// library makes over a program's own functions).
bool FsMapFile(FILE* file, uint64_t minimum, uint64_t maximum, FsFileView* view);
// How many bytes from the start of a cut view the file still holds: its size now, at most
// where the first page found gone begins.
uint64_t FsCutViewHeld(const FsFileView& view, FILE* file);
void FsUnmapFile(FsFileView* view);

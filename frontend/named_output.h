// Every file the program writes under a name it was given (--screenshot, --dump-screen, --log,
// --frames, --record, convert's outputs): written beside the name under a temporary one and
// renamed over it when complete, so that a reader never sees half a file and a symbolic link
// at the name is replaced rather than written through. A temporary file still there when the
// program is interrupted (SIGINT, SIGTERM, SIGHUP) is removed before it ends; one kept for long
// (a recording, a batch of conversions) is also removed by a watcher process after any other
// end, SIGKILL included.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/host_fs.h"

// How long the temporary file lives.
enum class NamedOutputLife {
  kShort,  // written at once: removed on an interruption
  kLong,   // written over a whole run: removed on an interruption and by the watcher
};

// For code that writes its own temporary file: Begin makes it beside `path` (nullptr, errno
// set and nothing made when it cannot), its name known to the interruption handler and, for
// kLong, to the watcher before the file exists, so that no end of the program leaves it;
// Forget once it is renamed into place or removed.
std::FILE* BeginNamedReplacement(const std::string& path, NamedOutputLife life, FsReplacement* replacement);
void ForgetOnInterruption(const std::string& temporary);

class NamedOutput {
 public:
  NamedOutput() = default;
  ~NamedOutput() { Discard(); }
  NamedOutput(const NamedOutput&) = delete;
  NamedOutput& operator=(const NamedOutput&) = delete;

  // Opens the temporary file beside `path`. False with the reason ("it is a folder", the
  // system's words) in *why, and nothing made.
  bool Open(const std::string& path, NamedOutputLife life, std::string* why);
  std::FILE* file() const { return file_; }
  // Flushes the file to disk and renames it over the name. False with the reason; the
  // temporary file is gone either way and the name keeps what it held on failure.
  bool Commit(std::string* why);
  // Renames the temporary file over the name at once and goes on writing into it, for a file
  // read while it grows (a log); Close ends it. False with the reason, and nothing made.
  bool Publish(std::string* why);
  // Closes a published file. False with the reason when not all of it was written.
  bool Close(std::string* why);
  // Throws the temporary file away.
  void Discard();

 private:
  std::FILE* file_ = nullptr;
  FsReplacement replacement_;
  bool published_ = false;
  bool direct_ = false;  // a device or a pipe, written straight
};

// Writes `size` bytes as the whole file `path`. False with the reason.
bool WriteNamedFile(const std::string& path, const void* data, size_t size, std::string* why);

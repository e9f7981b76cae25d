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

// For code that makes its own temporary file: Prepare before it is made (an interruption
// from then on is caught, and waits until the file is named), Remove once it has its name
// (removed on an interruption and, for kLong, after any end), Forget when it is renamed or
// gone, or ("") was never made.
void PrepareForInterruption(NamedOutputLife life);
void RemoveOnInterruption(const std::string& temporary, NamedOutputLife life);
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

/*
 * Replaces fopen with a stream built by fopencookie, so that each buffer fill passes through code
 * a test can act in. __wrap_fopen passes on every open that is not a watched "rb" one; HookedRead
 * counts reads by canonical path in a shared map and runs the actions due. FileHookWatch clears
 * that map, so actions must be set after it.
 */
#include "tests/support/file_hook.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

extern "C" FILE* __real_fopen(const char* path, const char* mode);
extern "C" FILE* __wrap_fopen(const char* path, const char* mode);

namespace {

struct ReadAction {
  int nth;
  std::function<void()> run;
};

struct Watched {
  int reads = 0;
  std::vector<ReadAction> actions;
};

bool watching = false;
std::map<std::string, Watched> watched;  // by canonical host path
std::vector<std::string> opens;
int actionsRun = 0;
long lastActionOffset = -1;

// Different spellings of one path must reach the same map entry. A file that does not exist yet
// can be named as well.
std::string Canonical(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : p.string();
}

struct HookedStream {
  int fd;
  std::string path;
};

ssize_t HookedRead(void* cookie, char* buffer, size_t size) {
  auto* stream = static_cast<HookedStream*>(cookie);
  const auto it = watched.find(stream->path);
  if (it != watched.end()) {
    const int nth = ++it->second.reads;
    std::vector<ReadAction>& actions = it->second.actions;
    for (size_t i = 0; i < actions.size();) {
      if (actions[i].nth == nth) {
        // Moved out and erased before the call, so it runs once and may add further actions for
        // this file. The index stays put, because erasing brings the next action to it.
        const std::function<void()> run = std::move(actions[i].run);
        actions.erase(actions.begin() + static_cast<std::ptrdiff_t>(i));
        ++actionsRun;
        // This is the descriptor's offset, which can be ahead of what the reader has taken from
        // its buffer.
        lastActionOffset = static_cast<long>(::lseek(stream->fd, 0, SEEK_CUR));
        run();
      } else {
        ++i;
      }
    }
  }
  return ::read(stream->fd, buffer, size);
}

int HookedSeek(void* cookie, off64_t* offset, int whence) {
  const off_t at = ::lseek(static_cast<HookedStream*>(cookie)->fd, *offset, whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

int HookedClose(void* cookie) {
  auto* stream = static_cast<HookedStream*>(cookie);
  const int r = ::close(stream->fd);
  delete stream;
  return r;
}

}  // namespace

extern "C" FILE* __wrap_fopen(const char* path, const char* mode) {
  if (!watching || path == nullptr || mode == nullptr || std::strcmp(mode, "rb") != 0) return __real_fopen(path, mode);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto* stream = new HookedStream{fd, Canonical(path)};
  FILE* file = fopencookie(stream, "rb", cookie_io_functions_t{HookedRead, nullptr, HookedSeek, HookedClose});
  // No stream owns the descriptor yet, so HookedClose will not run and both are released here.
  if (file == nullptr) {
    ::close(fd);
    delete stream;
    return nullptr;
  }
  opens.push_back(stream->path);
  return file;
}

void FileHookWatch(bool on) {
  watching = on;
  watched.clear();
  opens.clear();
  actionsRun = 0;
  lastActionOffset = -1;
}

void FileHookBeforeRead(const std::string& hostPath, int nth, std::function<void()> action) {
  Watched& w = watched[Canonical(hostPath)];
  // Stored as an absolute count: after 2 reads, an `nth` of 1 becomes 3.
  w.actions.push_back({w.reads + nth, std::move(action)});
}

const std::vector<std::string>& FileHookOpens() { return opens; }
int FileHookActionsRun() { return actionsRun; }
long FileHookLastActionOffset() { return lastActionOffset; }

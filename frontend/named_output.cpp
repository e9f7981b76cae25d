#include "frontend/named_output.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

#include "show/temp_folder.h"

namespace {

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kMostTracked = 64;  // temporary files at once: the frame writers' and a few more

// The temporary files an interruption removes, in fixed slots the signal handler reads.
struct Slot {
  std::atomic<bool> used{false};
  char path[PATH_MAX] = {};
};
std::array<Slot, kMostTracked> slots;
std::mutex trackedMutex;
size_t trackedCount = 0;
struct sigaction before[std::size(kInterruptions)];

void Interrupted(int sig) {
  const int saved = errno;
  for (Slot& slot : slots) {
    if (slot.used.load()) unlink(slot.path);
  }
  // Then the signal does what it did before: ends the program, or reaches the handler that
  // was there (the window's, which closes it the normal way).
  for (size_t i = 0; i < std::size(kInterruptions); ++i) {
    if (kInterruptions[i] == sig) sigaction(sig, &before[i], nullptr);
  }
  raise(sig);
  errno = saved;
}

// Between Prepare and the naming of the file, the interruptions wait: one that came while the
// file was being made would find it not yet named.
thread_local bool heldBack = false;
thread_local sigset_t maskBefore;

void HoldInterruptions() {
  sigset_t hold;
  sigemptyset(&hold);
  for (int sig : kInterruptions) sigaddset(&hold, sig);
  heldBack = pthread_sigmask(SIG_BLOCK, &hold, &maskBefore) == 0;
}

void LetInterruptionsThrough() {
  if (heldBack) pthread_sigmask(SIG_SETMASK, &maskBefore, nullptr);
  heldBack = false;
}

EndWatcher& Watcher() {
  static EndWatcher watcher;
  return watcher;
}

std::string Reason(int error) { return std::strerror(error != 0 ? error : EIO); }

void PrepareForInterruption(NamedOutputLife life) {
  HoldInterruptions();
  std::lock_guard<std::mutex> lock(trackedMutex);
  if (life == NamedOutputLife::kLong) Watcher().Start();
  if (trackedCount++ != 0) return;
  struct sigaction action {};
  action.sa_handler = Interrupted;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kInterruptions); ++i) {
    sigaction(kInterruptions[i], &action, &before[i]);
    // A signal the program was started deaf to (nohup, a background job) stays so.
    if (before[i].sa_handler == SIG_IGN) sigaction(kInterruptions[i], &before[i], nullptr);
  }
}

// The name goes to the handler's slots and the watcher before the file is made.
void Track(const std::string& temporary, NamedOutputLife life) {
  std::lock_guard<std::mutex> lock(trackedMutex);
  if (life == NamedOutputLife::kLong) Watcher().Add(temporary);
  for (Slot& slot : slots) {
    if (slot.used.load() || temporary.size() >= PATH_MAX) continue;
    std::memcpy(slot.path, temporary.c_str(), temporary.size() + 1);
    slot.used.store(true);
    break;
  }
}

// A name that could not be made (another file has it) is nobody's to remove.
void Untrack(const std::string& temporary, NamedOutputLife life) {
  std::lock_guard<std::mutex> lock(trackedMutex);
  if (life == NamedOutputLife::kLong) Watcher().Drop(temporary);
  for (Slot& slot : slots) {
    if (slot.used.load() && temporary == slot.path) {
      slot.used.store(false);
      break;
    }
  }
}

}  // namespace

std::FILE* BeginNamedReplacement(const std::string& path, NamedOutputLife life, FsReplacement* replacement) {
  PrepareForInterruption(life);
  errno = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!FsNameReplacement(path, replacement)) break;
    Track(replacement->temp, life);
    bool taken = false;
    if (std::FILE* file = FsMakeReplacement(*replacement, &taken)) {
      LetInterruptionsThrough();
      return file;
    }
    const int error = errno;
    Untrack(replacement->temp, life);
    errno = error;
    if (!taken) break;
  }
  const int error = errno;
  ForgetOnInterruption("");
  errno = error;
  return nullptr;
}

void ForgetOnInterruption(const std::string& temporary) {
  LetInterruptionsThrough();
  std::lock_guard<std::mutex> lock(trackedMutex);
  for (Slot& slot : slots) {
    if (slot.used.load() && temporary == slot.path) {
      slot.used.store(false);
      break;
    }
  }
  if (trackedCount == 0 || --trackedCount != 0) return;
  // The handlers that were there before come back (unless one was put over ours since).
  for (size_t i = 0; i < std::size(kInterruptions); ++i) {
    struct sigaction now {};
    sigaction(kInterruptions[i], nullptr, &now);
    if (now.sa_handler == Interrupted) sigaction(kInterruptions[i], &before[i], nullptr);
  }
}

bool NamedOutput::Open(const std::string& path, NamedOutputLife life, std::string* why) {
  Discard();
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    *why = "it is a folder";
    return false;
  }
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    // A device or a pipe (/dev/stdout) has no file to replace: it is written as it is.
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) *why = Reason(errno);
    direct_ = file_ != nullptr;
    return direct_;
  }
  file_ = BeginNamedReplacement(path, life, &replacement_);
  if (file_ == nullptr) {
    *why = errno != 0 ? Reason(errno) : "it is read-only or not a file";
    return false;
  }
  return true;
}

bool NamedOutput::Commit(std::string* why) {
  if (file_ == nullptr) {
    *why = Reason(EBADF);
    return false;
  }
  if (direct_) return Close(why);
  // Not forced to the disk: these are a run's results, made again by running it again (the
  // state file, which the player keeps, is).
  errno = 0;
  bool done = std::fflush(file_) == 0 && std::ferror(file_) == 0 && fchmod(fileno(file_), replacement_.mode) == 0;
  int error = errno;
  done = std::fclose(file_) == 0 && done;
  if (error == 0) error = errno;
  file_ = nullptr;
  if (done && rename(replacement_.temp.c_str(), replacement_.target.c_str()) != 0) {
    done = false;
    error = errno;
  }
  if (!done) {
    unlink(replacement_.temp.c_str());
    *why = Reason(error);
  }
  ForgetOnInterruption(replacement_.temp);
  return done;
}

bool NamedOutput::Publish(std::string* why) {
  if (direct_) return true;
  // The permissions the finished file would get, and then the rename.
  if (fchmod(fileno(file_), replacement_.mode) != 0 || rename(replacement_.temp.c_str(), replacement_.target.c_str()) != 0) {
    *why = Reason(errno);
    Discard();
    return false;
  }
  ForgetOnInterruption(replacement_.temp);
  published_ = true;
  return true;
}

bool NamedOutput::Close(std::string* why) {
  if (file_ == nullptr) return true;
  errno = 0;
  const bool written = std::fflush(file_) == 0 && std::ferror(file_) == 0;
  const int error = errno;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  published_ = false;
  direct_ = false;
  if (written && closed) return true;
  *why = Reason(error != 0 ? error : errno);
  return false;
}

void NamedOutput::Discard() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  if (!published_ && !direct_) {
    unlink(replacement_.temp.c_str());
    ForgetOnInterruption(replacement_.temp);
  }
  published_ = false;
  direct_ = false;
}

bool WriteNamedFile(const std::string& path, const void* data, size_t size, std::string* why) {
  NamedOutput out;
  if (!out.Open(path, NamedOutputLife::kShort, why)) return false;
  if (size != 0 && std::fwrite(data, 1, size, out.file()) != size) {
    *why = Reason(errno);
    return false;
  }
  return out.Commit(why);
}

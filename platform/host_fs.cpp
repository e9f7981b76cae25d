// The host file system on POSIX.
#include "platform/host_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

namespace {

FsCallCounts* counting = nullptr;

void Count(uint64_t FsCallCounts::*which) {
  if (counting != nullptr) ++(counting->*which);
}

void Describe(const struct stat& st, FsInfo* info) {
  info->folder = S_ISDIR(st.st_mode);
  info->regular = S_ISREG(st.st_mode);
  info->link = S_ISLNK(st.st_mode);
  info->size = static_cast<uint64_t>(st.st_size);
  // Seconds are widened to 64 bits before the multiplication, so a narrower time_t cannot
  // overflow: 2 s and 5 ns give 2000000005.
  info->modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  // The mask drops the file type bits and keeps the set-id and sticky bits with the permissions:
  // 0100644 becomes 0644.
  info->mode = st.st_mode & 07777;
}

}  // namespace

void FsCountCalls(FsCallCounts* counts) { counting = counts; }

bool FsStat(const std::string& path, FsInfo* info) {
  Count(&FsCallCounts::stat);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  Describe(st, info);
  return true;
}

bool FsNameExists(const std::string& path) {
  FsInfo info;
  return FsStatName(path, &info);
}

bool FsStatName(const std::string& path, FsInfo* info) {
  Count(&FsCallCounts::statName);
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  Describe(st, info);
  return true;
}

bool FsListFolder(const std::string& path, std::vector<std::string>* names) {
  Count(&FsCallCounts::list);
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return false;
  names->clear();
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names->push_back(name);
  }
  ::closedir(dir);
  return true;
}

std::string FsRealPath(const std::string& path) {
  Count(&FsCallCounts::realPath);
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) == nullptr) return "";
  return buffer;
}

FILE* FsOpenForReading(const std::string& path) {
  Count(&FsCallCounts::open);
  return std::fopen(path.c_str(), "rb");
}

void FsReadUnbuffered(FILE* file) {
  // setvbuf has to come before the first read. A stream with no descriptor gives a negative number
  // here and is left alone.
  if (::fileno(file) >= 0) std::setvbuf(file, nullptr, _IONBF, 0);
}

int FsGetByte(FILE* file) { return getc_unlocked(file); }

size_t FsReadBytes(void* buffer, size_t itemSize, size_t count, FILE* file) {
  return fread_unlocked(buffer, itemSize, count, file);
}

int FsPutByte(int byte, FILE* file) { return fputc_unlocked(byte, file); }

bool FsNameReplacement(const std::string& target, FsReplacement* replacement) {
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    // DOS refuses to open a read-only file for writing, whoever runs the program.
    if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) return false;
    replacement->mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    replacement->mode = 0666 & ~mask;
  }
  // Six letters or digits after the name, as mkstemp makes them: from the clock, the process
  // and a count (a name already taken is refused by the exclusive create, and another picked).
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<uint64_t> counter{0};
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  uint64_t mixed = (static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec)) ^
                   (static_cast<uint64_t>(::getpid()) << 40) ^ (counter++ * 0x9E3779B97F4A7C15u);
  mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9u;
  mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBu;
  mixed ^= mixed >> 31;
  const size_t slash = target.rfind('/');
  std::string temp = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".";
  for (int i = 0; i < 6; ++i, mixed /= sizeof kLetters - 1) temp += kLetters[mixed % (sizeof kLetters - 1)];
  replacement->target = target;
  replacement->temp = temp;
  return true;
}

FILE* FsMakeReplacement(const FsReplacement& replacement, bool* taken) {
  *taken = false;
  const int fd = ::open(replacement.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    *taken = errno == EEXIST;
    return nullptr;
  }
  FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    ::close(fd);
    ::unlink(replacement.temp.c_str());
  }
  return file;
}

FILE* FsBeginReplacement(const std::string& target, FsReplacement* replacement) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!FsNameReplacement(target, replacement)) return nullptr;
    bool taken = false;
    if (FILE* file = FsMakeReplacement(*replacement, &taken)) return file;
    if (!taken) return nullptr;
  }
  return nullptr;
}

bool FsFinishReplacement(FILE* file, const FsReplacement& replacement) {
  bool ok = std::fflush(file) == 0 && std::ferror(file) == 0;
  const int fd = fileno(file);
  // mkstemp creates the file as 0600, so the wanted mode is set here. Syncing before the rename
  // keeps the new name from reaching the disk ahead of its contents.
  ok = ok && ::fchmod(fd, replacement.mode) == 0 && ::fsync(fd) == 0;
  // fclose stands first in the condition so that the stream is closed even after an earlier
  // failure.
  ok = std::fclose(file) == 0 && ok;
  if (ok && ::rename(replacement.temp.c_str(), replacement.target.c_str()) == 0) {
    // The rename itself reaches the disk with its folder.
    const std::string folder = replacement.target.substr(0, replacement.target.rfind('/') + 1);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return true;
  }
  ::unlink(replacement.temp.c_str());
  return false;
}

// Views of files are listed where the bus error handler finds them: a read of a mapped page
// the file no longer holds raises SIGBUS, and the handler maps zeros over the rest of the view
// (mmap is safe in a signal handler), marks it cut and lets the read go on. A bus error
// anywhere else goes to the handler there was before, or ends the program as it would have.
namespace {

constexpr int kViewSlots = 32;
struct ViewSlot {
  volatile uintptr_t begin = 0;  // 0: free
  volatile uintptr_t end = 0;    // page-rounded
  volatile uintptr_t cutAt = 0;  // where the first page found gone begins, once cut
  volatile int cut = 0;
};
ViewSlot viewSlots[kViewSlots];
struct sigaction busErrorBefore;
bool busErrorHandled = false;
uintptr_t pageBytes = 4096;  // the host's page size, known before any view is made

void OnBusError(int sig, siginfo_t* info, void* context) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
  for (ViewSlot& slot : viewSlots) {
    const uintptr_t begin = slot.begin, end = slot.end;
    if (begin == 0 || at < begin || at >= end) continue;
    const uintptr_t page = at & ~(pageBytes - 1);
    if (::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
        MAP_FAILED) {
      break;
    }
    if (slot.cut == 0 || page < slot.cutAt) slot.cutAt = page;
    slot.cut = 1;
    return;
  }
  if ((busErrorBefore.sa_flags & SA_SIGINFO) != 0 && busErrorBefore.sa_sigaction != nullptr) {
    busErrorBefore.sa_sigaction(sig, info, context);
  } else if (busErrorBefore.sa_handler != SIG_DFL && busErrorBefore.sa_handler != SIG_IGN) {
    busErrorBefore.sa_handler(sig);
  } else {
    // The fault comes again on return, now with the default action.
    ::signal(SIGBUS, SIG_DFL);
  }
}

}  // namespace

bool FsMapFile(FILE* file, uint64_t minimum, uint64_t maximum, FsFileView* view) {
#if defined(__EMSCRIPTEN__)
  (void)file, (void)minimum, (void)maximum, (void)view;
  return false;
#else
  const int fd = ::fileno(file);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (size < minimum || size > maximum || size == 0) return false;
  int free = 0;
  while (free < kViewSlots && viewSlots[free].begin != 0) ++free;
  if (free == kViewSlots) return false;
  if (!busErrorHandled) {
    pageBytes = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGBUS, &action, &busErrorBefore) != 0) return false;
    busErrorHandled = true;
  }
  void* bytes = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (bytes == MAP_FAILED) return false;
  ViewSlot& slot = viewSlots[free];
  slot.cut = 0;
  slot.cutAt = 0;
  slot.end = reinterpret_cast<uintptr_t>(bytes) + ((size + pageBytes - 1) & ~(pageBytes - 1));
  slot.begin = reinterpret_cast<uintptr_t>(bytes);
  view->bytes = static_cast<const uint8_t*>(bytes);
  view->size = size;
  view->cut = &slot.cut;
  view->slot = free;
  return true;
#endif
}

uint64_t FsCutViewHeld(const FsFileView& view, FILE* file) {
  uint64_t held = view.size;
  if (view.slot < 0 || viewSlots[view.slot].cut == 0) return held;
  const uint64_t cutAt = viewSlots[view.slot].cutAt - reinterpret_cast<uintptr_t>(view.bytes);
  if (cutAt < held) held = cutAt;
  struct stat st;
  if (::fstat(::fileno(file), &st) == 0 && static_cast<uint64_t>(st.st_size) < held) held = static_cast<uint64_t>(st.st_size);
  return held;
}

void FsUnmapFile(FsFileView* view) {
  if (view->slot < 0) return;
  ViewSlot& slot = viewSlots[view->slot];
  slot.begin = 0;
  slot.end = 0;
  ::munmap(const_cast<uint8_t*>(view->bytes), view->size);
  *view = FsFileView{};
}

// The host file system on POSIX.
#include "platform/host_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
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
  info->modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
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
  ok = ok && ::fchmod(fd, replacement.mode) == 0 && ::fsync(fd) == 0;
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

// DOS paths resolved over a small drive tree that holds symbolic links, some staying inside
// their drive and some leading out of it. Whatever a path resolves to must, once every link
// is followed, lie inside the folder of the path's drive: no script reaches a host file
// outside the mapped drives, neither to read it nor to write it.
//
// Input: a set-up byte, then the DOS path (CP932 bytes, up to the first zero byte).
//   set-up bit 0       the path names a file to create (otherwise an existing file to read)
//   set-up bits 1-2    the current directory: A:\, A:\SUB, C:\, E:\DATA
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "fuzz/fuzz_support.h"
#include "platform/dos/drives.h"

namespace {

const char* const kCurrentDirs[] = {"A:\\", "A:\\SUB", "C:\\", "E:\\DATA"};
std::string elsewhere;  // the folder of drive E:, mapped on its own

void Link(const TempTree& tree, const std::string& target, const std::string& link) {
  std::filesystem::create_symlink(target, tree.Path(link));
}

// The host path a file at `path` is read from or written to once every link on the way is
// followed, also when the file does not exist yet or is a link to a file that does not.
// Empty when the folder does not exist (nothing can be written there) or links loop.
std::string WhereItLands(const std::string& path, int hops = 0) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || hops > 40) return "";
  if (::realpath(path.substr(0, slash).c_str(), resolved) == nullptr) return "";
  const std::string at = std::string(resolved) + "/" + path.substr(slash + 1);
  struct stat st;
  if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
  char target[PATH_MAX];
  const ssize_t n = ::readlink(at.c_str(), target, sizeof target - 1);
  if (n <= 0) return "";
  target[n] = '\0';
  return WhereItLands(target[0] == '/' ? std::string(target) : std::string(resolved) + "/" + target, hops + 1);
}

char DriveOf(const char* dosPath, const char* currentDir) {
  const char c = dosPath[0];
  const bool lettered = ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && dosPath[1] == ':';
  const char letter = lettered ? c : currentDir[0];
  return static_cast<char>(letter >= 'a' ? letter - 'a' + 'A' : letter);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const TempTree& tree = FreshWorld().tree();
  tree.Write("A/README.TXT", "a");
  tree.Write("A/SUB/INNER.TXT", "b");
  tree.Write("A/SUB/DEEP/X.BIN", "c");
  tree.Write("A/日本語/表.TXT", "d");
  tree.Write("A/Mixed.Txt", "e");
  tree.Write("B/DATA/FILE.TXT", "f");
  tree.Write("CREAL/IN.TXT", "g");
  tree.Write("OUTSIDE/SECRET.TXT", "h");
  tree.MakeDir("OUTSIDE/SUBDIR");
  tree.Write("ELSEWHERE/E/DATA/E.TXT", "i");
  tree.Write("ELSEWHERE/OTHER.TXT", "j");
  // Links that stay inside their drive.
  Link(tree, "SUB", "A/INSIDE");
  Link(tree, "..", "A/SUB/UPLINK");
  Link(tree, "INNER.TXT", "A/SUB/ALIAS.TXT");
  Link(tree, "LOOP", "A/LOOP");
  // Links that lead out of it: to a folder, a file, another drive, a file not there yet, and
  // an absolute path.
  Link(tree, "../OUTSIDE", "A/OUT");
  Link(tree, "../../OUTSIDE/SECRET.TXT", "A/SUB/OUTFILE.TXT");
  Link(tree, "../B", "A/TOB");
  Link(tree, "../OUTSIDE/NEW.TXT", "A/DANGLE.TXT");
  Link(tree, tree.Path("OUTSIDE"), "A/SUB/ABS");
  Link(tree, "..", "ELSEWHERE/E/UP");
  // A drive whose folder is itself a link, with a link out of it.
  Link(tree, "CREAL", "C");
  Link(tree, "..", "CREAL/UP");
  elsewhere = tree.Path("ELSEWHERE/E");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const uint8_t setUp = input.Byte();
  const std::string path = input.Rest();  // used up to its first zero byte, as the player passes it
  const DosPathUse use = (setUp & 1) != 0 ? DosPathUse::kCreate : DosPathUse::kExisting;
  const char* currentDir = kCurrentDirs[(setUp >> 1) & 3];

  FreshWorld();
  DosMapDrive('E', elsewhere);
  DosSetCurrentDir(currentDir);
  std::string hostPath;
  if (!DosResolvePath(path.c_str(), use, &hostPath)) return 0;

  const char drive = DriveOf(path.c_str(), currentDir);
  char folder[PATH_MAX];
  FUZZ_CHECK(::realpath(DosDriveFolder(drive).c_str(), folder) != nullptr, "the drive's folder exists");
  const std::string landed = WhereItLands(hostPath);
  FUZZ_CHECK(landed.empty() || landed.rfind(std::string(folder) + "/", 0) == 0,
             "DOS path \"" + std::string(path.c_str()) + "\" on drive " + drive + ": resolved to " + hostPath +
                 ", which is " + landed + ", outside " + folder);
  struct stat st;
  if (use == DosPathUse::kExisting) {
    FUZZ_CHECK(::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode), "an existing path names a file");
  } else {
    FUZZ_CHECK(::stat(hostPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode), "a path to create names no folder");
  }
  return 0;
}

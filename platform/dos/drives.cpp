#include "platform/dos/drives.h"

#include <dirent.h>
#include <iconv.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

std::string rootFolder;
std::string driveFolders[26];
char currentDrive = 'A';
std::vector<std::string> currentComponents;  // CP932, below the drive root

int DriveIndex(char letter) {
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  return -1;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Convert(const char* to, const char* from, const std::string& in, std::string* out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out->clear();
  std::string buffer(in.size() * 4 + 8, '\0');
  char* inPtr = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  char* outPtr = buffer.data();
  size_t outLeft = buffer.size();
  const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || inLeft != 0) return false;
  out->assign(buffer.data(), buffer.size() - outLeft);
  return true;
}

bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Finds the entry of `folder` called `name` (UTF-8) without regard to ASCII case. An exact
// match wins; otherwise the first match in byte order, so the choice never depends on the
// order in which the host lists the folder.
bool FindEntry(const std::string& folder, const std::string& name, std::string* found) {
  struct stat st;
  if (::lstat((folder + "/" + name).c_str(), &st) == 0) {
    *found = name;
    return true;
  }
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  std::vector<std::string> matches;
  while (dirent* entry = ::readdir(dir)) {
    const std::string candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (EqualsIgnoringAsciiCase(candidate, name)) matches.push_back(candidate);
  }
  ::closedir(dir);
  if (matches.empty()) return false;
  *found = *std::min_element(matches.begin(), matches.end());
  return true;
}

// Resolves "." and ".." in place; ".." at the root stays at the root.
void Normalise(std::vector<std::string>* parts) {
  std::vector<std::string> out;
  for (const std::string& part : *parts) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(part);
  }
  *parts = std::move(out);
}

}  // namespace

void DosClearDrives() {
  rootFolder.clear();
  for (std::string& folder : driveFolders) folder.clear();
  currentDrive = 'A';
  currentComponents.clear();
}

void DosMapRoot(const std::string& hostDir) { rootFolder = hostDir; }

void DosMapDrive(char letter, const std::string& hostDir) {
  const int index = DriveIndex(letter);
  if (index >= 0) driveFolders[index] = hostDir;
}

std::string DosDriveFolder(char letter) {
  const int index = DriveIndex(letter);
  if (index < 0) return "";
  if (!driveFolders[index].empty()) {
    return IsDirectory(driveFolders[index]) ? driveFolders[index] : "";
  }
  if (rootFolder.empty()) return "";
  const std::string upper = rootFolder + "/" + static_cast<char>('A' + index);
  if (IsDirectory(upper)) return upper;
  const std::string lower = rootFolder + "/" + static_cast<char>('a' + index);
  if (IsDirectory(lower)) return lower;
  return "";
}

void DosSetCurrentDir(const char* dosDir) {
  if (dosDir[0] != '\0' && dosDir[1] == ':' && DriveIndex(dosDir[0]) >= 0) {
    currentDrive = static_cast<char>('A' + DriveIndex(dosDir[0]));
    dosDir += 2;
  }
  currentComponents = DosSplitComponents(dosDir);
  Normalise(&currentComponents);
}

std::vector<std::string> DosSplitComponents(const char* body) {
  std::vector<std::string> parts;
  std::string part;
  for (size_t i = 0; body[i] != '\0'; ++i) {
    const unsigned char c = static_cast<unsigned char>(body[i]);
    if (IsCp932Lead(c) && body[i + 1] != '\0') {
      part += body[i];
      part += body[i + 1];
      ++i;
    } else if (c == '\\' || c == '/') {
      parts.push_back(part);
      part.clear();
    } else {
      part += body[i];
    }
  }
  parts.push_back(part);
  return parts;
}

bool Cp932ToUtf8(const std::string& cp932, std::string* utf8) { return Convert("UTF-8", "CP932", cp932, utf8); }
bool Utf8ToCp932(const std::string& utf8, std::string* cp932) { return Convert("CP932", "UTF-8", utf8, cp932); }

bool DosResolvePath(const char* dosPath, DosPathUse use, std::string* hostPath) {
  if (dosPath == nullptr || dosPath[0] == '\0') return false;
  char drive = currentDrive;
  const char* body = dosPath;
  if (dosPath[1] == ':' && DriveIndex(dosPath[0]) >= 0) {
    drive = static_cast<char>('A' + DriveIndex(dosPath[0]));
    body = dosPath + 2;
  }
  std::vector<std::string> parts;
  const bool rooted = body[0] == '\\' || body[0] == '/';
  if (!rooted && drive == currentDrive) parts = currentComponents;
  for (std::string& part : DosSplitComponents(body)) parts.push_back(std::move(part));
  // A path that names a folder (ends in a separator) names no file.
  if (parts.empty() || parts.back().empty()) return false;
  Normalise(&parts);
  if (parts.empty()) return false;

  std::string folder = DosDriveFolder(drive);
  if (folder.empty()) return false;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string name;
    if (!Cp932ToUtf8(parts[i], &name) || name.empty()) return false;
    std::string entry;
    const bool last = i + 1 == parts.size();
    if (FindEntry(folder, name, &entry)) {
      folder += "/" + entry;
      if (!last && !IsDirectory(folder)) return false;
    } else if (last && use == DosPathUse::kCreate) {
      folder += "/" + name;
    } else {
      return false;
    }
  }
  if (use == DosPathUse::kExisting && !IsRegularFile(folder)) return false;
  if (use == DosPathUse::kCreate && IsDirectory(folder)) return false;
  *hostPath = folder;
  return true;
}

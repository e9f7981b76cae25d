#include "platform/dos/drives.h"

#include <algorithm>
#include <cstring>

#include "platform/host_fs.h"

namespace {

std::string rootFolder;
std::string driveFolders[26];
char currentDrive = 'A';
std::vector<std::string> currentComponents;  // CP932, below the drive root
DosNameHook nameHook = nullptr;
void* nameHookContext = nullptr;

// A drive's folder and its real path, as first found: a run looks its drives up on the host
// once, not for every path. Forgotten whenever a mapping changes; a drive not found is looked
// for again next time.
struct SeenDrive {
  std::string folder;
  std::string real;
};
SeenDrive seenDrives[26];

void ForgetDrives() {
  for (SeenDrive& seen : seenDrives) seen = SeenDrive();
}

int DriveIndex(char letter) {
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  return -1;
}

bool IsDirectory(const std::string& path) {
  FsInfo info;
  return FsStat(path, &info) && info.folder;
}

bool IsRegularFile(const std::string& path) {
  FsInfo info;
  return FsStat(path, &info) && info.regular;
}

// ASCII letters folded to lower case; the trail byte of a double-byte CP932 character is
// left alone when `cp932` is set, since it may fall in the ASCII letter range.
std::string FoldCase(const std::string& name, bool cp932) {
  std::string out = name;
  for (size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (cp932 && IsCp932Lead(c)) {
      ++i;
    } else if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c + 32);
    }
  }
  return out;
}

// A host entry's name as CP932 bytes: converted from UTF-8, or taken as it is when it is not
// UTF-8 (unpacked archives leave names as raw CP932 bytes).
std::string EntryCp932(const std::string& hostName) {
  if (std::all_of(hostName.begin(), hostName.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return hostName;  // ASCII reads the same in both
  }
  std::string cp932;
  if (Utf8ToCp932(hostName, &cp932)) return cp932;
  return hostName;
}

// Finds the entry of `folder` for the CP932 component `cp932` (`name` is its UTF-8 form).
// In this order: the name as written (the host's own lookup); without regard to ASCII case,
// the first match in byte order, so the choice never depends on the order in which the host
// lists the folder; the entry named as DOS would open the component (its DOS form); the one
// longer host name whose DOS form it is. `exact`, when the entry was found as written, says
// what its name is (a link not followed). `match` is set when the DOS form of a longer name
// was taken, or was shared by several (nothing found then).
bool FindEntry(const std::string& folder, const std::string& cp932, const std::string& name, std::string* found,
               FsInfo* exact, bool* asWritten, DosNameMatch* match, bool* matched) {
  *matched = false;
  *asWritten = FsStatName(folder + "/" + name, exact);
  if (*asWritten) {
    *found = name;
    return true;
  }
  std::vector<std::string> entries;
  if (!FsListFolder(folder, &entries)) return false;
  const std::string foldedName = FoldCase(name, false);
  const std::string foldedCp932 = FoldCase(cp932, true);
  std::string wanted83;
  const bool tidy = DosShortForm(cp932, &wanted83);
  const std::string foldedWanted83 = FoldCase(wanted83, true);
  std::vector<std::string> matches, ownForm, longForm;
  for (const std::string& candidate : entries) {
    const std::string candidateCp932 = EntryCp932(candidate);
    const std::string foldedCandidate = FoldCase(candidateCp932, true);
    if (FoldCase(candidate, false) == foldedName || foldedCandidate == foldedCp932) {
      matches.push_back(candidate);
    } else if (tidy && matches.empty()) {
      std::string form;
      if (!DosShortForm(candidateCp932, &form) || form != wanted83) continue;
      (foldedCandidate == foldedWanted83 ? ownForm : longForm).push_back(candidate);
    }
  }
  if (!matches.empty() || !ownForm.empty()) {
    *found = *std::min_element(matches.empty() ? ownForm.begin() : matches.begin(),
                               matches.empty() ? ownForm.end() : matches.end());
    return true;
  }
  if (longForm.empty()) return false;
  std::sort(longForm.begin(), longForm.end());
  *matched = true;
  match->asked = cp932;
  match->folder = folder;
  match->hostNames = longForm;
  match->taken = longForm.size() == 1;
  if (!match->taken) return false;
  *found = longForm.front();
  return true;
}

// True when `path` (a real path) is `top` or lies below it.
bool Inside(const std::string& path, const std::string& top) {
  if (path.empty() || top.empty()) return false;
  if (top == "/") return true;
  return path.size() >= top.size() && path.compare(0, top.size(), top) == 0 &&
         (path.size() == top.size() || path[top.size()] == '/');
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
  ForgetDrives();
}

void DosMapRoot(const std::string& hostDir) {
  rootFolder = hostDir;
  ForgetDrives();
}

void DosMapDrive(char letter, const std::string& hostDir) {
  const int index = DriveIndex(letter);
  if (index >= 0) driveFolders[index] = hostDir;
  ForgetDrives();
}

namespace {

// The host folder of drive `index` as mapped, when it is there.
std::string LookForDrive(int index) {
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

// Drive `index` as first found, or nullptr when it is not mapped or not there.
const SeenDrive* Drive(int index) {
  SeenDrive& seen = seenDrives[index];
  if (seen.real.empty()) {
    std::string folder = LookForDrive(index);
    if (folder.empty()) return nullptr;
    std::string real = FsRealPath(folder);
    if (real.empty()) return nullptr;
    seen = {std::move(folder), std::move(real)};
  }
  return &seen;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder + (folder.back() == '/' ? "" : "/") + name;
}

}  // namespace

std::string DosDriveFolder(char letter) {
  const int index = DriveIndex(letter);
  const SeenDrive* drive = index < 0 ? nullptr : Drive(index);
  return drive != nullptr ? drive->folder : "";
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


bool DosShortForm(const std::string& cp932, std::string* form) {
  // Trailing blanks and dots are dropped, as DOS drops them.
  size_t end = cp932.size();
  while (end > 0 && (cp932[end - 1] == ' ' || cp932[end - 1] == '.')) --end;
  std::string base, extension;
  bool dotSeen = false;
  for (size_t i = 0; i < end; ++i) {
    const unsigned char c = static_cast<unsigned char>(cp932[i]);
    std::string& part = dotSeen ? extension : base;
    if (IsCp932Lead(c)) {
      if (i + 1 >= end) return false;
      part += cp932.substr(i, 2);
      ++i;
      continue;
    }
    if (c == '.') {
      if (dotSeen) return false;  // a second dot: no DOS name
      dotSeen = true;
      continue;
    }
    if (c <= ' ' || c == 0x7F || std::strchr("\"*+,/:;<=>?[\\]|", c) != nullptr) return false;
    part += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  if (base.empty()) return false;
  // The base name keeps 8 bytes and the extension 3, never half a double-byte character.
  const auto cut = [](const std::string& part, size_t limit) {
    size_t n = 0;
    while (n < part.size()) {
      const size_t step = IsCp932Lead(static_cast<unsigned char>(part[n])) ? 2 : 1;
      if (n + step > limit) break;
      n += step;
    }
    return part.substr(0, n);
  };
  *form = cut(base, 8);
  if (!extension.empty()) *form += "." + cut(extension, 3);
  return true;
}

namespace {

// Tells the caller's list and the hook of a match made for `dosPath`.
void Tell(const char* dosPath, const DosNameMatch& match, std::vector<DosNameMatch>* matches) {
  if (matches != nullptr) matches->push_back(match);
  if (nameHook != nullptr) nameHook(nameHookContext, dosPath, match);
}

}  // namespace

void DosSetNameHook(DosNameHook hook, void* context) {
  nameHook = hook;
  nameHookContext = context;
}

std::string DosFindName(const std::string& hostFolder, const std::string& cp932, DosNameMatch* match) {
  std::string name, found;
  if (!Cp932ToUtf8(cp932, &name) || name.empty()) return "";
  FsInfo info;
  bool asWritten = false, matched = false;
  DosNameMatch made;
  const bool ok = FindEntry(hostFolder, cp932, name, &found, &info, &asWritten, &made, &matched);
  if (matched && match != nullptr) *match = made;
  return ok ? found : "";
}

bool DosResolvePath(const char* dosPath, DosPathUse use, std::string* hostPath, std::vector<DosNameMatch>* matches) {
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

  const SeenDrive* seen = Drive(DriveIndex(drive));
  if (seen == nullptr) return false;
  // Everything the path reaches must lie inside the drive's real path once links are resolved
  // (the drive folder may itself be a link); the path is followed from there.
  const std::string& top = seen->real;
  std::string folder = top;
  std::string name;
  // While every entry is found as written and none is a link, the file is where the entries
  // name it below the drive's real path, and what each entry is was seen on the way.
  bool plain = true;
  bool made = false;  // the last name is a new file's
  FsInfo info;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (!Cp932ToUtf8(parts[i], &name) || name.empty()) return false;
    std::string entry;
    const bool last = i + 1 == parts.size();
    bool asWritten = false, matched = false;
    DosNameMatch match;
    const bool found = FindEntry(folder, parts[i], name, &entry, &info, &asWritten, &match, &matched);
    // A new file may be made beside several whose DOS form it has: its name is its own.
    if (matched && (found || !last || use != DosPathUse::kCreate)) {
      match.file = last;
      Tell(dosPath, match, matches);
    }
    if (found) {
      folder = Join(folder, entry);
      plain = plain && asWritten && !info.link;
      if (!last && !(plain ? info.folder : IsDirectory(folder))) return false;
    } else if (last && use == DosPathUse::kCreate) {
      folder = Join(folder, name);
      made = true;
    } else {
      return false;
    }
  }
  if (plain) {
    // Nothing on the way is a link: a new file is made where it is named, an existing one is
    // used there when it is of the kind asked for.
    if (!made && (use == DosPathUse::kExisting ? !info.regular : info.folder)) return false;
    *hostPath = folder;
    return true;
  }
  const size_t slash = folder.rfind('/');
  if (use == DosPathUse::kExisting || FsNameExists(folder)) {
    // An existing file, or a link, is used where it really is, and only inside the drive. A
    // link that leads out, or nowhere, is missing for reading and is never written through.
    const std::string real = FsRealPath(folder);
    if (!Inside(real, top)) return false;
    if (use == DosPathUse::kExisting && !IsRegularFile(real)) return false;
    if (use == DosPathUse::kCreate && IsDirectory(real)) return false;
    *hostPath = real;
    return true;
  }
  // A new file: its folder must lie inside the drive.
  const std::string parent = FsRealPath(folder.substr(0, slash));
  if (!Inside(parent, top)) return false;
  *hostPath = parent + folder.substr(slash);
  return true;
}

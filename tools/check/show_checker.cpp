#include "tools/check/show_checker.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_map>
#include <unordered_set>

#include "app/player_state.h"
#include "picture/frame_store.h"
#include "picture/picture_loader.h"
#include "platform/dos/cp932.h"
#include "platform/dos/drives.h"
#include "platform/dos/stream.h"
#include "platform/host/messages.h"
#include "script/launch_files.h"
#include "script/player_rules.h"
#include "script/script_step.h"
#include "script/text_routines.h"
#include "tools/check/hotspot_cells.h"
#include "tools/check/script_lines.h"

namespace {

// F1-F10 choose entries 0-9; Shift adds 10, Ctrl 20, both 30.
constexpr int kFunctionKeys = kKeyF10 - kKeyF1 + 1;
// Ten keys under four modifier states give 40, so entry 40 is the first one no key can reach.
constexpr int kChoosableEntries = 4 * kFunctionKeys;

const char kBom[] = "\xEF\xBB\xBF";

// Text shorter than three bytes simply compares unequal; position 0 is valid even in an empty
// string, so nothing throws.
bool StartsWithBom(const std::string& text) { return text.compare(0, 3, kBom) == 0; }

bool HasHighBytes(const std::string& text) {
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would never pass this test without
    // the cast.
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The tens pick the modifier and the units the key: entry 23 gives index 2 and 3 + 1, so
// "Ctrl+F4". The entry must be below kChoosableEntries, or the index runs past kModifiers.
std::string KeyName(size_t entry) {
  static const char* const kModifiers[] = {"", "Shift+", "Ctrl+", "Shift+Ctrl+"};
  return std::string(kModifiers[entry / kFunctionKeys]) + "F" + std::to_string(entry % kFunctionKeys + 1);
}

// The drive letter and components of a DOS path.
std::string DrivePart(const std::string& dosPath) {
  return dosPath.size() >= 2 && dosPath[1] == ':' ? dosPath.substr(0, 2) : "";
}
std::vector<std::string> Components(const std::string& dosPath) {
  // The drive is cut off first, so a path from the root starts with an empty component. DosFolder
  // relies on that to tell "A:\X.BMP" from "A:X.BMP".
  return DosSplitComponents(dosPath.c_str() + DrivePart(dosPath).size());
}
// The folder a DOS path names its file in: "A:\SHOW\X.BMP" gives "A:\SHOW".
std::string DosFolder(const std::string& dosPath) {
  const std::vector<std::string> parts = Components(dosPath);
  std::string folder = DrivePart(dosPath);
  for (size_t i = 0; i + 1 < parts.size(); ++i) folder += (i == 0 ? "" : "\\") + parts[i];
  // A file right in the root leaves only the empty first component, so "A:\X.BMP" has come out as
  // "A:" so far. Without the backslash that would mean the drive's current directory.
  if (parts.size() <= 2 && !parts.empty() && parts[0].empty()) folder += "\\";
  return folder;
}

// The host folder a DOS folder stands for, "" when it does not exist.
std::string HostFolder(const std::string& dosFolder) {
  std::string probe = dosFolder;
  // The resolver is asked about a made-up file X in the folder, whose host path is then cut at its
  // last slash. "A:" must become "A:X", relative to the drive's current directory, so neither it
  // nor an empty folder gets a separator.
  if (!probe.empty() && probe.back() != '\\' && probe.back() != ':') probe += "\\";
  std::string host;
  if (!DosResolvePath((probe + "X").c_str(), DosPathUse::kCreate, &host)) return "";
  return host.substr(0, host.rfind('/'));
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string comes back.
std::string BaseName(const std::string& hostPath) { return hostPath.substr(hostPath.rfind('/') + 1); }

// The frame-store globals, put aside while a check loads pictures of its own.
struct FrameStoreState {
  // These initialisers copy the globals at construction, so the object has to exist before
  // anything loads a picture.
  int32_t rows = bandRows;
  uint8_t* map = GrayMap;
  uint8_t* bands[kBandCount] = {bandPtr[0], bandPtr[1], bandPtr[2], bandPtr[3]};
  int16_t width = pictureWidth;
  int16_t height = pictureHeight;
  int16_t direct = directGray;
  uint8_t* work = WorkBuffer;
  int16_t workSize = workBufferSize;
  // Drops the pointers without freeing them: the buffers now belong to the saved copy, and
  // FreeFrameStore must not find them in the globals.
  void Clear() {
    bandRows = 0;
    GrayMap = nullptr;
    for (uint8_t*& band : bandPtr) band = nullptr;
    WorkBuffer = nullptr;
    workBufferSize = 0;
  }
  // Overwrites the globals without freeing what they point to, so buffers loaded meanwhile have to
  // be freed first.
  void Restore() const {
    bandRows = rows;
    GrayMap = map;
    for (int i = 0; i < kBandCount; ++i) bandPtr[i] = bands[i];
    pictureWidth = width;
    pictureHeight = height;
    directGray = direct;
    WorkBuffer = work;
    workBufferSize = workSize;
  }
};

// The context must be the vector CheckShow hands to the observer. Paths are kept in the order of
// the opens, because CheckShow tells the state file from the list places by position.
void RememberOpen(void* context, const char* dosPath, const char*, const std::string&, const DosFile*) {
  static_cast<std::vector<std::string>*>(context)->push_back(dosPath);
}

}  // namespace

std::string WithoutLineEnd(const std::string& text) {
  size_t n = text.size();
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) --n;
  // The whole run of line-end bytes goes, so a piece holding only a line end becomes empty, which
  // callers take as an empty line or entry.
  return text.substr(0, n);
}

// Where the pieces of a file's lines fall, read as the player reads them: at most a buffer
// less one characters at a time, so a longer line comes in several pieces.
struct LineSplit {
  int32_t line = 1;    // the line the next piece belongs to
  int pieces = 0;      // pieces of that line so far
  size_t length = 0;   // its characters so far
  // Counts a piece. True when it ended a line that came in more than one piece; `chars`
  // and `count` tell its length and pieces, and line still names it.
  bool Add(const std::string& text, size_t* chars, int* count) {
    ++pieces;
    length += text.size();
    // The text must not be empty, since back() reads its last character. With a 10-byte buffer, a
    // line of 12 characters and its LF comes as pieces of 9 and 4; the call reports 12 characters
    // in 2 pieces.
    return text.back() == '\n' && Split(1, chars, count);
  }
  // After the last piece: true when the last line, without a line end, came in pieces.
  bool End(size_t* chars, int* count) { return Split(0, chars, count); }
  // Moves on to the next line after Add's piece ended one.
  void Next(const std::string& text) {
    if (text.back() == '\n') ++line, pieces = 0, length = 0;
  }

 private:
  // lineEnd leaves the LF out of the length. After a file ending in LF, Next has set pieces to 0,
  // so End returns false and the last line is not reported again.
  bool Split(size_t lineEnd, size_t* chars, int* count) {
    *chars = length - lineEnd;
    *count = pieces;
    return pieces > 1;
  }
};

bool MapShowDrives(const ShowSetup& setup, std::string* error) {
  std::string program;
  if (!Utf8ToCp932(setup.program, &program)) {
    *error = "--program: not a name the player can take: " + setup.program;
    return false;
  }
  DosClearDrives();
  if (!setup.root.empty()) DosMapRoot(setup.root);
  for (const auto& [letter, folder] : setup.drives) DosMapDrive(letter, folder);
  if (!setup.scriptFile.empty()) {
    DosMapDrive(kSingleScriptDrive, std::filesystem::absolute(setup.scriptFile).parent_path().string());
  }
  const std::string folder = setup.currentDir.empty() ? DosFolder(program) : setup.currentDir;
  if (!folder.empty()) DosSetCurrentDir(folder.c_str());
  return true;
}

void AddNameMatches(Report* report, const std::string& path, int32_t line, const std::vector<DosNameMatch>& matches) {
  for (const DosNameMatch& match : matches) {
    std::string names;
    for (size_t i = 0; i < match.hostNames.size(); ++i) {
      std::string cp932;
      const std::string& host = match.hostNames[i];
      names += (i == 0 ? "" : i + 1 == match.hostNames.size() ? " and " : ", ") +
               (Utf8ToCp932(host, &cp932) ? host : ShownName(host));
    }
    const std::string kind = match.file ? "file" : "folder";
    if (match.taken) {
      report->Add(path, line, Reason::kNameByDosForm, {ShownName(match.asked), kind, names});
    } else {
      report->Add(path, line, Reason::kNameDosFormShared, {ShownName(match.asked), kind + "s", names, ShownName(match.asked)});
    }
  }
}

std::string ShownName(const std::string& cp932) {
  std::string utf8;
  // Only a name that does not convert as a whole goes through the slower walk below, which saves
  // every character it can.
  if (Cp932ToUtf8(cp932, &utf8)) return utf8;
  std::string out;
  for (size_t i = 0; i < cp932.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(cp932[i]);
    std::string piece(1, static_cast<char>(c));
    // A lead byte takes the byte after it along. If the pair does not convert, only the lead is
    // written as hex, and the loop looks at the second byte on its own.
    if (IsCp932Lead(c) && i + 1 < cp932.size()) piece += cp932[i + 1];
    std::string converted;
    if (c < 0x80 || Cp932ToUtf8(piece, &converted)) {
      out += c < 0x80 ? piece : converted;
      // The loop itself steps over one byte, so this adds 1 for a two-byte character and 0
      // otherwise.
      i += piece.size() - 1;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

bool ShowChecker::Use(const std::string& hostPath, FileUse use) {
  uses_.emplace(hostPath, use);
  return files_.insert(hostPath).second;
}

void ShowChecker::CheckShow(const ShowSetup& setup) {
  const PlayerState savedPlayer = player;
  FrameStoreState savedStore;
  savedStore.Clear();
  std::string error;
  if (MapShowDrives(setup, &error)) {
    if (!setup.scriptFile.empty()) {
      const std::string host = std::filesystem::absolute(setup.scriptFile).string();
      std::string name;
      Utf8ToCp932(std::filesystem::path(host).filename().string(), &name);
      const std::string dos = std::string(1, kSingleScriptDrive) + ":\\" + name;
      CopyText(player.scriptPath, dos.c_str(), kPathSize);
      player.scriptDirLen = LastSeparator(player.scriptPath);
      const std::string found = Locate({host, 0}, Reason::kScriptMissing, Reason::kFileUnreadable, dos);
      if (!found.empty()) CheckScript({host, 0}, dos, found, false);
    } else {
      std::string program;
      Utf8ToCp932(setup.program, &program);
      // What the player opens while it finds its files: the state file first, then the
      // places of the list file in turn.
      std::vector<std::string> opened;
      DosObserver observer;
      observer.opened = RememberOpen;
      observer.context = &opened;
      DosSetObserver(&observer);
      ResolveLaunchFiles(program.c_str());
      DosSetObserver(nullptr);
      const std::string statePath = opened.empty() ? "" : opened[0];
      std::string showFolder = DosDriveFolder('D');
      if (showFolder.empty()) showFolder = setup.root;
      if (player.listPath[0] != '\0') {
        CheckList(player.listPath);
        CheckUnreached();
        if (!statePath.empty() && HostFolder(DosFolder(statePath)).empty()) {
          report_->Add(showFolder, 0, Reason::kNoStateFolder, {ShownName(DosFolder(statePath))});
        }
      } else if (player.scriptPath[0] != '\0') {
        const std::string dos = player.scriptPath;
        const std::string found = Locate({showFolder, 0}, Reason::kScriptMissing, Reason::kFileUnreadable, dos);
        if (!found.empty()) CheckScript({showFolder, 0}, dos, found, false);
      } else {
        std::string places, host;
        for (size_t i = 1; i < opened.size(); ++i) {
          places += (i > 1 ? ", " : "") + ShownName(opened[i]);
          std::vector<DosNameMatch> matches;
          DosResolvePath(opened[i].c_str(), DosPathUse::kExisting, &host, &matches);
          AddNameMatches(report_, showFolder, 0, matches);
        }
        report_->Add(showFolder, 0, Reason::kListMissing, {places.empty() ? ShownName(player.missingName) : places});
      }
    }
  }
  if (atEnd_) atEnd_(*this);
  FreeFrameStore();
  savedStore.Restore();
  player = savedPlayer;
}

void ShowChecker::ReadPieces(DosFile* file, int bufferSize, Reason tooLong, const std::string& hostPath,
                             const std::function<void(const std::string&, const LineSplit&)>& each) {
  std::vector<char> piece(static_cast<size_t>(bufferSize));
  LineSplit split;
  size_t chars = 0;
  int count = 0;
  const auto report = [&] {
    report_->Add(hostPath, split.line, tooLong,
                 {std::to_string(chars), std::to_string(bufferSize - 1), std::to_string(count)});
  };
  while (DosGets(piece.data(), bufferSize, file) != nullptr) {
    const std::string text = piece.data();
    // Called before Add, so split.pieces is still 0 for the first piece of a line. CheckScript
    // counts lines by that.
    each(text, split);
    if (split.Add(text, &chars, &count)) report();
    // Has to follow the report, which reads split.line and must still see the line that just
    // ended.
    split.Next(text);
  }
  // A long last line without a line end never makes Add return true, so it is told of here.
  if (split.End(&chars, &count)) report();
}

std::string ShowChecker::ReadRaw(const std::string& dosPath) {
  std::string raw;
  DosFile* f = DosOpen(dosPath.c_str(), "rb");
  if (f == nullptr) return raw;
  char chunk[65536];
  for (size_t got; (got = DosRead(chunk, 1, sizeof chunk, f)) > 0;) raw.append(chunk, got);
  DosClose(f);
  return raw;
}

void ShowChecker::CheckFileText(const std::string& hostPath, const std::string& raw) {
  // What the player reads: the bytes before the first Ctrl-Z.
  const size_t stop = std::min(raw.find('\x1A'), raw.size());
  int32_t line = 1, firstCrLine = 0, firstCrColumn = 0, utf8Line = 0, utf8Column = 0;
  size_t lineStart = 0, lineFeeds = 0, loneCrs = 0;
  bool utf8 = true;
  // A byte-order mark is told of on its own.
  for (size_t i = StartsWithBom(raw) ? 3 : 0; i < stop; ++i) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    if (c == '\n') {
      ++line, ++lineFeeds;
      lineStart = i + 1;
    } else if (c == '\r' && i + 1 < stop && raw[i + 1] != '\n' && raw[i + 1] != '\r') {
      if (loneCrs++ == 0) firstCrLine = line, firstCrColumn = static_cast<int32_t>(i - lineStart + 1);
    } else if (c >= 0x80 && utf8) {
      size_t n = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
      for (size_t k = 1; n != 0 && k < n; ++k) {
        if (i + k >= stop || (static_cast<unsigned char>(raw[i + k]) & 0xC0) != 0x80) n = 0;
      }
      if (n == 0) {
        utf8 = false;
      } else {
        if (utf8Line == 0) utf8Line = line, utf8Column = static_cast<int32_t>(i - lineStart + 1);
        i += n - 1;
      }
    }
  }
  if (loneCrs > 0) {
    const std::string what = lineFeeds == 0 ? "the lines end in CR alone" : std::to_string(loneCrs) + " of the lines end in CR alone";
    const std::string reads = lineFeeds == 0 ? "the whole file as one line" : "each of them and the line after it as one";
    report_->Add(hostPath, firstCrLine, lineFeeds == 0 ? 0 : firstCrColumn, Reason::kLineEndsCr, {what, reads});
  }
  if (utf8 && utf8Line > 0) {
    utf8Files_.insert(hostPath);
    report_->Add(hostPath, utf8Line, utf8Column, Reason::kFileInUtf8, {});
  }
  if (stop < raw.size()) {
    size_t after = 0;
    for (size_t i = stop; i < raw.size(); ++i) {
      const char c = raw[i];
      after += c != '\x1A' && c != '\r' && c != '\n' && c != ' ' && c != '\t';
    }
    if (after > 0) {
      int32_t zLine = 1;
      size_t zStart = 0;
      for (size_t i = 0; i < stop; ++i) {
        if (raw[i] == '\n') ++zLine, zStart = i + 1;
      }
      report_->Add(hostPath, zLine, static_cast<int32_t>(stop - zStart + 1), Reason::kCtrlZInside,
                   {std::to_string(raw.size() - stop - 1)});
    }
  }
}

void ShowChecker::CheckList(const std::string& listDosPath) {
  std::string listHost;
  std::vector<DosNameMatch> matches;
  if (!DosResolvePath(listDosPath.c_str(), DosPathUse::kExisting, &listHost, &matches)) return;
  AddNameMatches(report_, listHost, 0, matches);
  Use(listHost, FileUse::kList);
  texts_.insert(listHost);
  graph_.list = listHost;
  CheckFileText(listHost, ReadRaw(listDosPath));
  DosFile* list = DosOpen(listDosPath.c_str(), "r");
  if (list == nullptr) {
    report_->Add(listHost, 0, Reason::kFileUnreadable, {ShownName(listDosPath), std::strerror(errno)});
    return;
  }
  // Entries as the player reads them: a read of at most kPathSize - 1 characters each.
  struct Entry {
    std::string text;
    int32_t line;
  };
  std::vector<Entry> entries;
  ReadPieces(list, kPathSize, Reason::kListLineTooLong, listHost, [&](const std::string& text, const LineSplit& split) {
    CheckText({listHost, split.line}, text, entries.empty());
    entries.push_back({text, split.line});
  });
  DosClose(list);
  if (entries.size() > static_cast<size_t>(kChoosableEntries)) {
    report_->Add(listHost, entries[kChoosableEntries].line, Reason::kListTooMany,
                 {std::to_string(entries[kChoosableEntries].line), std::to_string(kChoosableEntries)});
  }
  // Empty entries the keys can choose, told of once for each run of them.
  for (size_t i = 0; i < entries.size() && i < static_cast<size_t>(kChoosableEntries);) {
    size_t end = i;
    while (end < entries.size() && end < static_cast<size_t>(kChoosableEntries) &&
           WithoutLineEnd(entries[end].text).empty()) {
      ++end;
    }
    if (end == i) {
      ++i;
      continue;
    }
    const std::string last = std::to_string(end - 1);
    report_->Add(listHost, entries[i].line, Reason::kListEmptyEntry,
                 end - i == 1 ? std::vector<std::string>{"entry " + last + " is", KeyName(i) + " plays"}
                              : std::vector<std::string>{"entries " + std::to_string(i) + " to " + last + " are",
                                                         KeyName(i) + " to " + KeyName(end - 1) + " play"});
    i = end;
  }
  std::map<std::string, int32_t> firstLine;  // by host path
  for (size_t i = 0; i < entries.size(); ++i) {
    std::string path = WithoutLineEnd(entries[i].text);
    if (i == 0 && StartsWithBom(path)) path.erase(0, 3);  // told of once; the rest still counts
    const Where at{listHost, entries[i].line};
    if (path.empty()) continue;
    const size_t slash = path.find('/');
    if (slash != std::string::npos) {
      std::string fixed = path;
      std::replace(fixed.begin(), fixed.end(), '/', '\\');
      report_->Add(listHost, at.line, static_cast<int32_t>(slash + 1), Reason::kListSlash,
                   {ShownName(path), ShownName(fixed)});
    }
    CopyText(player.scriptPath, path.c_str(), kPathSize);
    player.scriptDirLen = LastSeparator(player.scriptPath);
    const std::string found = Locate(at, Reason::kScriptMissing, Reason::kFileUnreadable, path);
    if (found.empty()) continue;
    if (i < static_cast<size_t>(kChoosableEntries)) graph_.keys.emplace_back(KeyName(i), found);
    const auto [first, fresh] = firstLine.emplace(found, at.line);
    if (!fresh && first->second > 0) {
      report_->Add(listHost, at.line, Reason::kListTwice,
                   {ShownName(path), std::to_string(first->second),
                    i < static_cast<size_t>(kChoosableEntries) ? KeyName(i) : "the entry"});
      first->second = 0;  // told once for each script
    }
    CheckScript(at, path, found, false);
  }
}

void ShowChecker::CheckUnreached() {
  std::set<std::string> folders;
  for (const std::string& script : scripts_) folders.insert(script.substr(0, script.rfind('/')));
  for (const std::string& folder : folders) {
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      if (entry.is_regular_file(ec)) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::string host = folder + "/" + name;
      if (!(name.size() > 4 && (name.compare(name.size() - 4, 4, ".TXT") == 0 || name.compare(name.size() - 4, 4, ".txt") == 0)) ||
          files_.count(host) > 0) {
        continue;
      }
      // A script's first line is a dash command or names a picture the player reads.
      std::ifstream in(host, std::ios::binary);
      std::string first;
      std::getline(in, first);
      first = WithoutLineEnd(first);
      const std::string word = first.substr(0, static_cast<size_t>(TokenLength(first.c_str())));
      const PictureKind* kind = KindByName(word.c_str());
      const bool dash = first.size() > 1 && first[0] == '-' && DashCommandFor(first[1]).check != DashCheck::kPause;
      if (dash || (kind != nullptr && kind->use == PictureUse::kPlayed)) {
        report_->Add(host, 0, Reason::kScriptUnreached, {ShownName(name)});
        graph_.scripts.push_back({host, "", "", false});
      }
    }
  }
}

void ShowChecker::CheckScript(const Where& from, const std::string& dosPath, const std::string& hostPath,
                              bool hotspotScript) {
  const std::string context = std::string(player.scriptPath, player.scriptDirLen + 1 > 0 ? player.scriptDirLen + 1 : 0);
  if (!scriptsDone_.insert(hostPath + '\n' + context).second) return;
  Use(hostPath, hotspotScript ? FileUse::kHotspotScript : FileUse::kScript);
  scripts_.insert(hostPath);
  ++report_->scripts;
  DosFile* script = DosOpen(dosPath.c_str(), "r");
  if (script == nullptr) {
    report_->Add(from.path, from.line, Reason::kFileUnreadable, {ShownName(dosPath), std::strerror(errno)});
    return;
  }
  CheckFileText(hostPath, ReadRaw(dosPath));
  const Size outer = picture_;
  const std::string outerScript = script_;
  picture_ = {};
  script_ = hostPath;
  texts_.insert(hostPath);
  graph_.scripts.push_back({hostPath, dosPath, "", true});
  bool first = true;
  int unread = 0;  // lines of a hotspot script after its first
  ReadPieces(script, kLineBufferSize, Reason::kLineTooLong, hostPath, [&](const std::string& text, const LineSplit& split) {
    if (!hotspotScript || first) {
      CheckLine(hostPath, split.line, text, first);
    } else if (split.pieces == 0 && !WithoutLineEnd(text).empty()) {
      ++unread;
    }
    first = false;
  });
  DosClose(script);
  if (unread > 0) {
    report_->Add(hostPath, 2, Reason::kHotspotScriptLines, {ShownName(dosPath), std::to_string(unread)});
  }
  picture_ = outer;
  script_ = outerScript;
}

void ShowChecker::CheckLine(const std::string& hostPath, int32_t line, const std::string& text, bool first) {
  const Where at{hostPath, line};
  CheckText(at, text, first);
  std::string trimmed = WithoutLineEnd(text);
  if (first && StartsWithBom(trimmed)) trimmed.erase(0, 3);
  if (trimmed.empty()) return;
  if (trimmed[0] == '-') {
    CheckDash(at, trimmed);
  } else {
    // A line meant as a comment is told of as one, its words not as options.
    if (trimmed[0] != '#' && trimmed.compare(0, 2, "//") != 0) AddLineFindings(at, PictureLineFindings(trimmed));
    CheckPicture(at, trimmed.substr(0, static_cast<size_t>(TokenLength(trimmed.c_str()))));
  }
}

void ShowChecker::CheckScriptOpen(const std::string& hostPath, int32_t line, const std::string& dosPath) {
  // The returned path is dropped: the call is made for the finding Locate adds.
  Locate({hostPath, line}, Reason::kScriptMissing, Reason::kFileUnreadable, dosPath);
}

void ShowChecker::CheckText(const Where& at, const std::string& text, bool first) {
  std::string body = WithoutLineEnd(text);
  size_t skipped = 0;
  if (first && StartsWithBom(body)) {
    report_->Add(at.path, at.line, Reason::kTextBom, {});
    body.erase(0, 3);
    skipped = 3;
  }
  if (!HasHighBytes(body) || utf8Files_.count(at.path) > 0) return;  // a UTF-8 file is told of once
  std::string converted;
  if (Cp932ToUtf8(body, &converted)) return;
  size_t column = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(body[i]);
    if (c < 0x80) continue;
    const size_t n = IsCp932Lead(c) && i + 1 < body.size() ? 2 : 1;
    if (!Cp932ToUtf8(body.substr(i, n), &converted)) {
      column = i;
      break;
    }
    i += n - 1;
  }
  const std::string hint = Utf8ToCp932(body, &converted) ? "; the line is UTF-8: save the file in CP932" : "";
  report_->Add(at.path, at.line, Reason::kTextNotCp932, {std::to_string(column + skipped + 1), hint});
}

bool ShowChecker::Join(const Where& at, const std::string& name, std::string* joined) {
  char out[kPathSize];
  // A result of 0 means the joined path fitted into kPathSize bytes, terminator included.
  if (JoinScriptDir(out, name.c_str()) == 0) {
    *joined = out;
    return true;
  }
  // The name alone when it has a drive or starts with '\', else after the script's folder.
  const bool alone = (name.size() > 1 && name[1] == ':') || name[0] == '\\' || player.scriptDirLen < 0;
  // Built again without a size limit, so that the message can show the full path and its real
  // length.
  const std::string full = (alone ? "" : std::string(player.scriptPath, player.scriptDirLen + 1)) + name;
  report_->Add(at.path, at.line, Reason::kPathTooLong,
               {ShownName(full), std::to_string(full.size()), std::to_string(kPathSize - 1)});
  return false;
}

std::string ShowChecker::Locate(const Where& at, Reason missing, Reason unreadable, const std::string& dosPath) {
  std::string host;
  std::vector<DosNameMatch> matches;
  if (DosResolvePath(dosPath.c_str(), DosPathUse::kExisting, &host, &matches)) {
    AddNameMatches(report_, at.path, at.line, matches);
    errno = 0;
    DosFile* f = DosOpen(dosPath.c_str(), "rb");
    if (f == nullptr) {
      const int why = errno;
      report_->Add(at.path, at.line, unreadable, {ShownName(dosPath), std::strerror(why != 0 ? why : EACCES)});
      return "";
    }
    DosClose(f);
    const std::vector<std::string> parts = Components(dosPath);
    const std::string& last = parts.back();
    if (!last.empty() && (last.back() == ' ' || last.back() == '\t')) {
      report_->Add(at.path, at.line, Reason::kNameTrailingBlanks, {Quoted(ShownName(last)), BaseName(host)});
    }
    return host;
  }
  AddNameMatches(report_, at.path, at.line, matches);
  if (!matches.empty() && !matches.back().taken) return "";  // several names share its DOS form
  if (HasHighBytes(dosPath)) {
    std::string other, found;
    if (Utf8ToCp932(dosPath, &other) && other != dosPath &&
        DosResolvePath(other.c_str(), DosPathUse::kExisting, &found)) {
      report_->Add(at.path, at.line, Reason::kNameInUtf8, {dosPath, found});
      return "";
    }
    if (Cp932ToUtf8(dosPath, &other) && DosResolvePath(other.c_str(), DosPathUse::kExisting, &found)) {
      const std::vector<std::string> parts = Components(dosPath);
      report_->Add(at.path, at.line, Reason::kNameConvertedTwice,
                   {ShownName(dosPath), BaseName(found), ShownName(parts.back())});
      return "";
    }
  }
  const std::string folder = HostFolder(DosFolder(dosPath));
  report_->Add(at.path, at.line, missing, {ShownName(dosPath), folder.empty() ? "" : " in " + folder});
  return "";
}

PictureOutcome ShowChecker::Outcome(const std::string& dosPath, const std::string& hostPath) {
  if (pictures_ == PictureSource::kLoad) {
    // A picture used on several lines is loaded once; later uses describe the stored outcome again
    // for their own line.
    const auto known = loads_.find(hostPath);
    if (known != loads_.end()) return known->second;
    return loads_[hostPath] = LoadForCheck(dosPath);
  }
  // The player's record of the load that just failed.
  PictureOutcome outcome;
  if (player.loadStatus == 2) {
    // Shifts the loader's error below zero: 0 gives -1 and 3 gives -4. CheckPicture takes 0 as a
    // picture that loaded, so an error of 0 must not stay 0.
    outcome.status = IsMgbName(dosPath) ? -1 - player.loadError : 1;
  } else if (player.loadStatus == 1) {
    outcome.status = 1;
  }
  return outcome;
}

void ShowChecker::CheckPicture(const Where& at, const std::string& name) {
  std::string joined;
  if (!Join(at, name, &joined)) return;
  std::string host;
  const bool comment = name[0] == '#' || name.compare(0, 2, "//") == 0;
  if (comment && !DosResolvePath(joined.c_str(), DosPathUse::kExisting, &host)) {
    report_->Add(at.path, at.line, Reason::kCommentLine, {Quoted(ShownName(name))});
    return;
  }
  host = Locate(at, Reason::kPictureMissing, Reason::kPictureUnreadable, joined);
  picture_ = {};
  if (host.empty()) return;
  if (Use(host, FileUse::kPicture)) ++report_->pictures;
  const PictureOutcome outcome = Outcome(joined, host);
  for (const Finding& finding : DescribePicture(ShownName(name), joined, host, outcome)) {
    report_->Add(at.path, at.line, finding.reason, finding.args);
  }
  if (outcome.status == 0) {
    picture_ = {outcome.keptWidth, outcome.keptHeight, ShownName(name), joined};
    for (ShowGraph::Script& script : graph_.scripts) {
      if (script.host == script_ && script.picture.empty()) script.picture = joined;
    }
  }
}

void ShowChecker::CheckDash(const Where& at, const std::string& line) {
  if (DashCommandFor(line.size() < 2 ? '\0' : line[1]).check == DashCheck::kHotspotFile) {
    return CheckHotspotCommand(at, line);
  }
  AddLineFindings(at, DashLineFindings(line));
}

void ShowChecker::AddLineFindings(const Where& at, const std::vector<LineFinding>& findings) {
  for (const LineFinding& f : findings) {
    std::vector<std::string> args;
    for (const std::string& arg : f.args) args.push_back(ShownName(arg));
    report_->Add(at.path, at.line, f.column, f.reason, args);
  }
}

void ShowChecker::CheckHotspotCommand(const Where& at, const std::string& line) {
  // The name is everything after the blanks and is not cut to a token, so blanks inside or at its
  // end remain part of it.
  const size_t start = 2 + static_cast<size_t>(SkipBlanks(line.c_str() + 2));
  if (start >= line.size()) {
    report_->Add(at.path, at.line, Reason::kHotspotNoFile, {});
    return;
  }
  std::string joined;
  if (!Join(at, line.substr(start), &joined)) return;
  const std::string host = Locate(at, Reason::kHotspotFileMissing, Reason::kFileUnreadable, joined);
  if (host.empty()) return;
  // Only a full check reads on into the hotspot file. During play the file itself was found, so
  // the script it led to is looked at instead.
  if (pictures_ == PictureSource::kLoad) {
    CheckHotspotFile(joined, host);
  } else if (player.missingName[0] != '\0' && joined != player.missingName) {
    // The player chose a script and failed to open it; its path is what the screen shows.
    Locate(at, Reason::kHotspotScriptMissing, Reason::kFileUnreadable, player.missingName);
  }
}

void ShowChecker::CheckHotspotFile(const std::string& dosPath, const std::string& hostPath) {
  const std::string context = std::string(player.scriptPath, player.scriptDirLen + 1 > 0 ? player.scriptDirLen + 1 : 0);
  const std::string key = hostPath + '\n' + context + '\n' + std::to_string(picture_.width) + "x" +
                          std::to_string(picture_.height) + "\n" + picture_.name;
  if (!scriptsDone_.insert(key).second) return;
  Use(hostPath, FileUse::kHotspotFile);
  // The bytes as on disk, to tell the line of an offset. Entries come in file order, so the
  // count of line feeds moves on from the last entry's.
  const std::string raw = ReadRaw(dosPath);
  CheckFileText(hostPath, raw);
  texts_.insert(hostPath);
  graph_.jumps.push_back({script_, hostPath, picture_.dos, picture_.width, picture_.height, {}});
  const size_t jump = graph_.jumps.size() - 1;
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  size_t counted = 0;
  int32_t linesBefore = 1;
  const auto lineAt = [&](size_t offset) {
    if (offset < counted) counted = 0, linesBefore = 1;
    for (; counted < offset && counted < raw.size(); ++counted) linesBefore += raw[counted] == '\n';
    return linesBefore;
  };

  struct Spot {
    int16_t x, y;
    std::string name;
    int32_t line;
  };
  std::vector<Spot> spots;
  DosFile* file = DosOpen(dosPath.c_str(), "r");
  if (file == nullptr) return;
  for (;;) {
    const int32_t before = DosTell(file);
    int16_t x = 0, y = 0;
    // Read in full to tell a name longer than the player keeps; the reading goes on from the
    // same place either way.
    char name[kLineBufferSize];
    const int r = DosReadPairName(file, &x, &y, name, sizeof name);
    size_t at = before < 0 ? 0 : static_cast<size_t>(before);
    while (at < raw.size() && isSpace(raw[at])) ++at;
    if (r == 3) {
      std::string kept = name;
      if (kept.size() > static_cast<size_t>(kHotspotNameChars)) {
        kept.resize(static_cast<size_t>(kHotspotNameChars));
        report_->Add(hostPath, lineAt(at), Reason::kHotspotNameLong,
                     {std::to_string(std::strlen(name)), std::to_string(kHotspotNameChars), ShownName(kept)});
      }
      spots.push_back({x, y, kept, lineAt(at)});
      continue;
    }
    if (r < 0) break;
    std::string why;
    if (raw.compare(at, 3, kBom) == 0) {
      why = "a UTF-8 byte-order mark before the first number";
    } else if (r == 0) {
      why = "the entry does not start with a number";
    } else if (r == 1) {
      size_t j = at;
      if (j < raw.size() && (raw[j] == '-' || raw[j] == '+')) ++j;
      while (j < raw.size() && raw[j] >= '0' && raw[j] <= '9') ++j;
      size_t k = j;
      while (k < raw.size() && (raw[k] == ' ' || raw[k] == '\t')) ++k;
      why = k > j && k < raw.size() && raw[k] == ',' ? "a blank before the comma" : "no comma after the first number";
    } else {
      why = "no script name after the numbers";
    }
    report_->Add(hostPath, lineAt(at), Reason::kHotspotStop, {why});
    break;
  }
  DosClose(file);
  if (spots.empty()) {
    report_->Add(hostPath, 0, Reason::kHotspotEmpty, {ShownName(dosPath)});
    return;
  }
  std::vector<SpotPoint> points;
  for (const Spot& spot : spots) points.push_back({static_cast<double>(spot.x), static_cast<double>(spot.y)});
  const Size shown = picture_;
  const bool known = shown.width > 0 && shown.height > 0;
  const std::vector<bool> chosen = known ? EverChosenSpots(points, shown.width, shown.height) : std::vector<bool>();
  std::unordered_map<std::string, std::string> located;  // joined path to host path
  for (size_t i = 0; i < spots.size(); ++i) {
    const Spot& spot = spots[i];
    if (known && !(spot.x >= 0 && spot.y >= 0 && spot.x < shown.width && spot.y < shown.height)) {
      report_->Add(hostPath, spot.line, Reason::kHotspotOutside,
                   {std::to_string(spot.x) + "," + std::to_string(spot.y) + " " + ShownName(spot.name),
                    std::to_string(shown.width), std::to_string(shown.height), shown.name});
    }
    if (known && !chosen[i]) {
      report_->Add(hostPath, spot.line, Reason::kHotspotUnreachable,
                   {std::to_string(spot.x) + "," + std::to_string(spot.y) + " " + ShownName(spot.name),
                    std::to_string(shown.width), std::to_string(shown.height), shown.name});
    }
    const Where at{hostPath, spot.line};
    graph_.jumps[jump].spots.push_back({spot.x, spot.y, ""});
    std::string joined;
    if (!Join(at, spot.name, &joined)) continue;
    // Many points lead to the same few scripts: each is looked for once.
    const auto cached = located.find(joined);
    if (cached != located.end()) {
      graph_.jumps[jump].spots.back().target = cached->second;
      CheckScript(at, joined, cached->second, true);
      continue;
    }
    const std::string found = Locate(at, Reason::kHotspotScriptMissing, Reason::kFileUnreadable, joined);
    if (found.empty()) continue;
    located.emplace(joined, found);
    graph_.jumps[jump].spots.back().target = found;
    CheckScript(at, joined, found, true);
  }
  picture_ = shown;
}

#include "tools/check/show_checker.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "app/player_state.h"
#include "picture/frame_store.h"
#include "platform/dos/cp932.h"
#include "platform/dos/drives.h"
#include "platform/dos/stream.h"
#include "platform/host/messages.h"
#include "script/launch_files.h"
#include "script/player_rules.h"
#include "script/script_step.h"
#include "script/text_routines.h"

namespace {

// F1-F10 choose entries 0-9; Shift adds 10, Ctrl 20, both 30.
constexpr int kFunctionKeys = kKeyF10 - kKeyF1 + 1;
constexpr int kChoosableEntries = 4 * kFunctionKeys;

const char kBom[] = "\xEF\xBB\xBF";

bool StartsWithBom(const std::string& text) { return text.compare(0, 3, kBom) == 0; }

bool HasHighBytes(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string KeyName(size_t entry) {
  static const char* const kModifiers[] = {"", "Shift+", "Ctrl+", "Shift+Ctrl+"};
  return std::string(kModifiers[entry / kFunctionKeys]) + "F" + std::to_string(entry % kFunctionKeys + 1);
}

// The drive letter and components of a DOS path.
std::string DrivePart(const std::string& dosPath) {
  return dosPath.size() >= 2 && dosPath[1] == ':' ? dosPath.substr(0, 2) : "";
}
std::vector<std::string> Components(const std::string& dosPath) {
  return DosSplitComponents(dosPath.c_str() + DrivePart(dosPath).size());
}
// The folder a DOS path names its file in: "A:\SHOW\X.BMP" gives "A:\SHOW".
std::string DosFolder(const std::string& dosPath) {
  const std::vector<std::string> parts = Components(dosPath);
  std::string folder = DrivePart(dosPath);
  for (size_t i = 0; i + 1 < parts.size(); ++i) folder += (i == 0 ? "" : "\\") + parts[i];
  if (parts.size() <= 2 && !parts.empty() && parts[0].empty()) folder += "\\";
  return folder;
}

// The host folder a DOS folder stands for, "" when it does not exist.
std::string HostFolder(const std::string& dosFolder) {
  std::string probe = dosFolder;
  if (!probe.empty() && probe.back() != '\\' && probe.back() != ':') probe += "\\";
  std::string host;
  if (!DosResolvePath((probe + "X").c_str(), DosPathUse::kCreate, &host)) return "";
  return host.substr(0, host.rfind('/'));
}

std::string BaseName(const std::string& hostPath) { return hostPath.substr(hostPath.rfind('/') + 1); }

// The frame-store globals, put aside while a check loads pictures of its own.
struct FrameStoreState {
  int32_t rows = bandRows;
  uint8_t* map = GrayMap;
  uint8_t* bands[kBandCount] = {bandPtr[0], bandPtr[1], bandPtr[2], bandPtr[3]};
  int16_t width = pictureWidth;
  int16_t height = pictureHeight;
  int16_t direct = directGray;
  uint8_t* work = WorkBuffer;
  int16_t workSize = workBufferSize;
  void Clear() {
    bandRows = 0;
    GrayMap = nullptr;
    for (uint8_t*& band : bandPtr) band = nullptr;
    WorkBuffer = nullptr;
    workBufferSize = 0;
  }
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

void RememberOpen(void* context, const char* dosPath, const char*, const std::string&, const DosFile*) {
  static_cast<std::vector<std::string>*>(context)->push_back(dosPath);
}

struct Point {
  double x, y;
};

// True when some point of the w x h rectangle lies nearer to spot i than to every other
// spot (an earlier spot at the same place always wins).
bool EverChosen(const std::vector<Point>& spots, size_t i, double w, double h) {
  std::vector<Point> cell = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  const Point p = spots[i];
  for (size_t j = 0; j < spots.size() && cell.size() >= 3; ++j) {
    if (j == i) continue;
    const Point q = spots[j];
    if (q.x == p.x && q.y == p.y) {
      if (j < i) return false;
      continue;
    }
    // Keep the points c with a . c <= b: those nearer to p than to q.
    const double ax = q.x - p.x, ay = q.y - p.y;
    const double b = (q.x * q.x + q.y * q.y - p.x * p.x - p.y * p.y) / 2;
    std::vector<Point> kept;
    for (size_t k = 0; k < cell.size(); ++k) {
      const Point s = cell[k], e = cell[(k + 1) % cell.size()];
      const double ds = ax * s.x + ay * s.y - b, de = ax * e.x + ay * e.y - b;
      if (ds <= 0) kept.push_back(s);
      if ((ds < 0 && de > 0) || (ds > 0 && de < 0)) {
        const double t = ds / (ds - de);
        kept.push_back({s.x + t * (e.x - s.x), s.y + t * (e.y - s.y)});
      }
    }
    cell = std::move(kept);
  }
  if (cell.size() < 3) return false;
  double area = 0;
  for (size_t k = 0; k < cell.size(); ++k) {
    const Point s = cell[k], e = cell[(k + 1) % cell.size()];
    area += s.x * e.y - e.x * s.y;
  }
  return std::abs(area) / 2 > 1e-6;
}

}  // namespace

std::string WithoutLineEnd(const std::string& text) {
  size_t n = text.size();
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) --n;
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
    return text.back() == '\n' && Split(1, chars, count);
  }
  // After the last piece: true when the last line, without a line end, came in pieces.
  bool End(size_t* chars, int* count) { return Split(0, chars, count); }
  // Moves on to the next line after Add's piece ended one.
  void Next(const std::string& text) {
    if (text.back() == '\n') ++line, pieces = 0, length = 0;
  }

 private:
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
  const std::string folder = DosFolder(program);
  if (!folder.empty()) DosSetCurrentDir(folder.c_str());
  return true;
}

std::string ShownName(const std::string& cp932) {
  std::string utf8;
  if (Cp932ToUtf8(cp932, &utf8)) return utf8;
  std::string out;
  for (size_t i = 0; i < cp932.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(cp932[i]);
    std::string piece(1, static_cast<char>(c));
    if (IsCp932Lead(c) && i + 1 < cp932.size()) piece += cp932[i + 1];
    std::string converted;
    if (c < 0x80 || Cp932ToUtf8(piece, &converted)) {
      out += c < 0x80 ? piece : converted;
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
        if (!statePath.empty() && HostFolder(DosFolder(statePath)).empty()) {
          report_->Add(showFolder, 0, Reason::kNoStateFolder, {ShownName(DosFolder(statePath))});
        }
      } else if (player.scriptPath[0] != '\0') {
        const std::string dos = player.scriptPath;
        const std::string found = Locate({showFolder, 0}, Reason::kScriptMissing, Reason::kFileUnreadable, dos);
        if (!found.empty()) CheckScript({showFolder, 0}, dos, found, false);
      } else {
        std::string places;
        for (size_t i = 1; i < opened.size(); ++i) places += (i > 1 ? ", " : "") + ShownName(opened[i]);
        report_->Add(showFolder, 0, Reason::kListMissing, {places.empty() ? ShownName(player.missingName) : places});
      }
    }
  }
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
    each(text, split);
    if (split.Add(text, &chars, &count)) report();
    split.Next(text);
  }
  if (split.End(&chars, &count)) report();
}

void ShowChecker::CheckList(const std::string& listDosPath) {
  std::string listHost;
  if (!DosResolvePath(listDosPath.c_str(), DosPathUse::kExisting, &listHost)) return;
  Use(listHost, FileUse::kList);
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
                 {std::to_string(kChoosableEntries), std::to_string(kChoosableEntries)});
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
  for (size_t i = 0; i < entries.size(); ++i) {
    std::string path = WithoutLineEnd(entries[i].text);
    if (i == 0 && StartsWithBom(path)) path.erase(0, 3);  // told of once; the rest still counts
    const Where at{listHost, entries[i].line};
    if (path.empty()) continue;
    CopyText(player.scriptPath, path.c_str(), kPathSize);
    player.scriptDirLen = LastSeparator(player.scriptPath);
    const std::string found = Locate(at, Reason::kScriptMissing, Reason::kFileUnreadable, path);
    if (!found.empty()) CheckScript(at, path, found, false);
  }
}

void ShowChecker::CheckScript(const Where& from, const std::string& dosPath, const std::string& hostPath,
                              bool hotspotScript) {
  const std::string context = std::string(player.scriptPath, player.scriptDirLen + 1 > 0 ? player.scriptDirLen + 1 : 0);
  if (!scriptsDone_.insert(hostPath + '\n' + context).second) return;
  Use(hostPath, hotspotScript ? FileUse::kHotspotScript : FileUse::kScript);
  ++report_->scripts;
  DosFile* script = DosOpen(dosPath.c_str(), "r");
  if (script == nullptr) {
    report_->Add(from.path, from.line, Reason::kFileUnreadable, {ShownName(dosPath), std::strerror(errno)});
    return;
  }
  const Size outer = picture_;
  picture_ = {};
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
    CheckPicture(at, trimmed.substr(0, static_cast<size_t>(TokenLength(trimmed.c_str()))));
  }
}

void ShowChecker::CheckScriptOpen(const std::string& hostPath, int32_t line, const std::string& dosPath) {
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
  if (!HasHighBytes(body)) return;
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
  if (JoinScriptDir(out, name.c_str()) == 0) {
    *joined = out;
    return true;
  }
  // The name alone when it has a drive or starts with '\', else after the script's folder.
  const bool alone = (name.size() > 1 && name[1] == ':') || name[0] == '\\' || player.scriptDirLen < 0;
  const std::string full = (alone ? "" : std::string(player.scriptPath, player.scriptDirLen + 1)) + name;
  report_->Add(at.path, at.line, Reason::kPathTooLong,
               {ShownName(full), std::to_string(full.size()), std::to_string(kPathSize - 1)});
  return false;
}

std::string ShowChecker::Locate(const Where& at, Reason missing, Reason unreadable, const std::string& dosPath) {
  std::string host;
  if (DosResolvePath(dosPath.c_str(), DosPathUse::kExisting, &host)) {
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
    const auto known = loads_.find(hostPath);
    if (known != loads_.end()) return known->second;
    return loads_[hostPath] = LoadForCheck(dosPath);
  }
  // The player's record of the load that just failed.
  PictureOutcome outcome;
  if (player.loadStatus == 2) {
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
  if (outcome.status == 0) picture_ = {outcome.keptWidth, outcome.keptHeight, ShownName(name)};
}

void ShowChecker::CheckDash(const Where& at, const std::string& line) {
  switch (DashCommandFor(line.size() < 2 ? '\0' : line[1]).check) {
    case DashCheck::kWrapMode:
    case DashCheck::kGrayLevel:
    case DashCheck::kNoArgument:
    case DashCheck::kNumber:
      return;
    case DashCheck::kBeepPairs: return CheckBeep(at, line);
    case DashCheck::kAutoScroll: return CheckScroll(at, line);
    case DashCheck::kHotspotFile: return CheckHotspotCommand(at, line);
    case DashCheck::kPause: break;
  }
  // Anything else is a pause; a number, a sign or a blank after the '-' is one as meant.
  const unsigned char c = line.size() < 2 ? '\0' : static_cast<unsigned char>(line[1]);
  if (c == '\0' || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == ' ' || c == '\t') return;
  const size_t n = IsCp932Lead(c) && line.size() > 2 ? 2 : 1;
  report_->Add(at.path, at.line, Reason::kDashUnknown, {ShownName(line.substr(1, n))});
}

void ShowChecker::CheckScroll(const Where& at, const std::string& line) {
  const char* text = line.c_str();
  const int16_t length = static_cast<int16_t>(line.size());
  int16_t counts[2] = {0, 0};
  bool interval = false;
  int16_t pos = 1;  // the command letter is the first setting
  while (pos < length) {
    pos = static_cast<int16_t>(pos + SkipBlanks(text + pos));
    if (pos >= length) break;
    const char c = static_cast<char>(text[pos] | 0x20);
    int16_t step = 0, count = 0, tenths = 0;
    if (c == 'x' || c == 'y') {
      if (pos + 2 <= length && DosScanPair(text + pos + 2, &step, &count) == 2) counts[c == 'y'] = count;
    } else if (DosScanInt(text + pos, &tenths) == 1) {
      interval = tenths != 0;
    }
    pos = static_cast<int16_t>(pos + TokenLength(text + pos));
  }
  if (counts[0] <= 0 && counts[1] <= 0) {
    report_->Add(at.path, at.line, Reason::kScrollNoCount, {Quoted(ShownName(line))});
  } else if (!interval) {
    report_->Add(at.path, at.line, Reason::kScrollNoInterval, {Quoted(ShownName(line))});
  }
}

void ShowChecker::CheckBeep(const Where& at, const std::string& line) {
  const char* text = line.c_str();
  bool played = false;
  int16_t pos = 2;
  while (text[pos] != '\0') {
    pos = static_cast<int16_t>(pos + SkipBlanks(text + pos));
    if (text[pos] == '\0') break;
    int16_t frequency = 0, duration = 0;
    if (DosScanPair(text + pos, &frequency, &duration) != 2) {
      const std::string token(text + pos, static_cast<size_t>(TokenLength(text + pos)));
      report_->Add(at.path, at.line, Reason::kBeepOdd,
                   {ShownName(token), played ? "it and the rest of the line are not played"
                                             : "nothing of the line is played but the default beep"});
      return;
    }
    played = true;
    pos = static_cast<int16_t>(pos + TokenLength(text + pos));
  }
}

void ShowChecker::CheckHotspotCommand(const Where& at, const std::string& line) {
  const size_t start = 2 + static_cast<size_t>(SkipBlanks(line.c_str() + 2));
  if (start >= line.size()) {
    report_->Add(at.path, at.line, Reason::kHotspotNoFile, {});
    return;
  }
  std::string joined;
  if (!Join(at, line.substr(start), &joined)) return;
  const std::string host = Locate(at, Reason::kHotspotFileMissing, Reason::kFileUnreadable, joined);
  if (host.empty()) return;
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
  // The bytes as on disk, to tell the line of an offset.
  std::string raw;
  DosFile* f = DosOpen(dosPath.c_str(), "rb");
  if (f == nullptr) return;
  char chunk[4096];
  for (size_t got; (got = DosRead(chunk, 1, sizeof chunk, f)) > 0;) raw.append(chunk, got);
  DosClose(f);
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  const auto lineAt = [&](size_t offset) {
    int32_t line = 1;
    for (size_t i = 0; i < offset && i < raw.size(); ++i) line += raw[i] == '\n';
    return line;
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
    char name[kPathSize];
    const int r = DosReadPairName(file, &x, &y, name, sizeof name);
    size_t at = before < 0 ? 0 : static_cast<size_t>(before);
    while (at < raw.size() && isSpace(raw[at])) ++at;
    if (r == 3) {
      spots.push_back({x, y, name, lineAt(at)});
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
  std::vector<Point> points;
  for (const Spot& spot : spots) points.push_back({static_cast<double>(spot.x), static_cast<double>(spot.y)});
  const Size shown = picture_;
  for (size_t i = 0; i < spots.size(); ++i) {
    const Spot& spot = spots[i];
    if (shown.width > 0 && shown.height > 0 && !EverChosen(points, i, shown.width, shown.height)) {
      report_->Add(hostPath, spot.line, Reason::kHotspotUnreachable,
                   {std::to_string(spot.x) + "," + std::to_string(spot.y) + " " + ShownName(spot.name),
                    std::to_string(shown.width), std::to_string(shown.height), shown.name});
    }
    const Where at{hostPath, spot.line};
    std::string joined;
    if (!Join(at, spot.name, &joined)) continue;
    const std::string found = Locate(at, Reason::kHotspotScriptMissing, Reason::kFileUnreadable, joined);
    if (!found.empty()) CheckScript(at, joined, found, true);
  }
  picture_ = shown;
}

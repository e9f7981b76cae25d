#include "tests/support/skip_differential.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frontend/options.h"
#include "frontend/run.h"
#include "platform/host/runtime.h"
#include "tests/support/player_world.h"
#include "tests/support/show_builder.h"
#include "tests/support/temp_tree.h"

namespace fs = std::filesystem;

uint32_t ByteChoices::Below(uint32_t n) {
  uint32_t value = 0;
  for (uint32_t range = 1; range < n; range <<= 8) value = value << 8 | (at_ < size_ ? data_[at_++] : 0);
  return value % n;
}

namespace {

const char kShowFolder[] = "A/SHOW/";
const char kStateFile[] = "D/登録ｿﾌﾄ/FLIPSHOW.TMP";
const char* const kScripts[] = {"S1.TXT", "S2.TXT", "S3.TXT"};

std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The pictures every case has: of both kinds, smaller and larger than the screen, wide and tall.
const std::map<std::string, std::string>& Pictures() {
  static const std::map<std::string, std::string> pictures = {
      {"P.MGB", Bytes(PatternMgb(800, 400, true))}, {"W.MGB", Bytes(PatternMgb(1300, 240, true))},
      {"T.MGB", Bytes(PatternMgb(640, 600, true))}, {"S.BMP", Bytes(PatternBmp(160, 80))},
      {"B.BMP", Bytes(PatternBmp(680, 260))},
  };
  return pictures;
}

std::string Number(int value) { return std::to_string(value); }

// A coordinate for a placement option or a hotspot: near the origin, or anywhere in a picture.
int Coordinate(Choices& ch) {
  return ch.OneIn(3) ? static_cast<int>(ch.Between(0, 40)) - 20 : static_cast<int>(ch.Between(0, 1400)) - 100;
}

std::string PictureLine(Choices& ch) {
  static const char* const kNames[] = {"P.MGB", "W.MGB", "T.MGB", "S.BMP", "B.BMP", "P.MGB", "B.BMP", "GONE.BMP"};
  std::string line = ch.Pick(kNames);
  for (uint32_t n = ch.Below(4); n > 0; --n) {
    static const char* const kNumbered[] = {"x:", "y:", "x ", "y=", "h:", "v:", "X:", "h "};
    static const char* const kCentred[] = {"xc", "yc", "hc", "vc", "xc:", "yc:"};
    line += " ";
    if (ch.OneIn(3)) {
      line += ch.Pick(kCentred);
    } else {
      line += ch.Pick(kNumbered);
      line += Number(Coordinate(ch));
    }
  }
  return line;
}

std::string ScrollLine(Choices& ch) {
  // Each choice in a statement of its own, so that a seed makes the same case on any compiler.
  auto setting = [&ch](const char* axis) {
    const int size = static_cast<int>(ch.Between(1, 24));
    const int step = ch.OneIn(2) ? -size : size;
    const char* separator = ch.OneIn(2) ? ":" : " ";
    const int count = static_cast<int>(ch.Between(1, 10));
    return std::string(axis) + separator + Number(step) + "," + Number(count);
  };
  const std::string interval = " " + Number(static_cast<int>(ch.Between(1, 4)));
  switch (ch.Below(5)) {
    case 0: return "-" + setting("x") + interval;
    case 1: return "-" + setting("y") + interval;
    case 2: {
      const std::string y = setting("y");
      return "-" + y + " " + setting("x") + interval;
    }
    case 3: return "-x:8,0 5";  // no count: refused, the line shown as missing
    default: return "-" + setting("x");  // the pair's token read as the interval too
  }
}

std::string ScriptLine(Choices& ch) {
  static const char* const kWaits[] = {"-k", "-k+", "-k-", "-k|", "-K", "-k +", "-kx"};
  const uint32_t kind = ch.Below(100);
  if (kind < 24) return PictureLine(ch);
  if (kind < 44) return ch.Pick(kWaits);
  if (kind < 56) {
    switch (ch.Below(4)) {
      case 0: return "-";
      case 1: return "-z";
      default: return "-" + Number(static_cast<int>(ch.Below(16)));
    }
  }
  if (kind < 66) return ScrollLine(ch);
  if (kind < 74) return ch.OneIn(4) ? "-c" : "-c " + Number(static_cast<int>(ch.Below(5)));
  if (kind < 81) {
    std::string line = "-b";
    for (uint32_t n = ch.Below(3); n > 0; --n) {
      const int frequency = static_cast<int>(ch.Between(200, 2000));
      line += " " + Number(frequency) + "," + Number(static_cast<int>(ch.Between(1, 6)));
    }
    return line;
  }
  if (kind < 87) return "-a";
  if (kind < 94) return ch.OneIn(8) ? "-h NONE.TXT" : "-h H.TXT";
  if (kind < 97) return "-p " + Number(static_cast<int>(ch.Below(4)));
  return "";
}

// A script of fewest to most lines; with `waits`, one that comes to wait for Enter, or is empty
// (where nothing more can happen either).
std::string Script(Choices& ch, uint32_t fewest, uint32_t most, bool waits) {
  std::string text;
  if (fewest == 0 && ch.OneIn(8)) return text;
  bool waited = false;
  for (uint32_t n = ch.Between(fewest, most); n > 0; --n) {
    const std::string line = ScriptLine(ch);
    waited = waited || (line.size() >= 2 && (line[1] == 'k' || line[1] == 'K'));
    text += line + "\r\n";
  }
  if (waits && !waited) text += "-k\r\n";
  return text;
}

std::string KeyList(Choices& ch, const SkipCaseLimits& limits, uint32_t* time) {
  static const char* const kCursor[] = {"Left", "Right", "Up", "Down"};
  static const char* const kChoosing[] = {"F1", "F2", "F3", "F1", "F2", "F4", "F10"};
  static const char* const kRare[] = {"PageUp", "PageDown", "Alt", "Escape", "Home", "Ctrl+Right", "Shift+Ctrl+Down"};
  std::string list;
  *time = 0;
  for (uint32_t n = ch.Between(1, limits.mostKeys); n > 0; --n) {
    std::string key;
    uint32_t times = 1;
    const uint32_t kind = ch.Below(100);
    if (kind < 30) {
      const uint32_t span = ch.Below(3);
      const uint32_t longest = std::max<uint32_t>(limits.longestWait, 20);
      const uint32_t ms = span == 0 ? ch.Between(1, 20)
                          : span == 1 ? ch.Between(21, std::min<uint32_t>(400, longest))
                                      : ch.Between(std::min<uint32_t>(401, longest), longest);
      key = "wait:" + std::to_string(ms);
      *time += ms;
      times = 0;
    } else if (kind < 60) {
      key = "Enter";
      if (ch.OneIn(2)) times = ch.Between(2, 5);
    } else if (kind < 80) {
      key = ch.OneIn(3) ? "Shift+" : "";
      key += ch.Pick(kCursor);
      if (ch.OneIn(3)) times = ch.Between(2, 4);
    } else if (kind < 92) {
      key = ch.Pick(kChoosing);
    } else {
      key = ch.Pick(kRare);
    }
    if (times > 1) key += "*" + std::to_string(times);
    *time += times;
    list += (list.empty() ? "" : ",") + key;
  }
  return list;
}

// Every file below `folder`, by its path below it (read whole: a log can be megabytes).
void ReadTree(const fs::path& folder, std::map<std::string, std::string>* files) {
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
    if (!entry.is_regular_file()) continue;
    std::string bytes(entry.file_size(ec), '\0');
    std::ifstream(entry.path(), std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    files->emplace(fs::relative(entry.path(), folder).string(), std::move(bytes));
  }
}

std::vector<std::string> CommandLine(const SkipCase& c, const std::string& drives, const std::string& out,
                                     bool skip) {
  std::vector<std::string> args = {"--root", drives, "--headless", "--quiet", "--keys", c.keys};
  args.insert(args.end(), c.options.begin(), c.options.end());
  for (const char* output : {"--frames", "frames", "--dump-screen", "screen.bin", "--log", "log.txt", "--log-compact",
                             "compact.txt", "--record", "show.gif"}) {
    args.push_back(output[0] == '-' ? output : out + "/" + output);
  }
  if (!skip) args.push_back("--no-idle-skip");
  return args;
}

// What one run left behind: every output and the state file, by name, and its status.
struct RunOutputs {
  std::map<std::string, std::string> files;
  int status = -1;
  uint64_t skipped = 0;
};

RunOutputs PlayOnce(const SkipCase& c, const TempTree& tree, bool skip) {
  const std::string out = tree.Path(skip ? "skip" : "every-ms");
  fs::create_directories(out + "/frames");
  const auto state = c.files.find(kStateFile);
  if (state != c.files.end()) {
    tree.Write(std::string("drives/") + kStateFile, state->second);
  } else {
    std::error_code ec;
    fs::remove(tree.Path(std::string("drives/") + kStateFile), ec);
  }
  RunOutputs r;
  ResetPlayerWorld();
  const std::vector<std::string> args = CommandLine(c, tree.Path("drives"), out, skip);
  Options options;
  std::string error;
  if (!ParseOptions(args, &options, &error)) {
    r.files["command line"] = error;
    return r;
  }
  r.status = RunPlayer(options);
  r.skipped = HostSkippedCycles();
  ResetPlayerWorld();
  ReadTree(out, &r.files);
  std::error_code ec;
  r.files["the state file"] = fs::exists(tree.Path(std::string("drives/") + kStateFile), ec)
                                  ? tree.Read(std::string("drives/") + kStateFile)
                                  : "(none)";
  return r;
}

// Where two texts first differ: the line of each.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::string lineA, lineB;
  for (int line = 1;; ++line) {
    const bool moreA = static_cast<bool>(std::getline(x, lineA));
    const bool moreB = static_cast<bool>(std::getline(y, lineB));
    if (!moreA && !moreB) return "they differ";
    if (!moreA || !moreB || lineA != lineB) {
      return "line " + std::to_string(line) + ": \"" + (moreA ? lineA : "(end)") + "\" skipping, \"" +
             (moreB ? lineB : "(end)") + "\" every millisecond";
    }
  }
}

}  // namespace

SkipCase MakeSkipCase(Choices& ch, const std::string& iconLibrary, const SkipCaseLimits& limits) {
  SkipCase c;
  for (const auto& [name, bytes] : Pictures()) c.files[kShowFolder + name] = bytes;
  if (!iconLibrary.empty()) c.files["I/UNISHELL.DLL"] = iconLibrary;

  // How the run ends decides what the scripts must hold: --until idle only ends a show that
  // comes to wait for a key.
  uint32_t lastKey = 0;
  c.keys = KeyList(ch, limits, &lastKey);
  const uint32_t ending = ch.Below(20);
  const bool idle = ending >= 15 && ending < 17;
  uint32_t after = 1000;
  if (ending >= 9 && ending < 15) {
    after = ch.Below(limits.longestWait + 1);
    c.options = {"--until", std::to_string(lastKey + after)};
  } else if (idle) {
    c.options = {"--until", "idle"};
  } else if (ending == 17) {
    c.options = {"--until", "loop"};
  } else if (ending >= 18) {
    c.options = {"--auto-enter", std::to_string(ch.Between(1, 1500))};
  } else if (ch.OneIn(3)) {
    c.options = {"--until", std::to_string(lastKey + 1000)};  // the default, but not the loop a GIF implies
  }
  if (ch.OneIn(2)) c.options.insert(c.options.end(), {"--battery", std::to_string(ch.Below(5))});
  c.virtualTime = lastKey + after;

  const uint32_t listed = ch.Between(1, 3);
  std::string list;
  for (uint32_t i = 0; i < 3; ++i) {
    const bool first = i == 0;
    const bool waits = idle || !limits.busyScripts || !ch.OneIn(8);
    c.files[kShowFolder + std::string(kScripts[i])] = Script(ch, first ? 3 : 0, first ? 9 : 5, waits);
    if (i < listed) list += std::string("A:\\SHOW\\") + kScripts[i] + "\r\n";
  }
  if (ch.OneIn(6)) list += "A:\\SHOW\\GONE.TXT\r\n";
  c.files["D/DATA/FLIPSHOW/FLIPSHOW.TXT"] = list;
  for (const char* jump : {"J1.TXT", "J2.TXT"}) c.files[kShowFolder + std::string(jump)] = Script(ch, 1, 2, false);
  std::string hotspots;
  for (uint32_t n = ch.Below(4); n > 0; --n) {
    const int x = Coordinate(ch);
    const int y = Coordinate(ch);
    hotspots += Number(x) + "," + Number(y) + " " + (ch.OneIn(2) ? "J1.TXT" : "J2.TXT") + "\r\n";
  }
  c.files[kShowFolder + std::string("H.TXT")] = hotspots;
  // No state file is a first run: the title splash shows until Enter.
  if (!ch.OneIn(3)) c.files[kStateFile] = "10\r\n" + std::to_string(ch.Below(listed)) + "\r\n";
  return c;
}

std::string CompareSkipping(const SkipCase& c, uint64_t* skipped) {
  TempTree tree;
  for (const auto& [path, bytes] : c.files) {
    if (path != kStateFile) tree.Write("drives/" + path, bytes);
  }
  tree.MakeDir("drives/D/登録ｿﾌﾄ");
  const RunOutputs skipping = PlayOnce(c, tree, true);
  const RunOutputs stepping = PlayOnce(c, tree, false);
  if (skipped != nullptr) *skipped = skipping.skipped;
  std::string differences;
  if (skipping.status != stepping.status) {
    differences += "exit status " + std::to_string(skipping.status) + " skipping, " +
                   std::to_string(stepping.status) + " every millisecond\n";
  }
  for (const auto& [name, bytes] : skipping.files) {
    const auto other = stepping.files.find(name);
    if (other == stepping.files.end()) {
      differences += name + ": written only when skipping\n";
    } else if (other->second != bytes) {
      const bool text = name.ends_with(".txt") || name == "the state file" || name == "command line";
      differences += name + ": " + (text ? FirstDifference(bytes, other->second) : "the bytes differ") + "\n";
    }
  }
  for (const auto& [name, bytes] : stepping.files) {
    if (skipping.files.count(name) == 0) differences += name + ": written only when playing every millisecond\n";
  }
  return differences;
}

bool WriteSkipCase(const SkipCase& c, const std::string& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  for (const auto& [path, bytes] : c.files) {
    const fs::path file = fs::path(folder) / "drives" / path;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream(file, std::ios::binary) << bytes;
  }
  fs::create_directories(fs::path(folder) / "drives/D/登録ｿﾌﾄ", ec);
  std::ofstream(fs::path(folder) / "keys.txt", std::ios::binary) << c.keys;
  std::ofstream play(fs::path(folder) / "play.sh", std::ios::binary);
  play << "#!/bin/sh\n"
          "# Plays the case twice, skipping quiet stretches and playing every millisecond, each on a\n"
          "# copy of drives/ (the state file changes), and compares what the runs wrote.\n"
          "set -e\n"
          "cd \"$(dirname \"$0\")\"\n"
          "flipshow=${FLIPSHOW:-flipshow}\n"
          "for run in skip every-ms; do\n"
          "  rm -rf \"$run\" && mkdir -p \"$run/frames\" && cp -r drives \"$run/drives\"\n"
          "  extra=\"\"; [ \"$run\" = every-ms ] && extra=--no-idle-skip\n"
          "  \"$flipshow\" --root \"$run/drives\" --headless --quiet --keys @keys.txt";
  for (const std::string& option : c.options) play << " " << option;
  play << " --frames \"$run/frames\" --dump-screen \"$run/screen.bin\" --log \"$run/log.txt\" "
          "--log-compact \"$run/compact.txt\" --record \"$run/show.gif\" $extra || echo \"$run: status $?\"\n"
          "done\n"
          "diff -r skip every-ms && echo the same\n";
  play.close();
  fs::permissions(fs::path(folder) / "play.sh", fs::perms::owner_exec, fs::perm_options::add, ec);
  return static_cast<bool>(play);
}

// Reads a show the way the player would, without playing it: the list file, every script it
// names, their pictures, dash commands and hotspot files, and the hotspot scripts those
// lead to. Each problem goes into a Report with the host path and line it belongs to.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/check/picture_probe.h"
#include "tools/check/report.h"
#include "tools/check/show_graph.h"

// The arguments of a play run that decide what the player reads.
struct ShowSetup {
  std::string root;
  std::vector<std::pair<char, std::string>> drives;
  std::string program = "A:\\FLIPSH10.EXE";  // UTF-8
  std::string scriptFile;                    // a single script played from its folder, or ""
  std::string currentDir;                    // the current folder (CP932); "" for the program's
};

// The drive a single script's folder becomes.
constexpr char kSingleScriptDrive = 'S';

// Maps the drives and the current directory as a play run with `setup` would. False with a
// one-line reason for a program path the player cannot take.
bool MapShowDrives(const ShowSetup& setup, std::string* error);

// A DOS path (CP932) as UTF-8 for messages; bytes that are not CP932 are written as \xNN.
std::string ShownName(const std::string& cp932);

struct DosNameMatch;
// Adds a warning for each name of a path found by its DOS form, and an error for each not
// found because several host names share that form.
void AddNameMatches(Report* report, const std::string& path, int32_t line, const std::vector<DosNameMatch>& matches);

// The text without the CR and LF bytes that end it.
std::string WithoutLineEnd(const std::string& text);

// Where the player gets a picture's outcome from: the player's own load (checking), or
// what the running player's state says about the load that just failed (playing).
enum class PictureSource { kLoad, kPlayerState };

// What the show uses a file it reads for.
enum class FileUse { kList, kScript, kHotspotScript, kPicture, kHotspotFile };

struct DosFile;
struct LineFinding;
struct LineSplit;

class ShowChecker {
 public:
  ShowChecker(Report* report, PictureSource pictures) : report_(report), pictures_(pictures) {}

  // The whole show. Maps the drives; leaves the player's record and the frame store as they
  // were. Every host file read is added to files().
  void CheckShow(const ShowSetup& setup);

  // One piece of a script as the player reads it (line end included), in the folder
  // context of player.scriptPath and player.scriptDirLen. `first` is the file's first line.
  void CheckLine(const std::string& hostPath, int32_t line, const std::string& text, bool first);
  // A script the player failed to open, named on a line of `hostPath` (a list line).
  void CheckScriptOpen(const std::string& hostPath, int32_t line, const std::string& dosPath);

  const std::set<std::string>& files() const { return files_; }
  // Each of files() with what it is first used for.
  const std::map<std::string, FileUse>& uses() const { return uses_; }
  // The text files the show's reading went through (list, scripts, hotspot files).
  const std::set<std::string>& texts() const { return texts_; }
  const ShowGraph& graph() const { return graph_; }
  // Called at the end of CheckShow while the show's drives are still mapped and its pictures
  // can be loaded: for the map of the show.
  void AtEnd(std::function<void(const ShowChecker&)> atEnd) { atEnd_ = std::move(atEnd); }

 private:
  struct Where {
    std::string path;
    int32_t line;
  };
  struct Size {  // the picture on the screen, as far as the script shows
    int16_t width = 0;
    int16_t height = 0;
    std::string name;
    std::string dos;
  };

  // Reads a text file in pieces of at most bufferSize - 1 characters, as the player does,
  // telling `each` of every piece and reporting lines that come in more than one.
  void ReadPieces(DosFile* file, int bufferSize, Reason tooLong, const std::string& hostPath,
                  const std::function<void(const std::string&, const LineSplit&)>& each);
  // The file's bytes as on disk ("" when it cannot be read).
  static std::string ReadRaw(const std::string& dosPath);
  // What the whole file does to the player's reading: line ends, a Ctrl-Z inside, UTF-8.
  void CheckFileText(const std::string& hostPath, const std::string& raw);
  void CheckList(const std::string& listDosPath);
  // Scripts beside the ones read that nothing leads to.
  void CheckUnreached();
  void CheckScript(const Where& from, const std::string& dosPath, const std::string& hostPath, bool hotspotScript);
  void CheckText(const Where& at, const std::string& text, bool first);
  void CheckPicture(const Where& at, const std::string& name);
  void CheckDash(const Where& at, const std::string& line);
  void AddLineFindings(const Where& at, const std::vector<LineFinding>& findings);
  void CheckHotspotCommand(const Where& at, const std::string& line);
  void CheckHotspotFile(const std::string& dosPath, const std::string& hostPath);
  // The path a name of a script joins to; reports one that does not fit. False then.
  bool Join(const Where& at, const std::string& name, std::string* joined);
  // Finds a file the player opens; reports one that cannot be opened. "" when it cannot.
  std::string Locate(const Where& at, Reason missing, Reason unreadable, const std::string& dosPath);
  PictureOutcome Outcome(const std::string& dosPath, const std::string& hostPath);
  // Adds a host file read to files(); true when it is new there.
  bool Use(const std::string& hostPath, FileUse use);

  Report* report_;
  PictureSource pictures_;
  std::set<std::string> files_;
  std::map<std::string, FileUse> uses_;
  std::set<std::string> utf8Files_;
  std::set<std::string> scripts_;                     // host paths of the scripts read
  std::set<std::string> texts_;
  ShowGraph graph_;
  std::string script_;                                // host path of the script being read
  std::function<void(const ShowChecker&)> atEnd_;                   // told of once as UTF-8
  std::set<std::string> scriptsDone_;                 // host path and folder context
  std::map<std::string, PictureOutcome> loads_;       // by host path
  Size picture_;                                      // the picture the current script shows
};

// What the user names to play, made ready as the run's drives: a script (its folder as S:), a
// folder of scripts, a copy of a device's drives, an archive (unpacked into a private
// temporary folder), picture files (a slideshow made there), the demo show, or the drives
// --root and --drive name. Play and check take a show through here, with the same settings,
// so both read the same drives, list file and first script.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "show/show_kind.h"
#include "show/show_layout.h"
#include "show/slideshow.h"
#include "platform/temp_folder.h"

struct ShowSettings {
  std::vector<std::string> shows;  // as named: one script, folder or archive, or pictures
  std::string root;                // a device's drives as DIR/A … DIR/Z
  std::vector<std::pair<char, std::string>> drives;  // one drive each: X, DIR
  std::string program = "A:\\FLIPSH10.EXE";        // the player's own path, UTF-8
  bool demo = false;         // the bundled demo show, when nothing else is named
  std::string programFile;   // this program's file, beside which the demo show is found
  SlideshowSettings slideshow;
};

// The kind of what is named, and that it comes alone: one show, or pictures only, and no
// --root or --drive beside a show that sets up drives of its own (`drivesNamed`: the option
// given, or nullptr). False with a one-line reason.
bool KindOfShows(const std::vector<std::string>& shows, const char* drivesNamed, ShowKind* kind, std::string* error);

class Show {
 public:
  // Makes the show ready and maps its drives. False with a one-line reason; then
  // FailureStatus() is the exit status: 2 for what was named, 1 for a show that cannot be
  // made ready (an archive refused, a picture the player does not read, no script to play).
  bool Prepare(const ShowSettings& settings, std::string* error);
  int FailureStatus() const { return failureStatus_; }

  // Maps the show's drives again (the DOS layer's drives are the process's).
  void MapDrives() const { MapShowDrives(drives_); }
  const ShowDrives& drives() const { return drives_; }
  // The player's program path in CP932.
  const std::string& program() const { return program_; }
  ShowKind kind() const { return kind_; }
  // Scripts of a folder left out of the list made for it, and why; one line each.
  const std::vector<std::string>& warnings() const { return warnings_; }

  // A host path as messages name it: a file of an unpacked archive as ARCHIVE/NAME, a
  // slideshow's picture as the picture named, the private drive D: as the show; others as they are.
  std::string Shown(const std::string& hostPath) const;
  // A message's text with every host path of the show's private folders in it as Shown names it.
  std::string ShownText(const std::string& text) const;
  // The folder an archive was unpacked into, its entries below it by their places in the
  // archive; "" for a show that is no archive.
  const std::string& UnpackedFolder() const { return unpacked_; }
  // True for a path on the private drive D: that a folder of scripts is given.
  bool OnPrivateDrive(const std::string& hostPath) const;

  // Gives a private drive D: (of a script or a folder of scripts) a folder for the state file,
  // so a show played again in the same run resumes at the script it was playing. The folder
  // goes with the private drive at the end.
  void KeepStateWhilePlaying();

 private:
  bool PrepareNamed(const ShowSettings& settings, std::string* error);
  // A folder of the show (the one named, or an unpacked archive) as drives.
  bool MapFolder(const std::string& folder, const std::string& shown, bool lookThrough, std::string* error);
  // The scripts of a host folder as S:, listed by `list` on a private D:.
  bool MapScripts(const std::string& folder, const std::string& list, std::string* error);
  bool PrivateFolder(const char* name, std::string* folder, std::string* error);
  // Messages name the host folder or file `hostPrefix`, and what is below it, as `shown`
  // (with `below`, followed by the path below it).
  void NameAs(const std::string& hostPrefix, const std::string& shown, bool below = false);
  struct ShownAs {
    std::string prefix, shown;
    bool below;
  };
  const ShownAs* Find(const std::string& hostPath) const;

  TempFolder temp_;  // a show's private drives and unpacked files, removed at the end
  ShowDrives drives_;
  std::string program_;
  ShowKind kind_ = ShowKind::kScript;
  std::string privateDrive_;
  std::string unpacked_;
  std::vector<std::string> warnings_;
  std::vector<ShownAs> shownAs_;  // most particular first
  int failureStatus_ = 2;
};

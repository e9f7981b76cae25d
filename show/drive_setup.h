// The drives of a run: --root and --drive, or the drives of a show given from the host (a
// script, a folder, an archive, pictures), and the program's folder as the current one.
#pragma once
#include <string>

#include "frontend/options.h"
#include "show/temp_folder.h"

class RunDrives {
 public:
  // Maps the drives the options name and makes the program's folder current. *program is the
  // program's path in CP932 as the player takes it. False with a one-line reason; then
  // FailureStatus() is the exit status: 2 for the command line, 1 for a show that cannot be
  // made ready (an archive refused, a picture the player does not read, no script to play).
  bool Map(const Options& options, std::string* program, std::string* error);
  int FailureStatus() const { return failureStatus_; }
  // Gives a private drive D: (of a script or a folder of scripts) a folder for the state file,
  // so a show played again in the same run resumes at the script it was playing. The folder
  // goes with the private drive at the end.
  void KeepStateWhilePlaying();

 private:
  bool MapShow(const Options& options, std::string* error);
  // A folder: a copy of a device's drives as the root, or a folder of scripts. Messages name
  // the show as `shown`.
  bool MapFolder(const std::string& folder, const std::string& shown, std::string* error);
  // The scripts of a host folder as drive S:, and a private drive D: whose
  // DATA\FLIPSHOW\FLIPSHOW.TXT holds `list`; S:\ becomes the current folder.
  bool MapScripts(const std::string& folder, const std::string& list, std::string* error);
  // A sub-folder of the private temporary folder, made new.
  bool PrivateFolder(const char* name, std::string* folder, std::string* error);

  TempFolder temp_;  // a show's private drives and unpacked files, removed at the end
  int failureStatus_ = 2;
};

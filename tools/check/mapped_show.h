// A show made ready the way a play run makes it (a copy of a device's drives, a folder of
// scripts, a script, an archive unpacked), and the checker's set-up of the drives it plays from.
#pragma once
#include <string>

#include "show/drive_setup.h"
#include "tools/check/show_checker.h"

class MappedShow {
 public:
  // False with a one-line reason; status() is then 2 for something that is no show, 1 for a
  // show that cannot be made ready.
  bool Map(const std::string& show, std::string* error);
  int status() const { return status_; }
  const ShowSetup& setup() const { return setup_; }
  // The folder the show's files are in: the root of its drives, or the folder of scripts.
  const std::string& base() const { return base_; }
  // The show is a folder of scripts (drive S:), its list made on a private drive.
  bool scripts() const { return scripts_; }

 private:
  RunDrives drives_;  // keeps an unpacked archive while this lives
  ShowSetup setup_;
  std::string base_;
  bool scripts_ = false;
  int status_ = 2;
};

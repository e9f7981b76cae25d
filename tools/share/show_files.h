// The files a show uses, found by reading it as the player would: the show made ready as a play
// run makes it (a copy of a device's drives, a folder of scripts, a script, an archive), then
// read by the checker, which reports its problems on the way.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "show/show.h"
#include "tools/check/report.h"

struct ShowFile {
  std::string name;  // the name in a pack: '/' between folders, a folder ends in '/'
  std::string host;  // the host path ("" for a folder)
  std::string why;   // what the show uses it for, in words
};

class ShowFiles {
 public:
  // Makes `show` ready and reads it. False with a one-line reason (then status() is 2 for
  // something that is no show, 1 for a show that cannot be made ready).
  bool Read(const std::string& show, std::string* error);
  int status() const { return show_ != nullptr ? show_->FailureStatus() : 2; }
  // The checker's findings, errors among them.
  const Report& report() const { return report_; }
  // In a fixed order (by name, bytes compared).
  const std::vector<ShowFile>& files() const { return files_; }

 private:
  std::unique_ptr<Show> show_;  // keeps an unpacked archive until the next Read
  Report report_;
  std::vector<ShowFile> files_;
};

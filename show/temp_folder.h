// A private folder in the system's temporary folder ($TMPDIR, else /tmp) for the files a run
// makes for itself: a list file, an unpacked archive, a slideshow. It goes, with everything in
// it, when this object does, and also when the process ends any other way (a signal, even
// SIGKILL): a watcher process waits for the program's end and removes it then.
#pragma once
#include <filesystem>
#include <string>

class TempFolder {
 public:
  TempFolder() = default;
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Makes the folder (once). False with a one-line reason.
  bool Make(std::string* error);
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  int watcher_ = -1;  // the pipe the watcher reads: it sees the end of the file at our end
};

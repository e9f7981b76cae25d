// A private folder in the system's temporary folder ($TMPDIR, else /tmp) for the files a run
// makes for itself: a list file, an unpacked archive, a slideshow. It goes, with everything in
// it, when this object does, and also when the process ends any other way (a signal, even
// SIGKILL): a watcher process waits for the program's end and removes it then.
#pragma once
#include <filesystem>
#include <string>

// The watcher: a process of its own that outlives the program and, once the program has ended
// however it ended, removes every path it was given (a folder with everything in it). A path
// already gone by then is left as it is.
class EndWatcher {
 public:
  EndWatcher() = default;
  ~EndWatcher();
  EndWatcher(const EndWatcher&) = delete;
  EndWatcher& operator=(const EndWatcher&) = delete;

  // Starts the watcher (once); false when no process could be started.
  bool Start();
  // One more path to remove at the end; false when there is no watcher.
  bool Add(const std::string& path);
  // A path added before that is no longer to be removed.
  bool Drop(const std::string& path);

 private:
  bool Send(const std::string& message);
  int pipe_ = -1;  // the stream the watcher reads: it sees its end at the program's end
};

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
  EndWatcher watcher_;
};

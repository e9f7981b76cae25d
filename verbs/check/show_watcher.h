// Tells when a file of a show changes on disk, so a window can start the show again. The
// host's change notification is behind this one unit.
#pragma once
#include <map>
#include <set>
#include <string>

class ShowWatcher {
 public:
  ShowWatcher();
  ~ShowWatcher();
  ShowWatcher(const ShowWatcher&) = delete;
  ShowWatcher& operator=(const ShowWatcher&) = delete;

  // Watches these host files. Their folders are watched, so that a file an editor replaces
  // (written beside it, then renamed over it) is seen as well. False when nothing can be
  // watched.
  bool Watch(const std::set<std::string>& hostFiles);
  // Waits up to `timeoutMs` (0: just looks) for a change. True when one of the files was
  // written, made, renamed or removed since the last call; *which names it.
  bool Changed(int timeoutMs, std::string* which = nullptr);
  // A descriptor that becomes readable on a change, for an event loop of its own.
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::map<int, std::string> folders_;  // watch descriptor to folder
  std::set<std::string> files_;
};

// Every host file a show reads (list, scripts, pictures, hotspot files), found by reading
// it as `flipshow check` does with these play arguments; empty for a bad setup.
struct ShowSetup;
std::set<std::string> ShowFiles(const ShowSetup& setup);

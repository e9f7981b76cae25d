#include "verbs/check/show_watcher.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "verbs/check/report.h"
#include "verbs/check/show_checker.h"

ShowWatcher::ShowWatcher() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

ShowWatcher::~ShowWatcher() {
  if (fd_ >= 0) close(fd_);
}

bool ShowWatcher::Watch(const std::set<std::string>& hostFiles) {
  if (fd_ < 0) return false;
  constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB;
  for (const std::string& file : hostFiles) {
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos) continue;
    const std::string folder = slash == 0 ? "/" : file.substr(0, slash);
    const int wd = inotify_add_watch(fd_, folder.c_str(), kEvents);
    if (wd < 0) continue;
    folders_[wd] = folder;
    files_.insert(file);
  }
  return !folders_.empty();
}

bool ShowWatcher::Changed(int timeoutMs, std::string* which) {
  if (fd_ < 0) return false;
  bool changed = false;
  pollfd ready{fd_, POLLIN, 0};
  int wait = timeoutMs;
  while (poll(&ready, 1, wait) > 0) {
    alignas(inotify_event) char buffer[4096];
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      const auto folder = folders_.find(event->wd);
      if (folder == folders_.end() || event->len == 0) continue;
      const std::string path = (folder->second == "/" ? "" : folder->second) + "/" + event->name;
      if (files_.count(path) == 0) continue;
      if (which != nullptr && !changed) *which = path;
      changed = true;
    }
    if (changed) wait = 0;  // take what else has come, without waiting again
  }
  return changed;
}

std::set<std::string> ShowFiles(const ShowSetup& setup) {
  Report ignored;
  ShowChecker checker(&ignored, PictureSource::kLoad);
  checker.CheckShow(setup);
  return checker.files();
}

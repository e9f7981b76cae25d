#include "program/show_watch.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "platform/dos/drives.h"

namespace fs = std::filesystem;

namespace {

// How often a wait looks at the show's files: an edit shows within this time.
constexpr uint32_t kLookEveryMs = 250;

}  // namespace

bool WatchingBackend::WatchShow(const char* statePath) {
  std::string state;
  DosResolvePath(statePath, DosPathUse::kCreate, &state);
  std::set<std::string> files;
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    const std::string folder = DosDriveFolder(drive);
    if (folder.empty()) continue;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      const std::string path = fs::weakly_canonical(it->path(), ec).string();
      if (path != state) files.insert(path);
    }
  }
  watcher_ = std::make_unique<ShowWatcher>();
  changed_ = false;
  closeSent_ = false;
  return watcher_->Watch(files);
}

void WatchingBackend::WaitForInput(uint32_t deadline) {
  for (;;) {
    const uint32_t now = inner_->Now();
    const uint32_t until = std::min(deadline, now + kLookEveryMs);
    inner_->WaitForInput(until);
    if (!changed_ && watcher_ != nullptr && watcher_->Changed(0, &changedFile_)) {
      changed_ = true;
      return;
    }
    // An early return means input may have come; the deadline ends the wait as well.
    const uint32_t later = inner_->Now();
    if (later < until || later >= deadline) return;
  }
}

bool WatchingBackend::PollInput(HostInput* input) {
  if (changed_ && !closeSent_) {
    closeSent_ = true;
    std::fprintf(stderr, "flipshow: %s changed: playing the show again\n", changedFile_.c_str());
    *input = HostInput{};
    input->kind = HostInput::Kind::kClose;
    return true;
  }
  return inner_->PollInput(input);
}

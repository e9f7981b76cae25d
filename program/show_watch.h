// --watch: a window run starts its show again when a file of the show changes on disk, so an
// author sees an edit at once. The backend of the run is wrapped: a change closes the window
// the way its close button does (the player saves its state), and the run plays again.
#pragma once
#include <memory>
#include <string>

#include "platform/backend.h"
#include "verbs/check/show_watcher.h"

class WatchingBackend : public ForwardingBackend {
 public:
  explicit WatchingBackend(Backend* inner) : ForwardingBackend(inner) {}

  // Watches every file on the mapped drives except the player's state file at `statePath` (a
  // DOS path); called before each play. False when nothing can be watched.
  bool WatchShow(const char* statePath);
  // True when the last play ended because a file changed.
  bool restartAsked() const { return closeSent_; }

  void WaitForInput(uint32_t deadline) override;
  bool PollInput(HostInput* input) override;

 private:
  std::unique_ptr<ShowWatcher> watcher_;
  std::string changedFile_;
  bool changed_ = false;
  bool closeSent_ = false;
};

#include "show/temp_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

namespace fs = std::filesystem;

// The watcher, in a process of its own (a grandchild, so that nobody needs to wait for it, in
// a session of its own, deaf to the signals that end the program): it waits for the end of the
// pipe, which comes when the program is gone, removes the folder and ends.
[[noreturn]] void Watch(int pipeEnd, const fs::path& folder) {
  setsid();
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) std::signal(sig, SIG_IGN);
  const int quiet = open("/dev/null", O_RDWR | O_CLOEXEC);
  for (int fd = 0; fd <= 2; ++fd) {
    if (quiet >= 0) dup2(quiet, fd);
  }
  if (pipeEnd != 3) {
    dup2(pipeEnd, 3);
    pipeEnd = 3;
  }
  close_range(4, ~0u, 0);
  char byte;
  for (;;) {
    const ssize_t n = read(pipeEnd, &byte, 1);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  _exit(0);
}

}  // namespace

TempFolder::~TempFolder() {
  std::error_code ec;
  if (!path_.empty()) fs::remove_all(path_, ec);
  if (watcher_ >= 0) close(watcher_);
}

bool TempFolder::Make(std::string* error) {
  if (!path_.empty()) return true;
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  std::string pattern = (base / "flipshow-XXXXXX").string();
  if (ec || mkdtemp(pattern.data()) == nullptr) {
    *error = "cannot make a temporary folder in " + base.string();
    return false;
  }
  path_ = pattern;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return true;  // no watcher: the folder still goes at a normal end
  const pid_t child = fork();
  if (child == 0) {
    close(ends[1]);
    if (fork() == 0) Watch(ends[0], path_);
    _exit(0);
  }
  close(ends[0]);
  if (child > 0) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    watcher_ = ends[1];
  } else {
    close(ends[1]);
  }
  return true;
}

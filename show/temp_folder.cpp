#include "show/temp_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <csignal>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr char kDropMark = '\x01';  // no path starts with it

// The watcher, in a process of its own (a grandchild, so that nobody needs to wait for it, in
// a session of its own, deaf to the signals that end the program): it reads the paths it is
// given, each ended by a zero byte (one that starts with kDropMark takes a path back), up to the
// end of the stream, which comes when the program is gone; then it removes them and ends.
[[noreturn]] void Watch(int pipeEnd) {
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
  std::string paths;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(pipeEnd, buffer, sizeof buffer);
    if (n > 0) {
      paths.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n == 0 || errno != EINTR) break;
  }
  std::vector<std::string> removed;
  for (size_t at = 0, end; (end = paths.find('\0', at)) != std::string::npos; at = end + 1) {
    if (end == at) continue;
    std::string path = paths.substr(at, end - at);
    if (path[0] == kDropMark) {
      const auto dropped = std::find(removed.rbegin(), removed.rend(), path.substr(1));
      if (dropped != removed.rend()) removed.erase(std::next(dropped).base());
    } else {
      removed.push_back(std::move(path));
    }
  }
  std::error_code ec;
  for (const std::string& path : removed) fs::remove_all(path, ec);
  _exit(0);
}

}  // namespace

EndWatcher::~EndWatcher() {
  if (pipe_ >= 0) close(pipe_);
}

bool EndWatcher::Start() {
  if (pipe_ >= 0) return true;
  // A socket pair rather than a pipe: a write to a watcher that has gone raises no SIGPIPE.
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    close(ends[1]);
    if (fork() == 0) Watch(ends[0]);
    _exit(0);
  }
  close(ends[0]);
  if (child < 0) {
    close(ends[1]);
    return false;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  pipe_ = ends[1];
  return true;
}

bool EndWatcher::Add(const std::string& path) { return Send(path + '\0'); }

bool EndWatcher::Drop(const std::string& path) { return Send(kDropMark + path + '\0'); }

bool EndWatcher::Send(const std::string& message) {
  if (pipe_ < 0) return false;
  for (size_t at = 0; at < message.size();) {
    const ssize_t n = send(pipe_, message.data() + at, message.size() - at, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  if (!path_.empty()) fs::remove_all(path_, ec);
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
  // Without a watcher the folder still goes at a normal end.
  if (watcher_.Start()) watcher_.Add(path_.string());
  return true;
}

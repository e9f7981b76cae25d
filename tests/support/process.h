// Programs started by the end-to-end tests with an environment of their own, waited for with a
// time limit, and stopped.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

// An environment variable set (or unset) for one test and put back after it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Starts a program with the environment of the test, the variables in `set` set (to nullopt:
// unset), in the folder `folder` ("" for the test's own); its output goes to `log`. The
// process id, or -1.
pid_t Spawn(const std::vector<std::string>& args, const std::map<std::string, std::optional<std::string>>& set,
            const std::string& log, const std::string& folder = "");

// Waits up to `limit` for a child to end; its exit status (128 + the signal when one ended it),
// or -1 when it did not end.
int WaitFor(pid_t pid, std::chrono::milliseconds limit);

// Kills a child and waits for it.
void Stop(pid_t pid);

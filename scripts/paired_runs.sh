# Paired whole-process timing for the scripts/measure_*.sh scripts, sourced by them with $work (a
# scratch folder) and $rounds set. Rounds interleave two commands A and B (A B, then B A, so
# neither always goes first); the medians of their columns are what the scripts report.

# The timer: runs a command with its output to /dev/null and prints its wall time in ms (from
# just before the spawn to the reaped exit), its peak resident memory in KiB and its processor
# time in ms (user and system, of the process and any threads it ran).
cat >"$work/timer.c" <<'EOF'
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
extern char** environ;
static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
int main(int argc, char** argv) {
  if (argc < 2) return 1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const double start = Now();
  pid_t pid;
  if (posix_spawn(&pid, argv[1], &actions, NULL, argv + 1, environ) != 0) return 1;
  int status;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  const double cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  printf("%.4f %ld %.4f\n", Now() - start, usage.ru_maxrss, cpu);
  return 0;
}
EOF
cc -O2 -o "$work/timer" "$work/timer.c"

# Runs A and B interleaved for $rounds rounds, after three of each to warm up; prints "A B"
# lines of the chosen column: 1 wall time, 2 memory, 3 processor time.
pair() {  # column, then A's command, "--", B's command
  local column=$1 i ta tb
  shift
  local a=() b=()
  while [ "$1" != "--" ]; do a+=("$1"); shift; done
  shift
  b=("$@")
  for _ in 1 2 3; do "$work/timer" "${a[@]}" >/dev/null; "$work/timer" "${b[@]}" >/dev/null; done
  for ((i = 0; i < rounds; i++)); do
    # $before, when set, runs before each run of A, untimed.
    if ((i % 2 == 0)); then
      ${before:-true}; ta=$("$work/timer" "${a[@]}"); tb=$("$work/timer" "${b[@]}")
    else
      tb=$("$work/timer" "${b[@]}"); ${before:-true}; ta=$("$work/timer" "${a[@]}")
    fi
    echo "$(echo "$ta" | cut -d' ' -f"$column") $(echo "$tb" | cut -d' ' -f"$column")"
  done
}

median() {  # column of "A B" lines on stdin
  sort -g -k"$1" | awk -v c="$1" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'
}

machine() {  # the processor as the system names it, and the cores this process may use
  local model
  model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
  echo "${model:-unknown processor}, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
}

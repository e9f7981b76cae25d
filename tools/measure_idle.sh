#!/usr/bin/env bash
# Processor time of the desktop player while a show waits for Enter: starts a virtual X
# display, plays a one-line show ("-c 2" then "-k") in a window, and reads the player's
# utime + stime from /proc over SECONDS (default 10).
#   tools/measure_idle.sh [FLIPSHOW_BINARY] [SECONDS]
# FLIPSHOW_IDLE_ARGS replaces the player options "--mute --battery 4"; for example, with a
# sound device that writes to a file: SDL_AUDIODRIVER=disk FLIPSHOW_IDLE_ARGS="--battery 4".
set -euo pipefail
binary=${1:-build/flipshow}
seconds=${2:-10}
work=$(mktemp -d)
xvfb_pid=""
player_pid=""
cleanup() {
  if [ -n "$player_pid" ]; then kill "$player_pid" 2>/dev/null || true; wait "$player_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

printf -- '-c 2\r\n-k\r\n' >"$work/IDLE.TXT"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(head -1 "$work/display")"

DISPLAY=$display "$binary" "$work/IDLE.TXT" ${FLIPSHOW_IDLE_ARGS:---mute --battery 4} &
player_pid=$!
sleep 2  # start-up, the title screen and the first steps; then it waits for Enter

ticks() { awk '{print $14 + $15}' "/proc/$player_pid/stat"; }
# Wake-ups of every thread of the player (the sound device's own thread included).
wakes() { cat /proc/"$player_pid"/task/*/status | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n}'; }
hz=$(getconf CLK_TCK)
t0=$(ticks); w0=$(wakes)
sleep "$seconds"
t1=$(ticks); w1=$(wakes)
awk -v t="$((t1 - t0))" -v hz="$hz" -v s="$seconds" -v w="$((w1 - w0))" \
  'BEGIN { printf "processor time while waiting for Enter: %.2f %% of one core over %d s (%d wake-ups a second)\n", 100 * t / hz / s, s, w / s }'

#!/usr/bin/env bash
# What the desktop player costs while a show waits for Enter, as a user runs it: starts a
# virtual X display and plays, in a window with no options,
#   - a one-line show ("-c 2" then "-k"),
#   - the same show with the battery indicator shown ("-a" before the "-k"),
#   - the bundled demo (--demo, from a fresh copy), at its first wait for Enter,
# and over SECONDS (default 10) reads the processor time and the wake-ups (voluntary context
# switches) of every thread of the player, the sound device's own thread included.
#   scripts/measure_idle.sh [FLIPSHOW_BINARY] [SECONDS]
# FLIPSHOW_IDLE_ARGS adds player options to every case, for example "--battery 4" or "--mute".
set -euo pipefail
binary=${1:-build/flipshow}
seconds=${2:-10}
work=$(mktemp -d)
xvfb_pid=""
player_pid=""
stop_player() {
  if [ -n "$player_pid" ]; then kill "$player_pid" 2>/dev/null || true; wait "$player_pid" 2>/dev/null || true; fi
  player_pid=""
}
cleanup() {
  stop_player
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/paired_runs.sh"  # for `machine`

printf -- '-c 2\r\n-k\r\n' >"$work/IDLE.TXT"
printf -- '-c 2\r\n-a\r\n-k\r\n' >"$work/BATTERY.TXT"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(head -1 "$work/display")"

# Processor time in nanoseconds and wake-ups, summed over the player's threads.
runtime() { cat /proc/"$player_pid"/task/*/schedstat 2>/dev/null | awk '{n += $1} END {printf "%d\n", n}'; }
wakes() { cat /proc/"$player_pid"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n}'; }

# measure NAME ARGS...: plays, lets start-up and the first steps pass, then measures.
measure() {
  local name=$1
  shift
  # shellcheck disable=SC2086
  DISPLAY=$display XDG_DATA_HOME="$work/data" "$binary" "$@" ${FLIPSHOW_IDLE_ARGS:-} >/dev/null 2>&1 &
  player_pid=$!
  sleep 3
  if ! kill -0 "$player_pid" 2>/dev/null; then
    echo "$name: the player did not keep running" >&2
    exit 1
  fi
  local t0 w0 t1 w1 threads
  t0=$(runtime); w0=$(wakes)
  sleep "$seconds"
  t1=$(runtime); w1=$(wakes)
  threads=$(ls /proc/"$player_pid"/task | wc -l)
  stop_player
  awk -v n="$name" -v t="$((t1 - t0))" -v s="$seconds" -v w="$((w1 - w0))" -v th="$threads" \
    'BEGIN { printf "%-44s %6.3f %% of one core, %6.1f wake-ups a second (%d threads, %d s)\n", n ":", 100 * t / 1e9 / s, w / s, th, s }'
}

echo "machine: $(machine)"
measure "waiting for Enter" "$work/IDLE.TXT"
measure "waiting for Enter, battery shown (-a)" "$work/BATTERY.TXT"
measure "the demo at its first wait for Enter" --demo

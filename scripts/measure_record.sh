#!/usr/bin/env bash
# Whole-process figures of --record, each against a baseline timed in the same run: rounds
# interleave the two (scripts/paired_runs.sh), and the medians are reported with their ratio.
#   1. the demo's tour (F1) recorded with --auto-enter 2000     against the same run unrecorded,
#      and the milliseconds per frame written
#   2. the size of the GIF of a show that waits on still pictures: the same pictures shown 2 s
#      and 200 s each, and twice as many pictures
#   scripts/measure_record.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
build=$(realpath "${1:-build}")
rounds=${2:-51}
binary=$build/flipshow
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "$0")/paired_runs.sh"

# The demo's drives, copied: every run writes its state file.
cp -r "$build/demo-drives" "$work/drives"
tour=("$binary" --root "$work/drives" --keys F1 --auto-enter 2000)

# Frames and bytes of a GIF, and its total delay in ms, as ImageMagick reads it.
frames() { identify "$1" | wc -l; }
delays() { identify -format '%T\n' "$1" | awk '{ s += $1 } END { print s * 10 }'; }

echo "machine: $(machine)"
echo "flipshow: $binary"
"${tour[@]}" --record "$work/tour.gif" --quiet
n=$(frames "$work/tour.gif")
pair 1 "${tour[@]}" --record "$work/tour.gif" -- "${tour[@]}" --headless >"$work/tour.txt"
a=$(median 1 <"$work/tour.txt"); b=$(median 2 <"$work/tour.txt")
awk -v a="$a" -v b="$b" -v n="$n" -v r="$rounds" -v s="$(stat -c %s "$work/tour.gif")" -v d="$(delays "$work/tour.gif")" \
  'BEGIN { printf "1. the demo tour recorded, --auto-enter 2000 (medians of %d interleaved runs)\n", r
           printf "  %-40s %10.3f ms\n  %-40s %10.3f ms\n  ratio %.2f x\n", "recorded into a GIF", a, "the same run, not recorded", b, a / b
           printf "  %d frames, %d bytes, %d ms of show: %.3f ms a frame written, %.3f ms a frame for the recording alone\n",
                  n, s, d, a / n, (a - b) / n }'

# A show that waits on still pictures: each of the demo's still pictures once, or twice over.
pictures=(KEYS.BMP LAND.BMP TOWER.BMP TITLE.MGB CASTLE.BMP PARK.BMP STATION.BMP HARBOUR.BMP)
mkdir -p "$work/still/A" "$work/still/D/DATA/FLIPSHOW"
cp "$work/drives/A/SHOWS/PIC/"* "$work/still/A/"
printf 'A:\\STILL.TXT\r\n' >"$work/still/D/DATA/FLIPSHOW/FLIPSHOW.TXT"
echo "2. the GIF of a show waiting on still pictures"
printf '  %-10s %-12s %8s %10s %12s\n' pictures "shown each" frames bytes "show in ms"
for times in 1 2; do
  : >"$work/still/A/STILL.TXT"
  for ((k = 0; k < times; k++)); do
    for p in "${pictures[@]}"; do printf '%s\r\n-k\r\n' "$p" >>"$work/still/A/STILL.TXT"; done
  done
  for wait in 2000 200000; do
    "$binary" --root "$work/still" --auto-enter "$wait" --record "$work/still.gif" --quiet
    printf '  %-10d %-12s %8d %10d %12d\n' $((times * ${#pictures[@]})) "$((wait / 1000)) s" \
      "$(frames "$work/still.gif")" "$(stat -c %s "$work/still.gif")" "$(delays "$work/still.gif")"
  done
done

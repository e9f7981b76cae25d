#!/usr/bin/env bash
# Whole-process start-up figures of the headless player, each against a baseline process timed
# in the same run: rounds interleave the two (A B, then B A, so neither always goes first), and
# the medians are reported with their ratio.
#   1. an empty headless show (a root with no drives)      against a trivial C program
#   2. a 4096 x 1008 24-bit BMP shown headless              against `cat FILE > /dev/null`, and
#      in processor time against the empty headless show of (1)
#   3. the peak resident memory of the empty headless show (and of the trivial program)
#   4. process start to the picture of (2) in screen memory, at most: the whole run of the same
#      show closed at virtual time 2 ms, just after the picture was drawn (checked against the
#      screen of the full run), exit included; and that time less the trivial program's
#   5. the picture of (2) shown headless                    against ImageMagick's convert of the
#      same file to 2-bit gray (`convert IN -colorspace Gray -depth 2 gray:OUT`, its default
#      threads), in processor time, when it is installed (CONVERT names another)
#   6. a show that changes the screen 1,000 times (fills of white and black, a tenth of a second
#      apart) with --frames, each run into an empty folder, against the same run without
#   scripts/measure_startup.sh [FLIPSHOW_BINARY] [ROUNDS] [ROUNDS_OF_5_AND_6]
set -euo pipefail
binary=$(realpath "${1:-build/flipshow}")
rounds=${2:-201}
heavy=${3:-51}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "$0")/paired_runs.sh"
printf 'int main(void) { return 0; }\n' >"$work/trivial.c"
cc -O2 -o "$work/trivial" "$work/trivial.c"

# The shows: an empty root, and one script showing the big picture and waiting for Enter.
mkdir -p "$work/empty" "$work/root/A" "$work/root/D/DATA/FLIPSHOW"
printf 'A:\\SHOW.TXT\r\n' >"$work/root/D/DATA/FLIPSHOW/FLIPSHOW.TXT"
printf 'PIC.BMP\r\n-k\r\n' >"$work/root/A/SHOW.TXT"
picture=$work/root/A/PIC.BMP
# BMP header: file size 54 + 4096 * 3 * 1008, pixels at 54; 4096 x 1008, 1 plane, 24 bits.
printf 'BM\x36\x00\xbd\x00\x00\x00\x00\x00\x36\x00\x00\x00' >"$picture"
printf '\x28\x00\x00\x00\x00\x10\x00\x00\xf0\x03\x00\x00\x01\x00\x18\x00' >>"$picture"
printf '\x00\x00\x00\x00\x00\x00\xbd\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' >>"$picture"
head -c $((4096 * 3 * 1008)) /dev/urandom >>"$picture"

# The changing show: 500 rounds of a white and a black screen, 1,001 frames with the first.
mkdir -p "$work/frames-root/A" "$work/frames-root/D/DATA/FLIPSHOW"
printf 'A:\\FILLS.TXT\r\n' >"$work/frames-root/D/DATA/FLIPSHOW/FLIPSHOW.TXT"
for _ in $(seq 500); do printf -- '-c 0\r\n-1\r\n-c 3\r\n-1\r\n'; done >"$work/frames-root/A/FILLS.TXT"
fills=("$binary" --headless --root "$work/frames-root" --until 102000)
empty_frames() { rm -rf "$work/frames"; mkdir "$work/frames"; }
empty_frames
"${fills[@]}" --frames "$work/frames"
count=$(find "$work/frames" -name '*.png' | wc -l)
[ "$count" -ge 1000 ] || { echo "the changing show made $count frames" >&2; exit 1; }

empty=("$binary" --headless --root "$work/empty")
show=("$binary" --headless --root "$work/root")
"${show[@]}" --dump-screen "$work/full.bin"
"${show[@]}" --until 2 --dump-screen "$work/early.bin"
cmp -s "$work/full.bin" "$work/early.bin" || { echo "the picture was not drawn by 2 ms" >&2; exit 1; }

report() {  # title, A name, B name, unit, file of "A B" lines
  local a b
  a=$(median 1 <"$5"); b=$(median 2 <"$5")
  awk -v t="$1" -v an="$2" -v bn="$3" -v u="$4" -v a="$a" -v b="$b" -v n="$rounds" \
    'BEGIN { printf "%s (medians of %d interleaved runs)\n  %-34s %10.3f %s\n  %-34s %10.3f %s\n  ratio %.2f x\n", t, n, an, a, u, bn, b, u, a / b }'
}

echo "flipshow: $binary"
echo "machine: $(machine)"
pair 1 "${empty[@]}" -- "$work/trivial" >"$work/empty.txt"
report "1. empty headless show against a trivial C program" "flipshow --headless, empty root" "trivial C program" ms "$work/empty.txt"
pair 1 "${show[@]}" -- /bin/cat "$picture" >"$work/picture.txt"
report "2. a 4096 x 1008 24-bit BMP shown headless against cat" "flipshow --headless, the picture" "cat FILE > /dev/null" ms "$work/picture.txt"
pair 3 "${show[@]}" -- "${empty[@]}" >"$work/picture-cpu.txt"
report "2b. the picture of (2) shown headless against the empty show, processor time" \
  "flipshow --headless, the picture" "flipshow --headless, empty root" ms "$work/picture-cpu.txt"
pair 2 "${empty[@]}" -- "$work/trivial" >"$work/memory.txt"
report "3. peak resident memory" "flipshow --headless, empty root" "trivial C program" KiB "$work/memory.txt"
pair 1 "${show[@]}" --until 2 -- "$work/trivial" >"$work/first.txt"
report "4. start to the picture in screen memory, at most (run closed at 2 ms)" "flipshow --headless --until 2" "trivial C program" ms "$work/first.txt"
awk -v a="$(median 1 <"$work/first.txt")" -v b="$(median 2 <"$work/first.txt")" \
  'BEGIN { printf "  less the trivial program          %10.3f ms\n", a - b }'

convert=${CONVERT:-$(command -v convert-im6.q16 || command -v convert || true)}
if [ -n "$convert" ]; then
  rounds=$heavy pair 3 "$convert" "$picture" -colorspace Gray -depth 2 "gray:$work/picture.gray" -- "${show[@]}" \
    >"$work/convert.txt"
  rounds=$heavy report "5. ImageMagick's convert of the picture of (2) against showing it headless, processor time" \
    "convert IN -colorspace Gray -depth 2" "flipshow --headless, the picture" ms "$work/convert.txt"
else
  echo "5. skipped: no ImageMagick convert (apt-get install imagemagick, or CONVERT=...)"
fi
before=empty_frames rounds=$heavy pair 1 "${fills[@]}" --frames "$work/frames" -- "${fills[@]}" >"$work/frames.txt"
rounds=$heavy report "6. 1,000 changes of the screen written with --frames against the same run without" \
  "flipshow --headless --frames DIR" "flipshow --headless" ms "$work/frames.txt"

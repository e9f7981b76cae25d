#!/usr/bin/env bash
# Runs every fuzz target, all at once, one process each:
#   fuzz/run.sh BIN_DIR SECONDS
# first over the inputs that once made it fail (fuzz/regressions/<target>/), then for SECONDS
# on a private copy of its seed corpus (fuzz/corpus/<target>/; the tree is never written).
# Prints each target's executions and coverage. Exits non-zero when any target found a crash,
# a leak or a timeout; the input that did it is kept in BIN_DIR/findings/<target>/.
set -euo pipefail
bin=$(cd "$1" && pwd)
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
targets=(picture resource_library show launch_files dos_path skip archive web_zip)

base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
work=$(mktemp -d "$base/flipshow-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT

for t in "${targets[@]}"; do
  mkdir -p "$work/$t/corpus" "$work/$t/tmp" "$bin/findings/$t"
  cp "$here/corpus/$t"/* "$work/$t/corpus/"
  (
    export TMPDIR="$work/$t/tmp" UBSAN_OPTIONS=print_stacktrace=1
    cd "$work/$t"
    replay=0
    fuzz=0
    regressions=("$here/regressions/$t"/*)
    if [ -e "${regressions[0]}" ]; then
      "$bin/fuzz_$t" "${regressions[@]}" >replay.log 2>&1 || replay=$?
    fi
    dict=()
    [ -f "$here/$t.dict" ] && dict=(-dict="$here/$t.dict")
    "$bin/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      "${dict[@]}" -artifact_prefix="$bin/findings/$t/" corpus >fuzz.log 2>&1 || fuzz=$?
    echo "$replay $fuzz" >status
  ) &
done
wait

failed=0
for t in "${targets[@]}"; do
  read -r replay fuzz <"$work/$t/status"
  runs=$(grep -a '^stat::number_of_executed_units' "$work/$t/fuzz.log" | awk '{print $2}' || true)
  line=$(grep -a -E '^#[0-9]+[[:space:]]+(DONE|INITED|NEW|REDUCE|pulse)' "$work/$t/fuzz.log" | tail -1 |
    sed -E 's/^#[0-9]+[[:space:]]+[A-Z]+[[:space:]]+//; s/[[:space:]]+/ /g' || true)
  printf '%-17s %s executions; %s\n' "$t" "${runs:-?}" "${line:-no coverage line}"
  if [ "$replay" -ne 0 ]; then
    failed=1
    echo "  a saved reproducer in fuzz/regressions/$t fails again (status $replay):"
    grep -a -E 'Running:|ERROR|SUMMARY|runtime error|property does not hold' "$work/$t/replay.log" | sed 's/^/    /' | head -20
  fi
  if [ "$fuzz" -ne 0 ]; then
    failed=1
    echo "  found a failure (status $fuzz); the input is in $bin/findings/$t/:"
    grep -a -E -A6 'ERROR|runtime error|property does not hold' "$work/$t/fuzz.log" | sed 's/^/    /' | head -16
  fi
done
exit "$failed"

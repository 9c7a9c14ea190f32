#!/bin/bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for the given seconds:
#   tests/fuzz/run_fuzzers.sh SECONDS [TARGET...]
# Each target grows its corpus in build-fuzz/corpus/<target>, seeded from
# tests/fuzz/corpus/<target>; anything found lands in build-fuzz/findings/<target>. Prints the
# executions each target reached and what it found; fails when anything was found.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:?usage: run_fuzzers.sh SECONDS [TARGET...]}
shift
scripts/install-deps clang libclang-rt-14-dev
build=build-fuzz
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DSKAMP_FUZZ=ON -DSKAMP_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if (($#)); then
  targets=("$@")
else
  targets=()
  for src in tests/fuzz/*_fuzz.cc; do targets+=("$(basename "$src" .cc)"); done
fi
cmake --build "$build" -j2 --target "${targets[@]}"

# Leaks are findings too; a slow input (over 10 s) is reported as a hang.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
summary=()
found=0
for t in "${targets[@]}"; do
  corpus=$build/corpus/$t findings=$build/findings/$t
  mkdir -p "$corpus" "$findings"
  seeds=()
  [[ -d tests/fuzz/corpus/$t ]] && seeds=("tests/fuzz/corpus/$t")
  log=$build/$t.log
  echo "== $t: ${seconds}s"
  status=0
  "$build/tests/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  units=$(find "$corpus" -type f | wc -l)
  if ((status != 0)); then
    found=1
    what=$(grep -m1 -E 'ERROR: |runtime error|deadly signal|^(open text|screen|score file|drop file|configuration|line input|charset line):' "$log" || true)
    unit=$(sed -n 's/.*Test unit written to //p' "$log" | tail -1)
    result="FOUND: ${what:-exit $status} ${unit:+-> $unit}"
    tail -40 "$log"
  else
    result="nothing found"
  fi
  summary+=("$(printf '%-20s %12s execs  %6s corpus  %s' "$t" "${execs:-?}" "$units" "$result")")
done
echo
printf '%s\n' "${summary[@]}"
exit "$found"

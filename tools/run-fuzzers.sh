#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 20) on a copy of its seed corpus.
# Prints executions, executions per second, coverage and findings per target; exits non-zero on any finding.
#   tools/run-fuzzers.sh [SECONDS] [TARGET...]
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true

build=build-fuzz
CC=clang CXX=clang++ cmake -S tests/fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build "$build" || exit 1

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in tests/fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
printf '%-24s %12s %10s %8s %s\n' target execs exec/s cov result
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
  cp -r "tests/fuzz/corpus/$t/." "$work/$t/corpus/" 2>/dev/null || true
  log="$work/$t/log"
  # A dictionary of the format's tokens and keys, where the target has one: keys are hard to guess, and where
  # Qt parses the JSON (not instrumented) coverage gives the fuzzer no lead towards well-formed documents.
  dict=()
  [ -f "tests/fuzz/dict/$t.dict" ] && dict=(-dict="tests/fuzz/dict/$t.dict")
  "$build/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${dict[@]}" \
    -artifact_prefix="$work/$t/artifacts/" "$work/$t/corpus" >"$log" 2>&1
  status=$?
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  rate=$(grep -o 'exec/s: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  cov=$(grep -o 'cov: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  if [ $status -eq 0 ]; then
    result=ok
  else
    result="FINDING (exit $status)"
    failed=1
    mkdir -p fuzz-findings && cp "$work/$t/artifacts/"* fuzz-findings/ 2>/dev/null
    grep -E 'ERROR|SUMMARY|property violated|runtime error' "$log" | head -5
  fi
  printf '%-24s %12s %10s %8s %s\n' "$t" "${execs:-?}" "${rate:-?}" "${cov:-?}" "$result"
done
[ $failed -eq 0 ] || echo "fuzzing found problems; inputs copied to fuzz-findings/" >&2
exit $failed

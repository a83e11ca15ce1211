#!/usr/bin/env bash
# Typing benchmark: 1000 characters into the receiver window, our XTest injector against xdotool, 20 runs each.
# Installs xdotool (for the comparison only) and builds the benchmark in build-bench.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v xdotool >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y --no-install-recommends xdotool; else sudo apt-get install -y xdotool; fi
fi
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DRIZOVO_BUILD_BENCH=ON >/dev/null
cmake --build build-bench --target bench_KeyInjector rizovo_x11_receiver
export RIZOVO_X11_RECEIVER="$PWD/build-bench/tests/harness/x11receiver/rizovo_x11_receiver"
./build-bench/bench/bench_KeyInjector --benchmark_repetitions="${RUNS:-20}" --benchmark_report_aggregates_only=false "$@"

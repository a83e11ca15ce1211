#!/usr/bin/env bash
# Wayland typing benchmark: 1000 characters into the receiver window on a headless sway, our virtual-keyboard
# injector against wtype, 20 runs each (RUNS), each counted for exactness. Installs sway and wtype when
# missing and builds the benchmark in build-bench.
set -euo pipefail
cd "$(dirname "$0")/.."
missing=()
for tool in sway wtype; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y --no-install-recommends "${missing[@]}"
  else sudo apt-get install -y --no-install-recommends "${missing[@]}"; fi
fi
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DRIZOVO_BUILD_BENCH=ON >/dev/null
cmake --build build-bench --target bench_WaylandTyping rizovo_x11_receiver -j "${JOBS:-2}"
export RIZOVO_X11_RECEIVER="$PWD/build-bench/tests/harness/x11receiver/rizovo_x11_receiver"
export RIZOVO_HARNESS_DIR="$PWD/tests/harness"
./build-bench/bench/bench_WaylandTyping --benchmark_repetitions="${RUNS:-20}" --benchmark_report_aggregates_only=false "$@"

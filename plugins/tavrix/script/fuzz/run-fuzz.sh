#!/usr/bin/env bash
# Builds the Quarbel fuzz target with clang's libFuzzer (ASan + UBSan) and runs it for a bounded
# time over a corpus seeded with our own scripts. Fails on any crash, leak, time-out, excess
# memory or sanitizer report: libFuzzer then exits non-zero and leaves the input in the work
# folder as crash-*, leak-*, timeout-* or oom-*.
#
# Usage: run-fuzz.sh <repository root> <work folder> [seconds, default 45]
set -euo pipefail
root=$(cd "$1" && pwd)
work=$2
seconds=${3:-45}
fuzz_dir=$root/plugins/tavrix/script/fuzz

compiler=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$compiler" ]; then
  echo "clang++ is needed for the fuzz target (Debian packages clang, libclang-rt-14-dev)" >&2
  exit 1
fi

cmake -S "$fuzz_dir" -B "$work/build" -DCMAKE_CXX_COMPILER="$compiler" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$work/build" -j 2 >/dev/null

mkdir -p "$work/corpus"
cp -f "$fuzz_dir"/../tests/scripts/* "$fuzz_dir"/seeds/* "$work/corpus/"
cd "$work"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# One input running longer than 20 s counts as a hang; -close_fd_mask=1 silences ECHO.
exec ./build/quarbel_fuzz -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
  -max_len=8192 -close_fd_mask=1 -print_final_stats=1 -dict="$fuzz_dir/quarbel.dict" corpus

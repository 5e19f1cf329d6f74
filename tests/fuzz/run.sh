#!/usr/bin/env bash
# Builds every fuzz target of this folder (fuzz_*.cpp) with clang, libFuzzer
# and the address and undefined-behaviour sanitizers, then runs each for a
# short while over its committed corpus (corpus/<target>/, read only; new
# inputs go to a scratch folder). Exits non-zero when a target crashes; the
# input that crashed it is left in the build folder.
#   KESTROVA_FUZZ_BUILD    build folder (default: build-fuzz at the top)
#   KESTROVA_FUZZ_SECONDS  seconds per target (default 20)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${KESTROVA_FUZZ_BUILD:-$root/build-fuzz}"
seconds="${KESTROVA_FUZZ_SECONDS:-20}"

mkdir -p "$build"
if ! { cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ && cmake --build "$build"; } \
     >"$build/build.log" 2>&1; then
  cat "$build/build.log"
  echo "building the fuzz targets failed"
  exit 1
fi

# The targets write their inputs to files: keep those in memory when possible,
# in a folder removed at the end.
files="$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)"
export KESTROVA_FUZZ_SCRATCH="$files"
trap 'rm -rf "$files"' EXIT

status=0
for src in "$here"/fuzz_*.cpp; do
  name="$(basename "$src" .cpp)"
  corpus="$here/corpus/$name"
  mkdir -p "$corpus"
  scratch="$(mktemp -d)"
  log="$build/$name.log"
  echo "fuzzing $name for ${seconds}s"
  if "$build/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$build/$name-" -print_final_stats=1 "$scratch" "$corpus" >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units' "$log" || true
  else
    echo "fuzz target $name failed (log: $log)"
    tail -n 40 "$log"
    status=1
  fi
  rm -rf "$scratch"
done
exit "$status"

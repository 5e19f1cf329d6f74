#!/usr/bin/env bash
# Configures copies of the project with links between module libraries
# added the ways a CMakeLists.txt can add them: CMake itself must refuse
# every link that runs up the floors or sideways along one, naming it, and
# only those. Run by CTest as scripts.check_links.
#
# Usage: tests/scripts/check_links_test.sh [repository root]
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
mkdir -p "${TMPDIR:-/tmp}"
work="$(mktemp -d "${TMPDIR:-/tmp}/check-links.XXXXXX")"
trap 'rm -rf "$work"' EXIT

failures=0

# configure <name> <line added to src/CMakeLists.txt>: sets `out` to what
# CMake said, with its line wrapping undone, and `rc` to its exit code.
configure() {
  local copy="$work/$1"
  mkdir -p "$copy"
  cp -r "$root/CMakeLists.txt" "$root/cmake" "$root/src" "$root/resources" "$copy/"
  printf '%s\n' "$2" >>"$copy/src/CMakeLists.txt"
  out="$(cmake -S "$copy" -B "$copy/build" -G Ninja -DKESTROVA_BUILD_TESTS=OFF \
    -DKESTROVA_BUILD_BENCH=OFF -DKESTROVA_BUILD_TOOLS=OFF 2>&1 | tr -s ' \n' '  ')"
  rc=${PIPESTATUS[0]}
  rm -rf "$copy"
}

# name | line added | what CMake must say ("" : the configuration passes)
cases=(
  "a link up the house|target_link_libraries(kshell PUBLIC kcatalogues)|kshell links kcatalogues, but catalogues is above shell"
  "a link along one floor|target_link_libraries(kdatacmd PUBLIC kreports)|kdatacmd links kreports, but datacmd and reports are on one floor"
  "a private link along one floor|target_link_libraries(kui PRIVATE kbackup)|kui links kbackup, but ui and backup are on one floor"
  "a link down the house|target_link_libraries(kbackup PUBLIC kdata)|"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name line want <<<"$c"
  configure "case" "$line"
  if [ -z "$want" ]; then
    if [ "$rc" -eq 0 ]; then
      echo "ok   $name"
    else
      echo "FAIL $name: the configuration was refused:"
      echo "$out" | fold -w 100 | sed 's/^/    /'
      failures=$((failures + 1))
    fi
  elif [ "$rc" -eq 0 ]; then
    echo "FAIL $name: the configuration passed"
    failures=$((failures + 1))
  elif [[ "$out" != *"$want"* ]]; then
    echo "FAIL $name: the configuration failed without saying \"$want\"; it said:"
    echo "$out" | fold -w 100 | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
done

if [ $failures -ne 0 ]; then
  echo "check_links_test: $failures case(s) failed"
  exit 1
fi

#!/usr/bin/env bash
# Tries scripts/check_includes.sh on copies of src/ with one faulty include
# or link added to each: every copy must fail, naming the file and the rule,
# and the untouched copy must pass. Run by CTest as scripts.check_includes.
#
# Usage: tests/scripts/check_includes_test.sh [repository root]
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
mkdir -p "${TMPDIR:-/tmp}"
work="$(mktemp -d "${TMPDIR:-/tmp}/check-includes.XXXXXX")"
trap 'rm -rf "$work"' EXIT

failures=0
copy=""

# Makes a fresh copy of the tree the check reads.
fresh_copy() {
  copy="$work/tree"
  rm -rf "$copy"
  mkdir -p "$copy/scripts"
  cp -rL "$root/src" "$copy/src"
  cp "$root/scripts/check_includes.sh" "$copy/scripts/"
}

# expect_refusal <name> <text the report must hold>: the check fails on the
# copy as it stands and says <text>.
expect_refusal() {
  local name=$1 want=$2 out rc
  out="$(bash "$copy/scripts/check_includes.sh" "$copy" 2>&1)"
  rc=$?
  if [ $rc -eq 0 ]; then
    echo "FAIL $name: the check passed"
    failures=$((failures + 1))
  elif [[ "$out" != *"$want"* ]]; then
    echo "FAIL $name: the check failed without saying \"$want\"; it said:"
    echo "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

# add_line <file under src/> <line>
add_line() { printf '%s\n' "$2" >>"$copy/src/$1"; }

fresh_copy
if out="$(bash "$copy/scripts/check_includes.sh" "$copy" 2>&1)"; then
  echo "ok   the untouched tree passes"
else
  echo "FAIL the untouched tree is refused:"
  echo "$out" | sed 's/^/    /'
  failures=$((failures + 1))
fi

# name | file | line to add | what the report says
cases=(
  "an include up the house|shell/app.cpp|#include \"catalogues/libros.h\"|src/shell/app.cpp:"
  "a relative path up the house|shell/app.cpp|#include \"../catalogues/libros.h\"|shell may not include catalogues/libros.h: catalogues is above shell"
  "a relative path from the engine|platform/dbf/bulk.cpp|#include \"../../catalogues/libros.h\"|platform/dbf may not include catalogues/libros.h"
  "a relative path that resolves nowhere|platform/dbf/bulk.cpp|#include \"../catalogues/libros.h\"|is no file under src/"
  "a dotted path inside the own room|shell/app.cpp|#include \"shell/./../shell/app.h\"|is not named from src/; write \"shell/app.h\""
  "a path beside the file, not from src/|shell/app.cpp|#include \"app.h\"|is not named from src/; write \"shell/app.h\""
  "a path that leaves src/|shell/app.cpp|#include \"../../scripts/check_includes.sh\"|lies outside src/"
  "angle brackets up the house|shell/app.cpp|#include <catalogues/libros.h>|shell may not include catalogues/libros.h: catalogues is above shell"
  "angle brackets for a header of src/|shell/app.cpp|#include <shell/app.h>|<shell/app.h> is a header of src/"
  "a room on the same floor|ui/appslots.cpp|#include \"reports/informe.h\"|ui may not include reports/informe.h: ui and reports are on one floor"
  "a lower room the library does not link|data/schema.cpp|#include \"platform/kit/dialog.h\"|kdata does not link kkit"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name file line want <<<"$c"
  fresh_copy
  if [ ! -f "$copy/src/$file" ]; then
    echo "FAIL $name: src/$file is gone; pick another file for this case"
    failures=$((failures + 1))
    continue
  fi
  add_line "$file" "$line"
  expect_refusal "$name" "$want"
done

# Rooms on one floor stay apart even where CMake links them (the link itself
# is refused at configure time: tests/scripts/check_links_test.sh).
fresh_copy
sed -i -E 's/^kestrova_module\(kui ui QT DEPS /&kreports /' "$copy/src/CMakeLists.txt"
if ! grep -q 'kestrova_module(kui ui QT DEPS kreports ' "$copy/src/CMakeLists.txt"; then
  echo "FAIL a linked room on the same floor: the kui line of src/CMakeLists.txt has another form"
  failures=$((failures + 1))
else
  add_line ui/appslots.cpp '#include "reports/informe.h"'
  expect_refusal "a linked room on the same floor" "ui may not include reports/informe.h: ui and reports are on one floor"
fi

# A room that the floors leave out is named.
fresh_copy
sed -i -E 's/^  "collection"$/  ""/' "$copy/src/CMakeLists.txt"
expect_refusal "a room on no floor" "the library kcollection (src/collection) stands on no floor"

# A file in a folder that is no room is not let through unchecked.
fresh_copy
mkdir -p "$copy/src/stray"
printf '#include "platform/dbf/status.h"\n' >"$copy/src/stray/stray.cpp"
expect_refusal "a file in no room" "src/stray/stray.cpp: lies in no room of the house"

if [ $failures -ne 0 ]; then
  echo "check_includes_test: $failures case(s) failed"
  exit 1
fi

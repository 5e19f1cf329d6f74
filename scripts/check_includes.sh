#!/usr/bin/env bash
# Checks that every #include "…" in src/ runs down the house, never up or
# sideways. The rooms are the folders of src/ that src/CMakeLists.txt builds
# into a library (kestrova_module); the floors, from the bottom up, are
#
#   platform < platform/dbf, platform/zip < platform/kit < data, shell
#     < datacmd, ui, reports, backup < collection < reference < catalogues < app
#
# A file may include a header of its own room, or of a room whose library
# its room's library links (directly or through another library) — and that
# room must stand on a lower floor. Rooms on one floor include each other
# only where CMake links them that way. src/platform/*.h (the shared error
# type) belongs to every library. tools/, tests/ and bench/ may include
# anything and are not checked.
#
# Usage: scripts/check_includes.sh [repository root]
# Prints one line per faulty include (file:line: rule) and fails if any.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cmake_file="$root/src/CMakeLists.txt"

# The floors, bottom first; rooms on one floor are separated by spaces.
floors=(
  "platform"
  "platform/dbf platform/zip"
  "platform/kit"
  "data shell"
  "datacmd ui reports backup"
  "collection"
  "reference"
  "catalogues"
  "app"
)
order="platform < platform/dbf, platform/zip < platform/kit < data, shell < datacmd, ui, reports, backup"
order+=" < collection < reference < catalogues < app"

declare -A floor_of
for i in "${!floors[@]}"; do
  for room in ${floors[$i]}; do
    floor_of[$room]=$i
  done
done

# Every kestrova_module(<target> <folder> [QT] [DEPS <targets>...]) call,
# one per line, with the line breaks inside a call removed.
declare -A room_of_target target_of_room deps_of
modules="$(tr '\n' ' ' <"$cmake_file" | grep -oE 'kestrova_module\([^)]*\)' | sed -E 's/^kestrova_module\(//; s/\)$//')"
while read -r target folder rest; do
  [ -n "$target" ] || continue
  room_of_target[$target]=$folder
  target_of_room[$folder]=$target
  deps=""
  in_deps=0
  for word in $rest; do
    case "$word" in
    DEPS) in_deps=1 ;;
    QT) in_deps=0 ;;
    *) [ $in_deps -eq 1 ] && deps+=" $word" ;;
    esac
  done
  deps_of[$target]="$deps"
done <<<"$modules"

fail=0
for room in "${!target_of_room[@]}"; do
  if [ -z "${floor_of[$room]+set}" ]; then
    echo "src/CMakeLists.txt: the library ${target_of_room[$room]} (src/$room) stands on no floor of scripts/check_includes.sh"
    fail=1
  fi
done

# The rooms whose libraries <target> links, directly or not.
declare -A linked_rooms
linked_of() {
  local start=$1
  local -a pending=("$start")
  local -A seen=()
  local rooms=" "
  while [ ${#pending[@]} -gt 0 ]; do
    local t=${pending[0]}
    pending=("${pending[@]:1}")
    [ -z "${seen[$t]+set}" ] || continue
    seen[$t]=1
    [ -n "${room_of_target[$t]+set}" ] || continue
    [ "$t" = "$start" ] || rooms+="${room_of_target[$t]} "
    for d in ${deps_of[$t]}; do
      pending+=("$d")
    done
  done
  linked_rooms[$start]="$rooms"
}
for target in "${!room_of_target[@]}"; do
  linked_of "$target"
done

# Sets `room` to the room a path under src/ belongs to: the longest room
# folder that holds it; src/main.cpp belongs to the program's top.
declare -A room_cache
room_of_path() {
  local path=$1 dir
  if [ "$path" = "main.cpp" ]; then
    room=app
    return
  fi
  dir=${path%/*}
  [ "$dir" != "$path" ] || dir=.
  if [ -n "${room_cache[$dir]+set}" ]; then
    room=${room_cache[$dir]}
    return
  fi
  local probe=$dir
  room=""
  while [ "$probe" != "." ] && [ -n "$probe" ]; do
    if [ -n "${target_of_room[$probe]+set}" ] || [ -n "${floor_of[$probe]+set}" ]; then
      room=$probe
      break
    fi
    [[ "$probe" == */* ]] && probe=${probe%/*} || probe=.
  done
  room_cache[$dir]=$room
}

while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  text=${rest#*:}
  [[ "$text" =~ \"([^\"]+)\" ]] || continue
  header=${BASH_REMATCH[1]}
  rel=${file#"$root/src/"}
  room_of_path "$rel"
  from=$room
  [ -n "$from" ] || continue
  if [ ! -e "$root/src/$header" ]; then
    if [ -e "${file%/*}/$header" ]; then
      header="${rel%/*}/$header"
    else
      echo "src/$rel:$line: \"$header\" is no file under src/; name headers from src/ (room/file.h)"
      fail=1
      continue
    fi
  fi
  room_of_path "$header"
  to=$room
  if [ -z "$to" ]; then
    echo "src/$rel:$line: \"$header\" lies in no room of the house"
    fail=1
    continue
  fi
  [ "$from" != "$to" ] || continue
  [ "$to" != "platform" ] || continue
  from_floor=${floor_of[$from]}
  to_floor=${floor_of[$to]}
  from_target=${target_of_room[$from]:-}
  to_target=${target_of_room[$to]:-}
  if [ "$to_floor" -gt "$from_floor" ]; then
    echo "src/$rel:$line: $from may not include $header: $to is above $from ($order)"
    fail=1
  elif [ -z "$from_target" ] || [[ "${linked_rooms[$from_target]}" != *" $to "* ]]; then
    if [ "$to_floor" -eq "$from_floor" ]; then
      echo "src/$rel:$line: $from may not include $header: $from and $to are on one floor and ${from_target:-$from} does not link ${to_target:-$to}"
    else
      echo "src/$rel:$line: $from may not include $header: ${from_target:-$from} does not link ${to_target:-$to} (src/CMakeLists.txt)"
    fi
    fail=1
  fi
done < <(grep -rnE --include='*.h' --include='*.cpp' --include='*.c' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root/src" | sort -t: -k1,1 -k2,2n)

if [ $fail -ne 0 ]; then
  echo "check_includes: includes run up or sideways between the rooms of src/ (see scripts/check_includes.sh)"
  exit 1
fi

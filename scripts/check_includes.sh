#!/usr/bin/env bash
# Checks that every #include in src/ that names a file of src/ runs down the
# house, never up or sideways. The rooms are the folders of src/ that
# src/CMakeLists.txt builds into a library (kestrova_module); the floors are
# the ones its kestrova_floors call lists, from the bottom up.
#
# A file may include a header of its own room, or of a room on a lower floor
# whose library its room's library links (directly or through another
# library). Rooms on one floor never include each other: what both need
# moves down into a room below both. src/platform/*.h (the shared error
# type) belongs to every library. The links themselves are checked against
# the same floors by CMake, on the link graph it really builds
# (kestrova_check_floors in cmake/KestrovaModule.cmake).
#
# A header is found as the compiler finds it: "…" beside the including file
# first, then from src/; <…> from src/ only (anything else in brackets is a
# system header). The path is normalised before it is judged, so
# "../catalogues/libros.h" is judged as catalogues/libros.h, and a path that
# leaves src/ is refused. Project headers are named in quotes, from src/.
# tools/, tests/ and bench/ may include anything and are not checked.
#
# Usage: scripts/check_includes.sh [repository root]
# Prints one line per faulty include (file:line: rule) and fails if any.
# tests/scripts/check_includes_test.sh tries it on broken copies.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cmake_file="$root/src/CMakeLists.txt"

# The floors, bottom first, as src/CMakeLists.txt lists them; rooms on one
# floor are separated by spaces.
floors=()
while IFS= read -r floor; do
  floors+=("$floor")
done < <(tr '\n' ' ' <"$cmake_file" | grep -oE 'kestrova_floors\([^)]*\)' | grep -oE '"[^"]*"' | tr -d '"')
if [ ${#floors[@]} -eq 0 ]; then
  echo "src/CMakeLists.txt: no kestrova_floors call lists the floors of the house"
  exit 1
fi
order=""
for floor in "${floors[@]}"; do
  [ -z "$order" ] || order+=" < "
  order+="${floor// /, }"
done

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
    echo "src/CMakeLists.txt: the library ${target_of_room[$room]} (src/$room) stands on no floor of kestrova_floors (src/CMakeLists.txt)"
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

# Sets `norm` to a path relative to src/ with its "." and ".." parts worked
# out; fails when the path leaves src/.
normalise() {
  local -a parts out=()
  local part
  IFS=/ read -ra parts <<<"$1"
  for part in "${parts[@]}"; do
    case "$part" in
    "" | .) ;;
    ..)
      [ ${#out[@]} -gt 0 ] || return 1
      unset 'out[-1]'
      ;;
    *) out+=("$part") ;;
    esac
  done
  local IFS=/
  norm="${out[*]}"
}

while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  text=${rest#*:}
  [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\"\>]+)[\"\>] ]] || continue
  style=${BASH_REMATCH[1]}
  named=${BASH_REMATCH[2]}
  rel=${file#"$root/src/"}
  dir=${rel%/*}
  [ "$dir" != "$rel" ] || dir=.
  # Where the compiler finds it, as a path relative to src/ (unnormalised).
  found=""
  if [ "$style" = '"' ] && [ -f "$root/src/$dir/$named" ]; then
    found="$dir/$named"
  elif [ -f "$root/src/$named" ]; then
    found="$named"
  elif [ "$style" = '<' ]; then
    continue # a system or library header
  else
    echo "src/$rel:$line: \"$named\" is no file under src/; name headers from src/ (room/file.h)"
    fail=1
    continue
  fi
  if ! normalise "$found"; then
    echo "src/$rel:$line: \"$named\" lies outside src/; code in src/ includes only headers of src/"
    fail=1
    continue
  fi
  header=$norm
  if [ "$style" = '<' ]; then
    echo "src/$rel:$line: <$named> is a header of src/; name it in quotes from src/ (\"$header\")"
    fail=1
  elif [ "$named" != "$header" ]; then
    echo "src/$rel:$line: \"$named\" is not named from src/; write \"$header\""
    fail=1
  fi
  room_of_path "$rel"
  from=$room
  if [ -z "$from" ]; then
    echo "src/$rel: lies in no room of the house; give its folder a kestrova_module line and a floor"
    fail=1
    continue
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
  elif [ "$to_floor" -eq "$from_floor" ]; then
    echo "src/$rel:$line: $from may not include $header: $from and $to are on one floor; move what both need into a room below both"
    fail=1
  elif [ -z "$from_target" ] || [[ "${linked_rooms[$from_target]}" != *" $to "* ]]; then
    echo "src/$rel:$line: $from may not include $header: ${from_target:-$from} does not link ${to_target:-$to} (src/CMakeLists.txt)"
    fail=1
  fi
done < <(grep -rnE --include='*.h' --include='*.hpp' --include='*.hh' --include='*.inl' --include='*.inc' \
  --include='*.cpp' --include='*.cc' --include='*.c' \
  '^[[:space:]]*#[[:space:]]*include' "$root/src" | sort -t: -k1,1 -k2,2n)

if [ $fail -ne 0 ]; then
  echo "check_includes: includes run up or sideways between the rooms of src/ (see scripts/check_includes.sh)"
  exit 1
fi

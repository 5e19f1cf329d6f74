#!/usr/bin/env bash
# Installs what is missing, builds Kestrova with warnings as errors, runs each
# fuzz target briefly over its corpus, then runs every test.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/deps.sh"
# The sources keep the layout .clang-format describes; a file that drifts
# from it fails here, before anything is built.
find "$here/src" "$here/tests" "$here/tools" "$here/bench" -name '*.cpp' -o -name '*.h' |
  xargs clang-format --style=file --dry-run --Werror
# Includes run down the house only (platform < data < shell < ... < app).
"$here/scripts/check_includes.sh" "$here"
"$here/scripts/build.sh" "$here/build-test" -DKESTROVA_WERROR=ON
if [ -x "$here/tests/fuzz/run.sh" ]; then
  "$here/tests/fuzz/run.sh"
fi
cd "$here/build-test"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)"

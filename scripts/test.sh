#!/usr/bin/env bash
# Installs what is missing, builds Kestrova with warnings as errors and runs
# every test, then runs each fuzz target briefly over its corpus.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/deps.sh"
"$here/scripts/build.sh" "$here/build-test" -DKESTROVA_WERROR=ON
cd "$here/build-test"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)"
if [ -x "$here/tests/fuzz/run.sh" ]; then
  "$here/tests/fuzz/run.sh"
fi

#!/usr/bin/env bash
# Installs what is missing, builds Kestrova and starts it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/deps.sh"
"$here/scripts/build.sh" "$here/build" -DKESTROVA_BUILD_TESTS=OFF -DKESTROVA_BUILD_BENCH=OFF
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display is available. Run Kestrova inside a virtual display:"
  echo "  xvfb-run -a $here/build/src/kestrova"
  exit 1
fi
exec "$here/build/src/kestrova"

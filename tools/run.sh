#!/usr/bin/env bash
# Installs what is missing, builds in release mode and starts Krerano with the
# given model files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${KR_BUILD_DIR:-$root/build-release}

# Without a display the program could not start: say so before a long build.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found. Run it under a virtual display:" >&2
  echo "  xvfb-run -a $0 $*" >&2
  echo "(or set QT_QPA_PLATFORM=offscreen to start without a window)" >&2
  exit 1
fi

source tools/deps.sh
kr_need_packages "${KR_BUILD_PACKAGES[@]}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKR_TESTS=OFF -DKR_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

exec "$build/krerano" "$@"

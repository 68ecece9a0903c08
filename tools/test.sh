#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer build, starts throw-away
# PostgreSQL and MariaDB servers, runs ctest and stops the servers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source tools/deps.sh
kr_need_packages "${KR_BUILD_PACKAGES[@]}" "${KR_TEST_PACKAGES[@]}"
command -v ccache >/dev/null || true

build=${KR_BUILD_DIR:-$root/build-test}
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKR_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$jobs"

# In memory where possible: on a busy disk every CREATE TABLE waits for a sync.
servers=$(mktemp -d /dev/shm/krdb-XXXXXX 2>/dev/null || mktemp -d /tmp/krdb-XXXXXX)
chmod o+x "$servers"
cleanup() {
  tools/dbservers.sh stop "$servers" || true
  rm -rf "$servers"
}
trap cleanup EXIT INT TERM
tools/dbservers.sh start "$servers"
# shellcheck disable=SC1091
source "$servers/env"

status=0
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" --timeout 600) || status=$?
exit $status

#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer build, starts throw-away
# PostgreSQL and MariaDB servers, runs ctest and stops the servers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
phases=()
phase() { phases+=("$1 $((SECONDS - phase_start))s"); phase_start=$SECONDS; }
phase_start=$SECONDS
source tools/deps.sh
kr_need_packages "${KR_BUILD_PACKAGES[@]}" "${KR_TEST_PACKAGES[@]}"
command -v ccache >/dev/null || true
phase packages

build=${KR_BUILD_DIR:-$root/build-test}
jobs=$(nproc)
# Unity groups (cmake/unity.cmake): each group's shared Qt, test and sanitizer
# code is compiled once instead of once per file. The benchmarks are timed in
# the Release build (tools/bench.sh) and run by no test, so they stay out.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKR_SANITIZE=ON -DCMAKE_UNITY_BUILD=ON \
  -DKR_BENCH=OFF >/dev/null
phase configure
cmake --build "$build" -j "$jobs"
phase build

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
phase servers

status=0
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" --timeout 600) || status=$?
phase ctest
echo "test.sh phases: ${phases[*]} (${jobs} jobs)"
exit $status

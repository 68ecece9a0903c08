#!/usr/bin/env bash
# Builds the Release configuration, makes its own inputs and runs every
# benchmark job. Prints one "job=<name> seconds=<wall> items=<count>" line per
# job on stdout (build output goes to stderr).
#   tools/bench.sh [N]   N: entities of the generated model (default 2000)
#   KR_BUILD_DIR, KR_JOBS: build folder and parallel build jobs
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source tools/deps.sh
kr_need_packages "${KR_BUILD_PACKAGES[@]}" libbenchmark-dev python3

n=${1:-2000}
build=${KR_BUILD_DIR:-$root/build-release}
jobs=${KR_JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKR_TESTS=OFF -DKR_BENCH=ON >&2
cmake --build "$build" -j "$jobs" >&2

work=$(mktemp -d /tmp/krbench-XXXXXX)
cleanup() {
  # Jobs that need live servers start them with
  # "tools/dbservers.sh start $work/db; source $work/db/env" and stop them here.
  if [ -d "$work/db" ]; then tools/dbservers.sh stop "$work/db" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

krbench=$build/bench/krbench
model=$work/model.zev
"$krbench" gen "$n" "$model"
"$krbench" load "$model"
"$krbench" save "$model" "$work/saved.zev"
for type in oracle sqlserver azure postgresql mysql db2 hirdb symfoware; do
  # One ddl line per target type.
  "$krbench" ddl "$model" "$type" "$work/$type.sql" | sed "s/^job=ddl /job=ddl-$type /"
done

# The Google Benchmark programs: one line per case, with the real time of one
# iteration, the case's last argument as its item count, and its counters.
for program in "$build"/bench/bench_*; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  "$program" --benchmark_format=json | python3 -c '
import json, sys
program = sys.argv[1]
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
for b in json.load(sys.stdin)["benchmarks"]:
    if b.get("run_type", "iteration") != "iteration":
        continue
    name = b["name"]
    last = name.split("/")[-1]
    items = last if last.isdigit() else b["iterations"]
    seconds = b["real_time"] * scale[b.get("time_unit", "ns")]
    skip = {"name", "family_index", "per_family_instance_index", "run_name", "run_type",
            "repetitions", "repetition_index", "threads", "iterations", "real_time",
            "cpu_time", "time_unit"}
    extra = "".join(f" {k}={v:.6g}" for k, v in b.items()
                    if k not in skip and isinstance(v, (int, float)))
    print(f"job={program}/{name} seconds={seconds:.6f} items={items}{extra}")
' "$(basename "$program")"
done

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

# Reverse engineering from the live servers, timed against the servers' own
# dump tools on the same generated schema (200 and 1000 tables, so that the
# growth shows too). Prints a "job=ratio-..." line with our time over theirs.
# The server runs as its own user, which must reach the data folder.
chmod o+x "$work"
"$root/tools/dbservers.sh" start "$work/db" >&2
source "$work/db/env"
conn_field() { sed -n "s/.*\b$2=\([^ ]*\).*/\1/p" <<<"$1"; }
pghost=$(conn_field "$KR_TEST_PG" host); pgport=$(conn_field "$KR_TEST_PG" port); pguser=$(conn_field "$KR_TEST_PG" user)
myhost=$(conn_field "$KR_TEST_MYSQL" host); myport=$(conn_field "$KR_TEST_MYSQL" port)
myuser=$(conn_field "$KR_TEST_MYSQL" user); mypass=$(conn_field "$KR_TEST_MYSQL" password)
now() { date +%s.%N; }
for target in postgresql mysql; do
  for tables in 200 1000; do
    dbname=krbench_${target}_$tables
    "$krbench" gen "$tables" "$work/$dbname.zev" "$target" >/dev/null
    "$krbench" ddl "$work/$dbname.zev" "$target" "$work/$dbname.sql" >/dev/null
    if [ "$target" = postgresql ]; then
      psql -q -h "$pghost" -p "$pgport" -U "$pguser" -d postgres -c "CREATE DATABASE $dbname" >&2
      psql -q -h "$pghost" -p "$pgport" -U "$pguser" -d "$dbname" -v ON_ERROR_STOP=1 -f "$work/$dbname.sql" >/dev/null
      conninfo="host=$pghost port=$pgport user=$pguser password= dbname=$dbname"
      dump=(pg_dump --schema-only -h "$pghost" -p "$pgport" -U "$pguser" -d "$dbname")
    else
      mariadb --no-defaults -h "$myhost" -P "$myport" -u "$myuser" -p"$mypass" -e "CREATE DATABASE $dbname CHARACTER SET utf8mb4"
      mariadb --no-defaults -h "$myhost" -P "$myport" -u "$myuser" -p"$mypass" "$dbname" <"$work/$dbname.sql"
      conninfo="host=$myhost port=$myport user=$myuser password=$mypass dbname=$dbname"
      dump=(mysqldump --no-defaults --no-data -h "$myhost" -P "$myport" -u "$myuser" -p"$mypass" "$dbname")
    fi
    ours=$("$krbench" reverse "$target" "$conninfo" "$work/$dbname-read.zev" | sed "s/^job=reverse-$target /job=reverse-$target-$tables /")
    echo "$ours"
    start=$(now)
    "${dump[@]}" >"$work/$dbname.dump"
    theirs=$(python3 -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.3f}')" "$start" "$(now)")
    echo "job=dump-$target-$tables seconds=$theirs items=$tables"
    python3 -c "import sys; print(f'job=ratio-{sys.argv[1]}-{sys.argv[2]} seconds=0 items={sys.argv[2]} ratio={float(sys.argv[3]) / max(float(sys.argv[4]), 1e-6):.2f}')" \
      "$target" "$tables" "$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$ours")" "$theirs"
  done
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

#!/usr/bin/env bash
# Builds the Release configuration, makes its own inputs and runs every
# benchmark job. Prints one "job=<name> seconds=<wall> items=<count>" line per
# job on stdout (build output goes to stderr).
#   tools/bench.sh [N]       N: entities of the generated model (default 2000)
#   tools/bench.sh reverse   only the reverse-engineering jobs against the dump tools
#   tools/bench.sh datagen   only the test-data generation jobs against the servers' bulk loads
#   tools/bench.sh migrate   only the data migration jobs against pg_dump | psql, pgloader and LOAD DATA
#   tools/bench.sh insert    only the INSERT export jobs against pg_dump --inserts and mysqldump
#   tools/bench.sh report    only the definition-document jobs against xlsx-write and openpyxl
#   tools/bench.sh excel     only the definition-workbook import against xlsx-read and openpyxl
#   tools/bench.sh sync      only the synchronisation-script jobs against pg_dump and psql, and mysqldump
#   tools/bench.sh syncmysql only the MariaDB synchronisation-script jobs against mysqldump
#   tools/bench.sh against BASE_BUILD [ARGS...]
#                            the jobs that ARGS name (as above; none: every job), each
#                            run by this build's program and by BASE_BUILD's (a Release
#                            build folder of an earlier commit) in turn, round by round
#                            (ours, base, base, ours, ...), beside the peer it is timed
#                            against, inputs made by this build; prints this build's
#                            lines and ratios to the peers, then per job both medians,
#                            the median of the rounds' ratios with its spread, and
#                            "slower" or "faster" only where the two builds' rounds
#                            do not overlap (KR_AGAINST_ROUNDS: rounds of a job that
#                            has none of its own, default 3)
#   tools/bench.sh dbsize    only the size-estimate jobs (1,000 and 5,000 entities)
#   tools/bench.sh zev       only the model-file comparison and merge jobs against our load
#   tools/bench.sh growth [SIZE...]
#                            only the growth jobs, at the sizes given (default 500 2000 5000),
#                            each part on its own line, then the growth table
#   KR_BUILD_DIR, KR_JOBS: build folder and parallel build jobs
#   KR_REVERSE_SIZES: tables of the reverse jobs (default "1000 5000")
#   KR_GROWTH_ROUNDS: rounds of the growth jobs, sizes alternating (default 3; medians)
#   KR_REVERSE_TARGETS: the servers of the reverse jobs (default "postgresql mysql")
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source tools/deps.sh
kr_need_packages "${KR_BUILD_PACKAGES[@]}" libbenchmark-dev python3 python3-openpyxl pgloader

if [ "${1:-}" = against ]; then
  base=${2:?"usage: $0 against BASE_BUILD [ARGS...]"}
  shift 2
  [ -x "$base/bench/krbench" ] || { echo "$0: no $base/bench/krbench" >&2; exit 2; }
  # One run whose every job runs this build's program and the base's in
  # turn (see kr below), beside the peer it is timed against; the two runs
  # one after the other met different loads of the machine.
  lines=$(mktemp /tmp/krbench-against-XXXXXX)
  trap 'rm -f "$lines"' EXIT
  ours=$(KR_AGAINST_BASE="$base/bench" KR_AGAINST_LINES="$lines" "$0" "$@") ||
    echo "$0: the run stopped early" >&2
  printf '%s\n' "$ours"
  python3 - "$ours" "$lines" <<'PY'
import re, statistics, sys
printed, runs = sys.argv[1], open(sys.argv[2]).read().splitlines()
value = lambda rest: float((re.search(r"process-seconds=([0-9.]+)", rest) or
                            re.search(r"seconds=([0-9.]+)", rest)).group(1))
# Each job's name as the run printed it: the job's own line renamed by its
# caller, found by the rest of the line and the call it came from.
names = {}
for line in printed.splitlines():
    m = re.match(r"job=(\S+) (.*) call=(\d+)$", line)
    if m:
        names[(m.group(3), m.group(2))] = m.group(1)
ours_first = {}
for line in runs:
    m = re.match(r"call=(\d+) build=ours round=1 job=(\S+) (.*)$", line)
    if m:
        ours_first[(m.group(1), m.group(2))] = names.get((m.group(1), m.group(3)), m.group(2))
figures = {}  # name -> {(call, round): {build: seconds}}
for line in runs:
    m = re.match(r"call=(\d+) build=(ours|base) round=(\d+) job=(\S+) (.*)$", line)
    if not m or not re.search(r"seconds=", m.group(5)):
        continue
    call, build, rnd, raw, rest = m.groups()
    name = ours_first.get((call, raw), raw)
    figures.setdefault(name, {}).setdefault((call, rnd), {})[build] = value(rest)
print(f"# against {'job':<44} {'ours':>8} {'base':>8} {'ratio':>6} {'ratio spread':>13} {'':>6}")
for name, pairs in figures.items():
    ours = [p["ours"] for p in pairs.values() if "ours" in p]
    base = [p["base"] for p in pairs.values() if "base" in p]
    both = [p["ours"] / p["base"] for p in pairs.values() if "ours" in p and p.get("base", 0) > 0]
    if not ours or not base or not both:
        continue
    # A job is slower or faster than the base only where the spreads of
    # its rounds do not overlap.
    flag = "slower" if min(ours) > max(base) else "faster" if max(ours) < min(base) else "-"
    print(f"job=against-{name} seconds=0 ours={statistics.median(ours):.3f} base={statistics.median(base):.3f} "
          f"ratio={statistics.median(both):.2f} ratio-min={min(both):.2f} ratio-max={max(both):.2f} "
          f"ours-range={min(ours):.3f}-{max(ours):.3f} base-range={min(base):.3f}-{max(base):.3f} "
          f"rounds={len(both)} flag={flag}")
    print(f"# against {name:<44} {statistics.median(ours):>8.3f} {statistics.median(base):>8.3f} "
          f"{statistics.median(both):>6.2f} {min(both):>6.2f}-{max(both):<6.2f} "
          f"{'' if flag == '-' else flag}")
PY
  exit 0
fi
only=
growth_sizes=(500 2000 5000)
if [ "${1:-}" = reverse ]; then only=reverse; shift; fi
if [ "${1:-}" = datagen ]; then only=datagen; shift; fi
if [ "${1:-}" = migrate ]; then only=migrate; shift; fi
if [ "${1:-}" = insert ]; then only=insert; shift; fi
if [ "${1:-}" = report ]; then only=report; shift; fi
if [ "${1:-}" = excel ]; then only=excel; shift; fi
if [ "${1:-}" = sync ]; then only=sync; shift; fi
if [ "${1:-}" = syncmysql ]; then only=syncmysql; shift; fi
if [ "${1:-}" = dbsize ]; then only=dbsize; shift; fi
if [ "${1:-}" = zev ]; then only=zev; shift; fi
if [ "${1:-}" = growth ]; then
  only=growth; shift
  [ $# -gt 0 ] && growth_sizes=("$@") && set --
fi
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
  if [ -n "${dbdir:-}" ] && [ -d "$dbdir" ]; then tools/dbservers.sh stop "$dbdir" || true; rm -rf "$dbdir"; fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

krbench=$build/bench/krbench
# The models and scripts of the jobs are always made by this build's
# program, also in "against" mode.
krgen=$krbench
model=$work/model.zev

# kr [--data] JOB ARGS...: a benchmark job run by this build's program
# (--data: by the core-only program where that build's knows the job), its
# lines on stdout. In "against" mode (KR_AGAINST_BASE, the base build's
# bench folder) the base's program runs the same job at once after it, and
# the two take turns (ours, base, base, ours, ...) for KR_AGAINST_ROUNDS
# pairs (default 3; kr_rounds=N for a job that loops over rounds of its
# own), so that both meet the same load of the machine. Only this build's
# first run reaches stdout, each line marked call=N; every run's lines go to
# KR_AGAINST_LINES. Settings for one call:
#   kr_reset=COMMAND  makes the job's target as it was, before each further run
#   kr_whole=1        each run also timed as a whole process (process-seconds=)
#   kr_timev=FILE     this build's first run under /usr/bin/time -v into FILE
kr_program() { # kr_program BENCH-FOLDER DATA JOB: the program that runs JOB
  local data=$1/krbenchdata
  if [ -n "$2" ] && [ -x "$data" ] && "$data" 2>&1 | grep -q "krbenchdata $3\b"; then
    echo "$data"
  else
    echo "$1/krbench"
  fi
}
kr_run() { # kr_run PROGRAM TIMEV ARGS...: one run, its lines on stdout
  local prog=$1 timev=$2 start out status=0 whole
  shift 2
  start=$(now)
  if [ -n "$timev" ]; then
    out=$(/usr/bin/time -v -o "$timev" "$prog" "$@") || status=$?
  else
    out=$("$prog" "$@") || status=$?
  fi
  whole=$(since "$start")
  if [ -n "${kr_whole:-}" ]; then
    out=$(sed "1s/\$/ process-seconds=$whole/" <<<"$out")
  fi
  [ -n "$out" ] && printf '%s\n' "$out"
  return $status
}
kr() {
  local data=
  [ "$1" = --data ] && { data=1; shift; }
  local ours
  ours=$(kr_program "$(dirname "$krbench")" "$data" "$1")
  if [ -z "${KR_AGAINST_BASE:-}" ]; then
    kr_run "$ours" "${kr_timev:-}" "$@"
    return
  fi
  local theirs call round build first= status=0 out
  theirs=$(kr_program "$KR_AGAINST_BASE" "$data" "$1")
  call=$(($(cat "$work/kr-calls" 2>/dev/null || echo 0) + 1))
  echo "$call" >"$work/kr-calls"
  for ((round = 1; round <= ${kr_rounds:-${KR_AGAINST_ROUNDS:-3}}; ++round)); do
    # Odd rounds begin with ours, even ones with the base.
    local order=(ours base)
    [ $((round % 2)) = 0 ] && order=(base ours)
    for build in "${order[@]}"; do
      [ -n "$first" ] && [ -n "${kr_reset:-}" ] && eval "$kr_reset" >&2
      if [ "$build" = ours ]; then
        if [ -z "$first" ]; then
          out=$(kr_run "$ours" "${kr_timev:-}" "$@") || status=$?
          [ -n "$out" ] && sed "s/^job=.*/& call=$call/" <<<"$out"
        else
          out=$(kr_run "$ours" "" "$@") || true
        fi
      else
        out=$(kr_run "$theirs" "" "$@") || echo "$0: the base's $1 job failed" >&2
      fi
      first=1
      sed -n "s/^job=/call=$call build=$build round=$round job=/p" <<<"$out" >>"$KR_AGAINST_LINES"
    done
  done
  return $status
}

# Helpers of the jobs timed against a peer.
now() { date +%s.%N; }
since() { python3 -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.3f}')" "$1" "$(now)"; }
secs() { sed -n "s/.*seconds=\([0-9.]*\).*/\1/p" <<<"$1" | head -1; } # secs JOB-LINE
ratio() { # ratio NAME ITEMS OURS THEIRS
  python3 -c "import sys; print(f'job=ratio-{sys.argv[1]} seconds=0 items={sys.argv[2]} ratio={float(sys.argv[3]) / max(float(sys.argv[4]), 1e-6):.2f}')" "$@"
}
# The live servers' connection fields (pghost ... mypass), into the caller's variables.
server_fields() {
  conn_field() { sed -n "s/.*\b$2=\([^ ]*\).*/\1/p" <<<"$1"; }
  pghost=$(conn_field "$KR_TEST_PG" host); pgport=$(conn_field "$KR_TEST_PG" port); pguser=$(conn_field "$KR_TEST_PG" user)
  myhost=$(conn_field "$KR_TEST_MYSQL" host); myport=$(conn_field "$KR_TEST_MYSQL" port)
  myuser=$(conn_field "$KR_TEST_MYSQL" user); mypass=$(conn_field "$KR_TEST_MYSQL" password)
}
# time_peer NAME ITEMS OUT COMMAND...: a peer's command timed as a whole
# process, its output into OUT; prints its job line and leaves its seconds
# in $peer_seconds.
time_peer() {
  local name=$1 items=$2 out=$3 start
  shift 3
  start=$(now)
  "$@" >"$out"
  peer_seconds=$(since "$start")
  echo "job=$name seconds=$peer_seconds items=$items"
}

# Reverse engineering from the live servers, timed against the servers' own
# dump tools on the same generated schema (two sizes, so that the growth
# shows). Prints a "job=ratio-..." line with our time over theirs.
# Definition workbooks read back: 500 and 2,000 entity sheets of 20 rows and
# an index list of 2,000 rows, written by openpyxl in the shipped templates'
# layout; the import timed against the workbook layer reading every cell
# (xlsx-read) and openpyxl's read-only load of every cell of the same files.
excel_jobs() {
  local py=python3 size ours read opx
  local -A secs
  [ -x /usr/bin/python3 ] && py=/usr/bin/python3
  PYTHONPATH="$root/tests/fixtures/xlsx" "$py" - "$work" <<'PY'
import sys, make_import_books as m
for size in (500, 2000):
    m.write_entity_book(f"{sys.argv[1]}/excel-entities-{size}.xlsx", size, 20)
    m.write_entity_book(f"{sys.argv[1]}/excel-shared-key-{size}.xlsx", size, 20, shared_key=True)
m.write_index_book(f"{sys.argv[1]}/excel-indexes-2000.xlsx", 2000)
PY
  for size in 500 2000; do
    ours=$(kr excel-import postgresql "$work/excel-entities-$size.xlsx" | sed "s/^job=excel-import /job=excel-import-$size /")
    echo "$ours"
    read=$(kr xlsx-read "$work/excel-entities-$size.xlsx" | sed "s/^job=xlsx-read /job=xlsx-read-entities-$size /")
    echo "$read"
    opx=$("$py" - "$work/excel-entities-$size.xlsx" <<'PY'
import sys, time, openpyxl
start = time.perf_counter()
cells = 0
for path in sys.argv[1:]:
    wb = openpyxl.load_workbook(path, read_only=True)
    for ws in wb.worksheets:
        for row in ws.iter_rows(values_only=True):
            cells += len(row)
    wb.close()
print(f"job=openpyxl-read-entities-{sys.argv[1].split('-')[-1][:-5]} seconds={time.perf_counter() - start:.3f} items={cells}")
PY
)
    echo "$opx"
    "$py" -c 'import sys, re
t = lambda s: float(re.search(r"seconds=([0-9.]+)", s).group(1))
print(f"job=ratio-excel-import-{sys.argv[1]}-vs-xlsx-read seconds=0 items={sys.argv[1]} ratio={t(sys.argv[2]) / max(t(sys.argv[3]), 1e-6):.2f}")
print(f"job=ratio-excel-import-{sys.argv[1]}-vs-openpyxl seconds=0 items={sys.argv[1]} ratio={t(sys.argv[2]) / max(t(sys.argv[4]), 1e-6):.2f}")' \
      "$size" "$ours" "$read" "$opx"
    secs[$size]=$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$ours")
  done
  "$py" -c 'import sys; print(f"job=ratio-excel-import-2000-vs-500 seconds=0 items=2000 ratio={float(sys.argv[2]) / max(float(sys.argv[1]), 1e-6):.2f}")' \
    "${secs[500]}" "${secs[2000]}"
  # Every table keyed "ID": the relationship inference must not try every pair.
  for size in 500 2000; do
    ours=$(kr excel-import postgresql "$work/excel-shared-key-$size.xlsx" | sed "s/^job=excel-import /job=excel-import-shared-key-$size /")
    echo "$ours"
    secs[shared$size]=$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$ours")
  done
  "$py" -c 'import sys; print(f"job=ratio-excel-import-shared-key-2000-vs-500 seconds=0 items=2000 ratio={float(sys.argv[2]) / max(float(sys.argv[1]), 1e-6):.2f}")' \
    "${secs[shared500]}" "${secs[shared2000]}"
  kr excel-import postgresql "$work/excel-entities-2000.xlsx" "$work/excel-indexes-2000.xlsx" |
    sed "s/^job=excel-import /job=excel-import-2000-indexes /"
}

reverse_jobs() {
  start_servers
  local pghost pgport pguser myhost myport myuser mypass
  server_fields
  local target tables dbname conninfo ours start theirs
  for target in ${KR_REVERSE_TARGETS:-postgresql mysql}; do
    for tables in ${KR_REVERSE_SIZES:-1000 5000}; do
      dbname=krbench_${target}_$tables
      "$krgen" gen "$tables" "$work/$dbname.zev" "$target" >/dev/null
      "$krgen" ddl "$work/$dbname.zev" "$target" "$work/$dbname.sql" >/dev/null
      if [ "$target" = postgresql ]; then
        psql -q -h "$pghost" -p "$pgport" -U "$pguser" -d postgres -c "CREATE DATABASE $dbname" >&2
        psql -q -h "$pghost" -p "$pgport" -U "$pguser" -d "$dbname" -v ON_ERROR_STOP=1 -f "$work/$dbname.sql" >/dev/null
        conninfo="host=$pghost port=$pgport user=$pguser password= dbname=$dbname"
        dump=(pg_dump --schema-only -h "$pghost" -p "$pgport" -U "$pguser" -d "$dbname")
      else
        mariadb --no-defaults -h "$myhost" -P "$myport" -u "$myuser" -p"$mypass" -e "CREATE DATABASE $dbname CHARACTER SET utf8mb4"
        # One script through the client; keys are checked once, not per ALTER.
        mariadb --no-defaults -h "$myhost" -P "$myport" -u "$myuser" -p"$mypass" \
          --init-command="SET foreign_key_checks=0" "$dbname" <"$work/$dbname.sql"
        conninfo="host=$myhost port=$myport user=$myuser password=$mypass dbname=$dbname"
        dump=(mysqldump --no-defaults --no-data -h "$myhost" -P "$myport" -u "$myuser" -p"$mypass" "$dbname")
      fi
      # Both sides read warm catalogues: one untimed dump first.
      "${dump[@]}" >/dev/null
      ours=$(kr reverse "$target" "$conninfo" "$work/$dbname-read.zev" --triggers | sed "s/^job=reverse-$target /job=reverse-$target-$tables /")
      echo "$ours"
      if [ "$target" = postgresql ]; then
        # The chosen-object run with the boxes placed, against the plain read and the dump tool.
        run=$(kr reverse-run "$target" "$conninfo" | sed "s/^job=reverse-run-$target /job=reverse-run-$target-$tables /")
        echo "$run"
      fi
      time_peer "dump-$target-$tables" "$tables" "$work/$dbname.dump" "${dump[@]}"
      theirs=$peer_seconds
      # The dump tool's text read back by the script import.
      if [ "$target" = mysql ] && [ -z "$only" ]; then
        kr import "$work/$dbname.dump" mysql | sed "s/^job=import /job=import-dump-mysql-$tables /"
      fi
      python3 -c "import sys; print(f'job=ratio-{sys.argv[1]}-{sys.argv[2]} seconds=0 items={sys.argv[2]} ratio={float(sys.argv[3]) / max(float(sys.argv[4]), 1e-6):.2f}')" \
        "$target" "$tables" "$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$ours")" "$theirs"
      # The comparison of the generated model with the database made from it
      # (no difference expected), against the dump tool and the plain read.
      comp=$(kr dbcomp "$target" "$conninfo" "$work/$dbname.zev" | sed "s/^job=dbcomp-$target /job=dbcomp-$target-$tables /")
      echo "$comp"
      for base in dump read; do
        [ "$base" = dump ] && against=$theirs || against=$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$ours")
        python3 -c "import sys; print(f'job=ratio-dbcomp-{sys.argv[1]}-{sys.argv[2]}-vs-{sys.argv[3]} seconds=0 items={sys.argv[2]} ratio={float(sys.argv[4]) / max(float(sys.argv[5]), 1e-6):.2f}')" \
          "$target" "$tables" "$base" "$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$comp")" "$against"
      done
      if [ "$target" = postgresql ]; then
        for base in dump read; do
          [ "$base" = dump ] && against=$theirs || against=$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$ours")
          python3 -c "import sys; print(f'job=ratio-reverse-run-{sys.argv[1]}-vs-{sys.argv[2]} seconds=0 items={sys.argv[1]} ratio={float(sys.argv[3]) / max(float(sys.argv[4]), 1e-6):.2f}')" \
            "$tables" "$base" "$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$run")" "$against"
        done
      fi
    done
  done
}
# Synchronisation scripts on PostgreSQL: a model with some of its tables
# changed (krbench gen --vary: a column added at the end, one widened, an
# index added, and in every tenth a column in the middle, which rebuilds the
# table) compared with the database made from the plain model and its script
# written, timed against pg_dump --schema-only of that database in the same
# run; then the script run by psql -f and by the script runner, each into a
# copy of the database. Goals: the script in 0.5 s at 1,000 tables; the whole
# job (comparison and script) at most twice the dump; the runner at most 1.5
# times psql; 5,000 tables at most 5.5 times 1,000.
sync_jobs() {
  start_servers
  local pghost pgport pguser pair tables vary dbname conninfo start dump comp script whole copy theirs ours
  server_fields
  local pg=(psql -q -h "$pghost" -p "$pgport" -U "$pguser")
  local -A scriptsecs wholesecs
  for pair in 1000:100 5000:500; do
    tables=${pair%%:*}; vary=${pair##*:}
    dbname=krbench_postgresql_$tables
    # The database of the reverse jobs, made here when they did not run.
    if [ "$("${pg[@]}" -d postgres -tAc "SELECT 1 FROM pg_database WHERE datname = '$dbname'")" != 1 ]; then
      "$krgen" gen "$tables" "$work/$dbname.zev" postgresql >/dev/null
      "$krgen" ddl "$work/$dbname.zev" postgresql "$work/$dbname.sql" >/dev/null
      "${pg[@]}" -d postgres -c "CREATE DATABASE $dbname" >&2
      "${pg[@]}" -d "$dbname" -v ON_ERROR_STOP=1 -f "$work/$dbname.sql" >/dev/null
    fi
    conninfo="host=$pghost port=$pgport user=$pguser password= dbname=$dbname"
    "$krgen" gen "$tables" "$work/sync-$tables.zev" postgresql --vary "$vary" >/dev/null
    # Both sides read warm catalogues: one untimed run of each first, then
    # both in turn KR_GROWTH_ROUNDS times (default 3; "against" takes medians).
    pg_dump --schema-only -h "$pghost" -p "$pgport" -U "$pguser" -d "$dbname" >/dev/null
    "$krbench" dbcomp postgresql "$conninfo" "$work/sync-$tables.zev" --script "$work/sync-$tables.sql" >/dev/null
    local round
    for ((round = 0; round < ${KR_GROWTH_ROUNDS:-3}; round++)); do
      time_peer "dump-schema-postgresql-$tables" "$tables" "$work/sync-$tables.dump" \
        pg_dump --schema-only -h "$pghost" -p "$pgport" -U "$pguser" -d "$dbname"
      dump=$peer_seconds
      comp=$(kr_rounds=1 kr dbcomp postgresql "$conninfo" "$work/sync-$tables.zev" --script "$work/sync-$tables.sql")
      sed "s/^job=dbcomp-postgresql /job=sync-compare-postgresql-$tables /; s/^job=dbcomp-script-postgresql /job=sync-script-postgresql-$tables /" <<<"$comp"
      script=$(secs "$(grep '^job=dbcomp-script-' <<<"$comp")")
      whole=$(python3 -c "import sys; print(f'{float(sys.argv[1]) + float(sys.argv[2]):.3f}')" "$(secs "$comp")" "$script")
      echo "job=sync-whole-postgresql-$tables seconds=$whole items=$tables"
      scriptsecs[$tables]=$script; wholesecs[$tables]=$whole
      ratio "sync-whole-postgresql-$tables-vs-dump" "$tables" "$whole" "$dump"
    done
    # The script into two copies of the database: psql and the runner.
    for copy in psql runner; do
      "${pg[@]}" -d postgres -c "DROP DATABASE IF EXISTS ${dbname}_$copy" >&2
      "${pg[@]}" -d postgres -c "CREATE DATABASE ${dbname}_$copy TEMPLATE $dbname" >&2
    done
    start=$(now)
    "${pg[@]}" -d "${dbname}_psql" -v ON_ERROR_STOP=1 -f "$work/sync-$tables.sql" >/dev/null ||
      echo "sync_jobs: psql stopped on the script of $tables tables" >&2
    theirs=$(since "$start")
    echo "job=psql-sync-postgresql-$tables seconds=$theirs items=$tables"
    ours=$(kr_reset="runner_copy $dbname" kr run "$work/sync-$tables.sql" postgresql "host=$pghost port=$pgport user=$pguser password= dbname=${dbname}_runner" |
           sed "s/^job=run-live /job=run-sync-postgresql-$tables /" || true)
    echo "$ours"
    ratio "run-sync-postgresql-$tables-vs-psql" "$tables" "$(secs "$ours")" "$theirs"
    for copy in psql runner; do
      "${pg[@]}" -d postgres -c "DROP DATABASE ${dbname}_$copy" >&2
    done
  done
  ratio sync-script-postgresql-5000-vs-1000 5000 "${scriptsecs[5000]}" "${scriptsecs[1000]}"
  ratio sync-whole-postgresql-5000-vs-1000 5000 "${wholesecs[5000]}" "${wholesecs[1000]}"
}
# Synchronisation scripts on MariaDB: the generated model with a tenth of
# its tables changed (krbench gen --vary: a column added, one widened, an
# index added, and in every tenth a column in the middle, which rebuilds the
# table with the keys that refer to it) compared with the database made from
# the plain model and its script written, at 1,000 and 5,000 tables, each
# database beside the other on the same server; timed against mysqldump
# --no-data of that database in the same run. Goal: the whole job
# (comparison and script) at most 0.3 times the dump.
sync_mysql_jobs() {
  start_servers
  local myhost myport myuser mypass tables vary dbname conninfo start dump comp script whole
  server_fields
  local my=(mariadb --no-defaults -h "$myhost" -P "$myport" -u "$myuser" -p"$mypass")
  # Both databases first (those of the reverse jobs where they ran), so
  # that each size is compared beside the other schema.
  for tables in 1000 5000; do
    dbname=krbench_mysql_$tables
    if [ -z "$("${my[@]}" -N -e "SHOW DATABASES LIKE '$dbname'")" ]; then
      "$krgen" gen "$tables" "$work/$dbname.zev" mysql >/dev/null
      "$krgen" ddl "$work/$dbname.zev" mysql "$work/$dbname.sql" >/dev/null
      "${my[@]}" -e "CREATE DATABASE $dbname CHARACTER SET utf8mb4"
      "${my[@]}" --init-command="SET foreign_key_checks=0" "$dbname" <"$work/$dbname.sql"
    fi
  done
  for tables in 1000 5000; do
    vary=$((tables / 10))
    dbname=krbench_mysql_$tables
    conninfo="host=$myhost port=$myport user=$myuser password=$mypass dbname=$dbname"
    "$krgen" gen "$tables" "$work/sync-mysql-$tables.zev" mysql --vary "$vary" >/dev/null
    local dumpcmd=(mysqldump --no-defaults --no-data -h "$myhost" -P "$myport" -u "$myuser" -p"$mypass" "$dbname")
    # Both sides read warm catalogues: one untimed run of each first, then
    # both in turn KR_GROWTH_ROUNDS times (default 3; "against" takes medians).
    "${dumpcmd[@]}" >/dev/null
    "$krbench" dbcomp mysql "$conninfo" "$work/sync-mysql-$tables.zev" --script "$work/sync-mysql-$tables.sql" >/dev/null
    local round
    for ((round = 0; round < ${KR_GROWTH_ROUNDS:-3}; round++)); do
      time_peer "dump-schema-mysql-$tables" "$tables" "$work/sync-mysql-$tables.dump" "${dumpcmd[@]}"
      dump=$peer_seconds
      comp=$(kr_rounds=1 kr dbcomp mysql "$conninfo" "$work/sync-mysql-$tables.zev" --script "$work/sync-mysql-$tables.sql")
      sed "s/^job=dbcomp-mysql /job=sync-compare-mysql-$tables /; s/^job=dbcomp-script-mysql /job=sync-script-mysql-$tables /" <<<"$comp"
      script=$(secs "$(grep '^job=dbcomp-script-' <<<"$comp")")
      whole=$(python3 -c "import sys; print(f'{float(sys.argv[1]) + float(sys.argv[2]):.3f}')" "$(secs "$comp")" "$script")
      echo "job=sync-whole-mysql-$tables seconds=$whole items=$tables"
      ratio "sync-whole-mysql-$tables-vs-dump" "$tables" "$whole" "$dump"
    done
  done
}
# The servers of the live jobs, started once. They keep their data in memory
# where they can: on a busy disk each CREATE TABLE waits for its file to be
# synced, and loading thousands of tables took far longer than reading them.
# The server runs as its own user, which must reach the data folder.
# The resets of the jobs that change a database (kr_reset in "against"
# mode): a fresh copy of a PostgreSQL database for the runner, an empty
# database of the script runner's jobs.
runner_copy() { # runner_copy DATABASE
  "${pg[@]}" -d postgres -c "DROP DATABASE IF EXISTS ${1}_runner" -c "CREATE DATABASE ${1}_runner TEMPLATE $1"
}
fresh_pg_db() { # fresh_pg_db DATABASE
  psql -q -h "$pghost" -p "$pgport" -U "$pguser" -d postgres -c "DROP DATABASE IF EXISTS $1" -c "CREATE DATABASE $1"
}
fresh_my_db() { # fresh_my_db DATABASE
  mariadb --no-defaults -h "$myhost" -P "$myport" -u "$myuser" -p"$mypass" \
    -e "DROP DATABASE IF EXISTS $1; CREATE DATABASE $1 CHARACTER SET utf8mb4"
}
start_servers() {
  [ -n "${dbdir:-}" ] && return 0
  chmod o+x "$work"
  dbdir=$work/db
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then dbdir=$(mktemp -d /dev/shm/krbench-db-XXXXXX); chmod o+x "$dbdir"; fi
  "$root/tools/dbservers.sh" start "$dbdir" >&2
  source "$dbdir/env"
}

# Test-data generation into a 20-column table with the default settings, at
# two sizes so that the growth shows, timed against the server's own bulk
# load of the same rows into an empty twin in the same run (PostgreSQL COPY,
# MariaDB LOAD DATA LOCAL INFILE), both timed as whole processes (ours in
# the core-only krbenchdata). Prints a "job=ratio-datagen-..." line with
# our time over theirs, then runs 1,000,000 rows once on each server and
# prints the peak memory against the 100,000-row run.
datagen_jobs() {
  start_servers
  local pghost pgport pguser myhost myport myuser mypass rows ours theirs start line pgline myline
  local -A pgpeak mypeak
  server_fields
  local cols="id INTEGER PRIMARY KEY, i1 INTEGER NOT NULL, i2 INTEGER, i3 SMALLINT NOT NULL, i4 BIGINT,
    d1 NUMERIC(9,2) NOT NULL, d2 NUMERIC(12,4), d3 NUMERIC(5,0) NOT NULL,
    t1 VARCHAR(20) NOT NULL, t2 VARCHAR(40), t3 CHAR(8) NOT NULL, t4 VARCHAR(100), t5 VARCHAR(10) NOT NULL,
    dt1 DATE NOT NULL, dt2 DATE, ts1 TIMESTAMP NOT NULL, ts2 TIMESTAMP,
    code CHAR(2) NOT NULL, f1 NUMERIC(7,3), f2 VARCHAR(15)"
  psql -q -h "$pghost" -p "$pgport" -U "$pguser" -d postgres -c "CREATE DATABASE krbench_datagen" >&2
  local pg=(psql -q -h "$pghost" -p "$pgport" -U "$pguser" -d krbench_datagen -v ON_ERROR_STOP=1)
  local my=(mariadb --no-defaults --local-infile=1 -h "$myhost" -P "$myport" -u "$myuser" -p"$mypass")
  "${my[@]}" -e "CREATE DATABASE krbench_datagen CHARACTER SET utf8mb4"
  # Ours and the peer in turn KR_GROWTH_ROUNDS times (default 3), the tables
  # made anew each round; the ratios are of the medians.
  local round
  for rows in 10000 100000; do
    local -a pgours=() pgpeer=() myours=() mypeer=()
    for ((round = 0; round < ${KR_GROWTH_ROUNDS:-3}; round++)); do
      "${pg[@]}" -c "DROP TABLE IF EXISTS gen, twin; CREATE TABLE gen ($cols); CREATE TABLE twin ($cols)"
      ours=$(kr_rounds=1 kr_reset='"${pg[@]}" -c "TRUNCATE gen"' kr_whole=1 kr --data datagen "host=$pghost port=$pgport user=$pguser password= dbname=krbench_datagen" gen "$rows" --seed 1 |
             sed "s/^job=datagen-postgresql /job=datagen-postgresql-$rows /")
      echo "$ours"
      pgline=$ours
      pgours+=("$(seconds_of <<<"$ours")")
      "${pg[@]}" -c "\\copy gen TO '$work/gen.csv' CSV"
      time_peer "copy-postgresql-$rows" "$rows" /dev/null "${pg[@]}" -c "\\copy twin FROM '$work/gen.csv' CSV"
      pgpeer+=("$peer_seconds")

      "${my[@]}" krbench_datagen -e "DROP TABLE IF EXISTS gen, twin; CREATE TABLE gen (${cols//INTEGER/INT}) ENGINE=InnoDB;
        CREATE TABLE twin (${cols//INTEGER/INT}) ENGINE=InnoDB"
      ours=$(kr_rounds=1 kr_reset='"${my[@]}" krbench_datagen -e "TRUNCATE gen"' kr_whole=1 kr --data datagen "host=$myhost port=$myport user=$myuser password=$mypass dbname=krbench_datagen" gen "$rows" --seed 1 --mysql |
             sed "s/^job=datagen-mysql /job=datagen-mysql-$rows /")
      echo "$ours"
      myline=$ours
      myours+=("$(seconds_of <<<"$ours")")
      "${my[@]}" -B -N krbench_datagen -e "SELECT * FROM gen" |
        awk -F'\t' -v OFS='\t' '{ for (i = 1; i <= NF; i++) if ($i == "NULL") $i = "\\N"; print }' >"$work/gen.tsv"
      time_peer "load-data-mysql-$rows" "$rows" /dev/null "${my[@]}" krbench_datagen -e "LOAD DATA LOCAL INFILE '$work/gen.tsv' INTO TABLE twin"
      mypeer+=("$peer_seconds")
    done
    python3 -c "import sys; print(f'job=ratio-datagen-postgresql-{sys.argv[1]} seconds=0 items={sys.argv[1]} ratio={float(sys.argv[2]) / max(float(sys.argv[3]), 1e-6):.2f}')" \
      "$rows" "$(median "${pgours[@]}")" "$(median "${pgpeer[@]}")"
    python3 -c "import sys; print(f'job=ratio-datagen-mysql-{sys.argv[1]} seconds=0 items={sys.argv[1]} ratio={float(sys.argv[2]) / max(float(sys.argv[3]), 1e-6):.2f}')" \
      "$rows" "$(median "${myours[@]}")" "$(median "${mypeer[@]}")"
    pgpeak[$rows]=$(sed -n 's/.*peak-mb=\([0-9]*\).*/\1/p' <<<"$pgline"); mypeak[$rows]=$(sed -n 's/.*peak-mb=\([0-9]*\).*/\1/p' <<<"$myline")
  done
  # Memory as the run grows: one run of 1,000,000 rows each, ours alone.
  "${pg[@]}" -c "DROP TABLE IF EXISTS gen, twin; CREATE TABLE gen ($cols)"
  pgline=$(kr_reset='"${pg[@]}" -c "TRUNCATE gen"' kr_whole=1 kr --data datagen "host=$pghost port=$pgport user=$pguser password= dbname=krbench_datagen" gen 1000000 --seed 1 |
           sed "s/^job=datagen-postgresql /job=datagen-postgresql-1000000 /")
  echo "$pgline"
  "${my[@]}" krbench_datagen -e "DROP TABLE IF EXISTS gen, twin; CREATE TABLE gen (${cols//INTEGER/INT}) ENGINE=InnoDB"
  myline=$(kr_reset='"${my[@]}" krbench_datagen -e "TRUNCATE gen"' kr_whole=1 kr --data datagen "host=$myhost port=$myport user=$myuser password=$mypass dbname=krbench_datagen" gen 1000000 --seed 1 --mysql |
           sed "s/^job=datagen-mysql /job=datagen-mysql-1000000 /")
  echo "$myline"
  local server
  for server in postgresql mysql; do
    local line=$pgline p1=${pgpeak[100000]}
    [ "$server" = mysql ] && line=$myline p1=${mypeak[100000]}
    python3 -c "import sys; p1, p2 = float(sys.argv[2] or 0), float(sys.argv[3] or 0); print(f'job=ratio-datagen-{sys.argv[1]}-1000000-vs-100000 seconds=0 items=1000000 peak-ratio={p2 / max(p1, 1):.2f} peak-mb-100000={p1:.0f} peak-mb-1000000={p2:.0f}')" \
      "$server" "$p1" "$(sed -n 's/.*peak-mb=\([0-9]*\).*/\1/p' <<<"$line")"
  done
}
# Data migration of a 10-column table between live databases, at 100,000 and
# 1,000,000 rows so that time and peak memory growth show:
#   PostgreSQL to an empty twin in a second PostgreSQL database, timed against
#   pg_dump --data-only | psql (COPY) and against psql's COPY out piped into
#   psql's COPY in, each into another empty twin in the same run;
#   PostgreSQL to MariaDB against COPY out piped into LOAD DATA LOCAL INFILE,
#   and against LOAD DATA of the same rows from a file;
#   MariaDB to PostgreSQL against pgloader moving the same table (100,000 rows).
# Ours is timed as a whole process of the core-only krbenchdata, as the
# peers are. Prints "job=ratio-migrate-..." lines with our time over theirs, and the
# growth of time and peak memory from the smaller to the larger size.
migrate_jobs() {
  start_servers
  local pghost pgport pguser myhost myport myuser mypass rows ours theirs start
  server_fields
  local cols="id BIGINT PRIMARY KEY, i1 INTEGER NOT NULL, i2 BIGINT, d1 NUMERIC(12,2), d2 NUMERIC(18,6),
    t1 VARCHAR(40) NOT NULL, t2 VARCHAR(100), dt DATE, ts TIMESTAMP, f1 DOUBLE PRECISION"
  local mycols=${cols//TIMESTAMP/DATETIME}; mycols=${mycols//DOUBLE PRECISION/DOUBLE}
  local pgc="host=$pghost port=$pgport user=$pguser password="
  local myc="host=$myhost port=$myport user=$myuser password=$mypass"
  local pg=(psql -q -h "$pghost" -p "$pgport" -U "$pguser" -v ON_ERROR_STOP=1)
  local my=(mariadb --no-defaults --local-infile=1 -h "$myhost" -P "$myport" -u "$myuser" -p"$mypass")
  local d
  for d in src dst copy pgl; do "${pg[@]}" -d postgres -c "DROP DATABASE IF EXISTS krmig_$d" -c "CREATE DATABASE krmig_$d" >&2; done
  "${my[@]}" -e "DROP DATABASE IF EXISTS krmig; CREATE DATABASE krmig CHARACTER SET utf8mb4;
    DROP DATABASE IF EXISTS krmig_twin; CREATE DATABASE krmig_twin CHARACTER SET utf8mb4"
  local -A secs peak mysecs mypeak
  for rows in 100000 1000000; do
    "${pg[@]}" -d krmig_src -c "DROP TABLE IF EXISTS src; CREATE TABLE src ($cols)" -c "INSERT INTO src
      SELECT g, g % 1000, g * 7, (g % 100000) / 100.0, g / 3.0, '名前 ' || g, repeat('x', 50) || g,
             DATE '2020-01-01' + (g % 1000), TIMESTAMP '2020-01-01' + g * INTERVAL '1 second', g * 0.5
      FROM generate_series(1, $rows) g"
    for d in dst copy pgl; do "${pg[@]}" -d "krmig_$d" -c "DROP TABLE IF EXISTS src; CREATE TABLE src ($cols)"; done
    "$krgen" reverse postgresql "$pgc dbname=krmig_dst" "$work/mig-pg.zev" >/dev/null

    # Ours and each peer in turn KR_GROWTH_ROUNDS times (default 3), each
    # target emptied first; the ratios are of the medians, so one busy spell
    # of the machine cannot decide them.
    "${pg[@]}" -d krmig_src -c "\\copy src TO '$work/mig.tsv'"
    "${my[@]}" krmig -e "DROP TABLE IF EXISTS src; CREATE TABLE src ($mycols) ENGINE=InnoDB"
    "${my[@]}" krmig_twin -e "DROP TABLE IF EXISTS src; CREATE TABLE src ($mycols) ENGINE=InnoDB"
    "$krgen" reverse mysql "$myc dbname=krmig" "$work/mig-my.zev" >/dev/null
    local round line
    local -a pgours=() dumps=() pipes=() myours=() loads=() files=()
    for ((round = 0; round < ${KR_GROWTH_ROUNDS:-3}; round++)); do
      # PostgreSQL to PostgreSQL against pg_dump | psql and the servers' own
      # pipe, COPY out of one into COPY into the other.
      "${pg[@]}" -d krmig_dst -c "TRUNCATE src"
      line=$(kr_rounds=1 kr_reset='"${pg[@]}" -d krmig_dst -c "TRUNCATE src"' kr_whole=1 kr --data migrate "$work/mig-pg.zev" postgresql "$pgc dbname=krmig_src" "$pgc dbname=krmig_dst" |
             sed "s/^job=migrate-postgresql-postgresql /job=migrate-postgresql-postgresql-$rows /")
      echo "$line"
      pgours+=("$(seconds_of <<<"$line")"); peak[$rows]=$(sed -n 's/.*peak-mb=\([0-9]*\).*/\1/p' <<<"$line")
      "${pg[@]}" -d krmig_copy -c "TRUNCATE src"
      start=$(now)
      pg_dump --data-only -t src -h "$pghost" -p "$pgport" -U "$pguser" krmig_src | "${pg[@]}" -d krmig_copy >/dev/null
      theirs=$(since "$start"); dumps+=("$theirs")
      echo "job=pg-dump-psql-$rows seconds=$theirs items=$rows"
      "${pg[@]}" -d krmig_copy -c "TRUNCATE src"
      start=$(now)
      "${pg[@]}" -d krmig_src -c "\\copy src TO STDOUT" | "${pg[@]}" -d krmig_copy -c "\\copy src FROM STDIN"
      theirs=$(since "$start"); pipes+=("$theirs")
      echo "job=copy-pipe-postgresql-$rows seconds=$theirs items=$rows"

      # PostgreSQL to MariaDB against COPY out of PostgreSQL into LOAD DATA
      # LOCAL INFILE through a pipe, and against LOAD DATA of the same rows
      # from a file.
      "${my[@]}" krmig -e "TRUNCATE src"
      line=$(kr_rounds=1 kr_reset='"${my[@]}" krmig -e "TRUNCATE src"' kr_whole=1 kr --data migrate "$work/mig-my.zev" postgresql "$pgc dbname=krmig_src" "$myc dbname=krmig" |
             sed "s/^job=migrate-postgresql-mysql /job=migrate-postgresql-mysql-$rows /")
      echo "$line"
      myours+=("$(seconds_of <<<"$line")"); mypeak[$rows]=$(sed -n 's/.*peak-mb=\([0-9]*\).*/\1/p' <<<"$line")
      "${my[@]}" krmig_twin -e "TRUNCATE src"
      rm -f "$work/mig.fifo"; mkfifo "$work/mig.fifo"
      start=$(now)
      "${pg[@]}" -d krmig_src -c "\\copy src TO STDOUT" >"$work/mig.fifo" &
      "${my[@]}" krmig_twin -e "LOAD DATA LOCAL INFILE '$work/mig.fifo' INTO TABLE src"
      wait
      theirs=$(since "$start"); loads+=("$theirs")
      echo "job=copy-load-data-mysql-$rows seconds=$theirs items=$rows"
      "${my[@]}" krmig_twin -e "TRUNCATE src"
      time_peer "load-data-mysql-$rows" "$rows" /dev/null "${my[@]}" krmig_twin -e "LOAD DATA LOCAL INFILE '$work/mig.tsv' INTO TABLE src"
      files+=("$peer_seconds")
    done
    secs[$rows]=$(median "${pgours[@]}")
    mysecs[$rows]=$(median "${myours[@]}")
    ratio "migrate-postgresql-vs-pg-dump-$rows" "$rows" "${secs[$rows]}" "$(median "${dumps[@]}")"
    ratio "migrate-postgresql-vs-copy-pipe-$rows" "$rows" "${secs[$rows]}" "$(median "${pipes[@]}")"
    ratio "migrate-mysql-vs-copy-load-data-$rows" "$rows" "${mysecs[$rows]}" "$(median "${loads[@]}")"
    ratio "migrate-mysql-vs-load-data-$rows" "$rows" "${mysecs[$rows]}" "$(median "${files[@]}")"

    [ "$rows" = 100000 ] || continue

    # MariaDB to PostgreSQL against pgloader moving the same table.
    "${pg[@]}" -d krmig_dst -c "TRUNCATE src"
    ours=$(kr_reset='"${pg[@]}" -d krmig_dst -c "TRUNCATE src"' kr_whole=1 kr --data migrate "$work/mig-pg.zev" mysql "$myc dbname=krmig" "$pgc dbname=krmig_dst" |
           sed "s/^job=migrate-mysql-postgresql /job=migrate-mysql-postgresql-$rows /")
    echo "$ours"
    if command -v pgloader >/dev/null; then
      cat >"$work/mig.load" <<LOAD
LOAD DATABASE FROM mysql://$myuser:$mypass@$myhost:$myport/krmig
  INTO postgresql://$pguser@$pghost:$pgport/krmig_pgl
  WITH data only, workers = 2, concurrency = 1
  INCLUDING ONLY TABLE NAMES MATCHING 'src'
  ALTER SCHEMA 'krmig' RENAME TO 'public';
LOAD
      start=$(now)
      pgloader --quiet "$work/mig.load" >&2
      theirs=$(since "$start")
      echo "job=pgloader-$rows seconds=$theirs items=$rows"
      ratio "migrate-mysql-postgresql-vs-pgloader-$rows" "$rows" "$(seconds_of <<<"$ours")" "$theirs"
    fi
  done
  python3 -c "import sys; s1, s2, p1, p2 = map(float, sys.argv[1:5]); print(f'job=ratio-migrate-postgresql-1000000-vs-100000 seconds=0 items=1000000 ratio={s2 / max(s1, 1e-6):.2f} peak-ratio={p2 / max(p1, 1):.2f} peak-mb-100000={p1:.0f} peak-mb-1000000={p2:.0f}')" \
    "${secs[100000]}" "${secs[1000000]}" "${peak[100000]}" "${peak[1000000]}"
  python3 -c "import sys; s1, s2, p1, p2 = map(float, sys.argv[1:5]); print(f'job=ratio-migrate-mysql-1000000-vs-100000 seconds=0 items=1000000 ratio={s2 / max(s1, 1e-6):.2f} peak-ratio={p2 / max(p1, 1):.2f} peak-mb-100000={p1:.0f} peak-mb-1000000={p2:.0f}')" \
    "${mysecs[100000]}" "${mysecs[1000000]}" "${mypeak[100000]}" "${mypeak[1000000]}"
}
# INSERT export of a 20-column table at 20,000 and 200,000 rows (krbenchdata), timed against
# the servers' own row-per-statement dumps of the same table in the same run:
# pg_dump --data-only --inserts on PostgreSQL, mysqldump --no-create-info
# --skip-extended-insert on MariaDB. Prints "job=ratio-insert-..." lines with
# our time over theirs, and the growth from the smaller to the larger size.
insert_jobs() {
  start_servers
  local pghost pgport pguser myhost myport myuser mypass rows ours theirs start
  server_fields
  local cols="id BIGINT PRIMARY KEY, i1 INTEGER, i2 BIGINT, i3 SMALLINT, d1 NUMERIC(12,2), d2 NUMERIC(18,6),
    f1 DOUBLE PRECISION, f2 DOUBLE PRECISION, t1 VARCHAR(40), t2 VARCHAR(100), t3 VARCHAR(20), t4 TEXT,
    t5 VARCHAR(10), dt DATE, ts TIMESTAMP, tm TIME, b1 BOOLEAN, c1 CHAR(5), t6 VARCHAR(30), i4 INTEGER"
  local fill="g, g % 1000, g * 7, g % 100, (g % 100000) / 100.0, g / 3.0, g * 0.5, g / 7.0, '名前 ' || g,
    repeat('x', 50) || g, 'it''s ' || g, 'line 1' || chr(10) || 'line 2', 'k' || g % 10,
    DATE '2020-01-01' + (g % 1000), TIMESTAMP '2020-01-01' + g * INTERVAL '1 second', TIME '10:00:00',
    g % 2 = 0, 'abc', NULL, g"
  local mycols=${cols//TIMESTAMP/DATETIME}; mycols=${mycols//DOUBLE PRECISION/DOUBLE}
  local pgc="host=$pghost port=$pgport user=$pguser password="
  local myc="host=$myhost port=$myport user=$myuser password=$mypass"
  local pg=(psql -q -h "$pghost" -p "$pgport" -U "$pguser" -v ON_ERROR_STOP=1)
  local my=(mariadb --no-defaults --local-infile=1 -h "$myhost" -P "$myport" -u "$myuser" -p"$mypass")
  "${pg[@]}" -d postgres -c "DROP DATABASE IF EXISTS krins" -c "CREATE DATABASE krins" >&2
  "${my[@]}" -e "DROP DATABASE IF EXISTS krins; CREATE DATABASE krins CHARACTER SET utf8mb4"
  # Each size runs ours and the peer in turn KR_GROWTH_ROUNDS times (default
  # 3); the ratios and the growth are of the medians, so one busy spell of
  # the machine cannot decide them.
  local rounds=${KR_GROWTH_ROUNDS:-3}
  # in_turn TYPE ROWS PEER OURS-ARGS... -- PEER-COMMAND...: the rounds of one
  # size, each job's line printed; both sides are timed as whole processes
  # (ours also gives its own figure, seconds=), and the median of ours is
  # left in $in_turn_ours.
  in_turn() {
    local type=$1 rows=$2 peer=$3 round line
    shift 3
    local -a args=() cmd=() oursall=() theirsall=()
    while [ "$1" != -- ]; do args+=("$1"); shift; done
    shift
    cmd=("$@")
    # The table was just loaded: the server is still writing it out. One
    # reading untimed, and the sides take turns at going first.
    "${cmd[@]}" >/dev/null
    ours_turn() {
      # Each side writes a new file: the last round's, once on the disk,
      # takes tens of milliseconds to delete, and that is neither tool's work.
      rm -f "${args[-1]}"
      line=$(kr_whole=1 kr_rounds=1 kr_reset="rm -f '${args[-1]}'" kr --data insert-export "$type" "${args[@]}" |
             sed "s/^job=insert-export-$type /job=insert-export-$type-$rows /")
      echo "$line"
      oursall+=("$(sed -n 's/.*process-seconds=\([0-9.]*\).*/\1/p' <<<"$line" | head -1)")
    }
    peer_turn() {
      rm -f "$work/ins-peer.sql"
      time_peer "$peer-inserts-$rows" "$rows" "$work/ins-peer.sql" "${cmd[@]}"
      theirsall+=("$peer_seconds")
    }
    for round in $(seq "$rounds"); do
      if [ $((round % 2)) = 1 ]; then ours_turn; peer_turn; else peer_turn; ours_turn; fi
    done
    in_turn_ours=$(median "${oursall[@]}")
    ratio "insert-$type-vs-$peer-$rows" "$rows" "$in_turn_ours" "$(median "${theirsall[@]}")"
  }
  local -A secs mysecs
  for rows in 20000 200000; do
    "${pg[@]}" -d krins -c "DROP TABLE IF EXISTS t20; CREATE TABLE t20 ($cols)" \
      -c "INSERT INTO t20 SELECT $fill FROM generate_series(1, $rows) g"
    in_turn postgresql "$rows" pg-dump "$pgc dbname=krins" public t20 "$work/ins-pg.sql" -- \
      pg_dump --data-only --inserts -t t20 -h "$pghost" -p "$pgport" -U "$pguser" krins
    secs[$rows]=$in_turn_ours

    "${pg[@]}" -d krins -c "\\copy (SELECT id, i1, i2, i3, d1, d2, f1, f2, t1, t2, t3, t4, t5, dt, ts, tm, b1::int, c1, t6, i4 FROM t20) TO '$work/ins.tsv'"
    "${my[@]}" krins -e "DROP TABLE IF EXISTS t20; CREATE TABLE t20 ($mycols) ENGINE=InnoDB;
      LOAD DATA LOCAL INFILE '$work/ins.tsv' INTO TABLE t20"
    in_turn mysql "$rows" mysqldump "$myc dbname=krins" krins t20 "$work/ins-my.sql" -- \
      mysqldump --no-defaults --no-create-info --skip-extended-insert -h "$myhost" -P "$myport" -u "$myuser" \
      -p"$mypass" krins t20
    mysecs[$rows]=$in_turn_ours
  done
  ratio insert-postgresql-200000-vs-20000 200000 "${secs[200000]}" "${secs[20000]}"
  ratio insert-mysql-200000-vs-20000 200000 "${mysecs[200000]}" "${mysecs[20000]}"
}
# The workbooks of the xlsx jobs, made by openpyxl (Debian's python has it):
# a form of one sheet, and with a second path a workbook of 50,000 rows.
make_workbooks() { # make_workbooks FORM.xlsx [ROWS.xlsx]
  local py=python3
  [ -x /usr/bin/python3 ] && py=/usr/bin/python3
  "$py" - "$@" <<'PY'
import datetime, sys, openpyxl
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "様式"
thin = Side(style="thin")
box = Border(left=thin, right=thin, top=thin, bottom=thin)
ws["A1"] = "エンティティ定義書"
ws["A1"].font = Font(bold=True, size=14)
ws.merge_cells("A1:E1")
for row, title in ((2, "論理名"), (3, "物理名")):
    ws.cell(row, 1, title)
    ws.merge_cells(start_row=row, start_column=2, end_row=row, end_column=5)
for col, title in enumerate(["No", "属性名", "列名", "型", "必須"], 1):
    c = ws.cell(4, col, title)
    c.fill = PatternFill("solid", fgColor="DDEEFF")
    c.border = box
    c.alignment = Alignment(horizontal="center")
for r in range(5, 35):
    for col in range(1, 6):
        ws.cell(r, col).border = box
for col, w in zip("ABCDE", [6, 24, 24, 14, 8]):
    ws.column_dimensions[col].width = w
ws.print_area = "A1:E34"
ws.page_setup.orientation = "landscape"
wb.save(sys.argv[1])

if len(sys.argv) > 2:
    rows = openpyxl.Workbook(write_only=True)
    data = rows.create_sheet("rows")
    data.append(["ID", "名前", "コード", "数量", "単価", "有効", "登録日", "備考", "区分", "比率"])
    day = datetime.date(2024, 1, 1)
    for i in range(1, 50001):
        data.append([i, f"顧客{i}", f"C{i:06d}", i % 97, i * 1.25, i % 2 == 0,
                     day + datetime.timedelta(days=i % 365), "備考テキスト" if i % 3 else None, f"区分{i % 7}", i / 50000])
    rows.save(sys.argv[2])
PY
}
# Growth of the jobs whose cost once grew faster than the model, at each of
# the sizes (entities, or sheets for the workbook): every job's part on its
# own line, so that a part which grows faster than the model cannot hide in a
# sum, then the growth table (see growth_table). Printing at 100 % gives its
# recording and PDF step apart and the peak memory of the whole job, start-up
# its time against a plain load of the same file in the same run, and the
# object tree is built on a model with indexes and page branches.
declare -A grown
grown_names=()
record() { # record NAME SIZE SECONDS: one figure per round
  [[ " ${grown_names[*]} " == *" $1 "* ]] || grown_names+=("$1")
  grown[$1@$2]="${grown[$1@$2]:+${grown[$1@$2]},}${3:--}"
}
seconds_of() { sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' | head -1; }
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
# KR_GROWTH_ROUNDS rounds (default 3), each over every size in turn, so that
# a busy spell of the machine falls on all sizes alike; the table takes the
# median of each job's rounds.
growth_jobs() { # growth_jobs SIZE...
  local round size
  # The xlsx-write part's form, made here when the full run has not made it.
  [ -f "$work/form.xlsx" ] || make_workbooks "$work/form.xlsx"
  for size in "$@"; do
    "$krgen" gen "$size" "$work/growth-$size.zev" >/dev/null
    "$krgen" gen "$size" "$work/growth-tree-$size.zev" --indexes 3 --pages 5 >/dev/null
    "$krgen" gen "$size" "$work/dict-$size.zev" --date-defaults >/dev/null
  done
  for ((round = 1; round <= ${KR_GROWTH_ROUNDS:-3}; ++round)); do
    echo "# growth round $round, load $(cut -d' ' -f1-3 /proc/loadavg)"
    for size in "$@"; do growth_round "$size"; done
  done
}
growth_round() { # growth_round SIZE
  local size=$1 line peak part
  line=$(kr load "$work/growth-$size.zev" | sed "s/^job=load /job=load-$size /")
  echo "$line"; record load "$size" "$(seconds_of <<<"$line")"
  line=$(kr xlsx-write "$work/form.xlsx" "$size" "$work/growth-$size.xlsx" | sed "s/^job=xlsx-write /job=xlsx-write-$size /")
  echo "$line"; record xlsx-write "$size" "$(seconds_of <<<"$line")"
  line=$(kr_timev="$work/time-$size.txt" kr print "$work/growth-$size.zev" 100 |
         sed "s/^job=print-record-z100 /job=print-record-$size /; s/^job=print-pdf-reused /job=print-pdf-$size /")
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): *\([0-9]*\).*/\1/p' "$work/time-$size.txt")
  echo "$line" | sed "/^job=print-pdf-/s/\$/ peak-mb=$((peak / 1024))/"
  for part in record pdf; do
    record "print-$part" "$size" "$(grep "^job=print-$part-" <<<"$line" | seconds_of)"
  done
  # What the recorded pages hold, which writing and playing them grow with.
  record print-mb "$size" "$(sed -n 's/^job=print-record-.* bytes=\([0-9]*\).*/\1/p' <<<"$line" |
    awk '{ printf "%.1f", $1 / 1e6 }')"
  record print-peak-mb "$size" "$((peak / 1024))"
  line=$(kr arrange "$work/growth-$size.zev" | sed "s/^job=arrange /job=arrange-growth-$size /")
  echo "$line"; record arrange "$size" "$(seconds_of <<<"$line")"
  line=$(XDG_CONFIG_HOME="$work/config-$size" kr startup "$work/growth-$size.zev" |
         sed "s/^job=startup /job=startup-$size /")
  echo "$line"; record startup "$size" "$(seconds_of <<<"$line")"
  line=$(kr tree "$work/growth-tree-$size.zev" 項目1 | sed "s/^job=tree\(-filter\)\? /job=tree\1-growth-$size /")
  echo "$line"
  record tree "$size" "$(grep '^job=tree-growth-' <<<"$line" | seconds_of)"
  record tree-filter "$size" "$(grep '^job=tree-filter-growth-' <<<"$line" | seconds_of)"
  # A whole model converted to PostgreSQL through its maps (date defaults included).
  line=$(kr convert "$work/dict-$size.zev" postgresql | sed "s/^job=convert /job=convert-$size /")
  echo "$line"; record convert "$size" "$(seconds_of <<<"$line")"
}
# One job=growth line per job and pair of neighbouring sizes, and the same as
# a table: the median figure at each size, their ratio against the sizes'
# ratio, and a mark where a job grows more than 1.1 times as fast as the model.
growth_table() { # growth_table SIZE...
  local name args=()
  for name in "${grown_names[@]}"; do
    local size row="$name"
    for size in "$@"; do row+=" ${grown[$name@$size]:--}"; done
    args+=("$row")
  done
  python3 - "$*" "${args[@]}" <<'PY'
import statistics, sys
sizes = [int(s) for s in sys.argv[1].split()]
rows = [a.split() for a in sys.argv[2:]]
def median(rounds):
    """The median of a job's rounds at one size, or "-" when none gave a figure."""
    figures = [float(v) for v in rounds.split(",") if v not in ("", "-")]
    return f"{statistics.median(figures):g}" if figures else "-"
lines = []
for row in rows:
    name, values = row[0], [median(v) for v in row[1:]]
    for i in range(1, len(sizes)):
        if i >= len(values) or "-" in (values[i - 1], values[i]):
            continue  # a job that gave no figure at one of the sizes
        a, b = float(values[i - 1]), float(values[i])
        grow = b / max(a, 1e-6)
        scale = sizes[i] / sizes[i - 1]
        over = grow > 1.1 * scale
        print(f"job=growth-{name}-{sizes[i - 1]}-{sizes[i]} seconds=0 items={sizes[i]} "
              f"at{sizes[i - 1]}={values[i - 1]} at{sizes[i]}={values[i]} ratio={grow:.2f} "
              f"size-ratio={scale:.2f} over={int(over)}")
        lines.append((name, sizes[i - 1], sizes[i], values[i - 1], values[i], grow, scale, over))
print(f"# growth  {'job':<14} {'from':>6} {'to':>6} {'at from':>9} {'at to':>9} {'ratio':>6} {'sizes':>6}")
for name, s0, s1, a, b, grow, scale, over in lines:
    mark = "  <-- over 1.1 x the sizes' ratio" if over else ""
    print(f"# growth  {name:<14} {s0:>6} {s1:>6} {a:>9} {b:>9} {grow:>6.2f} {scale:>6.2f}{mark}")
PY
}
# Definition documents: the shipped entity definition over generated models
# (500 and 2,000 entities with three indexes each), one workbook with a sheet
# per entity and a file per entity; beside it, on the same form and sheet
# count, the workbook layer's own copy-and-fill (xlsx-write) and openpyxl
# copying the form and filling the cells our workbook holds. Prints the
# ratios and the peak memory of both sizes.
# The size estimate of every entity and its workbook, on generated models of
# 1,000 and 5,000 entities that both carry three indexes each, so that the
# growth compares like with like (a model without indexes has a third of the
# rows per entity). Rounds alternate the sizes; the figures are medians, and a
# "job=ratio-..." line per step gives the 5,000 median over the 1,000 one.
dbsize_jobs() {
  local rounds=${KR_GROWTH_ROUNDS:-3} size round all=
  for size in 1000 5000; do
    "$krgen" gen "$size" "$work/dbsize-$size.zev" --indexes 3 >/dev/null
  done
  for round in $(seq "$rounds"); do
    for size in 1000 5000; do
      all+=$(kr dbsize "$work/dbsize-$size.zev" "$work/dbsize-$size.xlsx" |
             sed "s/^job=\(dbsize[a-z-]*\) /job=\1-$size /")$'\n'
    done
  done
  printf '%s' "$all"
  python3 - "$all" <<'PY'
import re, statistics, sys
def median(job, size):
    found = [float(s) for s in re.findall(r"job=%s-%d seconds=([0-9.]+)" % (job, size), sys.argv[1])]
    return statistics.median(found) if found else 0.0
for job in ("dbsize", "dbsize-excel"):
    small, large = median(job, 1000), median(job, 5000)
    print(f"job=ratio-{job}-5000-vs-1000 seconds=0 items=5000 median-1000={small:.3f} "
          f"median-5000={large:.3f} ratio={large / max(small, 1e-6):.2f}")
PY
}

# openpyxl_fill FORM OURS DEST NAME ITEMS: openpyxl copying the form once per
# sheet of our workbook OURS and filling the cells ours holds, saved to DEST;
# prints "job=NAME" with its time and, as items, the sheets or the cells.
openpyxl_fill() {
  local py=python3
  [ -x /usr/bin/python3 ] && py=/usr/bin/python3
  "$py" - "$@" <<'PY'
import sys, time, openpyxl
form, ours, dest, name, items = sys.argv[1:6]
src = openpyxl.load_workbook(ours)
sheets = [(ws.title, [(c.row, c.column, c.value) for row in ws.iter_rows() for c in row if c.value is not None])
          for ws in src.worksheets]
start = time.perf_counter()
wb = openpyxl.load_workbook(form)
base = wb.active
targets = [base] + [wb.copy_worksheet(base) for _ in sheets[1:]]
for ws, (title, cells) in zip(targets, sheets):
    ws.title = title
    for r, c, v in cells:
        ws.cell(r, c, v)
wb.save(dest)
count = len(sheets) if items == "sheets" else sum(len(c) for _, c in sheets)
print(f"job={name} seconds={time.perf_counter() - start:.3f} items={count}")
PY
}
report_jobs() {
  local form="$root/resources/reports/エンティティ定義書.xlsx" size line peak
  local -A secs peakmb
  # Both sizes carry the same indexes, so the growth compares like with like.
  "$krgen" gen 500 "$work/report-500.zev" --indexes 3 >/dev/null
  "$krgen" gen 2000 "$work/report-2000.zev" --indexes 3 >/dev/null
  for size in 500 2000; do
    line=$(kr_timev="$work/report-time-$size.txt" \
             kr report "$work/report-$size.zev" エンティティ定義書 "$work/report-$size" --type 1 |
           sed "s/^job=report /job=report-sheets-$size /")
    peak=$(sed -n 's/.*Maximum resident set size (kbytes): *\([0-9]*\).*/\1/p' "$work/report-time-$size.txt")
    echo "$line peak-mb=$((peak / 1024))"
    secs[$size]=$(seconds_of <<<"$line"); peakmb[$size]=$((peak / 1024))
  done
  line=$(kr report "$work/report-2000.zev" エンティティ定義書 "$work/report-files" --type 0 |
         sed "s/^job=report /job=report-files-2000 /")
  echo "$line"
  local xw opx
  xw=$(kr xlsx-write "$form" 2000 "$work/report-xlsx-write.xlsx" |
       sed "s/^job=xlsx-write /job=xlsx-write-entity-form-2000 /")
  echo "$xw"
  opx=$(openpyxl_fill "$form" "$work/report-2000/エンティティ定義書.xlsx" "$work/report-openpyxl.xlsx" \
        openpyxl-entity-form-2000 sheets)
  echo "$opx"
  python3 - "${secs[2000]}" "$(seconds_of <<<"$xw")" "$(seconds_of <<<"$opx")" "${secs[500]}" \
    "${peakmb[500]}" "${peakmb[2000]}" <<'PY'
import sys
ours, xw, opx, small, p500, p2000 = (float(a) for a in sys.argv[1:7])
print(f"job=ratio-report-sheets-vs-xlsx-write seconds=0 items=2000 ratio={ours / max(xw, 1e-6):.2f}")
print(f"job=ratio-report-sheets-vs-openpyxl seconds=0 items=2000 ratio={ours / max(opx, 1e-6):.2f}")
print(f"job=ratio-report-sheets-2000-vs-500 seconds=0 items=2000 ratio={ours / max(small, 1e-6):.2f} "
      f"peak-mb-500={p500:.0f} peak-mb-2000={p2000:.0f}")
PY
  report_wrap_jobs
}
# Definition documents whose cells wrap: generated models of 200 and 1,000
# entities (three indexes each) with long comments on entities and
# attributes and a view per ten entities whose SQL is taller than a row can
# be, written as one workbook per definition (entities, views); beside each,
# openpyxl copying the same form and filling the cells our workbook holds.
# Goal: each document at most 0.15 times openpyxl, and 1,000 entities at
# most 5.5 times 200 (linear).
report_wrap_jobs() {
  local size doc line opx
  local -A secs
  for size in 200 1000; do
    "$krgen" gen "$size" "$work/wrap-$size.zev" --indexes 3 --long-texts >/dev/null
    for doc in エンティティ定義書 ビュー定義書; do
      line=$(kr report "$work/wrap-$size.zev" "$doc" "$work/wrap-$size-$doc" --type 1 |
             sed "s/^job=report /job=report-wrap-$doc-$size /")
      echo "$line"
      opx=$(openpyxl_fill "$root/resources/reports/$doc.xlsx" "$work/wrap-$size-$doc/$doc.xlsx" \
            "$work/wrap-openpyxl.xlsx" "openpyxl-wrap-$doc-$size" cells)
      echo "$opx"
      secs[$doc$size]=$(seconds_of <<<"$line")
      ratio "report-wrap-$doc-$size-vs-openpyxl" "$size" "${secs[$doc$size]}" "$(seconds_of <<<"$opx")"
    done
  done
  for doc in エンティティ定義書 ビュー定義書; do
    ratio "report-wrap-$doc-1000-vs-200" 1000 "${secs[${doc}1000]}" "${secs[${doc}200]}"
  done
}
# Model-file comparison and merge: A made with indexes and pages, B the same
# with every tenth table changed (krbench gen --vary), at 500 and 2,000
# entities. No other program reads this format, so the peer is our own load
# of A and B in the same run: the comparison at most 2 times and the merge
# with its save at most 3 times the two loads, each at most 1 s at 2,000;
# from 500 to 2,000 entities at most 4.4 times.
zev_jobs() {
  local size a b loads comp merge
  local -A compsecs mergesecs
  for size in 500 2000; do
    a=$work/zev-$size-a.zev; b=$work/zev-$size-b.zev
    "$krgen" gen "$size" "$a" --indexes 3 --pages 5 >/dev/null
    "$krgen" gen "$size" "$b" --indexes 3 --pages 5 --vary $((size / 10)) >/dev/null
    loads=$(python3 -c "import sys; print(float(sys.argv[1]) + float(sys.argv[2]))" \
      "$(secs "$(kr load "$a")")" "$(secs "$(kr load "$b")")")
    echo "job=zevload-$size seconds=$loads items=$((size * 2))"
    comp=$(kr zevcomp "$a" "$b" | sed "s/^job=zevcomp\([a-z-]*\) /job=zevcomp\1-$size /")
    echo "$comp"
    merge=$(kr zevmerge "$a" "$b" "$work/zev-$size-out.zev" | sed "s/^job=zevmerge\([a-z-]*\) /job=zevmerge\1-$size /")
    echo "$merge"
    compsecs[$size]=$(secs "$comp")
    mergesecs[$size]=$(secs "$merge")
    ratio "zevcomp-$size-vs-loads" "$size" "${compsecs[$size]}" "$loads"
    ratio "zevmerge-$size-vs-loads" "$size" "${mergesecs[$size]}" "$loads"
  done
  ratio zevcomp-2000-vs-500 2000 "${compsecs[2000]}" "${compsecs[500]}"
  ratio zevmerge-2000-vs-500 2000 "${mergesecs[2000]}" "${mergesecs[500]}"
}

if [ "$only" = growth ]; then
  growth_jobs "${growth_sizes[@]}"
  growth_table "${growth_sizes[@]}"
  exit 0
fi
if [ "$only" = reverse ]; then
  reverse_jobs
  exit 0
fi
if [ "$only" = datagen ]; then
  datagen_jobs
  exit 0
fi
if [ "$only" = migrate ]; then
  migrate_jobs
  exit 0
fi
if [ "$only" = insert ]; then
  insert_jobs
  exit 0
fi
if [ "$only" = report ]; then
  report_jobs
  exit 0
fi
if [ "$only" = excel ]; then
  excel_jobs
  exit 0
fi
if [ "$only" = dbsize ]; then
  dbsize_jobs
  exit 0
fi
if [ "$only" = sync ]; then
  sync_jobs
  sync_mysql_jobs
  exit 0
fi
if [ "$only" = syncmysql ]; then
  sync_mysql_jobs
  exit 0
fi
if [ "$only" = zev ]; then
  zev_jobs
  exit 0
fi
"$krgen" gen "$n" "$model"
kr load "$model"
kr save "$model" "$work/saved.zev"
# A kept element 200,000 levels deep (1.4 MB): written back as read, the save
# takes linear time and size.
python3 -c 'import sys; d = 200000; sys.stdout.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ERD ERD-VERSION=\"20\" MAXID=\"1\">" + "<X>" * d + "</X>" * d + "</ERD>\n")' >"$work/deep.zev"
kr save "$work/deep.zev" "$work/deep-saved.zev" | sed "s/^job=save /job=save-deep /"
for type in oracle sqlserver azure postgresql mysql db2 hirdb symfoware; do
  # One ddl line per target type.
  kr ddl "$model" "$type" "$work/$type.sql" | sed "s/^job=ddl /job=ddl-$type /"
done

# Forward engineering: the Oracle script of the generated model split and
# logged without a server (at most 1 s at 2,000 tables), the script and its
# preview window (at most 1 s), validation with every check, and the
# upper-case rename preview plus apply (at most 1 s each).
kr run "$work/oracle.sql" oracle
kr preview "$model" oracle
kr validate "$model"
kr rename "$model"

# Diagram: painting the generated page, and routing every link anew at three
# model sizes so that the growth shows.
kr paint "$model"
# Printing the generated page: recording at three scales, and the PDF job
# with the print dialog's recording re-used and with its own.
kr print "$model"
for size in 500 1000 2000; do
  "$krgen" gen "$size" "$work/route-$size.zev" >/dev/null
  kr route "$work/route-$size.zev" | sed "s/^job=route /job=route-$size /"
done

# Arrangement of 300, 1,000 and 3,000 boxes (N entities and a view per ten),
# and relationship names and show types over 2,000 and 5,000 nameless
# relationships (N entities carry 1.25 N relationships).
for boxes in 300:272 1000:909 3000:2727; do
  "$krgen" gen "${boxes#*:}" "$work/arrange.zev" >/dev/null
  kr arrange "$work/arrange.zev" | sed "s/^job=arrange /job=arrange-${boxes%:*} /"
  kr links "$work/arrange.zev" | sed "s/^job=links /job=links-${boxes%:*} /"
done
for relations in 2000:1600 5000:4000; do
  "$krgen" gen "${relations#*:}" "$work/showtype.zev" >/dev/null
  kr showtype "$work/showtype.zev" | sed "s/^job=showtype /job=showtype-${relations%:*} /"
done

# The entity editor on a wide table with many children: opening it, and
# registering a key type change that the children follow.
"$krgen" gen 200 "$work/wide.zev" --wide 300:20 >/dev/null
kr entity "$work/wide.zev" エンティティ0

# The object tree of a model window with attributes and indexes shown and
# every page branch, built and filtered, at three sizes so the growth shows.
for size in 500 2000 5000; do
  "$krgen" gen "$size" "$work/tree-$size.zev" --indexes 3 --pages 5 >/dev/null
  kr tree "$work/tree-$size.zev" 項目1 | sed "s/^job=tree\(-filter\)\? /job=tree\1-$size /"
done

# Sub-models and model properties at three sizes so that the growth shows: a
# page from one entity with its linked entities (at most 0.5 s at 2,000), and
# the type change to SQL Server with both conversions and the view texts (at
# most 1 s at 2,000).
for size in 500 2000 5000; do
  "$krgen" gen "$size" "$work/submodel-$size.zev" >/dev/null
  kr submodel "$work/submodel-$size.zev" | sed "s/^job=submodel /job=submodel-$size /"
  kr properties "$work/submodel-$size.zev" sqlserver | sed "s/^job=properties /job=properties-$size /"
done

# The object lists at three sizes so the growth shows: the entity and
# attribute lists built, the attribute list sorted by its type column (at
# most 1 s at 2,000), each filter (at most 0.5 s) and the enable state of
# the domain creation with every row selected (at most 0.2 s).
for size in 500 2000 5000; do
  "$krgen" gen "$size" "$work/lists-$size.zev" --indexes 3 >/dev/null
  kr lists "$work/lists-$size.zev" | sed "s/^job=lists-\([a-z-]*\) /job=lists-\1-$size /"
done

# The storage frame on a model of 2000 tables whose storages name 50
# tablespaces, entity 0 partitioned at three sizes so the growth shows.
for parts in 250 500 1000; do
  "$krgen" gen 2000 "$work/storage-$parts.zev" --indexes 3 --tablespaces 50 --partitions "$parts" >/dev/null
  kr storage "$work/storage-$parts.zev" | sed "s/^job=storage-\([a-z-]*\) /job=storage-\1-$parts /"
done

# Script import: our own DDL of generated models read back with the
# inferences on, per dialect, at two sizes so that the growth shows (sizes
# and read rates on stderr). SQL Server and MySQL DDL comes from a model of
# their own type.
for size in 1000 8000; do
  for type in postgresql oracle sqlserver azure mysql; do
    gen=postgresql
    case "$type" in sqlserver | azure) gen=sqlserver ;; mysql) gen=mysql ;; esac
    [ -f "$work/import-$size-$gen.zev" ] || "$krgen" gen "$size" "$work/import-$size-$gen.zev" "$gen" >/dev/null
    "$krgen" ddl "$work/import-$size-$gen.zev" "$type" "$work/import-$size-$type.sql" >/dev/null
    echo "import-$type-$size: $(stat -c %s "$work/import-$size-$type.sql") bytes" >&2
    kr import "$work/import-$size-$type.sql" "$type" | sed "s/^job=import /job=import-$type-$size /"
  done
done

# A one-line INSERT of 100 MB, read and passed over, and the same with an
# unterminated literal, which fails its batch: peak memory at most three
# times the file's size (its text alone takes twice the bytes).
python3 - "$work/insert.sql" "$work/insert-bad.sql" <<'PY'
import sys
row = "(1,'" + "x" * 90 + "'),"
body = "CREATE TABLE t (a int, b text);\nINSERT INTO t VALUES " + row * (100_000_000 // len(row)) + "(0,'end');\n"
open(sys.argv[1], "w").write(body)
open(sys.argv[2], "w").write(body[:-4] + "\nCREATE TABLE u (a int);\n")
PY
for case in insert insert-bad; do
  size=$(stat -c %s "$work/$case.sql")
  line=$(kr_timev="$work/time-$case.txt" kr import "$work/$case.sql" postgresql || true)
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): *\([0-9]*\).*/\1/p' "$work/time-$case.txt")
  echo "${line:-job=import seconds=0 items=0}" | sed "s/^job=import /job=import-$case-100mb /; s/\$/ peak-mb=$((peak / 1024)) size-mb=$((size / 1000000)) peak-ratio=$(python3 -c "print(f'{$peak * 1024 / $size:.2f}')")/"
done

reverse_jobs
sync_jobs
sync_mysql_jobs
datagen_jobs
migrate_jobs
insert_jobs
zev_jobs

# The script runner on the live servers against their own clients on the same
# file, each in a fresh database (at most 1.5 times their time).
run_jobs() {
  local pghost pgport pguser myhost myport myuser mypass target ours theirs start
  server_fields
  for target in postgresql mysql; do
    "$krgen" gen 1000 "$work/run-$target.zev" "$target" >/dev/null
    "$krgen" ddl "$work/run-$target.zev" "$target" "$work/run-$target.sql" >/dev/null
    if [ "$target" = postgresql ]; then
      psql -q -h "$pghost" -p "$pgport" -U "$pguser" -d postgres -c "CREATE DATABASE krrun_ours" -c "CREATE DATABASE krrun_theirs" >&2
      ours=$(kr_reset="fresh_pg_db krrun_ours" kr run "$work/run-$target.sql" "$target" "host=$pghost port=$pgport user=$pguser password= dbname=krrun_ours")
      start=$(now)
      psql -q -h "$pghost" -p "$pgport" -U "$pguser" -d krrun_theirs -v ON_ERROR_STOP=1 -f "$work/run-$target.sql" >/dev/null
    else
      mariadb --no-defaults -h "$myhost" -P "$myport" -u "$myuser" -p"$mypass" \
        -e "CREATE DATABASE krrun_ours CHARACTER SET utf8mb4; CREATE DATABASE krrun_theirs CHARACTER SET utf8mb4"
      ours=$(kr_reset="fresh_my_db krrun_ours" kr run "$work/run-$target.sql" "$target" "host=$myhost port=$myport user=$myuser password=$mypass dbname=krrun_ours")
      start=$(now)
      mariadb --no-defaults -h "$myhost" -P "$myport" -u "$myuser" -p"$mypass" krrun_theirs <"$work/run-$target.sql"
    fi
    theirs=$(python3 -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.3f}')" "$start" "$(now)")
    sed "s/^job=run-live /job=run-live-$target /" <<<"$ours"
    echo "job=client-run-$target seconds=$theirs items=1000"
    python3 -c "import sys; print(f'job=ratio-run-{sys.argv[1]} seconds=0 items=1000 ratio={float(sys.argv[2]) / max(float(sys.argv[3]), 1e-6):.2f}')" \
      "$target" "$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$ours")" "$theirs"
  done
}
run_jobs

# Workbooks: a form copied into 2,000 filled sheets, and a workbook of 50,000
# rows read cell by cell.
make_workbooks "$work/form.xlsx" "$work/rows.xlsx"
kr xlsx-write "$work/form.xlsx" 2000 "$work/written.xlsx"
kr xlsx-read "$work/rows.xlsx"
kr xlsx-read "$work/written.xlsx" | sed "s/^job=xlsx-read /job=xlsx-read-sheets /"
excel_jobs

growth_jobs "${growth_sizes[@]}"

# The conversion tables with a 20,000-row name dictionary written and read in
# the three file forms.
mkdir -p "$work/dictfiles"
[ -f "$work/dict-2000.zev" ] || "$krgen" gen 2000 "$work/dict-2000.zev" --date-defaults >/dev/null
kr dictfiles "$work/dict-2000.zev" "$work/dictfiles"
# Shared definitions: the defaults and rules dialogs and the code-set rows
# with usage counts, 10,000 defaults imported from each file form, then the
# domain list, a domain rename handed to its attributes and 5,000 domains
# imported.
for size in 500 2000; do
  "$krgen" gen "$size" "$work/defs-$size.zev" --definitions 1000 >/dev/null
  kr defs "$work/defs-$size.zev" | sed "s/^job=\(defs-[a-z-]*\|domain-[a-z]*\) /job=\1-$size /"
done
# The report definition editor: opened on the shipped entity definition, and
# a save (medians of 15).
kr reportsetup
report_jobs
dbsize_jobs
growth_table "${growth_sizes[@]}"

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

#!/usr/bin/env bash
# Throw-away PostgreSQL and MariaDB servers on loopback for the tests.
#   tools/dbservers.sh start DIR   starts them with data in DIR, writes DIR/env (export lines)
#   tools/dbservers.sh stop DIR    stops them all (safe to call twice, or after a failed start)
set -euo pipefail

cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }

PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

# PostgreSQL refuses to run as root: run it as the postgres user then.
as_pg() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

# start_mariadb DIR PORT [OPTION...]: a MariaDB with data in DIR/data, its
# socket DIR/sock, and the test user.
start_mariadb() {
  local my=$1 port=$2
  shift 2
  mkdir -p "$my"
  local user_opt=()
  [ "$(id -u)" = 0 ] && user_opt=(--user=root)
  mariadb-install-db --no-defaults "${user_opt[@]}" --datadir="$my/data" "$@" \
    --auth-root-authentication-method=socket --auth-root-socket-user="$(id -un)" >"$my-init.log" 2>&1
  # Schemas of thousands of tables: a server that keeps fewer open than the
  # schema holds reopens every table on each catalogue pass.
  (mariadbd --no-defaults "${user_opt[@]}" --datadir="$my/data" --socket="$my/sock" \
     --port="$port" --bind-address=127.0.0.1 --pid-file="$my/pid" \
     --log-error="$my/server.log" --skip-name-resolve --innodb-flush-log-at-trx-commit=0 \
     --table-open-cache=16384 --table-definition-cache=16384 "$@" \
     >/dev/null 2>&1 &)
  local i
  for i in $(seq 1 120); do
    if mariadb-admin --no-defaults --socket="$my/sock" -u "$(id -un)" ping >/dev/null 2>&1; then break; fi
    sleep 0.5
  done
  mariadb --no-defaults --socket="$my/sock" -u "$(id -un)" -e "
    CREATE DATABASE krtest CHARACTER SET utf8mb4;
    CREATE USER 'krtest'@'127.0.0.1' IDENTIFIED BY 'krtest';
    CREATE USER 'krtest'@'localhost' IDENTIFIED BY 'krtest';
    GRANT ALL ON *.* TO 'krtest'@'127.0.0.1' WITH GRANT OPTION;
    GRANT ALL ON *.* TO 'krtest'@'localhost' WITH GRANT OPTION;"
}

stop_mariadb() {
  local my=$1
  if [ -f "$my/pid" ]; then
    local pid
    pid=$(cat "$my/pid" 2>/dev/null || true)
    if [ -n "$pid" ]; then
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 1 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
      kill -9 "$pid" 2>/dev/null || true
    fi
  fi
}

start() {
  # Fresh servers only: the data of a former run would make the first step
  # fail with nothing said.
  if [ -e "$dir/pg/data" ] || [ -e "$dir/my/data" ] || [ -e "$dir/mylc/data" ]; then
    echo "$0: $dir already holds servers' data; stop them and remove $dir, or give a new folder" >&2
    exit 1
  fi
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  local pgport myport mylcport
  pgport=$(free_port)
  myport=$(free_port)
  while [ "$myport" = "$pgport" ]; do myport=$(free_port); done
  mylcport=$(free_port)
  while [ "$mylcport" = "$pgport" ] || [ "$mylcport" = "$myport" ]; do mylcport=$(free_port); done

  # PostgreSQL
  mkdir -p "$dir/pg"
  [ "$(id -u)" = 0 ] && chown postgres:postgres "$dir/pg" && chmod 700 "$dir/pg"
  chmod o+x "$dir" 2>/dev/null || true
  as_pg "$PGBIN/initdb" -D "$dir/pg/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >"$dir/pg-init.log" 2>&1
  as_pg "$PGBIN/pg_ctl" -D "$dir/pg/data" -l "$dir/pg/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -p $pgport -k $dir/pg -c fsync=off" start >/dev/null
  as_pg "$PGBIN/psql" -h 127.0.0.1 -p "$pgport" -U postgres -d postgres -qc "CREATE DATABASE krtest" >/dev/null

  # MariaDB, and a second one that folds table names as a Windows server
  # does (lower_case_table_names=1).
  start_mariadb "$dir/my" "$myport"
  start_mariadb "$dir/mylc" "$mylcport" --lower-case-table-names=1

  cat >"$dir/env" <<ENV
export KR_TEST_PG="host=127.0.0.1 port=$pgport user=postgres password= dbname=krtest"
export KR_TEST_MYSQL="host=127.0.0.1 port=$myport user=krtest password=krtest dbname=krtest"
export KR_TEST_MYSQL_LC="host=127.0.0.1 port=$mylcport user=krtest password=krtest dbname=krtest"
ENV
  echo "PostgreSQL on 127.0.0.1:$pgport, MariaDB on 127.0.0.1:$myport, MariaDB (lower_case_table_names=1) on 127.0.0.1:$mylcport"
}

stop() {
  [ -d "$dir" ] || return 0
  dir=$(cd "$dir" && pwd)
  if [ -f "$dir/pg/data/postmaster.pid" ]; then
    as_pg "$PGBIN/pg_ctl" -D "$dir/pg/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  stop_mariadb "$dir/my"
  stop_mariadb "$dir/mylc"
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac

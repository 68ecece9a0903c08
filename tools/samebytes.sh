#!/usr/bin/env bash
# Proof that a change of structure changed no stored byte and no DDL byte:
# every fixture model under tests/ is saved (krbench save) and written as DDL
# for each of the eight targets (krbench ddl) by two builds, and the outputs
# are compared byte for byte. A job that fails must fail alike in both builds
# (same exit status and the same error text).
#   tools/samebytes.sh BUILD_A BUILD_B [OUT_DIR]
#     BUILD_A, BUILD_B: build folders configured with -DKR_BENCH=ON in which
#       the krbench target is built (BUILD/bench/krbench)
#     OUT_DIR: where the outputs are kept (default: a new temporary folder)
# Exit status: 0 all the same, 1 some output differs, 2 bad arguments.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
bench_a=$1/bench/krbench
bench_b=$2/bench/krbench
for b in "$bench_a" "$bench_b"; do
  if [ ! -x "$b" ]; then
    echo "samebytes: no krbench at $b (configure with -DKR_BENCH=ON, build the krbench target)" >&2
    exit 2
  fi
done
out=${3:-$(mktemp -d "${TMPDIR:-/tmp}/samebytes-XXXXXX")}
mkdir -p "$out/a" "$out/b"
export QT_QPA_PLATFORM=offscreen

targets=(oracle sqlserver azure postgresql mysql db2 hirdb symfoware)
mapfile -t models < <(cd "$root" && find tests -name '*.zev' -type f | LC_ALL=C sort)
if [ ${#models[@]} -eq 0 ]; then
  echo "samebytes: no fixture models under tests/" >&2
  exit 2
fi

# One job in one build: its output file, and its exit status with what it
# wrote to stderr (the timing line on stdout differs from run to run).
run_job() {
  local bench=$1 side=$2 name=$3
  shift 3
  local file="$out/$side/$name"
  "$bench" "$@" "$file" >/dev/null 2>"$file.err"
  echo "exit $?" >>"$file.err"
}

compared=0
differ=0
for model in "${models[@]}"; do
  base=$(echo "${model#tests/}" | tr '/' '_')
  base=${base%.zev}
  jobs=("$base.save.zev|save|$root/$model")
  for t in "${targets[@]}"; do
    jobs+=("$base.$t.sql|ddl|$root/$model|$t")
  done
  for job in "${jobs[@]}"; do
    IFS='|' read -r name kind input target <<<"$job"
    for side in a b; do
      bench=$bench_a
      [ "$side" = b ] && bench=$bench_b
      if [ "$kind" = save ]; then
        run_job "$bench" "$side" "$name" save "$input"
      else
        run_job "$bench" "$side" "$name" ddl "$input" "$target"
      fi
    done
    for suffix in "" .err; do
      a="$out/a/$name$suffix"
      b="$out/b/$name$suffix"
      compared=$((compared + 1))
      if [ -e "$a" ] || [ -e "$b" ]; then
        if ! cmp -s "$a" "$b"; then
          echo "differs: $name$suffix"
          differ=$((differ + 1))
        fi
      fi
    done
  done
done

echo "samebytes: ${#models[@]} models, $compared outputs compared, $differ differ (outputs in $out)"
[ "$differ" -eq 0 ]

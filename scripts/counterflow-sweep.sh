#!/usr/bin/env bash
# Runs one case at every point count asked, from its start and restarted from its own last block,
# and prints per count the end of each run (normal or the exit status), its seconds (wall and
# processor) and the most integrator returns of any output interval; then the median time of each
# stage and the counts above three times it (processor seconds).
#
#   bash scripts/counterflow-sweep.sh [-j JOBS] [-k DIR] [-e SECONDS] BUILD CASE N...
#
# CASE is a folder of examples/ (or any folder with INP, MEC, MOLNEW and THERMO) or "ch4-hot":
# the methane/air counterflow ignition of tests/tavrun/data/ch4-hot-counterflow.INP (methane at
# 300 K from the inner nozzle with its mass flux and G = 0, air at 1400 K in potential flow at
# a = 100 1/s from the outer one, GRI-Mech 3.0, a fixed uniform grid, 30 ms). Each count runs the
# keyword file with its NG; the restart appends that run's last block ("fort.29") to a fresh run
# file and goes on by SECONDS (default 0.1 s, ten flow times 1/a) past the block's time, without
# the ignition source. N may be a range A-B or A-B/S (every S-th count). JOBS (default 2) runs at
# a time, each tavrun on one thread unless TAVRUN_THREADS is set. DIR keeps the runs (default a
# scratch folder, removed at the end); a count whose folder holds "done" is not run again.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
SELF=$ROOT/scripts/$(basename "$0")
JOBS=2
KEEP=""
SPAN=0.1

die() {
  echo "counterflow-sweep: $*" >&2
  exit 1
}

# One run in DIR (its INP and data files there; BLOCK appended to the run file when given):
# "done" holds the exit status, the seconds, the most returns of an output interval and the
# processor seconds of tavrun (a steadier measure on a loaded machine).
run_in() {
  local dir=$1 block=${2:-} rc=0 t0 t1 most cpu=0
  t0=$(date +%s.%N)
  (cd "$dir" && "$BUILD/tavinp/tavinp" >tavinp.out 2>&1) || rc=$?
  if [ "$rc" -eq 0 ]; then
    if [ -n "$block" ]; then cat "$block" >>"$dir/fort.3"; fi
    { TIMEFORMAT='%U %S'; time (cd "$dir" && TAVRUN_THREADS=${TAVRUN_THREADS:-1} "$BUILD/tavrun/tavrun" >tavrun.out 2>tavrun.err); } 2>"$dir/cpu" || rc=$?
    cpu=$(awk 'END { printf "%.1f", $1 + $2 }' "$dir/cpu")
  fi
  t1=$(date +%s.%N)
  most=$(awk '/RETURNS FROM INTEGRATOR SINCE LAST OUTPUT/ { if ($1 + 0 > m) m = $1 + 0 } END { print m + 0 }' "$dir/tavrun.out" 2>/dev/null || echo 0)
  echo "$rc $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", b - a }') $most $cpu" >"$dir/done"
}

# The keyword file of count N: the case's with its NG (and for the restart, without the source,
# its end time SPAN past the block's time).
keyword_file() {
  local inp=$1 n=$2 te=${3:-}
  awk -v n="$n" -v te="$te" '
    /^OPTIONS/ { opt = 1 }
    opt && /^END/ { opt = 0 }
    opt && te != "" {
      # The source word and its value leave the options line.
      line = ""
      for (k = 1; k <= length($0); k += 10) {
        cell = substr($0, k, 10)
        if (cell !~ /^Source/) line = line cell
      }
      print line
      next
    }
    /^NG / { printf "%-4s%11s\n", "NG", n "."; next }
    te != "" && /^TE / { printf "%-4s%11s\n", "TE", te; next }
    te != "" && /^(SE|SW|ST) / { next }
    { print }' "$inp"
}

# One count N of the case: its start, then its restart.
one() {
  local n=$1 dir=$WORK/n$1 te
  if ! [ -s "$dir/ign/done" ]; then
    rm -rf "$dir"
    mkdir -p "$dir/ign" "$dir/res"
    cp "$DATA"/{MEC,MOLNEW,THERMO} "$dir/ign/"
    keyword_file "$INP" "$n" >"$dir/ign/INP"
    run_in "$dir/ign"
  fi
  if [ -s "$dir/res/done" ]; then return; fi
  if [ "$(cut -d' ' -f1 "$dir/ign/done")" != 0 ] || ! [ -s "$dir/ign/fort.29" ]; then return; fi
  te=$(awk -v s="$SPAN" 'NR == 2 { printf "%.4E", $NF + s; exit }' "$dir/ign/fort.29")
  mkdir -p "$dir/res"
  cp "$DATA"/{MEC,MOLNEW,THERMO} "$dir/res/"
  keyword_file "$INP" "$n" "$te" >"$dir/res/INP"
  run_in "$dir/res" "$dir/ign/fort.29"
}

if [ "${1:-}" = --one ]; then
  BUILD=$2 INP=$3 DATA=$4 WORK=$5 SPAN=$6
  one "$7"
  exit 0
fi

while getopts "j:k:e:" o; do
  case $o in
    j) JOBS=$OPTARG ;;
    k) KEEP=$OPTARG ;;
    e) SPAN=$OPTARG ;;
    *) die "unknown option" ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 3 ] || die "usage: counterflow-sweep.sh [-j JOBS] [-k DIR] [-e SECONDS] BUILD CASE N..."
BUILD=$(realpath "$1")
CASE=$2
shift 2
[ -x "$BUILD/tavrun/tavrun" ] || die "no tavrun in $BUILD"
if [ "$CASE" = ch4-hot ]; then
  INP=$ROOT/tests/tavrun/data/ch4-hot-counterflow.INP
  DATA=$ROOT/examples/ch4-air-flame
elif [ -d "$ROOT/examples/$CASE" ]; then
  INP=$ROOT/examples/$CASE/INP
  DATA=$ROOT/examples/$CASE
elif [ -f "$CASE/INP" ]; then
  INP=$(realpath "$CASE/INP")
  DATA=$(realpath "$CASE")
else
  die "no case $CASE"
fi
COUNTS=()
for a in "$@"; do
  if [[ $a =~ ^([0-9]+)-([0-9]+)(/([0-9]+))?$ ]]; then
    for ((n = BASH_REMATCH[1]; n <= BASH_REMATCH[2]; n += ${BASH_REMATCH[4]:-1})); do COUNTS+=("$n"); done
  else
    COUNTS+=("$a")
  fi
done
if [ -n "$KEEP" ]; then
  WORK=$(mkdir -p "$KEEP" && realpath "$KEEP")
else
  WORK=$(mktemp -d)
  trap 'rm -rf "$WORK"' EXIT
fi

printf '%s\n' "${COUNTS[@]}" | xargs -P "$JOBS" -I{} bash "$SELF" --one "$BUILD" "$INP" "$DATA" "$WORK" "$SPAN" {}

# The table: per count and stage the end, the seconds and the most returns of an output interval.
for n in "${COUNTS[@]}"; do
  printf '%s %s %s\n' "$n" "$(awk '{ print $1, $2, $3, (NF > 3 ? $4 : "-") }' "$WORK/n$n/ign/done" 2>/dev/null || echo "- - - -")" \
    "$(awk '{ print $1, $2, $3, (NF > 3 ? $4 : "-") }' "$WORK/n$n/res/done" 2>/dev/null || echo "- - - -")"
done | awk '
  function end(s) { return s == "0" ? "normal" : (s == "-" ? "-" : "status " s) }
  function median(a, m,   i, j, t) {
    for (i = 2; i <= m; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return m == 0 ? 0 : (m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2)
  }
  BEGIN { printf "| NG | start | s | cpu s | returns | restart | s | cpu s | returns |\n|---|---|---|---|---|---|---|---|---|\n" }
  {
    # The processor seconds where known (the wall time of a loaded machine varies with its load).
    n[NR] = $1; s1[NR] = $2; t1[NR] = $5 != "-" ? $5 : $3; s2[NR] = $6; t2[NR] = $9 != "-" ? $9 : $7
    printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", $1, end($2), $3, $5, $4, end($6), $7, $9, $8
    if (t1[NR] != "-") a[++na] = t1[NR]
    if (t2[NR] != "-") b[++nb] = t2[NR]
  }
  END {
    ma = median(a, na); mb = median(b, nb)
    printf "\nmedian time (processor seconds where known): start %.1f s, restart %.1f s\n", ma, mb
    for (i = 1; i <= NR; i++) {
      if (s1[i] != "0" || s2[i] != "0") printf "NG %s: not normal\n", n[i]
      if (t1[i] != "-" && t1[i] > 3 * ma) printf "NG %s: start above three times the median\n", n[i]
      if (t2[i] != "-" && t2[i] > 3 * mb) printf "NG %s: restart above three times the median\n", n[i]
    }
  }'

#!/usr/bin/env bash
# The grid limits that the tests of the stated grid error hold it against: each case of
# tests/tavrun/grid_error_truth_test.cpp (an example with a few words changed) run at three or
# more point counts finer than the test's, each result's steady value (the run's value with its
# drift from "fort.88") per count, the order the three finest counts show and the limit from
# them by Richardson's extrapolation at that order.
#
#   bash scripts/grid-error-truth.sh [-j JOBS] [-k DIR] BUILD [CASE...]
#
# BUILD: a build folder (a Release build: the finest counts take minutes); CASE: names of the
# table below (default: all). -j cases at a time (default 3), -k keep the folders in DIR.
# One line per case and result: case, result, the counts' points and values, order, limit.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
jobs=3
keep=""
while getopts "j:k:" o; do
  case $o in
    j) jobs=$OPTARG ;;
    k) keep=$OPTARG ;;
    *) echo "usage: bash scripts/grid-error-truth.sh [-j JOBS] [-k DIR] BUILD [CASE...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { echo "usage: bash scripts/grid-error-truth.sh [-j JOBS] [-k DIR] BUILD [CASE...]" >&2; exit 2; }
BUILD=$(cd "$1" && pwd)
shift

# name|example|end time|sed script on INP|counts (the test's first, then the finer ones)
CASES="free-fitted|h2-air-flame|4.0E-3||120 240 480 960
free-upwind|h2-air-flame|4.0E-3|s/Convec  1 //|60 120 240 480
free-fitted-halved|h2-air-flame|4.0E-3|s/Convec  1 /Convec  1 ErrEst  1 /|100 200 400 800
free-refined|h2-air-flame|4.0E-3|s/ReGrid  3 /ReGrid  1 /|160 320 640 1280
counterflow-fitted|h2-counterflow|1.0E-2||62 124 248 496"

work=${keep:-$(mktemp -d)}
mkdir -p "$work"
[ -n "$keep" ] || trap 'rm -rf "$work"' EXIT

# One run: case line, count -> its folder with fort.88.
one() {
  local name ex te script n dir
  IFS='|' read -r name ex te script _ <<<"$1"
  n=$2
  dir="$work/$name-$n"
  rm -rf "$dir" && mkdir -p "$dir"
  cp "$ROOT/examples/$ex"/{MEC,MOLNEW,THERMO} "$dir"
  sed -e "$script" -e "s/^NG .*/NG$(printf '%13s' "$n.")/" -e "s/^TE .*/TE$(printf '%13s' "$te")/" \
    "$ROOT/examples/$ex/INP" >"$dir/INP"
  (cd "$dir" && "$BUILD/tavinp/tavinp" >tavinp.out && TAVRUN_THREADS=1 "$BUILD/tavrun/tavrun" >tavrun.out) || true
}
export -f one
export work BUILD ROOT

lines=()
while IFS= read -r line; do
  name=${line%%|*}
  if [ $# -gt 0 ]; then
    found=0; for c in "$@"; do [ "$c" = "$name" ] && found=1; done
    [ $found = 1 ] || continue
  fi
  lines+=("$line")
done <<<"$CASES"

# The case line and count expand in the child shell.
# shellcheck disable=SC2016
for line in "${lines[@]}"; do
  for n in ${line##*|}; do printf '%s\t%s\n' "$line" "$n"; done
done | xargs -P "$jobs" -d '\n' -I{} bash -c 'IFS=$(printf "\t") read -r l n <<<"$1"; one "$l" "$n"' _ {}

for line in "${lines[@]}"; do
  name=${line%%|*}
  for n in ${line##*|}; do
    f="$work/$name-$n/fort.88"
    [ -f "$f" ] || { echo "$name $n: no fort.88" >&2; continue; }
    awk -v n="$n" '$1 == "points" { p = $2 } $1 == "quantity" { v = $4; d = $NF; if (d == "-") d = 0; printf "%s %d %.10g\n", $2, p, v * (1 + d) }' "$f"
  done | awk -v name="$name" '
    { k = $1; c[k]++; pts[k, c[k]] = $2; val[k, c[k]] = $3; if (!(k in seen)) { seen[k] = 1; keys[++nk] = k } }
    function side(p) { return (h1^p - h2^p) / (h2^p - h3^p) }
    END {
      for (i = 1; i <= nk; i++) {
        k = keys[i]; m = c[k]; line = ""
        for (j = 1; j <= m; j++) line = line sprintf(" %d:%.9g", pts[k, j], val[k, j])
        if (m < 3) { printf "%s %s%s (fewer than three counts)\n", name, k, line; continue }
        h1 = 1 / (pts[k, m - 2] - 1); h2 = 1 / (pts[k, m - 1] - 1); h3 = 1 / (pts[k, m] - 1)
        q1 = val[k, m - 2]; q2 = val[k, m - 1]; q3 = val[k, m]
        d12 = q1 - q2; d23 = q2 - q3
        if (d12 * d23 <= 0) { printf "%s %s%s order - limit -\n", name, k, line; continue }
        r = d12 / d23; lo = 0.05; hi = 12
        if (r <= side(lo) || r >= side(hi)) { printf "%s %s%s order - limit -\n", name, k, line; continue }
        for (it = 0; it < 100; it++) { mid = (lo + hi) / 2; if (side(mid) < r) lo = mid; else hi = mid }
        p = (lo + hi) / 2
        limit = q3 + (q3 - q2) / ((h2 / h3)^p - 1)
        printf "%s %s%s order %.2f limit %.9g\n", name, k, line, p, limit
      }
    }'
done

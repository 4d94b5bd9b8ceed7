#!/usr/bin/env bash
# Grid convergence of free flames over mixtures, pressures and preheat: builds the keyword file of
# each case from a flame example (scripts/flame-cases.awk), runs it at 100, 200 and 400 points
# through scripts/flame-study.sh --case (GNU parallel, TAVRUN_THREADS=1 per run, niced) and writes
# a Markdown table: per case S_L at each count, the observed order over the three counts, the
# extrapolated limit, the distance of the 100-point value from it and the run times.
#
#   bash scripts/flame-table.sh [-j JOBS] [-k DIR] [-o FILE] BUILD [CASE...]
#
# CASE is FUEL:PHI:P:T with FUEL h2 (examples/h2-air-flame) or ch4 (examples/ch4-air-flame), P in
# bar and T the unburnt temperature in K; without cases, the 54 of docs/flame-convergence.md
# (hydrogen at phi 0.5, 1, 2 and methane at 0.7, 1, 1.3; 1, 10 and 40 bar; 298, 500 and 700 K).
# -j the runs at a time (default 3), -k keeps the case folders in DIR, -o the table's file
# (default: standard output): a file that holds the lines "<!-- table -->" and "<!-- end of table
# -->" gets the table between them and keeps the rest (docs/flame-convergence.md).
set -euo pipefail

SELF=$(realpath "$0")
ROOT=$(dirname "$(dirname "$SELF")")
COUNTS=(100 200 400)

# shellcheck source=study-lib.sh
source "$ROOT/scripts/study-lib.sh"

JOBS=3
KEEP=""
OUT=""
while getopts "j:k:o:" opt; do
  case $opt in
    j) JOBS=$OPTARG ;;
    k) KEEP=$OPTARG ;;
    o) OUT=$OPTARG ;;
    *) die "unknown option" ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || die "usage: flame-table.sh [-j JOBS] [-k DIR] [-o FILE] BUILD [FUEL:PHI:P:T...]"
BUILD=$(realpath "$1")
shift
study_setup "$JOBS" "$BUILD" "$KEEP" "${COUNTS[@]}"

CASES=("$@")
if [ ${#CASES[@]} -eq 0 ]; then
  for fuel in h2 ch4; do
    if [ $fuel = h2 ]; then phis="0.5 1 2"; else phis="0.7 1 1.3"; fi
    for phi in $phis; do for p in 1 10 40; do for t in 298 500 700; do CASES+=("$fuel:$phi:$p:$t"); done; done; done
  done
fi

# The case folders: the example's data files and the keyword file built for the case.
for c in "${CASES[@]}"; do
  IFS=: read -r fuel phi p t <<<"$c"
  case $fuel in
    h2) ex=$ROOT/examples/h2-air-flame ;;
    ch4) ex=$ROOT/examples/ch4-air-flame ;;
    *) die "case $c: the fuel is h2 or ch4" ;;
  esac
  for v in "$phi" "$p" "$t"; do [[ $v =~ ^[0-9]+(\.[0-9]+)?$ ]] || die "case $c: $v is not a positive number"; done
  dir="$WORK/cases/$fuel-$phi-$p-$t"
  mkdir -p "$dir"
  cp "$ex/MEC" "$ex/MOLNEW" "$ex/THERMO" "$dir/"
  awk -v phi="$phi" -v p="$p" -v tu="$t" -v thermo="$ex/THERMO" -f "$ROOT/scripts/flame-cases.awk" \
    "$ex/INP" >"$dir/INP"
done

# Every case at every count, the largest first (methane at 400 points takes longest).
export TAVRUN_THREADS=1
JOBLIST=$(for n in "${COUNTS[@]}"; do for c in "${CASES[@]}"; do
  IFS=: read -r fuel phi p t <<<"$c"
  echo "$n $fuel-$phi-$p-$t"
done; done | sort -k1,1nr -k2,2)
ROWS=$(parallel -q --jobs "$JOBS" --colsep ' ' nice bash "$ROOT/scripts/flame-study.sh" --case "$BUILD" \
  "$WORK/cases/{2}" example "{1}" "$WORK/runs" <<<"$JOBLIST") || true  # a failed case is a row of its own

# S_L with nine digits from each run's result table (the rows carry five decimals, too few for the
# changes of slow flames): the first point's rho*v over rho at the last output.
velocity() {
  awk "$TABLE_AWK"'
    { r = cell($0, col["r(m)"]); if (NR == 2 || r < last) s = cell($0, col["rho*v"]) / cell($0, col["rho (kg/m3)"]); last = r }
    END { if (NR > 1) printf "%.9g\n", s }' "$1"
}
ROWS=$(while IFS=, read -r c form n pts sl rest; do
  f="$WORK/runs/$c-$form-$n/fort.87"
  if [ -f "$f" ]; then sl=$(velocity "$f"); fi
  echo "$c,$form,$n,$pts,$sl,$rest"
done <<<"$ROWS")
TABLE=$(sort -t, -k1,1 -k3,3n <<<"$ROWS" | awk -F, -v counts="${#COUNTS[@]}" '
  # Rows: case,form,asked,points,S_L,T_max,seconds,drift,status (flame-study.sh --case).
  {
    c = $1; if (!(c in seen)) { seen[c] = 1; order[++nc] = c }
    k = ++cnt[c]; sl[c, k] = $5; pts[c, k] = $4; sec[c, k] = $7; st[c, k] = $9; drift[c, k] = $8
  }
  function fmt(v) { return sprintf("%.6g", v) }
  END {
    for (i = 1; i <= nc; i++) {
      c = order[i]; split(c, f, "-")
      fuel = f[1] == "h2" ? "H2" : "CH4"
      ok = cnt[c] == counts
      for (k = 1; k <= cnt[c]; k++) if (st[c, k] != "normal") ok = 0
      line = sprintf("| %s | %s | %s | %s |", fuel, f[2], f[3], f[4])
      if (!ok) {
        s = ""
        for (k = 1; k <= cnt[c]; k++) s = s " " st[c, k]
        printf "%s — | — | — | — | — | — | — | ends:%s |\n", line, s
        continue
      }
      s1 = sl[c, 1]; s2 = sl[c, 2]; s3 = sl[c, 3]
      d1 = s1 - s2; d2 = s2 - s3
      # Order and limit from the three counts (each the double of the one before); where the
      # changes do not shrink as a power (not monotone), the limit at second order from the last two.
      if (d1 * d2 > 0 && d1 / d2 > 1) {
        p = log(d1 / d2) / log(2); lim = s3 - d2 / (2 ^ p - 1); ord = sprintf("%.2f", p)
      } else {
        lim = s3 - d2 / 3; ord = "—"
      }
      dist = 100 * (s1 - lim) / lim
      # Changes within 0.01 % of S_L: the order is not measured (the values are the limit).
      if (ord == "—" && (d1 < 0 ? -d1 : d1) < 1e-4 * s3 && (d2 < 0 ? -d2 : d2) < 1e-4 * s3) ord = "(within 0.01 %)"
      note = (dist > 0.3 || dist < -0.3) ? "over 0.3 %" : ""
      printf "%s %s / %s / %s | %s | %s | %+.3f %% | %s / %s / %s | %s |\n", line, fmt(s1), fmt(s2), fmt(s3), ord,
        fmt(lim), dist, sec[c, 1], sec[c, 2], sec[c, 3], note
    }
  }')

MARKDOWN=$(
  echo "| fuel | phi | p (bar) | T_u (K) | S_L at 100 / 200 / 400 points (m/s) | order | limit (m/s) | 100 points from the limit | run time at 100 / 200 / 400 (s) | note |"
  echo "|---|---|---|---|---|---|---|---|---|---|"
  echo "$TABLE"
)
if [ -n "$OUT" ] && [ -f "$OUT" ] && grep -q '^<!-- table -->$' "$OUT" && grep -q '^<!-- end of table -->$' "$OUT"; then
  awk -v table="$MARKDOWN" '
    /^<!-- table -->$/ { print; print table; skip = 1; next }
    /^<!-- end of table -->$/ { skip = 0 }
    !skip { print }' "$OUT" >"$OUT.new"
  mv "$OUT.new" "$OUT"
else
  echo "$MARKDOWN" >"${OUT:-/dev/stdout}"
fi

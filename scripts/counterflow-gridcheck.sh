#!/usr/bin/env bash
# Checks the grid error that a steady counterflow run states ("fort.88") against the measured grid
# limit: per case (nozzle form, fuel, strain rate) the flame is ignited on 100 points (the source,
# `ReGrid 1`, `GridKeep 1`), then each count of N... restarts from that flame with `Convec 2`,
# `ReGrid 4`, `GridKeep 2` and runs 20/a on; the last three counts give the limit of the stagnation
# plane and of the peak temperature's place (Richardson at the observed order, or at order 2 from
# the last two when the changes do not shrink monotonically), and the first count's estimated error
# (ERROR of x_stag and x_Tmax in its "fort.88") is compared with its distance from that limit.
#
#   bash scripts/counterflow-gridcheck.sh [-j JOBS] BUILD FOLDER CASE...
#   bash scripts/counterflow-gridcheck.sh --table FOLDER CASE...   (the table of runs made)
#
# CASE is FORM:FUEL:A with FORM one of j (J given), plugfuel (plug flow from the fuel nozzle),
# vv (both velocities), plugboth (plug flow from both nozzles); FUEL h2 (examples/h2-counterflow,
# `RTOL 1.0E-6`) or ch4 (the data of examples/ch4-air-flame, `RTOL 1.0E-5`); A the strain rate on
# the air side (1/s). The counts are 100, 200 and 400 points. Each case keeps its folders in
# FOLDER/FORM-FUEL-A/ (ign, n100, n200, n400); a folder that holds "done" (exit status and
# seconds) is not run again, so a count may be replaced by a run of its own (e.g. restarted from
# the count before) before the table is made. A flame that did not ignite (peak below 1000 K) gets
# no counts. JOBS (default 4) runs at a time, each tavrun on one thread unless TAVRUN_THREADS is
# set. The table (markdown) goes to standard output.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
SELF=$ROOT/scripts/$(basename "$0")

die() {
  echo "counterflow-gridcheck: $*" >&2
  exit 1
}

# Numbers for the keyword file (awk's arithmetic, printed as the file's fields take them).
calc() { awk "BEGIN { for (p = 6; p > 1; p--) { s = sprintf(\"%.\" p \"G\", $1); if (s !~ /[.E]/) s = s \".\"; if (length(s) <= 10) break } print s }"; }

# The option words, seven to a line.
options() {
  local i=0 w
  echo OPTIONS
  for w in "$@"; do
    printf '%-7s%2s ' "${w%=*}" "${w#*=}"
    i=$((i + 1))
    if [ $((i % 7)) -eq 0 ]; then echo; fi
  done
  if [ $((i % 7)) -ne 0 ]; then echo; fi
  echo END
}

entry() { printf '%-9s%10s\n' "$1" "$2"; }
cond() { printf '%-5s%10s\n' "$1" "$2"; }

# The keyword file of a case: FORM FUEL A NG TE STAGE (ign: the source and the first regrids;
# count: ReGrid 4, GridKeep 2, the tolerance of the fuel).
make_inp() {
  local form=$1 fuel=$2 a=$3 ng=$4 te=$5 stage=$6 vfuel rhofuel words left right
  words=(Impuls=-2 InnerB=1 T_in=1 T_out=1 PCon=1 FuSo=2 RevSim=1 Extr=2 Profil=1 Store=1 Convec=2)
  if [ "$fuel" = ch4 ]; then rhofuel=0.6517; else rhofuel=0.6099; fi
  left=""
  right=""
  case $form in
    j)
      words+=(v_in=1 J_out=1)
      left+=$(entry v "$(calc "1.522 * $a / 100")")
      right+=$(entry PHI "$(calc "-1.1717 * $a * $a")")
      ;;
    plugfuel)
      words+=(v_in=1 G_in=1 J_out=1)
      if [ "$fuel" = ch4 ]; then vfuel=$(calc "0.874 * $a / 100"); else vfuel=$(calc "0.846 * $a / 100"); fi
      left+=$(entry v "$vfuel")$'\n'$(entry G 0.)
      right+=$(entry PHI "$(calc "-1.1717 * $a * $a")")$'\n'$(entry G "$a.")
      ;;
    vv)
      words+=(v_in=1 v_out=1)
      left+=$(entry v "$(calc "1.522 * $a / 100")")$'\n'$(entry G "$a.")
      right+=$(entry v "$(calc "-1.88 * $a / 100")")$'\n'$(entry G "$a.")
      ;;
    plugboth)
      words+=(v_in=1 v_out=1 G_in=1 G_out=1)
      vfuel=$(calc "0.846 * $a / 100")
      left+=$(entry v "$vfuel")$'\n'$(entry G 0.)
      right+=$(entry v "$(calc "-$vfuel / sqrt($rhofuel * 1.1717)")")$'\n'$(entry G 0.)
      ;;
    *) die "form $form is not j, plugfuel, vv or plugboth" ;;
  esac
  if [ "$stage" = ign ]; then words+=(ReGrid=1 GridK=1 Source=6); else words+=(ReGrid=4 GridK=2); fi
  echo "**** Counterflow $form, $fuel, a = $a 1/s ($stage)"
  options "${words[@]}"
  echo "GAS PHASE SPECIES"
  if [ "$fuel" = ch4 ]; then
    awk '/^GAS PHASE SPECIES/ { s = 1; next } s && /^END/ { exit } s' "$ROOT/examples/ch4-air-flame/INP"
  else
    printf 'H2       O2       H2O      H        O        OH       HO2      \nH2O2     AR       N2       \n'
  fi
  echo END
  echo "Left boundary"
  entry P 1.01325
  entry T 300.0
  if [ "$fuel" = ch4 ]; then entry CH4 1.0; else entry H2 0.5 && entry N2 0.5; fi
  echo "$left"
  echo END
  echo "Right boundary"
  entry P 1.01325
  entry T 300.0
  entry O2 0.21
  entry N2 0.79
  echo "$right"
  echo END
  echo Conditions
  cond GE 0.
  cond NG "$ng."
  cond RI 0.
  cond RO 2.0E-2
  cond TE "$te"
  cond NT 11.
  cond STEP 1.0E-7
  cond SIGM 1.0E-3
  cond RMAX 1.0E-2
  cond WFT 1.
  cond WFr 0.3
  if [ "$stage" = ign ]; then
    if [ "$fuel" = ch4 ]; then cond SE "$(calc "4.0E4 * ($a > 100 ? $a / 100 : 1)")" && cond ST 2.0E-3; else cond SE "$(awk -v a="$a" 'BEGIN { print (a > 500 ? "3.0E4" : "1.0E4") }')" && cond ST 1.0E-3; fi
    cond SW 1.0E-3
  elif [ "$fuel" = ch4 ]; then
    cond RTOL 1.0E-5
  else
    cond RTOL 1.0E-6
  fi
  echo END
}

# One run in DIR: tavinp, the block appended (if any), tavrun; "done" holds the exit status and
# the seconds.
run_in() {
  local dir=$1 block=${2:-} rc=0 t0 t1
  t0=$(date +%s.%N)
  (cd "$dir" && "$BUILD/tavinp/tavinp" >tavinp.out 2>&1) || rc=$?
  if [ "$rc" -eq 0 ]; then
    if [ -n "$block" ]; then cat "$block" >>"$dir/fort.3"; fi
    (cd "$dir" && TAVRUN_THREADS=${TAVRUN_THREADS:-1} "$BUILD/tavrun/tavrun" >tavrun.out 2>tavrun.err) || rc=$?
  fi
  t1=$(date +%s.%N)
  echo "$rc $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", b - a }')" >"$dir/done"
}

# A case's folder with its data files.
case_dir() {
  local form fuel a
  IFS=: read -r form fuel a <<<"$1"
  echo "$WORK/$form-$fuel-$a"
}

# Ignition of CASE on 100 points (to 10 ms for hydrogen, 0.1 s for methane).
ignite() {
  local form fuel a dir ex te
  IFS=: read -r form fuel a <<<"$1"
  dir=$(case_dir "$1")/ign
  if [ -s "$dir/done" ]; then return; fi
  if [ "$fuel" = ch4 ]; then ex=$ROOT/examples/ch4-air-flame te=1.0E-1; else ex=$ROOT/examples/h2-counterflow te=1.0E-2; fi
  mkdir -p "$dir"
  for f in MEC MOLNEW THERMO; do cp "$ex/$f" "$dir/"; done
  make_inp "$form" "$fuel" "$a" 100 "$te" ign >"$dir/INP"
  run_in "$dir"
}

# One count N of CASE from its ignited flame, 20/a on.
count() {
  local form fuel a top dir block te
  IFS=: read -r form fuel a <<<"$1"
  top=$(case_dir "$1")
  dir=$top/n$2
  if [ -s "$dir/done" ]; then return; fi
  block=$top/ign/fort.29
  if ! [ -s "$block" ] || [ "$(cut -d' ' -f1 "$top/ign/done")" != 0 ]; then return; fi
  if ! awk -f "$ROOT/scripts/counterflow-summary.awk" "$top/ign/fort.87" |
    awk '{ for (i = 1; i < NF; i++) if ($i == "temperature") exit !($(i + 1) >= 1000) }'; then return; fi
  te=$(awk -v a="$a" 'NR == 2 { printf "%.4E", $NF + 20.0 / a; exit }' "$block")
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$top/ign"/{MEC,MOLNEW,THERMO} "$dir/"
  make_inp "$form" "$fuel" "$a" "$2" "$te" count >"$dir/INP"
  run_in "$dir" "$block"
}

# One row of the table per case: per count its status, seconds, the value and estimated error of
# x_stag and x_Tmax ("fort.88"), the estimate's steps and seconds; per place the limit (Richardson
# at the observed order of the three counts, at order 2 from the last two where the changes do not
# shrink monotonically), the first count's distance from it, the ratio of its estimated error to
# that distance and whether it passes (0.5 to 2, or both below 0.01 % of the limit).
table_row() {
  local c=$1 top n d
  top=$(case_dir "$c")
  for n in "${COUNTS[@]}"; do
    d=$top/n$n
    printf '%s %s %s ' "$c" "$n" "$(cat "$d/done" 2>/dev/null || echo "- -")"
    awk '$1 == "quantity" { v[$2] = $4; e[$2] = $5 } $1 == "estimate" { est = $2 } $1 == "reason" { $1 = ""; r = $0 }
      END {
        gsub(/ /, "_", r)
        printf "%s %s %s %s %s %s", est == "" ? "-" : est, ("x_stag" in v) ? v["x_stag"] : "-", ("x_stag" in e) ? e["x_stag"] : "-",
          ("x_Tmax" in v) ? v["x_Tmax"] : "-", ("x_Tmax" in e) ? e["x_Tmax"] : "-", r == "" ? "-" : r
      }' "$d/fort.88" 2>/dev/null || printf -- '- - - - - -'
    printf ' %s\n' "$(grep -A1 'GRID ERROR OF THE STEADY RESULT:' "$d/tavrun.out" 2>/dev/null | grep -o '( *[0-9]* STEPS, *[0-9.]* S)' | tr -d '() ' | head -1)"
  done
}

# The table of the rows of table_row (three counts a case).
# shellcheck disable=SC2016
TABLE_AWK='
  function abs(x) { return x < 0 ? -x : x }
  # The limit of three values at n, 2n, 4n and the order used.
  function limit(x1, x2, x3,   d1, d2, p) {
    d1 = x1 - x2; d2 = x2 - x3
    if (d1 * d2 > 0 && abs(d2) < abs(d1)) { p = log(d1 / d2) / log(2); ord = sprintf("%.2f", p) }
    else { p = 2; ord = "2*" }
    return x3 - d2 / (2 ^ p - 1)
  }
  function place(k, q,   lim, dist, est, ratio, ok) {
    lim = limit(x[k, 1, q], x[k, 2, q], x[k, 3, q])
    dist = x[k, 1, q] - lim; est = err[k, 1, q]
    ratio = dist == 0 ? "-" : sprintf("%.2f", est / dist)
    ok = (ratio != "-" && ratio >= 0.5 && ratio <= 2) || (abs(est) < 1e-4 * abs(lim) && abs(dist) < 1e-4 * abs(lim))
    printf " | %.6f, %.6f, %.6f | %.6f (%s) | %.2e | %.2e | %s", x[k, 1, q], x[k, 2, q], x[k, 3, q], lim, ord, est, dist, ratio
    return ok
  }
  {
    k = $1; if (!(k in seen)) { seen[k] = 1; order[++nk] = k }
    j = ++cnt[k]; pts[k, j] = $2; st[k, j] = $3; sec[k, j] = $4; est_[k, j] = $5
    x[k, j, 1] = $6; err[k, j, 1] = $7; x[k, j, 2] = $8; err[k, j, 2] = $9; why[k, j] = $10; cost[k, j] = $11
  }
  END {
    print "| case | status 100/200/400 | x_stag at 100, 200, 400 (mm) | limit (order) | estimated error | distance | ratio | x_Tmax at 100, 200, 400 (mm) | limit (order) | estimated error | distance | ratio | pass | run 100 (s) | estimate 100 (steps, s) |"
    print "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
    for (i = 1; i <= nk; i++) {
      k = order[i]
      printf "| %s | %s/%s/%s", k, st[k, 1], st[k, 2], st[k, 3]
      if (cnt[k] < 3 || st[k, 1] != 0 || st[k, 2] != 0 || st[k, 3] != 0 || est_[k, 1] != "yes" || x[k, 2, 1] == "-" || x[k, 3, 1] == "-") {
        printf " | (estimate %s %s) | | | | | | | | | | | - | %s | %s |\n", est_[k, 1], why[k, 1], sec[k, 1], cost[k, 1]; continue
      }
      a = place(k, 1); b = place(k, 2)
      printf " | %s | %s | %s |\n", a && b ? "pass" : "FAIL", sec[k, 1], cost[k, 1]
      pass += a && b; n++
    }
    printf "\n%d of %d cases pass\n", pass, n
  }'

if [ "${1:-}" = --table ]; then
  WORK=$(realpath "$2")
  shift 2
  COUNTS=(100 200 400)
  for c in "$@"; do table_row "$c"; done | awk "$TABLE_AWK"
  exit 0
fi
if [ "${1:-}" = --ignite ] || [ "${1:-}" = --count ]; then
  what=$1
  shift
  BUILD=$(realpath "$1") WORK=$(realpath "$2")
  shift 2
  if [ "$what" = --ignite ]; then ignite "$1"; else count "$1" "$2"; fi
  exit 0
fi

JOBS=4
while getopts "j:" opt; do
  case $opt in
    j) JOBS=$OPTARG ;;
    *) die "unknown option" ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 3 ] || die "usage: counterflow-gridcheck.sh [-j JOBS] BUILD FOLDER CASE..."
BUILD=$(realpath "$1")
mkdir -p "$2"
WORK=$(realpath "$2")
shift 2
CASES=()
for c in "$@"; do
  [[ $c =~ ^(j|plugfuel|vv|plugboth):(h2|ch4):[0-9]+$ ]] || die "case $c is not FORM:FUEL:A"
  CASES+=("$c")
done
COUNTS=(100 200 400)
if ! [ -x "$BUILD/tavinp/tavinp" ] || ! [ -x "$BUILD/tavrun/tavrun" ]; then die "no tavinp and tavrun in $BUILD"; fi
command -v parallel >/dev/null || die "GNU parallel is missing"

parallel --jobs "$JOBS" bash "$SELF" --ignite "$BUILD" "$WORK" {} ::: "${CASES[@]}"
# The costliest counts first (methane, many points).
printf '%s\n' "${CASES[@]}" | while read -r c; do
  for n in "${COUNTS[@]}"; do
    w=$n
    if [[ $c == *:ch4:* ]]; then w=$((n * 10)); fi
    echo "$w $c $n"
  done
done | sort -k1,1nr | cut -d' ' -f2,3 |
  parallel --jobs "$JOBS" --colsep ' ' bash "$SELF" --count "$BUILD" "$WORK" "{1}" "{2}"

for c in "${CASES[@]}"; do table_row "$c"; done | tee "$WORK/rows.txt" | awk "$TABLE_AWK"

#!/usr/bin/env bash
# Grid study of a flame: runs tavinp and tavrun on one example at several point counts, side by
# side through GNU parallel, and prints per count the burning velocity S_L (inlet mass flux over
# the unburnt density at the last output), the peak temperature, the points of the final grid
# and the run time; then the observed order of convergence and the extrapolated grid limit.
#
#   bash scripts/flame-study.sh [options] BUILD EXAMPLE N...
#
# BUILD is the build folder (tavinp/tavinp and tavrun/tavrun in it); EXAMPLE a folder of
# examples/ or any folder that holds INP, MEC, MOLNEW and THERMO; N the point counts asked for
# (the condition NG; the adaptive grid may end a few points away from it). Options:
#   -f FORM   convection terms: "example" (as the INP says, the default), "upwind", "fitted"
#             (exponential fitting, the option Convec 1) or "both"
#   -j JOBS   cases at a time on this machine (default 3); each case runs tavrun on its share of
#             the cores (TAVRUN_THREADS, at most 4) unless TAVRUN_THREADS is set
#   -S FILE   spread the cases also over the machines listed in FILE (GNU parallel's
#             --sshloginfile; BUILD, EXAMPLE and this script must lie at the same paths there)
#   -c        CSV rows (with a header line) instead of the table
#   -k DIR    keep the case folders in DIR (default: a scratch folder, removed at the end)
#
# One case alone, as parallel runs it (usable by hand, e.g. for a sweep over several examples):
# a CSV row on standard output; its folder WORKDIR/<example>-<form>-<N> stays unless the sixth
# argument is "drop".
#   bash scripts/flame-study.sh --case BUILD EXAMPLE FORM N WORKDIR [drop]
#   bash scripts/flame-study.sh --header
set -euo pipefail

SELF=$(realpath "$0")
ROOT=$(dirname "$(dirname "$SELF")")
HEADER="case,form,asked,points,S_L(m/s),T_max(K),seconds,drift(%),status"

# shellcheck source=study-lib.sh
source "$ROOT/scripts/study-lib.sh"

# S_L, peak temperature and points of the last output of a result table, and the largest
# relative change of S_L (%) over the outputs of the last quarter of the run.
summary() {
  awk "$TABLE_AWK"'
    {
      r = cell($0, col["r(m)"])
      if (NR == 2 || r < last) { m++; pts[m] = 0; tmax[m] = 0; time[m] = cell($0, col["Time (s)"]) }
      last = r
      pts[m]++
      if (pts[m] == 1) sl[m] = cell($0, col["rho*v"]) / cell($0, col["rho (kg/m3)"])
      t = cell($0, col["T(K)"]); if (t > tmax[m]) tmax[m] = t
    }
    END {
      if (m == 0 || !("rho*v" in col)) exit 1
      lo = sl[m]; hi = sl[m]
      for (i = 1; i <= m; i++) if (time[i] >= 0.75 * time[m]) { if (sl[i] < lo) lo = sl[i]; if (sl[i] > hi) hi = sl[i] }
      printf "%.5f,%.1f,%d,%.3f\n", sl[m], tmax[m], pts[m], 100 * (hi - lo) / sl[m]
    }' "$1"
}

# One case: BUILD EXAMPLE FORM N WORKDIR [drop] -> a CSV row.
run_case() {
  local build ex form n work name dir status line start end
  build=$(realpath "$1"); ex=$(example_dir "$2"); form=$3; n=$4; work=$5
  name=$(basename "$ex")
  dir="$work/$name-$form-$n"
  rm -rf "$dir"
  mkdir -p "$dir"
  for f in MEC MOLNEW THERMO THERMLIQ; do
    if [ -f "$ex/$f" ]; then cp "$ex/$f" "$dir/"; fi
  done
  edit_inp "$ex/INP" "$n" "$form" >"$dir/INP"
  status=normal
  line=",,,"
  start=$(date +%s.%N)
  local rc=0
  (cd "$dir" && "$build/tavinp/tavinp" >tavinp.out 2>&1) || rc=$?
  if [ "$rc" -ne 0 ]; then
    status="tavinp-$(status_name "$rc")"
  else
    start=$(date +%s.%N)
    (cd "$dir" && "$build/tavrun/tavrun" >tavrun.out 2>tavrun.err) || rc=$?
    status=$(status_name "$rc")
    line=$(summary "$dir/fort.87" 2>/dev/null) || line=",,,"
  fi
  end=$(date +%s.%N)
  IFS=, read -r sl tmax pts drift <<<"$line"
  printf '%s,%s,%s,%s,%s,%s,%.2f,%s,%s\n' "$name" "$form" "$n" "$pts" "$sl" "$tmax" \
    "$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')" "$drift" "$status"
  if [ "${6:-}" = drop ]; then rm -rf "$dir"; fi
}

if [ "${1:-}" = "--case" ]; then
  shift
  [ $# -eq 5 ] || [ $# -eq 6 ] || die "--case BUILD EXAMPLE FORM N WORKDIR [drop]"
  run_case "$@"
  exit 0
fi
if [ "${1:-}" = "--header" ]; then
  echo "$HEADER"
  exit 0
fi

FORM=example
JOBS=3
SSHFILE=""
CSV=0
KEEP=""
while getopts "f:j:S:ck:" opt; do
  case $opt in
    f) FORM=$OPTARG ;;
    j) JOBS=$OPTARG ;;
    S) SSHFILE=$OPTARG ;;
    c) CSV=1 ;;
    k) KEEP=$OPTARG ;;
    *) die "unknown option" ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 2 ] || die "usage: flame-study.sh [-f example|upwind|fitted|both] [-j JOBS] [-S SSHLOGINFILE] [-c] [-k DIR] BUILD EXAMPLE N..."
BUILD=$(realpath "$1")
EX=$(example_dir "$2")
shift 2
case $FORM in
  example | upwind | fitted) FORMS=("$FORM") ;;
  both) FORMS=(upwind fitted) ;;
  *) die "convection form $FORM is not example, upwind, fitted or both" ;;
esac
study_setup "$JOBS" "$BUILD" "$KEEP" "$@"

# -q: every argument reaches the case quoted, whatever characters the paths hold.
PAR=(-q --jobs "$JOBS")
if [ -n "$SSHFILE" ]; then PAR+=(--sshloginfile "$SSHFILE" --sshlogin : --env TAVRUN_THREADS); fi
ROWS=$(parallel "${PAR[@]}" bash "$SELF" --case "$BUILD" "$EX" "{1}" "{2}" "$WORK" "${DROP[@]}" ::: "${FORMS[@]}" ::: "$@")

if [ "$CSV" -eq 1 ]; then
  echo "$HEADER"
  sort -t, -k2,2 -k3,3n <<<"$ROWS"
  exit 0
fi

# Per form: the table, the change from count to count, the observed order and the limit from
# the last three counts (by final points), and the limit of the last two at the form's own order.
sort -t, -k2,2 -k3,3n <<<"$ROWS" | awk -F, -v name="$(basename "$EX")" "$ORDER_AWK"'
  function nominal(form) { return form == "fitted" ? 2 : (form == "upwind" ? 1 : 0) }
  {
    f = $2; k = ++cnt[f]; forms[f] = 1
    asked[f, k] = $3; pts[f, k] = $4; sl[f, k] = $5; tm[f, k] = $6; sec[f, k] = $7; drift[f, k] = $8; st[f, k] = $9
  }
  END {
    for (f in forms) {
      printf "\n%s, convection form: %s\n", name, f
      printf "%7s %7s %11s %10s %9s %9s %10s  %s\n", "asked", "points", "S_L (m/s)", "change", "T_max (K)", "time (s)", "drift (%)", "end"
      good = 0
      for (k = 1; k <= cnt[f]; k++) {
        ch = ""
        if (st[f, k] == "normal" && good > 0) ch = sprintf("%+.3f%%", 100 * (sl[f, k] - sl[f, g[good]]) / sl[f, g[good]])
        if (st[f, k] == "normal") g[++good] = k
        printf "%7s %7s %11s %10s %9s %9s %10s  %s\n", asked[f, k], pts[f, k], sl[f, k], ch, tm[f, k], sec[f, k], drift[f, k], st[f, k]
      }
      # Pairs N, 2N of the asked counts.
      for (a = 1; a <= cnt[f]; a++) for (b = 1; b <= cnt[f]; b++)
        if (asked[f, b] == 2 * asked[f, a] && st[f, a] == "normal" && st[f, b] == "normal")
          printf "  N = %s to 2N = %s: S_L changes by %+.3f%%\n", asked[f, a], asked[f, b], 100 * (sl[f, b] - sl[f, a]) / sl[f, a]
      lim[f] = ""
      if (good >= 3) {
        i1 = g[good - 2]; i2 = g[good - 1]; i3 = g[good]
        p = order(pts[f, i1], pts[f, i2], pts[f, i3], sl[f, i1], sl[f, i2], sl[f, i3])
        if (p > 0) {
          lim[f] = limit(pts[f, i2], pts[f, i3], sl[f, i2], sl[f, i3], p)
          printf "  observed order %.2f (last three counts), extrapolated limit S_L = %.5f m/s\n", p, lim[f]
        } else if (p == -1) {
          printf "  observed order: the last three values are not monotone\n"
        } else {
          printf "  observed order: the changes of the last three values do not shrink with the spacing\n"
        }
      }
      if (good >= 2 && nominal(f) > 0) {
        i2 = g[good - 1]; i3 = g[good]
        l2 = limit(pts[f, i2], pts[f, i3], sl[f, i2], sl[f, i3], nominal(f))
        printf "  limit at the nominal order %d (last two counts): S_L = %.5f m/s\n", nominal(f), l2
        if (lim[f] == "") lim[f] = l2
        printf "  last value within %.3f%% of the limit\n", 100 * (sl[f, i3] - lim[f]) / lim[f]
      }
    }
    if (("upwind" in forms) && ("fitted" in forms) && lim["upwind"] != "" && lim["fitted"] != "")
      printf "\nlimits: fitted %.5f, upwind %.5f m/s, differing by %+.3f%%\n", lim["fitted"], lim["upwind"],
        100 * (lim["fitted"] - lim["upwind"]) / lim["upwind"]
  }'

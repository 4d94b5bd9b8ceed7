#!/usr/bin/env bash
# Grid study of a counterflow flame: runs tavinp and tavrun on one case at several point counts,
# side by side through GNU parallel, and prints per count the stagnation plane (where v changes
# sign, linear between its two points), the place of the peak temperature (the top of the
# parabola through the three hottest points; both from cubics with -p), the peak temperature, the points of the final grid,
# how far the two places moved over the last quarter of the run and the run time; then per place
# the observed order over each three successive counts, the grid limit and each count's distance
# from it.
#
#   bash scripts/counterflow-study.sh [options] BUILD CASE N...
#
# BUILD is the build folder (tavinp/tavinp and tavrun/tavrun in it); CASE a folder of examples/ or
# any folder that holds INP (a counterflow, Impuls -2), MEC, MOLNEW and THERMO; N the point counts
# asked for (the condition NG; the adaptive grid ends a few points away from it). Options:
#   -f FORM   convection terms: "example" (as the INP says, the default), "upwind", "fitted"
#             (Convec 1) or "faces" (Convec 2, the momentum row balanced face by face); several
#             forms separated by commas
#   -r FILE   every count restarts from this profile block (a "fort.29" of a burning flame,
#             appended to its run file): a flame the ignition source does not light, e.g. one
#             that counterflow-steps.sh brought to a higher strain rate; the INP of CASE then names
#             no source, and its end time lies beyond the block's
#   -j JOBS   cases at a time on this machine (default 3); each case runs tavrun on its share of
#             the cores (TAVRUN_THREADS, at most 4) unless TAVRUN_THREADS is set
#   -c        CSV rows (with a header line) instead of the table
#   -k DIR    keep the case folders in DIR (default: a scratch folder, removed at the end); each
#             keeps its CSV row in "study.csv"
#   -s        with -k: the counts whose folder holds its row already are not run again (the table
#             of a study that was stopped, or of the same runs with more counts)
#   -t RTOL   the integration's relative tolerance: the RTOL line of the conditions in every
#             count's keyword file (replaced, or added; 1.0E-3 when the INP names none; with -s
#             the kept rows count whatever tolerance made them)
#   -p        the places from cubics: the stagnation plane and the half rise where the cubic
#             through the four points around the change of sign (of the crossing) meets it, the
#             peak where the cubic through the four hottest points has its top (instead of the
#             line through two points and the parabola through three, whose errors, of second
#             order in the spacing, depend on where the place falls within its interval and so
#             scatter from one count to the next as much as the flame's own changes beyond 100
#             points)
#   -R        the counts in turn, each restarting from the final flame of the count before it
#             (the first from -r FILE, or from the INP's start) and running as long as the first
#             (its end time the block's time plus the first count's span): every count starts
#             from a steady flame of the same case and settings, e.g. with `ReGrid 3` and
#             `GridKeep 2` (forms at a time: -j)
#
# The grid limit of each place is the value of the finest count less its change from the count
# before over (n2/n1)^p - 1, at the nominal order p of the form (2 fitted, 1 upwind).
#
# STUDY_TIMEOUT=SECONDS in the environment stops each tavrun after so long (its end "killed(124)").
#
# One case alone, as parallel runs it: a CSV row on standard output; its folder
# WORKDIR/<case>-<form>-<N> stays unless the seventh argument is "drop" (BLOCK "-" for none).
#   bash scripts/counterflow-study.sh --case BUILD CASE FORM N WORKDIR BLOCK [drop]
#   bash scripts/counterflow-study.sh --header
set -euo pipefail

SELF=$(realpath "$0")
ROOT=$(dirname "$(dirname "$SELF")")
HEADER="case,form,asked,points,stagnation(mm),T_max place(mm),half-rise place(mm),T_max(K),drift(mm),seconds,status"

# shellcheck source=study-lib.sh
source "$ROOT/scripts/study-lib.sh"

# The places of the last output of a result table: points, stagnation plane, peak-temperature
# place and the place of half the rise (where the temperature, coming from the outer nozzle, has
# risen halfway from the outer stream's to the peak: the flame front of a premixed flame against
# a symmetry plane, whose stagnation plane is the symmetry plane) (mm), peak temperature, and the
# largest move of any place (mm) over the outputs of the last quarter of the run (of its time from
# its first output, for a restart). A place the profile lacks is left empty.
summary() {
  awk -v cubic="${STUDY_CUBIC:-0}" "$TABLE_AWK"'
    # The cubic through the points k..k+3 of r and of the values y (v or t) at x.
    function cub(y, k, x,   j, l, p, s) {
      s = 0
      for (j = k; j <= k + 3; j++) {
        p = y == "v" ? v[j] : t[j]
        for (l = k; l <= k + 3; l++) if (l != j) p *= (x - r[l]) / (r[j] - r[l])
        s += p
      }
      return s
    }
    # The first of the four points around the interval i-1..i (one on each side; at an end of
    # the grid the four next to it).
    function four(i) { return i - 2 < 1 ? 1 : (i + 1 > n ? n - 3 : i - 2) }
    # Where the cubic of y through the points around interval i-1..i takes the value y0 (bisection
    # within the interval, whose ends it brackets).
    function crossing(y, i, y0,   k, a, b, c, fa, q) {
      k = four(i); a = r[i - 1]; b = r[i]; fa = cub(y, k, a) - y0
      for (q = 0; q < 80; q++) { c = 0.5 * (a + b); if ((cub(y, k, c) - y0) * fa > 0) { a = c; fa = cub(y, k, a) - y0 } else b = c }
      return 0.5 * (a + b)
    }
    # The top of the temperature cubic through the four hottest points around im (golden section
    # within the intervals beside im).
    function top(im,   k, a, b, c1, c2, q, g) {
      k = t[im + 1] > t[im - 1] ? im - 1 : im - 2; if (k < 1) k = 1; if (k + 3 > n) k = n - 3
      a = r[im - 1]; b = r[im + 1]; g = 0.5 * (sqrt(5) - 1)
      for (q = 0; q < 120; q++) {
        c1 = b - g * (b - a); c2 = a + g * (b - a)
        if (cub("t", k, c1) < cub("t", k, c2)) a = c1; else b = c2
      }
      x[m, 2] = 0.5 * (a + b); tmax[m] = cub("t", k, x[m, 2])
    }
    # The places of the output just read (points 1..n of r, v, T) as output m: x[m, 1..3]; with
    # cubic, from the cubics through the four points around each place instead of the line
    # through two (the stagnation plane, the half rise) and the parabola through three (the peak).
    function places(   i, im, x0, x1, x2, d1, d2, c, half, cu) {
      cu = cubic && n >= 4
      x[m, 1] = ""
      for (i = 2; i <= n; i++)
        if (v[i - 1] > 0 && v[i] <= 0) {
          x[m, 1] = cu ? crossing("v", i, 0) : r[i - 1] - v[i - 1] * (r[i] - r[i - 1]) / (v[i] - v[i - 1])
          break
        }
      im = 1
      for (i = 2; i <= n; i++) if (t[i] > t[im]) im = i
      x[m, 2] = r[im]; tmax[m] = t[im]
      if (im > 1 && im < n && cu) top(im)
      else if (im > 1 && im < n) {
        x0 = r[im - 1]; x1 = r[im]; x2 = r[im + 1]
        d1 = (t[im] - t[im - 1]) / (x1 - x0); d2 = (t[im + 1] - t[im]) / (x2 - x1); c = (d2 - d1) / (x2 - x0)
        if (c < 0) {
          x[m, 2] = 0.5 * (x0 + x1) - d1 / (2 * c)
          tmax[m] = t[im] + d1 * (x[m, 2] - x1) + c * (x[m, 2] - x0) * (x[m, 2] - x1)
        }
      }
      x[m, 3] = ""
      half = 0.5 * (t[n] + tmax[m])
      for (i = n; i > im; i--)
        if (t[i] < half && t[i - 1] >= half) {
          x[m, 3] = cu ? crossing("t", i, half) : r[i] + (half - t[i]) * (r[i - 1] - r[i]) / (t[i - 1] - t[i])
          break
        }
      pts[m] = n
    }
    {
      pos = cell($0, col["r(m)"])
      if (NR == 2 || pos < r[n]) { if (m > 0) places(); m++; n = 0; time[m] = cell($0, col["Time (s)"]) }
      n++; r[n] = pos; v[n] = cell($0, col["v(m/s)"]); t[n] = cell($0, col["T(K)"])
    }
    END {
      if (m == 0 || !("v(m/s)" in col)) exit 1
      places()
      drift = 0
      for (i = 1; i <= m; i++) {
        if (time[i] < time[1] + 0.75 * (time[m] - time[1])) continue
        for (q = 1; q <= 3; q++)
          if (x[i, q] != "" && x[m, q] != "" && (d = x[i, q] - x[m, q]) * d > drift * drift) drift = d < 0 ? -d : d
      }
      printf "%d", pts[m]
      for (q = 1; q <= 3; q++) printf ",%s", x[m, q] == "" ? "" : sprintf("%.6f", 1000 * x[m, q])
      printf ",%.2f,%.6f\n", tmax[m], 1000 * drift
    }' "$1"
}

# A keyword file with the condition $2 set to $3 (its line replaced or added).
set_condition() {
  awk -v key="$2" -v value="$3" '
    toupper($1) == "CONDITIONS" { incond = 1 }
    incond && toupper($1) == key { next }
    incond && toupper($1) == "END" { printf "%-5s%10s\n", key, value; incond = 0 }
    { print }
  ' "$1"
}

# The time of a profile block (the last number of its second line), in seconds.
block_time() {
  awk 'NR == 2 { print $NF + 0; exit }' "$1"
}

# One case: BUILD CASE FORM N WORKDIR BLOCK [drop] -> a CSV row (kept in the case folder as
# "study.csv"; with STUDY_REUSE=1 a folder that holds it is not run again; with STUDY_RTOL set
# the keyword file gets that relative tolerance; with STUDY_SPAN set and a block, the end time
# is the block's time plus that span).
run_case() {
  local build ex form n work block name dir status line start end rc=0
  build=$(realpath "$1"); ex=$(example_dir "$2"); form=$3; n=$4; work=$5; block=$6
  name=$(basename "$ex")
  dir="$work/$name-$form-$n"
  if [ "${STUDY_REUSE:-0}" = 1 ] && [ -s "$dir/study.csv" ]; then
    cat "$dir/study.csv"
    return
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  for f in MEC MOLNEW THERMO; do cp "$ex/$f" "$dir/"; done
  edit_inp "$ex/INP" "$n" "$form" >"$dir/INP.1"
  if [ -n "${STUDY_RTOL:-}" ]; then set_condition "$dir/INP.1" RTOL "$STUDY_RTOL" >"$dir/INP.2" && mv "$dir/INP.2" "$dir/INP.1"; fi
  if [ -n "${STUDY_SPAN:-}" ] && [ "$block" != "-" ]; then
    set_condition "$dir/INP.1" TE "$(awk -v t="$(block_time "$block")" -v s="$STUDY_SPAN" 'BEGIN { printf "%.4E", t + s }')" \
      >"$dir/INP.2" && mv "$dir/INP.2" "$dir/INP.1"
  fi
  mv "$dir/INP.1" "$dir/INP"
  line=",,,,,"
  start=$(date +%s.%N)
  (cd "$dir" && "$build/tavinp/tavinp" >tavinp.out 2>&1) || rc=$?
  if [ "$rc" -ne 0 ]; then
    status="tavinp-$(status_name "$rc")"
  else
    if [ "$block" != "-" ]; then cat "$block" >>"$dir/fort.3"; fi
    start=$(date +%s.%N)
    (cd "$dir" && ${STUDY_TIMEOUT:+timeout "$STUDY_TIMEOUT"} "$build/tavrun/tavrun" >tavrun.out 2>tavrun.err) || rc=$?
    status=$(status_name "$rc")
    line=$(summary "$dir/fort.87" 2>/dev/null) || line=",,,,,"
  fi
  end=$(date +%s.%N)
  IFS=, read -r pts stag xmax xhalf tmax drift <<<"$line"
  printf '%s,%s,%s,%s,%s,%s,%s,%s,%s,%.2f,%s\n' "$name" "$form" "$n" "$pts" "$stag" "$xmax" "$xhalf" "$tmax" "$drift" \
    "$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')" "$status" | tee "$dir/study.csv"
  if [ "${7:-}" = drop ]; then rm -rf "$dir"; fi
}

if [ "${1:-}" = "--case" ]; then
  shift
  [ $# -eq 6 ] || [ $# -eq 7 ] || die "--case BUILD CASE FORM N WORKDIR BLOCK [drop]"
  run_case "$@"
  exit 0
fi
if [ "${1:-}" = "--header" ]; then
  echo "$HEADER"
  exit 0
fi

FORMS=example
BLOCK=-
JOBS=3
CSV=0
KEEP=""
CHAIN=0
export STUDY_REUSE=0 STUDY_RTOL="" STUDY_SPAN="" STUDY_CUBIC=0
while getopts "f:r:j:ck:st:Rp" opt; do
  case $opt in
    f) FORMS=$OPTARG ;;
    r) BLOCK=$(realpath "$OPTARG") ;;
    j) JOBS=$OPTARG ;;
    c) CSV=1 ;;
    k) KEEP=$OPTARG ;;
    s) STUDY_REUSE=1 ;;
    t) STUDY_RTOL=$OPTARG ;;
    R) CHAIN=1 ;;
    p) STUDY_CUBIC=1 ;;
    *) die "unknown option" ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 2 ] || die "usage: counterflow-study.sh [-f example|upwind|fitted|faces[,...]] [-r BLOCK] [-j JOBS] [-c] [-k DIR [-s]] [-t RTOL] [-R] [-p] BUILD CASE N..."
if [ "$STUDY_REUSE" = 1 ] && [ -z "$KEEP" ]; then die "-s needs the folder of the cases (-k DIR)"; fi
BUILD=$(realpath "$1")
EX=$(example_dir "$2")
shift 2
IFS=, read -r -a FORM_LIST <<<"$FORMS"
for f in "${FORM_LIST[@]}"; do
  case $f in
    example | upwind | fitted | faces) ;;
    *) die "convection form $f is not example, upwind, fitted or faces" ;;
  esac
done
if [ "$BLOCK" != "-" ] && ! [ -s "$BLOCK" ]; then die "no profile block $BLOCK"; fi
if [ -n "$STUDY_RTOL" ] && ! { [[ $STUDY_RTOL =~ ^[0-9]*\.?[0-9]+([eE][-+]?[0-9]+)?$ ]] &&
  awk -v t="$STUDY_RTOL" 'BEGIN { exit !(t > 0 && t < 1) }'; }; then
  die "relative tolerance $STUDY_RTOL is not a number between 0 and 1"
fi
study_setup "$JOBS" "$BUILD" "$KEEP" "$@"

# The nominal order of the example's own form: 2 when its options name Convec 1 or 2.
EXAMPLE_ORDER=$(awk '
  toupper(substr($0, 1, 4)) == "OPTI" { inopt = 1; next }
  inopt {
    for (k = 1; k <= length($0); k += 10) {
      f = substr($0, k, 10)
      if (toupper(substr(f, 1, 3)) == "END") exit
      if (toupper(substr(f, 1, 4)) == "CONV" && substr(f, 7, 4) + 0 >= 1) order = 2
    }
  }
  END { print order ? order : 1 }' "$EX/INP")

# The counts of one form in turn, each from the final flame of the one before (-R); a count that
# did not end normally passes on the block it started from.
chain_form() {
  local form=$1 block=$BLOCK n row
  shift
  for n in "$@"; do
    row=$(bash "$SELF" --case "$BUILD" "$EX" "$form" "$n" "$WORK" "$block")
    echo "$row"
    if [ "${row##*,}" = normal ] && [ -s "$WORK/$(basename "$EX")-$form-$n/fort.29" ]; then
      block="$WORK/$(basename "$EX")-$form-$n/fort.29"
    fi
  done
}

if [ "$CHAIN" -eq 1 ]; then
  T0=0
  if [ "$BLOCK" != - ]; then T0=$(block_time "$BLOCK"); fi
  STUDY_SPAN=$(awk -v te="$(awk 'toupper($1) == "CONDITIONS" { c = 1 } c && toupper($1) == "TE" { print $2; exit }' "$EX/INP")" \
    -v t0="$T0" 'BEGIN { printf "%.6E", te - t0 }')
  awk -v s="$STUDY_SPAN" 'BEGIN { exit !(s > 0) }' || die "the INP's end time lies before the block's"
  IFS=$'\n' read -r -d '' -a COUNTS < <(printf '%s\n' "$@" | sort -n && printf '\0')
  export -f chain_form
  export SELF BUILD EX WORK BLOCK
  ROWS=$(parallel -q --jobs "$JOBS" bash -c 'chain_form "$@"' _ "{}" "${COUNTS[@]}" ::: "${FORM_LIST[@]}")
else
  ROWS=$(parallel -q --jobs "$JOBS" bash "$SELF" --case "$BUILD" "$EX" "{1}" "{2}" "$WORK" "$BLOCK" "${DROP[@]}" \
    ::: "${FORM_LIST[@]}" ::: "$@")
fi

if [ "$CSV" -eq 1 ]; then
  echo "$HEADER"
  sort -t, -k2,2 -k3,3n <<<"$ROWS"
  exit 0
fi

# Per form: the table; per place the order over each three successive counts that ended normally
# (by their final points; from the sizes of the two changes when they are of opposite sign, marked
# so), the limit of the last two at the nominal order and each count's distance from it. With
# several forms, also each count's distance from the limits of the form whose finest two counts
# differ least (all forms converge to one limit, some slower than their nominal order).
sort -t, -k2,2 -k3,3n <<<"$ROWS" | awk -F, -v name="$(basename "$EX")" -v example_order="$EXAMPLE_ORDER" "$ORDER_AWK"'
  function nominal(form) { return form == "upwind" ? 1 : (form == "example" ? example_order : 2) }
  function abs(x) { return x < 0 ? -x : x }
  # The order of three values, from the sizes of the changes when these are of opposite sign.
  function observed(n1, n2, n3, s1, s2, s3,   p) {
    if (s1 == "" || s2 == "" || s3 == "") return "-"
    p = order(n1, n2, n3, s1, s2, s3)
    if (p == -1 && s1 != s2 && s2 != s3) {
      p = order(n1, n2, n3, 0, abs(s1 - s2), abs(s1 - s2) + abs(s2 - s3))
      return p > 0 ? sprintf("%.2f (opposite signs)", p) : "- (opposite signs, not shrinking)"
    }
    return p > 0 ? sprintf("%.2f", p) : (p == -1 ? "- (not monotone)" : "- (not shrinking)")
  }
  # None for a place at x = 0 (the peak temperature at a symmetry plane).
  function percent(v, l) { return v == "" || l == "" || l == 0 ? "-" : sprintf("%.3f%%", 100 * (v - l) / l) }
  # The distances of the normal ends of form f from the limits of form e.
  function distances(f, e,   j, k, q) {
    printf "  %7s %18s %18s %18s\n", "points", what[1], what[2], what[3]
    for (j = 1; j <= good[f]; j++) {
      k = g[f, j]
      printf "  %7s", pts[f, k]
      for (q = 1; q <= 3; q++) printf " %18s", percent(s[f, k, q], lim[e, q])
      printf "\n"
    }
  }
  {
    f = $2; k = ++cnt[f]; forms[f] = 1
    asked[f, k] = $3; pts[f, k] = $4; s[f, k, 1] = $5; s[f, k, 2] = $6; s[f, k, 3] = $7; tm[f, k] = $8
    drift[f, k] = $9; sec[f, k] = $10; st[f, k] = $11
  }
  END {
    what[1] = "stagnation plane"; what[2] = "T_max place"; what[3] = "half-rise place"
    best = ""
    for (f in forms) {
      printf "\n%s, convection form: %s\n", name, f
      printf "%7s %7s %16s %16s %16s %10s %11s %9s  %s\n", "asked", "points", "stagnation (mm)", "T_max place (mm)",
        "half-rise (mm)", "T_max (K)", "drift (mm)", "time (s)", "end"
      good[f] = 0
      for (k = 1; k <= cnt[f]; k++) {
        printf "%7s %7s %16s %16s %16s %10s %11s %9s  %s\n", asked[f, k], pts[f, k], s[f, k, 1], s[f, k, 2], s[f, k, 3],
          tm[f, k], drift[f, k], sec[f, k], st[f, k]
        if (st[f, k] == "normal") g[f, ++good[f]] = k
      }
      for (j = 1; j + 2 <= good[f]; j++) {
        a = g[f, j]; b = g[f, j + 1]; c = g[f, j + 2]
        printf "  observed order over %d, %d, %d points:", pts[f, a], pts[f, b], pts[f, c]
        for (q = 1; q <= 3; q++)
          printf " %s %s%s", what[q], observed(pts[f, a], pts[f, b], pts[f, c], s[f, a, q], s[f, b, q], s[f, c, q]), q < 3 ? "," : "\n"
      }
      if (good[f] >= 2) {
        b = g[f, good[f] - 1]; c = g[f, good[f]]; p = nominal(f)
        for (q = 1; q <= 3; q++)
          lim[f, q] = s[f, b, q] == "" || s[f, c, q] == "" ? "" : limit(pts[f, b], pts[f, c], s[f, b, q], s[f, c, q], p)
        printf "  grid limit (%d and %d points at order %d):", pts[f, b], pts[f, c], p
        for (q = 1; q <= 3; q++) printf " %s %s%s", what[q], lim[f, q] == "" ? "-" : sprintf("%.5f mm", lim[f, q]), q < 3 ? "," : "\n"
        distances(f, f)
        # The form whose finest two counts differ least, by the first place both have.
        for (q = 1; q <= 3 && s[f, c, q] == ""; q++) continue
        if (q <= 3) {
          change = abs(s[f, c, q] - s[f, b, q]) / abs(s[f, c, q])
          if (best == "" || change < bestchange) { best = f; bestchange = change }
        }
      }
    }
    nforms = 0
    for (f in forms) if (good[f] >= 2) nforms++
    if (nforms < 2 || best == "") exit
    printf "\ndistances from the grid limits of form %s (its finest two counts differ least)\n", best
    for (f in forms) {
      if (good[f] < 2) continue
      printf "  %s\n", f
      distances(f, best)
    }
  }'

#!/usr/bin/env bash
# Steps the strain rate of a counterflow flame with restarts: runs the example once, then N times
# restarts from the last profile block of the run before with the pressure eigenvalue PHI scaled
# by F^2 and the mass flux v of each nozzle by F (the strain rate by F), over a few flow times.
#   bash scripts/counterflow-steps.sh BUILD EXAMPLE N F [FOLDER]
# e.g. bash scripts/counterflow-steps.sh build-rel examples/h2-counterflow 20 1.15 /tmp/steps
# Each run is kept in FOLDER/stepNN; one line per run: strain rate, peak temperature, grid points,
# regrids. The script ends with status 1 at the first run that does not end normally.
set -euo pipefail
TOP=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 4 ]; then
  sed -n 2,8p "$0" >&2
  exit 2
fi
BUILD=$(realpath "$1")
EX=$(realpath "$2")
N=$3
F=$4
OUT=${5:-$(mktemp -d)}
mkdir -p "$OUT"
OUT=$(realpath "$OUT")
for prog in tavinp tavrun; do
  if [ ! -x "$BUILD/$prog/$prog" ]; then
    echo "counterflow-steps: no $BUILD/$prog/$prog" >&2
    exit 2
  fi
done
# Numbers as awk reads them (a positive decimal factor, a whole count).
if ! [[ $N =~ ^[0-9]+$ ]] || ! awk -v f="$F" 'BEGIN { exit !(f + 0 > 0) }'; then
  echo "counterflow-steps: N must be a count and F a positive factor" >&2
  exit 2
fi

# The restart input: PHI times F^2, v times F, the end time TE 10/a (a the new strain rate) after
# the time t0 of the block it starts from (settle rounds carry a run past its own TE), without the
# ignition source (the Source option and its SE, SW, ST lines).
next_inp() {
  local inp=$1 f=$2 a=$3 t0=$4
  awk -v f="$f" -v a="$a" -v t0="$t0" '
    function num(s) { gsub(/[dD]/, "E", s); return s + 0 }
    # x in the 10 columns of the value field, with as many digits as fit.
    function field(x,   p, s, m, e) {
      for (p = 8; p >= 1; p--) {
        s = sprintf("%." p "E", x)
        m = substr(s, 1, index(s, "E") - 1)
        e = substr(s, index(s, "E") + 1) + 0
        s = m "E" e
        if (length(s) <= 10) return sprintf("%10s", s)
      }
      return sprintf("%10.3E", x)
    }
    /^OPTIONS/ { opts = 1 }
    /^END/ { opts = 0 }
    opts && /Source/ { sub(/Source +-?[0-9]+ ?/, ""); if ($0 ~ /^ *$/) next }
    $1 == "SE" || $1 == "SW" || $1 == "ST" { next }
    $1 == "PHI" { printf "%-8s %s\n", "PHI", field(num($2) * f * f); next }
    $1 == "v" { printf "%-8s %s\n", "v", field(num($2) * f); next }
    $1 == "TE" { printf "%-4s %s\n", "TE", field(num(t0) + 10.0 / a); next }
    { print }
  ' "$inp"
}

# The programs end with status 0 only after their normal end (docs/conventions.md: 3 refused
# input, 4 a file not written, 6 not enough memory, 7 a failed integration, 8 a fault).
run_in() {
  local dir=$1 rc=0
  (cd "$dir" && "$BUILD/tavinp/tavinp" > tavinp.out) || rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "tavinp failed (status $rc) in $dir:" >&2
    tail -5 "$dir/tavinp.out" >&2
    return 1
  fi
  if [ -n "${2:-}" ]; then cat "$2" >> "$dir/fort.3"; fi
  (cd "$dir" && "$BUILD/tavrun/tavrun" > tavrun.out 2> tavrun.err) || rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "tavrun failed (status $rc) in $dir:" >&2
    grep -E "IDID|IERR|NOT SOLVABLE|ABNORMAL|ERROR|NOT ENOUGH" "$dir/tavrun.out" | tail -5 >&2
    return 1
  fi
}

summary() {
  local dir=$1
  local line regrids
  line=$(awk -f "$TOP/scripts/counterflow-summary.awk" "$dir/fort.87")
  regrids=$(grep -c "RE-GRID DONE" "$dir/tavrun.out" || true)
  awk -v line="$line" -v regrids="$regrids" -v step="$2" 'BEGIN {
    split(line, w, " ")
    a = w[3]; tmax = w[10]
    match(line, /[0-9]+ grid points/)
    points = substr(line, RSTART, RLENGTH) + 0
    printf "%4d %10.1f %9.1f %6d %7d\n", step, a, tmax, points, regrids
  }'
}

strain() { awk -f "$TOP/scripts/counterflow-summary.awk" "$1/fort.87" | awk '{ print $3 }'; }
# The time of a restart block: the last number of its line "> TIME (S) ...".
block_time() { awk '/^> TIME \(S\)/ { print $NF; exit }' "$1"; }

printf "%4s %10s %9s %6s %7s\n" step "a (1/s)" "Tmax (K)" points regrids
prev=$OUT/step00
mkdir -p "$prev"
cp "$EX"/* "$prev"/
run_in "$prev" || exit 1
summary "$prev" 0
for ((k = 1; k <= N; k++)); do
  dir=$OUT/$(printf "step%02d" "$k")
  mkdir -p "$dir"
  for f in "$prev"/*; do
    case $(basename "$f") in
      fort.*|tavinp.out|tavrun.out|tavrun.err|tavrun.lock|INP) ;;
      *) cp "$f" "$dir"/ ;;
    esac
  done
  a=$(awk -v a="$(strain "$prev")" -v f="$F" 'BEGIN { print a * f }')
  next_inp "$prev/INP" "$F" "$a" "$(block_time "$prev/fort.29")" > "$dir/INP"
  run_in "$dir" "$prev/fort.29" || exit 1
  summary "$dir" "$k"
  prev=$dir
done

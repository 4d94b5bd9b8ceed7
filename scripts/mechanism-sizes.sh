#!/usr/bin/env bash
# The test mechanism of examples/data/mech199 and its cut variants through both programs: per
# species count the variant made by make-mech199.py, read by tavinp and run by tavrun on one
# thread (its flame, 100 points, to its end time), timed by /usr/bin/time -v. Prints a Markdown
# row per count: species, reactions (with the reverse ones tavinp adds, from its listing), the end
# of each program (its last words where not normal), processor time (user + sys), the largest
# resident memory, S_L and its stated error ("fort.88").
#
#   bash scripts/mechanism-sizes.sh [-j JOBS] [-k DIR] [-c CORE,...] [-d DATA] BUILD [SPECIES...]
#
# SPECIES default 133 157 191 199; JOBS runs at once (default 1); DIR keeps the run folders
# (default a new scratch folder, named at the end); each run pinned to the next core of the list;
# DATA the public data sets (default ../shared/data beside the repository).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
JOBS=1 KEEP="" CORES="" DATA="$ROOT/../shared/data"
usage() {
  [ $# -eq 0 ] || echo "mechanism-sizes: $*" >&2
  echo "usage: mechanism-sizes.sh [-j JOBS] [-k DIR] [-c CORE,...] [-d DATA] BUILD [SPECIES...]" >&2
  exit 2
}
while getopts ":j:k:c:d:" opt; do
  case $opt in
    j) JOBS=$OPTARG ;;
    k) KEEP=$OPTARG ;;
    c) CORES=$OPTARG ;;
    d) DATA=$OPTARG ;;
    :) usage "option -$OPTARG needs a value" ;;
    *) usage "unknown option -$OPTARG" ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || usage
BUILD=$(realpath -- "$1")
shift
COUNTS=("$@")
[ ${#COUNTS[@]} -gt 0 ] || COUNTS=(133 157 191 199)
[[ $JOBS =~ ^[1-9][0-9]*$ ]] || usage "-j \"$JOBS\" is not a positive number"
[[ -z $CORES || $CORES =~ ^[0-9]+(,[0-9]+)*$ ]] || usage "-c \"$CORES\" is not a list of cores"
for n in "${COUNTS[@]}"; do [[ $n =~ ^[0-9]+$ ]] || usage "\"$n\" is not a species count"; done
for p in tavinp/tavinp tavrun/tavrun; do [ -x "$BUILD/$p" ] || usage "no $p in $BUILD"; done
[ -d "$DATA" ] || usage "no data sets in $DATA"
WORK=${KEEP:-$(mktemp -d)}
mkdir -p -- "$WORK"
IFS=, read -r -a CORE_LIST <<< "$CORES"

# The last line of a listing that says something (not blank, not the row of ABNORMAL END), quoted.
last_words() {
  local w
  w=$(grep -v -e '^ *$' -e 'ABNORMAL END' "$1" | tail -1 | sed 's/^1\? *//; s/ *$//') || true
  echo "\"$w\""
}

# One variant in its folder: the files, both programs, its row in row.md.
run() {
  local n=$1 core=$2 dir="$WORK/mech$1"
  rm -rf -- "$dir"
  mkdir -p -- "$dir"
  if ! python3 "$ROOT/examples/data/mech199/make-mech199.py" "$DATA" "$dir" "$n" > /dev/null 2> "$dir/make.err"; then
    echo "| $n | - | not made: $(last_words "$dir/make.err") | - | - | - | - | - |" > "$dir/row.md"
    return
  fi
  local pin=()
  [ -z "$core" ] || pin=(taskset -c "$core")
  local inp run="-" rc=0
  (cd "$dir" && "$BUILD/tavinp/tavinp" > tavinp.out 2>&1) || rc=$?
  if [ $rc -eq 0 ] && grep -q "^<   " "$dir/fort.3" 2> /dev/null && ! grep -q "ABNORMAL END" "$dir/tavinp.out"; then
    inp="normal end"
    (cd "$dir" && TAVRUN_THREADS=1 /usr/bin/time -v -o time.txt nice "${pin[@]}" "$BUILD/tavrun/tavrun" \
      > tavrun.out 2> tavrun.err) || true
    if grep -q "CONGRATULATIONS: NORMAL END" "$dir/tavrun.out"; then
      run="normal end"
    else
      run=$(last_words "$dir/tavrun.out")
    fi
  else
    inp=$(last_words "$dir/tavinp.out")
  fi
  local files=("$dir/tavinp.out")
  for f in time.txt fort.88; do [ ! -f "$dir/$f" ] || files+=("$dir/$f"); done
  # The reactions: the last number of the listing's mechanism, less the reverse ones it adds.
  awk -v n="$n" -v inp="$inp" -v run="$run" '
    FILENAME ~ /tavinp\.out$/ && /^ +MECHANISM / { mech = 1 }
    FILENAME ~ /tavinp\.out$/ && /Pairs of forward and reverse/ { mech = 0 }
    FILENAME ~ /tavinp\.out$/ && mech && /CALC\. OF REV\. REACTION/ { rev++ }
    FILENAME ~ /tavinp\.out$/ && mech && /^ +[0-9]+ +[A-Z0-9]/ && $1 + 0 > total { total = $1 + 0 }
    FILENAME ~ /time\.txt$/ && /User time/ { cpu += $NF }
    FILENAME ~ /time\.txt$/ && /System time/ { cpu += $NF }
    FILENAME ~ /time\.txt$/ && /Maximum resident/ { mem = $NF }
    FILENAME ~ /fort\.88$/ && $1 == "quantity" && $2 == "S_L" { sl = $4; err = $5 }
    END {
      t = cpu ? sprintf("%.1f s", cpu) : "-"
      m = mem ? sprintf("%.0f MB", mem / 1024) : "-"
      s = sl != "" ? sprintf("%.6f m/s", sl) : "-"
      printf "| %d | %d (%d) | %s | %s | %s | %s | %s | %s |\n", n, total - rev, total, inp, run, t, m, s, (err != "" ? err : "-")
    }' "${files[@]}" > "$dir/row.md"
}

i=0
for n in "${COUNTS[@]}"; do
  core=""
  [ ${#CORE_LIST[@]} -eq 0 ] || core=${CORE_LIST[$((i % ${#CORE_LIST[@]}))]}
  run "$n" "$core" &
  i=$((i + 1))
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || true; done
done
wait
echo "| species | reactions (with the reverse ones) | tavinp | tavrun | processor time | memory | S_L | stated error of S_L |"
echo "|---:|---:|---|---|---:|---:|---:|---:|"
for n in "${COUNTS[@]}"; do cat "$WORK/mech$n/row.md"; done
echo "run folders: $WORK"

#!/usr/bin/env bash
# Makes a ready case folder: the keyword file INP and copies of the mechanism MEC and of the data
# bases MOLNEW and THERMO, so that "cd DIR && tavinp > tavinp.out && tavrun > tavrun.out" runs.
#
#   bash scripts/make-case.sh [options] DIR
#
#   -k flame|counterflow  kind of run (default flame)
#   -f FUEL      fuel: H2, CH4 or any species of the thermo data base made of C, H, O and N atoms
#                (default H2)
#   -e PHI       equivalence ratio of a flame (default 1)
#   -p BAR       pressure (default 1 for a flame, 1.01325 for a counterflow)
#   -t TU        unburnt temperature, of both streams in a counterflow (default 298 K flame, 300 K)
#   -n NG        points of the start grid (default 100)
#   -a A         strain rate on the oxidizer side of a counterflow (default 200 1/s)
#   -F STREAM    fuel stream of a counterflow, mole fractions "H2:0.5,N2:0.5" (default that for H2,
#                the fuel alone for other fuels)
#   -O STREAM    oxidizer stream of a counterflow (default "O2:0.21,N2:0.79")
#   -m MEC       mechanism (default the example's of the fuel; its species then make the list)
#   -d DATA      folder holding THERMO and MOLNEW (default the example's of the fuel)
#   -x ACCU      asked relative grid error of the steady result (the condition ACCU)
#   -o           write into a DIR that is not empty (INP, MEC, MOLNEW, THERMO replaced, the fort.*
#                files of an earlier run removed)
#
# The examples: examples/h2-air-flame for a hydrogen flame, examples/ch4-air-flame for methane and
# other fuels, examples/h2-counterflow for a hydrogen counterflow (examples/ch4-air-flame's data
# for a carbon fuel). A flame takes the example's domain, start profile and accuracy words (Convec
# 1, ReGrid 3); a counterflow gets Convec 2, ReGrid 4, GridKeep 2. Every estimated value (burnt
# side, mass flux, end time, J, ignition source) is printed with how it was obtained and written
# as a comment line of INP. Refused, with a message and exit status 2: a data base or mechanism
# that cannot be read, a species they do not know, a value out of range, a DIR that is not empty.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
PROG=make-case

die() {
  echo "$PROG: $*" >&2
  exit 2
}
usage() {
  echo "usage: make-case.sh [-k flame|counterflow] [-f FUEL] [-e PHI] [-p BAR] [-t TU] [-n NG] [-a A]" \
    "[-F STREAM] [-O STREAM] [-m MEC] [-d DATA] [-x ACCU] [-o] DIR" >&2
  exit 2
}

KIND=flame FUEL=H2 PHI=1 P="" TU="" NG=100 A=200 FS="" OS="O2:0.21,N2:0.79" MEC="" DATA="" ACCU="" OVER=0
GIVEN=""
while getopts "k:f:e:p:t:n:a:F:O:m:d:x:oh" opt; do
  GIVEN+=$opt
  case $opt in
    k) KIND=$OPTARG ;;
    f) FUEL=$OPTARG ;;
    e) PHI=$OPTARG ;;
    p) P=$OPTARG ;;
    t) TU=$OPTARG ;;
    n) NG=$OPTARG ;;
    a) A=$OPTARG ;;
    F) FS=$OPTARG ;;
    O) OS=$OPTARG ;;
    m) MEC=$OPTARG ;;
    d) DATA=$OPTARG ;;
    x) ACCU=$OPTARG ;;
    o) OVER=1 ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] || usage
DIR=$1

case $KIND in
  flame)
    if [ "$FUEL" = H2 ]; then EX=$ROOT/examples/h2-air-flame; else EX=$ROOT/examples/ch4-air-flame; fi
    P=${P:-1} TU=${TU:-298}
    ;;
  counterflow)
    FS=${FS:-$([ "$FUEL" = H2 ] && echo "H2:0.5,N2:0.5" || echo "$FUEL:1")}
    # A fuel stream of hydrogen, nitrogen, argon or helium alone burns with the hydrogen example's.
    if [[ ",$FS" =~ ^(,(H2|N2|AR|HE):[^,]*)+$ ]]; then EX=$ROOT/examples/h2-counterflow; else EX=$ROOT/examples/ch4-air-flame; fi
    P=${P:-1.01325} TU=${TU:-300}
    ;;
  *) die "kind \"$KIND\" is not flame or counterflow" ;;
esac
# An option of the other kind is refused rather than left unused.
if [ "$KIND" = flame ] && [[ $GIVEN =~ [aFO] ]]; then die "options -a, -F and -O are for a counterflow (-k counterflow)"; fi
if [ "$KIND" = counterflow ] && [[ $GIVEN =~ e ]]; then die "option -e is for a flame (a counterflow takes the streams -F and -O)"; fi

# The mechanism and the data bases: readable files, or a message naming the one that is not.
SPECIES=0
if [ -n "$MEC" ]; then SPECIES=1; else MEC=$EX/MEC; fi
DATA=${DATA:-$EX}
[ -d "$DATA" ] || die "no data folder $DATA (it holds THERMO and MOLNEW)"
for f in "$MEC" "$DATA/THERMO" "$DATA/MOLNEW"; do
  [ -f "$f" ] && [ -r "$f" ] || die "cannot read $f"
done

# The folder: new, empty, or (with -o) written over.
if [ -e "$DIR" ] && ! [ -d "$DIR" ]; then die "$DIR is not a folder"; fi
if [ -d "$DIR" ] && [ -n "$(ls -A "$DIR")" ] && [ "$OVER" -ne 1 ]; then
  die "folder $DIR is not empty (-o writes the case into it)"
fi

TMP=$(mktemp)
trap 'rm -f "$TMP"' EXIT
COMMON=(-v prog="$PROG" -v tell=1 -v thermo="$DATA/THERMO" -v mec="$MEC" -v molnew="$DATA/MOLNEW"
  -v species="$SPECIES" -v ng="$NG" -v accu="$ACCU" -v p="$P" -v tu="$TU")
echo "$PROG: $KIND from $EX (mechanism $MEC, data $DATA)" >&2
if [ "$KIND" = flame ]; then
  awk "${COMMON[@]}" -v phi="$PHI" -v fuel="$FUEL" -f "$ROOT/scripts/flame-cases.awk" "$EX/INP" >"$TMP" || exit 2
else
  awk "${COMMON[@]}" -v kind=counterflow -v strain="$A" -v fuelstream="$FS" -v oxstream="$OS" \
    -f "$ROOT/scripts/flame-cases.awk" "$EX/INP" >"$TMP" || exit 2
fi

mkdir -p "$DIR"
if [ "$OVER" -eq 1 ]; then find "$DIR" -maxdepth 1 -type f -name 'fort.*' -delete; fi
cp "$MEC" "$DIR/MEC"
cp "$DATA/THERMO" "$DATA/MOLNEW" "$DIR/"
cp "$TMP" "$DIR/INP"
echo "$PROG: wrote $DIR/INP, MEC, MOLNEW, THERMO; run: cd $DIR && tavinp > tavinp.out && tavrun > tavrun.out" >&2

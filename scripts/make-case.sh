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
#   -b BUILD     the build whose tavinp checks the case (default build, else tavinp on PATH)
#   -o           write into a DIR that is not empty (INP, MEC, MOLNEW, THERMO replaced, the fort.*
#                files of an earlier run removed)
#
# The examples: examples/h2-air-flame for a hydrogen flame, examples/ch4-air-flame for methane and
# other fuels, examples/h2-counterflow for a hydrogen counterflow (examples/ch4-air-flame's data
# for a carbon fuel). A flame takes the example's domain, start profile and accuracy words (Convec
# 1, ReGrid 3); a counterflow gets Convec 2, ReGrid 4, GridKeep 2. Every estimated value (burnt
# side, mass flux, end time, J, ignition source) is printed with how it was obtained and written
# as a comment line of INP. The case is made in a scratch folder and read there by tavinp: what
# tavinp refuses is refused in its own words. Refused, with a message and exit status 2: a usage
# error, a data base or mechanism that cannot be read, a species they do not know, a value that is
# not a positive number or that tavinp refuses, a case without fuel or oxidizer, a DIR that is not
# empty (without -o), a file of DIR that is a symbolic link or not a plain file. Nothing is written
# outside DIR, and DIR is made only for a case that tavinp takes.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
PROG=make-case

die() {
  echo "$PROG: $*" >&2
  exit 2
}
usage() {
  [ $# -eq 0 ] || echo "$PROG: $*" >&2
  echo "usage: make-case.sh [-k flame|counterflow] [-f FUEL] [-e PHI] [-p BAR] [-t TU] [-n NG] [-a A]" \
    "[-F STREAM] [-O STREAM] [-m MEC] [-d DATA] [-x ACCU] [-b BUILD] [-o] DIR" >&2
  exit 2
}

KIND=flame FUEL=H2 PHI=1 P="" TU="" NG=100 A=200 FS="" OS="O2:0.21,N2:0.79" MEC="" DATA="" ACCU="" OVER=0
BUILD=""
GIVEN=""
while getopts ":k:f:e:p:t:n:a:F:O:m:d:x:b:oh" opt; do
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
    b) BUILD=$OPTARG ;;
    o) OVER=1 ;;
    h) usage ;;
    :) usage "option -$OPTARG needs a value" ;;
    *) usage "unknown option -$OPTARG" ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] || usage "one folder DIR, not $#"
DIR=$1
[ -n "$DIR" ] || usage "the folder name DIR is empty"
# A name beginning with "-" is a name, not an option, to every command below.
case $DIR in -*) DIR=./$DIR ;; esac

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

# The preprocessor that judges the case.
if [ -n "$BUILD" ]; then
  TAVINP=$BUILD/tavinp/tavinp
  [ -x "$TAVINP" ] || die "no tavinp in the build $BUILD (build it first)"
elif [ -x "$ROOT/build/tavinp/tavinp" ]; then
  TAVINP=$ROOT/build/tavinp/tavinp
else
  TAVINP=$(command -v tavinp) || die "no tavinp to check the case: build first (bash scripts/setup.sh) or name the build with -b"
fi
TAVINP=$(realpath -- "$TAVINP")

# The mechanism and the data bases: readable files, or a message naming the one that is not.
SPECIES=0
if [ -n "$MEC" ]; then SPECIES=1; else MEC=$EX/MEC; fi
DATA=${DATA:-$EX}
[ -d "$DATA" ] || die "no data folder $DATA (it holds THERMO and MOLNEW)"
for f in "$MEC" "$DATA/THERMO" "$DATA/MOLNEW"; do
  [ -f "$f" ] && [ -r "$f" ] || die "cannot read $f"
done

# The folder: new, empty, or (with -o) written over; its four files plain files, never links.
if [ -e "$DIR" ] || [ -L "$DIR" ]; then
  [ -d "$DIR" ] || die "$DIR is not a folder"
  if [ -n "$(ls -A -- "$DIR")" ] && [ "$OVER" -ne 1 ]; then die "folder $DIR is not empty (-o writes the case into it)"; fi
  for f in INP MEC MOLNEW THERMO; do
    if [ -L "$DIR/$f" ]; then die "$DIR/$f is a symbolic link: the case maker writes no file outside its folder"; fi
    if [ -e "$DIR/$f" ] && ! [ -f "$DIR/$f" ]; then die "$DIR/$f is not a plain file"; fi
  done
fi

STAGE=$(mktemp -d)
trap 'rm -rf "$STAGE"' EXIT
echo "$PROG: $KIND from $EX (mechanism $MEC, data $DATA)" >&2
# The names of files reach awk through the environment (taken as they are) and the example's
# keyword file through stdin.
export FLAME_CASES_THERMO=$DATA/THERMO FLAME_CASES_MEC=$MEC FLAME_CASES_MOLNEW=$DATA/MOLNEW
COMMON=(-v prog="$PROG" -v tell=1 -v species="$SPECIES" -v ng="$NG" -v accu="$ACCU" -v p="$P" -v tu="$TU")
if [ "$KIND" = flame ]; then
  awk "${COMMON[@]}" -v phi="$PHI" -v fuel="$FUEL" -f "$ROOT/scripts/flame-cases.awk" <"$EX/INP" >"$STAGE/INP" || exit 2
else
  awk "${COMMON[@]}" -v kind=counterflow -v strain="$A" -v fuelstream="$FS" -v oxstream="$OS" \
    -f "$ROOT/scripts/flame-cases.awk" <"$EX/INP" >"$STAGE/INP" || exit 2
fi
cp -- "$MEC" "$STAGE/MEC"
cp -- "$DATA/THERMO" "$DATA/MOLNEW" "$STAGE/"

# The preprocessor reads the case: its refusal is the maker's, in its words.
status=0
(cd "$STAGE" && "$TAVINP" >tavinp.out 2>&1 </dev/null) || status=$?
if [ "$status" -ne 0 ]; then
  echo "$PROG: tavinp refuses the case (status $status):" >&2
  # Its message: the lines before its "ABNORMAL END" from the last error named there (the notes
  # that a run has no surface or particle species aside), without the carriage-control column.
  awk -v prog="$PROG" '
    /ABNORMAL END/ { stop = NR; exit }
    { line[NR] = $0 }
    END {
      if (!stop) stop = NR + 1
      from = stop - 3
      for (i = stop - 1; i >= 1; i--) if (line[i] ~ /ERROR|not allowed|NOT TAKEN/ && line[i] !~ /In species input: No heading/) { from = i; break }
      for (i = (from < 1 ? 1 : from); i < stop; i++) {
        t = line[i]; sub(/^[01 ] +/, "", t)
        if (t != "") print prog ": " t
      }
    }' "$STAGE/tavinp.out" >&2
  exit 2
fi

# Each file written beside its place and renamed onto it: a rename replaces the name in DIR and
# never follows a link.
mkdir -p -- "$DIR" 2>"$STAGE/mkdir.err" || die "cannot make the folder $DIR: $(sed 's/^mkdir: //' "$STAGE/mkdir.err")"
if [ "$OVER" -eq 1 ]; then find "$DIR" -maxdepth 1 \( -type f -o -type l \) -name 'fort.*' -delete; fi
for f in INP MEC MOLNEW THERMO; do
  tmp=$(mktemp -- "$DIR/.make-case.XXXXXX") || die "cannot write into the folder $DIR"
  cat -- "$STAGE/$f" >"$tmp"
  mv -f -T -- "$tmp" "$DIR/$f" || { rm -f -- "$tmp"; die "cannot write $DIR/$f"; }
done
printf '%s: wrote %s/INP, MEC, MOLNEW, THERMO; run: cd %q && tavinp > tavinp.out && tavrun > tavrun.out\n' \
  "$PROG" "$DIR" "$DIR" >&2

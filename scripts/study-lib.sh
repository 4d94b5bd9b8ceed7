# Sourced by the grid-study scripts (flame-study.sh, flame-table.sh, counterflow-study.sh): the
# status of a run, the folder of an example, the keyword file of one point count and the awk
# functions of the observed order and the extrapolated limit. The sourcing script sets ROOT (the
# repository's top folder).

# The end of a study with a message under the script's name.
die() {
  echo "$(basename "$0" .sh): $*" >&2
  exit 1
}

# The status column for the exit status of a program (docs/conventions.md): 0 only after
# "CONGRATULATIONS: NORMAL END"; a failed integration is "abnormal".
status_name() {
  case $1 in
    0) echo normal ;;
    2) echo unreadable ;;
    3) echo refused ;;
    4) echo write-failed ;;
    5) echo folder-in-use ;;
    6) echo no-memory ;;
    7) echo abnormal ;;
    8) echo fault ;;
    *) echo "killed($1)" ;;
  esac
}

# The folder of an example: a name under examples/ or a path.
example_dir() {
  if [ -d "$1" ]; then
    realpath "$1"
  elif [ -d "$ROOT/examples/$1" ]; then
    realpath "$ROOT/examples/$1"
  else
    die "no example folder $1"
  fi
}

# The value of option Convec that a convection form names: "example" none (the INP's own).
convec_of_form() {
  case $1 in
    upwind) echo 0 ;;
    fitted) echo 1 ;;
    faces) echo 2 ;;
    *) echo "" ;;
  esac
}

# INP with NG set to $2 and the convection option set by form $3 (example, upwind, fitted or
# faces), on standard output. Option cards are fields of ten columns between the line "OPTI..."
# and the field "END".
edit_inp() {
  awk -v ng="$2" -v form="$3" -v convec="$(convec_of_form "$3")" '
    BEGIN { inopt = 0 }
    toupper(substr($0, 1, 4)) == "OPTI" && !done { print; inopt = 1; next }
    inopt {
      card = ""; ended = 0
      for (k = 1; k <= length($0); k += 10) {
        f = substr($0, k, 10)
        if (toupper(substr(f, 1, 3)) == "END") { ended = 1; break }
        if (form != "example" && toupper(substr(f, 1, 4)) == "CONV") continue
        card = card f
      }
      if (card ~ /[^ ]/) print card
      if (ended) {
        if (convec != "" && convec != "0") printf "Convec %2d \n", convec
        print "END"
        inopt = 0; done = 1
      }
      next
    }
    /^NG( |$)/ { printf "NG  %11s\n", ng "."; next }
    { print }
  ' "$1"
}

# The checks and the set-up of a study: JOBS BUILD KEEP N... (the point counts). Sets WORK (the
# folder of the cases: KEEP, or a scratch folder removed at the end) and DROP (the argument that
# has a case remove its folder) and gives each case its share of the cores (TAVRUN_THREADS, at
# most 4) unless TAVRUN_THREADS is set.
study_setup() {
  local jobs=$1 build=$2 keep=$3 n share
  shift 3
  [ $# -ge 1 ] || die "no point counts given"
  for n in "$@"; do
    if ! [[ $n =~ ^[0-9]+$ ]] || [ "$n" -lt 3 ]; then die "point count $n is not a whole number of at least 3"; fi
  done
  if ! [[ $jobs =~ ^[0-9]+$ ]] || [ "$jobs" -lt 1 ]; then die "jobs $jobs is not a positive number"; fi
  if ! [ -x "$build/tavinp/tavinp" ] || ! [ -x "$build/tavrun/tavrun" ]; then die "no tavinp and tavrun in $build"; fi
  command -v parallel >/dev/null || die "GNU parallel is missing (Debian package parallel; bash scripts/deps.sh)"
  DROP=()
  if [ -n "$keep" ]; then
    mkdir -p "$keep"
    WORK=$(realpath "$keep")
  else
    WORK=$(mktemp -d)
    DROP=(drop)
    trap 'rm -rf "$WORK"' EXIT
  fi
  if [ -z "${TAVRUN_THREADS:-}" ]; then
    share=$(($(nproc) / jobs))
    export TAVRUN_THREADS=$((share < 1 ? 1 : share > 4 ? 4 : share))
  fi
}

# awk: cell(line, k), the number in cell k of a line of a result table (cells of 17 characters),
# and the column of each name of its first line, col[name]; put before the rules of the rows.
# shellcheck disable=SC2016
TABLE_AWK='
  function cell(line, k) { return substr(line, 17 * (k - 1) + 1, 17) + 0 }
  NR == 1 {
    for (k = 1; k <= int((length($0) + 16) / 17); k++) {
      name = substr($0, 17 * (k - 1) + 1, 17); gsub(/^ +| +$/, "", name); col[name] = k
    }
    next
  }
'

# awk functions: the observed order p of three values s1, s2, s3 on n1 < n2 < n3 points, with
# (s1 - s2)/(s2 - s3) = (n1^-p - n2^-p)/(n2^-p - n3^-p), by bisection (-1 when the values are not
# monotone, -2 when no order between 0.05 and 8 fits: the changes do not shrink as a power of the
# spacing), and the limit of s2, s3 at order p.
# shellcheck disable=SC2016
ORDER_AWK='
  function ratio(n1, n2, n3, p) { return (n1 ^ -p - n2 ^ -p) / (n2 ^ -p - n3 ^ -p) }
  function order(n1, n2, n3, s1, s2, s3,   q, lo, hi, mid, k) {
    if ((s1 - s2) * (s2 - s3) <= 0) return -1
    q = (s1 - s2) / (s2 - s3)
    lo = 0.05; hi = 8
    if (q < ratio(n1, n2, n3, lo) || q > ratio(n1, n2, n3, hi)) return -2
    for (k = 0; k < 200; k++) {
      mid = 0.5 * (lo + hi)
      if (ratio(n1, n2, n3, mid) < q) lo = mid; else hi = mid
    }
    return mid
  }
  function limit(n2, n3, s2, s3, p) { return s3 - (s2 - s3) / ((n3 / n2) ^ p - 1) }
'

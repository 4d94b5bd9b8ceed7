# Sourced by the grid-study scripts (flame-study.sh, counterflow-study.sh): the status of a run,
# the folder of an example, the keyword file of one point count and the awk functions of the
# observed order and the extrapolated limit. The sourcing script sets ROOT (the repository's top
# folder) and defines die.

# The status column for the exit status of a program (README.md, Conventions): 0 only after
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

#!/usr/bin/env bash
# The examples' figures in the documents, held to what the examples give.
#
#   bash scripts/figures.sh refresh [-j JOBS] [-R OTHER_BUILD] BUILD [EXAMPLE...]
#   bash scripts/figures.sh check [-r BUILD] [DOCUMENT...]
#
# Each example keeps a summary of its results, examples/<example>/figures.txt, one figure a line:
# "NAME VALUE ERROR SPREAD ERROR_SPREAD UNIT", ERROR the error the run states (0 where it states
# none), SPREAD how far VALUE moved over the runs of the refresh (the BLAS kernels of
# OPENBLAS_CORETYPE Haswell, SkylakeX and Prescott, one thread, and the runs of OTHER_BUILD, e.g.
# one with -DRF_REFERENCE_BLAS=ON), ERROR_SPREAD the same of ERROR. scripts/example-figures.awk
# reads the figures from a run's files.
#
# refresh runs each example (default all) in BUILD and in those variants, JOBS at a time (default
# 3), and writes its summary. check reads the figures of the documents (default README.md, its
# table of examples, and the section "## What it gives" of each examples/*/README.md): each
# "NAME VALUE" of a name of the example's summary ("grid N points" the point count, "± ERROR" after
# a value its stated error), and fails, naming the document, line and figure, when a figure lies farther from
# the summary's value than the stated error (or half a unit of its last digit, where the error is
# smaller), when it is printed to digits that the spread moves, or when a section or row names no
# figure. With -r BUILD it also runs the quick examples ($QUICK) in BUILD and fails when a result
# moved from its summary by more than its stated error (or its spread, and a relative 1E-4 where
# the run states no error). Exit status 1 on a failed check, 2 on a usage error.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
QUICK="h2-air-flame h2-air-ignition h2-counterflow h2-pt-wall"
CORETYPES="Haswell SkylakeX Prescott"

usage() {
  [ $# -eq 0 ] || echo "figures: $*" >&2
  echo "usage: figures.sh refresh [-j JOBS] [-R OTHER_BUILD] BUILD [EXAMPLE...] | figures.sh check [-r BUILD] [DOCUMENT...]" >&2
  exit 2
}

# The kind of an example's results.
kind_of() {
  case $1 in
    h2-air-flame | ch4-air-flame | nc12-air-flame) echo flame ;;
    h2-counterflow) echo counterflow ;;
    h2-air-ignition) echo ignition ;;
    h2-pt-wall) echo wall ;;
    methanol-droplet) echo droplet ;;
    *) return 1 ;;
  esac
}

# run_one BUILD EXAMPLE FOLDER [VAR=VALUE...]: the example run in FOLDER, its figures in FOLDER/figures.
run_one() {
  local build=$1 ex=$2 dir=$3 kind
  shift 3
  kind=$(kind_of "$ex")
  mkdir -p "$dir"
  cp "$ROOT/examples/$ex"/* "$dir/"
  rm -f "$dir/README.md" "$dir/figures.txt"
  (cd "$dir" && env "$@" "$build/tavinp/tavinp" >tavinp.out && env "$@" "$build/tavrun/tavrun" >tavrun.out) || {
    echo "figures: $ex did not end normally in $dir (${*:-default})" >&2
    return 1
  }
  case $kind in
    flame | counterflow) awk -v kind="$kind" -f "$ROOT/scripts/example-figures.awk" "$dir/fort.88" ;;
    ignition) awk -v kind=ignition -f "$ROOT/scripts/example-figures.awk" "$dir/fort.87" ;;
    wall) awk -v kind=wall -f "$ROOT/scripts/example-figures.awk" "$dir/fort.86" "$dir/fort.87" "$dir/tavrun.out" ;;
    droplet)
      awk -f "$ROOT/scripts/droplet-summary.awk" "$dir/fort.77" "$dir/fort.87" >"$dir/summary"
      awk -v kind=droplet -f "$ROOT/scripts/example-figures.awk" "$dir/summary"
      ;;
  esac >"$dir/figures"
}

refresh() {
  local jobs=3 other="" OPTIND=1 opt
  while getopts ":j:R:" opt; do
    case $opt in
      j) jobs=$OPTARG ;;
      R) other=$(realpath -e -- "$OPTARG") || usage "no build $OPTARG" ;;
      *) usage ;;
    esac
  done
  shift $((OPTIND - 1))
  [ $# -ge 1 ] || usage "refresh needs a build"
  local build
  build=$(realpath -e -- "$1") || usage "no build $1"
  shift
  [ -x "$build/tavrun/tavrun" ] || usage "no tavrun in $build"
  local examples=("$@")
  [ ${#examples[@]} -gt 0 ] || examples=(h2-air-flame ch4-air-flame h2-air-ignition h2-counterflow h2-pt-wall methanol-droplet nc12-air-flame)
  local work ex
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  # One line per run: build, example, folder, environment.
  for ex in "${examples[@]}"; do
    kind_of "$ex" >/dev/null || usage "no example $ex"
    echo "$build $ex $work/$ex/default"
    for c in $CORETYPES; do echo "$build $ex $work/$ex/$c OPENBLAS_CORETYPE=$c"; done
    echo "$build $ex $work/$ex/one-thread TAVRUN_THREADS=1"
    [ -z "$other" ] || echo "$other $ex $work/$ex/other"
  done >"$work/runs"
  export -f run_one kind_of
  export ROOT
  xargs -P "$jobs" -L 1 bash -c 'run_one "$@"' _ <"$work/runs"
  for ex in "${examples[@]}"; do
    {
      echo "# The figures of examples/$ex, from a run of its INP (bash scripts/figures.sh refresh): name, value,"
      echo "# the error the run states (0: none), its spread over the BLAS kernels and threads, the error's"
      echo "# spread, unit."
      awk '
        FNR == 1 { run++ }
        { name = $1; if (run == 1) { order[++n] = name; value[name] = $2; error[name] = $3; unit[name] = $4 (NF > 4 ? " " $5 " " $6 : "") }
          if (!(name in lo) || $2 < lo[name]) lo[name] = $2; if (!(name in hi) || $2 > hi[name]) hi[name] = $2
          if (!(name in elo) || $3 < elo[name]) elo[name] = $3; if (!(name in ehi) || $3 > ehi[name]) ehi[name] = $3 }
        END { for (i = 1; i <= n; i++) { k = order[i]; printf "%-9s %16.9E %10.3E %10.3E %10.3E %s\n", k, value[k], error[k], hi[k] - lo[k], ehi[k] - elo[k], unit[k] } }
      ' "$work/$ex/default/figures" "$work/$ex"/*/figures
    } >"$ROOT/examples/$ex/figures.txt"
    echo "figures: wrote examples/$ex/figures.txt"
  done
}

# The figures of the documents against the summaries, by the awk program below.
# The summaries and default documents are those under FIGURES_ROOT (default the repository's).
check_documents() {
  local top=${FIGURES_ROOT:-$ROOT} docs=() d ex
  for d in "$@"; do
    # A relative name that awk would take for an assignment (a=b) stays a file name with "./".
    case $d in /*) docs+=("$d") ;; *) docs+=("./$d") ;; esac
  done
  if [ ${#docs[@]} -eq 0 ]; then
    docs=("$top/README.md")
    for ex in "$top"/examples/*/figures.txt; do docs+=("$(dirname "$ex")/README.md"); done
  fi
  local summaries=()
  for ex in "$top"/examples/*/figures.txt; do
    case $ex in /*) summaries+=("$ex") ;; *) summaries+=("./$ex") ;; esac
  done
  [ ${#summaries[@]} -gt 0 ] && [ -f "${summaries[0]}" ] || { echo "figures: no summary examples/*/figures.txt under $top" >&2; return 2; }
  for d in "${docs[@]}"; do [ -f "$d" ] || { echo "figures: no document $d" >&2; return 2; }; done
  awk -f "$ROOT/scripts/figures-check.awk" "${summaries[@]}" "${docs[@]}"
}

check() {
  local build="" OPTIND=1 opt
  while getopts ":r:" opt; do
    case $opt in
      r) build=$(realpath -e -- "$OPTARG") || usage "no build $OPTARG" ;;
      *) usage ;;
    esac
  done
  shift $((OPTIND - 1))
  local status=0
  check_documents "$@" || status=$?
  [ "$status" -ne 2 ] || exit 2
  [ -n "$build" ] || return $status
  local work ex
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  for ex in $QUICK; do
    run_one "$build" "$ex" "$work/$ex" || { status=1; continue; }
    awk -v ex="$ex" '
      FNR == NR { if ($0 !~ /^#/) { value[$1] = $2; error[$1] = $3; spread[$1] = $4 } ; next }
      {
        if (!($1 in value)) { printf "figures: %s: %s is not in examples/%s/figures.txt\n", ex, $1, ex; bad = 1; next }
        v = value[$1]; tol = error[$1]; s = spread[$1]; rel = (v < 0 ? -v : v)
        if (tol == 0) tol = (s > 1e-4 * rel ? s : 1e-4 * rel)
        else if (s > tol) tol = s
        d = $2 - v; if (d < 0) d = -d
        if (d > tol) { printf "figures: %s: %s is %s now, %s in examples/%s/figures.txt (allowed %.3E): refresh it\n", ex, $1, $2, v, ex, tol; bad = 1 }
        if (tol > 0 && d / tol > most) { most = d / tol; which = $1 }
        n++
      }
      END {
        printf "figures: %s: %d results rerun, %s", ex, n, bad ? "some moved" : "as in its summary"
        if (which != "") printf " (the largest move %.2g of its allowance, %s)", most, which
        printf "\n"; exit bad
      }
    ' "$ROOT/examples/$ex/figures.txt" "$work/$ex/figures" || status=1
  done
  return $status
}

[ $# -ge 1 ] || usage
cmd=$1
shift
case $cmd in
  refresh) refresh "$@" ;;
  check) check "$@" ;;
  *) usage "unknown command $cmd" ;;
esac

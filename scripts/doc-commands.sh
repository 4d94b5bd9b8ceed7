#!/usr/bin/env bash
# Checks that the commands shown in the documents run: every fenced block marked ```sh is run with
# bash -e, the blocks of one document in order in one scratch copy of the repository's examples/
# and scripts/ (each block starting from its top, with "build" and "build-test" there standing for
# the given build, and its tavinp and tavrun on PATH). A block whose first line is
# "# not run by the check: <why>" is skipped (installs, logins to other machines, long runs).
# A failing block names the document, the line and the command that failed.
#
#   bash scripts/doc-commands.sh [-t SECONDS] [BUILD_DIR [DOCUMENT...]]
#
# BUILD_DIR defaults to build-test, the documents to README.md and docs/user-guide.md (those of
# them that exist); -t is the time a block may take (a positive number of seconds, default 120).
# Exits 1 when a block fails, 2 on a bad option or when a document or the build cannot be used.
# Every name (document, build, folder) is data: none reaches a shell or awk as code.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
LIMIT=120
usage() {
  [ $# -eq 0 ] || echo "doc-commands: $*" >&2
  echo "usage: doc-commands.sh [-t SECONDS] [BUILD_DIR [DOCUMENT...]]" >&2
  exit 2
}
while getopts ":t:" opt; do
  case $opt in
    t) LIMIT=$OPTARG ;;
    :) usage "option -$OPTARG needs a value" ;;
    *) usage "unknown option -$OPTARG" ;;
  esac
done
shift $((OPTIND - 1))
# timeout takes a positive number of seconds; anything else would fail every block.
if ! [[ $LIMIT =~ ^([0-9]+\.?[0-9]*|\.[0-9]+)$ ]] || ! awk -v t="$LIMIT" 'BEGIN { exit !(t + 0 > 0) }'; then
  usage "-t \"$LIMIT\" is not a positive number of seconds"
fi
BUILD=${1:-build-test}
[ $# -gt 0 ] && shift
DOCS=("$@")
cd "$ROOT"
# The default documents as far as they exist; a document named must exist.
if [ ${#DOCS[@]} -eq 0 ]; then
  for doc in README.md docs/user-guide.md; do
    if [ -f "$doc" ]; then DOCS+=("$doc"); else echo "doc-commands: no $doc to check"; fi
  done
fi
given_build=$BUILD
BUILD=$(realpath -e -- "$BUILD" 2>/dev/null) || { echo "doc-commands: no build folder $given_build" >&2; exit 2; }
for prog in tavinp tavrun; do
  [ -x "$BUILD/$prog/$prog" ] || { echo "doc-commands: no $prog in $BUILD (build it first)" >&2; exit 2; }
done

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# The blocks of document $1: one file per block (its lines) in folder $2, and
# "line<TAB>file<TAB>skip-reason". Both names reach awk through the environment and stdin.
split_blocks() {
  OUT=$2 awk '
    BEGIN { out = ENVIRON["OUT"] }
    function close_block() { close(f); printf "%d\t%s\t%s\n", start, f, why; inblock = 0 }
    !inblock && /^```sh[ \t]*$/ { inblock = 1; n++; start = FNR + 1; f = out "/block" n; why = ""; first = 1; printf "" > f; next }
    inblock && /^```/ { close_block(); next }
    inblock {
      if (first && match($0, /^# not run by the check: */)) why = substr($0, RLENGTH + 1)
      if (first && why == "" && $0 ~ /^# not run by the check/) why = "(no reason given)"
      first = 0
      print > f
    }
    END { if (inblock) { printf "%d\t%s\tunclosed\n", start, f } }
  ' <"$1"
}

failed=0 ran=0 skipped=0 ndoc=0
for doc in "${DOCS[@]}"; do
  [ -f "$doc" ] || { echo "doc-commands: no document $doc" >&2; exit 2; }
  docpath=$(realpath -e -- "$doc")
  ndoc=$((ndoc + 1))
  scratch=$WORK/doc$ndoc
  mkdir -p "$scratch/blocks" "$scratch/repo"
  cp -r "$ROOT/examples" "$ROOT/scripts" "$scratch/repo/"
  ln -s "$BUILD" "$scratch/repo/build"
  ln -s "$BUILD" "$scratch/repo/build-test"
  # The programs on PATH through a folder of ours (a build's name may hold any character).
  mkdir -p "$scratch/bin"
  ln -s "$BUILD/tavinp/tavinp" "$BUILD/tavrun/tavrun" "$scratch/bin/"
  while IFS=$'\t' read -r line file why; do
    if [ "$why" = unclosed ]; then
      echo "doc-commands: $doc:$line: the block is not closed (\`\`\`)"; failed=$((failed + 1)); continue
    fi
    if [ -n "$why" ]; then
      echo "doc-commands: $doc:$line: skipped ($why)"; skipped=$((skipped + 1)); continue
    fi
    ran=$((ran + 1))
    state=$scratch/state
    rm -f "$state"
    # The block with the line and command of a failure written to the file named by
    # DOC_COMMANDS_STATE (line within the block); the two lines before it are the trap and set.
    {
      echo "trap 'printf \"%s\\n%s\\n\" \"\$LINENO\" \"\$BASH_COMMAND\" > \"\$DOC_COMMANDS_STATE\"' ERR"
      echo "set -eE"
      cat "$file"
    } >"$file.sh"
    rc=0
    (cd "$scratch/repo" && DOC_COMMANDS_STATE=$state PATH="$scratch/bin:$PATH" \
      timeout -- "$LIMIT" bash "$file.sh" >"$file.out" 2>&1 </dev/null) || rc=$?
    if [ "$rc" -ne 0 ]; then
      failed=$((failed + 1))
      if [ "$rc" -eq 124 ]; then
        echo "doc-commands: $doc:$line: the block took longer than $LIMIT s:"
        sed 's/^/    /' "$file"
      elif [ -s "$state" ]; then
        { read -r at; read -r cmd; } <"$state"
        echo "doc-commands: $doc:$((line + at - 3)): exit status $rc of: $cmd"
      else
        echo "doc-commands: $doc:$line: the block ended with exit status $rc"
      fi
      echo "  its output (last lines):"
      tail -n 15 "$file.out" | sed 's/^/    /'
    fi
  done < <(split_blocks "$docpath" "$scratch/blocks")
done
echo "doc-commands: $ran blocks run, $failed failed, $skipped skipped (${DOCS[*]})"
[ "$failed" -eq 0 ] || exit 1

#!/usr/bin/env bash
# Checks that the option table of docs/run-file.md (its section "Words of the option vector")
# equals the code's, pub::option_values: every word once and in order, with its name (trailing
# blanks aside) and its allowed values. The code's side is printed by option_table_tool of a test
# build (tests/libpub/physchem/tool), built here when it is missing.
# Usage: bash scripts/options-check.sh [BUILD_DIR [DOCUMENT]]   (default build-test, docs/run-file.md)
# Exits 1 with the differences when the two disagree, 2 when either side cannot be read.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C
build=${1:-build-test}
doc=${2:-docs/run-file.md}
tool="$build/tests/option_table_tool"

if [ ! -x "$tool" ]; then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "options-check: no configured build in $build (configure the test build first)" >&2
    exit 2
  fi
  cmake --build "$build" --target option_table_tool >/dev/null
fi
[ -f "$doc" ] || { echo "options-check: no document $doc" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$tool" >"$tmp/code"

# The document's table as "word<TAB>name<TAB>values", one line per word. A row may hold several
# words ("21, 22", "57 to 60") with one name each, one name for all, or the first and the last
# name ("v_inner " .. "J_outer "): a name left out there is "*". A remark in parentheses after the
# values is not part of them.
awk -F'|' '
  function trim(s) { sub(/^ +/, "", s); sub(/ +$/, "", s); return s }
  function bad(what) { printf "options-check: %s, line %d: cannot read %s: %s\n", FILENAME, FNR, what, $0 > "/dev/stderr"; exit 2 }
  /^### Words of the option vector/ { inside = 1; next }
  inside && /^### / { inside = 0 }
  !inside || !/^\| *-?[0-9]/ { next }
  {
    w = trim($2); v = trim($4)
    n = 0
    if (w ~ /^[0-9]+$/) { word[++n] = w }
    else if (w ~ /^[0-9]+ to [0-9]+$/) { split(w, r, / to /); for (j = r[1] + 0; j <= r[2] + 0; ++j) word[++n] = j }
    else if (w ~ /^[0-9]+(, [0-9]+)+$/) { m = split(w, r, /, /); for (j = 1; j <= m; ++j) word[++n] = r[j] }
    else bad("the words")
    k = 0; s = $3
    while (match(s, /"[^"]*"/)) { name[++k] = substr(s, RSTART + 1, RLENGTH - 2); s = substr(s, RSTART + RLENGTH) }
    if (k == 0) bad("the name")
    elided = $3 ~ /" *\.\. *"/
    sub(/ *\(.*\)$/, "", v)
    if (v == "") bad("the values")
    for (j = 1; j <= n; ++j) {
      if (k == n) nm = name[j]
      else if (k == 1) nm = name[1]
      else if (elided && k == 2) nm = j == 1 ? name[1] : j == n ? name[2] : "*"
      else bad("one name per word")
      sub(/ +$/, "", nm)
      printf "%s\t%s\t%s\n", word[j], nm, v
    }
  }
' "$doc" >"$tmp/doc.raw" || exit 2
if [ ! -s "$tmp/doc.raw" ]; then
  echo "options-check: no option table found in $doc (section \"Words of the option vector\")" >&2
  exit 2
fi

# A name the document leaves out stands for the code's name of that word.
awk -F'\t' -v OFS='\t' 'NR == FNR { code[$1] = $2; next } $2 == "*" && ($1 in code) { $2 = code[$1] } { print }' \
  "$tmp/code" "$tmp/doc.raw" >"$tmp/doc"

if ! diff -u --label "pub::option_values (word, name, values)" --label "$doc" "$tmp/code" "$tmp/doc" >"$tmp/diff"; then
  echo "options-check: the option table of $doc differs from pub::option_values" \
    "(lines with - are the code's, + the document's):"
  tail -n +3 "$tmp/diff" | grep '^[-+]'
  exit 1
fi
echo "options-check: the option table of $doc equals pub::option_values ($(wc -l <"$tmp/code") words)"

# The check of scripts/figures.sh: the examples' summaries (files ".../examples/<example>/figures.txt")
# first, then the documents. A document ".../examples/<example>/README.md" is read in its section
# "## What it gives", any other in the rows of its table of examples ("| `<example>` | ...").
# In those lines every "NAME NUMBER" of a name of the example's summary is a figure ("grid 100
# points" the point count), and "± NUMBER" after a figure (and its unit) its stated error.
#   awk -f scripts/figures-check.awk SUMMARY... DOCUMENT...
function abs(x) { return x < 0 ? -x : x }
# A name as a regular expression that matches it literally.
function literal(s,   out, i, c) {
  out = ""
  for (i = 1; i <= length(s); i++) { c = substr(s, i, 1); out = out (c ~ /[A-Za-z0-9_ ]/ ? c : "\\" c) }
  return out
}
# The unit of the last digit of a number as written (1.8e-9: 1E-10, 2375: 1, 0.022: 0.001).
function last_unit(t,   m, e, d, p) {
  m = t; e = 0
  if (match(t, /[eE]/)) { m = substr(t, 1, RSTART - 1); e = substr(t, RSTART + 1) + 0 }
  p = index(m, "."); d = p ? length(m) - p : 0
  return 10 ^ (e - d)
}
function fail(msg) { printf "figures: %s:%d: %s\n", FILENAME, FNR, msg; wrong++ }
# One figure: its text t of example ex and name k, with the stated error's text et ("" none).
function figure(ex, k, t, et,   v, u, tol, s, floor) {
  checked++; found[FILENAME, ex]++
  v = value[ex, k]; u = last_unit(t); s = spread[ex, k]; floor = 1e-6 * abs(v)
  if (s < floor) s = floor
  if (u < s) fail(sprintf("%s %s %s is printed to %g, finer than the spread %.2E of its value over BLAS kernels and threads", ex, k, t, u, s))
  tol = error[ex, k]; if (tol < u / 2) tol = u / 2
  if (abs(t - v) > tol + s) fail(sprintf("%s %s %s: the run gives %.6G, stated error %.2E (examples/%s/figures.txt)", ex, k, t, v, error[ex, k], ex))
  if (et == "") return
  u = last_unit(et); s = espread[ex, k]
  if (u < s) fail(sprintf("%s %s's error %s is printed to %g, finer than its spread %.2E", ex, k, et, u, s))
  if (abs(et - error[ex, k]) > u / 2 + s + 1e-300) fail(sprintf("%s %s's error %s: the run states %.3G", ex, k, et, error[ex, k]))
}
# Every figure of example ex in line l.
function scan(ex, l,   i, k, re, rest, t, et, num) {
  num = "[-+]?[0-9]+(\\.[0-9]*)?([eE][-+]?[0-9]+)?"
  for (i = 1; i <= nnames[ex]; i++) {
    k = names[ex, i]
    re = "(^|[^A-Za-z0-9_])" literal(k) " +" num
    rest = l
    while (match(rest, re)) {
      t = substr(rest, RSTART, RLENGTH); rest = substr(rest, RSTART + RLENGTH)
      sub("^(^|[^A-Za-z0-9_])?" literal(k) " +", "", t)
      et = ""
      if (match(rest, "^( [^ ,;|±]+)? ± " num)) { et = substr(rest, RSTART, RLENGTH); sub(/^.*± /, "", et) }
      figure(ex, k, t, et)
    }
  }
}
FILENAME ~ /\/figures\.txt$/ {
  if (FNR == 1) { ex = FILENAME; sub(/\/figures\.txt$/, "", ex); sub(/.*\//, "", ex); examples[++nex] = ex }
  if ($0 ~ /^#/ || NF < 5) next
  names[ex, ++nnames[ex]] = $1; value[ex, $1] = $2; error[ex, $1] = $3; spread[ex, $1] = $4; espread[ex, $1] = $5
  next
}
FNR == 1 {
  docs[++ndoc] = FILENAME; section = 0; own = ""
  if (FILENAME ~ /examples\/[^\/]+\/README\.md$/) { own = FILENAME; sub(/\/README\.md$/, "", own); sub(/.*\//, "", own) }
}
own != "" {
  if ($0 ~ /^## /) section = ($0 ~ /^## What it gives/)
  if (section) scan(own, $0)
  next
}
/^\| `[a-z0-9-]+` \|/ {
  ex = $0; sub(/^\| `/, "", ex); sub(/`.*/, "", ex)
  if (nnames[ex]) { rows[FILENAME, ex] = 1; scan(ex, $0) }
}
END {
  for (d = 1; d <= ndoc; d++) {
    own = docs[d]
    if (own ~ /examples\/[^\/]+\/README\.md$/) {
      sub(/\/README\.md$/, "", own); sub(/.*\//, "", own)
      if (nnames[own] && !found[docs[d], own]) { printf "figures: %s: no figure in a section \"## What it gives\"\n", docs[d]; wrong++ }
    } else {
      for (i = 1; i <= nex; i++)
        if ((docs[d], examples[i]) in rows && !found[docs[d], examples[i]]) { printf "figures: %s: the row of %s names no figure\n", docs[d], examples[i]; wrong++ }
    }
  }
  printf "figures: %d figures of %d documents checked, %d wrong\n", checked, ndoc, wrong
  exit wrong > 0
}

# The distance between two result tables "fort.87" of the same run made apart (another build,
# BLAS library, processor or thread count), in the integrator's own norm: per output step and
# integration variable (r(m), p(Pa), rho*v, v, G, J, T(K) and the mass fractions w_*), the root
# mean square over the grid points of (a - b) / (rtol * max(|a|, |b|) + atol). A step of the
# integrator keeps its local error below 1 in that norm; two runs whose arithmetic differs in the
# last digits take other steps and may differ by some units of it, a wrong result by far more.
#   awk -v rtol=1e-3 -v atol=1e-10 -v bound=10 -f scripts/table-distance.awk A/fort.87 B/fort.87
# Prints the largest distance with its step and variable; exit status 1 when it is above bound,
# or when the tables differ in their heading, steps or points.
function cell(line, k) { return substr(line, 17 * (k - 1) + 1, 17) + 0 }
function abs(x) { return x < 0 ? -x : x }
function fail(text) { print "table-distance: " text; bad = 1; exit 1 }
FNR == 1 {
  if (NR == 1) {
    heading = $0
    n = int((length($0) + 16) / 17)
    for (k = 1; k <= n; k++) {
      name = substr($0, 17 * (k - 1) + 1, 17)
      gsub(/^ +| +$/, "", name)
      names[k] = name
      if (name ~ /^(r\(m\)|p\(Pa\)|rho\*v|v|G|J|T\(K\))$/ || name ~ /^w_/) used[k] = 1
    }
  } else if ($0 != heading) {
    fail("the tables have different headings")
  }
  file++
  rows = 0
  next
}
{
  rows++
  if (file == 1) { line[rows] = $0; nlines = rows; next }
  if (rows > nlines) fail("the second table has more rows")
  a = line[rows]
  # A new step where the coordinate drops.
  r = cell($0, 2)
  if (rows == 1 || r < last) { close_step(); step++; time = cell($0, 1); points = 0 }
  last = r
  points++
  if (cell(a, 1) != time) fail("row " rows + 1 ": the steps differ (time " cell(a, 1) " against " time ")")
  for (k in used) {
    x = cell(a, k); y = cell($0, k)
    w = rtol * (abs(x) > abs(y) ? abs(x) : abs(y)) + atol
    sum[k] += ((x - y) / w) ^ 2
  }
}
function close_step(   k, d) {
  if (points == 0) return
  for (k in used) {
    d = sqrt(sum[k] / points)
    if (d > worst) { worst = d; worst_name = names[k]; worst_step = step; worst_time = time }
    sum[k] = 0
  }
}
END {
  if (bad) exit 1
  if (rows != nlines) { print "table-distance: the second table has fewer rows"; exit 1 }
  close_step()
  printf "table-distance: %d steps, largest distance %.3g (rtol %g, atol %g) in %s at step %d (time %g)\n", \
    step, worst, rtol, atol, worst_name, worst_step, worst_time
  if (!(worst <= bound)) { printf "table-distance: above the bound %g\n", bound; exit 1 }
}

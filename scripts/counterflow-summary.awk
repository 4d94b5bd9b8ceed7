# Strain rate, peak temperature and flame position of the last output step of a counterflow
# result table "fort.87" (cells of 17 characters; a new step starts where the coordinate drops).
# The strain rate on the air side is a = sqrt(-J/rho) at the last grid point (potential flow).
# The stagnation plane is where v turns from the inner nozzle's sign to the outer's: the zero of
# the cubic through the four points around the sign change, as the solver's grid-error estimate
# places it ("fort.88").
#   awk -f scripts/counterflow-summary.awk fort.87
function cell(line, k) { return substr(line, 17 * (k - 1) + 1, 17) + 0 }
# The cubic through the points q..q+3 of x[], y[] at t.
function cubic(x, y, q, t,   i, k, w, sum) {
  sum = 0
  for (i = q; i < q + 4; i++) {
    w = y[i]
    for (k = q; k < q + 4; k++) if (k != i) w *= (t - x[k]) / (x[i] - x[k])
    sum += w
  }
  return sum
}
# Where the cubic through the four points around [x[j], x[j+1]] (of points 1..n) meets zero in that
# interval, by bisection.
function zero_between(x, y, j, n,   q, lo, hi, flo, mid, it) {
  q = j > 1 ? j - 1 : 1
  if (q > n - 3) q = n - 3
  lo = x[j]; hi = x[j + 1]; flo = cubic(x, y, q, lo)
  for (it = 0; it < 100 && hi - lo > 1e-15 * (hi < 0 ? -hi : hi); it++) {
    mid = 0.5 * (lo + hi)
    if ((cubic(x, y, q, mid) > 0) == (flo > 0)) lo = mid; else hi = mid
  }
  return 0.5 * (lo + hi)
}
NR == 1 {
  n = int((length($0) + 16) / 17)
  for (k = 1; k <= n; k++) {
    name = substr($0, 17 * (k - 1) + 1, 17)
    gsub(/^ +| +$/, "", name)
    col[name] = k
  }
  next
}
{
  r = cell($0, col["r(m)"])
  if (NR == 2 || r < last) { points = 0; tmax = 0; time = cell($0, col["Time (s)"]) }
  last = r
  points++
  rr[points] = r
  vv[points] = cell($0, col["v(m/s)"])
  t = cell($0, col["T(K)"])
  if (t > tmax) { tmax = t; rmax = r }
  j = cell($0, col["J"])
  rho = cell($0, col["rho (kg/m3)"])
}
END {
  if (points == 0) exit
  stagnation = ""
  for (k = 1; k < points && points >= 4; k++)
    if (vv[k] > 0 && vv[k + 1] <= 0) { stagnation = zero_between(rr, vv, k, points); break }
  strain = j < 0 && rho > 0 ? sqrt(-j / rho) : 0
  printf "strain rate %.1f 1/s (J %.4g Pa/m2), peak temperature %.1f K at %.2f mm", strain, j, tmax, 1000 * rmax
  if (stagnation != "") printf ", stagnation plane at %.4f mm", 1000 * stagnation
  printf ", %d grid points (time %.4g s)\n", points, time
}

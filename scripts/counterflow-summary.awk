# Strain rate, peak temperature and flame position of the last output step of a counterflow
# result table "fort.87" (cells of 17 characters; a new step starts where the coordinate drops).
# The strain rate on the air side is a = sqrt(-J/rho) at the last grid point (potential flow).
#   awk -f scripts/counterflow-summary.awk fort.87
function cell(line, k) { return substr(line, 17 * (k - 1) + 1, 17) + 0 }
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
  if (NR == 2 || r < last) { points = 0; tmax = 0; stagnation = ""; time = cell($0, col["Time (s)"]) }
  v = cell($0, col["v(m/s)"])
  if (points > 0 && vlast > 0 && v <= 0 && stagnation == "") stagnation = last - vlast * (r - last) / (v - vlast)
  last = r
  vlast = v
  points++
  t = cell($0, col["T(K)"])
  if (t > tmax) { tmax = t; rmax = r }
  j = cell($0, col["J"])
  rho = cell($0, col["rho (kg/m3)"])
}
END {
  if (points == 0) exit
  strain = j < 0 && rho > 0 ? sqrt(-j / rho) : 0
  printf "strain rate %.1f 1/s (J %.4g Pa/m2), peak temperature %.1f K at %.2f mm", strain, j, tmax, 1000 * rmax
  if (stagnation != "") printf ", stagnation plane at %.2f mm", 1000 * stagnation
  printf ", %d grid points (time %.4g s)\n", points, time
}

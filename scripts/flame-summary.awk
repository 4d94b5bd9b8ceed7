# Burning velocity, peak temperature and grid size of the last output step of a result table
# "fort.87" (cells of 17 characters; a new step starts where the coordinate drops).
#   awk -f scripts/flame-summary.awk fort.87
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
  if (NR == 2 || r < last) { points = 0; tmax = 0; time = cell($0, col["Time (s)"]) }
  last = r
  points++
  if (points == 1 && ("rho*v" in col)) { flux = cell($0, col["rho*v"]); rho = cell($0, col["rho (kg/m3)"]) }
  t = cell($0, col["T(K)"])
  if (t > tmax) tmax = t
}
END {
  if (rho > 0) printf "burning velocity %.4f m/s, peak temperature %.1f K, %d grid points (time %.4g s)\n", flux / rho, tmax, points, time
  else if (points > 0) printf "peak temperature %.1f K, %d grid points (time %.4g s)\n", tmax, points, time
}

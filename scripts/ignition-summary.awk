# Ignition delay of a result table "fort.87": the time of the largest rise of the temperature
# of the first grid point between two outputs (dT/dt at the midpoint of the two output times),
# with the temperatures before and after.
#   awk -f scripts/ignition-summary.awk fort.87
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
  # A new output starts where the coordinate drops; its first row is the first grid point.
  # Outputs at the time of the one before (the start, the end) replace it.
  if (NR == 2 || r < last) {
    t = cell($0, col["Time (s)"])
    if (m == 0 || t != time[m]) m++
    time[m] = t
    temp[m] = cell($0, col["T(K)"])
  }
  last = r
}
END {
  best = -1
  for (i = 1; i < m; i++) {
    if (time[i + 1] <= time[i]) continue
    rate = (temp[i + 1] - temp[i]) / (time[i + 1] - time[i])
    if (rate > best) { best = rate; at = 0.5 * (time[i] + time[i + 1]) }
  }
  if (best > 0)
    printf "ignition delay %.4f ms (largest dT/dt %.3g K/s), temperature %.1f K at the start, %.1f K at the end (%d output times)\n", 1e3 * at, best, temp[1], temp[m], m
  else
    printf "no temperature rise in %d outputs\n", m
}

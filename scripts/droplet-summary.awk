# Burning of a droplet from its result tables: the droplet history "fort.77" and the result table
# "fort.87" (cells of 17 characters; one step per output, droplet rows first).
#   awk -f scripts/droplet-summary.awk fort.77 fort.87
# Prints per output the time, the square of the diameter, the peak gas temperature and the mass
# flow leaving the surface on the gas side; then the burning-rate constant K = -d(d^2)/dt fitted
# over the outputs with a flame (peak temperature above TFLAME K) from SKIP seconds on, and the
# mass balance from SKIP seconds to the last output with a droplet: the liquid mass lost against
# the mass that left the surface on the gas side (trapezoidal rule over the outputs).
#   -v TFLAME=1500 -v SKIP=0.02
function cell(line, k) { return substr(line, 17 * (k - 1) + 1, 17) + 0 }
BEGIN {
  if (TFLAME == "") TFLAME = 1500
  if (SKIP == "") SKIP = 0.02
  fourpi = 12.5663708
}
# Droplet history: time, R_DROP, M_DROP, M_FLOW, ... (one line per output, a heading first).
FNR == NR {
  if (FNR > 1) { mdrop[$1] = $3 }
  next
}
FNR == 1 {
  n = int((length($0) + 16) / 17)
  for (k = 1; k <= n; k++) {
    name = substr($0, 17 * (k - 1) + 1, 17)
    gsub(/^ +| +$/, "", name)
    col[name] = k
  }
  next
}
{
  second = cell($0, 2)
  if (FNR == 2 || second < last) {
    steps++
    time[steps] = cell($0, 1); radius[steps] = 0; tmax[steps] = 0; gas[steps] = 0
  }
  last = second
  # Droplet rows hold a radius in the pressure column; gas rows the pressure.
  if (cell($0, col["p(Pa)"]) < 1.0) {
    radius[steps] = cell($0, col["p(Pa)"])
    next
  }
  gas[steps]++
  if (gas[steps] == 1) flow[steps] = fourpi * cell($0, col["rho*v"])
  t = cell($0, col["T(K)"])
  if (t > tmax[steps]) tmax[steps] = t
}
END {
  printf "%12s %12s %9s %12s\n", "t (s)", "d^2 (mm^2)", "Tmax (K)", "mflow (kg/s)"
  for (s = 1; s <= steps; s++) {
    if (s > 1 && time[s] == time[s - 1]) continue
    d2 = radius[s] > 0 ? 4.0e6 * radius[s] * radius[s] : 0
    printf "%12.4e %12.5f %9.1f %12.4e\n", time[s], d2, tmax[s], (radius[s] > 0 ? flow[s] : 0)
    if (radius[s] > 0 && tmax[s] > TFLAME && time[s] >= SKIP) {
      nf++; sx += time[s]; sy += d2; sxx += time[s] * time[s]; sxy += time[s] * d2
    }
    if (radius[s] > 0 && time[s] >= SKIP) {
      if (ends > 0) lost += 0.5 * (flow[s] + flow[ends]) * (time[s] - time[ends])
      if (ends == 0) first = s
      ends = s
    }
  }
  if (nf >= 2) {
    slope = (nf * sxy - sx * sy) / (nf * sxx - sx * sx)
    printf "burning-rate constant K = %.3f mm^2/s (fit over %d outputs with a flame, t >= %g s)\n", -slope, nf, SKIP
  }
  if (ends > first) {
    m0 = mdrop[sprintf("%.5E", time[first])]
    m1 = mdrop[sprintf("%.5E", time[ends])]
    printf "liquid mass lost %.5e kg, mass through the surface %.5e kg (t = %g to %g s)\n", m0 - m1, lost, time[first], time[ends]
    if (m0 - m1 > 0) printf "relative difference %.2e\n", (lost - (m0 - m1)) / (m0 - m1)
  }
}

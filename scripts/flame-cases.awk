# Keyword file of a free flame built from a flame example's INP (standard input): the unburnt
# mixture at equivalence ratio phi, pressure p (bar) and temperature tu (K) on the left, its
# complete-combustion products on the right as the start profile's burnt side (temperature from
# the enthalpy balance with the NASA polynomials of the file named by thermo, less an allowance
# for dissociation), a first guess of the mass flux and an end time raised as the guessed burning
# velocity falls below the example's; the rest as the example (its domain and start profile). The
# fuel is that of the example (H2 or CH4).
#   awk -v phi=1 -v p=10 -v tu=298 -v thermo=THERMO -f scripts/flame-cases.awk INP
function field(key, value) { return sprintf("%-4s%11s", key, value) }
function state(key, value) { return sprintf("%-8s%11s", key, value) }
function num(v) { return sprintf("%.6f", v) }
# Enthalpy (J/mol) of species s at temperature t from its NASA polynomial.
function h(s, t,   o) {
  o = t > tmid[s] ? 0 : 7
  return 8.314462618 * (a[s, o + 1] * t + a[s, o + 2] * t^2 / 2 + a[s, o + 3] * t^3 / 3 + a[s, o + 4] * t^4 / 4 + a[s, o + 5] * t^5 / 5 + a[s, o + 6])
}
function mixh(n, sp, x, t,   k, sum) { sum = 0; for (k = 1; k <= n; k++) sum += x[sp[k]] * h(sp[k], t); return sum }
# Piecewise linear in phi through the pairs of list "phi:value ...".
function interp(list, f,   n, i, q, p0, v0, p1, v1) {
  n = split(list, q, " ")
  split(q[1], lo, ":"); if (f <= lo[1]) return lo[2]
  for (i = 2; i <= n; i++) {
    split(q[i - 1], lo, ":"); split(q[i], hi, ":")
    if (f <= hi[1]) return lo[2] + (hi[2] - lo[2]) * (f - lo[1]) / (hi[1] - lo[1])
  }
  return hi[2]
}
BEGIN {
  # The NASA polynomials: name line, then three lines of 5, 5 and 4 coefficients.
  while ((getline line < thermo) > 0) {
    if (substr(line, 80, 1) == "1") { name = substr(line, 1, 18); gsub(/ .*/, "", name); tmid[name] = substr(line, 66, 10) + 0; k = 0; continue }
    c = substr(line, 80, 1)
    if (c == "2" || c == "3" || c == "4") {
      for (j = 0; j < 5 && !(c == "4" && j == 4); j++) a[name, ++k] = substr(line, 15 * j + 1, 15) + 0
    }
  }
  mw["H2"] = 2.016; mw["O2"] = 31.999; mw["N2"] = 28.014; mw["CH4"] = 16.043
}
# The example's fuel from its left boundary.
/^Left boundary/ { side = "left" }
/^Right boundary/ { side = "right" }
side == "left" && ($1 == "H2" || $1 == "CH4") { fuel = $1 }
{ lines[++nl] = $0 }
END {
  if (fuel == "H2") {
    nr = 3; rs[1] = "H2"; rs[2] = "O2"; rs[3] = "N2"; r["H2"] = 2 * phi; r["O2"] = 1; r["N2"] = 3.76
    if (phi <= 1) { np = 3; ps[1] = "H2O"; ps[2] = "O2"; ps[3] = "N2"; x["H2O"] = 2 * phi; x["O2"] = 1 - phi; x["N2"] = 3.76 }
    else { np = 3; ps[1] = "H2O"; ps[2] = "H2"; ps[3] = "N2"; x["H2O"] = 2; x["H2"] = 2 * phi - 2; x["N2"] = 3.76 }
    s0 = interp("0.5:0.55 1:2.15 2:2.8", phi) * (tu / 298)^1.6 * p^-0.2; sex = 2.15
  } else {
    nr = 3; rs[1] = "CH4"; rs[2] = "O2"; rs[3] = "N2"; r["CH4"] = phi; r["O2"] = 2; r["N2"] = 7.52
    np = 4; ps[1] = "CO2"; ps[2] = "H2O"; ps[3] = "N2"; x["H2O"] = 2 * phi; x["N2"] = 7.52
    if (phi <= 1) { ps[4] = "O2"; x["CO2"] = phi; x["O2"] = 2 - 2 * phi }
    else { ps[4] = "CO"; x["CO2"] = 4 - 3 * phi; x["CO"] = 4 * phi - 4 }
    s0 = interp("0.7:0.19 1:0.37 1.3:0.22", phi) * (tu / 298)^1.8 * p^-0.45; sex = 0.37
  }
  # Adiabatic temperature of complete combustion by bisection.
  hr = mixh(nr, rs, r, tu); tlo = tu; thi = 3500
  for (it = 0; it < 60; it++) { mid = (tlo + thi) / 2; if (mixh(np, ps, x, mid) > hr) thi = mid; else tlo = mid }
  tb = mid - 0.3 * (mid > 1900 ? mid - 1900 : 0)
  xt = 0; for (k = 1; k <= np; k++) xt += x[ps[k]]
  rt = 0; m = 0; for (k = 1; k <= nr; k++) { rt += r[rs[k]]; m += r[rs[k]] * mw[rs[k]] }
  rho = p * 1e5 * (m / rt) * 1e-3 / (8.314462618 * tu)
  side = ""
  for (i = 1; i <= nl; i++) {
    line = lines[i]; split(line, f, " ")
    if (line ~ /^Left boundary/) side = "left"
    else if (line ~ /^Right boundary/) side = "right"
    else if (line ~ /^END/ && side == "right") {
      for (k = 1; k <= np; k++) print state(ps[k], num(x[ps[k]] / xt))
      side = ""
    } else if (line ~ /^END/) side = ""
    if (side != "" && f[1] == "P") { print state("P", num(p)); continue }
    if (side == "left" && f[1] == "T") { print state("T", sprintf("%.1f", tu)); continue }
    if (side == "right" && f[1] == "T") { print state("T", sprintf("%.1f", tb)); continue }
    if (side == "left" && (f[1] in r)) { print state(f[1], num(r[f[1]])); continue }
    if (f[1] == "TE" && s0 < sex) { print field("TE", sprintf("%.3E", f[2] * sex / s0)); continue }
    if (side == "left" && f[1] == "v") { print state("v", sprintf("%.4f", rho * s0)); continue }
    if (side == "right" && f[1] != "P" && f[1] != "T" && line !~ /^Right/) continue
    print line
  }
}

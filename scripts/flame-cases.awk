# Keyword file of a free flame or a counterflow flame for scripts/make-case.sh (usable alone).
#
# Free flame (kind=flame, the default), built from a flame example's INP (the input): the unburnt
# mixture of the fuel with air (O2 + 3.76 N2) at equivalence ratio phi, pressure p (bar) and
# temperature tu (K) on the left, its complete-combustion products on the right as the start
# profile's burnt side (temperature from the enthalpy balance with the NASA polynomials of the
# file named by thermo, less an allowance for dissociation), a first guess of the mass flux and an
# end time raised as the guessed burning velocity falls below the example's; the rest as the
# example (its domain, start profile and options).
#   awk -v phi=1 -v p=10 -v tu=298 -v thermo=THERMO -f scripts/flame-cases.awk INP
# Optional: fuel (default the example's, H2 or CH4; else any species of thermo made of C, H, O and
# N atoms, its stoichiometry from the element counts there). A mixture with less than 0.1 % of
# fuel or of oxygen holds no flame and is refused.
#
# Counterflow (kind=counterflow): a planar counterflow diffusion flame (fuel stream from the inner
# nozzle, J given on the outer side, nozzles 2 cm apart, as examples/h2-counterflow) with the
# settings of a converged counterflow (Convec 2, ReGrid 4, GridKeep 2) and an ignition source; the
# input only gives the species list.
#   awk -v kind=counterflow -v fuelstream=H2:0.5,N2:0.5 -v oxstream=O2:0.21,N2:0.79 -v strain=200 \
#       -v p=1.01325 -v tu=300 -v thermo=THERMO -f scripts/flame-cases.awk INP
# strain is the strain rate on the oxidizer side (1/s), tu the temperature of both streams. The
# fuel stream must hold a fuel (a species of C, H, O and N atoms that needs oxygen to burn), the
# oxidizer stream oxygen.
#
# Both: mec and molnew (the species are checked against them), species=1 (the species list from
# mec instead of the input's: every name of its reaction cards but the third bodies M, M', M*,
# M(1) ...), ng, accu (the conditions NG and ACCU), tell=1 (the estimates also on stderr), prog
# (the name before the messages). The names of files may come from the environment instead
# (FLAME_CASES_THERMO, FLAME_CASES_MEC, FLAME_CASES_MOLNEW: taken as they are, where -v would read
# a backslash as an escape), the input from a file operand or stdin. Species names are matched
# without regard to case, as the preprocessor matches them, and written as the species list spells
# them. Each estimate is a comment line (****) at the top. Numbers are written so that their field
# holds them (ten columns); the ranges of the values are the preprocessor's to judge. A data base
# it cannot read, a species it lacks, a value that is not a positive number or a case without fuel
# or oxidizer: a message, exit status 2.


# Keys in columns 1-4 (conditions) or 1-8 (boundary states), values right-aligned in the ten
# columns the preprocessor reads (6-15 and 10-19).
function field(key, value) { return sprintf("%-4s%11s", key, value) }
function state(key, value) { return sprintf("%-8s%11s", key, value) }
# A value with six decimals where ten columns hold them and it keeps three digits; else in E form.
function num(v,   s) {
  s = sprintf("%.6f", v)
  if (v == 0 || (length(s) <= 10 && (v >= 1e-3 || v <= -1e-3))) return s
  return fnum(v)
}

# The end of the maker with a message; END blocks test `refused` first.
function refuse(msg) {
  printf "%s: %s\n", (prog == "" ? "flame-cases" : prog), msg > "/dev/stderr"
  refused = 1
  exit 2
}

# An estimated value: a comment line of the keyword file and, with tell=1, a line on stderr.
function note(msg) {
  notes[++nnotes] = "**** " msg
  if (tell) printf "%s: %s\n", (prog == "" ? "flame-cases" : prog), msg > "/dev/stderr"
}

# The NASA polynomials of file: name line (the name in columns 1-8, tmid in columns 66-75,
# elements in 25-44), then three lines of 5, 5 and 4 coefficients. Fills, by the name in capitals,
# tmid[], a[s, 1..14], elem[s, E], known[s] (the name as spelled there).
function read_thermo(file,   line, rc, name, c, k, j, e, n, count) {
  if (file == "") refuse("no thermo data base given")
  count = 0
  while ((rc = getline line < file) > 0) {
    if (substr(line, 80, 1) == "1") {
      name = substr(line, 1, 8); sub(/ +$/, "", name); known[toupper(name)] = name; name = toupper(name)
      tmid[name] = substr(line, 66, 10) + 0; k = 0; count++
      for (j = 0; j < 4; j++) {
        e = substr(line, 25 + 5 * j, 2); gsub(/ /, "", e); n = substr(line, 27 + 5 * j, 3) + 0
        if (e != "" && n != 0) elem[name, toupper(e)] = n
      }
      continue
    }
    c = substr(line, 80, 1)
    if (c == "2" || c == "3" || c == "4") {
      for (j = 0; j < 5 && !(c == "4" && j == 4); j++) a[name, ++k] = substr(line, 15 * j + 1, 15) + 0
    }
  }
  if (rc < 0) refuse("cannot read the thermo data base " file)
  close(file)
  if (count == 0) refuse("the thermo data base " file " holds no NASA polynomials")
}

# A third body of the mechanism cards (M, M' to M', M* to M*******, M(1) to M(12)), any case.
function third_body(s) {
  s = toupper(s)
  return s == "M" || s ~ /^M('+|\*+)$/ || s ~ /^M\(([1-9]|1[012])\)$/
}
# The species of the reaction cards of mechanism file (the block from the line beginning "MECH" to
# its "END " or "000 " card), in the order of their first appearance: mspec[1..nmspec] as spelled
# there, inmech[S] by the name in capitals. A card holds five names of eight columns (1-8, 10-17,
# 19-26, 28-35, 37-44); the third bodies, the comment lines ("****", "----"), the continuation lines
# ("#", "$", "@") and the marker cards ("STIC", "MAXI": the next two lines are cards) hold none.
function read_mech(file,   line, rc, on, i, s, head) {
  on = 0; nmspec = 0
  while ((rc = getline line < file) > 0) {
    head = substr(line, 1, 4)
    if (head == "****" || head == "----") continue
    if (!on) { if (head == "MECH") on = 1; continue }
    if (head == "END " || head == "END" || head == "000 ") break
    if (head == "STIC" || head == "MAXI" || line ~ /^[#$@]/) continue
    for (i = 0; i < 5; i++) {
      s = substr(line, 9 * i + 1, 8); gsub(/ /, "", s)
      if (s == "" || third_body(s)) continue
      if (!(toupper(s) in inmech)) { inmech[toupper(s)] = s; mspec[++nmspec] = s }
    }
  }
  if (rc < 0) refuse("cannot read the mechanism " file)
  close(file)
  if (nmspec == 0) refuse("the mechanism " file " holds no reactions")
}

# Every species of the mechanism has its NASA polynomials and (when read) its transport data.
function mech_in_data(   k) {
  for (k = 1; k <= nmspec; k++) {
    if (!(toupper(mspec[k]) in known)) refuse("species " mspec[k] " of the mechanism " mec " is not in the thermo data base " thermo)
    if (molnew != "" && !(toupper(mspec[k]) in intrans)) refuse("species " mspec[k] " of the mechanism " mec " is not in the transport data base " molnew)
  }
}

# The species of transport file (first word of each data line): intrans[s].
function read_transport(file,   line, rc, w) {
  while ((rc = getline line < file) > 0) {
    split(line, w, " ")
    if (w[1] != "" && w[1] != "-" && w[1] !~ /:$/) intrans[toupper(w[1])] = 1
  }
  if (rc < 0) refuse("cannot read the transport data base " file)
  close(file)
}

# The species list of the input (block "GAS PHASE SPECIES"): tspec[1..ntspec], tlisted[S].
function read_species_list(   i, on, n, k, w) {
  on = 0; ntspec = 0
  for (i = 1; i <= nl; i++) {
    if (lines[i] ~ /^GAS PHASE SPECIES/) { on = 1; continue }
    if (on && lines[i] ~ /^END/) break
    if (on) { n = split(lines[i], w, " "); for (k = 1; k <= n; k++) { tspec[++ntspec] = w[k]; tlisted[toupper(w[k])] = w[k] } }
  }
}

# Species s checked against the data bases read (thermo always, mechanism and transport if read).
function need(s, why,   u) {
  u = toupper(s)
  if (!(u in known)) refuse("species " s " (" why ") is not in the thermo data base " thermo)
  if (mec != "" && !(u in inmech) && !inert(u)) refuse("species " s " (" why ") is not in the mechanism " mec)
  if (molnew != "" && !(u in intrans)) refuse("species " s " (" why ") is not in the transport data base " molnew)
}
function inert(s) { s = toupper(s); return s == "N2" || s == "AR" || s == "HE" }
# The spelling of species s in the keyword file: the species list's (the mechanism's with species=1,
# else the input's), else the thermo data base's.
function spell(s,   u) {
  u = toupper(s)
  if (species && (u in inmech)) return inmech[u]
  if (!species && (u in tlisted)) return tlisted[u]
  return (u in known) ? known[u] : s
}

# Enthalpy (J/mol) of species s at temperature t from its NASA polynomial.
function h(s, t,   o) {
  s = toupper(s); o = t > tmid[s] ? 0 : 7
  return 8.314462618 * (a[s, o + 1] * t + a[s, o + 2] * t^2 / 2 + a[s, o + 3] * t^3 / 3 + a[s, o + 4] * t^4 / 4 + a[s, o + 5] * t^5 / 5 + a[s, o + 6])
}
function mixh(n, sp, x, t,   k, sum) { sum = 0; for (k = 1; k <= n; k++) sum += x[sp[k]] * h(sp[k], t); return sum }

# Molar mass (g/mol) of species s: the fixed values of the flame makers, else from its elements.
function molar(s,   e, m, found) {
  s = toupper(s)
  if (s in mw) return mw[s]
  m = 0; found = 0
  for (e in aw) if ((s, e) in elem) { m += elem[s, e] * aw[e]; found = 1 }
  if (!found) refuse("species " s " has no element counts in the thermo data base " thermo)
  return m
}
function init_masses() {
  mw["H2"] = 2.016; mw["O2"] = 31.999; mw["N2"] = 28.014; mw["CH4"] = 16.043
  aw["C"] = 12.011; aw["H"] = 1.008; aw["O"] = 15.999; aw["N"] = 14.007; aw["AR"] = 39.948; aw["HE"] = 4.0026
}

# A stream "A:0.5,B:0.5" into sp[1..n], x[name] (mole fractions, normalized); returns n.
function stream(text, sp, x, what,   n, i, q, kv, sum) {
  n = split(text, q, ",")
  sum = 0
  for (i = 1; i <= n; i++) {
    if (split(q[i], kv, ":") != 2 || kv[1] == "" || kv[2] !~ /^([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?$/ || kv[2] + 0 <= 0)
      refuse(what " stream \"" text "\": \"" q[i] "\" is not SPECIES:MOLE-FRACTION with a positive fraction")
    if (kv[2] + 0 > 1.7e308) refuse(what " stream \"" text "\": the fraction of " kv[1] " is not a finite number")
    if (toupper(kv[1]) in seen) refuse(what " stream \"" text "\" names " kv[1] " twice")
    seen[toupper(kv[1])] = 1
    sp[i] = kv[1]; x[kv[1]] = kv[2] + 0; sum += kv[2]
  }
  if (n == 0) refuse(what " stream is empty")
  delete seen
  if (sum < 0.999 || sum > 1.001) note(sprintf("%s stream: mole fractions summing to %g scaled to 1", what, sum))
  for (i = 1; i <= n; i++) x[sp[i]] /= sum
  return n
}

# Mean molar mass (g/mol) of the n species sp[] at mole fractions x[].
function mean_molar(n, sp, x,   k, m) { m = 0; for (k = 1; k <= n; k++) m += x[sp[k]] * molar(sp[k]); return m }

# The species block of a keyword file from list l[1..n], seven names of nine columns a line.
function species_block(n, l,   i, s) {
  s = "GAS PHASE SPECIES\n"
  for (i = 1; i <= n; i++) s = s sprintf("%-9s", l[i]) ((i % 7 == 0 || i == n) ? "\n" : "")
  return s "END"
}

# Piecewise linear in phi through the pairs of list "phi:value ...".
function interp(list, f,   n, i, q, lo, hi) {
  n = split(list, q, " ")
  split(q[1], lo, ":"); if (f <= lo[1]) return lo[2]
  for (i = 2; i <= n; i++) {
    split(q[i - 1], lo, ":"); split(q[i], hi, ":")
    if (f <= hi[1]) return lo[2] + (hi[2] - lo[2]) * (f - lo[1]) / (hi[1] - lo[1])
  }
  return hi[2]
}
function positive(name, v) {
  if (v !~ /^([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?$/ || v + 0 <= 0) refuse(name " = \"" v "\" is not a positive number")
  if (v + 0 > 1.7e308) refuse(name " = \"" v "\" is not a finite number")
}
# A number as a field of the keyword file takes it (at most ten characters).
function fnum(v,   d, s) {
  for (d = 4; d >= 1; d--) { s = sprintf("%." d "E", v); if (length(s) <= 10) return s }
  return s
}
# A temperature with one decimal, a mass flux with four, each in E form where ten columns or the
# digits do not hold it.
function temp(v,   s) { s = sprintf("%.1f", v); return length(s) <= 10 ? s : fnum(v) }
function flux(v,   s) { s = sprintf("%.4f", v); return length(s) <= 10 && v >= 0.01 ? s : fnum(v) }
function density(n, sp, x, pb, t) { return pb * 1e5 * mean_molar(n, sp, x) * 1e-3 / (8.314462618 * t) }
# The names of files from the environment where -v gave none.
function files_from_environment() {
  if (thermo == "") thermo = ENVIRON["FLAME_CASES_THERMO"]
  if (mec == "") mec = ENVIRON["FLAME_CASES_MEC"]
  if (molnew == "") molnew = ENVIRON["FLAME_CASES_MOLNEW"]
}
function whole(name, v) {
  if (v !~ /^[0-9]+$/) refuse(name " = \"" v "\" is not a whole number")
}
# The conditions written as given, in a field that holds them.
function count_field(v) { return length(v ".") <= 10 ? v "." : fnum(v + 0) }
function flame_checks() {
  positive("the equivalence ratio phi", phi); positive("the pressure p (bar)", p); positive("the unburnt temperature tu (K)", tu)
  if (ng != "") whole("the point count NG", ng)
  if (accu != "") positive("the asked grid error ACCU", accu)
  read_thermo(thermo)
  if (mec != "") read_mech(mec)
  if (molnew != "") read_transport(molnew)
  if (mec != "") mech_in_data()
  init_masses()
}
function counterflow_estimates() {
  positive("the strain rate a (1/s)", strain); positive("the pressure p (bar)", p); positive("the temperature tu (K)", tu)
  if (ng == "") ng = 100
  whole("the point count NG", ng)
  if (accu != "") positive("the asked grid error ACCU", accu)
  read_thermo(thermo)
  if (mec != "") read_mech(mec)
  if (molnew != "") read_transport(molnew)
  if (mec != "") mech_in_data()
  init_masses()
  nf = stream(fuelstream, fs, fx, "fuel"); no = stream(oxstream, os, ox, "oxidizer")
  for (k = 1; k <= nf; k++) need(fs[k], "fuel stream")
  for (k = 1; k <= no; k++) need(os[k], "oxidizer stream")
  # A fuel burns: the fuel stream holds a species of C, H, O and N atoms that needs oxygen; the
  # oxidizer stream holds oxygen.
  fuels = 0; for (k = 1; k <= nf; k++) if (burns(fs[k])) fuels = 1
  if (!fuels) refuse("the fuel stream \"" fuelstream "\" holds no fuel (a species of C, H, O and N atoms that needs oxygen to burn)")
  oxygen = 0; for (k = 1; k <= no; k++) if (toupper(os[k]) == "O2") oxygen = 1
  if (!oxygen) refuse("the oxidizer stream \"" oxstream "\" holds no O2")
  carbon = 0; for (k = 1; k <= nf; k++) if ((toupper(fs[k]), "C") in elem) carbon = 1
  # The example's streams (H2/N2 50/50 against air, 300 K, 1 atm) and its v at 200 1/s.
  ef[1] = "H2"; ef[2] = "N2"; efx["H2"] = 0.5; efx["N2"] = 0.5
  ea[1] = "O2"; ea[2] = "N2"; eax["O2"] = 0.21; eax["N2"] = 0.79
  rf = density(nf, fs, fx, p, tu); ra = density(no, os, ox, p, tu)
  rf0 = density(2, ef, efx, 1.01325, 300); ra0 = density(2, ea, eax, 1.01325, 300)
  J = -ra * strain * strain
  v = 3.044 * (strain / 200) * sqrt(rf * ra / (rf0 * ra0))
  if (carbon) { se = 4.0E4 * (strain > 100 ? strain / 100 : 1); st = 2.0E-3 } else { se = (strain > 500 ? 3.0E4 : 1.0E4); st = 1.0E-3 }
  te = 2 / strain; if (te < 4 * st) te = 4 * st
  note(sprintf("Counterflow diffusion flame: fuel %s against %s, %s bar, %s K, nozzles 2 cm apart.", fuelstream, oxstream, p, tu))
  note(sprintf("Left boundary: the fuel with its mass flux v; right boundary: the oxidizer with PHI = J."))
  note(sprintf("Estimated J = -rho_ox a^2 = %s Pa/m2: oxidizer density %.4f kg/m3, strain rate %s 1/s.", fnum(J), ra, strain))
  note(sprintf("Estimated v = %s kg/(m2 s): the example's 3.044 at 200 1/s times a/200 and the root of the", fnum(v)))
  note(sprintf("two streams' densities over the example's (%.4f, %.4f over %.4f, %.4f kg/m3).", rf, ra, rf0, ra0))
  note(sprintf("Ignition source (Source 6): SE = %s J/m2 over ST = %s s (%s fuel, at this strain rate).", fnum(se), fnum(st), carbon ? "carbon" : "hydrogen"))
  note(sprintf("End time TE = %s s: two flow times 2/a, at least four source times.", fnum(te)))
  note("Settings of a converged counterflow: Convec 2, ReGrid 4, GridKeep 2.")
}
# Whether species s is a fuel: made of C, H, O and N atoms only, needing oxygen to burn.
function burns(s,   u, k, ke) {
  u = toupper(s)
  for (k in elem) { split(k, ke, SUBSEP); if (ke[1] == u && ke[2] !~ /^(C|H|O|N)$/) return 0 }
  return atoms(u, "C") + atoms(u, "H") / 4 - atoms(u, "O") / 2 > 0
}
# The atoms of element e in species s (capitals), without making an entry of elem.
function atoms(s, e) { return ((s, e) in elem) ? elem[s, e] + 0 : 0 }
BEGIN {
  files_from_environment()
  if (kind == "") kind = "flame"
  if (kind != "flame" && kind != "counterflow") refuse("kind \"" kind "\" is not flame or counterflow")
  if (kind == "flame") flame_checks(); else counterflow_estimates()
}
# The example's fuel from its left boundary.
/^Left boundary/ { side = "left" }
/^Right boundary/ { side = "right" }
side == "left" && (toupper($1) == "H2" || toupper($1) == "CH4") { exfuel = $1 }
{ lines[++nl] = $0 }
END {
  if (refused) exit 2
  if (kind == "flame") flame_file(); else counterflow_file()
}
# The free flame: the example's lines with the case's mixture, burnt side, v, P, NG, TE, ACCU.
function flame_file(   k, ke, i, f, line, fu, total) {
  if (fuel == "") fuel = exfuel
  if (fuel == "") refuse("the example's left boundary holds neither H2 nor CH4, and no fuel is given")
  if (!species) read_species_list()
  # The fuel's atoms and its oxygen need per mole (complete combustion to CO2, H2O and N2).
  fu = toupper(fuel)
  if (!(fu in known)) refuse("species " fuel " (the fuel) is not in the thermo data base " thermo)
  for (k in elem) { split(k, ke, SUBSEP); if (ke[1] == fu && ke[2] !~ /^(C|H|O|N)$/) refuse("the fuel " fuel " holds " ke[2] " atoms (only C, H, O and N are burnt)") }
  nc = atoms(fu, "C"); nh = atoms(fu, "H"); no = atoms(fu, "O"); nn = atoms(fu, "N")
  so2 = nc + nh / 4 - no / 2
  if (so2 <= 0) refuse("the fuel " fuel " needs no oxygen to burn (C" nc " H" nh " O" no ")")
  need(fuel, "the fuel"); need("O2", "air"); need("N2", "air"); need("H2O", "product")
  if (nc > 0) need("CO2", "product")
  # Every name as the species list spells it.
  fuel = spell(fuel); O2 = spell("O2"); N2 = spell("N2"); H2O = spell("H2O"); CO2 = spell("CO2"); CO = spell("CO"); H2 = spell("H2")
  # Amounts per mole of O2 where the fuel needs less than one mole of it (H2 + O2 + 3.76 N2), per
  # mole of fuel otherwise (CH4 + 2 O2 + 7.52 N2).
  sc = so2 < 1 ? 1 / so2 : 1
  nr = 3; rs[1] = fuel; rs[2] = O2; rs[3] = N2; r[fuel] = phi * sc; r[O2] = so2 * sc; r[N2] = 3.76 * so2 * sc
  # Less than 0.1 % of fuel or of oxygen: no flame (far outside the flammability limits).
  total = r[fuel] + r[O2] + r[N2]
  if (r[fuel] / total < 1e-3) refuse(sprintf("phi = %s leaves %.2g of fuel in the mixture: no flame (at least 0.1 %% of fuel and of oxygen)", phi, r[fuel] / total))
  if (r[O2] / total < 1e-3) refuse(sprintf("phi = %s leaves %.2g of oxygen in the mixture: no flame (at least 0.1 %% of fuel and of oxygen)", phi, r[O2] / total))
  # Products: all hydrogen to water and the oxygen left to carbon (CO2, then CO); richer still,
  # the carbon to CO and the hydrogen that finds no oxygen to H2.
  oav = 2 * r[O2] + no * r[fuel]; cf = nc * r[fuel]; hf = nh * r[fuel]
  if (oav < cf) refuse(sprintf("phi = %s is too rich: the oxygen does not turn the carbon into CO", phi))
  x[N2] = r[N2] + nn * r[fuel] / 2
  if (nc == 0) {
    np = 3; ps[1] = H2O; ps[3] = N2
    if (phi <= 1) { ps[2] = O2; x[H2O] = hf / 2; x[O2] = r[O2] + no * r[fuel] / 2 - hf / 4 }
    else { ps[2] = H2; x[H2O] = oav; x[H2] = hf / 2 - oav }
  } else {
    np = 4; ps[1] = CO2; ps[2] = H2O; ps[3] = N2
    if (phi <= 1) { ps[4] = O2; x[CO2] = cf; x[H2O] = hf / 2; x[O2] = r[O2] + no * r[fuel] / 2 - (cf + hf / 4) }
    else if (oav - hf / 2 >= cf) { ps[4] = CO; x[H2O] = hf / 2; x[CO2] = oav - hf / 2 - cf; x[CO] = 2 * cf - (oav - hf / 2) }
    else { ps[1] = CO; ps[4] = H2; x[CO] = cf; x[CO2] = 0; x[H2O] = oav - cf; x[H2] = hf / 2 - x[H2O] }
  }
  for (k = 1; k <= np; k++) need(ps[k], "product")
  # A first guess of the burning velocity, only a start: correlations of hydrogen's and methane's
  # (the latter for every carbon fuel), with the velocity of the example's mixture. The flame held
  # in place (Fix -1) finds its own mass flux.
  if (nc == 0) {
    s0 = interp("0.5:0.55 1:2.15 2:2.8", phi) * (tu / 298)^1.6 * p^-0.2; sex = 2.15; how = "hydrogen/air"
  } else {
    s0 = interp("0.7:0.19 1:0.37 1.3:0.22", phi) * (tu / 298)^1.8 * p^-0.45; sex = 0.37; how = "methane/air"
  }
  # Adiabatic temperature of complete combustion by bisection.
  hr = mixh(nr, rs, r, tu); tlo = tu; thi = 3500
  for (it = 0; it < 60; it++) { mid = (tlo + thi) / 2; if (mixh(np, ps, x, mid) > hr) thi = mid; else tlo = mid }
  tb = mid - 0.3 * (mid > 1900 ? mid - 1900 : 0)
  xt = 0; for (k = 1; k <= np; k++) xt += x[ps[k]]
  rt = 0; m = 0; for (k = 1; k <= nr; k++) { rt += r[rs[k]]; m += r[rs[k]] * molar(rs[k]) }
  rho = p * 1e5 * (m / rt) * 1e-3 / (8.314462618 * tu)
  note(sprintf("Free flame: %s/air at phi %s, %s bar, unburnt %s K.", fuel, phi, p, tu))
  note(sprintf("Estimated burnt side: complete combustion, adiabatic %.1f K from the enthalpy balance with the", mid))
  note(sprintf("thermo data base, less 0.3 (T - 1900 K) for dissociation: T = %.1f K.", tb))
  note(sprintf("Estimated mass flux v = %s kg/(m2 s): unburnt density %.4f kg/m3 times a guessed", flux(rho * s0), rho))
  note(sprintf("burning velocity %.3f m/s (a %s correlation in phi, T^%s, p^%s), only a start:", s0, how, nc == 0 ? "1.6" : "1.8", nc == 0 ? "-0.2" : "-0.45"))
  note(nc == 0 || fu == "CH4" ? "the run finds the flame's own mass flux (Fix -1)." : "not this fuel's burning velocity, which the run finds (Fix -1).")
  for (i = 1; i <= nl; i++) if (split(lines[i], f, " ") >= 2 && f[1] == "TE") exte = f[2]
  if (s0 < sex) {
    te = exte * sex / s0
    note(sprintf("End time TE = %.3E s: the example's %s s times its burning velocity %s m/s over the guess.", te, exte, sex))
  } else note(sprintf("End time TE = %s s: the example's (the guess is not slower than its %s m/s).", exte, sex))
  if (!species) for (k = 1; k <= 3; k++) if (!(toupper(rs[k]) in tlisted)) refuse("species " rs[k] " is not in the species list of the example's keyword file (give the mechanism with -m)")
  side = ""; started = 0
  for (i = 1; i <= nl; i++) {
    line = lines[i]; split(line, f, " ")
    if (!started && line ~ /^\*\*\*\*/) continue
    if (!started) { for (k = 1; k <= nnotes; k++) print notes[k]; started = 1 }
    if (line ~ /^GAS PHASE SPECIES/ && species) {
      for (k = 1; k <= nmspec; k++) list[k] = mspec[k]
      nlist = nmspec; for (k = 1; k <= 3; k++) if (!(toupper(rs[k]) in inmech)) list[++nlist] = rs[k]
      print species_block(nlist, list)
      while (i < nl && lines[i] !~ /^END/) i++
      continue
    }
    if (line ~ /^Left boundary/) side = "left"
    else if (line ~ /^Right boundary/) side = "right"
    else if (line ~ /^END/ && side == "right") {
      for (k = 1; k <= np; k++) print state(ps[k], num(x[ps[k]] / xt))
      side = ""
    } else if (line ~ /^END/ && side == "left") {
      print state("v", flux(rho * s0)); side = ""
    } else if (line ~ /^END/ && cond) {
      if (accu != "") print field("ACCU", sprintf("%.2E", accu))
      cond = 0
    } else if (line ~ /^END/) side = ""
    if (line ~ /^Conditions/) cond = 1
    if (side != "" && f[1] == "P") { print state("P", num(p)); continue }
    if (side == "left" && f[1] == "T") { print state("T", temp(tu)); continue }
    if (side == "right" && f[1] == "T") { print state("T", temp(tb)); continue }
    if (side == "left" && f[1] == "v") continue
    if (side == "left" && f[1] != "P" && f[1] != "T" && line !~ /^Left/) {
      if (!wrote) for (k = 1; k <= nr; k++) print state(rs[k], num(r[rs[k]]))
      wrote = 1; continue
    }
    if (cond && f[1] == "NG" && ng != "") { print field("NG", count_field(ng)); continue }
    if (cond && f[1] == "ACCU" && accu != "") continue
    if (f[1] == "TE" && s0 < sex) { print field("TE", sprintf("%.3E", te)); continue }
    if (side == "right" && f[1] != "P" && f[1] != "T" && line !~ /^Right/) continue
    print line
  }
}
# The counterflow: the whole file, the species list from the input or from mec.
function counterflow_file(   k, kv, w, nw, u) {
  if (species) {
    for (k = 1; k <= nmspec; k++) list[k] = mspec[k]
    nlist = nmspec
    for (k = 1; k <= nf; k++) if (!(toupper(fs[k]) in inmech)) { list[++nlist] = spell(fs[k]); inmech[toupper(fs[k])] = list[nlist] }
    for (k = 1; k <= no; k++) if (!(toupper(os[k]) in inmech)) { list[++nlist] = spell(os[k]); inmech[toupper(os[k])] = list[nlist] }
  } else {
    read_species_list()
    for (k = 1; k <= ntspec; k++) list[k] = tspec[k]
    nlist = ntspec
    for (k = 1; k <= nf; k++) if (!(toupper(fs[k]) in tlisted)) refuse("species " fs[k] " is not in the species list of the example's keyword file (give the mechanism with -m)")
    for (k = 1; k <= no; k++) if (!(toupper(os[k]) in tlisted)) refuse("species " os[k] " is not in the species list of the example's keyword file (give the mechanism with -m)")
  }
  for (k = 1; k <= nnotes; k++) print notes[k]
  print "OPTIONS"
  nw = split("Impuls:-2 InnerB:1 v_in:1 J_out:1 T_in:1 T_out:1 PCon:1 FuSo:2 RevSim:1 Extr:2 ReGrid:4 Profil:1 Store:1 Source:6 GridK:2 Convec:2", w, " ")
  for (k = 1; k <= nw; k++) { split(w[k], kv, ":"); printf "%-7s%2s %s", kv[1], kv[2], (k % 7 == 0 || k == nw) ? "\n" : "" }
  print "END"
  print species_block(nlist, list)
  print "Left boundary"
  print state("P", num(p)); print state("T", temp(tu))
  for (k = 1; k <= nf; k++) print state(spell(fs[k]), num(fx[fs[k]]))
  print state("v", fnum(v))
  print "END"
  print "Right boundary"
  print state("P", num(p)); print state("T", temp(tu))
  for (k = 1; k <= no; k++) print state(spell(os[k]), num(ox[os[k]]))
  print state("PHI", fnum(J))
  print "END"
  print "Conditions"
  print field("GE", "0."); print field("NG", count_field(ng)); print field("RI", "0."); print field("RO", "2.0E-2")
  print field("TE", fnum(te)); print field("NT", "11."); print field("STEP", "1.0E-7"); print field("SIGM", "1.0E-3")
  print field("RMAX", "1.0E-2"); print field("SE", fnum(se)); print field("SW", "1.0E-3"); print field("ST", fnum(st))
  print field("WFT", "1."); print field("WFr", "0.3")
  if (accu != "") print field("ACCU", sprintf("%.2E", accu))
  print "END"
}

// The chemistry of the case-maker tests: data base, balances, adiabatic equilibrium.
#include "case_chemistry.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace casechem {

// Turns fixed-column text into species data and mole amounts, then finds the temperature at which
// the burnt gas holds the enthalpy of the unburnt mixture. The coefficients and element counts
// stored by read_thermo feed atoms_of, h_over_r and equilibrium, so the data base is read first.
// adiabatic_equilibrium fixes the atoms and the enthalpy, then bisects on temperature with a fresh
// equilibrium at each trial. Both readers put species names in capitals, so amounts from a case
// match the keys of the data base.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

namespace {

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  return b == std::string::npos ? "" : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// A blank field, or one past the end of a short line, counts as 0; text that is no number makes
// std::stod throw.
double number(const std::string& line, std::size_t at, std::size_t width) {
  const std::string t = trim(line.size() > at ? line.substr(at, width) : "");
  return t.empty() ? 0.0 : std::stod(t);
}

// g/RT = h/RT - s/R of a species at t.
double g_over_rt(const Species& s, double t) {
  const double* a = t > s.tmid ? s.hi : s.lo;
  // The entropy constant is a[6]; a[5] belongs to the enthalpy and enters through h_over_r.
  const double st = a[0] * std::log(t) + a[1] * t + a[2] * t * t / 2 + a[3] * t * t * t / 3 + a[4] * t * t * t * t / 4 + a[6];
  return h_over_r(s, t) / t - st;
}

// Gaussian elimination with partial pivoting of the n x n system m x = r (m holds n + 1 columns).
std::vector<double> solve(std::vector<std::vector<double>> m) {
  const std::size_t n = m.size();
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t p = c;
    for (std::size_t r = c + 1; r < n; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[p][c])) p = r;
    std::swap(m[c], m[p]);
    for (std::size_t r = c + 1; r < n; ++r) {
      const double f = m[r][c] / m[c][c];
      for (std::size_t k = c; k <= n; ++k) m[r][k] -= f * m[c][k];
    }
  }
  std::vector<double> x(n);
  // Back substitution from the last row up; r is unsigned, so the test comes before the decrement
  // and the loop ends after row 0.
  for (std::size_t r = n; r-- > 0;) {
    double s = m[r][n];
    for (std::size_t k = r + 1; k < n; ++k) s -= m[r][k] * x[k];
    x[r] = s / m[r][r];
  }
  return x;
}

}  // namespace

Thermo read_thermo(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  Thermo t;
  for (std::size_t i = 0; i + 3 < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.size() < 80 || l[79] != '1') continue;
    Species s;
    // Four element slots of five columns each, symbol in two and count in three; an empty slot or
    // a zero count is dropped.
    for (int j = 0; j < 4; ++j) {
      const std::string e = upper(trim(l.substr(24 + 5 * j, 2)));
      const double n = number(l, 26 + 5 * j, 3);
      if (!e.empty() && n != 0.0) s.atoms[e] = n;
    }
    s.tmid = number(l, 65, 10);
    double c[14];
    int k = 0;
    // Rows of 5, 5 and 4 fields give the 14 coefficients, the seven of the upper range first.
    for (int row = 1; row <= 3; ++row)
      for (int j = 0; j < (row < 3 ? 5 : 4); ++j) c[k++] = number(lines[i + row], 15 * j, 15);
    std::copy(c, c + 7, s.hi);
    std::copy(c + 7, c + 14, s.lo);
    t[upper(trim(l.substr(0, 8)))] = s;
    // With the loop's own ++i this lands on the line after the record's four.
    i += 3;
  }
  return t;
}

double h_over_r(const Species& s, double t) {
  const double* a = t > s.tmid ? s.hi : s.lo;
  return a[0] * t + a[1] * t * t / 2 + a[2] * t * t * t / 3 + a[3] * t * t * t * t / 4 + a[4] * t * t * t * t * t / 5 + a[5];
}

Atoms atoms_of(const Thermo& thermo, const Amounts& amounts) {
  Atoms b;
  // A species absent from the data base makes at() throw.
  for (const auto& [name, n] : amounts)
    for (const auto& [e, k] : thermo.at(name).atoms) b[e] += k * n;
  return b;
}

Case read_case(const std::string& inp) {
  Case c;
  std::istringstream in(inp);
  int side = 0;  // 1 left, 2 right
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("Left boundary", 0) == 0) side = 1;
    else if (l.rfind("Right boundary", 0) == 0) side = 2;
    else if (l.rfind("END", 0) == 0) side = 0;
    else if (side != 0 && l.size() >= 19) {
      // The key lies in columns 1-8 and the value in columns 10-19, hence the minimum length of
      // 19.
      const std::string key = trim(l.substr(0, 8));
      const double v = std::stod(l.substr(9, 10));
      if (key == "T" && side == 2) c.burnt_t = v;
      // These keys are conditions of the boundary, not species, and must stay out of the amounts.
      if (key == "P" || key == "T" || key == "v") continue;
      (side == 1 ? c.unburnt : c.burnt)[upper(key)] = v;
    }
  }
  return c;
}

// Gordon and McBride's iteration: per step the element potentials pi and the change of the total
// moles from the linearised balances, each species' moles moved by exp(-mu/RT + a.pi + dlnN),
// damped to a change of at most a factor e^2.
Amounts equilibrium(const Thermo& thermo, const Atoms& b, double t, double p) {
  std::vector<std::string> elements;
  for (const auto& [e, v] : b)
    if (v > 0.0) elements.push_back(e);
  std::vector<std::string> species;
  for (const char* s : {"N2", "O2", "H2O", "CO2", "CO", "H2", "OH", "H", "O", "NO"}) {
    const auto it = thermo.find(s);
    if (it == thermo.end()) continue;
    bool inside = true;
    for (const auto& [e, k] : it->second.atoms) inside = inside && b.count(e) && b.at(e) > 0.0;
    if (inside) species.push_back(s);
  }
  const std::size_t ns = species.size(), ne = elements.size();
  std::vector<std::vector<double>> a(ns, std::vector<double>(ne));
  // Every species starts with an equal, positive share of 0.1 mole, as its logarithm is taken
  // below.
  std::vector<double> g(ns), n(ns, 0.1 / static_cast<double>(ns));
  for (std::size_t j = 0; j < ns; ++j) {
    const Species& s = thermo.at(species[j]);
    g[j] = g_over_rt(s, t);
    for (std::size_t k = 0; k < ne; ++k) a[j][k] = s.atoms.count(elements[k]) ? s.atoms.at(elements[k]) : 0.0;
  }
  double total = 0.1;
  for (int it = 0; it < 1000; ++it) {
    std::vector<double> mu(ns);
    double sum = 0.0;
    for (std::size_t j = 0; j < ns; ++j) {
      mu[j] = g[j] + std::log(n[j] / total) + std::log(p);
      sum += n[j];
    }
    std::vector<std::vector<double>> m(ne + 1, std::vector<double>(ne + 2, 0.0));
    for (std::size_t k = 0; k < ne; ++k) {
      // The right side is the element's shortfall, b less the atoms now held, plus the mu-weighted
      // sum.
      m[k][ne + 1] = b.at(elements[k]);
      for (std::size_t j = 0; j < ns; ++j) {
        for (std::size_t i = 0; i < ne; ++i) m[k][i] += a[j][k] * a[j][i] * n[j];
        m[k][ne] += a[j][k] * n[j];
        m[k][ne + 1] += a[j][k] * n[j] * (mu[j] - 1.0);
        m[ne][k] += a[j][k] * n[j];
      }
    }
    // total is an unknown of its own, so this last row pulls it and the sum of the moles together.
    m[ne][ne] = sum - total;
    m[ne][ne + 1] = total - sum;
    for (std::size_t j = 0; j < ns; ++j) m[ne][ne + 1] += n[j] * mu[j];
    const std::vector<double> x = solve(m);
    std::vector<double> dln(ns);
    double largest = std::fabs(x[ne]);
    for (std::size_t j = 0; j < ns; ++j) {
      dln[j] = -mu[j] + x[ne];
      for (std::size_t k = 0; k < ne; ++k) dln[j] += a[j][k] * x[k];
      largest = std::max(largest, std::fabs(dln[j]));
    }
    // If the largest change is 5, lambda is 0.4 and that logarithm moves by 2.
    const double lambda = largest > 2.0 ? 2.0 / largest : 1.0;
    total *= std::exp(lambda * x[ne]);
    // Scaling by an exponential keeps the moles positive, whatever the sign of the step.
    for (std::size_t j = 0; j < ns; ++j) n[j] *= std::exp(lambda * dln[j]);
    // The test uses the undamped change; without convergence the loop stops after 1000 passes and
    // the last moles are returned.
    if (largest < 1e-11) break;
  }
  Amounts out;
  for (std::size_t j = 0; j < ns; ++j) out[species[j]] = n[j];
  return out;
}

double adiabatic_equilibrium(const Thermo& thermo, const Amounts& mixture, double tu, double p) {
  double h0 = 0.0;
  for (const auto& [s, n] : mixture) h0 += n * h_over_r(thermo.at(s), tu);
  const Atoms b = atoms_of(thermo, mixture);
  // The answer is sought between tu and 4000 K; a balance outside that range would end at one of
  // the limits.
  double lo = tu, hi = 4000.0;
  // Fifty halvings shrink a bracket of 3702 K (tu = 298) to about 3E-12 K.
  for (int it = 0; it < 50; ++it) {
    const double t = 0.5 * (lo + hi);
    double h = 0.0;
    // The moles hold the same atoms as the mixture, so h and h0 compare directly, without dividing
    // by mass.
    for (const auto& [s, n] : equilibrium(thermo, b, t, p)) h += n * h_over_r(thermo.at(s), t);
    (h > h0 ? hi : lo) = t;
  }
  return 0.5 * (lo + hi);
}

}  // namespace casechem

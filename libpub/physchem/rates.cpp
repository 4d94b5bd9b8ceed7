// Gas-phase reaction rates.
#include "physchem/rates.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "physchem/reaction_type.hpp"
#include "physchem/thermo.hpp"
#include "recio/recio.hpp"

namespace pub {

namespace {

namespace rt = reaction_type;

// Counts the changes of mechanism arrays in place (mechanism_changed).
std::atomic<unsigned long> generation{0};

// Where a layout's arrays stood and the count of changes then: a layout whose arrays stand at the
// same places with no change since is taken without comparing them.
struct Source {
  const int *type = nullptr, *react = nullptr, *ptr = nullptr;
  unsigned long generation = ~0UL;
  bool is(const int* t, const int* r, const int* p) const {
    return t == type && r == react && p == ptr && generation == pub::generation.load(std::memory_order_relaxed);
  }
};

constexpr double kClip = -170.0;
constexpr double kEtad = 1.0e-6;
constexpr std::string_view kFramed = "(3X,6('+'),6X,A39,6X,6('+'))";

// The text right-aligned in the 39-column field of kFramed.
std::string field39(std::string_view s) {
  std::string f(s.size() < 39 ? 39 - s.size() : 0, ' ');
  return f.append(s);
}

// A * T^b * exp(max(-E/(R T), -170)).
// t^b; the exponents that are whole numbers of small size are the exact products, as pow gives them.
inline double tpow(double t, double b) {
  if (b == 0.0) return 1.0;
  if (b == 1.0) return t;
  if (b == 2.0) return t * t;
  if (b == -1.0) return 1.0 / t;
  return std::pow(t, b);
}

// exp(max(-e/(R t), -170)); e = 0 at t > 0 gives exp(-0) = 1 without the call.
inline double boltzmann(double e, double t) {
  return e == 0.0 && t > 0.0 ? 1.0 : std::exp(std::max(-e / (rgas * t), kClip));
}

inline double arrhenius(double a, double b, double e, double t) { return a * tpow(t, b) * boltzmann(e, t); }

// The part of the Boltzmann factor that boltzmann's clip leaves out: exp(x + 170) for an exponent
// x = -e/(R t) below -170, else 1.
inline double clipped_part(double e, double t) {
  const double x = -e / (rgas * t);
  return x < kClip ? std::exp(x - kClip) : 1.0;
}

// x^n for the change n of the mole number of a reaction (pow's values: x^0 = 1, x^1 = x, x^-1 = 1/x).
inline double mole_power(double x, int n) {
  if (n == 0) return 1.0;
  if (n == 1) return x;
  if (n == -1) return 1.0 / x;
  return std::pow(x, n);
}

// The parts of the fall-off rate of one t: both limits and log10 of the broadening factor.
void troe_limits(double a, double b, double e, double ai, double bi, double ei, double t3, double t1, double t2,
                 double alf, double fc, double t, double& k0, double& kinf, double& lf) {
  k0 = arrhenius(a, b, e, t);
  kinf = arrhenius(ai, bi, ei, t);
  double f = 0.0;
  if (t3 > 1.0e-15) f += (1.0 - alf) * std::exp(-t / t3);
  if (t1 > 1.0e-15) f += alf * std::exp(-t / t1);
  if (t2 > 1.0e-15) f += std::exp(-t2 / t);
  if (fc > 0.0) {
    f = fc;
  } else {
    f = std::max(f, 1.0e-15);
  }
  lf = std::log10(f);
}

// The fall-off factor at third-body concentration m from the parts of troe_limits.
double troe_factor(double k0, double kinf, double lf, double m, int molec) {
  // A vanishing high-pressure limit gives k = 0 whatever the factor; keep it finite.
  double pr = kinf > 0.0 ? k0 * m / kinf : 0.0;
  if (molec == 3) pr *= 1.0e6;
  if (!(pr > 0.0 && std::isfinite(pr))) return 1.0;
  const double cc = -static_cast<double>(0.4f) - static_cast<double>(0.67f) * lf;
  const double nn = static_cast<double>(0.75f) - static_cast<double>(1.27f) * lf;
  const double lp = std::log10(pr) + cc;
  const double x = lp / (nn - static_cast<double>(0.14f) * lp);
  const double ff = std::pow(10.0, lf / (1.0 + x * x));
  double fac = pr / (1.0 + pr) * ff / m;
  if (molec == 3) fac *= 1.0e-6;
  return fac;
}

// Fall-off rate factors at one (t, m).
void troe(double a, double b, double e, double ai, double bi, double ei, double t3, double t1, double t2, double alf,
          double fc, double m, double t, int molec, double& kinf, double& fac) {
  double k0 = 0.0, lf = 0.0;
  troe_limits(a, b, e, ai, bi, ei, t3, t1, t2, alf, fc, t, k0, kinf, lf);
  fac = troe_factor(k0, kinf, lf, m, molec);
}

[[noreturn]] void no_third_body(int nout, std::string_view title) {
  recio::write_list(nout, " ");
  recio::write(nout, kFramed, field39(title));
  recio::write(nout, kFramed, field39("NO ENHANCED THIRD BODY EFFICIENCY FOUND"));
  recio::stop(recio::kExitFault);
}

// Extends c by the third-body concentrations and the blank pseudo-species.
// Each sum runs over the species in order; all third bodies advance together, a column of eff at a time.
void third_bodies(int nspec, int ntb, const double* eff, double cm, double* c) {
  c[nspec] = cm;
  double* sum = c + nspec;  // sum[k - 1]: third body k
  for (int k = 2; k <= ntb; ++k) sum[k - 1] = 0.0;
  for (int j = 0; j < nspec; ++j) {
    const double cj = c[j];
    const double* col = eff + static_cast<long>(ntb) * j;
    for (int k = 2; k <= ntb; ++k) sum[k - 1] += col[k - 1] * cj;
  }
  c[nspec + ntb] = 1.0;
}

}  // namespace

void vtreac(int type, double a, double b, double e, double p4, double p5, double p6, double t, double& k) {
  const double kr = a * std::exp(e * std::pow(t, -1.0 / 3.0) + b / std::sqrt(t) + p4 / t);
  const double kc = p5 * std::sqrt(t);
  k = kr + kc != 0.0 ? kc * kr / (kr + kc) : 0.0;
  if (type < 0) k *= std::exp(-1000.0 * p6 / (rgas * t));
}

void falloff(int ider, double a, double b, double e, double ai, double bi, double ei, double t3, double t1,
             double t2, double alf, double fc, double m, double t, double& kinf, double& fac, int molec,
             double& dkinft, double& dkinfm, double& dfact, double& dfacm) {
  troe(a, b, e, ai, bi, ei, t3, t1, t2, alf, fc, m, t, molec, kinf, fac);
  dkinft = dkinfm = dfact = dfacm = 0.0;
  if (ider <= 0) return;
  double k2 = 0.0, f2 = 0.0;
  const double dt = t * kEtad;
  troe(a, b, e, ai, bi, ei, t3, t1, t2, alf, fc, m, t + dt, molec, k2, f2);
  dkinft = (k2 - kinf) / dt;
  dfact = (f2 - fac) / dt;
  const double dm = m != 0.0 ? m * kEtad : kEtad;
  troe(a, b, e, ai, bi, ei, t3, t1, t2, alf, fc, m + dm, t, molec, k2, f2);
  dkinfm = (k2 - kinf) / dm;
  dfacm = (f2 - fac) / dm;
}

namespace {

// Species enthalpies and entropies of one temperature, filled by ratcof for its computed reverses.
struct SpeciesThermo {
  std::vector<double> hs;  // species s (0-based): enthalpy at 2s, entropy at 2s+1
};

SpeciesThermo& species_thermo() {
  thread_local SpeciesThermo table;
  return table;
}

// The equilibrium constant in concentration units at t of a reaction of enthalpy dh, entropy ds
// and change of mole number dnu; a zero constant is reported on nout and replaced by 1e-35.
double equilibrium_value(double dh, double ds, int dnu, double t, int nout) {
  double kc = std::exp(-(dh - t * ds) / (rgas * t)) / mole_power(t * rbarm, dnu);
  if (kc == 0.0) {
    recio::write(nout,
                 "('0',5X,'++++++  ERROR IN -REVREA-  ++++++','   INCORRECT',' REVERSE REACT. ARRH. PARAM. ',"
                 "'DUE TO BAD THERMODYN.','OR INPUT DATA  ++++++')");
    kc = static_cast<double>(1.0e-35f);
  }
  return kc;
}

// The equilibrium constant in concentration units of the reaction idx(1..3) -> idx(4..6) at t,
// from the enthalpy and entropy that species(s, h, en) gives of species s; dh and dnu its
// reaction enthalpy and change of mole number. A zero constant is reported on nout and replaced
// by 1e-35.
template <class Species>
double equilibrium(int nspec, int nout, const int* idx, double t, Species species, double& dh, int& dnu) {
  double ds = 0.0;
  dh = 0.0;
  dnu = 0;
  for (int m = 0; m < 6; ++m) {
    const int s = idx[m];
    if (s < 1 || s > nspec) continue;
    double h = 0.0, en = 0.0;
    species(s, h, en);
    const int sign = m < 3 ? -1 : 1;
    dh += sign * h;
    ds += sign * en;
    dnu += sign;
  }
  return equilibrium_value(dh, ds, dnu, t, nout);
}

}  // namespace

void revrea(int nspec, int nout, const double* thcoef, const double* thtemp, const int* idx, double t, double& kc,
            double& dkcdt) {
  auto species = [&](int s, double& h, double& en) { calhsi(nspec, s, t, thcoef, thtemp, h, en); };
  double dh = 0.0;
  int dnu = 0;
  kc = equilibrium(nspec, nout, idx, t, species, dh, dnu);
  dkcdt = (dh - dnu * rgas * t) * kc / (rgas * t * t);
}

void hnyreac(double a, double b, double e, double p4, double t, double& k) {
  k = a * p4 * std::pow(t, b) * std::exp(-e / (rgas * t));
}

// Whether reaction i is followed by its reverse, whose rate follows from equilibrium.
inline bool reverse_follows(const int* type, int nreac, int i) {
  return rt::reverse_from_equilibrium(type[i]) && i + 1 < nreac && rt::is_reverse(type[i + 1]);
}

namespace {

// ratcof's reactions arranged for its loops: the reactions by how their coefficient is formed and
// the species terms of each computed reverse. Kept with copies of the arrays it was built from,
// so a changed mechanism builds anew.
struct CoefficientLayout {
  int nspec = -1, nreac = -1;
  Source source;
  std::vector<int> type, react;
  std::vector<int> arrhenius, relaxation, falloff;  // 0-based reaction numbers
  // The reverse i of a forward reaction i-1: the species (0-based) of its forward reactant slots
  // at terms [first, mid) and of its product slots at [mid, end), in slot order; its change of
  // mole number; whether the forward clip is that of the high-pressure limit.
  struct Reverse {
    int i, first, mid, end, dnu;
    bool high_limit;
  };
  std::vector<Reverse> reverse;
  std::vector<int> terms;
  std::vector<int> species;  // the species of the terms, once each (0-based)
};

// The terms of the reaction idx(1..3) -> idx(4..6), in slot order; their species marked in `used`.
void reverse_terms(CoefficientLayout& m, int i, const int* idx, std::vector<char>& used) {
  const int first = static_cast<int>(m.terms.size());
  CoefficientLayout::Reverse r{i, first, first, first, 0, !rt::arrhenius_rate(m.type[i - 1])};
  for (int q = 0; q < 6; ++q) {
    const int s = idx[q];
    if (s < 1 || s > m.nspec) continue;
    m.terms.push_back(s - 1);
    if (q < 3) {
      r.mid += 1;
      r.dnu -= 1;
    } else {
      r.dnu += 1;
    }
    if (!used[static_cast<std::size_t>(s - 1)]) {
      used[static_cast<std::size_t>(s - 1)] = 1;
      m.species.push_back(s - 1);
    }
  }
  r.end = static_cast<int>(m.terms.size());
  m.reverse.push_back(r);
}

// The layout of these arrays, built when they differ from the last call's (one per thread); their
// contents are compared only when they stand elsewhere or changed in place since.
const CoefficientLayout& coefficient_layout(int nspec, int nreac, const int* type, const int* react) {
  thread_local CoefficientLayout m;
  const auto nr = static_cast<std::size_t>(nreac);
  if (m.nspec == nspec && m.nreac == nreac && m.source.is(type, react, nullptr)) return m;
  const Source here{type, react, nullptr, generation.load(std::memory_order_relaxed)};
  if (m.nspec == nspec && m.nreac == nreac && std::equal(type, type + nr, m.type.begin()) &&
      std::equal(react, react + 3 * nr, m.react.begin())) {
    m.source = here;
    return m;
  }
  m = CoefficientLayout{};
  m.source = here;
  m.nspec = nspec;
  m.nreac = nreac;
  m.type.assign(type, type + nr);
  m.react.assign(react, react + 3 * nr);
  std::vector<char> used(static_cast<std::size_t>(std::max(nspec, 0)), 0);
  int i = 0;
  while (i < nreac) {
    const int ty = type[i];
    if (rt::arrhenius_rate(ty)) {
      m.arrhenius.push_back(i);
    } else if (ty == rt::kRelaxation) {
      m.relaxation.push_back(i);
    } else {
      m.falloff.push_back(i);
    }
    if (reverse_follows(type, nreac, i)) {
      const int* fw = react + 3 * i;
      const int* rv = fw + 3;
      const int idx[6] = {fw[0], fw[1], fw[2], rv[0], rv[1], rv[2]};
      reverse_terms(m, i + 1, idx, used);
      i += 2;
    } else {
      i += 1;
    }
  }
  return m;
}

// The equilibrium constants and clipped parts of the computed reverses of layout m at t, into r.
void reverse_coefficients(const CoefficientLayout& m, int nspec, const double* e, const double* ei,
                          const double* thcoef, const double* thtemp, double t, int nout, RateCoefficients& r) {
  // Enthalpy and entropy of every species of a computed reverse at t, each evaluated once.
  SpeciesThermo& species = species_thermo();
  const auto nhs = 2 * static_cast<std::size_t>(nspec);
  if (species.hs.size() < nhs) species.hs.resize(nhs);
  double* hs = species.hs.data();
  const double logt = std::log(t);
  for (const int s : m.species) calhsi(nspec, s + 1, t, logt, thcoef, thtemp, hs[2 * s], hs[2 * s + 1]);
  // Equilibrium constants and the clipped parts of the computed reverses; the sums of the
  // reaction enthalpy and entropy in slot order (reactants with the sign -1).
  const int* term = m.terms.data();
  for (const CoefficientLayout::Reverse& rv : m.reverse) {
    double dh = 0.0, ds = 0.0;
    for (int q = rv.first; q < rv.mid; ++q) {
      dh -= hs[2 * term[q]];
      ds -= hs[2 * term[q] + 1];
    }
    for (int q = rv.mid; q < rv.end; ++q) {
      dh += hs[2 * term[q]];
      ds += hs[2 * term[q] + 1];
    }
    r.kc[rv.i] = equilibrium_value(dh, ds, rv.dnu, t, nout);
    // The reverse coefficient is the forward one over KC without the clip: with it, a reaction
    // of large activation energy at low temperature (HCN + M = H + CN + M below 375 K) gets a
    // recombination many orders of magnitude too fast.
    const int f = rv.i - 1;
    r.clip[rv.i] = clipped_part(rv.high_limit ? ei[f] : e[f], t);
    r.krev[rv.i] = r.k[f] * r.clip[rv.i] / r.kc[rv.i];
  }
}

}  // namespace

void mechanism_changed() { generation.fetch_add(1, std::memory_order_relaxed); }

void ratcof(int nspec, int nreac, const int* type, const double* a, const double* b, const double* e,
            const double* p4, const double* p5, const double* p6, const double* ai, const double* bi,
            const double* ei, const double* t3, const double* t1, const double* t2, const double* alf,
            const double* fc, const int* react, const double* thcoef, const double* thtemp, double t, int nout,
            RateCoefficients& r) {
  const auto nr = static_cast<std::size_t>(nreac);
  r.nreac = nreac;
  r.k.resize(nr);
  r.k0.resize(nr);
  r.lf.resize(nr);
  r.kc.resize(nr);
  r.clip.resize(nr);
  r.krev.resize(nr);
  const CoefficientLayout& m = coefficient_layout(nspec, nreac, type, react);
  // The coefficients that are not computed reverses.
  for (const int i : m.arrhenius) r.k[i] = arrhenius(a[i], b[i], e[i], t);
  for (const int i : m.relaxation) vtreac(type[i], a[i], b[i], e[i], p4[i], p5[i], p6[i], t, r.k[i]);
  for (const int i : m.falloff)
    troe_limits(a[i], b[i], e[i], ai[i], bi[i], ei[i], t3[i], t1[i], t2[i], alf[i], fc[i], t, r.k0[i], r.k[i],
                r.lf[i]);
  reverse_coefficients(m, nspec, e, ei, thcoef, thtemp, t, nout, r);
}

namespace {

// calmek's mechanism arrays arranged for its loops: 0-based positions in the extended
// concentration vector, coefficients as doubles, the reactions grouped by how their rate is
// formed. Kept with copies of the arrays it was built from, so a changed mechanism builds anew.
struct RateLayout {
  int nspec = -1, nreac = -1, ntb = -1, nrp = -1;
  Source source;
  std::vector<int> react, ptr, type;
  // w(i) = k * C(c[0]) * C(c[1]) * C(c[2]), k = r.k(i): every reaction with a plain coefficient,
  // also the forward one of a reverse pair.
  struct Product {
    int i;
    int c[3];
  };
  std::vector<Product> plain;
  // The computed reverse i of a plain forward reaction i-1 (k = r.k(i-1) * clip(i) / kc(i)).
  std::vector<Product> reverse;
  // A fall-off reaction: its product, the slot of the third body, the count of non-blank slots,
  // and the reverse that follows (its slots; none: rev < 0).
  struct FallOff {
    Product f;
    int mslot, molec, kind;
    int rev;
    int r[3];
  };
  std::vector<FallOff> falloff;
  bool third_body_missing = false;
  // Runs of triples of one species, in the order of ptr: species s and the end of its terms
  // (coefficient, reaction), which start where the run before ends.
  struct Run {
    int s, end;
  };
  struct Term {
    double coef;
    int i;
  };
  std::vector<Run> runs;
  std::vector<Term> terms;
  // Whether no species has two runs: the sums of several runs may then advance side by side.
  bool runs_apart = false;
};

// Whether v holds the n values at x.
bool same(const std::vector<int>& v, const int* x, std::size_t n) {
  return v.size() == n && (n == 0 || std::equal(v.begin(), v.end(), x));
}

// Whether layout m was built from these arrays.
bool built_from(const RateLayout& m, int nspec, int nreac, int ntb, int nrp, const int* react, const int* ptr,
                const int* type) {
  const auto nr = static_cast<std::size_t>(nreac), np = static_cast<std::size_t>(nrp);
  return m.nspec == nspec && m.nreac == nreac && m.ntb == ntb && m.nrp == nrp && same(m.type, type, nr) &&
         same(m.react, react, 3 * nr) && same(m.ptr, ptr, 3 * np);
}

// The reaction groups of calmek's rate loop.
void layout_reactions(RateLayout& m, const int* react, const int* type) {
  const int nspec = m.nspec, nreac = m.nreac;
  const int nb = nspec + m.ntb + 1;
  auto slots = [&](int i) {
    const int* rc = react + 3 * i;
    return RateLayout::Product{i, {rc[0] - 1, rc[1] - 1, rc[2] - 1}};
  };
  int i = 0;
  while (i < nreac) {
    const int* rc = react + 3 * i;
    const int ty = type[i];
    const bool pair = reverse_follows(type, nreac, i);
    if (rt::arrhenius_rate(ty) || ty == rt::kRelaxation) {
      m.plain.push_back(slots(i));
      if (pair) m.reverse.push_back(slots(i + 1));
    } else {  // every other type is a fall-off
      RateLayout::FallOff f{slots(i), -1, 0, ty, -1, {0, 0, 0}};
      for (int s = 0; s < 3 && f.mslot < 0; ++s)
        if (rc[s] > nspec) f.mslot = s;
      if (f.mslot < 0) m.third_body_missing = true;
      f.molec = (rc[0] != nb) + (rc[1] != nb) + (rc[2] != nb);
      if (pair) {
        const RateLayout::Product r = slots(i + 1);
        f.rev = i + 1;
        std::copy(r.c, r.c + 3, f.r);
      }
      m.falloff.push_back(f);
    }
    i += pair ? 2 : 1;
  }
}

// The runs of triples of one species in calmek's sum.
void layout_triples(RateLayout& m, const int* ptr) {
  int q = 0;
  while (q < m.nrp) {
    const int s = ptr[3 * q] - 1;
    for (; q < m.nrp && ptr[3 * q] - 1 == s; ++q)
      m.terms.push_back({static_cast<double>(ptr[3 * q + 2]), ptr[3 * q + 1] - 1});
    m.runs.push_back({s, q});
  }
  std::vector<char> seen(static_cast<std::size_t>(std::max(m.nspec, 0)), 0);
  m.runs_apart = true;
  for (const RateLayout::Run& run : m.runs) {
    if (run.s < 0 || run.s >= m.nspec || seen[static_cast<std::size_t>(run.s)] != 0) {
      m.runs_apart = false;
      break;
    }
    seen[static_cast<std::size_t>(run.s)] = 1;
  }
}

// The layout of these arrays, built when they differ from the last call's (one per thread); their
// contents are compared only when they stand elsewhere or changed in place since.
const RateLayout& rate_layout(int nspec, int nreac, int ntb, int nrp, const int* react, const int* ptr,
                              const int* type) {
  thread_local RateLayout m;
  if (m.nspec == nspec && m.nreac == nreac && m.ntb == ntb && m.nrp == nrp && m.source.is(type, react, ptr)) return m;
  const Source here{type, react, ptr, generation.load(std::memory_order_relaxed)};
  if (built_from(m, nspec, nreac, ntb, nrp, react, ptr, type)) {
    m.source = here;
    return m;
  }
  m = RateLayout{};
  m.source = here;
  m.nspec = nspec;
  m.nreac = nreac;
  m.ntb = ntb;
  m.nrp = nrp;
  m.type.assign(type, type + nreac);
  m.react.assign(react, react + 3 * static_cast<std::size_t>(nreac));
  m.ptr.assign(ptr, ptr + 3 * static_cast<std::size_t>(nrp));
  layout_reactions(m, react, type);
  layout_triples(m, ptr);
  return m;
}

// Reaction rates w of the layout's reactions at the extended concentrations c.
void reaction_rates(const RateLayout& m, const double* c, const RateCoefficients& r, double* w, int nout) {
  if (m.third_body_missing) no_third_body(nout, "          ERROR IN -CALMEC-            ");
  const double* k = r.k.data();
  for (const RateLayout::Product& p : m.plain) w[p.i] = c[p.c[0]] * k[p.i] * c[p.c[1]] * c[p.c[2]];
  // The reverse coefficients as ratcof keeps them, or formed here alike.
  const bool kept = r.krev.size() == r.k.size();
  auto reverse_k = [&](int i) { return kept ? r.krev[i] : k[i - 1] * r.clip[i] / r.kc[i]; };
  for (const RateLayout::Product& p : m.reverse) {
    const double krev = reverse_k(p.i);
    w[p.i] = krev * c[p.c[0]] * c[p.c[1]] * c[p.c[2]];
  }
  for (const RateLayout::FallOff& f : m.falloff) {
    const int i = f.f.i;
    const double kinf = k[i];
    const double fac = troe_factor(r.k0[i], kinf, r.lf[i], c[f.f.c[f.mslot]], f.molec);
    const double kf = kinf * fac;
    w[i] = c[f.f.c[0]] * kf * c[f.f.c[1]] * c[f.f.c[2]];
    if (f.rev >= 0) {
      // Only the other kinds read kc and clip here (each a load from memory at a large mechanism).
      const double krev = f.kind == rt::kFallOff ? reverse_k(f.rev) * fac : kf * r.clip[f.rev] / r.kc[f.rev];
      w[f.rev] = krev * c[f.r[0]] * c[f.r[1]] * c[f.r[2]];
    }
  }
}

// The sums of four runs of distinct species side by side, each term added in its order: four
// chains of additions that do not wait for one another.
void four_runs(const RateLayout::Term* t, const RateLayout::Run* run, int q, const double* w, double* dc) {
  int b[4], e[4];
  for (int j = 0; j < 4; ++j) {
    b[j] = j == 0 ? q : run[j - 1].end;
    e[j] = run[j].end;
  }
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  const int common = std::min(std::min(e[0] - b[0], e[1] - b[1]), std::min(e[2] - b[2], e[3] - b[3]));
  for (int r = 0; r < common; ++r) {
    s0 += t[b[0] + r].coef * w[t[b[0] + r].i];
    s1 += t[b[1] + r].coef * w[t[b[1] + r].i];
    s2 += t[b[2] + r].coef * w[t[b[2] + r].i];
    s3 += t[b[3] + r].coef * w[t[b[3] + r].i];
  }
  double sum[4] = {s0, s1, s2, s3};
  for (int j = 0; j < 4; ++j) {
    double v = sum[j];
    for (int r = b[j] + common; r < e[j]; ++r) v += t[r].coef * w[t[r].i];
    dc[run[j].s] = v;
  }
}

// dc(s) = sum of coefficient * w over the triples of species s, in their order.
void species_rates(const RateLayout& m, const double* w, double* dc) {
  for (int s = 0; s < m.nspec; ++s) dc[s] = 0.0;
  const RateLayout::Term* t = m.terms.data();
  int q = 0;
  if (m.runs_apart) {
    const std::size_t nrun = m.runs.size();
    std::size_t g = 0;
    for (; g + 4 <= nrun; g += 4) {
      four_runs(t, &m.runs[g], q, w, dc);
      q = m.runs[g + 3].end;
    }
    for (; g < nrun; ++g) {
      const RateLayout::Run& run = m.runs[g];
      double sum = 0.0;
      for (; q < run.end; ++q) sum += t[q].coef * w[t[q].i];
      dc[run.s] = sum;
    }
    return;
  }
  for (const RateLayout::Run& run : m.runs) {
    double sum = dc[run.s];
    for (; q + 3 < run.end; q += 4) {  // four at a time, added in their order
      sum += t[q].coef * w[t[q].i];
      sum += t[q + 1].coef * w[t[q + 1].i];
      sum += t[q + 2].coef * w[t[q + 2].i];
      sum += t[q + 3].coef * w[t[q + 3].i];
    }
    for (; q < run.end; ++q) sum += t[q].coef * w[t[q].i];
    dc[run.s] = sum;
  }
}

}  // namespace

void calmek(int nspec, int nreac, int ntb, int nrp, const int* react, const int* ptr, const int* type,
            const double* eff, double cm, double* c, double* dc, int nmult, const int* imult, const double* fmult,
            int maxr, double* w, int nout, int& ierr, const RateCoefficients& r) {
  if (nreac > maxr || r.nreac != nreac) {
    ierr = 1;
    recio::write(nout, kFramed, field39("  ERROR IN -CALMEC-   "));
    recio::write(nout, kFramed, field39("  ERROR IN -CALMEC-   "));
    recio::stop(recio::kExitFault);
  }
  third_bodies(nspec, ntb, eff, cm, c);
  const RateLayout& m = rate_layout(nspec, nreac, ntb, nrp, react, ptr, type);
  reaction_rates(m, c, r, w, nout);
  for (int q = 0; q < nmult; ++q) w[imult[q] - 1] *= fmult[q];
  species_rates(m, w, dc);
  ierr = 0;
}

void calmec(int nspec, int nreac, int ntb, int nrp, const int* react, const int* ptr, const double* a,
            const double* b, const double* e, const double* p4, const double* p5, const double* p6, const int* type,
            const double* eff, double cm, double* c, double t, double* dc, int nmult, const int* imult,
            const double* fmult, int maxr, double* w, int nout, int& ierr, const double* ai, const double* bi,
            const double* ei, const double* t3, const double* t1, const double* t2, const double* alf,
            const double* fc, const double* thcoef, const double* thtemp) {
  if (nreac > maxr) {
    ierr = 1;
    recio::write(nout, kFramed, field39("  ERROR IN -CALMEC-   "));
    recio::write(nout, kFramed, field39("  ERROR IN -CALMEC-   "));
    recio::stop(recio::kExitFault);
  }
  thread_local RateCoefficients coef;
  ratcof(nspec, nreac, type, a, b, e, p4, p5, p6, ai, bi, ei, t3, t1, t2, alf, fc, react, thcoef, thtemp, t, nout,
         coef);
  calmek(nspec, nreac, ntb, nrp, react, ptr, type, eff, cm, c, dc, nmult, imult, fmult, maxr, w, nout, ierr, coef);
}

void mechja(int nspec, int nreac, int ntb, int nrp, int mnr, const int* react, const int* ptr, const double* a,
            const double* b, const double* e, const double* p4, const double* p5, const double* p6, const int* type,
            const double* eff, const double* tab, double cm, double* c, double t, int nmult, const int* imult,
            const double* fmult, int maxr, int nout, int& ierr, const double* ai, const double* bi,
            const double* ei, const double* t3, const double* t1, const double* t2, const double* alf,
            const double* fc, const double* thcoef, const double* thtemp, double* djac, int ldj) {
  const std::string_view title = "  ERROR IN -MECHJA-   ";
  if (nreac > maxr) {
    ierr = 1;
    recio::write(nout, kFramed, field39(title));
    recio::write(nout, kFramed, field39(title));
    recio::stop(recio::kExitFault);
  }
  third_bodies(nspec, ntb, eff, cm, c);
  const int nb = nspec + ntb + 1;
  auto cc = [c](int s) { return c[s - 1]; };
  // Per reaction: rate coefficient, its derivatives in t and in the third-body concentration,
  // and the reactant slot whose concentration that is (-1: none).
  std::vector<double> kr(nreac, 0.0), dkt(nreac, 0.0), dkm(nreac, 0.0), mult(nreac, 1.0);
  std::vector<int> mslot(nreac, -1);
  // Forward reaction whose third body a computed reverse uses (-1: its own slots).
  std::vector<int> mfrom(nreac, -1);

  auto arrhenius_t = [&](int i, double& k, double& dk) {
    int col = std::max(static_cast<int>(0.1 * t), 20);
    if (col < mnr - 1) {
      const double* tb = tab + static_cast<long>(col - 1) * nreac + i;
      const double slope = tb[nreac] - tb[0];
      k = tb[0] + slope * (0.1 * t - col);
      dk = 0.1 * slope;
    } else {
      const double x = -e[i] / (rgas * t);
      k = arrhenius(a[i], b[i], e[i], t);
      dk = k * (b[i] / t + (x >= kClip ? e[i] / (rgas * t * t) : 0.0));
    }
  };

  int i = 0;
  while (i < nreac) {
    const int* r = react + 3 * i;
    const int ty = type[i];
    double kinf = 0.0, fac = 1.0, dkinft = 0.0, dkinfm = 0.0, dfact = 0.0, dfacm = 0.0;
    if (rt::arrhenius_rate(ty)) {
      arrhenius_t(i, kr[i], dkt[i]);
    } else if (ty == rt::kRelaxation) {
      double k2 = 0.0;
      vtreac(ty, a[i], b[i], e[i], p4[i], p5[i], p6[i], t, kr[i]);
      vtreac(ty, a[i], b[i], e[i], p4[i], p5[i], p6[i], t * (1.0 + kEtad), k2);
      dkt[i] = (k2 - kr[i]) / (t * kEtad);
    } else if (ty == rt::kScaled) {
      hnyreac(a[i], b[i], e[i], p4[i], t, kr[i]);
      dkt[i] = kr[i] * (b[i] / t + e[i] / (rgas * t * t));
    } else if (ty == rt::kFallOff) {
      for (int s = 0; s < 3 && mslot[i] < 0; ++s)
        if (r[s] > nspec) mslot[i] = s;
      if (mslot[i] < 0) no_third_body(nout, title);
      const int molec = (r[0] != nb) + (r[1] != nb) + (r[2] != nb);
      falloff(1, a[i], b[i], e[i], ai[i], bi[i], ei[i], t3[i], t1[i], t2[i], alf[i], fc[i], cc(r[mslot[i]]), t,
              kinf, fac, molec, dkinft, dkinfm, dfact, dfacm);
      kr[i] = kinf * fac;
      dkt[i] = dkinft * fac + kinf * dfact;
      dkm[i] = dkinfm * fac + kinf * dfacm;
    } else {
      ierr = 1;
      recio::write(nout, kFramed, field39(title));
      recio::write(nout, kFramed, field39(" Jacobian cannot be calculated"));
      recio::stop(recio::kExitFault);
    }
    if (reverse_follows(type, nreac, i)) {
      const int* rr = react + 3 * (i + 1);
      const int idx[6] = {r[0], r[1], r[2], rr[0], rr[1], rr[2]};
      double kc = 1.0, dkcdt = 0.0;
      revrea(nspec, nout, thcoef, thtemp, idx, t, kc, dkcdt);
      const int j = i + 1;
      if (ty == rt::kFallOff) {
        kr[j] = kinf / kc * fac;
        dkt[j] = (dkinft / kc - kinf * dkcdt / (kc * kc)) * fac + kinf / kc * dfact;
        dkm[j] = (dkinfm / kc) * fac + kinf / kc * dfacm;
        mfrom[j] = i;
      } else {
        kr[j] = kr[i] / kc;
        dkt[j] = dkt[i] / kc - kr[i] * dkcdt / (kc * kc);
      }
      i += 2;
    } else {
      i += 1;
    }
  }
  for (int m = 0; m < nmult; ++m) mult[imult[m] - 1] *= fmult[m];

  // d C(s) / d C(j) for an entry s of the extended concentration vector.
  auto dconc = [&](int s, int j) -> double {
    if (s == nb) return 0.0;
    if (s <= nspec) return s == j ? 1.0 : 0.0;
    if (s == nspec + 1) return 1.0;
    return eff[(s - nspec - 1) + static_cast<long>(ntb) * (j - 1)];
  };

  for (int j = 0; j <= nspec; ++j)
    for (int s = 0; s < nspec; ++s) djac[s + static_cast<long>(j) * ldj] = 0.0;
  for (int q = 0; q < nrp; ++q) {
    const int s = ptr[3 * q];
    const int i0 = ptr[3 * q + 1] - 1;
    const double nu = ptr[3 * q + 2] * mult[i0];
    const int* r = react + 3 * i0;
    const double c0 = cc(r[0]), c1 = cc(r[1]), c2 = cc(r[2]);
    const double prod = c0 * c1 * c2;
    // The slot holding the third-body concentration the rate coefficient depends on.
    int ms = -1;
    const int* rm = r;
    if (mfrom[i0] >= 0) {
      rm = react + 3 * mfrom[i0];
      ms = mslot[mfrom[i0]];
    } else {
      ms = mslot[i0];
    }
    for (int j = 1; j <= nspec; ++j) {
      double d = kr[i0] * (dconc(r[0], j) * c1 * c2 + c0 * dconc(r[1], j) * c2 + c0 * c1 * dconc(r[2], j));
      if (ms >= 0) d += dkm[i0] * dconc(rm[ms], j) * prod;
      djac[(s - 1) + static_cast<long>(j - 1) * ldj] += nu * d;
    }
    djac[(s - 1) + static_cast<long>(nspec) * ldj] += nu * dkt[i0] * prod;
  }
  ierr = 0;
}

}  // namespace pub

// Per-grid-point cost of the property and rate routines the flame equations call at every
// point: calhcp, difma (transport model 0, the solver's default) and calmec, for a synthetic
// 50-species / 250-reaction set and, when a run file is given, for its species and mechanism.
// The reference is one dense NSPEC x NSPEC matrix-vector product (dgemv) in the same run. Then
// their mixture parts difmaf and calmek with each point's temperature values computed beforehand:
// an evaluation at a temperature met before, as in the solver's difference quotients.
//
// Usage: bench_physchem_bench [run file, e.g. the fort.3 that tavinp writes in a copy of
// examples/h2-air-flame]
// (build with CMAKE_BUILD_TYPE=Release)
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "linalg/blas.hpp"
#include "physchem/blocks.hpp"
#include "physchem/mechanism.hpp"
#include "physchem/rates.hpp"
#include "physchem/species.hpp"
#include "physchem/thermo.hpp"
#include "physchem/transport.hpp"
#include "recio/recio.hpp"

namespace {

using Vec = std::vector<double>;
using Clock = std::chrono::steady_clock;

constexpr int kPoints = 300;  // grid points per sweep

// Everything the three routines need for one species and mechanism set.
struct Set {
  int ns = 0, nreac = 0, ntb = 0, nrp = 0;
  Vec xmol, rspec;  // rspec laid out as inpspe does, offsets below (1-based)
  // Offsets count from 1, so every use as a C++ index subtracts 1.
  int iepsk = 1, itherm = 1, itemp = 1, ieta = 1, ixlam = 1, idif = 1;
  Vec molar;  // molar coefficients (14 per species) and temperature triples (3 per species)
  // react holds three species numbers per reaction; ptr holds triples of species, reaction and
  // sign, -1 for a reactant and 1 for a product; type holds one code per reaction.
  std::vector<int> react, ptr, type;
  // One value per reaction, except eff, which holds ntb values for each species in turn.
  Vec a, b, e, p4, p5, p6, ai, bi, ei, t3, t1, t2, alf, fc, eff;
};

// Best time of `repeats` sweeps over kPoints points of each routine, in ns per point. The routines
// take turns, four sweeps each (the first one warms the caches), so that a slow spell of a shared
// machine hits them alike.
std::vector<double> ns_per_point(int repeats, const std::vector<std::function<void(int)>>& points) {
  constexpr int kTurn = 4;
  std::vector<double> best(points.size(), 1e300);
  // Advances by whole turns, so the number of sweeps is rounded up to a multiple of four: 40 gives
  // ten turns, 5 gives eight sweeps.
  for (int r = 0; r < repeats; r += kTurn) {
    for (std::size_t m = 0; m < points.size(); ++m) {
      for (int k = 0; k < kTurn; ++k) {
        const auto t0 = Clock::now();
        for (int j = 0; j < kPoints; ++j) points[m](j);
        best[m] = std::min(best[m], std::chrono::duration<double>(Clock::now() - t0).count());
      }
    }
  }
  // From seconds per sweep to nanoseconds per point: 3e-4 s over 300 points is 1000 ns.
  for (double& b : best) b *= 1e9 / kPoints;
  return best;
}

void measure(const char* title, const Set& s, int repeats) {
  const int n = s.ns;
  std::vector<Vec> y(kPoints, Vec(n)), x(kPoints, Vec(n));
  Vec tpt(kPoints);
  std::mt19937 gen(7);
  // The lower limit keeps every species present, so no mass fraction is zero.
  std::uniform_real_distribution<double> u(0.1, 1.0);
  for (int j = 0; j < kPoints; ++j) {
    double sum = 0;
    for (double& v : y[j]) sum += (v = u(gen));
    for (double& v : y[j]) v /= sum;
    double xm = 0;
    pub::calxmo(n, y[j].data(), s.xmol.data(), xm);
    // Mole fraction from mass fraction: for two species with y = 0.5 and molar masses 0.002 and
    // 0.032, xm is 0.00376 and x is 0.941 and 0.059.
    for (int i = 0; i < n; ++i) x[j][i] = y[j][i] * xm / s.xmol[i];
    // Runs from 800 to about 2195, so the sweep crosses the 1000 that splits the two polynomial
    // ranges of the synthetic set: points 0 to 42 lie below it and the rest above.
    tpt[j] = 800.0 + 1400.0 * j / kPoints;
  }
  const double p = 1.0e5;
  Vec cpi(n), hi(n), dmat(static_cast<std::size_t>(n) * n), thd(n), thd2(n), fv(n), rw(3 * n), v(n, 1.0e5);
  // c has room for the species, the third bodies and one more slot, the number the synthetic set
  // uses for an empty place in a reaction. The callers below fill in the species part only.
  Vec c(n + s.ntb + 1), dc(n), w(std::max(s.nreac, 1)), gx(n), ga(dmat.size());
  for (double& q : ga) q = u(gen);
  // Every routine adds a result to this sum, which is read at the end, so the optimiser cannot
  // drop the timed calls.
  double sink = 0.0;

  const int one = 1;
  const double plus1 = 1.0, zero = 0.0;
  // Costs n * n multiply-adds, 2500 for 50 species; dividing by its time makes the figures less
  // dependent on the machine.
  const auto ref = [&](int j) {
    dgemv_("N", &n, &n, &plus1, ga.data(), &n, x[j].data(), &one, &zero, gx.data(), &one, 1);
    sink += gx[0];
  };
  const auto cp = [&](int j) {
    double cpmix = 0;
    int no = 0;
    pub::calhcp(n, y[j].data(), tpt[j], &s.rspec[s.itherm - 1], &s.rspec[s.itemp - 1], cpi.data(), cpmix,
                hi.data(), no);
    sink += cpmix;
  };
  // Mean molar mass, density and heat capacities of point j, as difma takes them.
  const auto mixture = [&](int j, double& xm, double& rho, double& cpmix) {
    int no = 0;
    pub::calxmo(n, y[j].data(), s.xmol.data(), xm);
    // Ideal gas law with the mean molar mass from the call above, so calxmo has to run first.
    rho = p * xm / (pub::rgas * tpt[j]);
    pub::calhcp(n, y[j].data(), tpt[j], &s.rspec[s.itherm - 1], &s.rspec[s.itemp - 1], cpi.data(), cpmix,
                hi.data(), no);
  };
  const auto dif = [&](int j) {
    double xm = 0, rho = 0, cpmix = 0, lambda = 0, eta = 0, qt = 0, q0 = 0;
    int ierr = 0;
    // Runs inside the timed call, so the difma figure includes the cost of calxmo and calhcp.
    mixture(j, xm, rho, cpmix);
    pub::difma(0, n, p, tpt[j], rho, y[j].data(), x[j].data(), xm, cpmix, hi.data(), lambda, eta, dmat.data(),
               thd.data(), thd2.data(), fv.data(), qt, q0, 3 * n, rw.data(), ierr, s.xmol.data(), s.rspec.data(),
               s.iepsk, s.ieta, s.ixlam, s.idif);
    sink += lambda + eta + qt;
  };
  const auto mec = [&](int j) {
    // Total concentration of an ideal gas; times a mole fraction it gives that species'
    // concentration.
    const double ctot = p / (pub::rgas * tpt[j]);
    for (int i = 0; i < n; ++i) c[i] = ctot * x[j][i];
    int ierr = 0;
    // calmec takes the molar thermochemical coefficients and, 14 * n values further on, the
    // temperature triples from the same array.
    pub::calmec(n, s.nreac, s.ntb, s.nrp, s.react.data(), s.ptr.data(), s.a.data(), s.b.data(), s.e.data(),
                s.p4.data(), s.p5.data(), s.p6.data(), s.type.data(), s.eff.data(), ctot, c.data(), tpt[j], dc.data(),
                0, nullptr, nullptr, pub::MNREA, w.data(), 6, ierr, s.ai.data(), s.bi.data(), s.ei.data(),
                s.t3.data(), s.t1.data(), s.t2.data(), s.alf.data(), s.fc.data(), s.molar.data(),
                s.molar.data() + 14 * n);
    sink += dc[0];
  };
  // The mixture parts alone, with the temperature values of each point computed beforehand: the
  // cost of an evaluation at a temperature met before (the solver's difference quotients).
  std::vector<pub::TransportFits> fits(kPoints);
  std::vector<pub::RateCoefficients> coef(kPoints);
  // Filled before any timing starts. Entry j belongs to tpt[j] alone, so a change to the
  // temperatures must come before this loop.
  for (int j = 0; j < kPoints; ++j) {
    pub::trafit(0, n, tpt[j], p, s.rspec.data(), s.iepsk, s.ieta, s.ixlam, s.idif, s.xmol.data(), fits[j]);
    pub::ratcof(n, s.nreac, s.type.data(), s.a.data(), s.b.data(), s.e.data(), s.p4.data(), s.p5.data(), s.p6.data(),
                s.ai.data(), s.bi.data(), s.ei.data(), s.t3.data(), s.t1.data(), s.t2.data(), s.alf.data(),
                s.fc.data(), s.react.data(), s.molar.data(), s.molar.data() + 14 * n, tpt[j], 6, coef[j]);
  }
  const auto difmix = [&](int j) {
    double xm = 0, rho = 0, cpmix = 0, lambda = 0, eta = 0, qt = 0, q0 = 0;
    int ierr = 0;
    // The mixture values are still worked out here as in dif, so the two figures differ only by
    // the work that trafit has taken over.
    mixture(j, xm, rho, cpmix);
    pub::difmaf(0, n, tpt[j], rho, y[j].data(), x[j].data(), xm, cpmix, hi.data(), lambda, eta, dmat.data(),
                thd.data(), thd2.data(), fv.data(), qt, q0, 3 * n, rw.data(), ierr, s.xmol.data(), fits[j]);
    sink += lambda + eta + qt;
  };
  const auto mecmix = [&](int j) {
    const double ctot = p / (pub::rgas * tpt[j]);
    for (int i = 0; i < n; ++i) c[i] = ctot * x[j][i];
    int ierr = 0;
    // Takes coef[j] in place of the temperature and all the rate parameters that calmec needs.
    pub::calmek(n, s.nreac, s.ntb, s.nrp, s.react.data(), s.ptr.data(), s.type.data(), s.eff.data(), ctot, c.data(),
                dc.data(), 0, nullptr, nullptr, pub::MNREA, w.data(), 6, ierr, coef[j]);
    sink += dc[0];
  };
  // The order of this list fixes the meaning of t[0] to t[5] below; a routine added in the middle
  // shifts the printed figures.
  const std::vector<double> t = ns_per_point(repeats, {ref, cp, dif, mec, difmix, mecmix});
  const double tref = t[0], tcp = t[1], tdif = t[2], tmec = t[3];
  std::printf("%s: %d species, %d reactions, %d third bodies, %d pointer triples\n", title, n, s.nreac, s.ntb,
              s.nrp);
  std::printf("  reference dgemv %3dx%-3d %10.0f ns per grid point\n", n, n, tref);
  std::printf("  calhcp                  %10.0f ns per grid point  (%6.2f x reference)\n", tcp, tcp / tref);
  std::printf("  difma, model 0          %10.0f ns per grid point  (%6.2f x reference)\n", tdif, tdif / tref);
  std::printf("  calmec                  %10.0f ns per grid point  (%6.2f x reference)\n", tmec, tmec / tref);
  std::printf("  at a temperature met before (its values kept):\n");
  std::printf("  difmaf, model 0         %10.0f ns per grid point  (%6.2f x reference)\n", t[4], t[4] / tref);
  std::printf("  calmek                  %10.0f ns per grid point  (%6.2f x reference)\n", t[5], t[5] / tref);
  // Exists to read sink, without which the timed work could be removed as unused.
  if (sink == 12345.678) std::printf("\n");
}

// A synthetic set: species with the thermochemistry of a few real ones (scaled molar masses),
// smooth transport fits, and reactions of every rate type over random species.
Set synthetic(int ns, int nreac) {
  Set s;
  s.ns = ns;
  s.ntb = 3;
  // A fixed seed and a fixed order of draws give the same set in every run with the same library;
  // an extra draw changes everything after it.
  std::mt19937 gen(2024);
  std::uniform_int_distribution<int> pick(1, ns);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  // NASA sets (low then high) of H2O and O2; species alternate between them.
  const double nasa[2][14] = {
      {4.19864056, -2.03643410e-03, 6.52040211e-06, -5.48797062e-09, 1.77197817e-12, -3.02937267e+04,
       -8.49032208e-01, 3.03399249, 2.17691804e-03, -1.64072518e-07, -9.70419870e-11, 1.68200992e-14,
       -3.00042971e+04, 4.96677010},
      {3.78245636, -2.99673416e-03, 9.84730201e-06, -9.68129509e-09, 3.24372837e-12, -1.06394356e+03,
       3.65767573, 3.28253784, 1.48308754e-03, -7.57966669e-07, 2.09470555e-10, -2.16717794e-14,
       -1.08845772e+03, 5.45323129}};
  // Each offset is the previous one plus the room of its block. For ns = 50 they are 1, 101, 801,
  // 951, 1151 and 1701. Parts of the room that are not filled below stay zero.
  s.iepsk = 1;
  s.itherm = 1 + 2 * ns;
  s.itemp = 1 + 16 * ns;
  s.ieta = 1 + 19 * ns;
  s.ixlam = 1 + 23 * ns;
  s.idif = 1 + 34 * ns;
  // Everything before idif takes 34 * ns values, and the diffusion fits take four for each ordered
  // pair of species: 11700 in all for ns = 50.
  s.rspec.assign(34 * ns + 4 * ns * ns, 0.0);
  s.molar.assign(17 * ns, 0.0);
  for (int i = 0; i < ns; ++i) {
    s.xmol.push_back(0.002 + 0.04 * u(gen));
    // Even species take the first set and odd ones the second.
    const double* q = nasa[i % 2];
    for (int k = 0; k < 7; ++k) {
      // The low-range coefficients of all species come first, then the high-range ones from 7 * ns
      // on. For ns = 50, i = 2 and k = 3 the places are 17 and 367. Times the gas constant the
      // values are molar, and divided by the molar mass they are per unit mass, as rspec holds
      // them.
      s.molar[7 * i + k] = pub::rgas * q[k];
      s.molar[7 * ns + 7 * i + k] = pub::rgas * q[7 + k];
      s.rspec[s.itherm - 1 + 7 * i + k] = s.molar[7 * i + k] / s.xmol[i];
      s.rspec[s.itherm - 1 + 7 * ns + 7 * i + k] = s.molar[7 * ns + 7 * i + k] / s.xmol[i];
    }
    // Lower limit, switch between the two ranges and upper limit; both tables get the same triple.
    const double tt[3] = {180.0, 1000.0, 3500.0};
    for (int m = 0; m < 3; ++m) s.molar[14 * ns + 3 * i + m] = s.rspec[s.itemp - 1 + 3 * i + m] = tt[m];
    s.rspec[s.iepsk - 1 + i] = 50.0 + 400.0 * u(gen);
    // Only the leading coefficient is random, so the species differ in size but share the shape of
    // the fit.
    const double eta[4] = {-14.5 + 0.3 * u(gen), 0.69, 2.1e-3, -4.4e-5};
    const double lam[4] = {-5.1 + 0.3 * u(gen), 0.71, -1.2e-3, 3.4e-5};
    for (int k = 0; k < 4; ++k) {
      s.rspec[s.ieta - 1 + 4 * i + k] = eta[k];
      s.rspec[s.ixlam - 1 + 4 * i + k] = lam[k];
    }
  }
  // Each pair is drawn once and stored under both (i, j) and (j, i), which keeps the table
  // symmetric.
  for (int i = 0; i < ns; ++i)
    for (int j = 0; j <= i; ++j) {
      const double d[4] = {-9.4 - 0.5 * u(gen), 1.71, -1.3e-3, 2.0e-5};
      for (int k = 0; k < 4; ++k)
        s.rspec[s.idif - 1 + k + 4 * i + 4 * ns * j] = s.rspec[s.idif - 1 + k + 4 * j + 4 * ns * i] = d[k];
    }
  // Numbers 1 to ns are species and the next ntb are third bodies, so this one, 54 for 50 species,
  // marks an empty place.
  const int nb = ns + s.ntb + 1;
  // Appends one reaction to every per-reaction array, so that they stay equally long and one index
  // fits them all.
  auto add = [&](std::array<int, 3> r, int ty, double a, double b, double e) {
    s.react.insert(s.react.end(), r.begin(), r.end());
    s.type.push_back(ty);
    s.a.push_back(a);
    s.b.push_back(b);
    s.e.push_back(e);
    for (Vec* x : {&s.p4, &s.p5, &s.p6, &s.t3, &s.t1, &s.t2, &s.alf, &s.fc}) x->push_back(0.0);
    s.ai.push_back(ty == 2 ? 1.0e8 : 0.0);
    s.bi.push_back(ty == 2 ? 0.4 : 0.0);
    s.ei.push_back(0.0);
    // Type 2 uses further parameters, so the zeros just appended are overwritten for it.
    if (ty == 2) {
      s.t3.back() = 100.0;
      s.t1.back() = 2000.0;
      s.t2.back() = 5000.0;
      s.alf.back() = 0.6;
    }
    // Counts from 1; the type has already been appended, so the size is this reaction's own
    // number.
    const int j = static_cast<int>(s.type.size());
    for (int m = 0; m < 3; ++m) {
      // Third bodies and empty places are not consumed and get no triple. A species named twice
      // gets two: {5, 5, 54} yields two entries of -1 for species 5.
      if (r[m] <= ns) s.ptr.insert(s.ptr.end(), {r[m], j, -1});
    }
    // Two random products for each reaction; both may be the same species.
    s.ptr.insert(s.ptr.end(), {pick(gen), j, 1});
    s.ptr.insert(s.ptr.end(), {pick(gen), j, 1});
  };
  // About 55 % of the draws give type 0, 10 % type 2 and the rest a pair of types 3 and -3. A pair
  // takes two places, so with only one left a single type 2 is added instead and the count ends
  // exactly at nreac.
  while (static_cast<int>(s.type.size()) < nreac) {
    const double kind = u(gen);
    const int a1 = pick(gen), a2 = pick(gen), b1 = pick(gen);
    if (kind < 0.55) {
      add({a1, a2, nb}, 0, 1.0e7 * (1 + u(gen)), 0.5 * u(gen), 1.0e5 * u(gen));
    } else if (kind < 0.65 || static_cast<int>(s.type.size()) + 2 > nreac) {
      // Picks one of the three third bodies. The remainder guards against 3 * u(gen) rounding up
      // to 3, which would name the empty place.
      add({ns + 1 + static_cast<int>(3 * u(gen)) % 3, a1, a2}, 2, 1.0e6, -1.0, 0.0);
    } else {
      // The two halves of a pair are appended one directly after the other, and the second has
      // zero coefficients of its own.
      add({a1, a2, nb}, 3, 1.0e7, 0.2, 5.0e4 * u(gen));
      add({b1, nb, nb}, -3, 0.0, 0.0, 0.0);
    }
  }
  s.nreac = static_cast<int>(s.type.size());
  s.nrp = static_cast<int>(s.ptr.size() / 3);
  s.eff.assign(static_cast<std::size_t>(s.ntb) * ns, 1.0);
  // Only the second third body gets uneven efficiencies, between 0.5 and 1.5; the others count
  // each species as 1.
  for (int j = 0; j < ns; ++j) s.eff[1 + s.ntb * j] = 0.5 + u(gen);
  return s;
}

// Species and mechanism of a preprocessor run file (no surface species).
bool from_run_file(const std::string& path, Set& s) {
  namespace fs = std::filesystem;
  if (!fs::exists(path)) return false;
  if (recio::open(3, path, recio::OpenStatus::Old) != recio::kOk) return false;
  std::string rec;
  // Skips to the record that begins with the marker; reaching the end of the file first makes the
  // read fail and the function return false.
  do {
    if (recio::read_record(3, rec) != recio::kOk) return false;
  } while (rec.rfind(">INP", 0) != 0);
  std::vector<int> raw(60);
  // Sixty option integers from three records of twenty. The reads on unit 3 are sequential, so
  // from here on their order must match the file.
  recio::read(3, "(12X,20I3,/,12X,20I3,/,12X,20I3)", std::span<int>(raw));
  int ns = 0, nele = 0, nss = 0, neles = 0, ierr = 0;
  recio::read(3, "(I5,9X,I5,17X,I5)", ns);
  recio::read(3, "(I5,9X,I5)", nele);
  // The input routines write their listing to unit 6; it is thrown away to keep it out of the
  // results.
  recio::open(6, "/dev/null");
  // The room in rspec has to be set first, as inpspe receives it as an argument.
  pub::brspec.lrspec = pub::kLrspec;
  auto& b = pub::brspec;
  pub::inpspe(ns, nele, 3, 6, ierr, std::span<std::string>(pub::bnsymb.names.data(), pub::MNSPE), pub::bxmol.xmol,
              std::span<std::string>(pub::bnsymb.at(pub::Bnsymb::kElements), pub::NEMAX), pub::bxmol.emol,
              pub::bxmol.xe, b.lrspec, b.rspec.data(), b.iepsk, b.isigma, b.itherm, b.itemp, b.ieta, b.ixlam,
              b.ixlmo, b.idi, b.idif);
  recio::read(3, "(I5,9X,I5,17X,I5)", nss);
  recio::read(3, "(I5,9X,I5)", neles);
  // Surface species would bring data that Set has no place for.
  if (ierr != 0 || nss != 0) return false;
  // Passes over an optional block of 14 or 11 records, depending on raw[1], so that the mechanism
  // is read from its first record.
  if (raw[49] == 1)
    for (int k = 0; k < (raw[1] == -2 ? 14 : 11); ++k) recio::read_record(3, rec);
  auto& ir = pub::bireac;
  auto& rr = pub::brreac;
  auto& nr = pub::bnreac;
  nr.mnr = pub::kMnr;
  // The tables as the solver sizes them from the mechanism.
  pub::MechanismRoom room;
  // inpmec writes into ireac and rreac through plain pointers, so they must be sized from this
  // result before it is called.
  if (!pub::mechanism_room(3, ns, nr.mnr, room)) return false;
  ir.lireac = static_cast<int>(room.ireac);
  rr.lrreac = static_cast<int>(room.rreac);
  ir.ireac.assign(static_cast<std::size_t>(ir.lireac), 0);
  rr.rreac.assign(static_cast<std::size_t>(rr.lrreac), 0.0);
  pub::inpmec(ns, std::span<std::string>(pub::bnsymb.names.data(), pub::kNameRoom), 3, 6, 0, ierr, nr.nreacg, nr.ntb,
              nr.nrp, nr.mnr, nr.ninert, ir.lireac, ir.ireac.data(), ir.krev, ir.ktype, ir.kspe, ir.kpro, ir.kptr,
              rr.lrreac, rr.rreac.data(), rr.ka, rr.kb, rr.ke, rr.kp4, rr.kp5, rr.kp6, rr.keff, rr.ktab, rr.kai,
              rr.kbi, rr.kei, rr.kt3, rr.kt1, rr.kt2, rr.kalf, rr.kfc);
  recio::close(6);
  recio::close(3);
  if (ierr != 0) return false;
  // From here on the shared blocks are only copied, so that measure works on a Set of its own,
  // whichever way it was filled.
  s.ns = ns;
  s.nreac = nr.nreacg;
  s.ntb = nr.ntb;
  s.nrp = nr.nrp;
  s.xmol.assign(pub::bxmol.xmol.begin(), pub::bxmol.xmol.begin() + ns);
  // The same total length as in synthetic: 34 * ns values and four for each pair of species.
  s.rspec.assign(b.rspec.begin(), b.rspec.begin() + (34 * ns + 4 * ns * ns));
  s.iepsk = b.iepsk;
  s.itherm = b.itherm;
  s.itemp = b.itemp;
  s.ieta = b.ieta;
  s.ixlam = b.ixlam;
  s.idif = b.idif;
  s.molar.assign(17 * ns, 0.0);
  for (int i = 0; i < ns; ++i) {
    for (int k = 0; k < 14; ++k) {
      // The first seven coefficients lie in the low-range block and the other seven in the
      // high-range block: for ns = 50, i = 2 and k = 9 the place is 350 + 14 + 2 = 366.
      const int off = k < 7 ? 7 * i + k : 7 * ns + 7 * i + k - 7;
      // The file's coefficients are per unit mass; times the molar mass they become molar, the
      // reverse of the division in synthetic.
      s.molar[off] = s.xmol[i] * b.rspec[b.itherm - 1 + off];
    }
    for (int m = 0; m < 3; ++m) s.molar[14 * ns + 3 * i + m] = b.rspec[b.itemp - 1 + 3 * i + m];
  }
  // Turns a 1-based offset into a pointer. The tables are not resized after this, so the pointers
  // stay valid.
  auto iv = [&ir](int k) { return &ir.ireac[k - 1]; };
  auto rv = [&rr](int k) { return &rr.rreac[k - 1]; };
  const int nre = s.nreac;
  s.react.assign(iv(ir.kspe), iv(ir.kspe) + 3 * nre);
  s.ptr.assign(iv(ir.kptr), iv(ir.kptr) + 3 * s.nrp);
  s.type.assign(iv(ir.ktype), iv(ir.ktype) + nre);
  // Copies one value per reaction from the offset k; every rate parameter uses the same length.
  auto set = [&](Vec& v, int k) { v.assign(rv(k), rv(k) + nre); };
  set(s.a, rr.ka);
  set(s.b, rr.kb);
  set(s.e, rr.ke);
  set(s.p4, rr.kp4);
  set(s.p5, rr.kp5);
  set(s.p6, rr.kp6);
  set(s.ai, rr.kai);
  set(s.bi, rr.kbi);
  set(s.ei, rr.kei);
  set(s.t3, rr.kt3);
  set(s.t1, rr.kt1);
  set(s.t2, rr.kt2);
  set(s.alf, rr.kalf);
  set(s.fc, rr.kfc);
  s.eff.assign(rv(rr.keff), rv(rr.keff) + static_cast<std::size_t>(s.ntb) * ns);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Ten turns of four sweeps for each routine in ns_per_point.
  const int repeats = 40;
  measure("synthetic", synthetic(50, 250), repeats);
  Set h2;
  if (argc <= 1) {
    std::printf(
        "hydrogen/air: skipped (run tavinp in a copy of examples/h2-air-flame and give its fort.3 as the "
        "argument)\n");
  } else if (from_run_file(argv[1], h2)) {
    // The path itself serves as the title of this part of the output.
    measure(argv[1], h2, repeats);
  } else {
    std::printf("hydrogen/air: %s is not a readable preprocessor run file without surface species\n", argv[1]);
  }
  return 0;
}

// Small run-file fixtures written with the preprocessor's record templates, and the
// thermochemical data of a few real species.
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "physchem/blocks.hpp"
#include "physchem/species.hpp"
#include "physchem/thermo.hpp"
#include "recio/recio.hpp"
#include "testdir.hpp"

namespace fixture {

// The value a 1PE11.4 / 1PE9.2 / 1PE11.3 field holds after writing v.
inline double rounded(const char* format, double v) { return std::stod(recio::fmt(format, v)); }
inline double r4(double v) { return rounded("(1PE11.4)", v); }

// A CHARACTER*w value.
inline std::string pad(std::string s, std::size_t w) {
  s.resize(w, ' ');
  return s;
}

// NASA polynomials (dimensionless, low set then high set) with lower, switch and upper temperature.
struct Nasa {
  const char* name;
  double mol;  // kg/mol
  std::array<double, 7> low, high;
  std::array<double, 3> temps;
};

inline const Nasa kH = {"H", 1.00790e-3,
                        {2.5, 7.05332819e-13, -1.99591964e-15, 2.30081632e-18, -9.27732332e-22, 2.54736599e+04,
                         -4.46682853e-01},
                        {2.50000001, -2.30842973e-11, 1.61561948e-14, -4.73515235e-18, 4.98197357e-22,
                         2.54736599e+04, -4.46682914e-01},
                        {200.0, 1000.0, 3500.0}};
inline const Nasa kH2 = {"H2", 2.01580e-3,
                         {2.34433112, 7.98052075e-03, -1.94781510e-05, 2.01572094e-08, -7.37611761e-12,
                          -9.17935173e+02, 6.83010238e-01},
                         {3.33727920, -4.94024731e-05, 4.99456778e-07, -1.79566394e-10, 2.00255376e-14,
                          -9.50158922e+02, -3.20502331},
                         {200.0, 1000.0, 3500.0}};
inline const Nasa kAr = {"AR", 3.99480e-2,
                         {2.5, 0.0, 0.0, 0.0, 0.0, -7.45375e+02, 4.366},
                         {2.5, 0.0, 0.0, 0.0, 0.0, -7.45375e+02, 4.366},
                         {300.0, 1000.0, 5000.0}};
inline const Nasa kO2 = {"O2", 3.19988e-2,
                         {3.78245636, -2.99673416e-03, 9.84730201e-06, -9.68129509e-09, 3.24372837e-12,
                          -1.06394356e+03, 3.65767573},
                         {3.28253784, 1.48308754e-03, -7.57966669e-07, 2.09470555e-10, -2.16717794e-14,
                          -1.08845772e+03, 5.45323129},
                         {200.0, 1000.0, 3500.0}};
inline const Nasa kH2O = {"H2O", 1.80152e-2,
                          {4.19864056, -2.03643410e-03, 6.52040211e-06, -5.48797062e-09, 1.77197817e-12,
                           -3.02937267e+04, -8.49032208e-01},
                          {3.03399249, 2.17691804e-03, -1.64072518e-07, -9.70419870e-11, 1.68200992e-14,
                           -3.00042971e+04, 4.96677010},
                          {200.0, 1000.0, 3500.0}};

// Coefficient block and temperature triples of a species list, scaled by `scale(species)`
// (rgas for molar, rgas/M for mass-specific data).
struct Thermo {
  std::vector<double> coef, temp;
};
inline Thermo thermo(const std::vector<Nasa>& sp, bool molar) {
  const int n = static_cast<int>(sp.size());
  Thermo t;
  t.coef.assign(14 * n, 0.0);
  t.temp.assign(3 * n, 0.0);
  for (int k = 0; k < n; ++k) {
    const double f = molar ? pub::rgas : pub::rgas / sp[k].mol;
    for (int j = 0; j < 7; ++j) {
      t.coef[7 * k + j] = f * sp[k].low[j];
      t.coef[7 * n + 7 * k + j] = f * sp[k].high[j];
    }
    for (int m = 0; m < 3; ++m) t.temp[3 * k + m] = sp[k].temps[m];
  }
  return t;
}

// The species part of a run file.
struct SpeciesSet {
  std::vector<std::string> names, elements;
  std::vector<double> xmol, emol;
  std::vector<double> xe;  // species by species
  std::vector<std::array<double, 4>> xlam, xlmo, eta;
  std::vector<std::array<double, 4>> dif;  // lower triangle, row by row (i, j <= i)
  std::vector<double> epsk, sigma, di1, di2, di3;
  std::vector<std::array<double, 17>> hlhh;  // 7 low, 7 high, 3 temperatures
  int n() const { return static_cast<int>(names.size()); }
  int ne() const { return static_cast<int>(elements.size()); }
};

inline void write_species(int unit, const SpeciesSet& s) {
  const int n = s.n();
  recio::write(unit, "(' NSYMB',6X,5(A8,2X))", s.names);
  recio::write(unit, "(' XMOL',7X,5(1PE20.13,1X))", s.xmol);
  recio::write(unit, "(' SYME ',6X,5(A2,6X,2X))", s.elements);
  recio::write(unit, "(' EMOL',7X,5(1PE20.13,1X))", s.emol);
  recio::write(unit, "(' XE  ',7X,5(1PE20.13,1X))", s.xe);
  for (int i = 0; i < n; ++i)
    recio::write(unit, "(' XLAM(',I4,')',1X,5(1PE11.4,1X))", i + 1, std::span<const double>(s.xlam[i]));
  for (int i = 0; i < n; ++i)
    recio::write(unit, "(' XLMO(',I4,')',1X,5(1PE11.4,1X))", i + 1, std::span<const double>(s.xlmo[i]));
  for (int i = 0; i < n; ++i)
    recio::write(unit, "(' ETA (',I4,')',1X,5(1PE11.4,1X))", i + 1, std::span<const double>(s.eta[i]));
  int p = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j)
      recio::write(unit, "(' D(',2I4,')',5(1PE11.4,1X))", i + 1, j + 1, std::span<const double>(s.dif[p++]));
  recio::write(unit, "(' EPS/K',6X,5(1PE11.4,1X))", s.epsk);
  recio::write(unit, "(' SIGMA  ',4X,5(1PE11.4,1X))", s.sigma);
  recio::write(unit, "(' DI1    ',4X,5(1PE11.4,1X))", s.di1);
  recio::write(unit, "(' DI2    ',4X,5(1PE11.4,1X))", s.di2);
  recio::write(unit, "(' DI3    ',4X,5(1PE11.4,1X))", s.di3);
  for (int i = 0; i < n; ++i)
    recio::write(unit,
                 "(' HL,HH(',I4,')',5(1PE11.4,1X),/,5(1PE11.4,1X),/,4(1PE11.4,1X),1PE10.3,1X,1PE10.3,1X,"
                 "1PE10.3)",
                 i + 1, std::span<const double>(s.hlhh[i]));
}

// Species set from NASA data with simple transport fits; every value as the file holds it.
inline SpeciesSet species_set(const std::vector<Nasa>& sp, const std::vector<std::string>& elements,
                              const std::vector<double>& emol, const std::vector<double>& xe) {
  SpeciesSet s;
  const int n = static_cast<int>(sp.size());
  for (const auto& e : elements) s.elements.push_back(pad(e, 2));
  s.emol = emol;
  s.xe = xe;
  for (int i = 0; i < n; ++i) {
    s.names.push_back(pad(sp[i].name, 8));
    s.xmol.push_back(sp[i].mol);
    const double d = 0.05 * i;
    s.xlam.push_back({r4(-5.1 - d), r4(0.71 + 0.1 * d), r4(-1.2e-3), r4(3.4e-5)});
    s.xlmo.push_back({r4(-5.5 - d), r4(0.62), r4(1.5e-3 * (i + 1)), r4(-2.5e-5)});
    s.eta.push_back({r4(-14.5 + d), r4(0.69 - 0.1 * d), r4(2.1e-3), r4(-4.4e-5)});
    s.epsk.push_back(r4(100.0 + 23.0 * i));
    s.sigma.push_back(r4(2.05 + 0.43 * i));
    s.di1.push_back(r4(0.0));
    s.di2.push_back(r4(0.79 * i));
    s.di3.push_back(r4(280.0 * i));
    std::array<double, 17> h{};
    const double f = pub::rgas / sp[i].mol;
    for (int k = 0; k < 7; ++k) {
      h[k] = r4(f * sp[i].low[k]);
      h[7 + k] = r4(f * sp[i].high[k]);
    }
    h[14] = rounded("(1PE10.3)", sp[i].temps[0] - 20.0);
    h[15] = rounded("(1PE10.3)", sp[i].temps[1]);
    h[16] = rounded("(1PE10.3)", sp[i].temps[2]);
    s.hlhh.push_back(h);
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j)
      s.dif.push_back({r4(-9.4 - 0.11 * (i + j)), r4(1.71), r4(-1.3e-3 * (i + 1)), r4(2.0e-5 * (j + 1))});
  return s;
}

// Hydrogen atoms, hydrogen and argon with the elements H and AR.
inline SpeciesSet h_h2_ar() {
  return species_set({kH, kH2, kAr}, {"H", "AR"}, {1.00790e-3, 3.99480e-2}, {1, 0, 2, 0, 0, 1});
}

// Reads a species set from unit 3 into the solver's blocks (full read); returns IERR.
inline int read_into_blocks(int nspec, int nelem, int ierr = 0) {
  using namespace pub;
  brspec.lrspec = kLrspec;
  inpspe(nspec, nelem, 3, 6, ierr, std::span<std::string>(bnsymb.names.data(), MNSPE), bxmol.xmol,
         std::span<std::string>(bnsymb.at(Bnsymb::kElements), NEMAX), bxmol.emol, bxmol.xe, brspec.lrspec,
         brspec.rspec.data(), brspec.iepsk, brspec.isigma, brspec.itherm, brspec.itemp, brspec.ieta, brspec.ixlam,
         brspec.ixlmo, brspec.idi, brspec.idif);
  return ierr;
}

// One reaction of the mechanism part: slots, A, b, E, type, three parameters, fall-off data.
struct Reaction {
  std::array<int, 3> react, prod;
  double a, b, e;
  int type;
  std::array<double, 3> par;
  std::array<double, 3> high;  // high-pressure A, b, E
  std::array<double, 5> troe;  // T3, T1, T2, a, Fc
};

struct MechanismSet {
  std::vector<Reaction> reactions;
  int ntb = 2;
  std::vector<std::array<int, 3>> pointers;
  std::vector<int> irever;
  int ninert = 0;
  std::vector<std::string> tbnames;        // 4 characters each
  std::vector<std::vector<double>> eff;   // per third body, NSPEC values
};

inline void write_mechanism(int unit, const MechanismSet& m) {
  recio::write(unit, "(I5,' ELEMENTARY REACTIONS')", static_cast<int>(m.reactions.size()));
  recio::write(unit, "(I5,' THIRD BODIES ')", m.ntb);
  for (const Reaction& r : m.reactions) {
    recio::write(unit, "(6(1X,I5),3X,3(1PE11.4,1X),/,1X,I5,33X,3(1PE11.3,1X))", std::span<const int>(r.react),
                 std::span<const int>(r.prod), r.a, r.b, r.e, r.type, std::span<const double>(r.par));
    recio::write(unit, "(25X,3(1PE11.4,1X),/,25X,3(1PE9.2,1X),1X,1PE9.2,1X,1PE9.2)", std::span<const double>(r.high),
                 std::span<const double>(r.troe));
  }
  recio::write(unit, "(I5,' REACTION POINTERS   ')", static_cast<int>(m.pointers.size()));
  std::vector<int> flat;
  for (const auto& p : m.pointers) flat.insert(flat.end(), p.begin(), p.end());
  recio::write(unit, "(4(2X,3I5))", flat);
  recio::write(unit, "(' IREVER',5X,30I2)", m.irever);
  recio::write(unit, "(I5,' INERT SPECIES :   ',5(A8,1X))", m.ninert);
  for (std::size_t k = 0; k < m.eff.size(); ++k)
    recio::write(unit, "(' EFF.',A4,3X,5(1PE11.4,1X))", m.tbnames[k], m.eff[k]);
}

// Five reactions of H, H2 and AR (third bodies M = 4, M' = 5): an Arrhenius dissociation, a
// relaxation reaction, a fall-off recombination and a pair whose reverse is computed.
inline MechanismSet h_h2_ar_mechanism() {
  MechanismSet m;
  auto p3 = [](double a, double b, double c) { return std::array<double, 3>{a, b, c}; };
  m.reactions = {
      {{4, 2, 0}, {4, 1, 1}, r4(2.23e8), r4(-1.0), r4(4.36e5), 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 0, 0}},
      {{3, 1, 1}, {3, 2, 0}, r4(1.5e3), r4(-2.5e1), r4(3.0e1), 1,
       p3(rounded("(1PE11.3)", 1.2e2), rounded("(1PE11.3)", 4.0e-4), rounded("(1PE11.3)", 2.5)), {0, 0, 0},
       {0, 0, 0, 0, 0}},
      {{5, 1, 1}, {5, 2, 0}, r4(6.4e5), r4(-1.4), r4(0.0), 2, {0, 0, 0}, {r4(1.0e8), r4(0.44), r4(0.0)},
       {rounded("(1PE9.2)", 1.0e2), rounded("(1PE9.2)", 9.0e4), rounded("(1PE9.2)", 1.0e4),
        rounded("(1PE9.2)", 0.5), 0.0}},
      {{3, 2, 0}, {3, 1, 1}, r4(1.0e10), r4(0.0), r4(4.0e5), 3, {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 0, 0}},
      {{3, 1, 1}, {3, 2, 0}, 0.0, 0.0, 0.0, -3, {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 0, 0}},
  };
  m.pointers = {{1, 1, 2}, {1, 2, -2}, {1, 3, -2}, {1, 4, 2}, {1, 5, -2},
                {2, 1, -1}, {2, 2, 1}, {2, 3, 1}, {2, 4, -1}, {2, 5, 1}};
  m.irever = {1, 1, 1, 2, 3};
  m.tbnames = {"M   ", "M'  "};
  m.eff = {{1.0, 1.0, 1.0}, {r4(1.0), r4(2.5), r4(0.5)}};
  return m;
}

// A test in its own folder whose units are closed at the end.
class RunFileTest : public testsupport::InTempDir {
 protected:
  void TearDown() override {
    for (int u : {3, 6, 10}) recio::close(u);
    testsupport::InTempDir::TearDown();
  }
  // Routes the listing to a file; listing() closes it and returns its text.
  void capture() { recio::open(6, "listing.txt"); }
  std::string listing() {
    recio::close(6);
    return testsupport::slurp(dir() / "listing.txt");
  }
};

}  // namespace fixture

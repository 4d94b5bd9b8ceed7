#include "prepdata/transport_fit.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "prepdata/collision.hpp"
#include "prepdata/logfit.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "testdir.hpp"

namespace {

using testsupport::InTempDir;
using testsupport::slurp;
using testsupport::spit;

constexpr double R = 8.3143;

struct Species {
  std::string name;
  double mkg;  // kg/mol
  int igeo;
  double eps, sig, dip, pol, zrot;
  double cpr;  // cp/R, constant
};

// Species data as the driver holds them, with a constant heat capacity.
struct Set {
  explicit Set(const std::vector<Species>& s) : sp(s) {
    for (const Species& x : s) {
      names.push_back(x.name);
      xmol.push_back(x.mkg);
      xmolg.push_back(x.mkg * 1000.0);
      igeo.push_back(x.igeo);
      eps.push_back(x.eps);
      sig.push_back(x.sig);
      dip.push_back(x.dip);
      pol.push_back(x.pol);
      zrot.push_back(x.zrot);
      const double c[7] = {x.cpr * R, 0, 0, 0, 0, -1000.0, 100.0};
      hcpl.insert(hcpl.end(), c, c + 7);
      hcph.insert(hcph.end(), c, c + 7);
      const double t[3] = {180.0, 1000.0, 5000.0};
      tr.insert(tr.end(), t, t + 3);
    }
    const std::size_t n = s.size();
    xlam.assign(4 * n, 0.0);
    xlmo.assign(4 * n, 0.0);
    eta.assign(4 * n, 0.0);
    d.assign(4 * n * n, 0.0);
  }
  int ns() const { return static_cast<int>(sp.size()); }
  std::vector<Species> sp;
  std::vector<std::string> names;
  std::vector<double> xmol, xmolg, eps, sig, dip, pol, zrot, hcpl, hcph, tr, xlam, xlmo, eta, d;
  std::vector<int> igeo;
};

std::string rtrim(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

// The fitted property at t from coefficients c(1..4).
double fitted(const double* c, double t) {
  const double l = std::log(t);
  return std::exp(c[0] + l * (c[1] + l * (c[2] + l * c[3])));
}

int genlam(Set& s, bool& lsw) {
  int st = -1;
  pub::genlam(s.ns(), 0, 26, s.hcpl.data(), s.hcph.data(), s.tr.data(), s.xmolg.data(), s.sig.data(),
              s.eps.data(), s.igeo.data(), s.dip.data(), s.zrot.data(), s.names.data(), 6, s.xlam.data(),
              s.xlmo.data(), s.eta.data(), st, lsw);
  return st;
}

int gendif(Set& s) {
  int st = 1;
  bool lsw = false;
  pub::gendif(s.ns(), s.eps.data(), s.sig.data(), s.dip.data(), s.pol.data(), s.xmolg.data(), s.names.data(), 0,
              26, 6, s.d.data(), st, lsw);
  return st;
}

const Species kN2{"N2", 0.0280134, 1, 97.53, 3.621, 0.0, 1.76, 4.0, 3.5};
const Species kAr{"AR", 0.039948, 0, 136.5, 3.33, 0.0, 0.0, 0.0, 2.5};
const Species kH2O{"H2O", 0.0180153, 2, 572.4, 2.605, 1.844, 0.0, 4.0, 4.5};

double omega(int kind, double ts, double ds) {
  int st = 0;
  const double v = pub::mxiome(kind, ts, ds, 6, st);
  EXPECT_EQ(st, 1);
  return v;
}

TEST(Genlam, ViscosityOfNitrogen) {
  Set s({kN2});
  bool lsw = true;
  EXPECT_EQ(genlam(s, lsw), 1);
  EXPECT_FALSE(lsw);  // cleared for the rest of the run
  // First-order Chapman-Enskog viscosity at 300 K, in kg/(m s).
  const double hand = 2.669e-6 * std::sqrt(28.0134 * 300.0) / (3.621 * 3.621 * omega(2, 300.0 / 97.53, 0.0));
  const double eta = fitted(&s.eta[0], 300.0);
  EXPECT_NEAR(eta / hand, 1.0, 0.005);
  EXPECT_NEAR(eta, 1.78e-5, 0.03 * 1.78e-5);  // measured value
  // Conductivity of N2 at 300 K is about 0.026 W/(m K); the translational part lies below it.
  const double lam = fitted(&s.xlam[0], 300.0);
  EXPECT_NEAR(lam, 0.026, 0.1 * 0.026);
  EXPECT_LT(fitted(&s.xlmo[0], 300.0), lam);
}

// First-order Chapman-Enskog viscosity of a non-polar species in kg/(m s).
double chapman_enskog_eta(const Species& sp, double t) {
  return 2.669e-6 * std::sqrt(sp.mkg * 1000.0 * t) / (sp.sig * sp.sig * omega(2, t / sp.eps, 0.0));
}

class GenlamListing : public InTempDir {};

// Thermodynamic data from 300 K (lower limit 280 K) leave the 200 K grid point below them:
// only the heat capacity is taken at 280 K, viscosity and self-diffusion stay at 200 K.
TEST_F(GenlamListing, GridPointBelowTheThermodynamicData) {
  Set s({kN2, kAr});
  for (int k = 0; k < 2; ++k) s.tr[3 * k] = 280.0;
  const std::vector<double> tr = s.tr;
  bool lsw = false;
  recio::open(units::kListing, "listing.txt");
  EXPECT_EQ(genlam(s, lsw), 1);
  recio::close(units::kListing);
  EXPECT_EQ(s.tr, tr);
  // No fit is worse than the 2 % warning limit.
  const std::string listing = slurp("listing.txt");
  EXPECT_EQ(listing.find("WARNING"), std::string::npos) << listing;
  for (int k = 0; k < 2; ++k) {
    for (double t : {200.0, 300.0, 500.0}) {
      const double hand = chapman_enskog_eta(s.sp[k], t);
      EXPECT_NEAR(fitted(&s.eta[4 * k], t) / hand, 1.0, 0.01) << s.sp[k].name << " " << t;
    }
  }
  // Argon keeps the Eucken ratio at the lowest grid point as well.
  EXPECT_NEAR(fitted(&s.xlam[4], 200.0) / fitted(&s.eta[4], 200.0), 3.75 * R / 0.039948, 1e-7);
}

TEST(Genlam, MonatomicGasHasTheEuckenConductivity) {
  Set s({kAr});
  bool lsw = false;
  EXPECT_EQ(genlam(s, lsw), 1);
  // lambda = 3.75 R eta / M at every temperature; lambda_mono is all of lambda.
  for (double t : {200.0, 300.0, 1234.0, 2600.0}) {
    const double lam = fitted(&s.xlam[0], t);
    EXPECT_NEAR(lam / fitted(&s.eta[0], t), 3.75 * R / 0.039948, 1e-7) << t;
    EXPECT_NEAR(fitted(&s.xlmo[0], t) / lam, 1.0, 1e-9) << t;
  }
}

TEST(Genlam, SelfDiffusionCorrectionOnlyForH2O) {
  Species lower = kH2O;
  lower.name = "h2o";
  Set s({kH2O, lower});
  bool lsw = false;
  EXPECT_EQ(genlam(s, lsw), 1);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(s.eta[c], s.eta[4 + c]);  // viscosity unaffected
  EXPECT_GT(std::fabs(s.xlam[0] - s.xlam[4]), 1e-6);
}

TEST(Gendif, BinaryDiffusionAgainstKineticTheory) {
  // eps_AB = sqrt(50*200) = 100 K puts T* = 10 at 1000 K, a grid point of the table.
  const Species a{"A", 0.020, 0, 50.0, 3.0, 0.0, 0.0, 0.0, 2.5};
  const Species b{"B", 0.040, 0, 200.0, 4.0, 0.0, 0.0, 0.0, 2.5};
  Set s({a, b});
  EXPECT_EQ(gendif(s), 1);
  auto pd = [&](int k, int j, double t) { return fitted(&s.d[4 * ((k - 1) + 2 * (j - 1))], t); };
  const double mred = (20.0 + 40.0) / (2.0 * 20.0 * 40.0);
  const double hand = 0.02663 * std::sqrt(1.0e9 * mred) / (3.5 * 3.5 * static_cast<double>(0.7422f));
  EXPECT_NEAR(pd(2, 1, 1000.0) / hand, 1.0, 0.005);
  // A with itself: T* = 20 at 1000 K.
  const double self = 0.02663 * std::sqrt(1.0e9 / 20.0) / (3.0 * 3.0 * static_cast<double>(0.664f));
  EXPECT_NEAR(pd(1, 1, 1000.0) / self, 1.0, 0.005);
  // Only pairs j <= k are fitted.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(s.d[4 * 2 + c], 0.0);
  // O2-N2 measures about 0.20 cm^2/s at 1 atm and 293 K; check the magnitude with N2-N2 alike.
  Set n({kN2});
  EXPECT_EQ(gendif(n), 1);
  EXPECT_NEAR(fitted(&n.d[0], 293.0) / 101325.0 * 1e4, 0.20, 0.03);
}

TEST(Gendif, CombinationRules) {
  // Polar H2O with non-polar partners: alpha = 0 gives the plain rules with delta* = 0.
  Species n0 = kN2;
  n0.pol = 0.0;
  Species h2o0 = kH2O;
  h2o0.dip = 0.0;
  Set polar({kH2O, n0}), plain({h2o0, n0}), induced({kH2O, kN2});
  EXPECT_EQ(gendif(polar), 1);
  EXPECT_EQ(gendif(plain), 1);
  EXPECT_EQ(gendif(induced), 1);
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(polar.d[4 + c], plain.d[4 + c], 1e-12) << c;

  // With polarisability: xi from the induced dipole, sigma shrinks and eps grows.
  const double xi = 1.0 + 0.25 * (1.76 / std::pow(3.621, 3)) *
                              (static_cast<double>(7243.23f) * 1.844 * 1.844 / (572.4 * std::pow(2.605, 3))) *
                              std::sqrt(572.4 / 97.53);
  const double skj = 0.5 * (3.621 + 2.605) * std::pow(xi, -1.0 / 6.0);
  const double ekj = xi * xi * std::sqrt(572.4 * 97.53);
  const double mred = (18.0153 + 28.0134) / (2.0 * 18.0153 * 28.0134);
  const double t = 1000.0;
  const double hand = 0.02663 * std::sqrt(t * t * t * mred) / (skj * skj * omega(1, t / ekj, 0.0));
  EXPECT_NEAR(fitted(&induced.d[4], t) / hand, 1.0, 0.005);

  // Polar with itself: delta* = 3621.5 mu^2/(eps sigma^3).
  const double ds = 3621.5 * 1.844 * 1.844 / (572.4 * std::pow(2.605, 3));
  const double self = 0.02663 * std::sqrt(t * t * t / 18.0153) / (2.605 * 2.605 * omega(1, t / 572.4, ds));
  EXPECT_NEAR(fitted(&induced.d[0], t) / self, 1.0, 0.005);
}

class GendifFailure : public InTempDir {};

TEST_F(GendifFailure, LaterPairsAreFittedAndTheFailureStays) {
  // eps/k = 9000 K leaves T* below the table for the pair (1, 1) only.
  Species hot = kN2;
  hot.name = "HOT";
  hot.eps = 9000.0;
  Set s({hot, kN2}), ref({kN2});
  recio::open(units::kListing, "listing.txt");
  EXPECT_EQ(gendif(s), 0);
  recio::close(units::kListing);
  EXPECT_NE(slurp("listing.txt").find("ERROR: Collision integral undefined in -MXIOME-"), std::string::npos);
  EXPECT_EQ(gendif(ref), 1);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(s.d[4 * 3 + c], ref.d[c]) << c;  // pair (2, 2)
  EXPECT_NE(s.d[4 * 1], 0.0);                                           // pair (2, 1)
  // A failure handed in is never undone.
  int st = 0;
  bool lsw = false;
  pub::gendif(ref.ns(), ref.eps.data(), ref.sig.data(), ref.dip.data(), ref.pol.data(), ref.xmolg.data(),
              ref.names.data(), 0, 26, 6, ref.d.data(), st, lsw);
  EXPECT_EQ(st, 0);
}

TEST(Diffit, PolynomialAndCount) {
  const double a[4] = {1, 2, 3, 4}, x[2] = {0.0, 2.0};
  double y[2] = {0, 0};
  int ierr = 5;
  pub::diffit(4, a, x, y, 2, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_DOUBLE_EQ(y[0], 1.0);
  EXPECT_DOUBLE_EQ(y[1], 1.0 + 4.0 + 12.0 + 32.0);
  pub::diffit(3, a, x, y, 2, ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_DOUBLE_EQ(y[1], 1.0 + 4.0 + 12.0);
}

// ------------------------------------------------------------------ the whole step

struct Genspd : InTempDir {
  // Runs the transport step for the species of the data base "MOLNEW" in the examples,
  // writing "fort.3" and "listing.txt".
  int run(Set& s, bool lsw = false, int lrw = 200000, const char* molnew = nullptr) {
    std::vector<double> rw(lrw > 0 ? lrw : 1);
    std::vector<int> iw(200);
    std::unique_ptr<bool[]> lw(new bool[200]);
    std::filesystem::remove("fort.3");
    std::filesystem::remove("listing.txt");
    recio::open(1, molnew ? molnew : std::string(RF_DATA_DIR) + "/MOLNEW", recio::OpenStatus::Old);
    recio::open(3, "fort.3");
    recio::open(units::kListing, "listing.txt");
    int st = -1;
    pub::genspd(s.ns(), 1, 3, 6, s.names.data(), s.xmol.data(), s.hcpl.data(), s.hcph.data(), s.tr.data(), 0.0,
                2500.0, st, lsw, rw.data(), lrw, iw.data(), 200, lw.get(), 200);
    recio::close(units::kListing);
    recio::close(3);
    recio::close(1);
    return st;
  }
  static std::vector<std::string> lines(const std::string& file) {
    std::vector<std::string> v;
    std::istringstream in(slurp(file));
    std::string l;
    while (std::getline(in, l)) v.push_back(l);
    return v;
  }
};

std::vector<Species> h2air(int n) {
  const std::vector<Species> all = {
      {"H2", 0.0020158, 1, 38.0, 2.92, 0.0, 0.79, 280.0, 3.5},
      kN2,
      {"O2", 0.0319988, 1, 107.4, 3.458, 0.0, 1.6, 3.8, 3.5},
      kH2O,
      kAr,
      {"OH", 0.0170073, 1, 80.0, 2.75, 0.0, 0.0, 0.0, 3.5},
      {"H", 0.0010079, 0, 145.0, 2.05, 0.0, 0.0, 0.0, 2.5},
  };
  return std::vector<Species>(all.begin(), all.begin() + n);
}

TEST_F(Genspd, RecordsForOneSpecies) {
  Set s({kN2});
  bool lsw = true;
  EXPECT_EQ(run(s, lsw), 1);
  const auto l = lines("fort.3");
  ASSERT_EQ(l.size(), 12u);
  const char* labels[] = {" XLAM(   1) ", " XLMO(   1) ", " ETA (   1) ", " D(   1   1)", " EPS/K      ",
                          " SIGMA      ", " DI1        ", " DI2        ", " DI3        ", " HL,HH(   1)"};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(l[i].substr(0, 12), labels[i]) << i;
  // Fit records: four numbers of 11 columns, each followed by a blank.
  EXPECT_EQ(rtrim(l[0]).size(), 12u + 4 * 12 - 1);
  EXPECT_EQ(rtrim(l[4]), " EPS/K       9.7530E+01");
  EXPECT_EQ(rtrim(l[5]), " SIGMA       3.6210E+00");
  EXPECT_EQ(rtrim(l[7]), " DI2         1.7600E+00");
  // Thermochemistry per unit mass: cp = 3.5 R / M in both ranges, then the three temperatures.
  EXPECT_EQ(l[9].substr(12, 12), " 1.0388E+03 ");
  EXPECT_EQ(l[10].substr(24, 12), " 1.0388E+03 ");
  EXPECT_EQ(l[11].substr(48), " 1.800E+02  1.000E+03  5.000E+03");
  // The fitted viscosity in the run file.
  std::istringstream eta(l[2].substr(12));
  double c[4];
  for (double& v : c) eta >> v;
  EXPECT_NEAR(fitted(c, 300.0), 1.78e-5, 0.03 * 1.78e-5);
}

TEST_F(Genspd, RecordsForSevenSpecies) {
  Set s(h2air(7));
  EXPECT_EQ(run(s), 1);
  const auto l = lines("fort.3");
  ASSERT_EQ(l.size(), 7u * 3 + 28 + 5 * 2 + 7 * 3);
  int d = 0;
  for (const std::string& x : l) d += x.rfind(" D(", 0) == 0;
  EXPECT_EQ(d, 28);
  EXPECT_EQ(l[21], " D(   1   1)" + l[21].substr(12));
  EXPECT_EQ(l[22].substr(0, 12), " D(   2   1)");
  EXPECT_EQ(l[48].substr(0, 12), " D(   7   7)");
  // Five values on the labelled line, the other two on the next line from column 1.
  EXPECT_EQ(rtrim(l[49]).size(), 12u + 5 * 12 - 1);
  EXPECT_EQ(rtrim(l[50]), " 8.0000E+01  1.4500E+02");
  EXPECT_EQ(l[51].substr(0, 12), " SIGMA      ");
  EXPECT_EQ(l[59].substr(0, 12), " HL,HH(   1)");
  EXPECT_EQ(l[77].substr(0, 12), " HL,HH(   7)");
  const auto listing = lines("listing.txt");  // two "(2X)" lines, no warning
  ASSERT_EQ(listing.size(), 2u);
  for (const std::string& x : listing) EXPECT_EQ(x.find_first_not_of(' '), std::string::npos) << x;
}

// The kinetic-theory values of the viscosity and conductivity fits at T (K), computed afresh
// from first-order Chapman-Enskog theory with rotational relaxation; cp in J/(mol K) belongs to
// T raised to the lower limit of the thermodynamic data. SI units.
struct Kinetic {
  double lam, lmono, eta;
};
Kinetic kinetic_theory(const Species& sp, double t, double cp) {
  const double m = sp.mkg * 1000.0, s = sp.sig, e = sp.eps;
  auto parker = [](double x) { return 1.0 + 2.7842 * std::sqrt(x) + 4.4674 * x + 5.5683 * x * std::sqrt(x); };
  double zrot = sp.zrot * parker(e / 298.0) / parker(e / t);
  if (zrot < 1e-20) zrot = 1e20;
  const double dstar = 3621.6 * sp.dip * sp.dip / (e * s * s * s);
  const double om22 = omega(2, t / e, dstar), om11 = omega(1, t / e, dstar);
  const double eta = 2.669e-5 * std::sqrt(m * t) / (s * s * om22);  // g/(cm s)
  const double ctr = 1.5 * R;
  const double crot = (sp.igeo == 0 ? 0.0 : sp.igeo == 1 ? 1.0 : 1.5) * R;  // atom, linear, non-linear
  const double cvib = cp - R - crot - ctr;
  double dself = 0.002662 * std::pow(t, 1.5) / (std::sqrt(m) * s * s * om11);
  if (sp.name == "H2O") dself /= 1.0 + 2.37e6 * R / ((crot + cvib) * t * t * s * s * om11);
  const double r = 0.01203 * m * dself / (t * eta);
  const double a = 2.5 - r, b = zrot + 0.63662 * (1.6667 * crot / R + r);
  const double ftr = 2.5 * (1.0 - 0.63662 * crot * a / (ctr * b));
  const double frot = r * (1.0 + 0.63662 * a / b);
  const double lam = eta * (ftr * ctr + frot * crot + r * cvib) / m;
  return {100.0 * lam, 100.0 * eta * ftr * ctr / m, 0.1 * eta};
}

// The "XLAM", "XLMO" and "ETA" records against a fresh kinetic-theory computation at the 25 fit
// temperatures, fitted by the same least squares: atoms, linear and non-linear molecules (the
// rotational heat capacity R or 1.5 R), the polar H2O with its self-diffusion correction, and
// heat capacities that rise with T, two of them with data from 300 K only.
TEST_F(Genspd, ConductivityRecordsMatchKineticTheory) {
  const std::vector<Species> species = {
      kN2,
      {"CO2", 0.0440095, 1, 244.0, 3.763, 0.0, 2.65, 2.1, 4.0},
      {"CH4", 0.0160425, 2, 141.4, 3.746, 0.0, 2.6, 13.0, 4.5},
      kH2O,
      kAr,
  };
  const double slope[] = {0.5, 1.2, 3.0, 1.5, 0.0};  // d(cp/R)/dT per 1000 K
  const double tlow[] = {280.0, 180.0, 280.0, 180.0, 180.0};
  Set s(species);
  const int ns = s.ns();
  for (int k = 0; k < ns; ++k) {
    for (double* h : {&s.hcpl[7 * k], &s.hcph[7 * k]}) h[1] = slope[k] * R / 1000.0;
    s.tr[3 * k] = tlow[k];
  }
  ASSERT_EQ(run(s), 1);
  const auto l = lines("fort.3");
  auto numbers = [&](const std::string& label, int count) {
    std::vector<double> v;
    for (std::size_t i = 0; i < l.size(); ++i) {
      if (l[i].rfind(label, 0) != 0) continue;
      std::istringstream in(l[i].substr(12) + (i + 1 < l.size() ? " " + l[i + 1] : ""));
      for (double x; static_cast<int>(v.size()) < count && in >> x;) v.push_back(x);
    }
    EXPECT_EQ(static_cast<int>(v.size()), count) << label;
    return v;
  };
  // The molecular data read from "MOLNEW" are those of the table above.
  const auto epsk = numbers(" EPS/K", ns), sigma = numbers(" SIGMA", ns), dip = numbers(" DI1", ns);
  const auto zrot = numbers(" DI3", ns);
  for (int k = 0; k < ns; ++k) {
    EXPECT_DOUBLE_EQ(epsk[k], species[k].eps) << species[k].name;
    EXPECT_DOUBLE_EQ(sigma[k], species[k].sig) << species[k].name;
    EXPECT_DOUBLE_EQ(dip[k], species[k].dip) << species[k].name;
    EXPECT_DOUBLE_EQ(zrot[k], species[k].zrot) << species[k].name;
  }

  constexpr int np = 25;
  std::vector<double> t(np);
  for (int i = 0; i < np; ++i) t[i] = 200.0 + 100.0 * i;
  for (int k = 0; k < ns; ++k) {
    const Species& sp = species[k];
    std::array<std::vector<double>, 3> fresh;
    for (double ti : t) {
      const double cp = R * (sp.cpr + slope[k] * std::max(ti, tlow[k]) / 1000.0);
      const Kinetic v = kinetic_theory(sp, ti, cp);
      fresh[0].push_back(v.lam);
      fresh[1].push_back(v.lmono);
      fresh[2].push_back(v.eta);
    }
    const char* labels[3] = {" XLAM(", " XLMO(", " ETA ("};
    for (int q = 0; q < 3; ++q) {
      char label[16];
      std::snprintf(label, sizeof label, "%s%4d)", labels[q], k + 1);
      const auto rec = numbers(label, 4);
      std::vector<double> yf(np), c(4), a(4 * np), w1(np), w2(np);
      double errmax = 0.0;
      int imax = 0, st = 0;
      pub::logfit(np, 4, t.data(), fresh[q].data(), yf.data(), c.data(), errmax, imax, 6, a.data(), w1.data(),
                  w2.data(), st);
      ASSERT_EQ(st, 1);
      EXPECT_LT(errmax, 0.02) << label;
      // The records round each coefficient to five digits: ln q may move by at most half a
      // unit in the last digit of every term.
      for (int i = 0; i < np; ++i) {
        const double x = std::log(t[i]);
        const double rounding = 5e-5 * (std::fabs(c[0]) + std::fabs(c[1] * x) + std::fabs(c[2] * x * x) +
                                        std::fabs(c[3] * x * x * x));
        EXPECT_LT(std::fabs(std::log(fitted(rec.data(), t[i]) / yf[i])), rounding) << label << " " << t[i];
      }
    }
  }
}

// A run that fails ends in the step's banner with status 0; fort.3 and the listing remain.
struct Failure {
  const char* what;
  std::vector<Species> species;
  int lrw;
  const char* listing;  // expected in the listing
  bool records;         // transport records written
};

TEST_F(Genspd, FailuresEndWithTheBanner) {
  Species neg = kN2;
  neg.name = "XN2";
  neg.cpr = -20.0;  // no positive conductivity
  spit("MOL",
       "N2       1    28.013    97.530     3.621     0.000     1.760     4.000\n"
       "XN2      1    28.013    97.530     3.621     0.000     1.760     4.000\n"
       "BADSIG   1    28.013    97.530    -3.621     0.000     1.760     4.000\n"
       "HOT      1    28.013  9000.000     3.621     0.000     1.760     4.000\n");
  Species badsig = kN2;
  badsig.name = "BADSIG";
  Species hot = kN2;
  hot.name = "HOT";
  const Failure cases[] = {
      {"missing", {kN2, kAr}, 200000, "ERROR - Species AR       not found in species database", false},
      {"work", {kN2}, 25, " Needed real work array (      26) exceeds supplied array RW(      25)", false},
      {"sigma", {badsig}, 200000, "ERROR - Species BADSIG   has collision diameter SIG <= 0", false},
      {"negative", {kN2, neg}, 200000, "ERROR: LAMBDA OF SPECIES XN2      NOT POSITIVE AT  200. K", true},
      {"collision", {hot}, 200000, "ERROR: Collision integral undefined in -MXIOME-", true},
  };
  for (const Failure& f : cases) {
    Set s(f.species);
    EXPECT_EXIT(run(s, false, f.lrw, "MOL"), ::testing::ExitedWithCode(recio::kExitRefused), "") << f.what;
    const std::string out = slurp("listing.txt");
    EXPECT_NE(out.find(f.listing), std::string::npos) << f.what << ":\n" << out;
    EXPECT_NE(out.find("\n      ***************ABNORMAL END IN GENSPD***************\n"), std::string::npos)
        << f.what << ":\n" << out;
    EXPECT_EQ(slurp("fort.3").find(" XLAM("), f.records ? 0 : std::string::npos) << f.what;
  }
}

TEST_F(Genspd, TemperatureInterval) {
  struct Case {
    double tu, tb;
    const char* message;
  } cases[] = {
      {0.0, 200.0, "TEMPERATURE INTERVAL TOO SMALL, TB-TU < 300 K"},
      {0.0, 5000.0, "TEMPERATURE INTERVAL TOO LARGE, TB-TU > 5000 K"},
  };
  for (const Case& c : cases) {
    Set s({kN2});
    std::vector<int> igeo = {1};
    std::filesystem::remove("fort.3");
    std::filesystem::remove("listing.txt");
    recio::open(3, "fort.3");
    recio::open(units::kListing, "listing.txt");
    int st = 1;
    bool lsw = false;
    pub::gentra(1, 3, 6, s.names.data(), s.xmol.data(), s.hcpl.data(), s.hcph.data(), s.tr.data(), c.tu, c.tb,
                igeo.data(), s.sig.data(), s.eps.data(), s.dip.data(), s.pol.data(), s.zrot.data(), s.xlam.data(),
                s.xlmo.data(), s.eta.data(), s.d.data(), st, lsw);
    recio::close(units::kListing);
    recio::close(3);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(slurp("listing.txt"), std::string("     ") + c.message + "\n");
    EXPECT_EQ(slurp("fort.3"), "");
  }
}

}  // namespace

// The hydrogen/air example through the preprocessor and back through the solver's readers of the
// species and mechanism data: what the readers store must be what the preprocessor computed and
// wrote, and the rates and transport properties built from it must obey conservation,
// equilibrium and measured values.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "physchem/blocks.hpp"
#include "physchem/mechanism.hpp"
#include "physchem/rates.hpp"
#include "physchem/species.hpp"
#include "physchem/thermo.hpp"
#include "physchem/transport.hpp"
#include "recio/recio.hpp"
#include "tavinp.hpp"
#include "testdir.hpp"

namespace {

using testsupport::slurp;

const std::filesystem::path kExample = std::filesystem::path(RF_DATA_DIR) / ".." / "h2-air-flame";

// ----------------------------------------------------------------------------- the example's data

// Species of the example in list order, with their atoms of H, O, N, AR.
struct Species {
  const char* name;
  std::array<int, 4> atoms;
};
const std::vector<Species> kSpecies = {
    {"H2", {2, 0, 0, 0}}, {"O2", {0, 2, 0, 0}},  {"H2O", {2, 1, 0, 0}},  {"H", {1, 0, 0, 0}},  {"O", {0, 1, 0, 0}},
    {"OH", {1, 1, 0, 0}}, {"HO2", {1, 2, 0, 0}}, {"H2O2", {2, 2, 0, 0}}, {"AR", {0, 0, 0, 1}}, {"N2", {0, 0, 2, 0}}};
constexpr int kNs = 10;
const std::array<const char*, 4> kElements = {"H", "O", "N", "AR"};
const std::array<double, 4> kElementMass = {0.0010079, 0.0159994, 0.0140067, 0.039948};

// The reaction cards of the example's MEC (A in cm, mol, s; E in kJ/mol); every card is
// reversible. Card 22 is the fall-off reaction: its A, b, E are the low-pressure limit.
struct Card {
  std::vector<std::string> ed, pr;
  double a, b, e;
};
const std::vector<Card> kCards = {
    {{"O", "O", "M(1)"}, {"O2", "M(1)"}, 1.200E+17, -1.0, 0.0},
    {{"O", "H", "M(2)"}, {"OH", "M(2)"}, 5.000E+17, -1.0, 0.0},
    {{"O", "H2"}, {"H", "OH"}, 3.870E+04, 2.7, 26.19184},
    {{"O", "HO2"}, {"OH", "O2"}, 2.000E+13, 0.0, 0.0},
    {{"O", "H2O2"}, {"OH", "HO2"}, 9.630E+06, 2.0, 16.736},
    {{"H", "O2", "M(3)"}, {"HO2", "M(3)"}, 2.800E+18, -0.86, 0.0},
    {{"H", "O2", "O2"}, {"HO2", "O2"}, 2.080E+19, -1.24, 0.0},
    {{"H", "O2", "H2O"}, {"HO2", "H2O"}, 1.126E+19, -0.76, 0.0},
    {{"H", "O2", "N2"}, {"HO2", "N2"}, 2.600E+19, -1.24, 0.0},
    {{"H", "O2", "AR"}, {"HO2", "AR"}, 7.000E+17, -0.8, 0.0},
    {{"H", "O2"}, {"O", "OH"}, 2.650E+16, -0.6707, 71.299544},
    {{"H", "H", "M(4)"}, {"H2", "M(4)"}, 1.000E+18, -1.0, 0.0},
    {{"H", "H", "H2"}, {"H2", "H2"}, 9.000E+16, -0.6, 0.0},
    {{"H", "H", "H2O"}, {"H2", "H2O"}, 6.000E+19, -1.25, 0.0},
    {{"H", "OH", "M(5)"}, {"H2O", "M(5)"}, 2.200E+22, -2.0, 0.0},
    {{"H", "HO2"}, {"O", "H2O"}, 3.970E+12, 0.0, 2.807464},
    {{"H", "HO2"}, {"O2", "H2"}, 4.480E+13, 0.0, 4.468512},
    {{"H", "HO2"}, {"OH", "OH"}, 8.400E+13, 0.0, 2.65684},
    {{"H", "H2O2"}, {"HO2", "H2"}, 1.210E+07, 2.0, 21.7568},
    {{"H", "H2O2"}, {"OH", "H2O"}, 1.000E+13, 0.0, 15.0624},
    {{"OH", "H2"}, {"H", "H2O"}, 2.160E+08, 1.51, 14.35112},
    {{"OH", "OH", "M(2)"}, {"H2O2", "M(2)"}, 2.300E+18, -0.9, -7.1128},
    {{"OH", "OH"}, {"O", "H2O"}, 3.570E+04, 2.4, -8.82824},
    {{"OH", "HO2"}, {"O2", "H2O"}, 1.450E+13, 0.0, -2.092},
    {{"OH", "H2O2"}, {"HO2", "H2O"}, 2.000E+12, 0.0, 1.786568},
    {{"OH", "H2O2"}, {"HO2", "H2O"}, 1.700E+18, 0.0, 123.05144},
    {{"HO2", "HO2"}, {"O2", "H2O2"}, 1.300E+11, 0.0, -6.81992},
    {{"HO2", "HO2"}, {"O2", "H2O2"}, 4.200E+14, 0.0, 50.208},
    {{"OH", "HO2"}, {"O2", "H2O"}, 5.000E+15, 0.0, 72.50872},
};
constexpr int kFalloffCard = 22;
// High-pressure limit (cm, mol, s; kJ/mol) and Troe parameters T***, T*, T**, a of card 22.
constexpr double kInfA = 7.400E+13, kInfB = -0.37, kInfE = 0.0;
constexpr double kT3 = 94.0, kT1 = 1756.0, kT2 = 5182.0, kAlf = 0.7346;

// Efficiencies of the COLL block (its TROE line makes every other entry 1.0).
const std::map<std::string, std::map<std::string, double>> kColl = {
    {"M(1)", {{"H2", 2.4}, {"H2O", 15.4}, {"AR", 0.83}}},
    {"M(2)", {{"H2", 2.0}, {"H2O", 6.0}, {"AR", 0.7}}},
    {"M(3)", {{"O2", 0.0}, {"H2O", 0.0}, {"N2", 0.0}, {"AR", 0.0}}},
    {"M(4)", {{"H2", 0.0}, {"H2O", 0.0}, {"AR", 0.63}}},
    {"M(5)", {{"H2", 0.73}, {"H2O", 3.65}, {"AR", 0.38}}},
};
constexpr int kNtb = 20;  // M(5) is third body 20 of the name table

int species_no(const std::string& name) {
  for (int i = 0; i < kNs; ++i)
    if (name == kSpecies[i].name) return i + 1;
  if (name.rfind("M(", 0) == 0) return kNs + 15 + std::stoi(name.substr(2));
  ADD_FAILURE() << "unknown name " << name;
  return 0;
}

std::string pad8(std::string s) {
  s.resize(8, ' ');
  return s;
}

std::string trim(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

double molar_mass(int i) {  // 1-based
  double m = 0.0;
  for (int e = 0; e < 4; ++e) m += kSpecies[i - 1].atoms[e] * kElementMass[e];
  return m;
}

// NASA polynomials of a species as the data base gives them (dimensionless).
struct Nasa {
  std::array<double, 7> low{}, high{};
  double tlow = 0, thigh = 0, tmid = 0;

  const std::array<double, 7>& set(double t) const { return t <= tmid ? low : high; }
  double h_rt(double t) const {
    const auto& a = set(t);
    return a[0] + a[1] * t / 2 + a[2] * t * t / 3 + a[3] * t * t * t / 4 + a[4] * t * t * t * t / 5 + a[5] / t;
  }
  double s_r(double t) const {
    const auto& a = set(t);
    return a[0] * std::log(t) + a[1] * t + a[2] * t * t / 2 + a[3] * t * t * t / 3 + a[4] * t * t * t * t / 4 + a[6];
  }
  double g_rt(double t) const { return h_rt(t) - s_r(t); }
};

// The example's THERMO, read by columns: name in 1-18, limits in 46-55, 56-65, 66-73; the
// coefficients in 15-column fields, high range first.
std::map<std::string, Nasa> read_thermo() {
  std::istringstream in(slurp(kExample / "THERMO"));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::map<std::string, Nasa> out;
  for (std::size_t i = 0; i + 3 < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.size() < 80 || l[79] != '1') continue;
    Nasa n;
    n.tlow = std::stod(l.substr(45, 10));
    n.thigh = std::stod(l.substr(55, 10));
    n.tmid = std::stod(l.substr(65, 8));
    std::vector<double> c;
    for (int k = 1; k <= 3; ++k)
      for (int f = 0; f < (k == 3 ? 4 : 5); ++f) c.push_back(std::stod(lines[i + k].substr(15 * f, 15)));
    for (int k = 0; k < 7; ++k) {
      n.high[k] = c[k];
      n.low[k] = c[7 + k];
    }
    out[trim(l.substr(0, 18))] = n;
  }
  return out;
}

// MOLNEW fields per species: geometry, molar mass, eps/k, sigma, dipole, polarisability, Zrot.
std::map<std::string, std::vector<double>> read_molnew() {
  std::istringstream in(slurp(kExample / "MOLNEW"));
  std::map<std::string, std::vector<double>> out;
  for (std::string l; std::getline(in, l);) {
    std::istringstream f(l);
    std::string name;
    std::vector<double> v(7);
    f >> name;
    bool ok = true;
    for (double& x : v) ok = ok && static_cast<bool>(f >> x);
    if (ok) out[name] = v;
  }
  return out;
}

// ----------------------------------------------------------------------------- the solver's read

// What the solver's run-file reader takes itself around the two readers.
struct RunFile {
  std::vector<int> raw = std::vector<int>(60);
  int ns = -1, nele = -1, nss = -1, neles = -1, nbrut = -1, nphot = -1, ngrid = -1, iord = -1;
  int ierr_spe = -1, ierr_mec = -1;
  std::vector<double> left, right;  // T, H, P, X(1..NS), PHI, G, v, FREQ, FAC, OMEG
  std::array<std::array<double, 4>, 7> cond{};
  std::vector<int> flags;
  std::string next;  // the record after the species flags
};

// Reads fort.3 in the solver's order, with the species and mechanism readers filling the shared
// blocks at the solver's capacities, and builds the packed molar species data.
void read_back(RunFile& f) {
  using namespace pub;
  ASSERT_EQ(recio::open(3, "fort.3", recio::OpenStatus::Old), recio::kOk);
  recio::open(6, "readback.txt");
  std::string rec;
  do {
    ASSERT_EQ(recio::read_stat(3, "(A4)", rec), recio::kOk) << "no section";
  } while (rec != ">INP");
  ASSERT_EQ(recio::read_stat(3, "(12X,20I3,/,12X,20I3,/,12X,20I3)", std::span<int>(f.raw)), recio::kOk);
  ASSERT_EQ(recio::read_stat(3, "(I5,9X,I5,17X,I5)", f.ns), recio::kOk);
  ASSERT_EQ(recio::read_stat(3, "(I5,9X,I5)", f.nele), recio::kOk);
  ASSERT_EQ(f.ns, kNs);
  ASSERT_EQ(f.nele, 4);

  brspec.lrspec = kLrspec;
  f.ierr_spe = 0;
  inpspe(f.ns, f.nele, 3, 6, f.ierr_spe, std::span<std::string>(bnsymb.names.data(), MNSPE), bxmol.xmol,
         std::span<std::string>(bnsymb.at(Bnsymb::kElements), NEMAX), bxmol.emol, bxmol.xe, brspec.lrspec,
         brspec.rspec.data(), brspec.iepsk, brspec.isigma, brspec.itherm, brspec.itemp, brspec.ieta, brspec.ixlam,
         brspec.ixlmo, brspec.idi, brspec.idif);
  ASSERT_EQ(f.ierr_spe, 0);

  ASSERT_EQ(recio::read_stat(3, "(I5,9X,I5,17X,I5)", f.nss), recio::kOk);
  ASSERT_EQ(recio::read_stat(3, "(I5,9X,I5)", f.neles), recio::kOk);
  ASSERT_EQ(f.nss, 0);

  bireac.lireac = kLireac;
  brreac.lrreac = kLrreac;
  bnreac.mnr = kMnr;
  f.ierr_mec = 0;
  auto& ir = bireac;
  auto& rr = brreac;
  inpmec(f.ns, std::span<std::string>(bnsymb.names.data(), kNameRoom), 3, 6, 0, f.ierr_mec, bnreac.nreacg, bnreac.ntb,
         bnreac.nrp, bnreac.mnr, bnreac.ninert, ir.lireac, ir.ireac.data(), ir.krev, ir.ktype, ir.kspe, ir.kpro,
         ir.kptr, rr.lrreac, rr.rreac.data(), rr.ka, rr.kb, rr.ke, rr.kp4, rr.kp5, rr.kp6, rr.keff, rr.ktab, rr.kai,
         rr.kbi, rr.kei, rr.kt3, rr.kt1, rr.kt2, rr.kalf, rr.kfc);
  ASSERT_EQ(f.ierr_mec, 0);
  bnreac.nreac = bnreac.nreacg;

  ASSERT_EQ(recio::read_stat(3, "(I5,9X,I5)", f.nbrut), recio::kOk);
  ASSERT_EQ(recio::read_stat(3, "(I5,9X,I5)", f.nphot), recio::kOk);
  ASSERT_EQ(f.nbrut, 0);
  ASSERT_EQ(f.nphot, 0);

  // Molar thermochemistry: molar masses, M times the coefficients, the temperature triples.
  const int ns = f.ns;
  double* sp = bsspv.spdat.data();
  for (int i = 0; i < ns; ++i) {
    sp[i] = bxmol.xmol[i];
    for (int k = 0; k < 7; ++k) {
      sp[ns + 7 * i + k] = bxmol.xmol[i] * brspec.rspec[brspec.itherm - 1 + 7 * i + k];
      sp[8 * ns + 7 * i + k] = bxmol.xmol[i] * brspec.rspec[brspec.itherm - 1 + 7 * ns + 7 * i + k];
    }
    for (int m = 0; m < 3; ++m) sp[15 * ns + 3 * i + m] = brspec.rspec[brspec.itemp - 1 + 3 * i + m];
  }

  f.left.assign(9 + ns, 0.0);
  f.right.assign(9 + ns, 0.0);
  ASSERT_EQ(recio::read_stat(3, "(12X,5(E11.4,1X))", std::span<double>(f.left)), recio::kOk);
  ASSERT_EQ(recio::read_stat(3, "(12X,5(E11.4,1X))", std::span<double>(f.right)), recio::kOk);
  ASSERT_EQ(recio::read_stat(3, "(I5,9X,I5)", f.ngrid), recio::kOk);
  ASSERT_EQ(recio::read_stat(3, "(I5,9X,I5)", f.iord), recio::kOk);
  for (auto& c : f.cond) ASSERT_EQ(recio::read_stat(3, "(23X,4(E11.4,1X))", std::span<double>(c)), recio::kOk);
  f.flags.assign(ns, -1);
  ASSERT_EQ(recio::read_stat(3, "(15X,20I3)", std::span<int>(f.flags)), recio::kOk);
  ASSERT_EQ(recio::read_record(3, f.next), recio::kOk);
  recio::close(3);
  recio::close(6);
}

// The mechanism tables from a 1-based position on.
const int* ival(int k) { return &pub::bireac.ireac[k - 1]; }
const double* rval(int k) { return &pub::brreac.rreac[k - 1]; }

class RunFileReadback : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    for (const char* f : {"MEC", "MOLNEW", "THERMO"}) std::filesystem::copy_file(kExample / f, f);
    // The example with the reverse rates that the preprocessor fits: its option RevSim dropped.
    testsupport::spit("INP", std::regex_replace(slurp(kExample / "INP"), std::regex("RevSim  1 "), ""));
    preprocess();
  }
  // tavinp on the keyword file of the folder, and its run file read back.
  void preprocess() {
    std::filesystem::remove("listing.txt");
    recio::open(6, "listing.txt");
    const int ok = tavinp::tavinp();
    recio::close(6);
    ASSERT_EQ(ok, 1) << slurp("listing.txt");
    runfile = slurp("fort.3");
    read_back(file);
  }
  void TearDown() override {
    // Units a failed read may have left open.
    recio::close(3);
    recio::close(6);
    InTempDir::TearDown();
  }

  // The value of the first line of the example's INP whose first word is `key`.
  static double inp_value(const std::string& key) {
    std::istringstream in(slurp(kExample / "INP"));
    for (std::string l; std::getline(in, l);) {
      std::istringstream f(l);
      std::string k;
      double v = 0;
      if (f >> k && k == key && f >> v) return v;
    }
    ADD_FAILURE() << key << " not in INP";
    return 0;
  }

  // The lines of fort.3 from the one that begins with `label` on.
  std::vector<std::string> lines_from(const std::string& label) const {
    std::vector<std::string> out;
    std::istringstream in(runfile);
    bool on = false;
    for (std::string l; std::getline(in, l);) {
      on = on || l.rfind(label, 0) == 0;
      if (on) out.push_back(l);
    }
    return out;
  }
  // n values of a record whose first line carries a 12-column label and whose fields are
  // 11 columns and a blank, five per line, further lines from column 1.
  std::vector<double> values(const std::string& label, int n) const {
    const auto lines = lines_from(label);
    std::vector<double> out;
    for (int k = 0; k < n; ++k) {
      const std::string& l = lines.at(k / 5);
      out.push_back(std::stod(l.substr((k / 5 == 0 ? 12 : 0) + 12 * (k % 5), 11)));
    }
    return out;
  }

  const double* rspec(int offset) const { return &pub::brspec.rspec[offset - 1]; }
  const double* thcoef() const { return pub::bsspv.spdat.data() + kNs; }
  const double* thtemp() const { return pub::bsspv.spdat.data() + 15 * kNs; }

  // Rates w and production rates dc of the mechanism at concentrations conc (mol/m^3) and t.
  void rates(const std::vector<double>& conc, double t, std::vector<double>& w, std::vector<double>& dc) const {
    using namespace pub;
    const auto& ir = bireac;
    const auto& rr = brreac;
    std::vector<double> c(conc);
    c.resize(kNs + bnreac.ntb + 1);
    double ctot = 0.0;
    for (int i = 0; i < kNs; ++i) ctot += conc[i];
    w.assign(bnreac.nreacg, 0.0);
    dc.assign(kNs, 0.0);
    int ierr = -1;
    calmec(kNs, bnreac.nreacg, bnreac.ntb, bnreac.nrp, ival(ir.kspe), ival(ir.kptr), rval(rr.ka), rval(rr.kb),
           rval(rr.ke), rval(rr.kp4), rval(rr.kp5), rval(rr.kp6), ival(ir.ktype), rval(rr.keff), ctot, c.data(), t,
           dc.data(), 0, nullptr, nullptr, MNREA, w.data(), 6, ierr, rval(rr.kai), rval(rr.kbi), rval(rr.kei),
           rval(rr.kt3), rval(rr.kt1), rval(rr.kt2), rval(rr.kalf), rval(rr.kfc), thcoef(), thtemp());
    EXPECT_EQ(ierr, 0);
  }

  // Concentrations of a chemical equilibrium at t from the run file's thermochemistry:
  // c_i = p0/(R t) exp(-g_i/(R t) + sum_e n_ie lambda_e), the element potentials fixed by the
  // mole fractions 0.15 H2O, 0.05 O2, 0.75 N2 and 0.01 AR.
  std::vector<double> equilibrium(double t) const {
    std::vector<double> g(kNs);
    for (int k = 1; k <= kNs; ++k) {
      double h = 0, s = 0;
      pub::calhsi(kNs, k, t, thcoef(), thtemp(), h, s);
      g[k - 1] = (h - t * s) / (pub::rgas * t);
    }
    std::array<double, 4> lam{};
    lam[1] = (std::log(0.05) + g[1]) / 2;
    lam[0] = (std::log(0.15) + g[2] - lam[1]) / 2;
    lam[2] = (std::log(0.75) + g[9]) / 2;
    lam[3] = std::log(0.01) + g[8];
    std::vector<double> c(kNs);
    for (int i = 0; i < kNs; ++i) {
      double arg = -g[i];
      for (int e = 0; e < 4; ++e) arg += kSpecies[i].atoms[e] * lam[e];
      c[i] = 1.0e5 / (pub::rgas * t) * std::exp(arg);
    }
    return c;
  }

  std::string runfile;
  RunFile file;
};

// ----------------------------------------------------------------------------- species data

TEST_F(RunFileReadback, TheSolverReadsTheWholeSectionInItsOrder) {
  // The records around the two readers land where the solver expects them: options, both
  // boundary states, the conditions, the flags and the end line.
  EXPECT_EQ(file.raw[1], -1);  // Impuls -1
  EXPECT_EQ(file.neles, 0);
  EXPECT_DOUBLE_EQ(file.left[0], inp_value("T"));
  EXPECT_DOUBLE_EQ(file.left[2], 1.0e5 * inp_value("P"));
  const double h2 = inp_value("H2"), o2 = inp_value("O2"), n2 = inp_value("N2");
  EXPECT_NEAR(file.left[3], h2 / (h2 + o2 + n2), 1e-4);
  EXPECT_NEAR(file.left[3 + 9], n2 / (h2 + o2 + n2), 1e-4);
  EXPECT_GT(file.right[0], 2000.0);  // burnt gas
  EXPECT_EQ(file.ngrid, static_cast<int>(inp_value("NG")));
  EXPECT_EQ(file.iord, static_cast<int>(inp_value("GE")));
  EXPECT_DOUBLE_EQ(file.cond[0][1], inp_value("RO"));
  EXPECT_DOUBLE_EQ(file.cond[1][1], inp_value("TE"));
  EXPECT_EQ(file.flags, std::vector<int>(kNs, 0));
  EXPECT_EQ(file.next, "<   ");
}

TEST_F(RunFileReadback, NamesMassesAndElements) {
  using pub::bxmol;
  for (int i = 1; i <= kNs; ++i) {
    SCOPED_TRACE(kSpecies[i - 1].name);
    EXPECT_EQ(pub::bnsymb(i), pad8(kSpecies[i - 1].name));
    // Molar masses from the element table, to the 14 digits of the record.
    EXPECT_NEAR(bxmol.xmol[i - 1], molar_mass(i), 1e-13 * molar_mass(i));
    // The composition record holds mass fractions of the elements in each species.
    for (int e = 0; e < 4; ++e)
      EXPECT_NEAR(bxmol.xe[e * kNs + i - 1], kSpecies[i - 1].atoms[e] * kElementMass[e] / molar_mass(i), 1e-13);
  }
  for (int e = 0; e < 4; ++e) {
    EXPECT_EQ(trim(pub::bnsymb(pub::Bnsymb::kElements + e)), kElements[e]);
    EXPECT_NEAR(bxmol.emol[e], kElementMass[e], 1e-13 * kElementMass[e]);
  }
}

TEST_F(RunFileReadback, ThermochemistryIsTheDataBasePerUnitMass) {
  const auto thermo = read_thermo();
  const auto& b = pub::brspec;
  for (int i = 1; i <= kNs; ++i) {
    SCOPED_TRACE(kSpecies[i - 1].name);
    const Nasa& n = thermo.at(kSpecies[i - 1].name);
    const double f = pub::rgas / molar_mass(i);
    for (int k = 0; k < 7; ++k) {
      // Five significant digits in the record.
      const double lo = f * n.low[k], hi = f * n.high[k];
      EXPECT_NEAR(rspec(b.itherm)[7 * (i - 1) + k], lo, 5.0001e-5 * std::abs(lo)) << "low " << k + 1;
      EXPECT_NEAR(rspec(b.itherm)[7 * kNs + 7 * (i - 1) + k], hi, 5.0001e-5 * std::abs(hi)) << "high " << k + 1;
    }
    const double* tt = rspec(b.itemp) + 3 * (i - 1);
    EXPECT_DOUBLE_EQ(tt[0], n.tlow - 20.0);
    EXPECT_DOUBLE_EQ(tt[1], n.tmid);
    EXPECT_DOUBLE_EQ(tt[2], n.thigh);
  }
  // cp of N2 at 300 K from the mass-specific set: 1040 J/(kg K).
  std::vector<double> w(kNs, 0.0), cpi(kNs), hi(kNs);
  w[9] = 1.0;
  double cpmix = 0;
  int nout = -1;
  pub::calhcp(kNs, w.data(), 300.0, rspec(b.itherm), rspec(b.itemp), cpi.data(), cpmix, hi.data(), nout);
  EXPECT_NEAR(cpmix, 1040.0, 5.0);
  EXPECT_EQ(nout, 0);
}

TEST_F(RunFileReadback, TransportFitsAndParametersAreTheWrittenOnes) {
  const auto& b = pub::brspec;
  // The solver's layout of the nine data sets.
  EXPECT_EQ(std::vector<int>({b.iepsk, b.isigma, b.itherm, b.itemp, b.ieta, b.ixlam, b.ixlmo, b.idi, b.idif}),
            std::vector<int>({1, 11, 21, 161, 191, 231, 271, 311, 341}));
  auto label = [](const char* head, int i) { return std::string(head) + recio::fmt("(I4)", i) + ")"; };
  for (int i = 1; i <= kNs; ++i) {
    SCOPED_TRACE(kSpecies[i - 1].name);
    const std::vector<double> lam = values(label(" XLAM(", i), 4), lmo = values(label(" XLMO(", i), 4),
                              eta = values(label(" ETA (", i), 4);
    for (int k = 0; k < 4; ++k) {
      EXPECT_DOUBLE_EQ(rspec(b.ixlam)[4 * (i - 1) + k], lam[k]);
      EXPECT_DOUBLE_EQ(rspec(b.ixlmo)[4 * (i - 1) + k], lmo[k]);
      EXPECT_DOUBLE_EQ(rspec(b.ieta)[4 * (i - 1) + k], eta[k]);
    }
    for (int j = 1; j <= i; ++j) {
      const std::vector<double> d = values(" D(" + recio::fmt("(2I4)", i, j) + ")", 4);
      for (int k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ(rspec(b.idif)[k + 4 * (i - 1) + 4 * kNs * (j - 1)], d[k]) << i << "," << j;
        EXPECT_DOUBLE_EQ(rspec(b.idif)[k + 4 * (j - 1) + 4 * kNs * (i - 1)], d[k]) << j << "," << i;
      }
    }
  }
  // Molecular parameters: the record values, which are those of MOLNEW.
  const auto mol = read_molnew();
  const std::vector<double> eps = values(" EPS/K", kNs), sig = values(" SIGMA", kNs), di1 = values(" DI1", kNs),
                            di2 = values(" DI2", kNs), di3 = values(" DI3", kNs);
  for (int i = 1; i <= kNs; ++i) {
    SCOPED_TRACE(kSpecies[i - 1].name);
    const std::vector<double>& m = mol.at(kSpecies[i - 1].name);
    const double* di = rspec(b.idi) + 3 * (i - 1);
    EXPECT_DOUBLE_EQ(rspec(b.iepsk)[i - 1], eps[i - 1]);
    EXPECT_DOUBLE_EQ(rspec(b.isigma)[i - 1], sig[i - 1]);
    EXPECT_DOUBLE_EQ(di[0], di1[i - 1]);
    EXPECT_DOUBLE_EQ(di[1], di2[i - 1]);
    EXPECT_DOUBLE_EQ(di[2], di3[i - 1]);
    EXPECT_DOUBLE_EQ(rspec(b.iepsk)[i - 1], m[2]);
    EXPECT_DOUBLE_EQ(rspec(b.isigma)[i - 1], m[3]);
    EXPECT_DOUBLE_EQ(di[0], m[4]);
    EXPECT_DOUBLE_EQ(di[1], m[5]);
    EXPECT_DOUBLE_EQ(di[2], m[6]);
  }
}

// Viscosity, conductivity and O2-N2 diffusion of air at 1 atm against measured values. The fits
// of N2 and AR, whose data-base range starts at 300 K, are evaluated at 280 K for their 200 K
// point, which puts their viscosity at 300 K about 4 % above the kinetic theory they come from;
// at 1000 K the fits are within 1 % of it.
TEST_F(RunFileReadback, Air) {
  struct Case {
    double t, eta, lambda, d_o2n2, tol;  // K, Pa s, W/(m K), m^2/s (0: not checked), relative
  };
  const std::vector<Case> cases = {{300.0, 1.846e-5, 0.0263, 2.1e-5, 0.05}, {1000.0, 4.244e-5, 0.0667, 0.0, 0.04}};
  const auto& b = pub::brspec;
  const double p = 101325.0;
  std::vector<double> x(kNs, 0.0), y(kNs, 0.0);
  x[1] = 0.21;  // O2
  x[9] = 0.78;  // N2
  x[8] = 0.01;  // AR
  double xmbar = 0;
  for (int i = 0; i < kNs; ++i) xmbar += x[i] * pub::bxmol.xmol[i];
  for (int i = 0; i < kNs; ++i) y[i] = x[i] * pub::bxmol.xmol[i] / xmbar;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.t) + " K");
    const double t = c.t;
    double eta = 0, lambda = 0;
    int ierr = -1;
    pub::calvis(kNs, x.data(), t, rspec(b.ieta), eta, ierr);
    pub::callam(kNs, x.data(), t, rspec(b.ixlam), lambda, ierr);
    EXPECT_NEAR(eta, c.eta, c.tol * c.eta);
    EXPECT_NEAR(lambda, c.lambda, c.tol * c.lambda);
    if (c.d_o2n2 > 0) {
      const double* fit = rspec(b.idif) + 4 * 9 + 4 * kNs * 1;  // pair (N2, O2)
      const double lt = std::log(t);
      const double d = std::exp(fit[0] + lt * (fit[1] + lt * (fit[2] + lt * fit[3]))) / p;
      EXPECT_NEAR(d, c.d_o2n2, c.tol * c.d_o2n2);
    }

    // The solver's entry gives the same two properties, and diffusive mass fluxes that add up
    // to zero.
    const double rho = p * xmbar / (pub::rgas * t);
    std::vector<double> cpi(kNs), hi(kNs);
    double cp = 0;
    int nout = 0;
    pub::calhcp(kNs, y.data(), t, rspec(b.itherm), rspec(b.itemp), cpi.data(), cp, hi.data(), nout);
    std::vector<double> dmat(kNs * kNs), thd(kNs), thd2(kNs), fv(kNs), rw(3 * kNs), v(kNs, 0.0);
    double lam2 = 0, eta2 = 0, qt = 0, q0 = 0;
    pub::difma(0, kNs, p, t, rho, y.data(), x.data(), xmbar, cp, v.data(), lam2, eta2, dmat.data(), thd.data(),
               thd2.data(), fv.data(), qt, q0, 3 * kNs, rw.data(), ierr, pub::bxmol.xmol.data(), rspec(1), b.iepsk,
               b.ieta, b.ixlam, b.idif);
    EXPECT_EQ(ierr, 0);
    EXPECT_DOUBLE_EQ(lam2, lambda);
    EXPECT_DOUBLE_EQ(eta2, eta);
    for (int j = 0; j < kNs; ++j) {
      double sum = 0, mag = 0;
      for (int i = 0; i < kNs; ++i) {
        sum += dmat[i + kNs * j];
        mag += std::abs(dmat[i + kNs * j]);
      }
      EXPECT_LE(std::abs(sum), 1e-13 * mag) << "column " << j + 1;
    }
  }
}

// ----------------------------------------------------------------------------- mechanism

TEST_F(RunFileReadback, ReactionsSpeciesTypesAndPairs) {
  const auto& ir = pub::bireac;
  const auto& rr = pub::brreac;
  const int nr = pub::bnreac.nreacg;
  ASSERT_EQ(nr, 58);
  ASSERT_EQ(pub::bnreac.ntb, kNtb);
  EXPECT_EQ(pub::bnreac.ninert, 0);
  const int blank = kNs + kNtb + 1;
  for (int c = 1; c <= 29; ++c) {
    const Card& card = kCards[c - 1];
    for (int rev = 0; rev < 2; ++rev) {
      const int i = 2 * c - 1 + rev;
      SCOPED_TRACE("reaction " + std::to_string(i));
      // Reactants and products as multisets; empty slots hold the blank pseudo-species.
      auto side = [&](const std::vector<std::string>& names) {
        std::vector<int> v;
        for (const auto& n : names) v.push_back(species_no(n));
        v.resize(3, blank);
        std::sort(v.begin(), v.end());
        return v;
      };
      auto stored = [&](int k) {
        std::vector<int> v(ival(k) + 3 * (i - 1), ival(k) + 3 * i);
        std::sort(v.begin(), v.end());
        return v;
      };
      EXPECT_EQ(stored(ir.kspe), side(rev ? card.pr : card.ed));
      EXPECT_EQ(stored(ir.kpro), side(rev ? card.ed : card.pr));
      const int type = ival(ir.ktype)[i - 1];
      if (c == kFalloffCard) {
        EXPECT_EQ(type, rev ? -2 : 2);
      } else {
        EXPECT_EQ(type, 0);
      }
      if (rev) {
        // Reverse reactions keep the forward temperature exponent (fitted ones) or are all zero.
        EXPECT_DOUBLE_EQ(rval(rr.kb)[i - 1], c == kFalloffCard ? 0.0 : rval(rr.kb)[i - 2]);
        continue;
      }
      // Forward parameters in m, mol, s and J/mol, to the five digits of the record.
      const double a = card.a * std::pow(1e-6, static_cast<double>(card.ed.size()) - 1.0);
      EXPECT_NEAR(rval(rr.ka)[i - 1], a, 5.0001e-5 * a);
      EXPECT_DOUBLE_EQ(rval(rr.kb)[i - 1], card.b);
      EXPECT_NEAR(rval(rr.ke)[i - 1], 1000.0 * card.e, 5.0001e-5 * std::abs(1000.0 * card.e));
    }
  }
  // The fall-off set of the fall-off reaction: high-pressure limit (A as written, in cm, mol,
  // s) and the Troe parameters to the three digits of their record.
  const int f = 2 * kFalloffCard - 1;
  EXPECT_DOUBLE_EQ(rval(rr.kai)[f - 1], kInfA);
  EXPECT_DOUBLE_EQ(rval(rr.kbi)[f - 1], kInfB);
  EXPECT_DOUBLE_EQ(rval(rr.kei)[f - 1], kInfE);
  EXPECT_DOUBLE_EQ(rval(rr.kt3)[f - 1], 94.0);
  EXPECT_DOUBLE_EQ(rval(rr.kt1)[f - 1], 1760.0);
  EXPECT_DOUBLE_EQ(rval(rr.kt2)[f - 1], 5180.0);
  EXPECT_DOUBLE_EQ(rval(rr.kalf)[f - 1], 0.735);
  EXPECT_DOUBLE_EQ(rval(rr.kfc)[f - 1], 0.0);
  // The summary word names the fall-off type.
  EXPECT_EQ(ival(ir.ktype)[nr], 2);

  // Pair codes: 2 forward, 3 reverse. The duplicate cards 25/26 and 27/28 make chains of four
  // reactions, each the reverse of the one before, where the later pair wins: 2, 2, 2, 3.
  std::vector<int> codes;
  for (int c = 1; c <= 29; ++c) codes.insert(codes.end(), {2, 3});
  codes[50 - 1] = 2;
  codes[54 - 1] = 2;
  EXPECT_EQ(std::vector<int>(ival(ir.krev), ival(ir.krev) + nr), codes);
}

TEST_F(RunFileReadback, PointersAndEfficiencies) {
  const auto& ir = pub::bireac;
  const auto& rr = pub::brreac;
  // A triple for every species with a non-zero net coefficient in a reaction, species by
  // species and within a species by reaction.
  std::vector<std::array<int, 3>> want, got;
  for (int c = 1; c <= 29; ++c) {
    for (int s = 1; s <= kNs; ++s) {
      int nu = 0;
      for (const auto& n : kCards[c - 1].pr) nu += species_no(n) == s;
      for (const auto& n : kCards[c - 1].ed) nu -= species_no(n) == s;
      if (nu != 0) {
        want.push_back({s, 2 * c - 1, nu});
        want.push_back({s, 2 * c, -nu});
      }
    }
  }
  std::sort(want.begin(), want.end());
  ASSERT_EQ(pub::bnreac.nrp, static_cast<int>(want.size()));
  for (int q = 0; q < pub::bnreac.nrp; ++q)
    got.push_back({ival(ir.kptr)[3 * q], ival(ir.kptr)[3 * q + 1], ival(ir.kptr)[3 * q + 2]});
  EXPECT_EQ(got, want);

  // Efficiencies: "M" and the undefined third bodies 1.0 for every species; M(1)..M(5) as
  // defined in the COLL block, every other species 1.0.
  for (int k = 1; k <= kNtb; ++k) {
    const std::string tb = k >= 16 ? "M(" + std::to_string(k - 15) + ")" : "";
    for (int j = 1; j <= kNs; ++j) {
      double want_eff = 1.0;
      if (!tb.empty() && kColl.at(tb).count(kSpecies[j - 1].name)) want_eff = kColl.at(tb).at(kSpecies[j - 1].name);
      EXPECT_DOUBLE_EQ(rval(rr.keff)[(k - 1) + kNtb * (j - 1)], want_eff) << "third body " << k << ", species " << j;
    }
  }
  // Third-body names are read from columns 2-9 of the efficiency records, then the blank name.
  EXPECT_EQ(pub::bnsymb(kNs + 1), "EFF.M   ");
  EXPECT_EQ(pub::bnsymb(kNs + 16), "EFF.M(1)");
  EXPECT_EQ(pub::bnsymb(kNs + 20), "EFF.M(5)");
  EXPECT_EQ(pub::bnsymb(kNs + kNtb + 1), "        ");
}

// A lean hydrogen/oxygen/nitrogen mixture with radicals at 1500 K and 1 bar: the production
// rates conserve mass and every element, and single rates follow from the cards.
TEST_F(RunFileReadback, RatesConserveMassAndElements) {
  const double t = 1500.0, ctot = 1.0e5 / (pub::rgas * t);
  const std::vector<double> x = {0.10, 0.15, 0.03, 0.005, 0.005, 0.008, 0.001, 0.001, 0.0, 0.70};
  std::vector<double> c(kNs), w, dc;
  for (int i = 0; i < kNs; ++i) c[i] = ctot * x[i];
  rates(c, t, w, dc);
  double mass = 0, mag = 0;
  std::array<double, 4> el{}, elmag{};
  for (int i = 0; i < kNs; ++i) {
    mass += dc[i] * pub::bxmol.xmol[i];
    mag += std::abs(dc[i]) * pub::bxmol.xmol[i];
    for (int e = 0; e < 4; ++e) {
      el[e] += dc[i] * kSpecies[i].atoms[e];
      elmag[e] += std::abs(dc[i]) * kSpecies[i].atoms[e];
    }
  }
  ASSERT_GT(mag, 0.0);
  EXPECT_LE(std::abs(mass), 1e-13 * mag);
  for (int e = 0; e < 4; ++e) EXPECT_LE(std::abs(el[e]), 1e-13 * (elmag[e] + 1e-300)) << kElements[e];

  const double rt = pub::rgas * t;
  auto conc = [&](const char* n) { return c[species_no(n) - 1]; };
  // O + O + M(1) -> O2 + M(1): third-body concentration with the efficiencies of M(1).
  const double m1 = ctot + 1.4 * conc("H2") + 14.4 * conc("H2O") - 0.17 * conc("AR");
  const double w1 = 1.2e17 * 1e-12 / t * conc("O") * conc("O") * m1;
  EXPECT_NEAR(w[0], w1, 1e-4 * w1);
  // H + O2 + M(3) -> HO2 + M(3): O2, H2O, N2 and AR do not count.
  const double m3 = ctot - conc("O2") - conc("H2O") - conc("N2") - conc("AR");
  const double w11 = 2.8e18 * 1e-12 * std::pow(t, -0.86) * conc("H") * conc("O2") * m3;
  EXPECT_NEAR(w[10], w11, 1e-4 * w11);
  // O + H2 -> H + OH.
  const double w5 = 3.87e4 * 1e-6 * std::pow(t, 2.7) * std::exp(-26191.84 / rt) * conc("O") * conc("H2");
  EXPECT_NEAR(w[4], w5, 1e-4 * w5);
  // OH + OH (+M(2)) -> H2O2: Troe fall-off in m, mol, s from the card's limits.
  const double m2 = ctot + conc("H2") + 5.0 * conc("H2O") - 0.3 * conc("AR");
  const double k0 = 2.3e18 * 1e-12 * std::pow(t, -0.9) * std::exp(7112.8 / rt);
  const double kinf = kInfA * 1e-6 * std::pow(t, kInfB) * std::exp(-1000.0 * kInfE / rt);
  const double pr = k0 * m2 / kinf;
  const double fcent = (1 - kAlf) * std::exp(-t / kT3) + kAlf * std::exp(-t / kT1) + std::exp(-kT2 / t);
  const double cc = -0.4 - 0.67 * std::log10(fcent), nn = 0.75 - 1.27 * std::log10(fcent);
  const double f1 = (std::log10(pr) + cc) / (nn - 0.14 * (std::log10(pr) + cc));
  const double kf = kinf * pr / (1 + pr) * std::pow(fcent, 1.0 / (1 + f1 * f1));
  const double w43 = kf * conc("OH") * conc("OH");
  // The Troe parameters travel with three digits.
  EXPECT_NEAR(w[2 * kFalloffCard - 2], w43, 2e-3 * w43);
}

// At a chemical equilibrium the reverse computed by the solver cancels its forward reaction
// exactly; the reverses fitted by the preprocessor cancel theirs at the two temperatures of
// the fit, and elsewhere deviate by what the fit's straight line in 1/T leaves of ln K_c.
TEST_F(RunFileReadback, ReverseRatesAtEquilibrium) {
  const auto thermo = read_thermo();
  // ln K_c(T) of a card from the data base (concentrations in mol/m^3); third bodies cancel.
  auto ln_kc = [&](const Card& card, double t) {
    double dg = 0;
    int dn = 0;
    for (int side : {1, -1}) {
      for (const auto& n : side == 1 ? card.pr : card.ed) {
        if (n[0] == 'M') continue;
        dg += side * thermo.at(n).g_rt(t);
        dn += side;
      }
    }
    return -dg + dn * std::log(1.0e5 / (pub::rgas * t));
  };
  double worst = 0;
  for (double t : {580.0, 680.0, 1000.0, 1500.0, 2000.0, 2500.0}) {
    std::vector<double> w, dc;
    rates(equilibrium(t), t, w, dc);
    for (int c = 1; c <= 29; ++c) {
      SCOPED_TRACE("card " + std::to_string(c) + " at " + std::to_string(t) + " K");
      const Card& card = kCards[c - 1];
      const double wf = w[2 * c - 2], wr = w[2 * c - 1];
      ASSERT_GT(wf, 0.0);
      ASSERT_GT(wr, 0.0);
      if (c == kFalloffCard) {
        EXPECT_NEAR(wr / wf, 1.0, 1e-10);
        continue;
      }
      // The fit temperatures: 400 K above the highest lower limit (less 20 K) of the educts,
      // and 1500 K above the lowest switch temperature.
      double ta = 0, tb = 1e30;
      for (const auto& n : card.ed) {
        if (n[0] == 'M') continue;
        ta = std::max(ta, thermo.at(n).tlow - 20.0 + 400.0);
        tb = std::min(tb, thermo.at(n).tmid + 1500.0);
      }
      const double chord = ln_kc(card, ta) + (ln_kc(card, tb) - ln_kc(card, ta)) * (1 / t - 1 / ta) / (1 / tb - 1 / ta);
      const double deviation = chord - ln_kc(card, t);
      worst = std::max(worst, std::abs(deviation));
      EXPECT_NEAR(std::log(wf / wr), deviation, 1e-2);
      if (t == ta || t == tb) {
        EXPECT_NEAR(wr / wf, 1.0, 1e-2);
      }
    }
  }
  RecordProperty("largest_fit_deviation_of_ln_k", std::to_string(worst));
}

// The example as it is names RevSim: the solver forms every reverse rate from K_c, so forward and
// reverse rates balance at equilibrium at any temperature, beyond the fit temperatures too.
TEST_F(RunFileReadback, ReverseRatesFromTheEquilibriumConstantBalanceAtEveryTemperature) {
  std::filesystem::copy_file(kExample / "INP", "INP", std::filesystem::copy_options::overwrite_existing);
  preprocess();
  EXPECT_EQ(slurp("listing.txt").find("FITTED REVERSE RATES"), std::string::npos);
  for (int c = 1; c <= 29; ++c) {
    const int type = c == kFalloffCard ? 2 : 3;
    EXPECT_EQ(ival(pub::bireac.ktype)[2 * c - 2], type) << c;
    EXPECT_EQ(ival(pub::bireac.ktype)[2 * c - 1], -type) << c;
  }
  for (double t : {300.0, 580.0, 1000.0, 1700.0, 2500.0, 3000.0}) {
    std::vector<double> w, dc;
    rates(equilibrium(t), t, w, dc);
    for (int c = 1; c <= 29; ++c) {
      const double wf = w[2 * c - 2], wr = w[2 * c - 1];
      ASSERT_GT(wf, 0.0);
      EXPECT_NEAR(wr / wf, 1.0, 1e-10) << "card " << c << " at " << t << " K";
    }
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ichilib.hpp"
#include "prepdata/elements.hpp"
#include "prepdata/thermo.hpp"
#include "recio/recio.hpp"
#include "tavinp.hpp"
#include "testdir.hpp"

namespace {

using testsupport::trimmed;

using testsupport::slurp;
using testsupport::spit;

// One entry line of a boundary block: name in columns 1-8, value in columns 10-19.
std::string entry(const std::string& name, const std::string& value) {
  std::string s = name;
  s.resize(8, ' ');
  std::string v = value;
  if (v.size() < 10) v.insert(0, 10 - v.size(), ' ');
  return s + ' ' + v + '\n';
}

// Thermodynamic data and element composition of the gas species names[0..ngas-1] from the data
// base "THERMO", copied into the test's folder, into s; the readers list on unit 6, which the
// caller has opened.
void load_gas_species(int ngas, const std::vector<std::string>& names, tavinp::Storage& s) {
  std::filesystem::copy_file(RF_DATA_DIR "/THERMO", "THERMO");
  const auto n = static_cast<std::size_t>(ngas);
  std::vector<std::string> elsym(4 * n);
  std::vector<int> elcnt(4 * n);
  const std::unique_ptr<bool[]> found(new bool[n]);
  recio::open(9, "THERMO");
  int ierr = 0;
  pub::genthe(ngas, 9, 6, names.data(), false, found.get(), s.hcpl.data(), s.hcph.data(), s.tr.data(), elsym.data(),
              elcnt.data(), ierr);
  EXPECT_EQ(ierr, 1);
  pub::elecom(ngas, elsym.data(), elcnt.data(), 10, s.gas.ne, s.gas.syme.data(), s.gas.emol.data(),
              s.gas.nmat.data(), s.gas.xe.data(), tavinp::nsmax, s.xmol.data(), 6, ierr);
  EXPECT_EQ(ierr, 1);
  recio::close(9);
}

// Gas-phase species O2, N2, AR from the data base, optionally followed by surface species.
class ChiconTest : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    names = {"O2      ", "N2      ", "AR      ", "PT(S)   "};
    recio::open(6, "setup.txt");
    load_gas_species(3, names, s);
    recio::close(6);
  }

  // Resolves the block "Left" of `inp` with ns species, the last nsurf of them surface species.
  void run(const std::string& inp, int ns = 3, int nsurf = 0) {
    spit("fort.10", inp);
    recio::open(6, "listing.txt");
    ierr = 1;
    tavinp::chicon("Left", ns, nsurf, s.gas.ne, names.data(), s.gas.syme.data(), 10, 6, s.hcpl.data(), s.hcph.data(),
                   s.tr.data(), s.xmol.data(), s.gas.emol.data(), s.gas.nmat.data(), tavinp::nsmax, st, ierr);
    recio::close(10);
    recio::close(6);
    listing = trimmed(slurp("listing.txt"));
  }

  tavinp::Storage s;
  tavinp::BoundaryState st;
  std::vector<std::string> names;
  int ierr = -1;
  std::string listing;
};

TEST_F(ChiconTest, AirAtOneBar) {
  run("OPTIONS\nLeft boundary\n" + entry("P", "1.0") + entry("T", "300.") + entry("O2", "0.21") + entry("N2", "0.79") +
      "****\n" + entry("PHI", "2.5") + entry("v", "0.3") + entry("OMEG", "7.") + "END\n");
  ASSERT_EQ(ierr, 1) << listing;
  EXPECT_EQ(st.p, 1.0e5);
  EXPECT_EQ(st.t, 300.0);
  EXPECT_DOUBLE_EQ(st.x[0], 0.21);
  EXPECT_DOUBLE_EQ(st.x[1], 0.79);
  EXPECT_EQ(st.x[2], 0.0);
  // Mean molar mass 0.21*0.0319988 + 0.79*0.0280134 kg/mol; enthalpy and density from the
  // NASA polynomials and the ideal gas at 300 K, computed independently.
  const double m = 0.028850334;
  EXPECT_NEAR(st.h, 1907.5845162583926, 1e-9 * 1907.6);
  EXPECT_NEAR(st.rho, 1.1566551603863224, 1e-12);
  EXPECT_NEAR(st.psi[0], 0.21 / m, 1e-12);
  EXPECT_NEAR(st.psi[1], 0.79 / m, 1e-12);
  // Elements O, N, AR.
  ASSERT_EQ(s.gas.ne, 3);
  EXPECT_NEAR(st.xel[0], 0.21, 1e-15);
  EXPECT_NEAR(st.xel[1], 0.79, 1e-15);
  EXPECT_EQ(st.xel[2], 0.0);
  const double aw = 0.21 * 0.0159994 + 0.79 * 0.0140067;
  EXPECT_NEAR(st.zel[0], 0.21 / aw, 1e-12);
  EXPECT_NEAR(st.zel[1], 0.79 / aw, 1e-12);
  EXPECT_EQ(st.phi, 2.5);
  EXPECT_EQ(st.v, 0.3);
  EXPECT_EQ(st.omeg, 7.0);
  // The lines passed in the search are shown with the heading.
  EXPECT_EQ(listing.substr(0, 18), "OPTILeft\nLeftLeft\n");
  EXPECT_EQ(listing.size(), 18u);
}

TEST_F(ChiconTest, NormalisationImpliedDecimalsAndRepeatedZeroEntries) {
  run("Left\n" + entry("P", "2.") + entry("T", "300.") + entry("O2", "1") + entry("N2", "4") + "END\n");
  ASSERT_EQ(ierr, 1);
  EXPECT_DOUBLE_EQ(st.x[0], 0.2);
  EXPECT_DOUBLE_EQ(st.x[1], 0.8);
  EXPECT_EQ(st.p, 2.0e5);

  // "5" without a point in columns 10-19 is 0.05; a species first given as 0 may be given again.
  run("Left\n" + entry("P", "1.") + entry("T", "300.") + entry("O2", "5") + entry("N2", "0.") + entry("N2", "0.95") +
      "END\n");
  ASSERT_EQ(ierr, 1) << listing;
  EXPECT_DOUBLE_EQ(st.x[0], 0.05);
  EXPECT_DOUBLE_EQ(st.x[1], 0.95);
}

TEST_F(ChiconTest, TemperatureEnthalpyTemperatureRoundTrip) {
  for (double t : {300.0, 999.0, 1000.0, 1500.0, 2800.0}) {
    char value[16];
    std::snprintf(value, sizeof value, "%.1f", t);
    run("Left\n" + entry("P", "1.") + entry("T", value) + entry("O2", "0.3") + entry("N2", "0.6") + entry("AR", "0.1") +
        "END\n");
    ASSERT_EQ(ierr, 1);
    const double h = st.h;
    const double rho = st.rho;
    // Write the enthalpy back with every digit it needs: the field takes ten columns.
    std::snprintf(value, sizeof value, "%10.3E", h);
    const double h_read = std::stod(value);
    run("Left\n" + entry("P", "1.") + entry("H(T0", value) + entry("O2", "0.3") + entry("N2", "0.6") +
        entry("AR", "0.1") + "END\n");
    ASSERT_EQ(ierr, 1) << listing;
    EXPECT_EQ(st.h, h_read);
    // The written enthalpy carries four digits; cp of this mixture is about 1000 J/(kg K).
    EXPECT_NEAR(st.t, t, std::abs(h - h_read) / 900.0 + 1e-6 * t) << t;
    EXPECT_NEAR(st.rho * st.t, rho * t, 1e-9 * rho * t);
  }
}

TEST_F(ChiconTest, SurfaceSpeciesAreNormalisedSeparately) {
  run("Left\n" + entry("P", "1.") + entry("T", "300.") + entry("O2", "1.") + entry("PT(S)", "0.4") + "END\n", 4, 1);
  ASSERT_EQ(ierr, 1) << listing;
  EXPECT_EQ(st.x[0], 1.0);
  EXPECT_EQ(st.x[3], 1.0);
  EXPECT_EQ(st.psi[3], 0.0);
  EXPECT_NEAR(st.psi[0], 1.0 / 0.0319988, 1e-12);
  EXPECT_NEAR(st.rho, 1.0e5 * 0.0319988 / (8.3143 * 300.0), 1e-12);
}

TEST_F(ChiconTest, FailureTable) {
  const std::string tp = entry("P", "1.") + entry("T", "300.");
  const std::string air = entry("O2", "0.21") + entry("N2", "0.79");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Left\n" + entry("T", "300.") + air + "END\n", "1     ERROR - Initial P or V not specified\n"},
      {"Left\n" + entry("RHO", "1.2") + entry("T", "300.") + air + "END\n",
       "1     ERROR - Initial P or V not specified\n"},
      {"Left\n" + tp + entry("H(T0", "1.E5") + air + "END\n",
       "1     ERROR - Initial T and initial enthalpy\n1             specified for adiabatic reactor\n"},
      {"Left\n" + entry("P", "1.") + air + "END\n",
       "1     ERROR - Neither initial T nor initial enthalpy\n1             specified for adiabatic reactor\n"},
      {"Left\n" + tp + entry("RHO", "1.2") + air + "END\n",
       "1     ERROR - Initial density and pressure\n1             specified at the same time\n"},
      {"Left\n" + tp + "END\n", "      ERROR - No initial composition specified\n"},
      {"Left\n" + tp + entry("O2", "0.") + entry("N2", "0.") + "END\n",
       "      ERROR - All gas-phase mole fractions are 0\n"},
      {"Left\n" + tp + entry("O2", "-0.2") + entry("N2", "1.") + "END\n",
       "1     ERROR - Negative initial value of species O2\n"},
      {"Left\n" + tp + entry("O2", "0.5") + entry("O2", "0.3") + "END\n",
       "1     ERROR - Species O2       multiply defined\n"},
      {"Left\n" + tp + entry("CH4", "0.5") + "END\n",
       "1     ERROR - Wrong symbol in reaction conditions : CH4     ...\n"},
      {"Left\n" + entry("p", "1.") + entry("T", "300.") + air + "END\n",
       "1     ERROR - Wrong symbol in reaction conditions : p       ...\n"},
      {"Left\n" + tp + entry("V", "1.") + air + "END\n",
       "1     ERROR - Wrong symbol in reaction conditions : V       ...\n"},
      {"Left\n" + tp + entry("o2", "1.") + "END\n",
       "1     ERROR - Wrong symbol in reaction conditions : o2      ...\n"},
      {"Left\n" + tp + entry("O2", "0.") + entry("O2", "0.") + entry("O2", "0.") + entry("N2", "1.") + "END\n",
       "1     ERROR - More than  3 initial values defined\n"},
      {"Left\n" + tp + air, "0     ERROR - End of file on unit 10 (fort.10) after record     5\n"},
      {"Left\n" + tp + entry("O2", "0.2x") + "END\n",
       "0     ERROR - Data not readable on unit 10 (fort.10), record     4\n      " + trimmed(entry("O2", "0.2x"))},
  };
  for (const auto& [inp, message] : cases) {
    run(inp);
    EXPECT_EQ(ierr, 0) << message;
    EXPECT_EQ(listing, "LeftLeft\n" + message + "      ERROR - Wrong operation of CHICON in the block Left boundary\n");
  }

  run("Right\n" + tp + air + "END\n");
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(listing,
            "RighLeft\nP   Left\nT   Left\nO2  Left\nN2  Left\nEND Left\n      WARNING - No composition specified\n");
}

TEST_F(ChiconTest, ListingOfTheResolvedState) {
  run("Left\n" + entry("P", "1.") + entry("T", "300.") + entry("O2", "0.21") + entry("N2", "0.79") +
          entry("PT(S)", "2.") + "END\n",
      4, 1);
  ASSERT_EQ(ierr, 1);
  recio::open(6, "pricom.txt");
  tavinp::pricom(4, 1, s.gas.ne, names.data(), s.gas.syme.data(), 6, 1.0, st);
  recio::close(6);
  EXPECT_EQ(trimmed(slurp("pricom.txt")),
            "\n"
            "        Values for mixture fraction =1.000\n"
            "\n"
            "        Gas Composition (mole fractions)\n"
            "        O2      : 2.100E-01  N2      : 7.900E-01\n"
            "\n"
            "        Surface Composition (site density,[mol/m**2])\n"
            "        PT(S)   : 1.000E+00\n"
            "\n"
            "        Element Composition (mole fractions)\n"
            "        O : 2.1000000E-01 N : 7.9000000E-01 AR: 0.0000000E+00\n"
            "\n"
            "        Gas Composition (specific mole numbers)\n"
            "        O2      : 7.279E+00  N2      : 2.738E+01\n"
            "\n"
            "        Element Composition (specific mole numbers)\n"
            "        O : 1.4557890E+01 N : 5.4765397E+01 AR: 0.0000000E+00\n"
            "\n"
            "        P :  1.0000000E+05 P(Pa)\n"
            "        T :  3.0000000E+02 K\n"
            "        H :  1.9075845E+03 J/kg\n"
            "        r :  1.1566552E+00 kg/m**3\n");
}

TEST_F(ChiconTest, EnthalpyWithoutConvergenceEndsWithTheNewtonMessageOnly) {
  // Argon with all coefficients 0 has cp = 0: no Newton step can be formed.
  std::fill_n(s.hcpl.begin() + 14, 7, 0.0);
  std::fill_n(s.hcph.begin() + 14, 7, 0.0);
  run("Left\n" + entry("P", "1.") + entry("H(T0", "1.E5") + entry("AR", "1.") + "END\n");
  EXPECT_EQ(ierr, 0);
  const std::string tail = "\n0ERROR  : NO CONVERGENCE OF NEWTON ITERATION\n";
  ASSERT_GE(listing.size(), tail.size());
  EXPECT_EQ(listing.substr(listing.size() - tail.size()), tail) << listing;
  EXPECT_EQ(listing.find("Wrong operation of CHICON"), std::string::npos);
}

class GettTest : public testsupport::InTempDir {};

TEST_F(GettTest, NoConvergenceIsReported) {
  // A species whose polynomials are all zero has cp = 0: the Newton step cannot be formed.
  std::vector<double> zero(7, 0.0), tr = {280.0, 1000.0, 5000.0}, x = {1.0}, w = {0.028};
  recio::open(6, "gett.txt");
  double t = -1.0;
  int ierr = -1;
  tavinp::gett(1, 1.0e5, x.data(), zero.data(), zero.data(), tr.data(), w.data(), t, 6, ierr);
  recio::close(6);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(t, -1.0);
  const std::string out = slurp("gett.txt");
  EXPECT_EQ(testsupport::tail(out, 46), "\n0ERROR  : NO CONVERGENCE OF NEWTON ITERATION\n");
}

// Mixing of two resolved states: air ("Left") and hydrogen ("Right") at 300 K and 1 bar, with
// the global reaction 2 H2 + O2 -> 2 H2O.
class ZhicomTest : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    names = {"H2      ", "O2      ", "H2O     ", "N2      "};
    recio::open(6, "listing.txt");
    load_gas_species(4, names, s);
    air = resolve("Left\n" + entry("P", "1.0") + entry("T", "300.") + entry("O2", "0.21") + entry("N2", "0.79") +
                  entry("PHI", "2.0") + "END\n");
    fuel = resolve("Right\n" + entry("P", "1.0") + entry("T", "300.") + entry("H2", "1.0") + entry("PHI", "4.0") +
                   "END\n");
  }
  void TearDown() override {
    recio::close(6);
    InTempDir::TearDown();
  }

  tavinp::BoundaryState resolve(const std::string& block) {
    spit("fort.10", block);
    tavinp::BoundaryState st;
    int ierr = 1;
    tavinp::chicon(block.substr(0, 4), 4, 0, s.gas.ne, names.data(), s.gas.syme.data(), 10, 6, s.hcpl.data(),
                   s.hcph.data(), s.tr.data(), s.xmol.data(), s.gas.emol.data(), s.gas.nmat.data(), tavinp::nsmax, st,
                   ierr);
    recio::close(10);
    EXPECT_EQ(ierr, 1);
    return st;
  }

  // Mixes fuel (A) and air (B) at xi with nglob global reactions.
  void mix(double xi, int nglob) {
    ierr = 1;
    tavinp::zhicom(4, 0, s.gas.ne, xi, fuel, air, nglob, nu, 4, s.hcpl.data(), s.hcph.data(), s.tr.data(),
                   s.xmol.data(), s.gas.emol.data(), s.gas.nmat.data(), tavinp::nsmax, 6, unburnt, burnt, ierr);
  }

  // Specific enthalpy (J/kg) of the gas mixture x at t from the species polynomials.
  double enthalpy(const tavinp::BoundaryState& st, double t) {
    double h = 0.0, wm = 0.0;
    for (int k = 1; k <= 4; ++k) {
      double hk = 0.0;
      pub::calhi(k, t, s.hcpl.data(), s.hcph.data(), s.tr.data(), hk, 6);
      h += st.x[k - 1] * hk;
      wm += st.x[k - 1] * s.xmol[k - 1];
    }
    return h / wm;
  }

  tavinp::Storage s;
  std::vector<std::string> names;
  tavinp::BoundaryState air, fuel, unburnt, burnt;
  const int nu[4] = {-2, -1, 2, 0};
  int ierr = -1;
};

TEST_F(ZhicomTest, UnburntAndBurntStates) {
  // Without global reactions both states are the linear mixture; xi = 0 gives the air.
  mix(0.0, 0);
  ASSERT_EQ(ierr, 1);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(unburnt.psi[k], air.psi[k]);
  EXPECT_NEAR(unburnt.t, 300.0, 1e-4);
  EXPECT_NEAR(unburnt.rho, air.rho, 1e-9);

  const double xi = 0.01;
  mix(xi, 0);
  ASSERT_EQ(ierr, 1);
  for (int k = 0; k < 4; ++k) {
    EXPECT_DOUBLE_EQ(unburnt.psi[k], xi * fuel.psi[k] + (1.0 - xi) * air.psi[k]);
    EXPECT_EQ(burnt.psi[k], unburnt.psi[k]);
  }
  double sum = 0.0;
  for (int k = 0; k < 4; ++k) sum += unburnt.psi[k];
  EXPECT_NEAR(unburnt.x[0], unburnt.psi[0] / sum, 1e-15);
  EXPECT_DOUBLE_EQ(unburnt.h, xi * fuel.h + (1.0 - xi) * air.h);
  EXPECT_EQ(unburnt.p, 1.0e5);
  EXPECT_DOUBLE_EQ(unburnt.phi, 2.02);
  for (int j = 0; j < s.gas.ne; ++j) EXPECT_DOUBLE_EQ(unburnt.zel[j], xi * fuel.zel[j] + (1.0 - xi) * air.zel[j]);
  // Streams at equal temperature mix at that temperature.
  EXPECT_NEAR(unburnt.t, 300.0, 1e-4);

  // Lean: the hydrogen burns out, half as much oxygen goes, as much water forms (single precision).
  mix(xi, 1);
  ASSERT_EQ(ierr, 1);
  const double h2 = unburnt.psi[0], o2 = unburnt.psi[1];
  EXPECT_EQ(burnt.psi[0], 0.0);
  EXPECT_NEAR(burnt.psi[1], o2 - 0.5 * h2, 1e-6 * o2);
  EXPECT_NEAR(burnt.psi[2], h2, 1e-6 * h2);
  EXPECT_NEAR(burnt.psi[3], unburnt.psi[3], 1e-6 * unburnt.psi[3]);
  double xs = 0.0;
  for (int k = 0; k < 4; ++k) xs += burnt.x[k];
  EXPECT_NEAR(xs, 1.0, 1e-6);
  // Adiabatic: the burnt mixture has the mixed enthalpy at its temperature; the elements per
  // kilogram are those of the mixture.
  EXPECT_GT(burnt.t, 1000.0);
  EXPECT_NEAR(enthalpy(burnt, burnt.t), unburnt.h, 1e-5 * std::fabs(enthalpy(burnt, 300.0) - unburnt.h));
  for (int j = 0; j < s.gas.ne; ++j) EXPECT_NEAR(burnt.zel[j], unburnt.zel[j], 1e-6 * unburnt.zel[j]);
  // The reaction keeps the mass: one kilogram before and after; the density of the ideal gas.
  double mass = 0.0, wm = 0.0;
  for (int k = 0; k < 4; ++k) {
    mass += burnt.psi[k] * s.xmol[k];
    wm += burnt.x[k] * s.xmol[k];
  }
  EXPECT_NEAR(mass, 1.0, 1e-6);
  EXPECT_NEAR(burnt.rho, 1.0e5 * wm / (8.3143 * burnt.t), 1e-12);
}

}  // namespace

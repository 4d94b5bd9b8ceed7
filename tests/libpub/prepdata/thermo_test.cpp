/*
 * Checks how genthe turns the four-line records of a thermochemical data base into arrays, and how
 * calhi, calsi and calcpi evaluate enthalpy, entropy and heat capacity from them. A test first
 * puts a THERMO file in place, then run() reads it for a list of species and keeps the arrays, the
 * found marks and the listing in the fixture. The species functions work on those arrays, so run()
 * has to come before them. Two checks stand apart: the gas constant, and thermo_names, whose names
 * must agree with what genthe finds.
 */
#include "prepdata/thermo.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "linalg/vecutil.hpp"
#include "physchem/thermo.hpp"
#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

using testsupport::trimmed;

using testsupport::slurp;
using testsupport::spit;

// One four-line data-base record: line 1 from its parts, then 14 coefficients.
std::string record(const std::string& name, const std::string& elements, const std::string& temps,
                   const std::array<double, 14>& a) {
  std::string l1 = name;
  l1.resize(24, ' ');
  l1 += elements;  // columns 25-44
  l1.resize(46, ' ');
  l1 += temps;  // columns 47-74
  l1.resize(79, ' ');
  l1 += "1";
  std::string out = l1 + "\n";
  char buf[32];
  for (int i = 0; i < 14; ++i) {
    std::snprintf(buf, sizeof buf, "%15.8E", a[i]);
    out += buf;
    if (i == 4 || i == 9 || i == 13) out += "\n";
  }
  return out;
}

// Rising values show which place a coefficient was taken from: with base 10 the first of the lower
// range is 17 and the last 23.
std::array<double, 14> coeffs(double base) {
  std::array<double, 14> a{};
  for (int i = 0; i < 14; ++i) a[i] = base + i;
  return a;
}

class GentheTest : public testsupport::InTempDir {
 protected:
  void run(const std::vector<std::string>& species, bool lstout = false) {
    names = species;
    for (auto& n : names) n.resize(8, ' ');
    const int ns = static_cast<int>(names.size());
    // genthe needs a pointer to bool, which std::vector<bool> cannot give. The () sets all marks
    // to false.
    found.reset(new bool[ns]());
    hcpl.assign(7 * ns, 0.0);
    hcph.assign(7 * ns, 0.0);
    tr.assign(3 * ns, 0.0);
    elsym.assign(4 * ns, "??");
    elcnt.assign(4 * ns, -1);
    recio::open(9, "THERMO");
    recio::open(6, "listing.txt");
    pub::genthe(ns, 9, 6, names.data(), lstout, found.get(), hcpl.data(), hcph.data(), tr.data(), elsym.data(),
                elcnt.data(), ierr);
    recio::close(9);
    recio::close(6);
    listing = trimmed(slurp("listing.txt"));
  }
  std::vector<std::string> names;
  std::unique_ptr<bool[]> found;
  std::vector<double> hcpl, hcph, tr;
  std::vector<std::string> elsym;
  std::vector<int> elcnt;
  int ierr = -1;
  std::string listing;
};

TEST_F(GentheTest, ReadsTheDataBaseRecords) {
  std::filesystem::copy_file(RF_DATA_DIR "/THERMO", "THERMO");
  // Lower-case h2 has to find the record of H2. The coefficients come back multiplied by rgas,
  // which is why the expected values below carry the factor r.
  run({"h2", "O2", "H2O"});
  ASSERT_EQ(ierr, 1);
  const double r = pub::rgas;
  // H2: upper range first in the data base.
  EXPECT_DOUBLE_EQ(hcph[0], r * 3.33727920);
  EXPECT_DOUBLE_EQ(hcph[5], r * -9.50158922e2);
  EXPECT_DOUBLE_EQ(hcph[6], r * -3.20502331);
  EXPECT_DOUBLE_EQ(hcpl[0], r * 2.34433112);
  EXPECT_DOUBLE_EQ(hcpl[3], r * 2.01572094e-8);
  EXPECT_DOUBLE_EQ(hcpl[6], r * 6.83010238e-1);
  EXPECT_EQ(tr[0], 180.0);
  EXPECT_EQ(tr[1], 1000.0);
  EXPECT_EQ(tr[2], 3500.0);
  // H2O: elements H 2, O 1.
  EXPECT_EQ(elsym[8], "H ");
  EXPECT_EQ(elcnt[8], 2);
  EXPECT_EQ(elsym[9], "O ");
  EXPECT_EQ(elcnt[9], 1);
  EXPECT_EQ(elcnt[10], 0);
  EXPECT_EQ(listing, "");
}

TEST_F(GentheTest, SwitchDefaultDuplicatesAndLongNames) {
  // The blank switch temperature of AA becomes 1000 K. The lower limit is stored 20 K below the
  // one in the record: 300 gives 280 and 250 gives 230.
  spit("THERMO", record("AA       solid", "C   1", "  300.000  3000.000        ", coeffs(1.0)) +
                     record("AA", "C   1H   4", "  300.000  3000.000        ", coeffs(10.0)) +
                     record("BBCDEFGHIJ", "N   2", "  250.000  4000.000 1500.00", coeffs(20.0)) + " END\n");
  run({"aa", "BBCDEFGH"});
  ASSERT_EQ(ierr, 1);
  const double r = pub::rgas;
  EXPECT_DOUBLE_EQ(hcph[0], r * 10.0);  // the later record of AA counts
  EXPECT_DOUBLE_EQ(hcpl[0], r * 17.0);
  EXPECT_DOUBLE_EQ(hcpl[6], r * 23.0);
  EXPECT_EQ(tr[0], 280.0);
  EXPECT_EQ(tr[1], 1000.0);  // blank switch temperature
  EXPECT_EQ(tr[2], 3000.0);
  EXPECT_EQ(elsym[1], "H ");
  EXPECT_EQ(elcnt[1], 4);
  EXPECT_DOUBLE_EQ(hcph[7], r * 20.0);  // first 8 characters of a longer name
  EXPECT_EQ(tr[3], 230.0);
  EXPECT_EQ(tr[4], 1500.0);
  EXPECT_EQ(tr[5], 4000.0);
}

TEST_F(GentheTest, MissingSpeciesAndFormatErrors) {
  std::string bad = record("BAD", "C   1", "  300.000  3000.000        ", coeffs(1.0));
  // The replacement is as long as what it replaces, so the other columns stay in place. Reading
  // stops at this record, and CC behind it is reported as missing although the file has it. ierr
  // is 0 for failure here and 1 for success.
  bad.replace(81, 3, "x.y");  // letters in the first coefficient
  spit("THERMO", record("AA", "C   1", "  300.000  3000.000        ", coeffs(1.0)) + bad +
                     record("CC", "C   1", "  300.000  3000.000        ", coeffs(1.0)));
  run({"AA", "CC", "DD"});
  EXPECT_EQ(ierr, 0);
  EXPECT_TRUE(found[0]);
  EXPECT_FALSE(found[1]);
  EXPECT_EQ(listing,
            "          I/O ERROR. CHECK FORMAT OF THE \"BAD     \" BLOCK IN      THERMOCHEMICAL DATABASE!\n"
            "1     ERROR - Species CC       not found in thermochemical database\n"
            "1     ERROR - Species DD       not found in thermochemical database\n");

  spit("THERMO", "");
  run({"AA"});
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(listing, "1     ERROR - Species AA       not found in thermochemical database\n");
}

TEST_F(GentheTest, FitListing) {
  std::array<double, 14> a{};
  // Dividing by rgas cancels the multiplication in genthe, so the listing shows round numbers. It
  // prints the lower range first, although the record gives the upper one first.
  a[0] = 1.0 / pub::rgas;   // upper a1
  a[1] = -2.0 / pub::rgas;  // upper a2
  a[7] = -3.0 / pub::rgas;  // lower a1
  a[8] = 4.0 / pub::rgas;   // lower a2
  spit("THERMO", record("AA", "C   1", "  300.000  3000.000        ", a));
  run({"AA"}, true);
  EXPECT_NE(listing.find(" Thermodynamic fits for species AA\n"
                         "      H   = -3.00E+00*T    + 4.00E+00*T**2 + 0.00E+00*T**3\n"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("      H   =  1.00E+00*T    - 2.00E+00*T**2 + 0.00E+00*T**3\n"), std::string::npos);
  EXPECT_NE(listing.find("  K   FOR T>1000 K"), std::string::npos);
}

// Species functions of H2 and O2 from the data base; reference values computed independently
// from the NASA polynomials (and close to the JANAF tables: H2 at 1000 K cp 30.2 J/(mol K),
// H - H(298) 20.68 kJ/mol, s 166.2 J/(mol K)).
TEST_F(GentheTest, FunctionsAtTheSwitchAndBelowTheLowerLimit) {
  std::filesystem::copy_file(RF_DATA_DIR "/THERMO", "THERMO");
  run({"H2", "O2"});
  ASSERT_EQ(ierr, 1);
  struct Case {
    // k counts from 1, and t_after is the temperature the calls leave in t: 150 lies below the
    // stored limit of 180 and is raised to it, 190 stays. An h of 0.0 means that h and s are not
    // compared.
    int k;
    double t, t_after, cp, h, s;
  };
  const std::vector<Case> cases = {
      {1, 1000.0, 1000.0, 30.162556417423545, 20686.129247481185, 166.2324686860034},
      {2, 1000.0, 1000.0, 34.88229218083838, 22706.36674037081, 243.58162898313856},
      {1, 150.0, 180.0, 27.100847087468523, -4123.713580349867, 111.65515186123362},
      {2, 150.0, 180.0, 29.175216423979368, -4326.646777495989, 185.0844341436496},
      {1, 190.0, 190.0, 27.321741624756147, 0.0, 0.0},
  };
  recio::open(6, "listing.txt");
  for (const auto& c : cases) {
    double t = c.t, cp = 0.0, h = 0.0, s = 0.0;
    // calhi can change t, so calsi and calcpi already receive the raised temperature.
    pub::calhi(c.k, t, hcpl.data(), hcph.data(), tr.data(), h, 6);
    pub::calsi(c.k, t, hcpl.data(), hcph.data(), tr.data(), s, 6);
    pub::calcpi(c.k, t, hcpl.data(), hcph.data(), tr.data(), cp, 6);
    EXPECT_EQ(t, c.t_after) << c.k << " " << c.t;
    EXPECT_NEAR(cp, c.cp, 1e-12 * c.cp) << c.k << " " << c.t;
    if (c.h != 0.0) {
      EXPECT_NEAR(h, c.h, 1e-12 * std::abs(c.h)) << c.k << " " << c.t;
      EXPECT_NEAR(s, c.s, 1e-12 * c.s) << c.k << " " << c.t;
    }
  }
  recio::close(6);
  // Raising a temperature to the lower limit writes no message, unlike exceeding the upper limit.
  EXPECT_EQ(slurp("listing.txt"), "");
}

TEST_F(GentheTest, WarningAboveTheUpperLimit) {
  std::filesystem::copy_file(RF_DATA_DIR "/THERMO", "THERMO");
  run({"H2"});
  recio::open(6, "listing.txt");
  double t = 4000.0, cp = 0.0, h = 0.0;
  pub::calcpi(1, t, hcpl.data(), hcph.data(), tr.data(), cp, 6);
  pub::calhi(1, t, hcpl.data(), hcph.data(), tr.data(), h, 6);
  recio::close(6);
  EXPECT_NEAR(cp, 39.61985247732233, 1e-12 * cp);  // extrapolated
  const std::string warning =
      "0WARNING: Temperature ( 4000.) exceeds upper limit of reliability ( 3500.)\n"
      " for fit of thermodynamic properties of species no.  1\n";
  // Each call writes its own warning, so the two calls give the text twice.
  EXPECT_EQ(slurp("listing.txt"), warning + warning);
}

// The preprocessor's and the solver's thermodynamics share one gas constant (both headers in one
// source file).
TEST(GasConstant, OneValueForBothPrograms) { EXPECT_EQ(pub::rgas, 8.3143); }

// The names of a data base as genthe takes them: a species is found exactly when its name is among
// them (by eight characters, without regard to case), up to the first record it cannot read; the
// line of a missing species is the listing's.
TEST_F(GentheTest, NamesAreThoseGentheFinds) {
  std::string bad = record("BAD", "C   1", "  300.000  3000.000        ", coeffs(1.0));
  bad.replace(81, 3, "x.y");
  const std::string good = record("AA", "C   1", "  300.000  3000.000        ", coeffs(1.0)) +
                           record("BBCDEFGHIJ", "N   2", "  250.000  4000.000 1500.00", coeffs(20.0));
  // The second file has a broken record ahead of CC, so neither thermo_names nor genthe may get as
  // far as CC.
  const std::string files[] = {good + " END\n", good + bad + record("CC", "C   1", "  300.000  3000.000        ", coeffs(1.0)),
                               std::string()};
  const std::vector<std::string> species = {"aa", "BBCDEFGH", "CC", "DD"};
  for (const std::string& file : files) {
    spit("THERMO", file);
    const std::vector<std::string> known = pub::thermo_names(testsupport::lines_of(file));
    run(species);
    for (std::size_t k = 0; k < species.size(); ++k) {
      bool named = false;
      for (const std::string& n : known) named = named || pub::equsym(8, n, species[k]);
      // Equality checks both directions: a name listed but not found fails just like one found but
      // not listed.
      EXPECT_EQ(found[k], named) << species[k] << " in\n" << file;
      if (!named) {
        EXPECT_NE(listing.find(pub::species_not_found(species[k], pub::kThermoDatabase)), std::string::npos) << listing;
      }
    }
  }
  EXPECT_EQ(pub::species_not_found("CH", pub::kThermoDatabase), "ERROR - Species CH       not found in thermochemical database");
}

}  // namespace

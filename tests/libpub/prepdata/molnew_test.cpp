/*
 * Runs pub::genspe on small species data bases and checks the numbers, the found flags, the status
 * and the exact listing text. The tests call Molnew::read, which opens the data base on unit 1 and
 * the listing on unit 6, lets genspe fill arrays indexed by requested species, and returns
 * everything in an Out. Status 1 stands for success and 0 for failure; a failed run can still have
 * found some species. The last test holds pub::molnew_names and pub::species_not_found to what
 * genspe does with the same text.
 */
#include "prepdata/molnew.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linalg/vecutil.hpp"
#include "prepdata/thermo.hpp"
#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

using testsupport::slurp;
using testsupport::spit;

struct Molnew : testsupport::InTempDir {
  struct Out {
    // Starts at a value that is neither 0 nor 1, so a genspe that does not set the status fails
    // every status check.
    int status = -1;
    std::vector<int> igeo;
    std::vector<double> xmol, sig, eps, dip, pol, zrot;
    // A plain array, because std::vector<bool> packs its elements and cannot hand genspe a bool
    // pointer.
    std::unique_ptr<bool[]> found;
    std::string listing;
  };
  // Reads the data base `file` for the species `names` with the listing switch lsw.
  Out read(const std::string& file, const std::vector<std::string>& names, bool lsw) {
    const int ns = static_cast<int>(names.size());
    Out o;
    // The -7 here and in the loop below marks entries that genspe left alone; a start value of 0
    // would pass for a real dipole moment or atom index.
    o.igeo.assign(ns, -7);
    for (auto* v : {&o.xmol, &o.sig, &o.eps, &o.dip, &o.pol, &o.zrot}) v->assign(ns, -7.0);
    // The flags are not initialised, so genspe has to write one for every name, including the
    // missing ones. The size is kept at 1 or more for an empty list of names.
    o.found.reset(new bool[ns > 0 ? ns : 1]);
    EXPECT_EQ(recio::open(1, file, recio::OpenStatus::Old), recio::kOk);
    recio::open(6, "listing.txt");
    // The arguments take sig before eps, while a record holds eps before sig. Swapping them
    // compiles without complaint, since both are double pointers.
    pub::genspe(ns, 1, 6, names.data(), o.igeo.data(), o.xmol.data(), o.sig.data(), o.eps.data(), o.dip.data(),
                o.pol.data(), o.zrot.data(), o.found.get(), o.status, lsw);
    // The listing has to be closed before slurp reads it back, so that the file is complete.
    recio::close(6);
    recio::close(1);
    o.listing = slurp("listing.txt");
    return o;
  }
};

std::string data(const char* name) { return std::string(RF_DATA_DIR) + "/" + name; }

TEST_F(Molnew, ReadsTheDataBaseWithoutRegardToCase) {
  const Out o = read(data("MOLNEW"), {"h2o", "N2", "Ar", "CH4"}, false);
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(o.listing.empty()) << o.listing;
  // The members follow the column order of a record, with eps before sig. The results are compared
  // member by member, so the order matters just for the initialisers below.
  struct Want {
    int igeo;
    double xmol, eps, sig, dip, pol, zrot;
  } want[] = {
      {2, 18.015, 572.4, 2.605, 1.844, 0.0, 4.0},
      {1, 28.013, 97.53, 3.621, 0.0, 1.76, 4.0},
      {0, 39.948, 136.5, 3.33, 0.0, 0.0, 0.0},
      {2, 16.043, 141.4, 3.746, 0.0, 2.6, 13.0},
  };
  // Results stand at the position of the name in the request: index 3 is CH4, wherever its record
  // lies in the data base.
  for (int k = 0; k < 4; ++k) {
    EXPECT_TRUE(o.found[k]);
    EXPECT_EQ(o.igeo[k], want[k].igeo) << k;
    EXPECT_DOUBLE_EQ(o.xmol[k], want[k].xmol) << k;
    EXPECT_DOUBLE_EQ(o.eps[k], want[k].eps) << k;
    EXPECT_DOUBLE_EQ(o.sig[k], want[k].sig) << k;
    EXPECT_DOUBLE_EQ(o.dip[k], want[k].dip) << k;
    EXPECT_DOUBLE_EQ(o.pol[k], want[k].pol) << k;
    EXPECT_DOUBLE_EQ(o.zrot[k], want[k].zrot) << k;
  }
}

TEST_F(Molnew, MissingSpeciesAreAllReported) {
  spit("EMPTY", "");
  const Out e = read("EMPTY", {"H2", "O2"}, false);
  EXPECT_EQ(e.status, 0);
  // The whole listing is compared, so an empty data base gives one line per species and nothing
  // else. Names are padded to 8 characters, hence seven blanks between H2 and "not".
  EXPECT_EQ(e.listing,
            "1     ERROR - Species H2       not found in species database\n"
            "1     ERROR - Species O2       not found in species database\n");
  const Out o = read(data("MOLNEW"), {"H2", "XY", "O2", "ZZ"}, false);
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(o.found[0] && o.found[2] && !o.found[1] && !o.found[3]);
  EXPECT_NE(o.listing.find("Species XY       not found"), std::string::npos);
  // The messages follow the order of the request, and a missing XY does not stop the search for O2
  // and ZZ.
  EXPECT_LT(o.listing.find("XY"), o.listing.find("ZZ"));
  // The blank after H2 belongs to the padded name; a species that was found gets no line even when
  // the status is 0.
  EXPECT_EQ(o.listing.find("H2 "), std::string::npos);
}

TEST_F(Molnew, LastRecordWinsAndOtherLinesAreSkipped) {
  // The heading, the dash and End fit in the 8 name columns and leave the number columns blank, so
  // they are passed over. XX is a readable record that nobody asked for. He and HE count as the
  // same species, and the text after the last value is ignored.
  spit("MOL",
       "Inerts:\n"
       "-\n"
       "He       0     4.003    10.200     2.576     0.000     0.000     0.000 first\n"
       "XX       1     1.000     1.000     1.000     0.000     0.000     0.000\n"
       "HE       0     4.003    10.300     2.577     0.000     0.000     0.000 last\n"
       "End\n");
  const Out o = read("MOL", {"HE"}, false);
  EXPECT_EQ(o.status, 1);
  EXPECT_DOUBLE_EQ(o.eps[0], 10.3);
  EXPECT_DOUBLE_EQ(o.sig[0], 2.577);
}

TEST_F(Molnew, UnreadableRecordFailsWithItsText) {
  // Text in the geometry columns (a heading longer than 8 characters) or in a value field stops
  // the reading with a message naming the record, also after every species was found.
  const std::string n2 = "N2       1    28.013    97.530     3.621     0.000     1.760     4.000\n";
  // The field bad is the record text expected in the listing. n2_found tells whether N2 was read
  // before the stop: false when the heading comes first, true when the broken AR record follows
  // it.
  struct Case {
    std::string file, bad;
    bool n2_found;
  } cases[] = {
      {"Inert-Species:\n" + n2, "Inert-Species:", false},
      {n2 + "AR       0    39.948   136.5x0     3.330     0.000     0.000     0.000\n",
       "AR       0    39.948   136.5x0     3.330     0.000     0.000     0.000", true},
  };
  for (const Case& c : cases) {
    spit("MOL", c.file);
    const Out o = read("MOL", {"N2"}, false);
    EXPECT_EQ(o.status, 0) << c.bad;
    EXPECT_EQ(o.found[0], c.n2_found) << c.bad;
    // The unit number is right-justified in two columns, which gives two blanks before the 1.
    EXPECT_NE(o.listing.find("ERROR - Data not readable on unit  1 (MOL)"), std::string::npos) << o.listing;
    EXPECT_NE(o.listing.find("      " + c.bad + "\n"), std::string::npos) << o.listing;
  }
}

TEST_F(Molnew, ImpliedDecimals) {
  // A field without a point has three implied decimals.
  spit("MOL", "N2       1     28013     97530      3621         0      1760      4000\n");
  // The field 97530 is read as 97.530 and 3621 as 3.621, the same values that the other tests
  // write with a point.
  const Out o = read("MOL", {"N2"}, false);
  EXPECT_EQ(o.status, 1);
  EXPECT_DOUBLE_EQ(o.eps[0], 97.53);
  EXPECT_DOUBLE_EQ(o.sig[0], 3.621);
  EXPECT_DOUBLE_EQ(o.pol[0], 1.76);
}

TEST_F(Molnew, ParametersTheFitsCannotUseAreRejected) {
  // Each of the first four records breaks one rule: sig must be above 0, eps must be above 0, and
  // the geometry index must be 0, 1 or 2, tried from both sides with 3 and -1. EE differs from
  // them in having no such value.
  spit("MOL",
       "AA       1    28.013    97.530     0.000     0.000     1.760     4.000\n"
       "BB       1    28.013   -97.530     3.621     0.000     1.760     4.000\n"
       "CC       3    28.013    97.530     3.621     0.000     1.760     4.000\n"
       "DD      -1    28.013    97.530     3.621     0.000     1.760     4.000\n"
       "EE       2    28.013    97.530     3.621     0.000     1.760     4.000\n");
  // All five are requested in one call, which shows that a rejected species does not keep the
  // later ones from being checked.
  const Out o = read("MOL", {"AA", "BB", "CC", "DD", "EE"}, false);
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.listing.find("ERROR - Species AA       has collision diameter SIG <= 0"), std::string::npos)
      << o.listing;
  EXPECT_NE(o.listing.find("ERROR - Species BB       has well depth EPS/K <= 0"), std::string::npos);
  EXPECT_NE(o.listing.find("ERROR - Species CC       has geometry index not 0, 1 or 2"), std::string::npos);
  EXPECT_NE(o.listing.find("ERROR - Species DD       has geometry index"), std::string::npos);
  EXPECT_EQ(o.listing.find("EE"), std::string::npos);
}

TEST_F(Molnew, Listing) {
  const Out o = read(data("MOLNEW"), {"N2", "CH4", "H"}, true);
  EXPECT_EQ(o.status, 1);
  // DI1, DI2 and DI3 are dip, pol and zrot, and the closing word comes from the geometry index: 0
  // Atom, 1 linear, 2 non-lin. Values are rounded to three digits, so a sig of 3.746 prints as
  // 3.75E+00.
  EXPECT_EQ(o.listing,
            "        SPECIES PROPERTIES FROM DATA BASE\n"
            "  N2      : M  = 2.80E+01 G/MOL,  SIG= 3.62E+00 A   ,  EPS= 9.75E+01 K\n"
            "        DI1= 0.00E+00      ,  DI2= 1.76E+00     ,  DI3= 4.00E+00  ,  linear  \n"
            "  CH4     : M  = 1.60E+01 G/MOL,  SIG= 3.75E+00 A   ,  EPS= 1.41E+02 K\n"
            "        DI1= 0.00E+00      ,  DI2= 2.60E+00     ,  DI3= 1.30E+01  ,  non-lin.\n"
            "  H       : M  = 1.01E+00 G/MOL,  SIG= 2.05E+00 A   ,  EPS= 1.45E+02 K\n"
            "        DI1= 0.00E+00      ,  DI2= 0.00E+00     ,  DI3= 0.00E+00  ,  Atom    \n");
}

// The names of a data base as genspe takes them: a species is found exactly when its name is among
// them, up to the first record it cannot read; the line of a missing species is the listing's.
TEST_F(Molnew, NamesAreThoseGenspeFinds) {
  const std::string n2 = "N2       1    28.013    97.530     3.621     0.000     1.760     4.000\n";
  const std::string ar = "AR       0    39.948   136.500     3.330     0.000     0.000     0.000\n";
  // The first file has both names after skipped lines. In the second the long heading cannot be
  // read, so AR behind it must be unknown to both functions. The third is empty.
  const std::string files[] = {"Inerts:\n-\n" + n2 + ar, n2 + "Inert-Species:\n" + ar, std::string()};
  const std::vector<std::string> species = {"n2", "Ar", "H2"};
  for (const std::string& file : files) {
    spit("MOL", file);
    const std::vector<std::string> known = pub::molnew_names(testsupport::lines_of(file));
    const Out o = read("MOL", species, false);
    for (std::size_t k = 0; k < species.size(); ++k) {
      bool named = false;
      // equsym compares up to 8 characters without regard to case, so the requested n2 matches the
      // N2 of the file.
      for (const std::string& n : known) named = named || pub::equsym(8, n, species[k]);
      EXPECT_EQ(o.found[k], named) << species[k] << " in\n" << file;
    }
  }
  spit("MOL", n2);
  const Out o = read("MOL", {"N2", "H2"}, false);
  EXPECT_NE(o.listing.find(pub::species_not_found("H2", pub::kMolnewDatabase)), std::string::npos) << o.listing;
  // The exact text is fixed here as well, because the search above would still succeed if the
  // helper and the listing changed together.
  EXPECT_EQ(pub::species_not_found("H2", pub::kMolnewDatabase), "ERROR - Species H2       not found in species database");
}

}  // namespace

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recio/recio.hpp"
#include "tavinp2.hpp"
#include "testdir.hpp"

namespace {

using testsupport::slurp;
using testsupport::spit;

struct PhotoRun {
  int status = -1;
  int nphot = -1;
  int npmax = 0;
  std::string runfile;
  std::string listing;
};

// Runs the photo-reaction step on a mechanism copy with the given text.
PhotoRun run_inipho(const std::string& mec, int npmax = 5) {
  const std::vector<std::string> names = {"H2      ", "O2      ", "H2O     ", "H       ", "O       ", "PT(S)   "};
  spit("mec.txt", mec);
  recio::open(11, "mec.txt");
  recio::open(3, "run.txt", recio::OpenStatus::Replace);
  recio::open(6, "listing.txt", recio::OpenStatus::Replace);
  PhotoRun r;
  r.npmax = npmax;
  tavinp::inipho(static_cast<int>(names.size()), names.data(), 11, 6, 3, r.npmax, r.nphot, r.status);
  recio::close(11);
  recio::close(3);
  recio::close(6);
  r.runfile = slurp("run.txt");
  r.listing = slurp("listing.txt");
  return r;
}

class Photo : public testsupport::InTempDir {};

TEST_F(Photo, NoBlockGivesTheZeroCountLine) {
  PhotoRun r = run_inipho("MECHANISM\nEND\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.nphot, 0);
  EXPECT_EQ(r.npmax, 10);
  EXPECT_EQ(r.runfile, "    0 PHOTO REACTIONS\n");
  EXPECT_EQ(r.listing, "  no photo reactions defined \n");
}

TEST_F(Photo, ReactionsAndTheirRecords) {
  // H2O > H + O with the rate in E10.3: "1.5E-3" as written, "15" with three implied decimals
  PhotoRun r = run_inipho(
      "phot\n"
      "  2\n"
      "H2O     >H       +O                  1.5E-3\n"
      "PT(S)   >H2                              15\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.nphot, 2);
  EXPECT_EQ(r.runfile,
            "    2 PHOTO REACTIONS\n"
            " NUMS:   3>  4   5   0    1.5000E-03\n"
            " NUMS:   6>  1   0   0    1.5000E-02\n");
  EXPECT_NE(r.listing.find("    2 PHOTO REACTIONS DEFINED "), std::string::npos);
  EXPECT_NE(r.listing.find(" ( 1) H2O     >H       +O                 1.500E-03"), std::string::npos);
}

TEST_F(Photo, RejectedReactions) {
  struct Case {
    const char* line;
    bool ok;
  };
  const Case cases[] = {
      {"H2O     =H       +O                  1.5E-3", false},  // first separator must be '>'
      {"h2o     >H       +O                  1.5E-3", false},  // names are compared exactly
      {"        >H                           1.5E-3", false},  // blank reactant
      {"H2O     >OH                          1.5E-3", false},  // unknown product
      {"H2O     >H       +                   1.5E-3", true},   // later separators are not examined
  };
  for (const Case& c : cases) {
    PhotoRun r = run_inipho(std::string("PHOT\n  1\n") + c.line + "\n");
    EXPECT_EQ(r.status, c.ok ? 1 : 0) << c.line;
    if (!c.ok) {
      EXPECT_NE(r.listing.find("     ERROR IN COMPLEX FORMULA  1"), std::string::npos) << c.line;
    }
  }
}

TEST_F(Photo, LimitOfTenReactions) {
  std::string ten = "PHOT\n 10\n", eleven = "PHOT\n 11\n";
  for (int i = 0; i < 11; ++i) {
    const char* line = "H2O     >H       +O                  1.5E-3\n";
    if (i < 10) ten += line;
    eleven += line;
  }
  EXPECT_EQ(run_inipho(ten).status, 1);
  PhotoRun r = run_inipho(eleven);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.listing.find("     MORE THAN 10 PHOTO REACTIONS ( 11)"), std::string::npos);
  EXPECT_EQ(r.runfile, "   11 PHOTO REACTIONS\n");
}

TEST_F(Photo, MissingLinesEndTheStep) {
  PhotoRun r = run_inipho("PHOT\n  2\nH2O     >H       +O                  1.5E-3\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.runfile, "    2 PHOTO REACTIONS\n NUMS:   3>  4   5   0    1.5000E-03\n");
  PhotoRun c = run_inipho("PHOT\n xy\n");
  EXPECT_EQ(c.status, 0);
}

}  // namespace

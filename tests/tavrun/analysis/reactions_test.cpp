// Eigenvectors as combinations of reaction vectors: the stoichiometric matrix, the flag list of
// the surface analysis and the least-squares fits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/tqrpde_analysis.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "runfile.hpp"
#include "testdir.hpp"

namespace {

using namespace tavrun;

constexpr int kNs = 5, kNr = 7;
// Reactant and product slots of the reactions; 7 is a third body, 0 an empty slot.
//   1: 1 + 2 -> 3        2: 3 -> 4            3: 1 + 1 -> 5       4: 2 + 4 -> 1 + 5
//   5: 5 + M -> 2 + 4 + M                     6: 3 + 4 -> 1 + 2 + 5
//   7: 1 + 1 -> 5 (the vector of reaction 3 once more)
constexpr int kIed[3 * kNr] = {1, 2, 0, 3, 0, 0, 1, 1, 0, 2, 4, 0, 5, 7, 0, 3, 4, 0, 1, 1, 0};
constexpr int kIpr[3 * kNr] = {3, 0, 0, 4, 0, 0, 5, 0, 0, 1, 5, 0, 2, 4, 7, 1, 2, 5, 5, 0, 0};

std::vector<int> stoichiometry() {
  std::vector<int> k(kNs * kNr, 99);
  spakoe(kNs, kNr, kIed, kIpr, k.data(), kNs);
  return k;
}

using Reactions = testsupport::InTempDir;

TEST_F(Reactions, StoichiometricMatrix) {
  const std::vector<int> k = stoichiometry();
  const std::vector<int> expect = {-1, -1, 1, 0, 0,  0, 0, -1, 1, 0,  -2, 0, 0, 0, 1,  1, -1, 0, -1, 1,
                                   0,  1,  0, 1, -1, 1, 1, -1, -1, 1, -2, 0, 0, 0, 1};
  EXPECT_EQ(k, expect);
}

// The fixed entries of the surface analysis are flagged 2, as far as the list reaches.
TEST_F(Reactions, SurfaceFlagList) {
  recio::open(units::kListing, "listing.txt");
  std::vector<int> irev(25, 0);
  surire(25, irev.data());
  std::vector<int> shortlist(10, 0);
  surire(10, shortlist.data());
  recio::close(units::kListing);
  std::vector<int> expect(25, 1);
  for (int j : {9, 10, 11, 12, 13, 16, 18, 20, 23}) expect[static_cast<std::size_t>(j - 1)] = 2;
  EXPECT_EQ(irev, expect);
  EXPECT_EQ(shortlist, std::vector<int>(expect.begin(), expect.begin() + 10));
  const auto l = runtest::lines_of(testsupport::slurp("listing.txt"));
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0], " irev in tqrevs 1 1 1 1 1 1 1 1 2 2 2 2 2 1 1 2 1 2 1 2 1 1 2 1 1");
  EXPECT_EQ(l[1], " irev in tqrevs 1 1 1 1 1 1 1 1 2 2");
}

// The number after "=" of a fit line, and the reaction numbers before " : ".
double error_of(const std::string& line) { return std::stod(line.substr(line.find('=') + 1)); }
std::vector<int> reactions_of(const std::string& line) {
  std::vector<int> r;
  std::string s = line.substr(0, line.find(" : "));
  for (char& c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) c = ' ';
  std::size_t p = 0;
  while ((p = s.find_first_not_of(' ', p)) != std::string::npos) {
    std::size_t q = s.find(' ', p);
    r.push_back(std::stoi(s.substr(p, q - p)));
    p = q;
  }
  return r;
}

// Eigenvector 4 is reaction 1 minus twice reaction 5, eigenvector 5 is reaction 3 (and 7),
// eigenvector 3 belongs to a complex eigenvalue; reaction 2 is flagged out.
TEST_F(Reactions, EigenvectorsByReactionVectors) {
  const std::vector<int> k = stoichiometry();
  std::vector<double> v(kNs * kNs, 0.3);
  const double e4[kNs] = {-1.0, -3.0, 1.0, -2.0, 2.0};
  const double e5[kNs] = {-2.0, 0.0, 0.0, 0.0, 1.0};
  for (int i = 0; i < kNs; ++i) {
    v[static_cast<std::size_t>(3 * kNs + i)] = e4[i];
    v[static_cast<std::size_t>(4 * kNs + i)] = e5[i];
  }
  const double wi[kNs] = {0.0, 0.0, 0.5, 0.0, 0.0};
  const int irev[kNr] = {1, 2, 1, 1, 1, 1, 1};
  recio::open(units::kListing, "listing.txt");
  nategs(kNs, 3, v.data(), kNs, wi, kNr, k.data(), kNs, irev);
  recio::close(units::kListing);
  recio::close(units::kEigenvectorFits);

  const auto f = runtest::lines_of(testsupport::slurp("fort.95"));
  std::string stars(80, '*');  // a blank, then 79 stars
  stars[0] = ' ';
  ASSERT_EQ(f.size(), 4u + 2u * (5u + 2u));
  EXPECT_EQ(f[0], stars);
  EXPECT_EQ(f[1], "");
  EXPECT_EQ(f[2], "  Analysis for Eigenvector    3 not possible (complex eigenvalue)");
  EXPECT_EQ(f[3], stars);
  EXPECT_EQ(f[6], "  Analysis for Eigenvector    4");
  EXPECT_EQ(f[7], "     Approximation as a linear combination of reaction    VECTORS:");
  EXPECT_EQ(f[8], "");
  // One reaction: r5 leaves sqrt(19 - 49/3) of the norm sqrt(19).
  EXPECT_EQ(f[9], "  Reaction    5                    : normed error = 3.75E-01");
  EXPECT_EQ(reactions_of(f[10]), (std::vector<int>{1, 5}));
  EXPECT_LT(error_of(f[10]), 1e-12);
  // Eigenvector 5 equals reactions 3 and 7: the first wins; the pair 3, 7 is never fitted.
  EXPECT_EQ(f[13], "  Analysis for Eigenvector    5");
  EXPECT_EQ(reactions_of(f[16]), (std::vector<int>{3}));
  EXPECT_LT(error_of(f[16]), 1e-12);
  EXPECT_NE(reactions_of(f[17]), (std::vector<int>{3, 7}));

  // Listing: per analysed eigenvector the fit by three, the progress of the search by four, the
  // fit by four and its coefficients.
  const auto l = runtest::lines_of(testsupport::slurp("listing.txt"));
  std::vector<std::string> three, four, progress, coef;
  std::string last_progress;
  for (const auto& s : l) {
    if (s.rfind("  Reactions", 0) == 0) {
      (reactions_of(s).size() == 4 ? four : three).push_back(s);
      if (reactions_of(s).size() == 4) progress.push_back(last_progress);
    }
    if (s.rfind("  PROC. REAC. ", 0) == 0) last_progress = s;
    if (s.rfind("  Reaction", 0) == 0 && s.find(": ") != std::string::npos && s.find("normed") == std::string::npos)
      coef.push_back(s);
  }
  ASSERT_EQ(three.size(), 2u);
  ASSERT_EQ(four.size(), 2u);
  ASSERT_EQ(coef.size(), 8u);
  for (const auto& s : three) EXPECT_LT(error_of(s), 1e-12);
  const std::vector<int> best4 = reactions_of(four[0]);
  ASSERT_EQ(best4.size(), 4u);
  EXPECT_EQ(std::count(best4.begin(), best4.end(), 2), 0);
  EXPECT_FALSE(std::count(best4.begin(), best4.end(), 3) && std::count(best4.begin(), best4.end(), 7));
  // The last improvement of the search before the fit by four is the best combination.
  std::string want = "  PROC. REAC. ";
  for (int r : best4) want.append(" ").append(std::to_string(r));
  EXPECT_EQ(progress[0], want);
  // Coefficients divided by the largest: reaction 5 gives 1, reaction 1 -0.5, the others 0.
  for (int i = 0; i < 4; ++i) {
    const std::string& s = coef[static_cast<std::size_t>(i)];
    const int r = std::stoi(s.substr(10, 4));
    const double c = std::stod(s.substr(16));
    EXPECT_EQ(r, best4[static_cast<std::size_t>(i)]);
    const double want = r == 5 ? 1.0 : r == 1 ? -0.5 : 0.0;
    EXPECT_NEAR(c, want, 1e-12) << s;
  }
  for (const auto& s : l) EXPECT_EQ(s.find("NaN"), std::string::npos) << s;
}

}  // namespace

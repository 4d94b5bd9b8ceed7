#include "prepdata/collision.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

using testsupport::InTempDir;
using testsupport::slurp;

const double kTstar[37] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.2, 1.4, 1.6,
                           1.8, 2.0, 2.5, 3.0, 3.5, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10,  12,
                           14,  16,  18,  20,  25,  30,  35,  40,  50,  75,  100};
const double kDelta[8] = {0, 0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 2.5};

// The published tables as shipped with the data: tables[kind-1][row][column].
std::vector<std::vector<std::vector<float>>> read_tables() {
  std::ifstream in(std::string(RF_DATA_DIR) + "/collision-integrals.txt");
  std::vector<std::vector<std::vector<float>>> t;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Omega", 0) == 0) {
      t.emplace_back();
      continue;
    }
    std::istringstream s(line);
    std::vector<float> row;
    float v;
    while (s >> v) row.push_back(v);
    if (!row.empty()) t.back().push_back(row);
  }
  return t;
}

double omega(int kind, double ts, double ds, int& st) { return pub::mxiome(kind, ts, ds, 6, st); }

TEST(Mxiint, ParabolaThroughThreePoints) {
  const double x[3] = {1, 2, 3}, y[3] = {1, 4, 9};
  struct Case {
    double x, y;
  } cases[] = {{1.0, 1.0}, {1.5, 2.3}, {2.0, 4.0}, {3.0, 9.0}};
  for (const Case& c : cases) {
    double r = -1;
    pub::mxiint(c.x, x, y, r);
    EXPECT_NEAR(r, c.y, 1e-13) << "x = " << c.x;
  }
  // Above the middle point the rule mirrors: L23 = 6.5, L12 = 5.5, w = 0.25.
  double r = 0;
  pub::mxiint(2.5, x, y, r);
  EXPECT_NEAR(r, (6.5 + 0.25 * 5.5) / 1.25, 1e-13);
}

TEST(Mxiome, TablesMatchThePublishedValues) {
  const auto t = read_tables();
  ASSERT_EQ(t.size(), 2u);
  for (int kind = 1; kind <= 2; ++kind) {
    ASSERT_EQ(t[kind - 1].size(), 37u);
    // Every grid point from the second row on is returned as stored.
    for (int r = 1; r < 37; ++r) {
      for (int c = 0; c < 8; ++c) {
        int st = -1;
        const double ts = static_cast<double>(static_cast<float>(kTstar[r]));  // the stored grid value
        const double v = omega(kind, ts, kDelta[c], st);
        EXPECT_EQ(st, 1);
        EXPECT_NEAR(v, static_cast<double>(t[kind - 1][r][c]), 1e-12 * v)
            << "kind " << kind << " T* " << kTstar[r] << " delta* " << kDelta[c];
      }
    }
    // The first row is reached through the window 0.1, 0.2, 0.3 just above 0.1.
    for (int c = 0; c < 8; ++c) {
      double x[3], y[3];
      for (int r = 0; r < 3; ++r) {
        x[r] = static_cast<double>(static_cast<float>(kTstar[r]));
        y[r] = static_cast<double>(t[kind - 1][r][c]);
      }
      double expect = 0;
      pub::mxiint(0.1001, x, y, expect);  // at a tabulated delta* the column is taken as it stands
      int st = -1;
      EXPECT_NEAR(omega(kind, 0.1001, kDelta[c], st), expect, 1e-9);
      EXPECT_EQ(st, 1);
    }
  }
}

TEST(Mxiome, RowsQuotedAsStored) {
  struct Row {
    int kind;
    double ts;
    double v[8];
  } rows[] = {
      {1, 1.0, {1.44, 1.45, 1.49, 1.564, 1.665, 1.917, 2.196, 2.478}},
      {2, 1.0, {1.593, 1.6, 1.644, 1.725, 1.84, 2.124, 2.435, 2.746}},
      {1, 10, {0.7422, 0.743, 0.7446, 0.7475, 0.7515, 0.7627, 0.7776, 0.796}},
      {2, 10, {0.8243, 0.8251, 0.8273, 0.8308, 0.8356, 0.8493, 0.8676, 0.89}},
      {1, 100, {0.518, 0.518, 0.5182, 0.5184, 0.5184, 0.5185, 0.5186, 0.5187}},
      {2, 100, {0.5887, 0.5889, 0.5894, 0.59, 0.5903, 0.5901, 0.5895, 0.5885}},
  };
  for (const Row& r : rows) {
    for (int c = 0; c < 8; ++c) {
      int st = -1;
      const double v = omega(r.kind, r.ts, kDelta[c], st);
      EXPECT_EQ(st, 1);
      // Single-precision storage: the value is the float nearest the quoted one.
      EXPECT_NEAR(v, static_cast<double>(static_cast<float>(r.v[c])), 1e-12) << r.kind << " " << r.ts << " " << c;
    }
  }
  // The quoted T* = 0.1 rows, seen just above 0.1 where the window starts at them.
  const double o11[8] = {4.008, 4.002, 4.655, 5.52, 6.454, 8.214, 9.824, 11.31};
  const double o22[8] = {4.1, 4.266, 4.833, 5.742, 6.729, 8.624, 10.34, 11.89};
  for (int c = 0; c < 8; ++c) {
    int st = -1;
    EXPECT_NEAR(omega(1, 0.1000001, kDelta[c], st), o11[c], 1e-4);
    EXPECT_NEAR(omega(2, 0.1000001, kDelta[c], st), o22[c], 1e-4);
  }
}

class MxiomeRange : public InTempDir {};

TEST_F(MxiomeRange, LimitsAndMessages) {
  const std::string undefined = "ERROR: Collision integral undefined in -MXIOME-";
  const std::string table = "ERROR: Table of collision integrals in -MXIOME- incorrect";
  struct Case {
    int kind;
    double ts, ds;
    int status;
    const char* message;  // nullptr: none
  } cases[] = {
      {1, 0.1, 0.0, 0, "table"},          // no window starts at the first grid point
      {1, 0.1001, 0.0, 1, nullptr},       // window 0.1, 0.2, 0.3
      {1, 0.09998, 0.0, 0, "undefined"},  // below the table
      {2, 100.0, 0.0, 1, nullptr},        // last three rows
      {1, 101.0, 0.0, 1, nullptr},        // cubic above the table
      {2, 500.0, 0.0, 1, nullptr},
      {1, 500.5, 0.0, 0, "undefined"},
      {1, 101.0, 0.3, 0, "undefined"},  // polar above the table
      {1, 100.0, 0.3, 1, nullptr},
      {2, 1.0, 2.6, 0, "undefined"},
      {2, 1.0, -0.001, 0, "undefined"},
      {1, 1.0, -0.000001, 1, nullptr},  // counts as non-polar
  };
  for (const Case& c : cases) {
    std::filesystem::remove("listing.txt");
    recio::open(6, "listing.txt");
    int st = -1;
    const double v = pub::mxiome(c.kind, c.ts, c.ds, 6, st);
    recio::close(6);
    const std::string out = slurp("listing.txt");
    EXPECT_EQ(st, c.status) << c.ts << " " << c.ds;
    if (c.message == nullptr) {
      EXPECT_TRUE(out.empty()) << out;
      EXPECT_GT(v, 0.3);
    } else {
      EXPECT_NE(out.find(std::string(c.message) == "table" ? table : undefined), std::string::npos)
          << c.ts << " " << c.ds << ": " << out;
    }
  }
}

TEST(Mxiome, CubicAboveTheTable) {
  int st = 0;
  const double t = 101.0;
  EXPECT_NEAR(pub::mxiome(pub::kOmega11, t, 0.0, 6, st), 0.623 - 0.00136 * t + 3.46e-6 * t * t - 3.43e-9 * t * t * t, 1e-14);
  EXPECT_NEAR(pub::mxiome(pub::kOmega22, t, 0.0, 6, st), 0.703 - 0.00146 * t + 3.57e-6 * t * t - 3.43e-9 * t * t * t, 1e-14);
  // The cubic joins the table closely at T* = 100.
  EXPECT_NEAR(pub::mxiome(pub::kOmega11, 100.0001, 0.0, 6, st), pub::mxiome(pub::kOmega11, 100.0, 0.0, 6, st), 0.01);
}

TEST(Mxiome, PolarWindows) {
  // delta* = 0.3 interpolates in the columns 0.25, 0.5, 0.75 of each row.
  const double dx[3] = {0.25, 0.5, 0.75};
  const double dy[3] = {static_cast<float>(1.45), static_cast<float>(1.49), static_cast<float>(1.564)};
  double expect = 0;
  pub::mxiint(0.3, dx, dy, expect);
  int st = 0;
  EXPECT_NEAR(pub::mxiome(pub::kOmega11, 1.0, 0.3, 6, st), expect, 1e-12);
  // A value between two grid points in both directions lies between its neighbours.
  const double v = pub::mxiome(pub::kOmega22, 1.1, 0.6, 6, st);
  EXPECT_EQ(st, 1);
  EXPECT_GT(v, 1.504);  // (1.2, 0.5)
  EXPECT_LT(v, 1.725);  // (1.0, 0.75)
}

TEST(Mxipar, ParkerFactor) {
  double f = 0;
  for (double eps : {38.0, 97.53, 572.4}) {
    pub::mxipar(298.0, eps, f);
    EXPECT_DOUBLE_EQ(f, 1.0);
  }
  // eps/k = 298 K: Fp(1) = 13.8199; at T = 1192 K, x = 1/4: Fp = 1 + 1.3921 + 1.11685 + 0.6960375.
  pub::mxipar(1192.0, 298.0, f);
  EXPECT_NEAR(f, 13.8199 / 4.2049875, 1e-5);
}

TEST(Mxirpr, DoublePrecision) {
  double e = 0;
  pub::mxirpr(e);
  EXPECT_EQ(e, std::ldexp(1.0, -52));
}

}  // namespace

// The regridding stops: short work space, too few or too many points, capacity overflow and a
// monitor that does not increase.
#include "regrid_fixture.hpp"

namespace {

using namespace tavrun;

// A stop ends the process, so the tests provoke it in an EXPECT_EXIT child and then read what the
// child left in listing.txt.
class RegridStops : public Regrid {
 protected:
  void SetUp() override {
    Regrid::SetUp();
    // The fast style forks and runs the statement at once, so the child inherits the fields, the
    // policy and the listing unit opened below.
    GTEST_FLAG_SET(death_test_style, "fast");
    recio::open(units::kListing, "listing.txt");
  }
  std::string listing() { return testsupport::trimmed(testsupport::slurp("listing.txt")); }
  // Capacity and work space lengths are separate arguments, so a test can understate one while rw
  // and iw keep their real size. The returned ichang is dropped because the callers expect an
  // exit.
  void call(Field& f, int mode, int ngdes, int ngmax = kNgmax, int lrw = kLrw, int liw = kNgmax) {
    int ichang = 0;
    policy.mode = static_cast<GridMode>(mode);
    modgri(policy, rebuild, kNpde, ngdes, 1.0, f.ngrid, f.x.data(), f.y.data(), f.yp.data(), ichang, ngmax, lrw, rw.data(), liw,
           iw.data());
  }
  void TearDown() override {
    recio::close(units::kListing);
    Regrid::TearDown();
  }
  const std::string frame = "\n ++++++      ERROR IN -TQRMGR-      ++++++\n ++++++      ERROR IN -TQRMGR-      ++++++\n"
                            " ++++++      ERROR IN -TQRMGR-      ++++++\n";
};

TEST_F(RegridStops, ShortWorkSpace) {
  Field f = smooth(11);
  // The real need is 7 * NGMAX + 2 and the integer need NGMAX, here 2109 and 301. Both shortages
  // are listed before the single stop.
  EXPECT_EXIT(call(f, 2, 11, kNgmax, 2000, 300), ::testing::ExitedWithCode(recio::kExitFailed), "");
  EXPECT_EQ(listing(), "  SPACE NEEDED FOR REAL WORK ARRAY( 2109) EXCEEDS SPACE PROVIDED ( 2000)\n"
                       "  SPACE NEEDED FOR INTEGER WORK ARRAY(  301) EXCEEDS SPACE PROVIDED (  300)\n" +
                           frame);
}

TEST_F(RegridStops, ShortIntegerWorkSpaceAlone) {
  Field f = smooth(11);
  // 702 is exactly 7 * 100 + 2, so the real array passes and the integer array, one short, is
  // named alone.
  EXPECT_EXIT(call(f, 2, 11, 100, 702, 99), ::testing::ExitedWithCode(recio::kExitFailed), "");
  EXPECT_EQ(listing(), "  SPACE NEEDED FOR INTEGER WORK ARRAY(  100) EXCEEDS SPACE PROVIDED (   99)\n" + frame);
}

TEST_F(RegridStops, TooFewPoints) {
  Field f = smooth(2);
  EXPECT_EXIT(call(f, 2, 11), ::testing::ExitedWithCode(recio::kExitFailed), "");
  EXPECT_EQ(listing(), "1     NOLD =  2  <  5  IN -TQRMGR-\n" + frame);
  Field three = smooth(3);
  int ichang = -1;
  policy.mode = GridMode::kEquidistribute;
  // Three points do not stop, so this call runs in the test process itself and has to return.
  modgri(policy, rebuild, kNpde, 3, 1.0, three.ngrid, three.x.data(), three.y.data(), three.yp.data(), ichang, kNgmax, kLrw,
         rw.data(), kNgmax, iw.data());
  EXPECT_EQ(three.ngrid, 3);
}

TEST_F(RegridStops, MorePointsThanCapacity) {
  Field f = smooth(40);
  // The lengths 212 and 30 just satisfy a capacity of 30, which takes the call past the work space
  // check to the count of old points.
  EXPECT_EXIT(call(f, 2, 30, 30, 7 * 30 + 2, 30), ::testing::ExitedWithCode(recio::kExitFailed), "");
  EXPECT_EQ(listing(), "1     NOLD = 40  >  30 IN -TQRMGR-\n" + frame);
}

TEST_F(RegridStops, SmoothingBeyondCapacity) {
  std::vector<double> x = {0, 1, 2, 10, 0, 0};
  int n = 4, iflag = -1;
  // The interval 2..10 is 8 times its neighbour. Its midpoint 6 makes five points, which fit; 2..6
  // is still 4 times its neighbour, and the next point would be the sixth.
  EXPECT_EXIT(disgri(n, x.data(), 5, iflag), ::testing::ExitedWithCode(recio::kExitFailed), "");
  EXPECT_EQ(listing(), "1     INSUFFICIENT STORAGE PROVIDED FOR NEW MESH\nNNEW =  6  >  NGMAX =  5\n"
                       " ++++++      ERROR IN -DISGRI-      ++++++\n ++++++      ERROR IN -DISGRI-      ++++++\n"
                       " ++++++      ERROR IN -DISGRI-      ++++++\n");
}

TEST_F(RegridStops, EndRefinementBeyondCapacity) {
  std::vector<double> xold = {0.0, 0.5, 1.0};
  std::vector<double> rold = xold, xnew = {0.0, 0.5, 1.0, 0.0}, rnew(4);
  int nnew = 3, nins = 0;
  // Both end intervals are 0.5 against a limit of 0.1, so each needs three halvings, while a
  // capacity of 4 leaves room for one point.
  EXPECT_EXIT(radgri(4, 3, xold.data(), rold.data(), nnew, xnew.data(), rnew.data(), 1, 0.1, 0.1, 3, nins),
              ::testing::ExitedWithCode(recio::kExitFailed), "");
  EXPECT_EQ(listing(), "  NOT ENOUGH STORAGE FOR ADDITIONAL GRIDPOINT - IERR =  0\n"
                       " ++++++      ERROR IN -RADGRI-      ++++++\n ++++++      ERROR IN -RADGRI-      ++++++\n"
                       " ++++++      ERROR IN -RADGRI-      ++++++\n");
}

TEST_F(RegridStops, MonitorNotIncreasing) {
  // With a coordinate share, a coordinate that falls somewhere along the grid breaks the inverse interpolation.
  Field f = smooth(11);
  for (int j = 1; j <= 11; ++j) {
    f.at(kT, j) = 300.0;
    const double x = f.x[static_cast<std::size_t>(j - 1)];
    // At x = 0.1 this gives about -0.19, below the 0 at x = 0. The constant temperature adds no
    // rise that could hide the fall.
    f.at(kR, j) = x - 0.5 * std::sin(2.0 * 3.14159265358979 * x);
  }
  EXPECT_EXIT(call(f, 2, 11), ::testing::ExitedWithCode(recio::kExitFailed), "");
  EXPECT_EQ(listing(), "  ERROR IN DPCHIC IERR =-3 CALLED BY CALGRI\n  X- ARRAY NOT STRICTLY INCREASING\n"
                       " ++++++      ERROR IN -TQRMGR-      ++++++\n ++++++      ERROR IN -TQRMGR-      ++++++\n"
                       " ++++++      ERROR IN -TQRMGR-      ++++++\n");
}

TEST_F(RegridStops, RebuiltGridBeyondCapacity) {
  // The equidistributed grid fits, but the kept end intervals make the rebuilt grid two points
  // larger than the capacity.
  Field f = tanh_front(31, 0.5, 0.15);
  bgrid(1) = 3.0;
  bgrid(5) = 0.01;
  btest(9) = 1;
  EXPECT_EXIT(call(f, 1, 31, 31, 7 * 31 + 2, 31), ::testing::ExitedWithCode(recio::kExitFailed), "");
  const std::string text = listing();
  // The counts explain the size reported below: 31 + 7 - 5 = 33 points.
  EXPECT_TRUE(contains(text, "\n  MAX IADD  1  IGESP   7  IGESN   5\n IADD\n  0  0  0 -1")) << text;
  EXPECT_TRUE(contains(text, "\n1     INSUFFICIENT STORAGE PROVIDED FOR NEW MESH\nNNEW = 33  >  NGMAX = 31\n" + frame)) << text;
  // DISGRI has the same storage message, so its missing banner shows that the stop came from the
  // rebuilding and not from the smoothing.
  EXPECT_FALSE(contains(text, "DISGRI"));
}


}  // namespace

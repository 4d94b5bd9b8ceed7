/*
 * Checks the timer, the date hook, the text insertion, the date line and the opening and closing
 * of units against values worked out by hand. Outputs are preset to values the calls must replace,
 * or in one case must leave alone, so a call that does nothing is noticed. The file tests share
 * one fixture and go through recio units: a unit is opened, written or read, and closed before its
 * file is inspected on disk.
 */
#include "linalg/machine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "linalg/opncls.hpp"
#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

// The timer measures the processor time of the process: it grows with work done, by as much as
// the processor time the system counts between readings around it (other threads of the process,
// a sanitizer's among them, count too), and starting it does not touch its argument.
TEST(Machine, TimerMeasuresProcessorTime) {
  double t = -1.0;
  // This reading comes before the timer starts and its partner after the timer is read, so their
  // difference bounds the measured time from above. The reading taken after the start bounds it
  // from below.
  const double before = pub::processor_seconds();
  pub::timer(0, t);
  EXPECT_EQ(t, -1.0);
  const double from = pub::processor_seconds();
  // Being volatile keeps the compiler from removing a loop whose result is not used.
  volatile double sink = 0.0;
  // Work until the processor time has moved on by 20 ms (not a wait: the loop computes).
  for (long k = 1; pub::processor_seconds() < from + 0.02; ++k) sink = sink + std::sqrt(static_cast<double>(k));
  double a = 0.0, b = 0.0;
  pub::timer(1, a);
  const double after = pub::processor_seconds();
  pub::timer(1, b);
  EXPECT_GE(a, 0.02 - 1e-9);  // the loop's 20 ms, up to the rounding of the readings
  EXPECT_LE(a, after - before);
  EXPECT_GE(b, a);
}

TEST(Machine, HooksAndDateHook) {
  pub::nouflo();
  pub::noufl();
  pub::timint();
  pub::settim();
  // The nonzero start values make the zeros below proof that vmdate wrote all seven arguments.
  int v[7] = {1, 2, 3, 4, 5, 6, 7};
  pub::vmdate(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
  for (int k : v) EXPECT_EQ(k, 0);
}

TEST(Machine, Addstr) {
  struct Case {
    const char* name;
    int lsmax, ipos;
    std::string before;
    int len;
    std::string sub;
    std::string after;
    int ipos_after;
  };
  // The position moves on by len even when the text is cut off. With lsmax 10, ipos 9 and len 4,
  // only W and X land in columns 9 and 10, yet ipos becomes 13.
  const std::vector<Case> cases = {
      {"plain", 10, 1, "xxxxxxxxxx", 4, " on ", " on xxxxxx", 5},
      {"middle", 10, 3, "abcdefghij", 3, "XYZ!", "abXYZfghij", 6},
      {"sub shorter than len pads blanks", 10, 2, "abcdefghij", 4, "Q", "aQ   fghij", 6},
      {"len 0 copies nothing", 10, 4, "abcdefghij", 0, "XYZ", "abcdefghij", 4},
      {"negative len moves back", 10, 4, "abcdefghij", -2, "XYZ", "abcdefghij", 2},
      {"ends exactly at lsmax", 10, 7, "abcdefghij", 4, "WXYZ", "abcdefWXYZ", 11},
      {"beyond lsmax: nothing past lsmax", 10, 9, "abcdefghijkl", 4, "WXYZ", "abcdefghWXkl", 13},
      {"start past lsmax writes nothing", 10, 11, "abcdefghijkl", 2, "WX", "abcdefghijkl", 13},
      {"short string grows with blanks", 10, 3, "ab", 2, "CD", "abCD", 5},
      {"short string never grows past lsmax", 5, 4, "ab", 4, "WXYZ", "ab WX", 8},
  };
  for (const auto& c : cases) {
    std::string s = c.before;
    int ipos = c.ipos;
    pub::addstr(c.lsmax, ipos, s, c.len, c.sub);
    EXPECT_EQ(s, c.after) << c.name;
    EXPECT_EQ(ipos, c.ipos_after) << c.name;
  }
}

class MachineFiles : public testsupport::InTempDir {};

TEST_F(MachineFiles, DateLineWithZeroDateHook) {
  ASSERT_EQ(recio::open(6, "listing.txt"), recio::kOk);
  std::string line(80, '#');
  pub::date(line);
  recio::close(6);

  // The pieces add up to 20+8+4+2+1+2+2+4+3 = 46 characters, which replace the front of the line
  // and leave 34 of its 80 marks.
  const std::string appended = std::string(20, ' ') + " 0:00:00" + " on " + ", " + " " + " 0" + ", " + "   0" + "   ";
  ASSERT_EQ(appended.size(), 46u);
  EXPECT_EQ(line, appended + std::string(34, '#'));
  EXPECT_EQ(testsupport::slurp("listing.txt"), " " + line + "\n");
}

TEST_F(MachineFiles, DateLineFromEmptyString) {
  ASSERT_EQ(recio::open(6, "listing.txt"), recio::kOk);
  std::string line;
  pub::date(line);
  recio::close(6);
  const std::string appended = std::string(21, ' ') + "0:00:00 on ,   0,    0   ";
  // An empty line comes back filled with blanks to 80 characters, not just the 46 that carry the
  // date text.
  EXPECT_EQ(line, appended + std::string(80 - appended.size(), ' '));
}

TEST_F(MachineFiles, Opnfil) {
  // Neither 0 nor 1 is used as the preset, so each expected ierr must come from the call itself.
  int ierr = -5;
  pub::opnfil(2, 21, "x.dat", ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_FALSE(recio::is_open(21));
  EXPECT_FALSE(std::filesystem::exists("x.dat"));

  ierr = -5;
  pub::opnfil(7, 21, "x.dat", ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_FALSE(recio::is_open(21));

  ierr = -5;
  pub::opnfil(1, 22, "missing.dat", ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_FALSE(recio::is_open(22));

  // Mode 0 creates; mode 1 opens what exists.
  ierr = -5;
  pub::opnfil(0, 23, "new.dat", ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_TRUE(recio::is_open(23));
  recio::write_record(23, "first record");
  pub::clsfil(23);
  EXPECT_FALSE(recio::is_open(23));
  EXPECT_EQ(testsupport::slurp("new.dat"), "first record\n");

  ierr = -5;
  pub::opnfil(1, 24, "new.dat", ierr);
  EXPECT_EQ(ierr, 0);
  std::string rec;
  ASSERT_EQ(recio::read_record(24, rec), recio::kOk);
  EXPECT_EQ(rec, "first record");
  pub::clsfil(24);
}

TEST_F(MachineFiles, OpnfilScratch) {
  int ierr = -5;
  pub::opnfil(-1, 25, "ignored.dat", ierr);
  EXPECT_EQ(ierr, 0);
  ASSERT_TRUE(recio::is_open(25));
  recio::write_record(25, "scratch");
  // The record just written lies behind the current position, so the unit is rewound before
  // reading.
  recio::rewind(25);
  std::string rec;
  ASSERT_EQ(recio::read_record(25, rec), recio::kOk);
  EXPECT_EQ(rec, "scratch");
  pub::clsfil(25);
  EXPECT_FALSE(std::filesystem::exists("ignored.dat"));
  EXPECT_FALSE(std::filesystem::exists("fort.25"));
}

}  // namespace

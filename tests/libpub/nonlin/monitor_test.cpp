// Time monitor and machine constants.
#include <gtest/gtest.h>

#include <string>

#include "nonlin/monitor.hpp"
#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

using testsupport::slurp;

class Monitor : public testsupport::InTempDir {};

// One blank, a hash, 73 blanks and a hash make 76 columns, the same width as the blank and 75
// hashes of the border.
std::string frame_line() { return std::string(" #") + std::string(73, ' ') + "#\n"; }

// The clock reads zero here, as the secon test below shows, so every time column is fixed and the
// whole table can be compared character by character.
TEST_F(Monitor, TableWithZeroClockShowsOnlyCallCounts) {
  pub::monini(" NLSOL1", 31);
  pub::mondef(0, "NLSOL1");
  pub::mondef(1, "FCN");
  pub::mondef(2, "Jacobi");
  pub::mondef(3, "A name longer than fifteen");
  pub::monsrt();
  for (int k = 0; k < 3; ++k) {
    pub::monon(1);
    pub::monoff(1);
  }
  pub::monon(2);
  pub::monon(3);  // nested inside index 2
  pub::monoff(3);
  pub::monoff(2);
  pub::monend();
  // The unit is closed before its file is read back, so that the complete table is in it.
  recio::close(31);

  const std::string hashes = std::string(" ") + std::string(75, '#') + "\n";
  // The name is cut or padded to 15 characters and the count is right-aligned in 8. "A name longer
  // than fifteen" therefore appears as "A name longer t".
  auto row = [](std::string name, int calls) {
    name.resize(15, ' ');
    std::string c = std::to_string(calls);
    return " #   " + name + std::string(8 - c.size(), ' ') + c +
           "      0.000     0.0000       0.00       0.00   #\n";
  };
  // The row for index 0 shows one call although monon is never called for it: the span from monsrt
  // to monend is the measurement of the whole.
  std::string want = "\n\n\n\n" + hashes + frame_line() + frame_line() +
                     " #   Results from time monitor program for: " + std::string(9, ' ') + " NLSOL1" +
                     std::string(13, ' ') + "  #\n" + frame_line() +
                     " #   Total time:      0.000     Sum of parts:      0.000" + std::string(19, ' ') + "#\n" +
                     frame_line() +
                     " #     name            calls       time    av-time    % total      % sum   #\n" +
                     row("NLSOL1", 1) + row("FCN", 3) + row("Jacobi", 1) + row("A name longer t", 1) +
                     frame_line() + hashes + "\n\n\n\n";
  EXPECT_EQ(slurp("fort.31"), want);
}

// Every defined index may run at once: twenty nested measurements keep their counts.
TEST_F(Monitor, TwentyNestedMeasurements) {
  pub::monini("deep", 34);
  for (int i = 1; i <= 20; ++i) pub::mondef(i, "part " + std::to_string(i));
  pub::monsrt();
  for (int round = 0; round < 2; ++round) {
    // Indices start in rising order and stop in falling order, so each measurement ends before the
    // one that encloses it.
    for (int i = 1; i <= 20; ++i) pub::monon(i);
    for (int i = 20; i >= 1; --i) pub::monoff(i);
  }
  pub::monon(7);  // nothing left running: a lone measurement still works
  pub::monoff(7);
  pub::monend();
  recio::close(34);
  std::string out = slurp("fort.34");
  for (int i = 1; i <= 20; ++i) {
    std::string name = "part " + std::to_string(i);
    name.resize(15, ' ');
    // Two rounds give each index 2 calls, and the lone measurement brings index 7 to 3. The I8
    // format reproduces the column width of the table, so the name, count and time must be
    // adjacent.
    EXPECT_NE(out.find(" #   " + name + recio::fmt("(I8)", i == 7 ? 3 : 2) + "      0.000"), std::string::npos)
        << i << "\n" << out;
  }
}

TEST_F(Monitor, NamesSurviveANewStart) {
  pub::monini("first", 32);
  pub::mondef(1, "kept name");
  pub::monini("second", 32);
  pub::mondef(1, "kept name");  // a new start clears the counts, so the index may be named again
  pub::monsrt();
  pub::monon(1);
  pub::monoff(1);
  pub::monend();
  recio::close(32);
  std::string out = slurp("fort.32");
  EXPECT_NE(out.find(std::string("program for: ") + std::string(9, ' ') + "second "), std::string::npos) << out;
  EXPECT_NE(out.find(" #   kept name             1      0.000"), std::string::npos) << out;
}

// The action is a plain function pointer, which the lambdas below can become because they capture
// nothing. The message is the complete expected content of the output file, not just a part of it.
struct Misuse {
  const char* what;
  void (*act)();
  const char* message;
};

TEST_F(Monitor, MisuseStopsAfterItsMessage) {
  const Misuse cases[] = {
      {"index above 20", [] { pub::mondef(21, "x"); },
       "\n error in subroutine mondef\n   indx gt   20\n   indx=  21\n"},
      {"negative index", [] { pub::mondef(-1, "x"); },
       "\n error in subroutine mondef\n   indx gt   20\n   indx=  -1\n"},
      {"index in use",
       [] {
         // Defining the index alone does not reserve it. It counts as in use once it has been
         // measured, so one start and stop must come before the second mondef.
         pub::mondef(1, "a");
         pub::monsrt();
         pub::monon(1);
         pub::monoff(1);
         pub::mondef(1, "b");
       },
       "\n error in subroutine mondef\n   indx =    1   already in use\n"},
      {"index above the highest defined",
       [] {
         // The upper limit for monon is the highest index defined so far, here 2, and not the
         // fixed 20 that mondef enforces.
         pub::mondef(2, "a");
         pub::monon(3);
       },
       "\n error in subroutine monon or monoff\n   indx out of range    indx=   3\n"},
      {"index 0 is not measured",
       [] {
         // Index 0 can be named through mondef, but its timing belongs to monsrt and monend, so
         // monon and monoff accept indices from 1 upwards.
         pub::mondef(2, "a");
         pub::monoff(0);
       },
       "\n error in subroutine monon or monoff\n   indx out of range    indx=   0\n"},
      {"started twice",
       [] {
         pub::mondef(2, "a");
         pub::monon(2);
         pub::monon(2);
       },
       "\n error in subroutine monon\n   measurement is already running for    indx=   2\n"},
      {"never started",
       [] {
         pub::mondef(2, "a");
         pub::monoff(2);
       },
       "\n error in subroutine monoff\n   measurement has never been activated for    indx=   2\n"},
  };
  for (const Misuse& c : cases) {
    // The cases share one file name, so the file left by the previous case is removed first.
    // EXPECT_EXIT runs its statement in a separate process, which leaves the monitor state of the
    // test itself untouched.
    std::remove("fort.33");
    EXPECT_EXIT(
        {
          pub::monini("misuse", 33);
          c.act();
          recio::write_record(33, "not reached");
          recio::flush(33);
        },
        ::testing::ExitedWithCode(recio::kExitFault), "")
        << c.what;
    // Comparing the whole file also proves that control never came back from the faulty call,
    // because the "not reached" record would otherwise follow the message.
    EXPECT_EQ(slurp("fort.33"), c.message) << c.what;
  }
}

TEST(MachineConstants, Table) {
  const double want[] = {2.2250738585072014e-308, 1.7976931348623157e+308, 2.220446049250313e-16,
                         4.440892098500626e-16, 0.3010299956639812, 4.94e-32};
  // Both functions take 1-based numbers and must return the same six values, compared exactly and
  // without a tolerance.
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(pub::x1mach(i), want[i - 1]) << i;
    EXPECT_EQ(pub::y1mach(i), want[i - 1]) << i;
  }
}

TEST_F(Monitor, MachineConstantOutOfRangeStops) {
  // These are the nearest numbers on either side of the valid range 1 to 6. Unit 6 is opened on a
  // named file so that the message can be read after the process has ended.
  for (int i : {0, 7}) {
    EXPECT_EXIT(
        {
          recio::open(6, "x1.txt");
          pub::x1mach(i);
        },
        ::testing::ExitedWithCode(recio::kExitFault), "");
    EXPECT_NE(slurp("x1.txt").find("I out of bounds in X1mach!"), std::string::npos) << i;
    EXPECT_EXIT(
        {
          recio::open(6, "y1.txt");
          pub::y1mach(i);
        },
        ::testing::ExitedWithCode(recio::kExitFault), "");
    EXPECT_NE(slurp("y1.txt").find("I out of range in Y1mach!"), std::string::npos) << i;
  }
}

// The suite has its own name because GoogleTest does not allow TEST and TEST_F to share one, and
// Monitor is already a fixture.
TEST(Monitor2, ClockAndCarryHelpers) {
  float t = 5.0f;
  pub::secon(t);
  EXPECT_EQ(t, 0.0f);
  int a = 0, a1 = 0;
  // The results follow a1 = third * 2^24 + fourth, then a = a1 * 2^24 + fifth, wrapped to 32 bits.
  // Here a1 = 0 + 3 and a = 3 * 16777216 + 5 = 50331653.
  pub::i1mcry(a, a1, 0, 3, 5);
  EXPECT_EQ(a1, 3);
  EXPECT_EQ(a, 3 * (1 << 24) + 5);
  pub::i1mcry(a, a1, 1, 0, 7);  // 2^48 + 7 wraps to 7
  EXPECT_EQ(a1, 1 << 24);
  EXPECT_EQ(a, 7);
  pub::i1mcry(a, a1, 127, 0, 0);  // 127 * 2^24 is still positive, 2^31 - 2^24 ...
  EXPECT_EQ(a1, 127 * (1 << 24));
  pub::i1mcry(a, a1, 128, 0, 0);  // ... and 128 * 2^24 wraps to the most negative integer
  EXPECT_EQ(a1, static_cast<int>(0x80000000u));
}

}  // namespace

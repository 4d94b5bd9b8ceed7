// Return codes and listing messages of the DAE integrator: illegal input, run-time failures,
// a call after a failure, and the message writer itself.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bdfdae_fixtures.hpp"

namespace {

using bdfdae_test::Dae;
using bdfdae_test::listing_of;
using testsupport::trimmed;

// Drives the integrator into refusals and failures and checks three things together: the code in
// IDID, the state left in INFO(1), T and Y, and the exact text written to unit 6. The tests start
// from a solvable problem and spoil it, either in the arguments or through a residual that
// misbehaves after a given time, and run the failing call inside listing_of, which sends the
// listing to a file and returns it. A failure leaves INFO(1) = -1, and a test that goes on must
// set it to 1 first. The last tests call the message writer and the digit formatter directly.
class BdfdaeMessages : public testsupport::InTempDir {};

// The starting values satisfy y' = -y exactly (1 and -1), so an error reported later comes from
// what the test changed and not from an inconsistent start. The exact solution is exp(-t).
Dae decay() {
  Dae d;
  d.neq = 1;
  d.res = bdfdae_test::res_decay;
  d.y = {1.0};
  d.yp = {-1.0};
  return d;
}

TEST_F(BdfdaeMessages, IllegalInputOnFirstCall) {
  struct Case {
    const char* name;
    // Applied to a fresh problem just before the call, so a case may resize work arrays as well as
    // set options.
    std::function<void(Dae&)> setup;
    double tout;
    std::string listing;
  };
  // Message text is cut at 60 characters, which is why some expected lines end in "(=I2" without
  // the parenthesis or in "INTEGRATI". The work array cases sit one below the needed length, for
  // example 49 against 50, and so pin the exact requirement. ML = 1 is refused with NEQ = 1, so a
  // bandwidth has to stay below NEQ. In the "wt" case y and ATOL are both 0, which gives the
  // weight RTOL*0 + 0 = 0.
  const std::vector<Case> cases = {
      {"swork", [](Dae& d) { d.isens = {1, 0, 0, 0, 1, 0}; d.swork.assign(1, 0.0); }, 1.0,
       " BDFDAE--  SWORK LENGTH NEEDED, LENSW (=I1), EXCEEDS LSW (=I2\n"
       "      IN ABOVE MESSAGE,  I1 =         2   I2 =         1\n"},
      {"iswork", [](Dae& d) { d.isens = {1, 2, 0, 0, 1, 3}; d.iswork.assign(5, 0); }, 1.0,
       " BDFDAE-- ISWORK LENGTH NEEDED, LENISW(=I1), EXCEEDS LISW(=I2\n"
       "      IN ABOVE MESSAGE,  I1 =         6   I2 =         5\n"},
      {"info5", [](Dae& d) { d.in(5) = 2; }, 1.0, " BDFDAE--  SOME ELEMENT OF INFO VECTOR IS NOT ZERO OR ONE\n"},
      {"info1", [](Dae& d) { d.in(1) = 2; }, 1.0, " BDFDAE--  SOME ELEMENT OF INFO VECTOR IS NOT ZERO OR ONE\n"},
      {"info2 two on a first call", [](Dae& d) { d.in(2) = 2; }, 1.0,
       " BDFDAE--  SOME ELEMENT OF INFO VECTOR IS NOT ZERO OR ONE\n"},
      {"neq", [](Dae& d) { d.neq = 0; }, 1.0,
       " BDFDAE--  NEQ (=I1) .LE. 0\n      IN ABOVE MESSAGE,  I1 =         0\n"},
      {"maxord", [](Dae& d) { d.in(9) = 1; d.iw(3) = 6; }, 1.0,
       " BDFDAE--  MAXORD (=I1) NOT IN RANGE\n      IN ABOVE MESSAGE,  I1 =         6\n"},
      {"ml", [](Dae& d) { d.in(6) = 1; d.iw(1) = 1; }, 1.0,
       " BDFDAE--  ML (=I1) ILLEGAL. EITHER .LT. 0 OR .GT. NEQ\n      IN ABOVE MESSAGE,  I1 =         1\n"},
      {"mu", [](Dae& d) { d.in(6) = 1; d.iw(2) = -1; }, 1.0,
       " BDFDAE--  MU (=I1) ILLEGAL. EITHER .LT. 0 OR .GT. NEQ\n      IN ABOVE MESSAGE,  I1 =        -1\n"},
      {"lrw", [](Dae& d) { d.rwork.assign(49, 0.0); }, 1.0,
       " BDFDAE--  RWORK LENGTH NEEDED, LENRW (=I1), EXCEEDS LRW (=I2\n"
       "      IN ABOVE MESSAGE,  I1 =        50   I2 =        49\n"},
      {"liw", [](Dae& d) { d.iwork.assign(20, 0); }, 1.0,
       " BDFDAE--  IWORK LENGTH NEEDED, LENIW (=I1), EXCEEDS LIW (=I2\n"
       "      IN ABOVE MESSAGE,  I1 =        21   I2 =        20\n"},
      {"tout", [](Dae&) {}, 0.0,
       " BDFDAE--  TOUT (=R1) IS EQUAL TO T (=R2)\n"
       "      IN ABOVE,  R1 =  0.0000000000000D+00   R2 =  0.0000000000000D+00\n"},
      {"hmax", [](Dae& d) { d.in(7) = 1; d.rw(2) = 0.0; }, 1.0,
       " BDFDAE--  HMAX (=R1) .LT. 0.0\n      IN ABOVE MESSAGE,  R1 =  0.0000000000000D+00\n"},
      {"rtol", [](Dae& d) { d.rtol = {-1.0e-6}; }, 1.0, " BDFDAE--  SOME ELEMENT OF RTOL IS .LT. 0\n"},
      {"atol", [](Dae& d) { d.atol = {-1.0e-6}; }, 1.0, " BDFDAE--  SOME ELEMENT OF ATOL IS .LT. 0\n"},
      {"zero", [](Dae& d) { d.rtol = {0.0}; d.atol = {0.0}; }, 1.0,
       " BDFDAE--  ALL ELEMENTS OF RTOL AND ATOL ARE ZERO\n"},
      {"srtol", [](Dae& d) { d.srtol = {-1.0}; }, 1.0, " BDFDAE--  SOME ELEMENT OF RTOL IS .LT. 0\n"},
      {"sensitivity tolerances zero, sensitivities off", [](Dae& d) { d.srtol = {0.0}; d.satol = {0.0}; }, 1.0,
       " BDFDAE--  ALL ELEMENTS OF RTOL AND ATOL ARE ZERO\n"},
      {"vector rtol", [](Dae& d) { d.neq = 2; d.res = bdfdae_test::res_oscillator; d.y = {0.0, 1.0};
                                   // INFO(2) = 1 makes the tolerances vectors with one element per
                                   // equation. The negative value is in the second place, so a
                                   // check of the first element alone would miss it; the zero in
                                   // ATOL is legal.
                                   d.yp = {1.0, 0.0}; d.in(2) = 1; d.rtol = {1.0e-6, -1.0}; d.atol = {0.0, 1.0}; },
       1.0, " BDFDAE--  SOME ELEMENT OF RTOL IS .LT. 0\n"},
      {"wt", [](Dae& d) { d.y = {0.0}; d.atol = {0.0}; }, 1.0, " BDFDAE--  SOME ELEMENT OF WT IS .LE. 0.0\n"},
      {"too close", [](Dae&) {}, 1.0e-18,
       " BDFDAE--  TOUT (=R1) TOO CLOSE TO T (=R2) TO START INTEGRATI\n"
       "      IN ABOVE,  R1 =  0.1000000000000D-17   R2 =  0.0000000000000D+00\n"},
      {"h0 behind", [](Dae& d) { d.in(8) = 1; d.rw(3) = -0.1; }, 1.0,
       " BDFDAE--  TOUT (=R1) BEHIND T (=R2)\n"
       "      IN ABOVE,  R1 =  0.1000000000000D+01   R2 =  0.0000000000000D+00\n"},
      {"h0 zero", [](Dae& d) { d.in(8) = 1; d.rw(3) = 0.0; }, 1.0, " BDFDAE--  INFO(8)=1 AND H0=0.0\n"},
      {"tstop behind t", [](Dae& d) { d.in(4) = 1; d.rw(1) = -1.0; }, 1.0,
       " BDFDAE--  INFO(4)=1 AND TSTOP (=R1) BEHIND T (=R2)\n"
       "      IN ABOVE,  R1 = -0.1000000000000D+01   R2 =  0.0000000000000D+00\n"},
      {"tstop behind tout", [](Dae& d) { d.in(4) = 1; d.rw(1) = 0.5; }, 1.0,
       " BDFDAE--  INFO(4) = 1 AND TSTOP (=R1) BEHIND TOUT (=R2)\n"
       "      IN ABOVE,  R1 =  0.5000000000000D+00   R2 =  0.1000000000000D+01\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dae d = decay();
    c.setup(d);
    // The lambda captures d by reference, so the codes and INFO set by the call can be checked
    // after the listing is closed.
    const std::string out = listing_of([&] { d.call(c.tout); });
    EXPECT_EQ(d.idid, -33);
    // The mark of a failed call. It stays until the caller resets it, and a further call before
    // that is refused, as the continuation test shows.
    EXPECT_EQ(d.in(1), -1);
    EXPECT_EQ(trimmed(out), c.listing);
  }
}

TEST_F(BdfdaeMessages, IllegalInputOnContinuation) {
  Dae d = decay();
  ASSERT_EQ(d.call(0.5), 3);
  // Kept to show that the refused calls below leave the solution untouched, bit for bit.
  const double y = d.y[0];
  // T already stands at 0.5 after the first call, so the same TOUT asks for an interval of length
  // zero.
  std::string out = listing_of([&] { d.call(0.5); });
  EXPECT_EQ(d.idid, -33);
  EXPECT_EQ(d.in(1), -1);
  EXPECT_EQ(trimmed(out),
            " BDFDAE--  TOUT (=R1) IS EQUAL TO T (=R2)\n"
            "      IN ABOVE,  R1 =  0.5000000000000D+00   R2 =  0.5000000000000D+00\n");
  // A call without resetting INFO(1): three messages, nothing changes.
  out = listing_of([&] { d.call(1.0); });
  EXPECT_EQ(trimmed(out),
            " BDFDAE--  THE LAST STEP TERMINATED WITH A NEGATIVE\n"
            " BDFDAE--  VALUE (=I1) OF IDID AND NO APPROPRIATE\n"
            "      IN ABOVE MESSAGE,  I1 =       -33\n"
            " BDFDAE--  ACTION WAS TAKEN. RUN TERMINATED\n");
  EXPECT_EQ(d.idid, -33);
  EXPECT_EQ(d.in(1), -1);
  EXPECT_EQ(d.t, 0.5);
  EXPECT_EQ(d.y[0], y);
  // TOUT behind T for the direction of integration.
  d.in(1) = 1;
  // The first call went forward from 0 to 0.5, which fixes the direction, so 0.25 lies behind T
  // although it differs from it.
  out = listing_of([&] { d.call(0.25); });
  EXPECT_EQ(d.idid, -33);
  EXPECT_EQ(trimmed(out),
            " BDFDAE--  TOUT (=R1) BEHIND T (=R2)\n"
            "      IN ABOVE,  R1 =  0.2500000000000D+00   R2 =  0.5000000000000D+00\n");
  // Repaired, the integration goes on.
  d.in(1) = 1;
  // Success here also shows that the refusals did not damage the history kept in RWORK and IWORK:
  // the run resumes from T = 0.5 with no new start.
  EXPECT_EQ(d.call(1.0), 3);
  EXPECT_NEAR(d.y[0], std::exp(-1.0), 1.0e-4);
}

// Residuals that fail in the ways the step reports. rpar(2) is the time from which they
// misbehave; ipar(1) selects the failure, ipar(2) counts evaluations after that time.
void res_faulty(double t, double* y, double* yp, double* delta, int& ires, double* rpar, int* ipar) {
  delta[0] = yp[0] + y[0];
  // The comparison includes the fault time itself, so a run that stops exactly there sees the
  // plain decay and the counter in ipar(2) is still 0.
  if (t <= rpar[1]) return;
  ipar[1] += 1;
  switch (ipar[0]) {
    case 6:  // a jump of the derivative that no step above HMIN resolves (far from t = 0)
      // The residual now asks for y' = 1e9 - y. Near T = 1e10 neighbouring doubles are about
      // 1.9e-6 apart, so even the smallest step that moves T changes y by about 1900, against a
      // weight of 1e-8.
      delta[0] -= 1.0e9;
      break;
    case 7:  // noise: the corrector cannot converge
      // The sign flips with each evaluation, so successive corrector iterations see residuals 2000
      // apart and the corrections do not shrink.
      delta[0] += (ipar[1] % 2 == 0 ? 1.0e3 : -1.0e3);
      break;
    case 9:  // first the jump, then the noise
      delta[0] -= 1.0e6;
      // Evaluations 1 to 20 after the fault see the jump alone, so the corrector can converge and
      // the error test fails. From the 21st the noise stops convergence too, and this order is
      // what separates code -9 from -7.
      if (ipar[1] > 20) delta[0] += (ipar[1] % 2 == 0 ? 1.0e3 : -1.0e3);
      break;
    case 10:
      // Ends as IDID = -10 after repeated attempts; the test expects at least 10 convergence
      // failures on the counter.
      ires = -1;
      break;
    case 11:
      ires = -2;
      break;
    case 8:  // no dependence on y or y': the iteration matrix is zero
      // Assigned, not added: the residual is the same for all y and y', so each difference
      // quotient is (1 - 1)/increment = 0.
      delta[0] = 1.0;
      break;
    default:
      break;
  }
}

TEST_F(BdfdaeMessages, RunTimeFailures) {
  struct Case {
    int kind;
    int idid;
    std::vector<std::string> lines;  // message lines without the value lines
  };
  // The kind passed to res_faulty is the expected IDID with its sign changed. The value line with
  // R1 and R2 is left out here because its numbers depend on the run; it is checked separately.
  const std::vector<Case> cases = {
      {6, -6,
       {" BDFDAE--  AT T (=R1) AND STEPSIZE H (=R2) THE",
        " BDFDAE--  ERROR TEST FAILED REPEATEDLY OR WITH ABS(H)=HMIN"}},
      {7, -7,
       {" BDFDAE--  AT T (=R1) AND STEPSIZE H (=R2) THE", " BDFDAE--  CORRECTOR FAILED TO CONVERGE REPEATEDLY",
        " BDFDAE--  OR WITH ABS(H)=HMIN"}},
      {8, -8, {" BDFDAE--  AT T (=R1) AND STEPSIZE H (=R2) THE", " BDFDAE--  ITERATION MATRIX IS SINGULAR"}},
      {9, -9,
       {" BDFDAE--  AT T (=R1) AND STEPSIZE H (=R2) THE", " BDFDAE--  CORRECTOR COULD NOT CONVERGE.  ALSO, THE",
        " BDFDAE--  ERROR TEST FAILED REPEATEDLY."}},
      {10, -10,
       {" BDFDAE--  AT T (=R1) AND STEPSIZE H (=R2) THE", " BDFDAE--  CORRECTOR COULD NOT CONVERGE BECAUSE",
        " BDFDAE--  IRES WAS EQUAL TO MINUS ONE"}},
      {11, -11, {" BDFDAE--  AT T (=R1) AND STEPSIZE H (=R2)", " BDFDAE--  IRES WAS EQUAL TO MINUS TWO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Dae d = decay();
    d.res = res_faulty;
    d.ipar[0] = c.kind;
    // HMIN grows with |T|: far from 0 a jump cannot be resolved by ever smaller steps.
    const double t0 = c.idid == -6 ? 1.0e10 : c.idid == -9 ? 1.0e8 : 0.0;
    d.t = t0;
    d.rpar[1] = t0 + 0.5;
    // With no relative part the weight is 1e-8 whatever the size of y, which keeps the error test
    // equally strict while y decays or jumps.
    d.rtol = {0.0};
    d.atol = {1.0e-8};
    d.in(4) = 1;  // reach the time of the fault without stepping beyond it
    d.rw(1) = t0 + 0.5;
    // Either success code will do: 2 when the step lands on the stop time within round-off, 3 when
    // TN equals TOUT exactly.
    ASSERT_GE(d.call(t0 + 0.5), 2);
    ASSERT_EQ(d.t, t0 + 0.5);
    // With the stop time still in force, a TOUT beyond it would be refused with -33 and the fault
    // would not be reached.
    d.in(4) = 0;
    const std::string out = listing_of([&] { d.call(t0 + 1.0); });
    EXPECT_EQ(d.idid, c.idid);
    EXPECT_EQ(d.in(1), -1);
    // The solution is returned at the last time reached, before the failed step.
    EXPECT_EQ(d.t, d.rw(4));
    // The step onto the stop time may end a rounding error short of it, and T is now TN and no
    // longer the exact stop time.
    EXPECT_GE(d.t, t0 + 0.5 - 1.0e-12);
    EXPECT_LT(d.t, t0 + 1.0);
    EXPECT_NEAR(d.y[0], std::exp(-(d.t - t0)), 1.0e-4);
    std::vector<std::string> lines;
    std::string line;
    for (char ch : trimmed(out))
      if (ch == '\n') {
        // A line is stored at its newline, so text after the last newline would not be counted.
        lines.push_back(line);
        line.clear();
      } else {
        line += ch;
      }
    // One more than the text lines, for the value line. It comes second, right after the line that
    // names R1 and R2, so text line k is found at position k + 1.
    ASSERT_EQ(lines.size(), c.lines.size() + 1);
    EXPECT_EQ(lines[0], c.lines[0]);
    EXPECT_EQ(lines[1].substr(0, 21), "      IN ABOVE,  R1 =");
    for (std::size_t k = 1; k < c.lines.size(); ++k) EXPECT_EQ(lines[k + 1], c.lines[k]);
    // The prefix takes 21 columns and R1 the next 21. The label of R2 takes 7 more, so R2 starts
    // at 21 + 21 + 7 = 49. Text is compared because the printed form keeps fewer digits than the
    // double.
    EXPECT_EQ(recio::fmt("(D21.13)", d.t), lines[1].substr(21, 21));
    EXPECT_EQ(recio::fmt("(D21.13)", d.rw(3)), lines[1].substr(49, 21));
    // Counters of failures
    if (c.idid == -6) {
      EXPECT_GE(d.iw(14), 3);
    }
    if (c.idid == -7 || c.idid == -10) {
      // A residual that returns IRES = -1 is counted as a convergence failure too, so both codes
      // share this counter.
      EXPECT_GE(d.iw(15), 10);
    }
  }
}

TEST_F(BdfdaeMessages, MatrixFromTheEmptyJacobianIsSingular) {
  for (int banded : {0, 1}) {
    SCOPED_TRACE(banded);
    Dae d = decay();
    // INFO(5) = 1 turns off the difference quotients, which solve this same problem without
    // trouble. The bandwidths are 0 from the cleared IWORK, legal for one equation.
    d.in(5) = 1;
    d.in(6) = banded;
    const std::string out = listing_of([&] { d.call(1.0); });
    EXPECT_EQ(d.idid, -8);
    // The matrix type is recorded as 1 (dense) or 4 (banded) here, where difference quotients give
    // 2 and 5.
    EXPECT_EQ(d.iw(4), banded != 0 ? 4 : 1);
    EXPECT_EQ(d.t, 0.0);
    EXPECT_EQ(d.y[0], 1.0);
    EXPECT_NE(out.find(" BDFDAE--  ITERATION MATRIX IS SINGULAR"), std::string::npos);
  }
}

TEST_F(BdfdaeMessages, TwoThousandStepsPerCall) {
  Dae d;
  d.neq = 2;
  d.res = bdfdae_test::res_oscillator;
  d.y = {0.0, 1.0};
  d.yp = {1.0, 0.0};
  d.rtol = {1.0e-10};
  d.atol = {1.0e-10};
  // TOUT is far out of reach at this tolerance, so the limit on steps ends the call first.
  const std::string out = listing_of([&] { d.call(1.0e4); });
  EXPECT_EQ(d.idid, -1);
  EXPECT_EQ(d.in(1), -1);
  EXPECT_EQ(d.iw(11), 2000);
  EXPECT_EQ(d.t, d.rw(4));
  EXPECT_GT(d.t, 1.0);
  // The limit is not a loss of accuracy: y belongs to the T returned and can be used or continued
  // from.
  EXPECT_NEAR(d.y[0], std::sin(d.t), 1.0e-6);
  EXPECT_EQ(trimmed(out),
            " BDFDAE--  AT CURRENT T (=R1) 2000 STEPS\n      IN ABOVE MESSAGE,  R1 =" + recio::fmt("(D21.13)", d.t) +
                "\n BDFDAE--  TAKEN ON THIS CALL BEFORE REACHING TOUT\n");
  // Continuing: the count starts again with the call.
  const double t1 = d.t;
  d.in(1) = 1;
  listing_of([&] { d.call(1.0e4); });
  EXPECT_EQ(d.idid, -1);
  EXPECT_EQ(d.iw(11), 4000);
  // IWORK(11) is the running total and IWORK(10) its value when the call began. Their difference,
  // 4000 - 2000, is what the limit applies to.
  EXPECT_EQ(d.iw(10), 2000);
  EXPECT_GT(d.t, t1);
  EXPECT_NEAR(d.y[0], std::sin(d.t), 1.0e-6);
}

TEST_F(BdfdaeMessages, TooMuchAccuracyEnlargesTolerances) {
  for (int vector : {0, 1}) {
    SCOPED_TRACE(vector);
    Dae d = decay();
    // With one equation a vector tolerance also has length one, so both settings must give the
    // same numbers.
    d.in(2) = vector;
    d.rtol = {1.0e-20};
    d.atol = {1.0e-20};
    const std::string out = listing_of([&] { d.call(1.0); });
    EXPECT_EQ(d.idid, -2);
    // R = 100*UROUND*|y|/(rtol*|y| + atol) with y = 1
    const double r = 100.0 * std::ldexp(1.0, -52) / 2.0e-20;
    EXPECT_NEAR(d.rtol[0], r * 1.0e-20, 1.0e-12 * r * 1.0e-20);
    EXPECT_NEAR(d.atol[0], r * 1.0e-20, 1.0e-12 * r * 1.0e-20);
    EXPECT_EQ(d.t, 0.0);
    EXPECT_EQ(trimmed(out), " BDFDAE--  AT T (=R1) TOO MUCH ACCURACY REQUESTED\n"
                            "      IN ABOVE MESSAGE,  R1 =  0.0000000000000D+00\n"
                            " BDFDAE--  FOR PRECISION OF MACHINE. RTOL AND ATOL\n"
                            " BDFDAE--  WERE INCREASED TO APPROPRIATE VALUES\n");
    // With the enlarged tolerances the integration proceeds.
    d.in(1) = 1;
    // The enlarged tolerances are used as returned; setting them back to 1e-20 would repeat the
    // failure.
    listing_of([&] { d.call(1.0); });
    EXPECT_EQ(d.idid, 3);
  }
}

// y1' = -p1*y1, y2' = -y2: the sensitivity of y2 to p1 stays exactly zero.
void res_pair(double t, double* y, double* yp, double* delta, int& ires, double* rpar, int* ipar) {
  (void)t, (void)ires, (void)ipar;
  delta[0] = yp[0] + rpar[0] * y[0];
  delta[1] = yp[1] + y[1];
}

TEST_F(BdfdaeMessages, WeightThatBecomesZero) {
  Dae d;
  d.neq = 2;
  d.res = res_pair;
  d.rpar[0] = 0.5;
  d.isens = {1, 0, 0, 0, 1, 0};
  // The two solution components come first, then their sensitivities to the one parameter, so both
  // arrays need four elements.
  d.y = {1.0, 1.0, 0.0, 0.0};
  // Consistent with the start: y1' = -0.5*1, y2' = -1, s1' = -p1*s1 - y1 = -1 and s2' = -s2 = 0.
  d.yp = {-0.5, -1.0, -1.0, 0.0};
  d.srtol = {1.0e-5};
  d.satol = {1.0e-5};
  ASSERT_EQ(d.call(0.5), 3);
  // It has to be exactly zero, since a rounding residue would give a positive weight below and the
  // failure would not occur.
  ASSERT_EQ(d.y[3], 0.0);
  // Vector sensitivity tolerances (allowed on a continuation call) without an absolute part
  // for the zero sensitivity.
  d.in(2) = 2;
  d.rtol = {1.0e-6, 1.0e-6};
  d.atol = {1.0e-8, 1.0e-8};
  d.srtol = {1.0e-5, 1.0e-5};
  // The weight of the second sensitivity becomes 1e-5*0 + 0 = 0.
  d.satol = {1.0e-5, 0.0};
  const std::string out = listing_of([&] { d.call(1.0); });
  // A weight lost during the integration has its own code; a zero weight at the start counts as
  // illegal input, -33.
  EXPECT_EQ(d.idid, -3);
  EXPECT_EQ(d.in(1), -1);
  EXPECT_EQ(d.t, d.rw(4));
  EXPECT_EQ(trimmed(out), " BDFDAE--  AT T (=R1) SOME ELEMENT OF WT\n      IN ABOVE MESSAGE,  R1 =" +
                              recio::fmt("(D21.13)", d.t) + "\n BDFDAE--  HAS BECOME .LE. 0.0\n");
}

TEST_F(BdfdaeMessages, InitialDerivativeFailure) {
  Dae d;
  d.neq = 2;
  d.res = bdfdae_test::res_index1;
  // The algebraic equation needs y2 = 1, a change of 0.5 however small the step is. Cutting the
  // trial step therefore cannot bring the change within the weights, and the attempts run out.
  d.y = {1.0, 0.5};  // far from y2 = y1^2
  d.yp = {0.0, 0.0};
  d.in(11) = 1;
  const std::string out = listing_of([&] { d.call(1.0); });
  EXPECT_EQ(d.idid, -12);
  EXPECT_EQ(d.in(1), -1);
  EXPECT_EQ(d.t, 0.0);
  EXPECT_EQ(d.y[1], 0.5);  // entry values are returned
  EXPECT_EQ(d.yp[0], 0.0);
  const std::string expect = " BDFDAE--  AT T (=R1) AND STEPSIZE H (=R2) THE\n"
                             "      IN ABOVE,  R1 =  0.0000000000000D+00   R2 =" +
                             recio::fmt("(D21.13)", d.rw(3)) + "\n BDFDAE--  INITIAL YPRIME COULD NOT BE COMPUTED\n";
  EXPECT_EQ(trimmed(out), expect);
  EXPECT_GT(d.rw(3), 0.0);
  EXPECT_LT(d.rw(3), 1.0e-3);  // the last trial step, reduced from 0.001
}

TEST_F(BdfdaeMessages, MessageWriter) {
  struct Case {
    std::string msg;
    int ni, i1, i2, nr;
    double r1, r2;
    std::string listing;
  };
  // Longer than the 60 characters printed, to show the cut.
  const std::string m75(75, 'X');
  // NI and NR say how many values are printed, and integers come before reals. A single real has
  // the longer heading "IN ABOVE MESSAGE," while two share the shorter "IN ABOVE," line.
  const std::vector<Case> cases = {
      {"PLAIN TEXT", 0, 0, 0, 0, 0.0, 0.0, " PLAIN TEXT\n"},
      {m75, 0, 0, 0, 0, 0.0, 0.0, std::string(" ") + std::string(60, 'X') + "\n"},
      {"ONE INT", 1, 42, 0, 0, 0.0, 0.0, " ONE INT\n      IN ABOVE MESSAGE,  I1 =        42\n"},
      {"TWO INTS", 2, -7, 1234567, 0, 0.0, 0.0,
       " TWO INTS\n      IN ABOVE MESSAGE,  I1 =        -7   I2 =   1234567\n"},
      {"ONE REAL", 0, 0, 0, 1, 2.5, 0.0, " ONE REAL\n      IN ABOVE MESSAGE,  R1 =  0.2500000000000D+01\n"},
      {"BOTH", 1, 3, 0, 2, -1.0e-10, 6.0e22, " BOTH\n      IN ABOVE MESSAGE,  I1 =         3\n"
                                            "      IN ABOVE,  R1 = -0.1000000000000D-09   R2 =  0.6000000000000D+23\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    const std::string out = listing_of([&] {
      pub::xerrwv(c.msg, static_cast<int>(c.msg.size()), 1, 1, c.ni, c.i1, c.i2, c.nr, c.r1, c.r2);
    });
    EXPECT_EQ(trimmed(out), c.listing);
  }
  // The length argument counts, not the text.
  const std::string out = listing_of([] { pub::xerrwv("ABCDEFGH", 3, 1, 0, 0, 0, 0, 0, 0.0, 0.0); });
  EXPECT_EQ(out, " ABC\n");
}

TEST(BdfdaeDigits, LowOrderDigitsWithLeadingZeros) {
  struct Case {
    int n, value;
    const char* text;
  };
  for (const Case c : {Case{2, 5, "05"}, Case{2, 60, "60"}, Case{1, 1, "1"}, Case{3, 12345, "345"}, Case{4, 0, "0000"}}) {
    // Filled with a marker so that a write past the requested digits would show.
    char buf[8] = "#######";
    pub::s88fmt(c.n, c.value, buf);
    // The digits are not followed by a terminator, so the length has to be given. A value with
    // more digits keeps its last ones: 12345 in three places gives "345".
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(c.n)), c.text);
    EXPECT_EQ(buf[c.n], '#');
  }
}

}  // namespace

// The integration interface of the driver: the outcome of each integrator code, advances to a
// target with the extrapolation integrator on a small DAE (y1' = -y1, 0 = y2 - y1^2: y1 = e^-t,
// y2 = e^-2t), a restart on the way that ends on the same values, the statistics, the step bound
// after a failed evaluation and a target within the integrator's resolution.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "replan.hpp"
#include "blocks/blocks.hpp"
#include "blocks/blocks_driver.hpp"
#include "blocks/runclock.hpp"
#include "integration.hpp"
#include "integrators/exint.hpp"
#include "physchem/runfile.hpp"
#include "start/run_plan.hpp"
#include "reset.hpp"
#include "testdir.hpp"

namespace {

using namespace tavrun;
namespace code = pub::exint_code;

TEST(IntegrationOutcome, EachCodeHasItsOutcome) {
  struct Case {
    bool dae;
    int code;
    Outcome outcome;
  };
  const Case cases[] = {
      {false, 0, Outcome::kReturned},
      {false, 3, Outcome::kReturned},
      {false, code::kStepTooSmall, Outcome::kStepTooShort},
      {false, code::kEvaluationInStep, Outcome::kStepReduced},
      {false, code::kTooManyReductions, Outcome::kRestartable},
      {false, code::kIndexAboveOne, Outcome::kRestartable},
      {false, code::kInconsistent, Outcome::kRestartable},
      {false, code::kTooManySteps, Outcome::kFailed},
      {false, code::kSingularPencil, Outcome::kFailed},
      {false, code::kWorkSpace, Outcome::kFailed},
      {false, code::kBVanishes, Outcome::kFailed},
      {false, code::kOutsideStructure, Outcome::kFailed},
      {false, code::kEvaluationFailed, Outcome::kFailed},
      {true, pub::bdfdae_code::kStep, Outcome::kReturned},
      {true, pub::bdfdae_code::kTout, Outcome::kReturned},
      // The DAE integrator's codes share values with the extrapolation integrator's: none of
      // them is mended by a restart.
      {true, pub::bdfdae_code::kWeight, Outcome::kFailed},
      {true, pub::bdfdae_code::kErrorTest, Outcome::kFailed},
      {true, pub::bdfdae_code::kCorrector, Outcome::kFailed},
      {true, pub::bdfdae_code::kInitialYprime, Outcome::kFailed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome_of(c.dae, c.code), c.outcome) << (c.dae ? "DAE " : "extrapolation ") << c.code;
    // Every failure has its name for the listing; a success none.
    EXPECT_EQ(std::string(code_name(c.dae, c.code)).empty(), c.outcome == Outcome::kReturned) << c.code;
  }
  EXPECT_STREQ(code_name(false, code::kInconsistent), "INITIAL DATA INCONSISTENT");
  EXPECT_STREQ(code_name(true, pub::bdfdae_code::kCorrector), "CORRECTOR FAILED REPEATEDLY");
  // The codes the extrapolation integrator lists.
  EXPECT_EQ(code::kTooManyReductions, -1);
  EXPECT_EQ(code::kStepTooSmall, -3);
  EXPECT_EQ(code::kIndexAboveOne, -6);
  EXPECT_EQ(code::kInconsistent, -7);
  EXPECT_EQ(code::kEvaluationInStep, -12);
}

void left_first(int nzc, double* b, int* ir, int* ic) {
  for (int k = 0; k < nzc; ++k) {
    b[k] = 1.0;
    ir[k] = ic[k] = k + 1;
  }
}

void right_dae(int, int, double, const double* y, double* f, double*, int*, int*, double*, int*, int&, int*) {
  f[0] = -y[0];
  f[1] = y[1] - y[0] * y[0];
}

// The real extrapolation integrator on the test's equations in place of the solver's.
void on_test_dae(int n, int, int, pub::ExintLeft, pub::ExintRight, pub::ExintJac jac, double& t, double* y, double* yp,
                 double tend, double rtol, const double* atol, double rtols, double atols, double& hmax, double& h,
                 int* iopt, int lrw, double* rw, int liw, int* iw, int mode, double* rpar, int* ipar) {
  pub::xexint(n, 1, 0, left_first, right_dae, jac, t, y, yp, tend, rtol, atol, rtols, atols, hmax, h, iopt, lrw, rw,
              liw, iw, mode, rpar, ipar);
}

// A stand-in that records the step bound it is given and hands back `code` (moving the time by
// `advance`) with the bound `bound_back`.
struct Recorded {
  std::vector<double> bounds;
  int code = 0;
  double advance = 0.0;
  double bound_back = 0.0;
};
Recorded recorded;
void recording(int, int, int, pub::ExintLeft, pub::ExintRight, pub::ExintJac, double& t, double*, double*, double,
               double, const double*, double, double, double& hmax, double&, int* iopt, int, double*, int, int*, int,
               double*, int*) {
  recorded.bounds.push_back(hmax);
  iopt[pub::ExintOpt::kError - 1] = recorded.code;
  t += recorded.advance;
  hmax = recorded.bound_back;
}

class IntegrationOnDae : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    testsupport::InTempDir::SetUp();
    reset_blocks();
    binfo(Binfo::kIntegrator) = pub::integrator::kBand;
    plan_testing::replan();
    bint(Bint::kStep) = 1.0e-3;
    bint(Bint::kRtol) = 1.0e-8;
    bint(Bint::kAtol) = 1.0e-10;
    run_plan() = plan_run(binfo, boco, bint, bgrid);
    bwork.rwork.assign(20000, 0.0);
    bwork.iwork.assign(2000, 0);
    time_integrators().extrapolation = on_test_dae;
    recorded = {};
  }
  void TearDown() override {
    time_integrators() = TimeIntegrators{};
    reset_blocks();
    testsupport::InTempDir::TearDown();
  }

  IntegrationSystem system() { return {2, 1, 0, 1, 1, 1, 2, 0, y.data(), yp.data(), atol.data()}; }

  // Advances to `target` call after call, the way the time loop does.
  void advance_to(Integration& integ, double target) {
    for (int calls = 0; t < target; ++calls) {
      ASSERT_LT(calls, 10000);
      const Advance a = integ.advance(system(), t, target, target);
      ASSERT_EQ(a.outcome, Outcome::kReturned) << a.code;
      integ.rearm(system());
      integ.carry_on();
    }
  }

  double t = 0.0;
  std::vector<double> y{1.0, 1.0}, yp{0.0, 0.0}, atol{0.0, 0.0};
};

TEST_F(IntegrationOnDae, AdvancesToTheTarget) {
  Integration integ;
  integ.start(system(), pub::kNstmax);
  const long steps_before = run_clock().steps;
  advance_to(integ, 1.0);
  EXPECT_EQ(t, 1.0);
  EXPECT_NEAR(y[0], std::exp(-1.0), 1.0e-6);
  EXPECT_NEAR(y[1], std::exp(-2.0), 1.0e-6);
  const IntegrationStatistics st = integ.statistics();
  EXPECT_GT(st.steps, 2);
  EXPECT_GT(st.decompositions, 0);
  EXPECT_GT(st.next_step, 0.0);
  // Every accepted step is counted into the run's clock once.
  EXPECT_EQ(run_clock().steps - steps_before, st.steps);
}

TEST_F(IntegrationOnDae, RestartEndsOnTheSameValues) {
  Integration through;
  through.start(system(), pub::kNstmax);
  advance_to(through, 0.5);
  advance_to(through, 1.0);
  const std::vector<double> straight = y;

  t = 0.0;
  y = {1.0, 1.0};
  yp = {0.0, 0.0};
  Integration restarted;
  restarted.start(system(), pub::kNstmax);
  advance_to(restarted, 0.5);
  restarted.restart(system(), false);
  EXPECT_EQ(restarted.mode(), 0);
  EXPECT_EQ(restarted.step(), bint(Bint::kStep));
  advance_to(restarted, 1.0);
  EXPECT_EQ(t, 1.0);
  EXPECT_NEAR(y[0], straight[0], 1.0e-6);
  EXPECT_NEAR(y[1], straight[1], 1.0e-6);
  EXPECT_NEAR(y[0], std::exp(-1.0), 1.0e-6);
  // The restarted integration counts its steps from the restart.
  EXPECT_LT(restarted.statistics().steps, through.statistics().steps);
}

TEST_F(IntegrationOnDae, FailedEvaluationLiftsTheStepBound) {
  time_integrators().extrapolation = recording;
  Integration integ;
  integ.start(system(), pub::kNstmax);
  // A return without failure whose bound came back short keeps the larger one.
  recorded.advance = 1.0e-3;
  recorded.bound_back = 1.0e-9;
  EXPECT_EQ(integ.advance(system(), t, 1.0, 1.0).outcome, Outcome::kReturned);
  // A failed evaluation: no step, the bound lifted for the repeated call.
  recorded.code = code::kEvaluationInStep;
  recorded.advance = 0.0;
  const Advance a = integ.advance(system(), t, 1.0, 1.0);
  EXPECT_EQ(a.outcome, Outcome::kStepReduced);
  EXPECT_EQ(a.code, code::kEvaluationInStep);
  recorded.code = 0;
  integ.advance(system(), t, 1.0, 1.0);
  ASSERT_EQ(recorded.bounds.size(), 3u);
  EXPECT_EQ(recorded.bounds[1], 1.0);  // the distance to the call's target, not the short bound
  EXPECT_EQ(recorded.bounds[2], kHmax);
}

TEST_F(IntegrationOnDae, TargetWithinResolutionCountsAsReached) {
  time_integrators().extrapolation = recording;
  Integration integ;
  integ.start(system(), pub::kNstmax);
  t = 1.0;
  const double target = 1.0 + 0.5 * kReached;
  EXPECT_EQ(integ.advance(system(), t, target, target).outcome, Outcome::kReturned);
  EXPECT_EQ(t, target);
  // Farther away, the time stays where the integrator left it.
  const double far = 1.0 + 100.0 * kReached;
  t = 1.0;
  integ.advance(system(), t, far, far);
  EXPECT_EQ(t, 1.0);
}

}  // namespace

// A counterflow boundary combination that the solver cannot integrate ends the preprocessor's run
// with its refusal (the rules themselves: tests/libpub/physchem/boundary_test.cpp).
#include <gtest/gtest.h>

#include <string>

#include "prep_run.hpp"

namespace {

// A whole preprocessor run: the message names the combination and the form to use, the run ends
// with ABNORMAL END and the run file has no end line.
class CounterflowRun : public preptest::PrepRun {};

TEST_F(CounterflowRun, RefusalEndsTheRunWithItsMessage) {
  inp = preptest::inert_inp("Impuls -2 InnerB  1 v_in    1 v_out   1 J_out   1 PCon    1 ");
  run();
  EXPECT_EQ(result, 0);
  const std::string message =
      "0     ERROR - Counterflow boundary conditions v_outer 1 with J_outer 1 refused:\n"
      "      the outer velocity and J are both given\n"
      "      Use v_inner 1 with J_outer 1 (J as PHI of the right boundary), or v_inner 1 with v_outer 1 (J found "
      "from the two velocities)\n";
  const std::size_t at = listing.find(message);
  EXPECT_NE(at, std::string::npos) << listing;
  EXPECT_NE(listing.find(preptest::kAbnormal, at), std::string::npos);
  EXPECT_EQ(find_line("<   "), lines.size());
}

}  // namespace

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

// The outer velocity of the two-velocity form left out of its boundary state (it would be 0: the
// start has no consistent values, "IERR from NLSOL1 in CONIVA = 3") is refused naming the entry; G left out is taken (a plug-flow
// nozzle's G is 0, the air side's start follows from the profile), and so are entries given as 0.
TEST_F(CounterflowRun, WordWithoutItsEntryIsRefusedNamingIt) {
  struct Case {
    const char* options;
    const char* left;   // entries added to the left boundary
    const char* right;  // and to the right one
    const char* refused;
  };
  const Case cases[] = {
      {"InnerB  1 v_in    1 v_out   1 ", "v           1.0\n", "", "v_outer 1 without v in the right boundary"},
      {"InnerB  1 v_in    2 v_out   1 ", "v           1.0\n", "", "v_outer 1 without v in the right boundary"},
      {"InnerB  1 v_in    1 v_out   1 ", "v           1.0\n", "v          -4.0\n", ""},
      {"InnerB  1 v_in    1 G_inn   1 J_out   1 ", "v           1.0\n", "PHI      -1.0E4\n", ""},
      {"InnerB  1 v_in    1 G_inn   1 G_out   1 J_out   1 ", "v           1.0\n", "PHI      -1.0E4\n", ""},
      {"InnerB  1 v_in    1 v_out   1 G_inn   1 ", "v           1.0\n", "v          -4.0\n", ""},
      {"InnerB  1 v_in    1 v_out   1 ", "v           1.0\n", "v           0.0\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options) + "| " + c.left + "| " + c.right);
    inp = preptest::inert_inp(std::string("Impuls -2 ") + c.options);
    // The nozzle's inflow v enters at constant outer pressure.
    inp.insert(inp.find("OPTIONS\n") + 8, "PCon    1 \n");
    const auto add = [&](const char* after, const char* entries) {
      const std::size_t at = inp.find("END\n", inp.find(after));
      inp.insert(at, entries);
    };
    add("Left boundary", c.left);
    add("Right boundary", c.right);
    run();
    const std::size_t at = listing.find("ERROR - Counterflow boundary conditions ");
    if (*c.refused == '\0') {
      EXPECT_EQ(at, std::string::npos) << listing.substr(at == std::string::npos ? 0 : at, 300);
      EXPECT_EQ(result, 1);
      continue;
    }
    EXPECT_EQ(result, 0);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(listing.compare(at + 40, std::string(c.refused).size(), c.refused), 0) << listing.substr(at, 300);
  }
}

}  // namespace

// Counterflow boundary combinations the solver cannot integrate are refused by the preprocessor,
// with what is given, why, and the form to use instead; the others pass.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "physchem/runfile.hpp"
#include "prep_run.hpp"
#include "tavinp2.hpp"

namespace {

namespace option = pub::option;

using Words = std::vector<std::pair<int, int>>;

// The option vector of a counterflow with the words given.
std::array<int, pub::numopt> counterflow(const Words& words) {
  std::array<int, pub::numopt> o{};
  o[option::kImpulse - 1] = -2;
  for (auto [word, value] : words) o[static_cast<std::size_t>(word - 1)] = value;
  return o;
}

TEST(CounterflowRefusal, CombinationsTable) {
  struct Case {
    const char* what;
    Words words;
    double tleft;
    const char* given;  // "" when the combination runs
    double vleft = 0.0;  // v of the left boundary state
  };
  const int nozzle = option::kInnerBou, vi = option::kVInner, vo = option::kVOuter, gi = option::kGInner,
            go = option::kGOuter, ji = option::kJInner, jo = option::kJOuter, fix = option::kFix,
            fitted = option::kConvect;
  const std::vector<Case> cases = {
      // Forms that run.
      {"J given", {{nozzle, 1}, {vi, 1}, {jo, 1}}, 300.0, ""},
      {"J given, inner G given", {{nozzle, 1}, {vi, 1}, {gi, 1}, {jo, 1}}, 300.0, ""},
      {"J and outer G given", {{nozzle, 1}, {vi, 1}, {go, 1}, {jo, 1}}, 300.0, ""},
      {"oscillating J", {{nozzle, 1}, {vi, 1}, {jo, 2}}, 300.0, ""},
      {"oscillating inflow", {{nozzle, 1}, {vi, 2}, {jo, 1}}, 300.0, ""},
      {"both velocities", {{nozzle, 1}, {vi, 1}, {vo, 1}}, 300.0, ""},
      {"plug flow from both nozzles", {{nozzle, 1}, {vi, 1}, {vo, 1}, {gi, 1}, {go, 1}}, 300.0, ""},
      {"symmetry plane, J given", {{jo, 1}}, 300.0, ""},
      {"symmetry plane, outer velocity", {{vo, 1}}, 300.0, ""},
      {"symmetry plane, outer velocity, fitted convection", {{vo, 1}, {fitted, 1}}, 300.0, ""},
      {"symmetry plane, J given, v in the left boundary", {{jo, 1}}, 300.0, "", 3.044},
      {"J given, fitted convection", {{nozzle, 1}, {vi, 1}, {jo, 1}, {fitted, 1}}, 300.0, ""},
      {"both velocities, fitted convection", {{nozzle, 1}, {vi, 1}, {vo, 1}, {fitted, 1}}, 300.0, ""},
      {"plug flow from both nozzles, fitted convection", {{nozzle, 1}, {vi, 1}, {vo, 1}, {gi, 1}, {go, 1}, {fitted, 1}},
       300.0, ""},
      {"oscillating inflow and the outer velocity, fitted convection", {{nozzle, 1}, {vi, 2}, {vo, 1}, {fitted, 1}},
       300.0, ""},
      {"flame held by a species", {{nozzle, 1}, {vi, 1}, {fix, 1}}, 300.0, ""},
      {"flame held by the temperature of a hot stream", {{nozzle, 1}, {vi, 1}, {fix, -1}}, 1000.0, ""},
      // Refused.
      {"outer velocity and J", {{nozzle, 1}, {vi, 1}, {vo, 1}, {jo, 1}}, 300.0, "v_outer 1 with J_outer 1"},
      {"inner mass flux and J", {{nozzle, 1}, {vi, 1}, {ji, 1}, {jo, 1}}, 300.0, "v_inner 1 with J_inner 1"},
      {"inner J", {{nozzle, 1}, {ji, 1}, {vo, 1}}, 300.0, "J_inner 1"},
      {"nozzle without its mass flux", {{nozzle, 1}, {jo, 1}}, 300.0, "InnerBou 1 without v_inner"},
      {"inner G at a symmetry plane", {{gi, 1}, {jo, 1}}, 300.0, "G_inner 1 at a symmetry plane (InnerBou 0)"},
      {"oscillating inflow at a symmetry plane", {{vi, 2}, {jo, 1}}, 300.0,
       "v_inner 2 at a symmetry plane (InnerBou 0)"},
      {"no condition for J", {{nozzle, 1}, {vi, 1}}, 300.0, "J_outer 0 without v_outer"},
      {"outer G alone", {{nozzle, 1}, {vi, 1}, {go, 1}}, 300.0, "J_outer 0 without v_outer"},
      {"flame position and both velocities", {{nozzle, 1}, {vi, 1}, {vo, 1}, {fix, 1}}, 300.0,
       "Fix 1 with v_outer 1"},
      {"temperature mark and both velocities", {{nozzle, 1}, {vi, 1}, {vo, 1}, {fix, -1}}, 1000.0,
       "Fix -1 with v_outer 1"},
      {"flame position and oscillating J", {{nozzle, 1}, {vi, 1}, {jo, 2}, {fix, 1}}, 300.0,
       "Fix 1 with J_outer 2"},
      {"temperature mark between streams of one temperature", {{nozzle, 1}, {vi, 1}, {fix, -1}}, 300.0,
       "Fix -1 with both streams at one temperature"},
      {"symmetry plane, outer velocity, v in the left boundary", {{vo, 1}}, 300.0,
       "v of the left boundary with v_outer 1 at a symmetry plane (InnerBou 0)", 3.044},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto o = counterflow(c.words);
    const tavinp::CounterflowRefusal r = tavinp::counterflow_refusal(o.data(), c.tleft, 300.0, c.vleft);
    EXPECT_EQ(r.given, c.given);
    if (*c.given) {
      EXPECT_FALSE(r.why.empty());
      EXPECT_FALSE(r.instead.empty());
    }
  }
}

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

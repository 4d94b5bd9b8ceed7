// The table of boundary kinds and the counterflow combination rules that the preprocessor, the
// solver and the front end share.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "physchem/boundary.hpp"
#include "physchem/combinations.hpp"
#include "physchem/runfile.hpp"

namespace {

namespace option = pub::option;

using Words = std::vector<std::pair<int, int>>;

// The option vector of a counterflow with the words given.
std::array<int, pub::numopt> counterflow(const Words& words) {
  // Value initialisation sets every word to 0, so a word that a case leaves out counts as not
  // given. The refusal rules read those zeros too: without InnerBou the inner side is a symmetry
  // plane.
  std::array<int, pub::numopt> o{};
  // Option numbers count from 1 and the array from 0, hence the - 1 here and in the loop below.
  o[option::kImpulse - 1] = pub::flow::kCounterflow;
  // Written in list order and after Impulse, so a repeated word keeps its last value, and a case
  // that names Impulse itself would replace the counterflow. A word has to lie between 1 and
  // numopt, since the array access is not range-checked.
  for (auto [word, value] : words) o[static_cast<std::size_t>(word - 1)] = value;
  return o;
}

// The option table takes exactly the kinds of the table for every boundary word: a new row
// widens both programs and the front end's menus at once.
TEST(BoundaryKinds, TheOptionTableTakesTheKindsOfTheTable) {
  // Counted so that the test cannot pass by finding no boundary word at all; the total is compared
  // after the loop.
  int words = 0;
  for (const pub::OptionValues& v : pub::option_values()) {
    if (!pub::boundary_word(v.word)) continue;
    ++words;
    SCOPED_TRACE(pub::option_name(v.word));
    // The expected values come from the table of kinds and are then held against option_allowed,
    // so the two sources check each other. Rows without the input flag are left out, because a
    // user may not choose them.
    std::set<int> input;
    for (const pub::BoundaryKind& k : pub::boundary_kinds())
      if (k.word == v.word && k.input) input.insert(k.value);
    // A boundary word with no selectable kind would leave only refusals to compare below, so the
    // test stops here instead.
    ASSERT_FALSE(input.empty());
    // The range goes past both ends of the usual small values, so that refusals are tested as well
    // as acceptances. A kind numbered above 10 would need a wider range here.
    for (int value = -2; value <= 10; ++value) {
      // A set holds a value once at most, so count gives 0 or 1 and stands for "is a selectable
      // kind".
      EXPECT_EQ(pub::option_allowed(v.word, value), input.count(value) == 1) << value;
      if (input.count(value) == 1) {
        // Asked only of the accepted values. The reverse does not hold: a refused value may still
        // have a row, as the J_outer check after the loop shows.
        EXPECT_NE(pub::boundary_kind(v.word, value), nullptr);
      }
    }
  }
  // A new boundary word in the option table changes this total, and the number has to be raised
  // with it. A new kind for an existing word does not.
  EXPECT_EQ(words, 10);
  // Kinds that only the combination rules set are no input, and words without a row take none.
  EXPECT_FALSE(pub::option_allowed(option::kJOuter, pub::counterflow_bc::kNone));
  // The row exists although the option table refuses the value, so code that looks up a kind set
  // by the combination rules still finds it.
  EXPECT_NE(pub::boundary_kind(option::kJOuter, pub::counterflow_bc::kNone), nullptr);
  // The wall balance in time has a row for the inner temperature only, which the next test looks
  // up.
  EXPECT_EQ(pub::boundary_kind(option::kTOuter, pub::temperature_bc::kWallInTime), nullptr);
  // Fix is an option word but belongs to no boundary, so the loop above passes over it.
  EXPECT_FALSE(pub::boundary_word(option::kFix));
}

// Each kind is one row: the differential wall row, the surface unknowns and the start profile's
// values between the streams are where the rows, the matrix B and the start profile look.
TEST(BoundaryKinds, OneRowCarriesWhatTheSolverNeeds) {
  // The pointer is read right below, so a missing row has to end the test here.
  const auto* wall = pub::boundary_kind(option::kTInner, pub::temperature_bc::kWallInTime);
  ASSERT_NE(wall, nullptr);
  EXPECT_TRUE(wall->differential);
  EXPECT_EQ(wall->rows, pub::BoundaryRows::kWallBalance);
  // Both totals run over the whole table. Since the wall row above is differential and the total
  // must be 1, no other row may carry that flag.
  int differential = 0, unknowns = 0;
  for (const pub::BoundaryKind& k : pub::boundary_kinds()) {
    differential += k.differential ? 1 : 0;
    unknowns += k.unknowns ? 1 : 0;
  }
  EXPECT_EQ(differential, 1);
  EXPECT_EQ(unknowns, 2);  // w_inner 3 and w_outer 3
  EXPECT_TRUE(pub::boundary_kind(option::kWOuter, pub::species_bc::kSurfaceSpecies)->unknowns);
  // A given outer velocity and a given inner G each name their own start profile between the
  // streams, while a given J adds nothing to it. A swapped entry would leave the row valid but
  // start the solver from the wrong profile.
  EXPECT_EQ(pub::boundary_kind(option::kVOuter, pub::counterflow_bc::kGiven)->start,
            pub::BoundaryStart::kVelocityBetweenStreams);
  EXPECT_EQ(pub::boundary_kind(option::kGInner, pub::counterflow_bc::kGiven)->start,
            pub::BoundaryStart::kStrainBetweenStreams);
  EXPECT_EQ(pub::boundary_kind(option::kJOuter, pub::counterflow_bc::kGiven)->start, pub::BoundaryStart::kNothing);
}

// Each row names the words of one counterflow and the refusal expected for it. Running rows sit
// close to refused ones, often one word apart, so a rule that grows too wide fails as surely as
// one that is lost.
TEST(CounterflowRefusal, CombinationsTable) {
  struct Case {
    const char* what;
    Words words;
    // Compared with a right stream fixed at 300 K in the loop: 300.0 means streams of one
    // temperature, 1000.0 a hot left stream. Only the rule for Fix -1 turns on it in these rows.
    double tleft;
    const char* given;  // "" when the combination runs
    // Defaulted, so that rows which do not concern it can stop after the expected text.
    double vleft = 0.0;  // v of the left boundary state
  };
  // Short names keep each case on a line or two; the pairs in the rows are {word, value}.
  const int nozzle = option::kInnerBou, vi = option::kVInner, vo = option::kVOuter, gi = option::kGInner,
            go = option::kGOuter, ji = option::kJInner, jo = option::kJOuter, fix = option::kFix,
            fitted = option::kConvect;
  // Some expected texts depend on the neighbouring words. v_inner 2 with J_inner 1 is refused for
  // J_inner at a nozzle, but for v_inner at a symmetry plane. A left velocity beside v_outer 1 at
  // a symmetry plane is refused for 3.044 and for -1.0, so its sign does not matter, while the
  // same 3.044 runs with J_outer 1.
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
      // Each rule's neighbours: the other sign of the fixing, the other kinds of the words it names.
      {"flame held by a species between streams of one temperature", {{nozzle, 1}, {vi, 1}, {fix, 1}}, 300.0, ""},
      {"flame held by a species, J given", {{nozzle, 1}, {vi, 1}, {jo, 1}, {fix, 1}}, 300.0, ""},
      {"flame held by the temperature, J given", {{nozzle, 1}, {vi, 1}, {jo, 1}, {fix, -1}}, 1000.0, ""},
      {"flame held by a species, outer continuity", {{nozzle, 1}, {vi, 1}, {vo, 2}, {fix, 1}}, 300.0, ""},
      {"flame held by the temperature, outer continuity", {{nozzle, 1}, {vi, 1}, {vo, 2}, {fix, -1}}, 1000.0, ""},
      {"outer continuity and J", {{nozzle, 1}, {vi, 1}, {vo, 2}, {jo, 1}}, 300.0, ""},
      {"outer velocity and an oscillating J", {{nozzle, 1}, {vi, 1}, {vo, 1}, {jo, 2}}, 300.0, ""},
      {"inner mass flux and a zero gradient of J", {{nozzle, 1}, {vi, 1}, {ji, 2}, {jo, 1}}, 300.0, ""},
      {"symmetry plane, inner G of zero gradient", {{gi, 2}, {jo, 1}}, 300.0, ""},
      {"symmetry plane, v_inner 1", {{vi, 1}, {jo, 1}}, 300.0, ""},
      {"symmetry plane, outer continuity, v in the left boundary", {{vo, 2}, {jo, 1}}, 300.0, "", 3.044},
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
      {"temperature mark and oscillating J", {{nozzle, 1}, {vi, 1}, {jo, 2}, {fix, -1}}, 1000.0,
       "Fix -1 with J_outer 2"},
      {"oscillating inflow and an inner J", {{nozzle, 1}, {vi, 2}, {ji, 1}, {jo, 1}}, 300.0, "J_inner 1"},
      {"oscillating inflow and an inner J at a symmetry plane", {{vi, 2}, {ji, 1}, {jo, 1}}, 300.0,
       "v_inner 2 at a symmetry plane (InnerBou 0)"},
      {"temperature mark between streams of one temperature", {{nozzle, 1}, {vi, 1}, {fix, -1}}, 300.0,
       "Fix -1 with both streams at one temperature"},
      {"symmetry plane, outer velocity, v in the left boundary", {{vo, 1}}, 300.0,
       "v of the left boundary with v_outer 1 at a symmetry plane (InnerBou 0)", 3.044},
      {"symmetry plane, outer velocity, an outflowing v in the left boundary", {{vo, 1}}, 300.0,
       "v of the left boundary with v_outer 1 at a symmetry plane (InnerBou 0)", -1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto o = counterflow(c.words);
    const pub::OptionWords words(o);
    // The second argument says whether the inner side is a nozzle. It is taken from the InnerBou
    // word, so the rows that leave that word out are tested as symmetry planes.
    const pub::CounterflowRefusal r =
        pub::counterflow_refusal(words, words(option::kInnerBou) != 0, c.tleft, 300.0, c.vleft);
    EXPECT_EQ(r.given, c.given);
    // An empty expected text marks a running case. A refusal also has to carry a reason and an
    // alternative, whose wording is left open here.
    if (*c.given) {
      EXPECT_FALSE(r.why.empty());
      EXPECT_FALSE(r.instead.empty());
    }
  }
}

// The kinds the solver runs with: a given velocity leaves J of its side without a condition of
// its own, a given J at the inner side its velocity.
TEST(CounterflowKinds, GivenVelocitiesTakeTheConditionOfJ) {
  // The value that the rules set where a condition has been given up. It is no input, so it stands
  // only among the expected kinds and not in the words of a case.
  const int none = pub::counterflow_bc::kNone;
  struct Case {
    const char* what;
    Words words;
    // The order has to match the array built from the result in the loop; all values are plain
    // ints, so a swap would still compile.
    std::array<int, 6> kinds;  // v_inner, v_outer, G_inner, G_outer, J_inner, J_outer
    bool dropped;
  };
  // On a side where v and G are both 1, J takes none, as J_inner does in "inner v and G". With
  // G_outer and J_outer given, v_outer takes none instead. In the last row J_inner 1 is not kept:
  // both v_inner and J_inner become none, and the drop is reported. No row sets InnerBou, so all
  // of them run with it at 0.
  const std::vector<Case> cases = {
      {"J given", {{option::kVInner, 1}, {option::kJOuter, 1}}, {1, 0, 0, 0, 0, 1}, false},
      {"both velocities", {{option::kVInner, 1}, {option::kVOuter, 1}}, {1, 1, 0, 0, 0, none}, false},
      {"inner v and G", {{option::kVInner, 1}, {option::kGInner, 1}, {option::kJOuter, 1}}, {1, 0, 1, 0, none, 1},
       false},
      {"outer G and J", {{option::kVInner, 1}, {option::kGOuter, 1}, {option::kJOuter, 1}}, {1, none, 0, 1, 0, 1},
       false},
      {"inner J at a symmetry plane", {{option::kJInner, 1}, {option::kJOuter, 1}}, {none, 0, 0, 0, none, 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto o = counterflow(c.words);
    const pub::CounterflowKinds k = pub::counterflow_kinds(pub::OptionWords(o));
    // The parentheses around the braced array are needed: without them the macro would split its
    // argument at the commas.
    EXPECT_EQ((std::array<int, 6>{k.v_inner, k.v_outer, k.g_inner, k.g_outer, k.j_inner, k.j_outer}), c.kinds);
    EXPECT_EQ(k.inner_j_dropped, c.dropped);
  }
}

}  // namespace

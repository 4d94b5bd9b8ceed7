// The estimated size of a run's outputs, which both programs hold against its limit.
#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <string>

#include "physchem/runfile.hpp"

namespace {

using pub::option::kImpulse;
using pub::option::kOutMax;
using pub::option::kStore;

struct Options {
  std::array<int, pub::numopt> raw{};
  int& operator[](int word) { return raw[static_cast<std::size_t>(word - 1)]; }
  pub::OutputEstimate estimate(int ns, int nele, int ng, double te, double nt) const {
    return pub::output_estimate(pub::OptionWords(raw.data()), ns, nele, ng, {0.0, te, nt, 1.0e6});
  }
};

// An output count and an output interval that give the same output times give the same estimate,
// whatever the sign of the end time; the estimate grows in proportion to the outputs.
TEST(OutputEstimate, OutputCountAndIntervalAgree) {
  Options flame;
  flame[kImpulse] = pub::flow::kFlatFlame;
  flame[kStore] = 1;
  const pub::OutputEstimate count = flame.estimate(10, 4, 100, 4.0e-3, 17.0);
  const pub::OutputEstimate interval = flame.estimate(10, 4, 100, -4.0e-3, -2.5e-4);
  EXPECT_EQ(count.outputs, interval.outputs);
  EXPECT_DOUBLE_EQ(count.bytes, interval.bytes);
  const pub::OutputEstimate more = flame.estimate(10, 4, 100, 4.0e-3, 2.0 * count.outputs - 2.0);
  EXPECT_DOUBLE_EQ(more.bytes, 2.0 * count.bytes);
}

// Every output covers the largest grid the run can reach: twice the asked points, at least the
// solver's fixed room, and the droplet interior's room for a droplet.
TEST(OutputEstimate, RowsOfTheLargestGrid) {
  Options run;
  struct Case {
    int flow, ng, points;
  };
  for (const Case& c : {Case{pub::flow::kFlatFlame, 3, 301}, Case{pub::flow::kFlatFlame, 150, 301},
                        Case{pub::flow::kFlatFlame, 20000, 40000}, Case{pub::flow::kDroplet, 60, 351}}) {
    run[kImpulse] = c.flow;
    EXPECT_EQ(run.estimate(10, 4, c.ng, 1.0e-3, 11.0).points, c.points) << c.ng;
  }
}

// Stored profile blocks hold every variable twice (values and derivatives) at full precision:
// they outweigh the result table's row.
TEST(OutputEstimate, StoredBlocksAddMoreThanTheTable) {
  Options run;
  run[kImpulse] = pub::flow::kFlatFlame;
  const pub::OutputEstimate table = run.estimate(53, 5, 100, 1.0e-3, 11.0);
  run[kStore] = 1;
  const pub::OutputEstimate stored = run.estimate(53, 5, 100, 1.0e-3, 11.0);
  EXPECT_GT(stored.row, 1.8 * table.row);
  run[kStore] = 2;  // the pair of profile files is rewritten, it does not grow
  EXPECT_DOUBLE_EQ(run.estimate(53, 5, 100, 1.0e-3, 11.0).bytes, table.bytes);
}

// The limit: 4 GB unless the option names another; the refusal gives the estimate, the counts,
// the limit and the option.
TEST(OutputEstimate, LimitAndItsOption) {
  Options run;
  run[kImpulse] = pub::flow::kFlatFlame;
  const pub::OutputEstimate e = run.estimate(10, 4, 20000, 1.0e-3, 10000.0);
  EXPECT_EQ(e.limit, 4.0e9);
  EXPECT_TRUE(e.exceeds());
  EXPECT_TRUE(std::regex_match(pub::output_refusal(e),
                               std::regex("The outputs would take about [0-9]+\\.[0-9]{2} GB \\(10002 outputs of up to "
                                          "40000 points\\), more than the limit of 4 GB: the option OutMax raises it "
                                          "\\(GB, up to 999\\)")))
      << pub::output_refusal(e);
  run[kOutMax] = 999;
  EXPECT_EQ(run.estimate(10, 4, 20000, 1.0e-3, 10000.0).limit, 999.0e9);
  EXPECT_FALSE(run.estimate(10, 4, 20000, 1.0e-3, 10000.0).exceeds());
  EXPECT_TRUE(pub::option_allowed(kOutMax, 999));
  EXPECT_FALSE(pub::option_allowed(kOutMax, 1000));
  EXPECT_FALSE(pub::option_allowed(kOutMax, -1));
}

}  // namespace

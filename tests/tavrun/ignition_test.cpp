// Homogeneous constant-pressure ignition of stoichiometric hydrogen/air at 1 atm and 1000 K
// (examples/h2-air-ignition) end to end, with thousands of outputs: stopped at each output time,
// the integrator takes more steps than the fixed limit of 4000 and the run ends normally; with the
// outputs interpolated within its steps (as shipped) it takes a few dozen, and both give the
// ignition delay of about 0.31 ms. The smooth regrids leave the homogeneous reactor as it is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "program.hpp"
#include "result_table.hpp"
#include "testdir.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kExample = fs::path(RF_DATA_DIR).parent_path() / "h2-air-ignition";
const std::string kTavinp = std::string(RF_BIN_DIR) + "/tavinp/tavinp";
const std::string kTavrun = std::string(RF_BIN_DIR) + "/tavrun/tavrun";

// The example's input with the end time, the output count and the output form: the example's
// outputs interpolated within the steps (DenseOut 1, as shipped), or the integrator stopped at
// each output time (the option left out).
std::string example_inp(const std::string& te, const std::string& nt, bool stops) {
  std::string inp = testsupport::slurp(kExample / "INP");
  inp = std::regex_replace(inp, std::regex("\nTE +[^\n]*"), "\nTE      " + te);
  inp = std::regex_replace(inp, std::regex("\nNT +[^\n]*"), "\nNT" + std::string(13 - nt.size(), ' ') + nt);
  EXPECT_NE(inp.find("DenseO  1 "), std::string::npos);
  if (stops) inp = std::regex_replace(inp, std::regex("DenseO  1 "), "");
  return inp;
}

// Returns of the integrator, summed from the counts at the outputs.
long returns_of(const std::string& listing) {
  const std::regex returns("\n +([0-9]+) RETURNS FROM INTEGRATOR SINCE LAST OUTPUT");
  long total = 0;
  for (auto it = std::sregex_iterator(listing.begin(), listing.end(), returns); it != std::sregex_iterator(); ++it)
    total += std::stol((*it)[1]);
  return total;
}

// The time of the largest rise of the temperature between two outputs (the midpoint of the two
// output times).
double ignition_delay(const testsupport::ResultTable& r) {
  const auto steps = r.steps();
  const std::size_t kt = r.column("T(K)"), ktime = r.column("Time (s)");
  double best = 0.0, delay = 0.0;
  for (std::size_t s = 1; s < steps.size(); ++s) {
    const double dt = steps[s][0][ktime] - steps[s - 1][0][ktime];
    if (dt <= 0.0) continue;
    const double rate = (steps[s][0][kt] - steps[s - 1][0][kt]) / dt;
    if (rate > best) {
      best = rate;
      delay = 0.5 * (steps[s][0][ktime] + steps[s - 1][0][ktime]);
    }
  }
  return delay;
}

// The temperature of the first point at each output time.
std::map<double, double> temperatures(const testsupport::ResultTable& r) {
  std::map<double, double> out;
  for (const auto& s : r.steps()) out[s[0][r.column("Time (s)")]] = s[0][r.column("T(K)")];
  return out;
}

class Ignition : public testsupport::InTempDir {
 protected:
  // Runs the preprocessor and the solver on `inp` in folder `sub`; the listing.
  std::string run(const fs::path& sub, const std::string& inp) {
    fs::create_directories(dir() / sub);
    for (const char* f : {"MEC", "MOLNEW", "THERMO"}) fs::copy_file(kExample / f, dir() / sub / f);
    testsupport::spit(dir() / sub / "INP", inp);
    const std::string in = "cd '" + (dir() / sub).string() + "' && ";
    EXPECT_EQ(std::system((in + kTavinp + " > tavinp.out").c_str()), 0);
    EXPECT_EQ(std::system((in + kTavrun + " > tavrun.out").c_str()), 0);
    return testsupport::slurp(dir() / sub / "tavrun.out");
  }
};

// 2,100 output intervals up to 0.42 ms, past the ignition. Stopped at each output time, the
// integrator takes two steps per interval, 4,200 in all (the fixed limit of 4,000 ended this run).
// With the outputs interpolated within its steps it takes the steps its accuracy asks for, a
// few dozen, and gives the same output times, the same temperatures within the integration's
// accuracy and the ignition delay within 0.05 % of its converged value, 0.31198 ms.
TEST_F(Ignition, OutputsInterpolatedWithinTheStepsOrStopsOfTheIntegrator) {
  const std::string stops = run("stops", example_inp("-4.2E-4", "2101.", true));
  ASSERT_NE(stops.find("CONGRATULATIONS: NORMAL END"), std::string::npos) << testsupport::tail(stops, 2000);
  EXPECT_EQ(stops.find("NSTMAX"), std::string::npos);
  EXPECT_GT(returns_of(stops), 4000);
  const testsupport::ResultTable rs = testsupport::read_result_table(dir() / "stops" / "fort.87");
  ASSERT_GT(rs.steps().size(), 2100u);
  EXPECT_NEAR(ignition_delay(rs), 0.31e-3, 0.03e-3);
  // Burning at the end, on the way to the adiabatic temperature (2694 K at 1 ms).
  EXPECT_GT(rs.steps().back()[0][rs.column("T(K)")], 2300.0);

  const std::string dense = run("dense", example_inp("-4.2E-4", "2101.", false));
  ASSERT_NE(dense.find("CONGRATULATIONS: NORMAL END"), std::string::npos) << testsupport::tail(dense, 2000);
  EXPECT_LT(returns_of(dense), 100);
  const testsupport::ResultTable rd = testsupport::read_result_table(dir() / "dense" / "fort.87");
  EXPECT_NEAR(ignition_delay(rd), 0.31198e-3, 0.0005 * 0.31198e-3);
  const auto ts = temperatures(rs), td = temperatures(rd);
  ASSERT_EQ(ts.size(), td.size());
  for (auto a = ts.begin(), b = td.begin(); a != ts.end(); ++a, ++b) {
    ASSERT_EQ(a->first, b->first);
    EXPECT_NEAR(a->second, b->second, 15.0) << a->first;
  }
}

// A negative end time with 41 outputs: the output times, summed from the interval, leave the
// last one a rounding error below the end time (with 51 a rounding error above it); the run still
// ends there, with every output (it once waited for ever at the last one), whether the outputs stop
// the integrator or are interpolated within its steps. Both forms write the same outputs when the
// sum passes the end time: the return at the end time makes its own.
TEST_F(Ignition, OutputTimesSummedUpToTheEndTimeEndTheRun) {
  for (const int nt : {41, 51}) {
    std::vector<std::size_t> written;  // output steps of the result table, those at one time included
    for (const bool stops : {true, false}) {
      SCOPED_TRACE(std::to_string(nt) + (stops ? " stops" : " interpolated"));
      const fs::path sub = std::to_string(nt) + (stops ? "stops" : "dense");
      fs::create_directories(dir() / sub);
      for (const char* f : {"MEC", "MOLNEW", "THERMO"}) fs::copy_file(kExample / f, dir() / sub / f);
      testsupport::spit(dir() / sub / "INP", example_inp("-1.0E-3", std::to_string(nt) + ".", stops));
      fs::current_path(dir() / sub);
      ASSERT_EQ(testsupport::run_program(kTavinp, "tavinp.out", "tavinp.err", 120).status, 0);
      const testsupport::Ended e = testsupport::run_program(kTavrun, "tavrun.out", "tavrun.err", 300);
      fs::current_path(dir());
      ASSERT_EQ(e.signal, 0) << "the run did not end";
      EXPECT_EQ(e.status, 0);
      EXPECT_NE(testsupport::slurp(dir() / sub / "tavrun.out").find("CONGRATULATIONS: NORMAL END"), std::string::npos);
      const testsupport::ResultTable r = testsupport::read_result_table(dir() / sub / "fort.87");
      // The start and the end are written more than once; nt output times in all.
      std::set<double> times;
      for (const auto& s : r.steps()) times.insert(s[0][r.column("Time (s)")]);
      EXPECT_EQ(times.size(), static_cast<std::size_t>(nt));
      EXPECT_NEAR(*times.rbegin(), 1.0e-3, 1.0e-15);
      written.push_back(r.steps().size());
    }
    if (nt == 51) {
      EXPECT_EQ(written[0], written[1]);
    }
  }
}

// The smooth regrids (ReGrid 3 and 4) on the homogeneous reactor of 11 points, through the
// ignition: every point holds the same state, so the grid is resolved and never rebuilt, and the
// result table is that of the run without the option byte for byte (the same ignition). A flat
// monitor once crowded the points at the start and regridded again and again: 26 regrids here, on
// 31 points "MORE THAN NSTMAX" at 0.25 µs (ReGrid 3) or points 17 K apart (ReGrid 4).
TEST_F(Ignition, SmoothRegridsKeepTheHomogeneousReactor) {
  auto on_points = [](std::string inp, const std::string& regrid) {
    inp = std::regex_replace(inp, std::regex("\nNG +[^\n]*"), "\nNG          11.");
    if (!regrid.empty()) inp = std::regex_replace(inp, std::regex("PCon    1 "), "ReGrid  " + regrid + " PCon    1 ");
    return inp;
  };
  const std::string inp = example_inp("-4.0E-4", "41.", false);
  const std::string plain = run("plain", on_points(inp, ""));
  ASSERT_NE(plain.find("CONGRATULATIONS: NORMAL END"), std::string::npos) << testsupport::tail(plain, 2000);
  const std::string table = testsupport::slurp(dir() / "plain" / "fort.87");
  const testsupport::ResultTable r = testsupport::read_result_table(dir() / "plain" / "fort.87");
  ASSERT_EQ(r.steps().back().size(), 11u);
  EXPECT_GT(r.steps().back()[0][r.column("T(K)")], 2300.0);  // ignited
  for (const std::string regrid : {"3", "4"}) {
    SCOPED_TRACE("ReGrid " + regrid);
    const std::string listing = run("regrid" + regrid, on_points(inp, regrid));
    ASSERT_NE(listing.find("CONGRATULATIONS: NORMAL END"), std::string::npos) << testsupport::tail(listing, 2000);
    EXPECT_EQ(listing.find("RE-GRID DONE"), std::string::npos);
    EXPECT_TRUE(testsupport::slurp(dir() / ("regrid" + regrid) / "fort.87") == table);
  }
}

}  // namespace

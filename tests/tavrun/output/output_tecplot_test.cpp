// Tecplot files of the solver output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "outcase.hpp"

namespace {

using namespace outcase;

std::string rt(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::vector<std::string> trimmed(const std::string& path) {
  std::vector<std::string> out;
  for (const auto& l : lines(path)) out.push_back(rt(l));
  return out;
}

std::size_t count(const std::vector<std::string>& l, const std::string& prefix) {
  std::size_t n = 0;
  for (const auto& s : l) n += s.compare(0, prefix.size(), prefix) == 0;
  return n;
}

using Tecplot = InCase;

// Default options with mass fractions and inner surface species: every file at every output.
TEST_F(Tecplot, MassFractionFilesOfTheFirstOutput) {
  Case c = setup(pub::flow::kFlatFlame, 0, 3, 0);
  tavrun::binfo(tavrun::Binfo::kTecplot) = 2;
  tavrun::binfo(tavrun::Binfo::kPlot) = 0;
  tavrun::binfo(tavrun::Binfo::kVSens) = 1;
  bfsout.flag(2) = 1;
  btest(Btest::kEcho) = 1;
  int nout = 0, toggle = 0;
  call_output(c, 0.25, nout, toggle, 1);
  EXPECT_EQ(btest(Btest::kEcho), 0);
  EXPECT_EQ(bnumo(Bnumo::kCount), 1);
  flush();
  const std::vector<std::string> f89 = {
      "TITLE= \"Output from TAVLEN - mass fractions\"",
      "VARIABLES =",
      "\"Time (s)\",\"  r(m)  \",\"  p(Pa) \",\" rho*v  \",\"  T(K)  \",\"H2      \",\"O2      \",",
      "\"H2O     \",\"WE_H    \",\"WE_O    \",\"  RHO   \"",
      "ZONE I=   5, J=   1, F=POINT",
      "    2.500E-01  0.000E+00  1.000E+05  2.500E-01  3.000E+02  2.000E-01  8.000E-01",
      "    0.000E+00  2.000E-01  8.000E-01  1.500E+00",
      "    2.500E-01  1.000E-03  1.000E+05  2.500E-01  5.000E+02  1.500E-01  6.500E-01",
      "    2.000E-01  1.750E-01  8.250E-01  2.000E+00",
  };
  auto got = trimmed("fort.89");
  ASSERT_EQ(got.size(), 5u + 2u * kNgrid);
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 9), f89);
  EXPECT_EQ(trimmed("fort.80"),
            (std::vector<std::string>{
                "TITLE= \"Output from TAVLEN - mass fractions\"", "VARIABLES =",
                "\"    TIME\",\"  r(m)  \",\"  p(Pa) \",\" rho*v  \",\"  T(K)  \",\"H2      \",\"O2      \",",
                "\"H2O     \"", "ZONE I=   1, J=   1, F=POINT",
                "    2.500E-01  1.000E-03  1.000E+05  2.500E-01  5.000E+02  1.500E-01  6.500E-01", "    2.000E-01"}));
  EXPECT_EQ(
      trimmed("fort.86"),
      (std::vector<std::string>{
          "VARIABLES =", "\"    TIME\",\"  TEMP  \",\"    TW  \",\"PT(S)   \",\"H(S)    \",\"O(S)    \",\"   QWAL \",",
          "\"   QCON \",\"   QDIF \",\"   QCHE \",\"   QRAD \",\"   QCHW \",\"   QPOW \",\"     QT \"",
          "ZONE I=   1, J=   1, F=POINT",
          " 2.50000E-01  3.00000E+02  6.00000E+02  1.00000E-01  2.00000E-01  3.00000E-01  1.00000E+02  2.00000E+02 "
          " 3.00000E+02  4.00000E+02  5.00000E+02  6.00000E+02  7.00000E+02  8.00000E+02"}));
  EXPECT_EQ(
      trimmed("fort.35"),
      (std::vector<std::string>{"TITLE= \"Output of TAVLEN - max values of chosen species\"", "VARIABLES =\"TIME (S)\"",
                                "\"  r(m)    T(K)  \",\"  T(K)  \",\"  r(m)  O2      \",\"O2      \"", "ZONE"}));
  EXPECT_EQ(trimmed("fort.40"), (std::vector<std::string>{" TIME", " 2.500E-01"}));
}

// Specific mole fractions: values below 9.9999E-99 in magnitude are raised to it; the rows
// carry neither element fractions nor density.
TEST_F(Tecplot, SpecificMoleFractions) {
  Case c = setup();
  tavrun::binfo(tavrun::Binfo::kTecplot) = 5;
  tavrun::binfo(tavrun::Binfo::kPlot) = 0;
  c.gas(5, 2) = -1.0e-120;
  int nout = 0, toggle = 0;
  call_output(c, 0.25, nout, toggle, 1);
  flush();
  auto l = trimmed("fort.89");
  ASSERT_EQ(l.size(), 5u + 2u * kNgrid);
  EXPECT_EQ(l[0], "TITLE= \"Output from TAVLEN - specific mole fraction\"");
  EXPECT_EQ(l[4], "ZONE I=   5, J=   1, F=POINT");
  EXPECT_EQ(l[5], "    2.500E-01  0.000E+00  1.000E+05  2.500E-01  3.000E+02  1.000E+02  2.500E+01");
  EXPECT_EQ(l[6], "    1.000E-98");
  EXPECT_EQ(l[7], "    2.500E-01  1.000E-03  1.000E+05  2.500E-01  5.000E+02  1.000E-98  2.031E+01");
  EXPECT_EQ(l[8], "    1.111E+01");
  auto h = trimmed("fort.80");
  ASSERT_EQ(h.size(), 7u);
  EXPECT_EQ(h[5], l[5]);
  EXPECT_EQ(h[6], l[6]);
}

// Mole fractions with the droplet rows first; the droplet history on unit 77.
TEST_F(Tecplot, MoleFractionsAndTheDroplet) {
  Case c = setup(pub::flow::kDroplet, 0, 0, 0, 3);
  tavrun::binfo(tavrun::Binfo::kTecplot) = 4;
  tavrun::binfo(tavrun::Binfo::kPlot) = 0;
  int nout = 0, toggle = 0;
  call_output(c, 0.25, nout, toggle, 1);
  flush();
  auto l = trimmed("fort.89");
  ASSERT_EQ(l.size(), 5u + 2u * (3u + kNgrid));
  EXPECT_EQ(l[0], "TITLE= \"Output from TAVLEN - mole fractions\"");
  EXPECT_EQ(l[4], "ZONE I=   8, J=   1, F=POINT");
  // Droplet point 1: T, r, p, m_drop, T, the assigned values as mole fractions, z (of the
  // mass values), rho.
  EXPECT_EQ(l[5], "    2.500E-01  1.050E+01  3.050E+01  5.050E+01  8.050E+01  0.000E+00  1.000E+00");
  EXPECT_EQ(l[6], "    0.000E+00  0.000E+00  9.050E+01  4.050E+01");
  // Gas point 1: T, the global variables, x, z and the density of the grid.
  EXPECT_EQ(l[11], "    2.500E-01  0.000E+00  1.000E+05  2.500E-01  3.000E+02  8.000E-01  2.000E-01");
  EXPECT_EQ(l[12], "    0.000E+00  2.000E-01  8.000E-01  1.500E+00");
  auto h = trimmed("fort.80");
  EXPECT_EQ(h.back(), "    0.000E+00");
  EXPECT_EQ(trimmed("fort.77"),
            (std::vector<std::string>{
                "     TIME        R_DROP       M_DROP       M_FLOW    T_DROP(r=0)  T_DROP(r_D)    RHO_DROP      P_DROP"
                "      C7H16L    E_C7H16L       Q_DROP        Q_GAS",
                " 2.50000E-01  1.15000E+01  6.47168E+02  7.72832E+02  8.05000E+01  8.15000E+01  4.15000E+01  "
                "3.15000E+01  9.15000E+01  7.00000E-01  1.10000E+01  2.20000E+01"}));
}

// The title of the profiles of each Tecplot mode, as the output and the droplet's switch-off
// write it; none for a mode without profiles.
TEST_F(Tecplot, ProfileTitleOfEachMode) {
  struct Row {
    int mode;
    const char* first;
  };
  for (const Row r : {Row{pub::tecplot::kMass, "TITLE= \"Output from TAVLEN - mass fractions\""},
                      Row{pub::tecplot::kMole, "TITLE= \"Output from TAVLEN - mole fractions\""},
                      Row{pub::tecplot::kSpecificMole, "TITLE= \"Output from TAVLEN - specific mole fraction\""},
                      Row{3, "END"}, Row{0, "END"}}) {
    SCOPED_TRACE(r.mode);
    std::filesystem::remove("fort.89");
    tavrun::tecplot_profile_title(units::kTecplotProfiles, r.mode);
    recio::write(units::kTecplotProfiles, "('END')");
    recio::close(units::kTecplotProfiles);
    EXPECT_EQ(trimmed("fort.89").front(), r.first);
  }
}

// Tecplot content without profiles, and no Tecplot output at all.
TEST_F(Tecplot, ContentAndPlotOption) {
  struct Row {
    int content, plot;
    bool files;
  };
  for (const Row r : {Row{3, 0, true}, Row{0, 0, true}, Row{2, -1, false}}) {
    SCOPED_TRACE("INFO(31) = " + std::to_string(r.content) + ", INFO(38) = " + std::to_string(r.plot));
    for (const char* f : {"fort.89", "fort.80", "fort.86", "fort.35"}) std::filesystem::remove(f);
    Case c = setup();
    tavrun::binfo(tavrun::Binfo::kTecplot) = r.content;
    tavrun::binfo(tavrun::Binfo::kPlot) = r.plot;
    int nout = 0, toggle = 0;
    call_output(c, 0.25, nout, toggle, 1);
    call_output(c, 0.5, nout, toggle, 0, 1);
    for (int u : {35, 80, 86, 89}) recio::close(u);
    EXPECT_EQ(std::filesystem::exists("fort.89"), r.files);
    EXPECT_EQ(std::filesystem::exists("fort.35"), r.files);
    EXPECT_EQ(bnumo(Bnumo::kCount), 0);
    if (!r.files) continue;
    auto l = trimmed("fort.89");
    EXPECT_EQ(l[0], "VARIABLES =");
    EXPECT_EQ(count(l, "ZONE"), 0u);
    EXPECT_EQ(trimmed("fort.80").size(), 5u);
    // Without surface species the surface file has records but no heading.
    EXPECT_EQ(trimmed("fort.86").size(), 2u);
  }
}

// Steps of the records: every K-th output since the first call, the profiles also at the last.
TEST_F(Tecplot, OutputSteps) {
  Case c = setup(pub::flow::kFlatFlame, 0, 3, 0);
  tavrun::binfo(tavrun::Binfo::kTecplot) = 2;
  tavrun::binfo(tavrun::Binfo::kPlot) = 0;
  tavrun::binfo(tavrun::Binfo::kTecNO) = 2;
  tavrun::binfo(tavrun::Binfo::kKalei) = 3;
  tavrun::binfo(tavrun::Binfo::kOutSen) = 1;  // every fifth output
  tavrun::binfo(tavrun::Binfo::kVSens) = 2;
  bsens(Bsens::kChosen) = 1;
  bsens(Bsens::kReaction) = 7;
  // The sensitivity entries follow the state.
  const std::size_t neq = c.y.size();
  for (std::size_t n = 0; n < neq; ++n) c.y.push_back(1000.0 + static_cast<double>(n));
  int nout = 0, toggle = 0;
  for (int n = 0; n < 6; ++n) call_output(c, static_cast<double>(n), nout, toggle, n == 0, n == 5);
  flush();
  EXPECT_EQ(count(trimmed("fort.89"), "ZONE"), 4u);  // outputs 0, 2, 4 and the last
  EXPECT_EQ(bnumo(Bnumo::kCount), 4);
  EXPECT_EQ(trimmed("fort.86").size(), 4u + 2u);  // outputs 0 and 3
  EXPECT_EQ(trimmed("fort.40"),
            (std::vector<std::string>{" TIME   7", " 0.000E+00  1.000E+03", " 5.000E+00  1.000E+03"}));
  EXPECT_EQ(trimmed("fort.41"),
            (std::vector<std::string>{" TIME   7", " 0.000E+00  1.001E+03", " 5.000E+00  1.001E+03"}));
}

// A second first call (restart) rewinds the profile, maxima and droplet files, and writes
// the headings of the history and surface files once more after their records.
TEST_F(Tecplot, SecondFirstCall) {
  Case c = setup(pub::flow::kFlatFlame, 0, 3, 0);
  tavrun::binfo(tavrun::Binfo::kTecplot) = 2;
  tavrun::binfo(tavrun::Binfo::kPlot) = 0;
  int nout = 0, toggle = 0;
  call_output(c, 0.25, nout, toggle, 1);
  call_output(c, 0.25, nout, toggle, 1);
  flush();
  auto p = trimmed("fort.89");
  EXPECT_EQ(count(p, "TITLE"), 1u);
  EXPECT_EQ(count(p, "ZONE"), 1u);
  EXPECT_EQ(count(trimmed("fort.35"), "TITLE"), 1u);
  auto h = trimmed("fort.80");
  EXPECT_EQ(count(h, "TITLE"), 2u);
  EXPECT_EQ(h.size(), 2u * 7u);
  EXPECT_EQ(count(trimmed("fort.86"), "VARIABLES"), 2u);
}

}  // namespace

// scripts/make-case.sh: the folders it makes run through tavinp and tavrun, and what it refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "testdir.hpp"

namespace {

namespace fs = std::filesystem;
const fs::path kSource = fs::path(RF_DATA_DIR).parent_path().parent_path();

struct Result {
  int status;
  std::string output;  // stdout and stderr together
};

Result shell(const std::string& cmd) {
  const int raw = std::system(("(" + cmd + ") > out.txt 2>&1").c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, testsupport::slurp("out.txt")};
}

Result make_case(const std::string& args) {
  return shell("bash '" + (kSource / "scripts/make-case.sh").string() + "' " + args);
}

// The line of the keyword file that starts with key in the block that starts with block.
std::string line_of(const std::string& inp, const std::string& block, const std::string& key) {
  bool in = false;
  for (const std::string& l : testsupport::lines_of(inp)) {
    if (l.rfind(block, 0) == 0) in = true;
    if (in && l.rfind(key + " ", 0) == 0) return l;
  }
  return "";
}

// The case run: tavinp, then (solve) tavrun to an end time of a few steps (TE replaced).
void run_case(const fs::path& dir, bool solve = true) {
  std::string inp = testsupport::slurp(dir / "INP");
  const std::size_t te = inp.find("\nTE  ");
  ASSERT_NE(te, std::string::npos);
  inp.replace(te + 1, inp.find('\n', te + 1) - te - 1, "TE       2.0E-6");
  testsupport::spit(dir / "INP", inp);
  const std::string bin = RF_BIN_DIR;
  Result r = shell("cd '" + dir.string() + "' && '" + bin + "/tavinp/tavinp' > tavinp.out");
  ASSERT_EQ(r.status, 0) << testsupport::tail(testsupport::slurp(dir / "tavinp.out"), 2000);
  if (!solve) return;
  r = shell("cd '" + dir.string() + "' && TAVRUN_THREADS=1 '" + bin + "/tavrun/tavrun' > tavrun.out");
  ASSERT_EQ(r.status, 0) << testsupport::tail(testsupport::slurp(dir / "tavrun.out"), 2000);
  EXPECT_NE(testsupport::slurp(dir / "tavrun.out").find("NORMAL END"), std::string::npos);
}

using MakeCase = testsupport::InTempDir;

TEST_F(MakeCase, HydrogenFlameRunsWithTheFlameWordsAndItsEstimatesNamed) {
  const Result r = make_case("-e 0.8 -p 2 -t 400 -n 30 h2");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string inp = testsupport::slurp("h2/INP");
  for (const char* file : {"MEC", "MOLNEW", "THERMO"}) EXPECT_TRUE(fs::exists(fs::path("h2") / file)) << file;
  EXPECT_NE(inp.find("ReGrid  3"), std::string::npos);
  EXPECT_NE(inp.find("Convec  1"), std::string::npos);
  // 2 phi H2 + O2 + 3.76 N2 at phi 0.8; lean products H2O 1.6, O2 0.2, N2 3.76 (sum 5.56).
  EXPECT_EQ(line_of(inp, "Left boundary", "H2"), "H2         1.600000");
  EXPECT_EQ(line_of(inp, "Left boundary", "O2"), "O2         1.000000");
  EXPECT_EQ(line_of(inp, "Left boundary", "P"), "P          2.000000");
  EXPECT_EQ(line_of(inp, "Right boundary", "H2O"), "H2O        0.287770");
  EXPECT_EQ(line_of(inp, "Right boundary", "O2"), "O2         0.035971");
  EXPECT_EQ(line_of(inp, "Conditions", "NG"), "NG          30.");
  // Each estimate a comment line and a line of the maker's output.
  for (const char* est : {"Estimated burnt side", "Estimated mass flux v", "End time TE"}) {
    EXPECT_NE(inp.find(std::string("**** ") + est), std::string::npos) << est;
    EXPECT_NE(r.output.find(std::string("make-case: ") + est), std::string::npos) << est;
  }
  run_case("h2");
}

// Propane from the methane example's mechanism: the stoichiometry from the element counts.
TEST_F(MakeCase, AnyHydrocarbonOfTheDataBaseBurnsToItsProducts) {
  const Result r = make_case("-f C3H8 -n 20 -x 1e-3 c3h8");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string inp = testsupport::slurp("c3h8/INP");
  EXPECT_EQ(line_of(inp, "Left boundary", "C3H8"), "C3H8       1.000000");
  EXPECT_EQ(line_of(inp, "Left boundary", "O2"), "O2         5.000000");
  EXPECT_EQ(line_of(inp, "Left boundary", "N2"), "N2        18.800000");
  EXPECT_EQ(line_of(inp, "Right boundary", "CO2"), "CO2        0.116279");  // 3 / 25.8
  EXPECT_EQ(line_of(inp, "Right boundary", "H2O"), "H2O        0.155039");  // 4 / 25.8
  EXPECT_EQ(line_of(inp, "Conditions", "ACCU"), "ACCU   1.00E-03");
}

// The preprocessor only: the first steps of the full methane mechanism take a minute under the
// sanitizers.
TEST_F(MakeCase, MethaneFlameIsReadByThePreprocessor) {
  const Result r = make_case("-f CH4 -p 5 -n 20 ch4");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(testsupport::slurp("ch4/INP").find("ReGrid  3"), std::string::npos);
  run_case("ch4", false);
}

TEST_F(MakeCase, CounterflowRunsWithTheCounterflowWords) {
  const Result r = make_case("-k counterflow -a 300 -n 30 cf");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string inp = testsupport::slurp("cf/INP");
  for (const char* word : {"Convec  2", "ReGrid  4", "GridK   2", "Source  6"}) EXPECT_NE(inp.find(word), std::string::npos) << word;
  // J = -rho_air a^2 with air at 300 K and 1 atm (1.172 kg/m3); v = 3.044 * 300/200.
  EXPECT_EQ(line_of(inp, "Right boundary", "PHI"), "PHI      -1.055E+05");
  EXPECT_EQ(line_of(inp, "Left boundary", "v"), "v        4.5660E+00");
  EXPECT_NE(inp.find("**** Estimated J"), std::string::npos);
  run_case("cf");
}

// Each refusal: exit status 2, a message naming the thing, no folder made.
TEST_F(MakeCase, RefusesNamingWhat) {
  testsupport::spit("EMPTY", "no polynomials here\n");
  testsupport::spit("bad.mec", "MECHANISM  one reaction\nH2      +XX      =H       +H                 1.000E+10    0.0       0.0\nEND\n");
  fs::create_directories("nothermo");
  fs::create_directories("full");
  testsupport::spit("full/x", "");
  const std::string ex = (kSource / "examples").string();
  struct Row {
    std::string args;
    std::string message;
  };
  for (const Row& row : {
           Row{"-d nothermo", "cannot read nothermo/THERMO"},
           Row{"-d no-such-folder", "no data folder no-such-folder"},
           Row{"-m no-such-mec", "cannot read no-such-mec"},
           Row{"-f XY9", "species XY9 (the fuel) is not in the thermo data base"},
           Row{"-f CH4 -d " + ex + "/ch4-air-flame -m " + ex + "/h2-air-flame/MEC", "species CH4 (the fuel) is not in the mechanism"},
           Row{"-m bad.mec", "species XX of the mechanism bad.mec is not in the thermo data base"},
           Row{"-k counterflow -F H2:0.5,KR:0.5", "species KR (fuel stream) is not in the thermo data base"},
           Row{"-k counterflow -F H2:0.5,N2", "fuel stream \"H2:0.5,N2\": \"N2\" is not SPECIES:MOLE-FRACTION"},
           Row{"-e 0", "the equivalence ratio phi = \"0\" is not a positive number"},
           Row{"-e -1", "the equivalence ratio phi = \"-1\" is not a positive number"},
           Row{"-e rich", "the equivalence ratio phi = \"rich\" is not a positive number"},
           Row{"-f CH4 -e 5", "phi = 5 is too rich"},
           Row{"-p 0", "the pressure p (bar) = \"0\" is not a positive number"},
           Row{"-t 100", "the unburnt temperature tu = 100 K is outside 200 to 1500 K"},
           Row{"-n 2", "the point count NG = \"2\" is not a whole number of at least 3"},
           Row{"-k counterflow -a 0", "the strain rate a (1/s) = \"0\" is not a positive number"},
           Row{"-k spray", "kind \"spray\" is not flame or counterflow"},
           Row{"-a 300", "options -a, -F and -O are for a counterflow (-k counterflow)"},
       }) {
    SCOPED_TRACE(row.args);
    const Result r = make_case(row.args + " case");
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("make-case: " + row.message), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists("case"));
  }
  Result r = make_case("full");
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("make-case: folder full is not empty (-o writes the case into it)"), std::string::npos) << r.output;
  r = make_case("-o full");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(fs::exists("full/INP"));
  // The awk maker alone: an unreadable or empty data base ends it with status 2, no burnt side.
  const std::string awk = "awk -v phi=0.5 -v p=10 -v tu=298 -v thermo=";
  const std::string rest = " -f '" + (kSource / "scripts/flame-cases.awk").string() + "' '" + ex + "/h2-air-flame/INP'";
  r = shell(awk + "NOSUCHFILE" + rest);
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("flame-cases: cannot read the thermo data base NOSUCHFILE"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("T  "), std::string::npos) << r.output;
  r = shell(awk + "EMPTY" + rest);
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("flame-cases: the thermo data base EMPTY holds no NASA polynomials"), std::string::npos) << r.output;
}

}  // namespace

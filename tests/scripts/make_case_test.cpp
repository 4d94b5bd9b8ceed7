// scripts/make-case.sh: the folders it makes run through tavinp and tavrun, and what it refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "case_chemistry.hpp"
#include "testdir.hpp"

namespace {

namespace fs = std::filesystem;
const fs::path kSource = fs::path(RF_DATA_DIR).parent_path().parent_path();
const std::string kExamples = (kSource / "examples").string();

struct Result {
  int status;
  std::string output;  // stdout and stderr together
};

Result shell(const std::string& cmd) {
  const int raw = std::system(("(" + cmd + ") > out.txt 2>&1").c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, testsupport::slurp("out.txt")};
}

// A word for the shell: in single quotes, a quote in it closed, escaped and opened again.
std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

Result make_case(const std::string& args) {
  return shell("bash " + quoted((kSource / "scripts/make-case.sh").string()) + " -b " + quoted(RF_BIN_DIR) + " " + args);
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
  Result r = shell("cd " + quoted(dir.string()) + " && '" + bin + "/tavinp/tavinp' > tavinp.out");
  ASSERT_EQ(r.status, 0) << testsupport::tail(testsupport::slurp(dir / "tavinp.out"), 2000);
  if (!solve) return;
  r = shell("cd " + quoted(dir.string()) + " && TAVRUN_THREADS=1 '" + bin + "/tavrun/tavrun' > tavrun.out");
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
  // Each estimate a comment line and a line of the maker's output; no path of this machine.
  for (const char* est : {"Estimated burnt side", "Estimated mass flux v", "End time TE"}) {
    EXPECT_NE(inp.find(std::string("**** ") + est), std::string::npos) << est;
    EXPECT_NE(r.output.find(std::string("make-case: ") + est), std::string::npos) << est;
  }
  for (const std::string& path : {kSource.string(), std::string("examples/"), std::string("/THERMO")})
    EXPECT_EQ(inp.find(path), std::string::npos) << path << " in the keyword file:\n" << inp;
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
  // The guess of the burning velocity is said to be only a start.
  EXPECT_NE(inp.find("not this fuel's burning velocity, which the run finds"), std::string::npos) << inp;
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

// Without -t and -p: a flame at 298 K and 1 bar, a counterflow at 300 K and 1 atm, as documented.
TEST_F(MakeCase, DefaultConditionsAreTheDocumentedOnes) {
  ASSERT_EQ(make_case("flame").status, 0);
  const std::string flame = testsupport::slurp("flame/INP");
  EXPECT_EQ(line_of(flame, "Left boundary", "T"), "T             298.0");
  EXPECT_EQ(line_of(flame, "Left boundary", "P"), "P          1.000000");
  EXPECT_EQ(line_of(flame, "Left boundary", "H2"), "H2         2.000000");
  EXPECT_EQ(line_of(flame, "Conditions", "NG"), "NG         100.");
  ASSERT_EQ(make_case("-k counterflow cf").status, 0);
  const std::string cf = testsupport::slurp("cf/INP");
  EXPECT_EQ(line_of(cf, "Left boundary", "T"), "T             300.0");
  EXPECT_EQ(line_of(cf, "Right boundary", "T"), "T             300.0");
  EXPECT_EQ(line_of(cf, "Left boundary", "P"), "P          1.013250");
  // a = 200 1/s: J = -1.172 * 200^2.
  EXPECT_EQ(line_of(cf, "Right boundary", "PHI"), "PHI      -4.688E+04");
}

// Each refusal: exit status 2, a message naming the thing (what tavinp refuses, in its words),
// no folder made.
TEST_F(MakeCase, RefusesNamingWhat) {
  testsupport::spit("bad.mec", "MECHANISM  one reaction\nH2      +XX      =H       +H                 1.000E+10    0.0       0.0\nEND\n");
  fs::create_directories("nothermo");
  const std::string ex = kExamples;
  struct Row {
    std::string args;
    std::string message;
  };
  const std::string outside = "outside 2.6600E+02 .. 3.5000E+03 K, the range of the thermodynamic data";
  for (const Row& row : {
           // Data, mechanism, species.
           Row{"-d nothermo", "cannot read nothermo/THERMO"},
           Row{"-d no-such-folder", "no data folder no-such-folder"},
           Row{"-m no-such-mec", "cannot read no-such-mec"},
           Row{"-f XY9", "species XY9 (the fuel) is not in the thermo data base"},
           Row{"-f CH4 -d " + ex + "/ch4-air-flame -m " + ex + "/h2-air-flame/MEC", "species CH4 (the fuel) is not in the mechanism"},
           Row{"-m bad.mec", "species XX of the mechanism bad.mec is not in the thermo data base"},
           Row{"-k counterflow -F H2:0.5,KR:0.5", "species KR (fuel stream) is not in the thermo data base"},
           Row{"-k counterflow -F H2:0.5,N2", "fuel stream \"H2:0.5,N2\": \"N2\" is not SPECIES:MOLE-FRACTION"},
           // Values the maker cannot write.
           Row{"-e 0", "the equivalence ratio phi = \"0\" is not a positive number"},
           Row{"-e -1", "the equivalence ratio phi = \"-1\" is not a positive number"},
           Row{"-e rich", "the equivalence ratio phi = \"rich\" is not a positive number"},
           Row{"-p 0", "the pressure p (bar) = \"0\" is not a positive number"},
           Row{"-p 1e400", "the pressure p (bar) = \"1e400\" is not a finite number"},
           Row{"-n 1e3", "the point count NG = \"1e3\" is not a whole number"},
           Row{"-k counterflow -a 0", "the strain rate a (1/s) = \"0\" is not a positive number"},
           // Values tavinp refuses, in its words.
           Row{"-n 2", "ERROR - Number of grid points NG below 3 (two boundary points and one between them)"},
           Row{"-n 100000", "ERROR - Number of grid points NG above 99999: 1.0000E+05"},
           Row{"-n 1000000000", "ERROR - Number of grid points NG above 99999: 1.0000E+09"},
           Row{"-n 99999", "ERROR - The outputs would take about"},
           Row{"-x 0.1", "ERROR - Asked grid error ACCU not below 0.1 (a relative error of 10 %): 1.0000E-01"},
           Row{"-x 0.5", "ERROR - Asked grid error ACCU not below 0.1 (a relative error of 10 %): 5.0000E-01"},
           Row{"-p 1e6", "ERROR - Pressure P of the Left boundary state above 1.0000E+08 Pa: 1.0000E+11"},
           Row{"-t 100", "ERROR - Temperature T of the Left boundary state " + outside + ": 1.0000E+02"},
           Row{"-t 5000", "ERROR - Temperature T of the Left boundary state " + outside + ": 5.0000E+03"},
           Row{"-k counterflow -t 100", "ERROR - Temperature T of the Left boundary state " + outside + ": 1.0000E+02"},
           // Cases without fuel or oxidizer.
           Row{"-e 1e-9", "phi = 1e-9 leaves 4.2e-10 of fuel in the mixture: no flame"},
           Row{"-e 1e9", "phi = 1e9 leaves 5e-10 of oxygen in the mixture: no flame"},
           Row{"-f CH4 -e 5", "phi = 5 is too rich"},
           Row{"-k counterflow -F N2:1", "the fuel stream \"N2:1\" holds no fuel"},
           Row{"-k counterflow -F CO2:1", "the fuel stream \"CO2:1\" holds no fuel"},
           Row{"-k counterflow -O AR:0.21,N2:0.79", "the oxidizer stream \"AR:0.21,N2:0.79\" holds no O2"},
           // Usage.
           Row{"-k spray", "kind \"spray\" is not flame or counterflow"},
           Row{"-a 300", "options -a, -F and -O are for a counterflow (-k counterflow)"},
           Row{"-k counterflow -e 2", "option -e is for a flame"},
           Row{"-z 1", "unknown option -z"},
           Row{"-b no-such-build", "no tavinp in the build no-such-build"},
       }) {
    SCOPED_TRACE(row.args);
    const Result r = make_case(row.args + " case");
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("make-case: " + row.message), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists("case"));
  }
  // Usage errors of the folder.
  for (const Row& row : {Row{"''", "the folder name DIR is empty"}, Row{"a b", "one folder DIR, not 2"},
                         Row{"-e", "option -e needs a value"}, Row{"", "one folder DIR, not 0"},
                         Row{std::string(300, 'x'), "cannot make the folder " + std::string(300, 'x')}}) {
    SCOPED_TRACE(row.args.substr(0, 20));
    const Result r = make_case(row.args);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("make-case: " + row.message), std::string::npos) << r.output;
  }
  // The awk maker alone: an unreadable or empty data base ends it with status 2, no burnt side.
  testsupport::spit("EMPTY", "no polynomials here\n");
  const std::string awk = "awk -v phi=0.5 -v p=10 -v tu=298 -v thermo=";
  const std::string rest = " -f '" + (kSource / "scripts/flame-cases.awk").string() + "' '" + ex + "/h2-air-flame/INP'";
  Result r = shell(awk + "NOSUCHFILE" + rest);
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("flame-cases: cannot read the thermo data base NOSUCHFILE"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("T  "), std::string::npos) << r.output;
  r = shell(awk + "EMPTY" + rest);
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("flame-cases: the thermo data base EMPTY holds no NASA polynomials"), std::string::npos) << r.output;
}

// The folder: not empty only with -o; never a write through a link to a file outside it.
TEST_F(MakeCase, WritesOnlyInsideItsFolder) {
  fs::create_directories("full");
  testsupport::spit("full/x", "");
  Result r = make_case("full");
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("make-case: folder full is not empty (-o writes the case into it)"), std::string::npos);
  r = make_case("-o full");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(fs::exists("full/INP"));
  EXPECT_TRUE(fs::exists("full/x"));

  testsupport::spit("precious", "keep me\n");
  for (const char* name : {"INP", "MEC", "THERMO"}) {
    SCOPED_TRACE(name);
    fs::remove_all("linked");
    fs::create_directories("linked");
    fs::create_symlink(fs::absolute("precious"), fs::path("linked") / name);
    r = make_case("linked");
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("make-case: folder linked is not empty"), std::string::npos) << r.output;
    r = make_case("-o linked");
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find(std::string("make-case: linked/") + name + " is a symbolic link"), std::string::npos) << r.output;
    EXPECT_EQ(testsupport::slurp("precious"), "keep me\n");
  }
  fs::create_directories("sub/INP");
  r = make_case("-o sub");
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("make-case: sub/INP is not a plain file"), std::string::npos) << r.output;
  testsupport::spit("afile", "");
  r = make_case("afile");
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("make-case: afile is not a folder"), std::string::npos) << r.output;

  // A name beginning with "-" after "--" is a folder of that name.
  r = make_case("-n 30 -- -lean");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(fs::exists("-lean/INP"));
  // -o replaces an earlier run's fort.* files, a link among them removed and its target kept.
  testsupport::spit("-lean/fort.87", "old");
  fs::create_symlink(fs::absolute("precious"), "-lean/fort.3");
  r = make_case("-o -n 30 -- -lean");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(fs::exists("-lean/fort.87"));
  EXPECT_FALSE(fs::is_symlink("-lean/fort.3"));
  EXPECT_EQ(testsupport::slurp("precious"), "keep me\n");
}

// Names with blanks, quotes, a backslash or shell text: data, not code; the case runs.
TEST_F(MakeCase, NamesWithBlanksAndQuotesAreNames) {
  const std::string data = "my data's \"dir\" \\t $(touch pwned)";
  fs::create_directories(data);
  for (const char* f : {"THERMO", "MOLNEW", "MEC"}) fs::copy_file(kExamples + "/h2-air-flame/" + f, fs::path(data) / f);
  const std::string dir = "case 'one' \"two\" $(touch pwned2);x";
  const Result r = make_case("-n 30 -d " + quoted(data) + " -m " + quoted(data + "/MEC") + " " + quoted(dir));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists("pwned2"));
  EXPECT_EQ(testsupport::slurp(fs::path(dir) / "THERMO"), testsupport::slurp(kExamples + "/h2-air-flame/THERMO"));
  EXPECT_EQ(line_of(testsupport::slurp(fs::path(dir) / "INP"), "Left boundary", "H2"), "H2         2.000000");
  run_case(dir, false);
}

// A value too small for six decimals or too large for ten columns is written so that tavinp reads
// it as given: P 1E-9 bar is not "P 0.000000".
TEST_F(MakeCase, ValuesAreWrittenAsGiven) {
  Result r = make_case("-p 1e-9 -n 30 low");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(line_of(testsupport::slurp("low/INP"), "Left boundary", "P"), "P        1.0000E-09");
  r = make_case("-p 250 -n 30 high");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(line_of(testsupport::slurp("high/INP"), "Left boundary", "P"), "P        250.000000");
}

// A mechanism with the third bodies M', M'' and M* (tavinp takes them): its species are the names
// of its cards but those, and the case is read by tavinp.
TEST_F(MakeCase, ThirdBodyLabelsAreNoSpecies) {
  std::string mec = testsupport::slurp(kExamples + "/h2-air-flame/MEC");
  const auto all = [&](const std::string& from, const std::string& to) {
    for (std::size_t at = mec.find(from); at != std::string::npos; at = mec.find(from, at + to.size())) mec.replace(at, from.size(), to);
  };
  all("M(1)    ", "M'      ");
  all("M(2)    ", "M''     ");
  all("M(3)    ", "M*      ");
  testsupport::spit("MEC", mec);
  const Result r = make_case("-m MEC -n 30 labels");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string inp = testsupport::slurp("labels/INP");
  const std::string list = inp.substr(inp.find("GAS PHASE SPECIES"), inp.find("END", inp.find("GAS PHASE SPECIES")) - inp.find("GAS PHASE SPECIES"));
  for (const char* label : {"M'", "M*", "M("}) EXPECT_EQ(list.find(label), std::string::npos) << list;
  for (const char* species : {"H2O2", "HO2", "AR", "N2"}) EXPECT_NE(list.find(species), std::string::npos) << species;
  run_case("labels", false);
}

// The stoichiometry of a table of fuels, lean, stoichiometric and rich: the written unburnt mixture
// against the equivalence ratio asked and air's N2/O2, the burnt side against the element balance
// of the unburnt mixture and its temperature against the adiabatic equilibrium the test computes
// from the same data base (the maker's estimate lies within 6.3 % of it in all of these cases).
TEST_F(MakeCase, FuelsBurnToTheirElementBalance) {
  testsupport::spit("THERMO-ethanol", testsupport::slurp(kExamples + "/data/THERMO") +
                                          testsupport::slurp(kSource / "tests/scripts/data/ethanol.thermo"));
  std::string ch4 = testsupport::slurp(kExamples + "/ch4-air-flame/INP");
  ch4.insert(ch4.find("END", ch4.find("GAS PHASE SPECIES")), "C2H5OH\n");
  testsupport::spit("INP-ethanol", ch4);
  struct Fuel {
    std::string name, thermo, inp;
  };
  const std::string ex = kExamples;
  for (const Fuel& fuel : {
           Fuel{"H2", ex + "/h2-air-flame/THERMO", ex + "/h2-air-flame/INP"},
           Fuel{"CH4", ex + "/ch4-air-flame/THERMO", ex + "/ch4-air-flame/INP"},
           Fuel{"CH3OH", ex + "/ch4-air-flame/THERMO", ex + "/ch4-air-flame/INP"},
           Fuel{"C2H5OH", "THERMO-ethanol", "INP-ethanol"},
           Fuel{"C2H4", ex + "/ch4-air-flame/THERMO", ex + "/ch4-air-flame/INP"},
           Fuel{"C12H26", ex + "/nc12-air-flame/THERMO", ex + "/nc12-air-flame/INP"},
       }) {
    const casechem::Thermo thermo = casechem::read_thermo(fuel.thermo);
    for (double phi : {0.6, 1.0, 1.5}) {
      SCOPED_TRACE(fuel.name + " at phi " + std::to_string(phi));
      const Result r = shell("awk -v phi=" + std::to_string(phi) + " -v p=1 -v tu=298 -v fuel=" + fuel.name +
                             " -v thermo=" + quoted(fuel.thermo) + " -f " +
                             quoted((kSource / "scripts/flame-cases.awk").string()) + " " + quoted(fuel.inp));
      ASSERT_EQ(r.status, 0) << r.output;
      const casechem::Case c = casechem::read_case(r.output);
      // The unburnt mixture: the fuel, O2 and N2 at 3.76 N2 per O2, its equivalence ratio phi.
      ASSERT_EQ(c.unburnt.size(), 3u) << r.output;
      const std::string f = casechem::upper(fuel.name);
      ASSERT_TRUE(c.unburnt.count(f)) << r.output;
      const casechem::Atoms& a = thermo.at(f).atoms;
      const auto n = [&](const char* e) { return a.count(e) ? a.at(e) : 0.0; };
      const double need = n("C") + n("H") / 4 - n("O") / 2;
      EXPECT_NEAR(need * c.unburnt.at(f) / c.unburnt.at("O2"), phi, 2e-6 * phi);
      EXPECT_NEAR(c.unburnt.at("N2") / c.unburnt.at("O2"), 3.76, 2e-6 * 3.76);
      // The burnt side: fractions summing to 1, none below 0, the same atoms in the same ratios.
      double sum = 0.0;
      for (const auto& [s, x] : c.burnt) {
        EXPECT_GE(x, 0.0) << s;
        sum += x;
      }
      EXPECT_NEAR(sum, 1.0, 5e-6);
      const casechem::Atoms in = casechem::atoms_of(thermo, c.unburnt), out = casechem::atoms_of(thermo, c.burnt);
      double in_total = 0.0, out_total = 0.0;
      for (const auto& [e, v] : in) in_total += v;
      for (const auto& [e, v] : out) out_total += v;
      for (const auto& [e, v] : in) {
        const double share = v / in_total;
        EXPECT_NEAR(out.count(e) ? out.at(e) / out_total : 0.0, share, 2e-5 * share + 1e-6) << e;
      }
      // Its temperature within 7 % of the adiabatic equilibrium of the unburnt mixture.
      const double t_eq = casechem::adiabatic_equilibrium(thermo, c.unburnt, 298.0, 1.0);
      EXPECT_NEAR(c.burnt_t, t_eq, 0.07 * t_eq);
      // The equilibrium itself: methane/air at phi 1, 298 K, 1 bar is 2224.5 K (the methane
      // example's burnt side, from the same data).
      if (f == "CH4" && phi == 1.0) {
        EXPECT_NEAR(t_eq, 2224.5, 0.5);
      }
    }
  }
}

}  // namespace

// The analyses through the programs: a first-order decay with a known eigenvalue through the
// analysis of its stored profiles, and the hydrogen/air example with the energy-term analysis at
// its outputs and the time-scale analysis of its stored profiles.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "profile_block.hpp"
#include "testdir.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(RF_DATA_DIR);
const fs::path kExample = kData.parent_path() / "h2-air-flame";
const std::string kTavinp = std::string(RF_BIN_DIR) + "/tavinp/tavinp";
const std::string kTavrun = std::string(RF_BIN_DIR) + "/tavrun/tavrun";

// One record of an analysis Tecplot file: its column names (without quotes) and values.
struct Record {
  std::vector<std::string> names;
  std::vector<double> values;
  double at(const std::string& name) const {
    for (std::size_t k = 0; k < names.size(); ++k)
      if (names[k] == name) return values[k];
    ADD_FAILURE() << "no column " << name;
    return 0.0;
  }
};

// A field 1PE12.5; a three-digit exponent takes the place of the letter E ("1.23456-123").
double number(const std::string& field) {
  std::string f = field;
  if (f.find('E') == std::string::npos) {
    const std::size_t sign = f.find_last_of("+-");
    if (sign != std::string::npos && sign > 0 && std::isdigit(static_cast<unsigned char>(f[sign - 1])))
      f = f.substr(0, sign) + 'E' + f.substr(sign);
  }
  return std::strtod(f.c_str(), nullptr);
}

std::vector<Record> records(const fs::path& p) {
  std::vector<Record> out;
  std::istringstream in(testsupport::slurp(p));
  std::string line;
  enum { kNone, kNames, kValues } state = kNone;
  while (std::getline(in, line)) {
    if (line.rfind("TITLE=", 0) == 0) {
      out.emplace_back();
      state = kNone;
    } else if (line == "VARIABLES =") {
      state = kNames;
    } else if (line.rfind("ZONE", 0) == 0) {
      state = kValues;
    } else if (state == kNames) {
      out.back().names.push_back(line.substr(1, 16));
    } else if (state == kValues) {
      for (std::size_t k = 0; k + 13 <= line.size(); k += 13) out.back().values.push_back(number(line.substr(k, 13)));
    }
  }
  return out;
}

int count(const std::string& text, const std::string& s) {
  int n = 0;
  for (std::size_t k = text.find(s); k != std::string::npos; k = text.find(s, k + 1)) ++n;
  return n;
}

// Option card fields "(A6,I3,1X)".
std::string option(const std::string& name, int value) {
  std::string f = name;
  f.resize(6, ' ');
  std::string v = std::to_string(value);
  return f + std::string(3 - v.size(), ' ') + v + " ";
}

class AnalysisRun : public testsupport::InTempDir {
 protected:
  std::string run(const std::string& inp) {
    testsupport::spit("INP", inp);
    EXPECT_EQ(std::system((kTavinp + " > tavinp.out").c_str()), 0);
    EXPECT_EQ(std::system((kTavrun + " > tavrun.out").c_str()), 0);
    return testsupport::slurp("tavrun.out");
  }
};

// H2O2 -> 2 OH at 1000 1/s in nitrogen, a uniform slab at a fixed 800 K: the chemical Jacobian of
// (h, p, phi_H2O2, phi_OH, phi_N2) has the eigenvalues 0, 0, 0, 0 and -1000 1/s.
std::string decay_input(int analyse) {
  return "OPTIONS\n" + option("Store", 1) + option("Analys", analyse) + option("T_uni", 1) +
         "\nEND\nGAS PHASE SPECIES\nH2O2     OH       N2       \nEND\n"
         "Left boundary\nP               1.0\nT             800.0\nH2O2           0.05\nN2             0.95\nEND\n"
         "Right boundary\nP               1.0\nT             800.0\nH2O2           0.05\nN2             0.95\nEND\n"
         "Conditions\nGE           0.\nNG          11.\nRI           0.\nRO       1.0E-2\nTE      -2.0E-4\n"
         "NT           3.\nSTEP     1.0E-7\nEND\n";
}

TEST_F(AnalysisRun, FirstOrderDecayShowsItsEigenvalueInEveryRecord) {
  for (const char* f : {"MOLNEW", "THERMO"}) fs::copy_file(kData / f, dir() / f);
  testsupport::spit("MEC",
                    "MECHANISM  first-order decay\n"
                    "H2O2    >OH      +OH                          1.000E+03    0.0       0.0\nEND\nCOLL\nEND\n");
  constexpr int n = 5, nel = 3;
  struct Case {
    int analyse, columns;
    const char* real;  // format of the names of the real parts
  };
  const Case cases[] = {
      {1, 9 * n + nel + 3, "lambda_real%5d"},  {2, 10 * n + nel + 4, "lambda_real%5d"},
      {3, 10 * n + nel + 4, "lambda_real%5d"}, {4, 11 * n + nel + 11, "lambda_real%5d"},
      {5, 8 * n + nel + 5, "lamda_real_%5d"},
  };
  for (const Case& c : cases) {
    const std::string listing = run(decay_input(c.analyse));
    ASSERT_NE(listing.find("CONGRATULATIONS: NORMAL END"), std::string::npos) << c.analyse;
    const int profiles = count(listing, "OUTPUT OF DATA FOR THE ANALYSIS OF THE REACTION");
    ASSERT_GE(profiles, 2);
    const auto recs = records("fort.97");
    // Nine interior points of every analysed profile, each with the columns of its mode.
    ASSERT_EQ(recs.size(), static_cast<std::size_t>(9 * profiles)) << c.analyse;
    for (const Record& r : recs) {
      ASSERT_EQ(r.names.size(), static_cast<std::size_t>(c.columns)) << c.analyse;
      ASSERT_EQ(r.values.size(), r.names.size());
      for (int k = 1; k <= n; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, c.real, k);
        const double lambda = r.at(name);
        if (k < n) {
          EXPECT_LT(std::fabs(lambda), 1e-6) << c.analyse << " " << name;
        } else {
          // Forward differences from the zero OH content (increment 1e-12) leave 1e-3 of noise.
          EXPECT_NEAR(lambda, -1000.0, 1.0) << c.analyse;
        }
      }
    }
    if (c.analyse == 1 || c.analyse == 5) {
      EXPECT_EQ(count(listing, " lambda 5  -1.00E+03   0.00E+00i"), 9 * profiles);
    }
    if (c.analyse == 5) {
      // One line per analysed point on unit 211: phi of H2O2 and the scalar dissipation.
      const std::string summary = testsupport::slurp("fort.211");
      EXPECT_EQ(count(summary, "\n"), 9 * profiles);
      EXPECT_EQ(summary.substr(0, 34), " 1.76594454E+00   0.00000000E+00  ");
    }
    fs::remove("fort.97");
  }
}

// A second solver run in the folder of the finished run says that the run has ended and leaves its
// files. The run file as profiles alone (no state of the run) restarts at the end time and ends at
// once: every stored profile is still there and analysed again, the last one first rewritten from
// its state.
TEST_F(AnalysisRun, RerunAtTheEndTimeAnalysesEveryStoredProfile) {
  for (const char* f : {"MOLNEW", "THERMO"}) fs::copy_file(kData / f, dir() / f);
  testsupport::spit("MEC",
                    "MECHANISM  first-order decay\n"
                    "H2O2    >OH      +OH                          1.000E+03    0.0       0.0\nEND\nCOLL\nEND\n");
  const std::string first = run(decay_input(1));
  ASSERT_NE(first.find("CONGRATULATIONS: NORMAL END"), std::string::npos);
  const int profiles = count(first, "OUTPUT OF DATA FOR THE ANALYSIS OF THE REACTION");
  ASSERT_GE(profiles, 3);
  const int blocks = count(testsupport::slurp("fort.3"), ">DATA");
  fs::remove("fort.97");

  const std::string stored = testsupport::slurp("fort.3");
  EXPECT_EQ(std::system((kTavrun + " > ended.out").c_str()), 0);
  EXPECT_NE(testsupport::slurp("ended.out").find("THE RUN IN THIS FOLDER HAS ENDED"), std::string::npos);
  EXPECT_EQ(testsupport::slurp("fort.3"), stored);
  EXPECT_FALSE(fs::exists("fort.97"));

  testsupport::spit("fort.3", runtest::profiles_only(stored));
  fs::remove("fort.30");
  EXPECT_EQ(std::system((kTavrun + " > again.out").c_str()), 0);
  const std::string again = testsupport::slurp("again.out");
  ASSERT_NE(again.find("CONGRATULATIONS: NORMAL END"), std::string::npos);
  EXPECT_EQ(again.find("NO INITIAL PROFILE AVAILABLE"), std::string::npos);
  // The first run analysed its blocks before its last output stored one more.
  EXPECT_EQ(blocks, profiles + 1);
  EXPECT_EQ(count(again, "OUTPUT OF DATA FOR THE ANALYSIS OF THE REACTION"), blocks);
  EXPECT_EQ(records("fort.97").size(), static_cast<std::size_t>(9 * blocks));
  // The stored blocks survive; the last output of the second run follows them.
  EXPECT_EQ(count(testsupport::slurp("fort.3"), ">DATA"), blocks + 1);
}

TEST_F(AnalysisRun, HydrogenAirFlameEnergyTermsAndTimeScales) {
  for (const char* f : {"MEC", "MOLNEW", "THERMO"}) fs::copy_file(kExample / f, dir() / f);
  std::string inp = testsupport::slurp(kExample / "INP");
  inp = std::regex_replace(inp, std::regex("Convec  1 "), "");  // the upwind terms, which start at 41 points
  inp = std::regex_replace(inp, std::regex("\nStore   1 "),
                           std::string("\n") + option("Store", 1) + option("Analys", 1) + option("Mech.A", 1));
  inp = std::regex_replace(inp, std::regex("\nNG +[^\n]*"), "\nNG          41.");
  inp = std::regex_replace(inp, std::regex("\nTE +[^\n]*"), "\nTE      -1.0E-3");
  inp = std::regex_replace(inp, std::regex("\nNT +[^\n]*"), "\nNT           3.");
  const std::string listing = run(inp);
  ASSERT_NE(listing.find("CONGRATULATIONS: NORMAL END"), std::string::npos) << testsupport::tail(listing, 2000);

  // The energy-term analysis at both outputs of the time loop; at the last one the flame has a
  // single front facing the unburnt gas that enters at the inner boundary: conduction heats it
  // ahead of the heat release and cools the reaction zone behind it.
  EXPECT_EQ(count(listing, "VALUES OF DIFFERENT TERMS IN THE ENERGY CONSERVATION EQUATION"), 2);
  EXPECT_EQ(count(testsupport::slurp("fort.77"), ">DATA"), 2);
  const std::size_t last = listing.rfind("EXTREME VALUES OF THE TERMS IN THE ENERGY CONSERVATION EQUATION");
  ASSERT_NE(last, std::string::npos);
  // "   NAME             |  value AT  r MM |  value AT  r MM | ": the positions of minimum and maximum.
  auto where = [&](const std::string& term) {
    std::smatch m;
    const std::string tail = listing.substr(listing.find(term, last));
    EXPECT_TRUE(std::regex_search(tail, m, std::regex(R"(\|\s*\S+ AT\s+(\S+) MM \|\s*\S+ AT\s+(\S+) MM)")));
    return std::make_pair(std::stod(m[1]), std::stod(m[2]));
  };
  const auto production = where("PRODUCTION       |"), conduction = where("HEAT CONDUCTION  |");
  EXPECT_LT(conduction.second, production.second);
  EXPECT_LT(production.second, conduction.first);

  // The time scales of every stored profile: one record per interior point with the conserved
  // modes (enthalpy, pressure and the four elements) at zero and the chemistry's at negative
  // real parts.
  const int profiles = count(listing, "OUTPUT OF DATA FOR THE ANALYSIS OF THE REACTION");
  EXPECT_GE(profiles, 3);
  const auto recs = records("fort.97");
  ASSERT_GE(recs.size(), static_cast<std::size_t>(profiles * 39));
  double tmax = 0.0;
  const Record* hottest = nullptr;
  for (const Record& r : recs) {
    ASSERT_EQ(r.names.size(), static_cast<std::size_t>(9 * 12 + 4 + 3));
    if (r.at(" T(K)           ") > tmax) {
      tmax = r.at(" T(K)           ");
      hottest = &r;
    }
  }
  ASSERT_NE(hottest, nullptr);
  EXPECT_GT(tmax, 2000.0);
  int conserved = 0;
  for (int k = 1; k <= 12; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "lambda_real%5d", k);
    const double lambda = hottest->at(name);
    if (std::fabs(lambda) < 1.0)
      ++conserved;
    else
      EXPECT_LT(lambda, 0.0) << name;
  }
  EXPECT_EQ(conserved, 6);
}

}  // namespace

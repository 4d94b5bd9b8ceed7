// The shipped catalogue against the real programs: every menu entry of every option reaches the
// preprocessor's option vector with the catalogue's number, and projects of every flow
// configuration, made through the project, run tavinp and tavrun to their normal end (or are
// refused before any program starts) and load their results and profiles back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "model/translation.h"
#include "physchem/runfile.hpp"
#include "schemesupport.h"

namespace {

const int kWaitMs = 120000;  // a limit for waiting, not a measured time

using Values = std::vector<std::pair<QString, QString>>;

// A project as a user would build it: species, option nodes and input texts.
struct Build {
  QString example;  // folder of examples/ with MEC, MOLNEW, THERMO (and THERMLIQ)
  QStringList species;
  Values options, left, right, conditions;
  QString extraText;  // blocks the user types into the keyword text (surface species, PART ...)
  QString mechanism = {};  // folder of examples/ whose MEC is taken instead of the example's
};

QString exampleFile(const QString& example, const char* file) {
  return QDir(QStringLiteral(TAVLEN_EXAMPLES_DIR)).filePath(example + QLatin1Char('/') + file);
}

class CatalogueRuns : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    if (!QFileInfo(QStringLiteral(TAVINP_PATH)).isExecutable() ||
        !QFileInfo(QStringLiteral(TAVRUN_PATH)).isExecutable())
      GTEST_SKIP() << "the programs are not built in this tree";
    ASSERT_TRUE(project->setPath(QDir::currentPath(), false));
    project->clearExecutors();
    ASSERT_EQ(project->addExecutor("TavInp", TAVINP_PATH, "ABNORMAL END", ""), 0);
    ASSERT_EQ(project->addExecutor("TavRun", TAVRUN_PATH, "ABNORMAL END", "CONGRATULATIONS: NORMAL END"), 1);
  }

  // Makes the project of `b`; false when a name is not in the catalogue.
  void make(const Build& b) {
    Scheme s(&o);
    for (const QString& sp : b.species) ASSERT_TRUE(s.addSpecies(sp)) << sp.toStdString();
    const auto group = [&](const char* name, const Values& values, const char* prefix) {
      SchemeNode* g = s.addGroup(name, nullptr, nullptr, true);
      for (const auto& [key, value] : values) {
        OOption* option = s.getOption(QString::fromLatin1(prefix) + key);
        ASSERT_NE(option, nullptr) << key.toStdString();
        s.addOption(option, g, nullptr, true)->value = value;
      }
    };
    group("Options", b.options, "");
    group("Left", b.left, "BCL_");
    group("Right", b.right, "BCR_");
    group("Conditions", b.conditions, "");
    const auto text = [&](const char* file) {
      return QString::fromUtf8(readAll(exampleFile(b.example, file)));
    };
    s.setExtra("MECHANISM", QString::fromUtf8(readAll(
                                exampleFile(b.mechanism.isEmpty() ? b.example : b.mechanism, "MEC"))));
    s.setExtra("MOL_DATA", text("MOLNEW"));
    s.setExtra("THERM_DATA", text("THERMO"));
    project->newProject(&s);
    if (!b.extraText.isEmpty()) project->pointerToExtra("CUSTOM_INP")->append(b.extraText);
    // The liquid data base must lie in the working folder; the front end never writes it.
    if (QFileInfo::exists(exampleFile(b.example, "THERMLIQ"))) {
      QFile::remove("THERMLIQ");
      ASSERT_TRUE(QFile::copy(exampleFile(b.example, "THERMLIQ"), "THERMLIQ"));
    }
  }

  // Starts a run and waits for its end; false when no program was started.
  bool run() {
    SignalLog sig(project);
    failures = 0;
    QObject ctx;
    QObject::connect(project, &Project::simulationFailure, &ctx, [this] { ++failures; });
    project->start();
    if (sig.count("simulationStarted") == 0) return false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return sig.count("simulationFinished") > 0; }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return project->status == Project::Finished; }, kWaitMs));
    return true;
  }

  // The tail of a program's output, for failure messages.
  std::string tail(int program) const {
    return project->executors.value(program).output.right(1500).toStdString();
  }

  int failures = 0;
};

// The option vector as the preprocessor lists it after the option block ("   Options : ", then
// the options set, five to a line of 13 columns each: the table's name and the value). A refused
// run writes no run file, so the listing is what tells the vector.
std::map<int, int> listedOptions(const QByteArray& listing) {
  std::map<int, int> words;
  const QList<QByteArray> lines = listing.split('\n');
  int at = lines.indexOf("   Options : ");
  if (at < 0) return words;
  for (int i = at + 1; i < lines.size() && lines.at(i).startsWith("             "); ++i)
    for (int k = 13; k + 13 <= lines.at(i).size() + 2; k += 13) {
      const QByteArray name = lines.at(i).mid(k, 8);
      for (const pub::OptionValues& v : pub::option_values())
        if (name == QByteArray(v.name)) words[v.word] = lines.at(i).mid(k + 8, 3).trimmed().toInt();
    }
  return words;
}

// Every menu entry of every option of the catalogue reaches the option vector with the number the
// catalogue gives it. The options go together into each preprocessor run, the k-th run taking
// the k-th entry of each option.
TEST_F(CatalogueRuns, EveryMenuEntryReachesTheOptionVector) {
  // Position in the preprocessor's option table, and catalogue values whose vector value is not
  // their number.
  const std::map<QString, int> position = {
      {"REDUCED", 10}, {"REVSIM", 34}, {"REGRID", 13}, {"T_UNI", 4},    {"T_IN", 23},
      {"T_OUT", 24},   {"W_IN", 25},   {"W_OUT", 26},  {"V_IN", 41},    {"V_OUT", 42},
      {"G_IN", 43},    {"G_OUT", 44},  {"J_IN", 45},   {"J_OUT", 46},   {"ENERGY", 3},
      {"INNERB", 5},   {"PROFIL", 8},  {"PCON", 1},    {"SOURCE", 9},   {"EQUI", 14},
      {"CYCLIC", 29},  {"INFINITE", 11}, {"FIX", 27},  {"IMPULS", 2},   {"FUSO", 12},
      {"REFI", 52},    {"ANALYSE", 39}, {"STOM", 6},   {"STORE", 15},   {"EXTRA", 20},
      {"SOLID", 50},   {"CONVEC", 53},   {"GRIDKEEP", 54}, {"ERREST", 55},
      {"OUTMAX", 56},   {"DENSEOUT", 57}, {"OUTPUT", 16}};
  const std::map<std::pair<QString, QString>, int> special = {
      {{"EQUI", "0"}, 1},        // "enabled"
      {{"INFINITE", "-1"}, 1}};  // "enabled"
  const QString on = translator.translate("ON"), off = translator.translate("OFF");

  // The entries of each option, "off" left out.
  std::map<QString, QStringList> entries;
  int runs = 0, options = 0;
  for (const OGroup& g : o.groups) {
    for (const OOption& opt : g.options) {
      if (opt.configType != OOption::Option) continue;
      ++options;
      if (opt.name == "TPRO") continue;  // refused, see RefusedBeforeAnyProgramStarts
      ASSERT_TRUE(position.count(opt.name)) << opt.name.toStdString();
      for (const OValue& v : opt.values)
        if (v.value != off) entries[opt.name] << v.value;
      runs = std::max(runs, int(entries[opt.name].size()));
    }
  }
  EXPECT_EQ(options, 38);
  int checked = 0;
  for (int k = 0; k < runs; ++k) {
    Build b{"h2-air-flame", {"H2", "O2", "N2"}, {}, {{"T", "300."}, {"H2", "1."}}, {}, {}, {}};
    std::vector<std::pair<QString, int>> expected;
    for (const auto& [name, values] : entries) {
      if (k >= values.size()) continue;
      const QString& v = values.at(k);
      b.options.push_back({name, v});
      int want = 0;
      if (special.count({name, v.trimmed()}))
        want = special.at({name, v.trimmed()});
      else if (v == on)
        want = 1;
      else
        want = v.trimmed().toInt();
      expected.push_back({name, want});
    }
    make(b);
    QDir().mkpath(QString("vector%1").arg(k));
    const QString dir = QString("vector%1/").arg(k);
    for (const char* f : {"MEC", "MOLNEW", "THERMO"})
      ASSERT_TRUE(QFile::copy(exampleFile("h2-air-flame", f), dir + f));
    ASSERT_TRUE(writeAll(dir + "INP", project->getExtra("CUSTOM_INP")->text.toLocal8Bit()));
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(TAVINP_PATH, QStringList());
    ASSERT_TRUE(p.waitForFinished(kWaitMs));
    const QByteArray listing = p.readAllStandardOutput();
    EXPECT_FALSE(listing.contains("is incorrect")) << listing.toStdString();
    const std::map<int, int> vector = listedOptions(listing);
    ASSERT_FALSE(vector.empty()) << listing.toStdString();
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const QString& name = expected[i].first;
      const auto found = vector.find(position.at(name));
      EXPECT_EQ(found == vector.end() ? 0 : found->second, expected[i].second)
          << name.toStdString() << " = \"" << b.options[i].second.toStdString() << "\"";
      ++checked;
    }
  }
  EXPECT_GT(checked, 80);
}

// The hydrogen/air example's species and states.
const QStringList kH2Species = {"H2", "O2", "H2O", "H", "O", "OH", "HO2", "H2O2", "AR", "N2"};
const Values kUnburnt = {{"P", "1.0"}, {"T", "298.0"}, {"H2", "2.0"}, {"O2", "1.0"}, {"N2", "3.76"}};
const Values kBurnt = {{"P", "1.0"},       {"T", "2386.6"},     {"H2", "0.014514"}, {"O2", "0.005591"},
                       {"H2O", "0.324459"}, {"H", "0.001799"},   {"O", "0.000603"},  {"OH", "0.007254"},
                       {"N2", "0.645780"}};
const Values kAir = {{"P", "1.0"}, {"T", "300.0"}, {"O2", "0.21"}, {"N2", "0.79"}};

Values with(Values a, const Values& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct RunCase {
  const char* name;
  Build build;
  bool refused = false;
};

// The number of profile blocks in a run file text.
int blockCount(const QString& text) { return text.count(QStringLiteral(">DATA")); }

// The times of the profile blocks of a run file text, in order.
QVector<double> blockTimes(const QString& text) {
  QVector<double> times;
  for (qsizetype at = text.indexOf(">DATA"); at >= 0; at = text.indexOf(">DATA", at + 1)) {
    const qsizetype line = text.indexOf("> TIME (S)", at);
    if (line < 0) break;
    times << text.mid(line + 10, text.indexOf('\n', line) - line - 10).simplified().section(' ', 1, 1).toDouble();
  }
  return times;
}

// Block n of the run file is output step n of the result table: the same time.
void expectPairing(Project* project) {
  const QVector<double> times = blockTimes(project->getExtra("COMPUT_DATA")->text);
  const int t = project->getTimeFieldIdx();
  ASSERT_GE(t, 0);
  const auto& steps = project->outData.at(t).steps;
  ASSERT_EQ(times.size(), steps.size());
  for (int n = 0; n < steps.size(); ++n) {
    ASSERT_FALSE(steps.at(n).isEmpty());
    EXPECT_NEAR(steps.at(n).first(), times.at(n), 1e-6 * std::fabs(times.at(n)) + 1e-30) << "step " << n;
  }
}

class ConfigurationRuns : public CatalogueRuns {
 protected:
  // Runs case `c` and checks what it leaves in the project.
  void check(const RunCase& c) {
    SCOPED_TRACE(c.name);
    make(c.build);
    QFile::remove("fort.3");
    if (c.refused) {
      MessageCapture quiet;
      EXPECT_FALSE(run());
      EXPECT_EQ(failures, 1);
      EXPECT_FALSE(QFile::exists("fort.3"));
      EXPECT_TRUE(project->refusal.startsWith("The run was not started")) << project->refusal.toStdString();
      return;
    }
    ASSERT_TRUE(run());
    const QString& listing = project->executors.at(1).output;
    EXPECT_TRUE(listing.contains("CONGRATULATIONS: NORMAL END")) << tail(0) << "\n" << tail(1);
    EXPECT_TRUE(project->wasSimulationSuccessful());
    ASSERT_FALSE(project->outData.isEmpty());
    const int steps = project->outData.first().steps.size();
    EXPECT_GE(steps, 2);
    EXPECT_GE(project->getTimeFieldIdx(), 0);
    EXPECT_GE(project->getRFieldIdx(), 0);
    EXPECT_EQ(blockCount(project->getExtra("COMPUT_DATA")->text), steps);
    expectPairing(project);
    // The last output as a stored profile starts a second run, whose blocks again pair with its
    // steps.
    ASSERT_EQ(project->addProfile("last", steps - 1), 0);
    EXPECT_FALSE(project->getProfile(0)->block.isEmpty());
    ASSERT_TRUE(project->selectProfile(0));
    ASSERT_TRUE(run());
    const QString& again = project->executors.at(1).output;
    EXPECT_TRUE(again.contains("CONGRATULATIONS: NORMAL END")) << tail(1);
    EXPECT_FALSE(again.contains("NO INITIAL PROFILE AVAILABLE"));
    ASSERT_FALSE(project->outData.isEmpty());
    EXPECT_EQ(blockCount(project->getExtra("COMPUT_DATA")->text), project->outData.first().steps.size());
    expectPairing(project);
    project->removeProfile(0);
}
};

// Each flow configuration and boundary choice of the catalogue, made through the project, runs a
// short case to the solver's normal end, or is refused before any program starts; the result
// table and profiles load into the project, and block n of the run file is output step n, also
// after a restart from a stored profile.
TEST_F(ConfigurationRuns, EveryConfigurationRunsToItsNormalEnd) {
  const Values shortRun = {{"NG", "21"}, {"RI", "0"}, {"TE", "2.0E-6"}, {"NT", "2"}, {"STEP", "1.0E-8"}};
  const Values flame = with({{"GE", "0."}, {"RO", "4.0E-2"}, {"AMPL", "0."}, {"SIGM", "2.0E-3"},
                             {"RMAX", "1.0E-2"}, {"WFT", "1."}, {"WFR", "0.3"}},
                            with(shortRun, {}));
  // The flame's steep start profile needs the points and a larger first step; the burner flame
  // even more points.
  const auto changed = [](Values v, const Values& to) {
    for (auto& [k, x] : v)
      for (const auto& [kt, xt] : to)
        if (k == kt) x = xt;
    return v;
  };
  const Values flame41 = changed(flame, {{"NG", "41"}, {"STEP", "1.0E-7"}});
  const Values flame140 = changed(flame, {{"NG", "140"}, {"STEP", "1.0E-7"}});
  const Values box = with(shortRun, {{"RO", "1.0E-2"}});
  const Values source = {{"SE", "1.0E-3"}, {"ST", "1.0E-4"}, {"SW", "1.0E-3"}};
  const Values flameOptions = {{"IMPULS", "-1"}, {"PROFIL", "1"}, {"PCON", "1"}, {"EXTRA", "1"},
                               {"T_IN", "1"},    {"STORE", "1"}};
  // The droplet burns in the hydrogen mechanism here, the shortest one.
  const QStringList methanol = QStringList({"CH3OH"}) + kH2Species;
  const RunCase cases[] = {
      {"free flame",
       {"h2-air-flame", kH2Species, with(flameOptions, {{"FIX", "-1"}, {"REGRID", "1"}}),
        with(kUnburnt, {{"v", "1.9"}}), kBurnt, flame41, {}}},
      {"burner-stabilised flame",
       {"h2-air-flame", kH2Species, flameOptions, with(kUnburnt, {{"v", "1.9"}}), kBurnt, flame140, {}}},
      {"counterflow",
       {"h2-air-flame", kH2Species,
        {{"IMPULS", "-2"}, {"INNERB", "on"}, {"V_IN", "1"}, {"J_OUT", "1"}, {"G_IN", "1"}, {"PCON", "1"},
         {"EXTRA", "1"}, {"STORE", "1"}},
        with(kUnburnt, {{"v", "0.5"}}), kAir, with(box, {{"GE", "0."}}), {}}},
      {"counterflow against a rotating plate",
       {"h2-air-flame", kH2Species,
        {{"IMPULS", "-3"}, {"INNERB", "on"}, {"V_IN", "1"}, {"V_OUT", "1"}, {"PCON", "1"}, {"EXTRA", "1"},
         {"STORE", "1"}},
        with(kUnburnt, {{"v", "0.5"}}), with(kAir, {{"v", "-0.5"}}), with(box, {{"GE", "0."}}), {}}},
      {"ignition by a source, spherical",
       {"h2-air-flame", kH2Species,
        {{"IMPULS", "0"}, {"SOURCE", "3"}, {"PCON", "1"}, {"EXTRA", "1"}, {"STORE", "1"}}, kUnburnt, kUnburnt,
        with(box, with(source, {{"GE", "2.0E00"}})), {}}},
      {"ignition by a source, cylindrical, grid adapted after every step",
       {"h2-air-flame", kH2Species,
        {{"IMPULS", "0"}, {"SOURCE", "3"}, {"PCON", "1"}, {"EXTRA", "1"}, {"STORE", "1"}, {"REGRID", "1"}},
        kUnburnt, kUnburnt,
        with(box, with(source, {{"GE", "1.0E00"}})), {}}},
      {"shock, explicit",
       {"h2-air-flame", kH2Species, {{"IMPULS", "1"}, {"PCON", "1"}, {"EXTRA", "1"}, {"STORE", "1"}}, kUnburnt,
        kUnburnt, with(box, {{"GE", "0."}}), {}}},
      {"shock, compressible",
       {"h2-air-flame", kH2Species, {{"IMPULS", "2"}, {"EXTRA", "1"}, {"STORE", "1"}}, kUnburnt, kUnburnt,
        with(box, {{"GE", "0."}}), {}}},
      {"pipe flow",
       {"h2-air-flame", kH2Species, {{"IMPULS", "-4"}, {"PCON", "0"}, {"EXTRA", "1"}, {"STORE", "1"}}, kUnburnt,
        kUnburnt, with(box, {{"GE", "0."}}), {}}},
      {"solid particles with surface conditions",
       {"h2-air-flame", kH2Species, with(flameOptions, {{"FIX", "-1"}, {"SOLID", "1"}}),
        with(kUnburnt, {{"v", "1.9"}}), kBurnt, with(flame41, {{"TW", "300"}, {"SITE", "2.7E-5"}}), {}}},
      {"droplet",
       {"methanol-droplet", methanol,
        {{"IMPULS", "-5"}, {"INNERB", "on"}, {"T_IN", "4"}, {"T_OUT", "1"}, {"W_OUT", "1"}, {"PCON", "1"},
         {"EXTRA", "1"}, {"STORE", "1"}},
        {{"P", "1.0"}, {"T", "300.0"}, {"CH3OH", "0.18"}, {"O2", "0.17"}, {"N2", "0.65"}}, kAir,
        {{"GE", "2.0E00"}, {"NG", "21"}, {"RI", "2.5E-4"}, {"RO", "2.0E-2"}, {"TE", "2.0E-6"}, {"NT", "2"},
         {"STEP", "1.0E-7"}, {"SE", "8.0E-3"}, {"SW", "1.0E-3"}, {"ST", "3.0E-3"}, {"SIGM", "1."},
         {"RMAX", "2.0E-2"}, {"WFT", "1."}, {"WFR", "0.3"}},
        "PART\nNRGP      5\nPASPECIES\nCH3OH    \nEND\nPARi\nCH3OH     1.\nEND\n", "h2-air-flame"}},
      {"wall energy balance on both sides",
       {"h2-air-flame", kH2Species,
        {{"SOURCE", "3"}, {"PCON", "1"}, {"EXTRA", "1"}, {"STORE", "1"}, {"SOLID", "1"}, {"T_IN", "4"},
         {"T_OUT", "4"}},
        kUnburnt, kUnburnt,
        changed(with(box, with(source, {{"GE", "1.0E00"}, {"TW", "298"}, {"SITE", "2.7E-5"}, {"CWIR", "1.E30"},
                                        {"TRAD", "298"}})),
                {{"RI", "1.0E-3"}}),
        {}}},
      {"sinusoidal pressure",
       {"h2-air-flame", kH2Species, {{"SOURCE", "3"}, {"PCON", "3"}, {"EXTRA", "1"}, {"STORE", "1"}}, kUnburnt,
        kUnburnt, with(box, with(source, {{"GE", "2.0E00"}, {"SOGR", "-1.0E-4"}, {"VPLU", "1.0E3"}})), {}}},
      // Refused before any program starts.
      {"surface reactions",
       {"h2-pt-wall", kH2Species,
        {{"PCON", "1"}, {"EXTRA", "1"}, {"T_IN", "1"}, {"W_IN", "3"}, {"T_OUT", "1"}, {"W_OUT", "1"}},
        {{"P", "1.0"}, {"T", "700.0"}, {"H2", "0.02"}, {"O2", "0.2058"}, {"N2", "0.7742"}},
        {{"P", "1.0"}, {"T", "300.0"}, {"H2", "0.02"}, {"O2", "0.2058"}, {"N2", "0.7742"}},
        with(box, {{"GE", "0."}, {"TW", "700"}, {"SITE", "2.7E-5"}}),
        "Surface species\nPT(S)    H(S)     O(S)     OH(S)    H2O(S)   \nEND\n"},
       true},
      {"pipe flow open at its end",
       {"h2-air-flame", kH2Species, {{"IMPULS", "-4"}, {"PCON", "1"}, {"EXTRA", "1"}}, kUnburnt, kUnburnt,
        with(box, {{"GE", "0."}}), {}},
       true},
      {"wall energy balance without surface conditions",
       {"h2-air-flame", kH2Species, {{"SOURCE", "3"}, {"PCON", "1"}, {"EXTRA", "1"}, {"T_OUT", "4"}}, kUnburnt,
        kUnburnt, with(box, with(source, {{"GE", "2.0E00"}})), {}},
       true},
      {"infinite volume without the momentum equation",
       {"h2-air-flame", kH2Species,
        {{"IMPULS", "0"}, {"SOURCE", "3"}, {"PCON", "1"}, {"EXTRA", "1"}, {"INFINITE", "-1"}}, kUnburnt, kUnburnt,
        with(box, with(source, {{"GE", "0."}})), {}},
       true},
      {"cyclic ends without the momentum equation",
       {"h2-air-flame", kH2Species,
        {{"IMPULS", "0"}, {"SOURCE", "3"}, {"PCON", "1"}, {"EXTRA", "1"}, {"CYCLIC", "on"}}, kUnburnt, kUnburnt,
        with(box, with(source, {{"GE", "0."}})), {}},
       true},
      {"reduced chemistry",
       {"h2-air-flame", kH2Species, with(flameOptions, {{"REDUCED", "2"}}), with(kUnburnt, {{"v", "1.9"}}),
        kBurnt, flame41, {}},
       true},
  };
  for (const RunCase& c : cases) check(c);
}

// The counterflow with the velocity given on both sides: J is the eigenvalue that lets the flow
// meet both velocities (it stopped at its start while J had no equation of its own).
TEST_F(ConfigurationRuns, CounterflowRunsToItsNormalEnd) {
  const Values box = {{"GE", "0."}, {"NG", "21"}, {"RI", "0"}, {"RO", "1.0E-2"},
                      {"TE", "2.0E-6"}, {"NT", "2"}, {"STEP", "1.0E-8"}};
  check({"counterflow",
         {"h2-air-flame", kH2Species,
          {{"IMPULS", "-2"}, {"INNERB", "on"}, {"V_IN", "1"}, {"V_OUT", "1"}, {"PCON", "1"}, {"EXTRA", "1"},
           {"STORE", "1"}},
          with(kUnburnt, {{"v", "0.5"}}), with(kAir, {{"v", "-0.5"}}), box, {}}});
}

}  // namespace

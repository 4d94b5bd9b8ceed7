// The result table read after a run (the final read), look-ups on it, exports, the raw import,
// and the start of a run that is not ready.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <initializer_list>

#include "schemesupport.h"

namespace {

QByteArray heading(const QStringList& names) {
  QByteArray h;
  for (const QString& n : names) h += QString("  " + n).leftJustified(17).toUtf8();
  return h + "\n";
}

QByteArray row(std::initializer_list<double> values) {
  QByteArray r;
  for (double v : values) r += QString(" %1").arg(v, 16, 'E', 9).toUtf8();
  return r + "\n";
}

class ResultTable : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    ASSERT_TRUE(project->setPath(QDir::currentPath(), false));
  }
  // Imports a table (and a run file) from the working folder.
  bool import(const QByteArray& table, const QByteArray& run = "run file\n") {
    EXPECT_TRUE(writeAll("fort.87", table));
    EXPECT_TRUE(writeAll("fort.3", run));
    return project->importRaw();
  }
  QStringList names() {
    QStringList n;
    for (const OutData& c : project->outData) n << c.name;
    return n;
  }
  // Steps of a column as text: "0 0.5 1 | 0 0.6 1".
  QString steps(int column) {
    QStringList parts;
    for (const StepValues& s : project->outData.at(column).steps) {
      QStringList v;
      for (float f : s) v << QString::number(f);
      parts << v.join(' ');
    }
    return parts.join(" | ");
  }
  // Sets the value of a catalogue option in a one-group tree.
  void setOption(const QString& name, const QString& value) {
    if (project->nodes.isEmpty()) project->addGroup("G", nullptr, nullptr, true);
    SchemeNode* n = project->addOption(o.getOption(name), project->nodes.first(), nullptr, true);
    ASSERT_NE(n, nullptr);
    n->value = value;
  }
};

TEST_F(ResultTable, Headings) {
  struct Case {
    const char* name;
    QByteArray table;
    const char* columns;
  } cases[] = {
      {"two cells", "     Time (s)         r(m)       \n", "Time (s)|r(m)"},
      {"no line end", heading({"Time (s)", "r(m)"}).left(34), "Time (s)|r(m)"},
      {"a cut last cell is no column", heading({"Time (s)", "r(m)"}).left(33), "Time (s)"},
      {"17N + 16 bytes", heading({"Time (s)", "r(m)", "T(K)"}).left(17 * 3) + QByteArray(15, ' ') + "\n",
       "Time (s)|r(m)|T(K)"},
      {"cut at NUL", QByteArray("  Time (s)\0junk  ", 17) + "      r(m)       \n", "Time (s)|r(m)"},
      {"short", "  Time (s)\n", ""},
  };
  for (const Case& c : cases) {
    MessageCapture quiet;
    EXPECT_TRUE(import(c.table)) << c.name;
    EXPECT_EQ(names().join('|'), c.columns) << c.name;
    for (const OutData& col : project->outData) EXPECT_TRUE(col.steps.isEmpty()) << c.name;
  }
}

TEST_F(ResultTable, StepsStartWhereTheCoordinateDrops) {
  struct Case {
    const char* name;
    std::initializer_list<double> r;
    const char* steps;
  } cases[] = {
      {"two outputs", {0.0, 0.5, 1.0, 0.0, 0.6, 1.0}, "0 0.5 1 | 0 0.6 1"},
      {"equal values stay", {0.0, 0.5, 0.5, 1.0}, "0 0.5 0.5 1"},
      {"never decreasing", {0.0, 0.1, 0.2, 0.3, 0.4}, "0 0.1 0.2 0.3 0.4"},
      {"three outputs", {0.0, 1.0, 0.5, 0.9, 0.2}, "0 1 | 0.5 0.9 | 0.2"},
  };
  for (const Case& c : cases) {
    QByteArray table = heading({"Time (s)", "r(m)", "T(K)"});
    double t = 0.0;
    for (double r : c.r) table += row({t += 1e-3, r, 300.0 + r});
    MessageCapture quiet;
    ASSERT_TRUE(import(table)) << c.name;
    EXPECT_EQ(steps(1), c.steps) << c.name;
    // Every column has the same steps.
    ASSERT_EQ(project->outData.at(0).steps.size(), project->outData.at(1).steps.size());
    for (int s = 0; s < project->outData.at(0).steps.size(); ++s)
      EXPECT_EQ(project->outData.at(0).steps.at(s).size(), project->outData.at(2).steps.at(s).size());
  }
}

// A table as wide as the solver writes one (200 species, 4 elements: 412 columns, records of 7,004
// characters) reads whole, as the narrow ones: every column with its name and its values.
TEST_F(ResultTable, TheWidestTableReadsWhole) {
  QStringList columns = {"Time (s)", "r(m)", "p(Pa)", "rho*v", "T(K)", "rho (kg/m3)", "H (J/kg)", "M (kg/mol)"};
  for (const char* kind : {"w_", "x_"})
    for (int i = 1; i <= 200; ++i) columns << QString("%1S%2").arg(kind).arg(i);
  for (const char* e : {"z_H", "z_O", "z_N", "z_C"}) columns << e;
  QByteArray table = heading(columns);
  ASSERT_EQ(table.size(), 412 * 17 + 1);
  for (double r : {0.0, 0.5, 1.0}) {
    QByteArray line;
    for (int c = 0; c < columns.size(); ++c) line += row({c == 1 ? r : 1.0 + c + r}).chopped(1);
    table += line + "\n";
  }
  MessageCapture quiet;
  ASSERT_TRUE(import(table));
  ASSERT_EQ(names().size(), 412);
  EXPECT_EQ(names().at(207), "w_S200");
  EXPECT_EQ(names().last(), "z_C");
  EXPECT_EQ(steps(1), "0 0.5 1");
  EXPECT_EQ(steps(411), "412 412.5 413");
}

TEST_F(ResultTable, CellsThatAreNoNumbersAndShortRows) {
  QByteArray table = heading({"Time (s)", "r(m)", "T(K)"});
  table += row({1e-3, 0.0, 300.0});
  table += QString(" %1 %2   not a number  \n").arg(1e-3, 16, 'E', 9).arg(0.5, 16, 'E', 9).toUtf8();
  table += row({1e-3, 1.0}).left(34);  // a partial last line, read as it is at the end
  MessageCapture quiet;
  ASSERT_TRUE(import(table));
  EXPECT_EQ(steps(2), "300 0 0");
  EXPECT_EQ(steps(1), "0 0.5 1");
  EXPECT_FLOAT_EQ(project->simTime, 1e-3f);
  EXPECT_EQ(project->status, Project::Finished);
}

TEST_F(ResultTable, TimeColumnLookups) {
  MessageCapture quiet;
  EXPECT_EQ(project->getTimeFieldIdx(), -1);
  ASSERT_TRUE(import(heading({"T(K)", "r(m)", "TIME (S)"}) + row({300, 0, 2e-3}) + row({310, 1, 2.5e-3})));
  EXPECT_EQ(project->getTimeFieldIdx(), -1);  // compared with case
  EXPECT_EQ(project->getRFieldIdx(), 1);
  EXPECT_FLOAT_EQ(project->simTime, 2.5e-3f);  // found without case
  ASSERT_TRUE(import(heading({"Time (s)", "r(m)"}) + row({4e-3, 0})));
  EXPECT_EQ(project->getTimeFieldIdx(), 0);
}

TEST_F(ResultTable, ValuesOfOptions) {
  EXPECT_FLOAT_EQ(project->getMaximalR(), 0.0f);  // no option in the tree
  struct Case {
    const char* value;
    float r;
  } cases[] = {{"1.00E", 1.0f}, {"2.5e-2", 0.025f}, {"", 0.0f}, {"abc", 0.0f}, {" 0.60 ", 0.6f}};
  setOption("RO", "");
  for (const Case& c : cases) {
    project->getNode(2)->value = c.value;
    EXPECT_FLOAT_EQ(project->getMaximalR(), c.r) << c.value;
  }
  setOption("EQUI", "on");
  EXPECT_EQ(project->getValueForOption(" equi "), "on");
  EXPECT_EQ(project->getValueForOption("TE"), "");
  EXPECT_EQ(project->getValueForOption(" "), "");
}

// Progress stays within 0 to 1000 whatever the table holds (a time beyond the end, a restart
// before 0).
TEST_F(ResultTable, ProgressInPerMille) {
  MessageCapture quiet;
  EXPECT_EQ(project->progressPromille(), -1);
  setOption("TE", "5.0E-1");
  project->start();  // not ready: it only takes the duration
  ASSERT_TRUE(import(heading({"Time (s)", "r(m)"}) + row({0.75, 0.0})));
  EXPECT_EQ(project->progressPromille(), 1000);
  ASSERT_TRUE(import(heading({"Time (s)", "r(m)"}) + row({0.2, 0.0})));
  EXPECT_EQ(project->progressPromille(), 400);
  ASSERT_TRUE(import(heading({"Time (s)", "r(m)"}) + row({-0.1, 0.0})));
  EXPECT_EQ(project->progressPromille(), 0);
  project->getNode(2)->value = "";
  project->start();
  EXPECT_EQ(project->progressPromille(), -1);
}

// The end time of a run file, from its record "T0,TEND,NTSTEPS, NMAX" as the preprocessor writes
// it ("('T0,TEND,NTSTEPS, NMAX  ',4(1PE11.4,1X))").
TEST_F(ResultTable, EndTimeOfTheRunFile) {
  const struct {
    const char* text;
    float end;
  } cases[] = {
      {">INPUT\nINNER AND OUTER RADIUS  0.0000E+00 4.0000E-02\n"
       "T0,TEND,NTSTEPS, NMAX   0.0000E+00  4.0000E-03  1.7000E+01  1.0000E+00 \n<\n",
       4.0e-3f},
      {"T0,TEND,NTSTEPS, NMAX  -1.0000E-03  2.5000E+01  1.0000E+00  1.0000E+00 \n", 25.0f},
      {"T0,TEND,NTSTEPS, NMAX   0.0000E+00 \n", 0.0f},              // cut short
      {"T0,TEND,NTSTEPS, NMAX   0.0000E+00 *********** \n", 0.0f},  // no number
      {"T0,TEND,NTSTEPS, NMAX   0.0000E+00 -1.0000E+00 \n", 1.0f},  // runs to its magnitude
      {"T0,TEND,NTSTEPS, NMAX   0.0000E+00  0.0000E+00 \n", 0.0f},  // no time to run to
      {"no such record\n", 0.0f},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(writeAll("run", c.text));
    EXPECT_FLOAT_EQ(Project::runFileEndTime("run"), c.end) << c.text;
  }
  EXPECT_EQ(Project::runFileEndTime("missing"), 0.0f);
}

TEST_F(ResultTable, Exports) {
  MessageCapture log;
  ASSERT_TRUE(import(heading({"Time (s)", "r(m)"}) + row({300, 0.00012}) + row({0.0000123, 1234567}) +
                     row({1, 0}) + row({2, 0.5})));
  ASSERT_TRUE(project->exportOutData("all.tsv"));
  EXPECT_EQ(readAll("all.tsv"),
            "Time (s)\tr(m)\n300\t0.00012\n1.23e-05\t1.23457e+06\n1\t0\n2\t0.5\n");
  // Told of each step written; cancelled after the first, no file is left.
  QVector<QPair<int, int>> told;
  EXPECT_FALSE(project->exportOutData("cancelled.tsv", [&](int done, int all) {
    told.append({done, all});
    return false;
  }));
  EXPECT_EQ(told, (QVector<QPair<int, int>>{{1, 2}}));
  EXPECT_FALSE(QFile::exists("cancelled.tsv"));
  told.clear();
  ASSERT_TRUE(project->exportOutData("told.tsv", [&](int done, int all) {
    told.append({done, all});
    return true;
  }));
  EXPECT_EQ(told, (QVector<QPair<int, int>>{{1, 2}, {2, 2}}));
  EXPECT_EQ(readAll("told.tsv"), readAll("all.tsv"));
  project->testRead();  // the final read again, exported to "test87.txt"
  EXPECT_EQ(readAll("test87.txt"), readAll("all.tsv"));
  ASSERT_TRUE(project->exportStep(1, QDir::current().absoluteFilePath("one.tsv")));
  EXPECT_EQ(readAll("one.tsv"), "Time (s)\tr(m)\n1\t0\n2\t0.5\n");
  EXPECT_FALSE(project->exportStep(2, "x.tsv"));
  EXPECT_FALSE(project->exportStep(-1, "x.tsv"));
  EXPECT_FALSE(project->exportStep(0, ""));
  EXPECT_FALSE(project->exportOutData(""));
  EXPECT_FALSE(project->exportOutData("no/such/folder/x.tsv"));
  EXPECT_FALSE(QFile::exists("x.tsv"));
  EXPECT_EQ(log.warnings(),
            QStringList({"Project::exportStep(). Step index is out of the range.",
                         "Project::exportStep(). Step index is out of the range.",
                         "Project::exportStep(). File name is not specified.",
                         "Project::exportOutData(). File name is not specified.",
                         "Project::exportOutData(). \"Failed to open the file \\\"" +
                             QDir::current().absoluteFilePath("no/such/folder/x.tsv") +
                             "\\\".\""}));

  ASSERT_TRUE(import(heading({}) + ""));
  EXPECT_TRUE(project->outData.isEmpty());
  ASSERT_TRUE(project->exportOutData("empty.tsv"));
  EXPECT_EQ(readAll("empty.tsv"), "\n");
  MessageCapture log2;
  EXPECT_FALSE(project->exportStep(0, "x.tsv"));
  EXPECT_EQ(log2.warnings(), QStringList({"Project::exportStep(). Project is empty."}));
}

TEST_F(ResultTable, RawImport) {
  MessageCapture log;
  // Without a table nothing is read and the status stays.
  EXPECT_FALSE(project->importRaw());
  EXPECT_EQ(log.warnings(), QStringList({" File read failed  \"fort.87\""}));
  EXPECT_EQ(project->status, Project::Empty);
  EXPECT_TRUE(project->outData.isEmpty());

  // The run file's line with a NUL byte keeps what stands before it.
  SignalLog sig(project);
  const QByteArray table = heading({"Time (s)", "r(m)"}) + row({1e-3, 0});
  ASSERT_TRUE(import(table, QByteArray("first\nabc\0def\nlast\n", 19)));
  EXPECT_EQ(project->getExtra("OUTPUT_DATA")->text, QString::fromUtf8(table));
  EXPECT_EQ(project->getExtra("COMPUT_DATA")->text, "first\nabclast\n");
  EXPECT_EQ(project->status, Project::Finished);
  EXPECT_EQ(sig.without({"changed", "extrasChanged"}),
            QStringList({"outDataUpdated", "outDataUpdated", "statusChanged", "simulationFinished"}));

  // A second import reads the table from its first line again.
  ASSERT_TRUE(import(table + row({2e-3, 0})));
  EXPECT_EQ(steps(0), "0.001 0.002");

  // Without a run file the table is taken all the same, and the import reports failure.
  QFile::remove("fort.3");
  EXPECT_FALSE(project->importRaw());
  EXPECT_EQ(project->status, Project::Finished);
  EXPECT_EQ(project->outData.size(), 2);
}

// A table is read a slice at a time: one longer than a slice is read whole, rows across the
// boundary of two slices included, and so is one whose lines are longer than a slice; either is
// kept as the file holds it.
TEST_F(ResultTable, TablesLongerThanOneReadAreReadWhole) {
  QByteArray many = heading({"Time (s)", "r(m)", "T(K)"});
  for (int s = 0; s < 5000; ++s)
    for (int i = 0; i < 5; ++i) many += row({1e-3 * (s + 1), 0.01 * i, 300.0 + i});
  ASSERT_GT(many.size(), 1 << 20);
  ASSERT_TRUE(import(many));
  ASSERT_EQ(project->outData.size(), 3);
  EXPECT_EQ(project->outData.at(0).steps.size(), 5000);
  for (const StepValues& step : project->outData.at(2).steps) ASSERT_EQ(step.toVector(), QVector<float>({300, 301, 302, 303, 304}));
  EXPECT_FLOAT_EQ(project->simTime, 5.0f);
  EXPECT_EQ(project->getExtra("OUTPUT_DATA")->text, QString::fromUtf8(many));
  // The same table stored in a project file, read when it is loaded.
  project->setName("LONG", "a long table");
  ASSERT_TRUE(project->save("long.tavlen"));
  {
    QObject parent2;
    Project again(&o, &parent2);
    ASSERT_TRUE(again.load("long.tavlen"));
    ASSERT_EQ(again.outData.size(), 3);
    EXPECT_EQ(again.outData.at(0).steps.size(), 5000);
    EXPECT_EQ(again.outData.at(2).steps.last().toVector(), QVector<float>({300, 301, 302, 303, 304}));
  }

  QStringList names{"Time (s)", "r(m)"};
  while (names.size() < 40000) names << QString("c%1").arg(names.size());
  QByteArray wide = heading(names);
  for (double r : {0.0, 0.5}) {
    QByteArray line = row({1e-3, r});
    line.chop(1);
    for (int i = 2; i < names.size(); ++i) line += QString(" %1").arg(double(i), 16, 'E', 9).toUtf8();
    wide += line + "\n";
  }
  ASSERT_GT(wide.size(), 1 << 20);
  ASSERT_TRUE(import(wide));
  ASSERT_EQ(project->outData.size(), 40000);
  EXPECT_EQ(steps(1), "0 0.5");
  EXPECT_EQ(steps(39999), "39999 39999");
  EXPECT_EQ(project->getExtra("OUTPUT_DATA")->text, QString::fromUtf8(wide));
}

// A run that cannot start takes nothing away: the shown and stored results, the result table
// and the run file all stay; it says why.
TEST_F(ResultTable, StartOfARunThatIsNotReady) {
  Scheme s(&o);
  project->newProject(&s);
  {
    MessageCapture quiet;
    ASSERT_TRUE(import(heading({"Time (s)", "r(m)"}) + row({1e-3, 0})));
  }
  ASSERT_FALSE(project->outData.isEmpty());
  const QString stored = project->getExtra("OUTPUT_DATA")->text;
  ASSERT_FALSE(stored.isEmpty());
  SignalLog sig(project);
  MessageCapture log;
  project->start();  // the catalogue's programs are missing
  EXPECT_TRUE(QFile::exists("fort.87"));
  EXPECT_TRUE(QFile::exists("fort.3"));
  EXPECT_EQ(project->outData.size(), 2);
  EXPECT_EQ(project->getExtra("OUTPUT_DATA")->text, stored);
  EXPECT_EQ(log.warnings().size(), 1);
  EXPECT_TRUE(log.criticals().isEmpty());
  EXPECT_EQ(sig.names, QStringList({"simulationFailure"}));
  EXPECT_TRUE(project->refusal.startsWith("The run was not started: Project Execution File"))
      << project->refusal.toStdString();
  EXPECT_EQ(project->status, Project::Finished);
}

TEST_F(ResultTable, Readiness) {
  QObject parent2;
  Project p(&o, &parent2);
  ASSERT_TRUE(writeAll("prog", "#!/bin/sh\n"));
  MessageCapture log;
  EXPECT_FALSE(p.isReadyForCalculation(false));
  EXPECT_EQ(p.addExecutor(" One ", "prog", "BAD", ""), 0);
  EXPECT_EQ(p.addExecutor("one", "prog", "WORSE", "GOOD"), 0);  // replaced by name
  EXPECT_EQ(p.addExecutor("Two", "missing", "", ""), -1);
  EXPECT_EQ(p.addExecutor(" ", "prog", "", ""), -1);
  ASSERT_EQ(p.executors.size(), 1);
  EXPECT_EQ(p.executors.at(0).name, "one");
  EXPECT_EQ(p.executors.at(0).failureMarker, "WORSE");
  EXPECT_EQ(p.executors.at(0).successMarker, "GOOD");
  EXPECT_EQ(p.getExecutorOutput(" ONE "), &p.executors[0].output);
  EXPECT_EQ(p.getExecutorOutput("two"), nullptr);
  EXPECT_FALSE(p.isReadyForCalculation(false));
  ASSERT_TRUE(p.setPath("work/sub", true));
  EXPECT_FALSE(p.setPath("other", false));
  EXPECT_FALSE(p.isReadyForCalculation(false));  // an empty keyword text
  p.setExtra("CUSTOM_INP", "OPTIONS\nEND\n");
  EXPECT_TRUE(p.isReadyForCalculation(false));
  QDir().rmdir("work/sub");
  EXPECT_FALSE(p.isReadyForCalculation(false));
  ASSERT_TRUE(p.setPath("work", false));
  QFile::remove("prog");
  EXPECT_FALSE(p.isReadyForCalculation(false));
  EXPECT_FALSE(p.isReadyForCalculation(true));  // quiet
  ASSERT_TRUE(writeAll("prog", "#!/bin/sh\n"));
  p.removeExtra("CUSTOM_INP");
  EXPECT_FALSE(p.isReadyForCalculation(true));  // logged even when quiet
  EXPECT_EQ(log.warnings(),
            QStringList({"\"Project Execution File hasn't been yet specified\"",
                         "\"Project Execution File \\\"missing\\\" doesn't exist or wrong\"",
                         "\"Project Working Folder hasn't been yet specified\"",
                         "\"Configuration file hasn't been yet generated.\"",
                         "\"Project Working Folder \\\"work/sub\\\" doesn't exist\"",
                         "\"Project Execution File \\\"prog\\\" doesn't exist or wrong\""}));
  EXPECT_EQ(log.criticals(), QStringList({"Project::calculate(). Unexpected error: File "
                                          "\"CUSTOM_INP\" has not been found in the project."}));
  // A run that cannot start says why.
  SignalLog sig(&p);
  p.calculate();
  EXPECT_EQ(sig.without({"changed", "extrasChanged"}), QStringList({"simulationFailure"}));
  EXPECT_EQ(p.status, Project::Empty);
  EXPECT_EQ(p.refusal, "The run was not started: Project::calculate(). Unexpected error: File \"CUSTOM_INP\" "
                       "has not been found in the project.");
}

// Texts are written into the working folder under bare file names only.
TEST_F(ResultTable, FileNamesOfTextsMustBeBare) {
  QObject parent2;
  Project p(&o, &parent2);
  ASSERT_TRUE(writeAll("prog", "not a program\n"));
  ASSERT_EQ(p.addExecutor("One", "prog", "", ""), 0);
  ASSERT_TRUE(QDir().mkpath("work"));
  ASSERT_TRUE(p.setPath("work", false));
  p.setExtra("CUSTOM_INP", "OPTIONS\nEND\n");
  for (const char* name : {"../escaped", "/tmp/abs-name", "sub/inner", "..", "."}) {
    SchemeExtra e = *p.getExtra("MECHANISM");
    e.fileName = name;
    ASSERT_TRUE(p.setExtra("MECHANISM", e));
    SignalLog sig(&p);
    MessageCapture log;
    p.calculate();
    EXPECT_FALSE(sig.names.contains("simulationStarted")) << name;
    ASSERT_EQ(log.warnings().size(), 2) << name;
    EXPECT_EQ(log.warnings().first(), QString("Project::_createTxtFile(). Refused to write \"%1\" into the "
                                              "working folder: not a bare file name.")
                                          .arg(name))
        << name;
    EXPECT_EQ(p.refusal, QString("The run was not started: the input file \"%1\" could not be written.")
                             .arg(QDir("work").filePath(name)));
  }
  EXPECT_FALSE(QFile::exists("escaped"));
  EXPECT_FALSE(QFile::exists("/tmp/abs-name"));
  EXPECT_TRUE(QFile::exists("work/INP"));  // texts before the refused one were written
  EXPECT_EQ(p.status, Project::Empty);
}

}  // namespace

// Shared helpers of the graph and result tests: a project holding the result table of a small
// flame-like run, and answers to the modal dialogs the widgets open.
#pragma once

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <cmath>
#include <functional>

#include "answerer.h"
#include "schemesupport.h"

// The folder beside the test program where the pictures go.
inline QString pictureDir() {
  const QString dir = QDir(QCoreApplication::applicationDirPath()).filePath("pictures");
  QDir().mkpath(dir);
  return dir;
}

// Acts on the next modal widget of type W once it is up (from the event loop it runs).
template <class W>
void whenModal(QObject* context, std::function<void(W*)> act) {
  testanswers::whenShown<W>(context, std::move(act));
}

// A project whose option tree holds the outer radius, with a working folder of its own.
class FlameProject : public ProjectTest {
 protected:
  static constexpr double kRadius = 0.02;

  void SetUp() override {
    ProjectTest::SetUp();
    project->setName("Flame", "");
    setOption("RO", "2.0000e-02");
    ASSERT_TRUE(project->setPath(QDir::currentPath(), false));
  }

  void setOption(const QString& name, const QString& value) {
    if (project->nodes.isEmpty()) project->addGroup("G", nullptr, nullptr, true);
    SchemeNode* n = project->addOption(o.getOption(name), project->nodes.first(), nullptr, true);
    ASSERT_NE(n, nullptr);
    n->value = value;
  }

  static QByteArray cells(const QStringList& items) {
    QByteArray r;
    for (const QString& s : items) r += s.rightJustified(17).toUtf8();
    return r + "\n";
  }
  static QString number(double v) { return QString::number(v, 'E', 9); }

  // Time of output step s.
  static double timeOf(int s) { return 5.0e-4 * (s + 1); }
  // A flame front that moves outward: burnt gas behind it, fresh mixture ahead, OH at the front.
  static QVector<double> flameState(double r, int s) {
    const double front = 0.004 + 0.0022 * s;
    const double w = 0.0009;
    const double burnt = 0.5 * (1.0 - std::tanh((r - front) / w));
    const double T = 300.0 + 1750.0 * burnt;
    const double h2 = 0.028 * (1.0 - burnt);
    const double o2 = 0.226 * (1.0 - burnt) + 0.05 * burnt;
    const double h2o = 0.23 * burnt;
    const double oh = 0.012 * std::exp(-std::pow((r - front) / w, 2));
    return {T, h2, o2, h2o, oh};
  }

  // Writes and reads the result table and run file of a run of `steps` outputs over `points`
  // grid points from 0 to the outer radius, with a profile block stored at every output.
  void flameRun(int steps = 6, int points = 41) {
    QByteArray table = cells({"Time (s)", "r(m)", "T(K)", "H2", "O2", "H2O", "OH"});
    QString run = ">INPUT DATA FROM PROGRAM TAVINP\n OPTIONS :\n<   \n";
    for (int s = 0; s < steps; ++s) {
      for (int i = 0; i < points; ++i) {
        const double r = kRadius * i / (points - 1);
        QStringList row{number(timeOf(s)), number(r)};
        for (double v : flameState(r, s)) row << number(v);
        table += cells(row);
      }
      run += ">DATA" + QString(75, ' ') + "\n> TIME (S) " +
             QString::number(timeOf(s), 'E', 3).rightJustified(10) +
             "    1.000000000000000021E-03\n" + QString(" step %1\n").arg(s) + "<" +
             QString(75, ' ') + "\n";
    }
    ASSERT_TRUE(writeAll("fort.87", table));
    ASSERT_TRUE(writeAll("fort.3", run.toUtf8()));
    MessageCapture quiet;
    ASSERT_TRUE(project->importRaw());
  }

  // A result table given row by row: time, r, T.
  void smallRun(const QVector<QVector<double>>& rows) {
    QByteArray table = cells({"Time (s)", "r(m)", "T(K)"});
    for (const QVector<double>& row : rows) table += cells({number(row[0]), number(row[1]), number(row[2])});
    ASSERT_TRUE(writeAll("fort.87", table));
    ASSERT_TRUE(writeAll("fort.3", QByteArray(">INPUT\n<   \n")));
    MessageCapture quiet;
    ASSERT_TRUE(project->importRaw());
  }
};

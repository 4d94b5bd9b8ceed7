// Pictures of every page of the main window after a finished run, as a user sees them, written
// into the folder "pictures" beside the test program.
#pragma once

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTreeWidget>

#include <vector>

#include "app/mainwindow.h"
#include "app/optionedit.h"
#include "app/settings.h"
#include "graphs/ctrlgraph2d.h"
#include "graphs/ctrlgraph2dr.h"
#include "graphs/graph2d.h"
#include "graphsupport.h"
#include "model/project.h"
#include "widgets/floatinput.h"
#include "widgets/selector.h"
#include "widgets/timetoolbar.h"

namespace apppictures {

struct Row {
  const char* title;
  const char* x;
  const char* y;
  double scaleY;
  int penStyle;
};

inline int column(Project* p, const QString& name) {
  for (int i = 0; i < p->outData.size(); ++i)
    if (p->outData.at(i).name == name) return i;
  return -1;
}

// Rows added through a panel's command and filled in through its table, as a user would.
template <class Panel>
void addRows(Panel* panel, Project* project, const std::vector<Row>& rows) {
  for (const Row& want : rows) {
    // A row the window already shows (its first graph) is only named.
    int shown = -1;
    for (int i = 0; i < panel->sets.size(); ++i)
      if (panel->sets[i].idxX == column(project, want.x) && panel->sets[i].idxY == column(project, want.y)) shown = i;
    if (shown >= 0) {
      panel->model->item(shown, 0)->setText(QString::fromLatin1(want.title));
      continue;
    }
    panel->actAddGraph->trigger();
    const int r = panel->model->rowCount() - 1;
    QStandardItemModel* m = panel->model;
    m->setData(m->index(r, 1), column(project, want.x), Qt::EditRole);
    m->setData(m->index(r, 2), column(project, want.y), Qt::EditRole);
    m->setData(m->index(r, 3), 2, Qt::EditRole);
    m->setData(m->index(r, 4), want.penStyle, Qt::EditRole);
    m->setData(m->index(r, 6), want.scaleY, Qt::EditRole);
    m->item(r, 0)->setText(QString::fromLatin1(want.title));
    m->item(r, 0)->setCheckState(Qt::Checked);
  }
  panel->actLegend->setChecked(true);
}

inline void save(QWidget* w, const QString& name) {
  QApplication::processEvents();
  const QString file = QDir(pictureDir()).filePath(name);
  EXPECT_TRUE(w->grab().save(file)) << name.toStdString();
}

// As on a screen of device pixel ratio 2: twice the pixels, the same layout.
inline void saveScaled(QWidget* w, const QString& name, qreal ratio = 2.0) {
  QApplication::processEvents();
  QPixmap picture(w->size() * ratio);
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::transparent);
  w->render(&picture);
  const QString file = QDir(pictureDir()).filePath(name);
  EXPECT_TRUE(picture.save(file)) << name.toStdString();
}

// The graph rows a user would draw for a flame: temperature and the main species over r, and
// their histories at r = 1 cm.
inline void addFlameRows(MainWindow* window) {
  Project* project = window->project;
  auto* overR = qobject_cast<CtrlGraph2d*>(window->graphSplitter->widget(1));
  auto* overT = qobject_cast<CtrlGraph2dr*>(window->graphRSplitter->widget(1));
  ASSERT_NE(overR, nullptr);
  ASSERT_NE(overT, nullptr);
  addRows(overR, project,
          {{"Temperature (K)", "r(m)", "T(K)", 1.0, 1},
           {"H2O mass fraction x 5000", "r(m)", "w_H2O", 5000.0, 1},
           {"O2 mass fraction x 5000", "r(m)", "w_O2", 5000.0, 2},
           {"OH mass fraction x 50000", "r(m)", "w_OH", 50000.0, 3}});
  const int last = project->outData.first().steps.size() - 1;
  overR->timeBar->slider->setValue(last / 2);
  addRows(overT, project,
          {{"Temperature (K)", "Time (s)", "T(K)", 1.0, 1},
           {"H2O mass fraction x 5000", "Time (s)", "w_H2O", 5000.0, 2}});
  overT->rInput->setValue(0.01);
}

// Every page of the window, then the About window; `prefix` starts each file name.
inline void takePictures(MainWindow* window, const QString& prefix) {
  window->resize(1000, 720);
  const struct {
    int page;
    const char* name;
  } pages[] = {{MainWindow::HomePage, "home"},
               {MainWindow::OptionsPage, "options"},
               {MainWindow::FilesPage, "files"},
               {MainWindow::ResultsPage, "results"},
               {MainWindow::GraphTimePage, "graph_time"},
               {MainWindow::GraphRPage, "graph_r"},
               {MainWindow::TerminalPage, "terminal"}};
  for (const auto& p : pages) {
    window->selector->setCurrentIndex(p.page);
    if (p.page == MainWindow::OptionsPage) {
      // The groups a user opens first.
      QTreeWidgetItem* root = window->settings->tree->topLevelItem(0);
      for (int i = 0; root && i < root->childCount(); ++i) {
        const QString group = root->child(i)->text(0);
        if (group == "Grid and Flow" || group == "Output parameters" || group == "Left boundary conditions")
          root->child(i)->setExpanded(true);
      }
    }
    save(window, QStringLiteral("%1_%2.png").arg(prefix, QString::fromLatin1(p.name)));
    saveScaled(window, QStringLiteral("%1_%2@2x.png").arg(prefix, QString::fromLatin1(p.name)));
  }
  window->aboutAct->trigger();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() != QLatin1String("AboutDialog") || !w->isVisible()) continue;
    save(w, QStringLiteral("%1_about.png").arg(prefix));
    saveScaled(w, QStringLiteral("%1_about@2x.png").arg(prefix));
    w->close();
  }
}

}  // namespace apppictures

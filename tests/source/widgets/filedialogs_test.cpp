// The save dialog of the exports: the kind of file chosen in it sets the suffix of the name.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <functional>

#include "answerer.h"
#include "widgets/filedialogs.h"

namespace {

const char* const kFilter = "Tab-separated table (*.tsv);;Comma-separated table (*.csv);;All files (*)";

// Saves through the real dialog: `act` works on it once it is up, then it is accepted.
QString saveThroughDialog(const QString& start, std::function<void(QFileDialog*)> act) {
  QObject ctx;
  testanswers::whenShown<QFileDialog>(&ctx, [act](QFileDialog* d) {
    act(d);
    static_cast<QDialog*>(d)->accept();
  });
  const filedialogs::Hook hook = filedialogs::setHook(nullptr);
  const QString chosen = filedialogs::saveFile(nullptr, "Export", start, kFilter, "tsv");
  filedialogs::setHook(hook);
  return chosen;
}

TEST(SaveDialog, TheFilterChosenSetsTheSuffix) {
  EXPECT_EQ(filedialogs::filterSuffix("Comma-separated table (*.csv)"), "csv");
  EXPECT_EQ(filedialogs::filterSuffix("All files (*)"), "");
  const QString start = QDir::current().filePath("flame.tsv");
  // Choosing the comma-separated kind turns the name proposed into "flame.csv".
  QString proposed;
  const QString chosen = saveThroughDialog(start, [&](QFileDialog* d) {
    const QString csv = QString(kFilter).split(";;").at(1);
    d->selectNameFilter(csv);
    emit d->filterSelected(csv);
    proposed = QFileInfo(d->selectedFiles().value(0)).fileName();
  });
  EXPECT_EQ(proposed, "flame.csv");
  EXPECT_EQ(QFileInfo(chosen).fileName(), "flame.csv");
  // A name typed without a suffix gets the one of the kind chosen.
  const QString bare = saveThroughDialog(start, [](QFileDialog* d) {
    const QString csv = QString(kFilter).split(";;").at(1);
    d->selectNameFilter(csv);
    emit d->filterSelected(csv);
    d->selectFile("plain");
  });
  EXPECT_EQ(QFileInfo(bare).fileName(), "plain.csv");
}

}  // namespace

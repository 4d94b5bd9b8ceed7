// The start page: a new project from the predefined scheme, saving and opening project files
// through the file dialogs, the recent-project list and its store in the settings file.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <signal.h>
#include <sys/resource.h>

#include "app/starter.h"
#include "appsupport.h"
#include "widgets/listdelegate.h"

namespace {

using appsupport::Answerer;

class StartPage : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    MessageCapture quiet;
    page = new Starter(project, SCHEMES_DAT, nullptr);
  }
  void TearDown() override {
    delete page;
    ProjectTest::TearDown();
  }
  // Clicks the row widget of row `row` in `list`.
  static void clickRow(QListWidget* list, int row) {
    auto* editor = qobject_cast<ListDelegateEditor*>(list->itemWidget(list->item(row)));
    ASSERT_NE(editor, nullptr);
    editor->click();
  }
  QString path(const QString& name) { return QDir::current().absoluteFilePath(name); }
  void newFromScheme() {
    MessageCapture quiet;
    clickRow(page->schemeList, 0);
  }

  Starter* page = nullptr;
};

TEST_F(StartPage, NewProjectFromTheScheme) {
  // One scheme per example, the hydrogen/air flame first, the n-dodecane flame last.
  ASSERT_EQ(page->schemeList->count(), 7);
  EXPECT_EQ(page->schemeList->item(5)->text(), "Hydrogen/air counterflow diffusion flame, 1 atm, strain rate 200 1/s");
  EXPECT_EQ(page->schemeList->item(6)->text(), "n-Dodecane/air flat flame, stoichiometric, 1 atm, 400 K, 100 species");
  EXPECT_EQ(page->schemeList->item(0)->text(), "Hydrogen/air flat flame, stoichiometric, 1 bar");
  // The row says its whole name when it is cut, and the page says what a click does.
  EXPECT_EQ(page->schemeList->itemWidget(page->schemeList->item(0))->toolTip(),
            "Hydrogen/air flat flame, stoichiometric, 1 bar");
  EXPECT_EQ(page->schemeHint->text(), "One click on a scheme (or Return on the chosen one) makes a new project from it.");
  QSignalSpy selected(page, &Starter::selected);
  newFromScheme();
  EXPECT_EQ(selected.count(), 1);
  EXPECT_EQ(project->name, "H2AIR_FLAME");
  EXPECT_TRUE(project->saved);
  EXPECT_TRUE(project->dataFile.isEmpty());
  const QString inp = *project->pointerToExtra("CUSTOM_INP");
  EXPECT_TRUE(inp.contains(
      "OPTIONS\nREVSIM  1/IMPULS -1/PROFIL  1/FIX    -1/REGRID  3/PCON    1/T_IN    1/\nCONVEC  1/EXTRA   2/STORE   1/"))
      << inp.toStdString();
  EXPECT_TRUE(inp.contains("GAS PHASE SPECIES\nH2      ,")) << inp.toStdString();
  EXPECT_EQ(project->species.size(), 10);
}

// A scheme name longer than its row ends in an ellipsis where the row is cut; its tooltip holds
// the whole name (picture beside the test program).
TEST_F(StartPage, CutSchemeNameEndsInAnEllipsisAndHasItsTooltip) {
  page->resize(520, 240);
  page->show();
  QApplication::processEvents();
  QWidget* row = page->schemeList->itemWidget(page->schemeList->item(0));
  ASSERT_NE(row, nullptr);
  const QFont font = row->font();
  const int visible = row->visibleRegion().boundingRect().width();
  ASSERT_LT(visible, QFontMetrics(font).horizontalAdvance(page->schemes.first()->description) + 40)
      << "the name is wider than its row";
  EXPECT_EQ(row->toolTip(), page->schemes.first()->description);
  EXPECT_TRUE(page->grab().save(QDir(appsupport::appDir()).filePath("home_cut_scheme_name.png")));
}

TEST_F(StartPage, SavesThroughTheDialogAndOpensAgain) {
  newFromScheme();
  Answerer answers;
  answers.fileAnswers << path("flame.tavlen");
  page->saveProject();
  EXPECT_EQ(answers.dialogTitles, QStringList({"New Project Name"}));
  // The dialog proposes the project's name (the scheme's description) in the home folder.
  EXPECT_EQ(answers.requests.back().start,
            QDir::home().filePath("Hydrogen-air flat flame, stoichiometric, 1 bar.tavlen"));
  EXPECT_TRUE(answers.texts.isEmpty()) << "a successful save shows no box";
  ASSERT_TRUE(QFile::exists("flame.tavlen"));
  EXPECT_EQ(project->dataFile, path("flame.tavlen"));
  EXPECT_EQ(page->history, QStringList({path("flame.tavlen")})) << "a saved project is a recent one";
  // The next save goes to the same file without a dialog.
  project->setUnsaved();
  page->saveProject();
  EXPECT_EQ(answers.dialogTitles.size(), 1);
  EXPECT_TRUE(project->saved);

  project->clear();
  QSignalSpy selected(page, &Starter::selected);
  answers.fileAnswers << path("flame.tavlen");
  page->loadProject();
  EXPECT_TRUE(answers.texts.isEmpty()) << "a loaded project needs no box";
  // The open dialog starts where the project was saved.
  EXPECT_EQ(answers.requests.back().start, QDir::currentPath());
  EXPECT_EQ(selected.count(), 1);
  EXPECT_EQ(project->name, "H2AIR_FLAME");
  EXPECT_EQ(page->history, QStringList({path("flame.tavlen")}));
  ASSERT_EQ(page->recentList->count(), 1);
  EXPECT_EQ(page->recentList->item(0)->text(), "flame");
  EXPECT_EQ(page->recentList->item(0)->toolTip(), path("flame.tavlen"));
  // A recent row opens its file.
  project->clear();
  clickRow(page->recentList, 0);
  EXPECT_EQ(project->name, "H2AIR_FLAME");
  EXPECT_EQ(selected.count(), 2);
}

TEST_F(StartPage, ProjectFileExtensionIsChecked) {
  newFromScheme();
  Answerer answers;
  answers.fileAnswers << path("flame.txt") << path("FLAME.TAVLEN") << path("plain");
  {
    MessageCapture log;
    page->saveAsProject();
    EXPECT_EQ(log.warnings(),
              QStringList({"Not saved: a project file ends with \".tavlen\", or \".xml\" as readable text (" +
                           path("flame.txt") + ")."}));
  }
  EXPECT_TRUE(answers.texts.isEmpty()) << "said in the status bar, no box";
  EXPECT_FALSE(QFile::exists("flame.txt"));
  page->saveAsProject();
  EXPECT_TRUE(QFile::exists("FLAME.TAVLEN"));
  // A name without an extension gets ".tavlen".
  page->saveAsProject();
  EXPECT_TRUE(QFile::exists("plain.tavlen"));
  EXPECT_FALSE(QFile::exists("plain"));
  EXPECT_EQ(project->dataFile, path("plain.tavlen"));
  ASSERT_EQ(answers.requests.size(), 3u);
  EXPECT_EQ(answers.requests.back().kind, filedialogs::Kind::Save);
  EXPECT_EQ(answers.requests.back().filter, "Tavlen Project (*.tavlen);;Tavlen Project as readable text (*.xml)");
  // A nameless project is not saved at all: no dialog.
  project->clear();
  page->saveProject();
  EXPECT_EQ(answers.dialogTitles.size(), 3);
}

TEST_F(StartPage, SaveAsOntoAnotherProjectReplacesIt) {
  Scheme other(&o);
  other.setName("OTHER", "Another project");
  other.addOption(o.getOption("TE"), other.addGroup("G", nullptr, nullptr, true), nullptr, true);
  project->newProject(&other);
  ASSERT_TRUE(project->save(path("a.tavlen")));
  newFromScheme();
  Answerer answers;
  answers.fileAnswers << path("a.tavlen");
  page->saveAsProject();
  MessageCapture quiet;
  const QVector<Scheme*> inFile = Scheme::loadAll(path("a.tavlen"), &o);
  ASSERT_EQ(inFile.size(), 1) << "the file holds the saved project alone";
  EXPECT_EQ(inFile.first()->name, "H2AIR_FLAME");
  qDeleteAll(inFile);
  ASSERT_TRUE(project->load(path("a.tavlen")));
  EXPECT_EQ(project->name, "H2AIR_FLAME");
}

// A save that cannot be written completely (here: the process may not write files beyond a size)
// leaves the old file as it was and says so.
TEST_F(StartPage, FailedSaveKeepsTheOldFile) {
  newFromScheme();
  Answerer answers;
  answers.fileAnswers << path("keep.tavlen");
  page->saveAsProject();
  const QByteArray before = readAll("keep.tavlen");
  ASSERT_GT(before.size(), 4096);
  project->setName("H2AIR_FLAME", "renamed before a failed save");
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  const auto previous = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  QStringList warnings;
  {
    MessageCapture log;
    page->saveProject();
    warnings = log.warnings();
  }
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  EXPECT_TRUE(answers.texts.isEmpty()) << "said in the status bar, no box";
  EXPECT_TRUE(warnings.contains("Failed to save the project: " + path("keep.tavlen") + " could not be written."))
      << warnings.join('\n').toStdString();
  EXPECT_EQ(readAll("keep.tavlen"), before);
  EXPECT_FALSE(project->saved);
  EXPECT_EQ(QDir::current().entryList(QDir::Files), QStringList({"keep.tavlen"})) << "no leftovers";
}

TEST_F(StartPage, RecentListKeepsTwentyNewestFirst) {
  newFromScheme();
  QStringList files;
  for (int i = 0; i < 21; ++i) {
    files << path(QStringLiteral("p%1.tavlen").arg(i, 2, 10, QLatin1Char('0')));
    ASSERT_TRUE(project->save(files.last()));
  }
  Answerer answers;
  for (const QString& f : files) {
    answers.fileAnswers << f;
    page->loadProject();
  }
  ASSERT_EQ(page->history.size(), 20);
  EXPECT_EQ(page->history.first(), files.last());
  EXPECT_FALSE(page->history.contains(files.first()));
  // Loading a listed file again moves it to the top without a second entry.
  answers.fileAnswers << files.at(5);
  page->loadProject();
  EXPECT_EQ(page->history.first(), files.at(5));
  EXPECT_EQ(page->history.count(files.at(5)), 1);
  EXPECT_EQ(page->history.size(), 20);
  // A deleted file's row is hidden by the page's next check and shown again when it is back.
  const QString gone = page->history.at(1);
  const QByteArray bytes = readAll(gone);
  QFile::remove(gone);
  EXPECT_TRUE(QTest::qWaitFor([&] { return page->recentList->item(1)->isHidden(); }, appsupport::kWaitMs));
  ASSERT_TRUE(writeAll(gone, bytes));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !page->recentList->item(1)->isHidden(); }, appsupport::kWaitMs));
  // The store holds the 20 entries once the page is gone, and a new page reads them back.
  const QStringList history = page->history;
  delete page;
  page = nullptr;
  QSettings store(settingsFile(), QSettings::IniFormat);
  EXPECT_EQ(store.value("PrjHistory/file0").toString(), history.first());
  EXPECT_EQ(store.value("PrjHistory/file19").toString(), history.last());
  {
    MessageCapture quiet;
    page = new Starter(project, SCHEMES_DAT, nullptr);
  }
  EXPECT_EQ(page->history, history);
}

// Replacing a project with unsaved changes asks first: Cancel keeps it, Discard replaces it,
// Save writes it (its file chosen first) and then replaces it.
TEST_F(StartPage, ReplacingAModifiedProjectAsks) {
  newFromScheme();
  project->setName("H2AIR_FLAME", "changed by the user");
  ASSERT_FALSE(project->saved);
  Answerer answers;
  answers.buttonAnswers << "Cancel";
  newFromScheme();
  EXPECT_EQ(answers.texts, QStringList({"The project has been modified."}));
  EXPECT_EQ(answers.infos, QStringList({"Do you want to save your changes?"}));
  EXPECT_EQ(project->description, "changed by the user");
  // Opening another file: the file is chosen, then the question comes.
  ASSERT_TRUE(writeAll("other.tavlen", ""));
  answers.buttonAnswers << "Cancel";
  answers.fileAnswers << path("other.tavlen");
  page->loadProject();
  EXPECT_EQ(answers.texts.size(), 2);
  EXPECT_EQ(project->description, "changed by the user");
  // Save: the file dialog, the save, then the new project.
  answers.buttonAnswers << "Save";
  answers.fileAnswers << path("kept");
  newFromScheme();
  EXPECT_EQ(answers.texts.size(), 3);
  ASSERT_TRUE(QFile::exists("kept.tavlen"));
  EXPECT_EQ(project->description, "Hydrogen/air flat flame, stoichiometric, 1 bar");
  {
    QObject parent2;
    Project saved(&o, &parent2);
    MessageCapture quiet;
    ASSERT_TRUE(saved.load(path("kept.tavlen")));
    EXPECT_EQ(saved.description, "changed by the user");
  }
  // Save, but the file dialog is cancelled: nothing is replaced.
  project->setName("H2AIR_FLAME", "changed again");
  answers.buttonAnswers << "Save";
  answers.fileAnswers << QString();
  newFromScheme();
  EXPECT_EQ(project->description, "changed again");
  // Discard: replaced without saving.
  answers.buttonAnswers << "Discard";
  newFromScheme();
  EXPECT_EQ(project->description, "Hydrogen/air flat flame, stoichiometric, 1 bar");
  EXPECT_EQ(answers.texts.size(), 5);
  // A saved project is replaced without a question.
  newFromScheme();
  EXPECT_EQ(answers.texts.size(), 5);
}

TEST_F(StartPage, MissingKeyEndsTheRecentList) {
  delete page;
  {
    QSettings store(settingsFile(), QSettings::IniFormat);
    store.setValue("PrjHistory/file0", QByteArray("/a/one.tavlen"));
    store.setValue("PrjHistory/file1", QByteArray("/a/two.tavlen"));
    store.setValue("PrjHistory/file2", QByteArray("/a/three.tavlen"));
    store.setValue("PrjHistory/file4", QByteArray("/a/five.tavlen"));
  }
  MessageCapture quiet;
  page = new Starter(project, SCHEMES_DAT, nullptr);
  EXPECT_EQ(page->history.size(), 3);
  EXPECT_EQ(page->recentList->item(2)->text(), "three");
  EXPECT_TRUE(page->recentList->item(2)->isHidden()) << "the file does not exist";
}

}  // namespace

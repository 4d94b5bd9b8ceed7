// The main window and its commands, driven from its menus and buttons, with stand-ins for the two
// programs beside the test program: the controls follow the project, saving and opening, About,
// help, shortcuts, undo and the unsaved mark, raw import, the working folder, and closing with a
// modified project.
#include "windowtest.h"

namespace {

using appsupport::Answerer;
using appsupport::kWaitMs;
using appsupport::Outcomes;
using windowtest::keywordEditor;
using windowtest::processesOf;
using windowtest::replaceLine;
using windowtest::Window;

TEST_F(Window, StartsWithTheHomePageAndTheProjectCommands) {
  EXPECT_EQ(window->windowTitle(), "Tavlen GUI");
  // 800 x 600 at most, wholly on the screen with room for a title bar.
  const QRect area = window->screen()->availableGeometry();
  EXPECT_EQ(window->width(), 800);
  EXPECT_LE(window->height(), 600);
  EXPECT_TRUE(area.contains(window->geometry()));
  EXPECT_EQ(menuTexts("&Project"),
            QStringList({"New Project", "Open Project", "Recent Projects", "--", "Save Project",
                         "Save Project As", "--", "Import raw data", "Set working folder",
                         "Show working folder", "Export All Data", "--", "Exit"}));
  EXPECT_EQ(menuTexts("&Help"), QStringList({"First Steps", "About Tavlen GUI"}));
  EXPECT_EQ(window->newAct->shortcut(), QKeySequence("Ctrl+N"));
  EXPECT_EQ(window->saveAct->shortcut(), QKeySequence("Ctrl+S"));
  EXPECT_EQ(window->saveAsAct->shortcut(), QKeySequence("Shift+Ctrl+S"));
  EXPECT_EQ(window->helpAct->shortcut(), QKeySequence("F1"));
  // The run commands lie in the menu Run, and on the window, where their shortcuts work.
  EXPECT_EQ(menuTexts("&Run"), QStringList({"Run", "Run with Profile", "Stop"}));
  for (QAction* a : {window->runAct, window->runProfilesAct, window->stopAct})
    EXPECT_TRUE(a->associatedWidgets().contains(window)) << a->text().toStdString();
  EXPECT_EQ(window->stopAct->shortcut(), QKeySequence("Ctrl+."));
  // Without a project there is nothing to save, and no recent project yet.
  EXPECT_FALSE(window->saveAct->isEnabled());
  EXPECT_FALSE(window->saveAsAct->isEnabled());
  ASSERT_EQ(window->recentMenu->actions().size(), 1);
  EXPECT_EQ(window->recentMenu->actions().first()->text().remove('&'), "No recent projects");
  EXPECT_FALSE(window->recentMenu->actions().first()->isEnabled());
  EXPECT_EQ(window->runState->text(), "No project: click a scheme on the Home page, or open a project");
  EXPECT_EQ(window->runProfilesAct->menu(), window->profileMenu);
  EXPECT_EQ(window->selector->stack->currentIndex(), MainWindow::HomePage);
  for (int page : MainWindow::kProjectPages) EXPECT_FALSE(pageEnabled(page)) << page;
  EXPECT_TRUE(pageEnabled(MainWindow::HomePage));
  EXPECT_TRUE(pageEnabled(MainWindow::TerminalPage));
  for (QAction* a : {window->runAct, window->exportAct, window->importRawAct, window->runProfilesAct})
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  EXPECT_FALSE(window->saveBtn->isEnabled());
  EXPECT_FALSE(window->runBtn->isEnabled());
  EXPECT_FALSE(window->progress->isVisible());
}

// Each page's name gives its place: the page in the stack and its entry in the side list.
TEST_F(Window, EveryPageStandsUnderItsName) {
  QStackedWidget* stack = window->selector->stack;
  ASSERT_EQ(stack->count(), MainWindow::TerminalPage + 1);
  EXPECT_EQ(stack->widget(MainWindow::HomePage), window->starter);
  EXPECT_EQ(stack->widget(MainWindow::OptionsPage), window->settings);
  EXPECT_NE(qobject_cast<SchemeExtras*>(stack->widget(MainWindow::FilesPage)), nullptr);
  EXPECT_NE(qobject_cast<Results*>(stack->widget(MainWindow::ResultsPage)), nullptr);
  EXPECT_EQ(stack->widget(MainWindow::GraphTimePage), window->graphSplitter);
  EXPECT_EQ(stack->widget(MainWindow::GraphRPage), window->graphRSplitter);
  EXPECT_NE(qobject_cast<Simulator*>(stack->widget(MainWindow::TerminalPage)), nullptr);
  const QStringList texts = {"Home", "Options", "Files", "Results", "Graph Time", "Graph R", "Terminal"};
  for (int page = MainWindow::HomePage; page <= MainWindow::TerminalPage; ++page) {
    ASSERT_NE(entry(page), nullptr) << page;
    EXPECT_EQ(entry(page)->text(), texts.at(page)) << page;
  }
}

TEST_F(Window, NewProjectEnablesThePagesAndControls) {
  newFromScheme();
  EXPECT_EQ(window->selector->stack->currentIndex(), MainWindow::OptionsPage)
      << "the page Options is shown";
  for (int page : MainWindow::kProjectPages) EXPECT_TRUE(pageEnabled(page)) << page;
  EXPECT_TRUE(window->saveBtn->isEnabled());
  EXPECT_TRUE(window->runBtn->isEnabled());
  EXPECT_TRUE(window->runAct->isEnabled());
  EXPECT_TRUE(window->importRawAct->isEnabled());
  EXPECT_TRUE(window->saveAct->isEnabled());
  EXPECT_TRUE(window->saveAsAct->isEnabled());
  EXPECT_FALSE(window->profilesBtn->isEnabled()) << "no stored profiles yet";
  EXPECT_EQ(window->windowTitle(), "Hydrogen/air flat flame, stoichiometric, 1 bar - Tavlen GUI");
  EXPECT_EQ(window->runState->text(), "Ready to run");
}

TEST_F(Window, SaveAndOpenFromTheMenu) {
  newFromScheme();
  Answerer answers;
  answers.fileAnswers << path("menu");  // the dialog adds ".tavlen"
  menuAction("Save Project")->trigger();
  ASSERT_TRUE(QFile::exists("menu.tavlen"));
  EXPECT_TRUE(window->project->saved);
  EXPECT_EQ(window->windowTitle(), "menu - Tavlen GUI");
  // The Save button does the same: no dialog now that the project has its file.
  window->project->setUnsaved();
  window->saveBtn->click();
  EXPECT_TRUE(window->project->saved);
  EXPECT_EQ(answers.dialogTitles.size(), 1);
  answers.fileAnswers << path("menu.tavlen");
  menuAction("Open Project")->trigger();
  // Said in the status bar, with the file, instead of a box.
  EXPECT_TRUE(answers.texts.isEmpty());
  EXPECT_EQ(window->statusBar()->currentMessage(), "Project has been loaded: " + path("menu.tavlen"));
  EXPECT_EQ(window->starter->history, QStringList({path("menu.tavlen")}));
  // The recent menu lists the file and opens it.
  ASSERT_EQ(window->recentMenu->actions().size(), 1);
  EXPECT_EQ(window->recentMenu->actions().first()->text().remove('&'), "menu");
  EXPECT_EQ(window->recentMenu->actions().first()->toolTip(), path("menu.tavlen"));
  window->project->clear();
  window->recentMenu->actions().first()->trigger();
  EXPECT_EQ(window->project->name, "H2AIR_FLAME");
  EXPECT_TRUE(answers.texts.isEmpty());
}

// A flame scheme offers reduced chemistry among its options (detailed at first); chosen, the page
// Options shows the chooser of the manifold table.
TEST_F(Window, AFlameSchemeOffersReducedChemistry) {
  newFromScheme();
  Project* project = window->project;
  SchemeNode* reduced = nullptr;
  std::function<void(const QVector<SchemeNode*>&)> find = [&](const QVector<SchemeNode*>& list) {
    for (SchemeNode* n : list) {
      if (n->option && n->option->name == "REDUCED") reduced = n;
      find(n->children);
    }
  };
  find(project->nodes);
  ASSERT_NE(reduced, nullptr);
  EXPECT_EQ(reduced->value, "0");
  EXPECT_EQ(reduced->option->text, "Chemistry detail");
  window->selector->setCurrentIndex(MainWindow::OptionsPage);
  QApplication::processEvents();
  RunInputs* inputs = window->settings->inputs;
  EXPECT_FALSE(inputs->manifoldBox->isVisible());
  reduced->value = "2";
  emit project->optionsChanged();
  ASSERT_TRUE(QTest::qWaitFor([&] { return inputs->manifoldBox->isVisible(); }, kWaitMs));
  EXPECT_EQ(inputs->manifoldName->text(), "No table chosen");
}

TEST_F(Window, RunWithoutAProjectDisablesTheRunControls) {
  window->runBtn->setEnabled(true);
  window->runBtn->click();
  EXPECT_FALSE(window->runBtn->isEnabled());
  EXPECT_FALSE(window->runAct->isEnabled());
  EXPECT_FALSE(window->importRawAct->isEnabled());
  EXPECT_EQ(window->project->status, Project::Empty);
}

TEST_F(Window, AboutShowsVersionAndDate) {
  menuAction("About Tavlen GUI")->trigger();
  QDialog* about = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "AboutDialog" && w->isVisible()) about = qobject_cast<QDialog*>(w);
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->windowTitle(), "About Tavlen GUI");
  EXPECT_TRUE(about->isModal());
  const QString text = about->findChild<QTextEdit*>("textEdit")->toPlainText();
  // The version and the date of the sources built.
  EXPECT_TRUE(text.contains(appinfo::version())) << text.toStdString();
  EXPECT_TRUE(text.contains(appinfo::releaseDate()));
  EXPECT_NE(appinfo::releaseDate(), "01.03.2015");
  EXPECT_FALSE(text.contains("%DATE"));
  EXPECT_FALSE(text.contains("%VERSIONGUI"));
  about->close();
}

TEST_F(Window, ImportFromAFolderWithoutResultsSaysWhatIsMissing) {
  newFromScheme();
  Answerer answers;
  QDir().mkdir("empty");
  answers.fileAnswers << path("empty");
  {
    MessageCapture quiet;
    menuAction("Import raw data")->trigger();
  }
  EXPECT_TRUE(answers.texts.isEmpty());
  EXPECT_EQ(window->statusBar()->currentMessage(), "Nothing imported: " + path("empty") + " lacks fort.87 or fort.3.");
  EXPECT_EQ(window->project->path, window->workPath);
}

TEST_F(Window, WorkingFolderIsPrivateAndGoesAtTheEnd) {
  // Made when a run first needs it.
  EXPECT_TRUE(window->workPath.isEmpty());
  newFromScheme();
  Answerer answers;
  runAndWait(answers);
  const QString work = window->workPath;
  EXPECT_TRUE(QFileInfo(work).fileName().startsWith("TAVLENG-"));
  EXPECT_EQ(QFileInfo(work).absolutePath(), QDir(QDir::tempPath()).absolutePath());
  struct stat st {};
  ASSERT_EQ(stat(work.toLocal8Bit().constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(window->project->path, work);
  // A folder of the user's choice becomes the working folder and keeps its files.
  QDir().mkdir("mine");
  ASSERT_TRUE(writeAll("mine/keep.txt", "x"));
  answers.fileAnswers << path("mine");
  menuAction("Set working folder")->trigger();
  EXPECT_EQ(window->workPath, path("mine"));
  EXPECT_EQ(window->project->path, path("mine"));
  ASSERT_TRUE(writeAll(QDir(work).filePath("fort.87"), "left over"));
  answers.buttonAnswers << "Discard";
  window->close();
  delete window;
  window = new MainWindow;
  EXPECT_FALSE(QFileInfo::exists(work)) << "the private folder is gone";
  EXPECT_TRUE(QFile::exists("mine/keep.txt"));
  // A subfolder made in the private folder survives, and so does the folder.
  newFromScheme();
  runAndWait(answers);
  const QString next = window->workPath;
  ASSERT_NE(next, work);
  ASSERT_TRUE(QDir(next).mkdir("sub"));
  answers.buttonAnswers << "Discard";
  window->close();
  delete window;
  window = new MainWindow;
  EXPECT_TRUE(QFileInfo::exists(next + "/sub"));
  QDir(next).removeRecursively();
}

// No working folder is left that holds nothing: not after a run refused before it wrote a file,
// not after switching projects through the save prompt, not after the window closes.
TEST_F(Window, NoEmptyWorkingFolderIsLeft) {
  QDir().mkdir("tmp");
  const QByteArray tmpdir = qgetenv("TMPDIR");
  qputenv("TMPDIR", path("tmp").toLocal8Bit());
  const auto folders = [] { return QDir("tmp").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); };
  Answerer answers;
  newFromScheme();
  // Refused: a field without a number.
  window->project->setUnsaved();
  appsupport::typeOption(window, "TE", "soon");
  EXPECT_FALSE(window->runBtn->isEnabled());
  {
    MessageCapture quiet;
    window->project->start();
  }
  EXPECT_TRUE(window->project->refusal.startsWith("The run was not started"));
  EXPECT_TRUE(folders().isEmpty()) << folders().join(' ').toStdString();
  // Switching to a new project through the prompt, saving the changed one.
  answers.buttonAnswers << "Save";
  answers.fileAnswers << path("changed.tavlen");
  newFromScheme();
  EXPECT_EQ(answers.texts.last(), "The project has been modified.");
  ASSERT_TRUE(QFile::exists("changed.tavlen"));
  EXPECT_TRUE(folders().isEmpty()) << folders().join(' ').toStdString();
  // A run that writes its files makes the folder; it goes with the window.
  runAndWait(answers);
  EXPECT_EQ(folders().size(), 1);
  answers.buttonAnswers << "Discard";
  window->close();
  delete window;
  window = new MainWindow;
  EXPECT_TRUE(folders().isEmpty()) << folders().join(' ').toStdString();
  if (tmpdir.isNull())
    qunsetenv("TMPDIR");
  else
    qputenv("TMPDIR", tmpdir);
}

TEST_F(Window, ClosingAModifiedProjectAsks) {
  newFromScheme();
  window->project->setUnsaved();
  Answerer answers;
  answers.buttonAnswers << "Cancel";
  EXPECT_FALSE(window->close());
  EXPECT_EQ(answers.texts, QStringList({"The project has been modified."}));
  EXPECT_EQ(answers.infos, QStringList({"Do you want to save your changes?"}));
  EXPECT_EQ(window->windowTitle(), "Hydrogen/air flat flame, stoichiometric, 1 bar* - Tavlen GUI");
  answers.buttonAnswers << "Save";
  answers.fileAnswers << QString();  // the file dialog is cancelled
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  answers.buttonAnswers << "Discard";
  EXPECT_TRUE(window->close());
  QSettings store(settingsFile(), QSettings::IniFormat);
  for (const char* key : {"MainWindow/Geometry", "MainWindow/State", "MainWindow/GraphSplitter",
                          "MainWindow/GraphRSplitter"})
    EXPECT_TRUE(store.contains(key)) << key;
  // A saved project closes without a question.
  window->show();
  answers.fileAnswers << path("closing.tavlen");
  window->starter->saveProject();
  const int boxes = answers.texts.size();
  EXPECT_TRUE(window->close());
  EXPECT_EQ(answers.texts.size(), boxes);
}

// "*" only after a real change: not on leaving the Files page, not on opening a project there.
TEST_F(Window, UnsavedMarkOnlyAfterAChange) {
  newFromScheme();
  EXPECT_EQ(window->windowTitle(), "Hydrogen/air flat flame, stoichiometric, 1 bar - Tavlen GUI");
  window->selector->setCurrentIndex(MainWindow::FilesPage);
  window->selector->setCurrentIndex(MainWindow::OptionsPage);
  EXPECT_EQ(window->windowTitle(), "Hydrogen/air flat flame, stoichiometric, 1 bar - Tavlen GUI");
  Answerer answers;
  answers.fileAnswers << path("plain.tavlen");
  window->starter->saveProject();
  window->selector->setCurrentIndex(MainWindow::FilesPage);
  answers.fileAnswers << path("plain.tavlen");
  window->openAct->trigger();
  EXPECT_EQ(window->windowTitle(), "plain - Tavlen GUI");
  // A field left without a change, then one changed.
  window->selector->setCurrentIndex(MainWindow::OptionsPage);
  appsupport::expandGroup(window, "Output parameters");
  OptionField* te = appsupport::optionField(window, "TE");
  ASSERT_NE(te, nullptr);
  te->setFocus();
  QTest::keyClick(te, Qt::Key_Return);
  EXPECT_EQ(window->windowTitle(), "plain - Tavlen GUI");
  appsupport::typeOption(window, "TE", "3.0E-3");
  EXPECT_EQ(window->windowTitle(), "plain* - Tavlen GUI");
  // Undo, with the focus still in the field, takes the change back to the state saved: no "*".
  EXPECT_EQ(window->undoAct->text().remove('&'), "Undo Option Change");
  ASSERT_EQ(QApplication::focusWidget(), te);
  QTest::keyClick(te, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(window->windowTitle(), "plain - Tavlen GUI");
  EXPECT_EQ(te->text(), window->project->getValueForOption("TE"));
  EXPECT_EQ(window->redoAct->text().remove('&'), "Redo Option Change");
  QTest::keyClick(te, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(window->windowTitle(), "plain* - Tavlen GUI");
  EXPECT_EQ(te->text(), "3.0E-3");
}

// A hand edit of the keyword text shows on the Options page and Ctrl+Z takes it back; an edit the
// options cannot show is kept until an option change, which asks before it rewrites the block.
TEST_F(Window, KeywordTextAndOptionsAreOneState) {
  newFromScheme();
  window->selector->setCurrentIndex(MainWindow::FilesPage);
  QTextEdit* edit = keywordEditor(window);
  ASSERT_NE(edit, nullptr);
  const QString original = edit->toPlainText();
  replaceLine(edit, "TE  =", "TE  =   2.5E-03 ");
  window->selector->setCurrentIndex(MainWindow::OptionsPage);
  appsupport::expandGroup(window, "Output parameters");
  EXPECT_EQ(appsupport::optionField(window, "TE")->text(), "2.5E-03");
  EXPECT_EQ(window->windowTitle(), "Hydrogen/air flat flame, stoichiometric, 1 bar* - Tavlen GUI");
  window->activateWindow();
  QApplication::setActiveWindow(window);
  QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_NE(appsupport::optionField(window, "TE")->text(), "2.5E-03");
  EXPECT_EQ(window->project->getExtra("CUSTOM_INP")->text, original);
  QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(appsupport::optionField(window, "TE")->text(), "2.5E-03");
  // An entry no option writes: listed above the tree, and kept by the next option change.
  window->selector->setCurrentIndex(MainWindow::FilesPage);
  replaceLine(edit, "TE  =", "TE  =   2.5E-03 \nSE  =     1.0E4 ");
  window->selector->setCurrentIndex(MainWindow::OptionsPage);
  EXPECT_TRUE(window->settings->heldNote->isVisible());
  EXPECT_TRUE(window->settings->heldNote->text().contains("SE = 1.0E4")) << window->settings->heldNote->text().toStdString();
  Answerer answers;
  appsupport::typeOption(window, "TE", "3.0E-3");
  EXPECT_TRUE(answers.texts.isEmpty()) << "nothing to ask: nothing is lost";
  EXPECT_TRUE(window->project->getExtra("CUSTOM_INP")->text.contains("SE  =     1.0E4"));
  EXPECT_TRUE(window->project->getExtra("CUSTOM_INP")->text.contains("TE  =    3.0E-3 "));
  EXPECT_EQ(window->undoAct->text().remove('&'), "Undo Option Change");
}

// Ctrl+R runs the project; Ctrl+N shows the schemes a new project starts from.
TEST_F(Window, ShortcutsRunAndStartANewProject) {
  newFromScheme();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  // A value typed but not yet confirmed is taken before the run starts.
  OptionField* te = appsupport::optionField(window, "TE");
  ASSERT_NE(te, nullptr);
  appsupport::expandGroup(window, "Output parameters");
  QApplication::processEvents();
  te->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), te);
  te->selectAll();
  QTest::keyClicks(te, "2.0E-3");
  ASSERT_EQ(window->project->getValueForOption("TE"), "4.0E-3");
  Answerer answers;
  Outcomes outcomes(window);
  QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
  ASSERT_TRUE(outcomes.wait(1));
  EXPECT_TRUE(outcomes.succeeded(0)) << outcomes.texts.join('|').toStdString();
  EXPECT_EQ(window->project->getValueForOption("TE"), "2.0E-3");
  EXPECT_TRUE(readAll(QDir(window->workPath).filePath("INP")).contains("TE  =    2.0E-3"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->project->status == Project::Finished; }, kWaitMs));
  QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(window->selector->stack->currentIndex(), MainWindow::HomePage);
  QWidget* focused = window->focusWidget();
  ASSERT_NE(focused, nullptr);
  EXPECT_TRUE(focused == window->starter->schemeList || window->starter->schemeList->isAncestorOf(focused))
      << "the keyboard is on the schemes";
  EXPECT_EQ(window->statusBar()->currentMessage(), "One click on a scheme (or Return on the chosen one) makes a new project from it.");
  EXPECT_TRUE(window->grab().save(QDir(appsupport::appDir()).filePath("window_new_project.png")));
  // Return on the scheme chosen with the arrow keys makes the new project (the unsaved one left).
  answers.buttonAnswers << "Discard";
  QTest::keyClick(window->starter->schemeList, Qt::Key_Down);
  QTest::keyClick(window->starter->schemeList, Qt::Key_Return);
  EXPECT_EQ(window->project->name, "H2AIR_IGNITION");
  EXPECT_EQ(window->selector->stack->currentIndex(), MainWindow::OptionsPage);
}

// The first steps, from the help menu.
TEST_F(Window, HelpShowsTheFirstSteps) {
  menuAction("First Steps")->trigger();
  QDialog* help = window->findChild<QDialog*>("HelpDialog");
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->windowTitle(), "First Steps");
  const QString text = help->findChild<QTextBrowser*>()->toPlainText();
  for (const char* part : {"New project:", "Ctrl+N", "Options:", "marked red", "Run:", "Ctrl+R",
                           "Terminal", "Save:", ".tavlen"})
    EXPECT_TRUE(text.contains(part)) << part;
  EXPECT_TRUE(help->grab().save(QDir(appsupport::appDir()).filePath("help_first_steps.png")));
  help->close();
}

// Every menu title, menu entry and bottom-bar button has an access key, none twice among its
// neighbours: the bottom bar's differ from the menu titles, a page's buttons from both; Alt with a
// button's key clicks it.
TEST_F(Window, EveryMenuEntryAndButtonHasItsOwnAccessKey) {
  newFromScheme();
  QApplication::processEvents();
  const auto key = [](const QString& text) { return accesskeys::keyOf(text); };
  // Entries with their keys, each once.
  const auto distinct = [&](const QList<QAction*>& actions, const QString& where) {
    QSet<QChar> seen;
    for (const QAction* a : actions) {
      if (a->isSeparator() || a->text().isEmpty()) continue;
      const QChar k = key(a->text());
      EXPECT_FALSE(k.isNull()) << where.toStdString() << ": " << a->text().toStdString();
      EXPECT_FALSE(seen.contains(k)) << where.toStdString() << ": " << a->text().toStdString();
      seen.insert(k);
    }
    return seen;
  };
  const QSet<QChar> titles = distinct(window->menuBar()->actions(), "menu bar");
  EXPECT_EQ(titles, QSet<QChar>({'p', 'e', 'r', 'h'}));
  for (QAction* title : window->menuBar()->actions()) {
    distinct(title->menu()->actions(), title->text());
    for (QAction* a : title->menu()->actions())
      if (a->menu()) distinct(a->menu()->actions(), a->text());
  }
  EXPECT_EQ(menuTexts("&Project").size(), 13);
  QSet<QChar> shared = titles;
  for (const QPushButton* b : {window->saveBtn, window->profilesBtn, window->stopBtn, window->runBtn}) {
    const QChar k = key(b->text());
    EXPECT_FALSE(k.isNull()) << b->text().toStdString();
    EXPECT_FALSE(shared.contains(k)) << b->text().toStdString();
    shared.insert(k);
  }
  for (int page : {MainWindow::HomePage, MainWindow::OptionsPage, MainWindow::FilesPage, MainWindow::ResultsPage}) {
    QSet<QChar> own = shared;
    for (const QAbstractButton* b : window->selector->stack->widget(page)->findChildren<QAbstractButton*>()) {
      if (b->text().isEmpty() || qobject_cast<const OptButton*>(b) || b->inherits("QToolButton") ||
          b->inherits("ListDelegateEditor"))
        continue;
      const QChar k = key(b->text());
      EXPECT_FALSE(k.isNull()) << page << ": " << b->text().toStdString();
      EXPECT_FALSE(own.contains(k)) << page << ": " << b->text().toStdString();
      own.insert(k);
    }
  }
  // The undo entry keeps a key when it names its edit.
  appsupport::expandGroup(window, "Output parameters");
  appsupport::typeOption(window, "TE", "3.0E-3");
  EXPECT_EQ(window->undoAct->text().remove('&'), "Undo Option Change");
  EXPECT_FALSE(key(window->undoAct->text()).isNull());
  // Alt with Save's key saves (into the file the dialog names).
  Answerer answers;
  answers.fileAnswers << path("keyed.tavlen");
  window->activateWindow();
  QApplication::setActiveWindow(window);
  window->saveBtn->setFocus();
  QTest::keyClick(window, key(window->saveBtn->text()).toLatin1(), Qt::AltModifier);
  // The button shows itself pressed a moment before it clicks.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path("keyed.tavlen")); }, kWaitMs));
  EXPECT_TRUE(window->project->saved);
}

// The pages from the keyboard: the side list's arrow keys go from entry to entry past the
// separators, Ctrl+PgDown and Ctrl+PgUp from anywhere past the pages not open without a project.
TEST_F(Window, ThePagesAreReachedFromTheKeyboard) {
  window->activateWindow();
  QApplication::setActiveWindow(window);
  EXPECT_EQ(window->selector->list->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
  EXPECT_FALSE(window->selector->list->toolTip().isEmpty());
  // Without a project: Home and Terminal only.
  QTest::keyClick(window, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(window->selector->stack->currentIndex(), MainWindow::TerminalPage);
  QTest::keyClick(window, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(window->selector->stack->currentIndex(), MainWindow::HomePage);
  newFromScheme();
  ASSERT_EQ(window->selector->stack->currentIndex(), MainWindow::OptionsPage);
  QList<int> seen;
  for (int i = 0; i < 7; ++i) {
    QTest::keyClick(window, Qt::Key_PageDown, Qt::ControlModifier);
    seen << window->selector->stack->currentIndex();
  }
  EXPECT_EQ(seen, QList<int>({MainWindow::FilesPage, MainWindow::ResultsPage, MainWindow::GraphTimePage,
                              MainWindow::GraphRPage, MainWindow::TerminalPage, MainWindow::HomePage,
                              MainWindow::OptionsPage}));
  QTest::keyClick(window, Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(window->selector->stack->currentIndex(), MainWindow::HomePage);
  // The side list itself: Down from Home past the separator to Options, Up back.
  window->selector->list->setFocus();
  QTest::keyClick(window->selector->list, Qt::Key_Down);
  EXPECT_EQ(window->selector->stack->currentIndex(), MainWindow::OptionsPage);
  QTest::keyClick(window->selector->list, Qt::Key_End);
  EXPECT_EQ(window->selector->stack->currentIndex(), MainWindow::TerminalPage);
  QTest::keyClick(window->selector->list, Qt::Key_Up);
  EXPECT_EQ(window->selector->stack->currentIndex(), MainWindow::GraphRPage);
}

}  // namespace

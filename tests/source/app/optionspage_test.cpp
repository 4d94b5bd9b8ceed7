// The Options page shows what the run will use: values of the keyword text the tree does not hold
// listed above it, a text it cannot show instead of it, read only, until text and tree agree; a
// red field named in the status bar, which opens the tree at it, and Run disabled with the reason;
// a counterflow offered what it needs. With the window's other conventions: one undo for the
// editor and the window, a dropped project file opened, the progress kept after Stop. Pictures
// land in "pictures" beside the test program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidgetItemIterator>
#include <QMenuBar>
#include <QTreeWidget>
#include <QRegularExpression>
#include <QUrl>

#include <functional>

#include "app/mainwindow.h"
#include "app/optionedit.h"
#include "app/schemeextras.h"
#include "app/settings.h"
#include "app/simulator.h"
#include "app/starter.h"
#include "apppictures.h"
#include "appsupport.h"
#include "model/project.h"
#include "widgets/listdelegate.h"
#include "widgets/selector.h"
#include "widgets/statusnote.h"

namespace {

using appsupport::Answerer;
using appsupport::kWaitMs;

class OptionsPage : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    appsupport::placeSchemes();
    appsupport::linkPrograms(STANDIN_PATH, STANDIN_PATH);
    appsupport::standinModes("silent", "flame");
    window = appsupport::openWindow();
    window->resize(1000, 720);
  }
  void TearDown() override {
    appsupport::discardWindow(window);
    appsupport::clearStandinModes();
    InTempDir::TearDown();
  }
  // A click on the scheme's name on the start page.
  void newFrom(const QString& scheme) {
    if (!appsupport::clickScheme(window, scheme)) FAIL() << "no scheme " << scheme.toStdString() << " on the start page";
  }
  QTextEdit* keywordEditor() {
    auto* page = qobject_cast<SchemeExtras*>(window->selector->stack->widget(MainWindow::FilesPage));
    for (const SESources& s : page->sources)
      if (s.id == "CUSTOM_INP") return s.edit;
    return nullptr;
  }
  // The keyword text replaced on the Files page as typing would replace it.
  void setText(const QString& text) {
    window->selector->setCurrentIndex(MainWindow::FilesPage);
    QTextEdit* edit = keywordEditor();
    ASSERT_NE(edit, nullptr);
    edit->setPlainText(text);
    window->selector->setCurrentIndex(MainWindow::OptionsPage);
  }
  QString text() { return window->project->getExtra("CUSTOM_INP")->text; }
  QString example(const char* folder) {
    QFile in(QStringLiteral(TAVLEN_EXAMPLES_DIR "/%1/INP").arg(folder));
    return in.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(in.readAll()) : QString();
  }
  // The kind of flame chosen in the menu of the group "Grid and Flow".
  void chooseFlame(const QString& kind) {
    appsupport::expandGroup(window, "Grid and Flow");
    QComboBox* impuls = combo("IMPULS");
    ASSERT_NE(impuls, nullptr);
    impuls->setCurrentIndex(impuls->findText(kind));
    QApplication::processEvents();  // the tree is rebuilt once the menu has returned
  }
  QComboBox* combo(const QString& name) {
    for (QWidget* w : window->settings->tree->widgets)
      if (auto* c = qobject_cast<OptionCombo*>(w); c && c->option->name == name) return c;
    return nullptr;
  }

  MainWindow* window = nullptr;
};

// Finding: SE added and NG changed on the Files page; Options kept NG 140. unmarked. Now NG shows
// what runs, and SE is listed above the tree. Pasting the counterflow example into a flame project
// offers what a counterflow needs, is ready to run, and shows the text read only, with what it
// holds, while the tree lacks some of it, until it is taken into the tree.
TEST_F(OptionsPage, ShowsWhatTheRunWillUse) {
  newFrom("H2AIR_FLAME");
  QString t = text();
  const int ng = t.indexOf("NG  =");
  ASSERT_GE(ng, 0) << t.toStdString();
  t.replace(ng, 16, "NG  =      120. \nSE  =     1.0E4 ");
  setText(t);
  EXPECT_EQ(appsupport::optionField(window, "NG")->text(), "120.");
  ASSERT_TRUE(window->settings->heldNote->isVisible());
  EXPECT_TRUE(window->settings->heldNote->text().endsWith("SE = 1.0E4")) << window->settings->heldNote->text().toStdString();
  appsupport::expandGroup(window, "Output parameters");
  apppictures::save(window, "options_held_in_text.png");
  // The counterflow example pasted over the flame's text.
  setText(example("h2-counterflow"));
  EXPECT_TRUE(window->settings->textView->isVisible());
  EXPECT_FALSE(window->settings->tree->isVisible());
  // What a counterflow needs is offered at once; what the flame's tree still lacks is named.
  const QString note = window->settings->textNote->text();
  EXPECT_TRUE(note.contains("which the page does not hold")) << note.toStdString();
  for (const char* offered : {"InnerB", "v_in", "J_out"}) EXPECT_FALSE(note.contains(offered)) << note.toStdString();
  // Finding: "Not ready to run: ... J_outer 0 without v_outer refused" beside a summary listing
  // J_out 1 and v_in 1. The checks read the text: ready to run.
  EXPECT_EQ(window->runState->text(), "Ready to run");
  EXPECT_TRUE(window->runBtn->isEnabled());
  QTreeWidgetItem* options = window->settings->textTree->topLevelItem(0);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->text(0), "OPTIONS");
  EXPECT_EQ(options->child(0)->text(0), "Impuls -2 \u2014 Flow configuration: counterflow flame");
  apppictures::save(window, "options_text_read_only.png");
  apppictures::saveScaled(window, "options_text_read_only@2x.png");
  // Taken into the tree: the page is the options again, and shows the counterflow.
  window->settings->takeBtn->click();
  EXPECT_FALSE(window->settings->textView->isVisible());
  EXPECT_TRUE(window->settings->tree->isVisible());
  ASSERT_NE(combo("IMPULS"), nullptr);
  EXPECT_EQ(combo("IMPULS")->currentText(), "counterflow flame");
  EXPECT_EQ(window->project->getValueForOption("BCR_PHI"), "-4.688E4");
  EXPECT_TRUE(window->project->unrepresented.isEmpty()) << window->project->unrepresented.join(", ").toStdString();
  EXPECT_TRUE(window->project->heldInText.isEmpty()) << window->project->heldInText.join(", ").toStdString();
  EXPECT_EQ(window->runState->text(), "Ready to run");
}

// Finding: a red field was hard to find (the tree collapsed, the status bar not naming it). Now the
// status bar names it with a link, the tree is opened at it, and Run is disabled with the reason.
TEST_F(OptionsPage, AFieldNoRunTakesIsNamedAndFound) {
  newFrom("H2AIR_FLAME");
  QString t = text();
  const int ng = t.indexOf("NG  =");
  t.replace(ng, 16, "NG  =        1. ");
  setText(t);
  EXPECT_EQ(window->runState->text(),
            "<a href=\"NG\">NG</a> holds a value no run takes (marked red): \"1.\" (Conditions: Number of grid "
            "points NG below 3 (two boundary points and one between them))");
  OptionField* field = appsupport::optionField(window, "NG");
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->property("invalid").toBool());
  QTreeWidgetItem* group = nullptr;
  for (QTreeWidgetItem* i = window->settings->tree->currentItem(); i; i = nullptr) group = i;
  for (int k = 0; k < window->settings->tree->topLevelItem(0)->childCount(); ++k) {
    QTreeWidgetItem* g = window->settings->tree->topLevelItem(0)->child(k);
    for (int c = 0; c < g->childCount(); ++c)
      if (window->settings->tree->itemWidget(g->child(c), 1) == field) group = g;
  }
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->isExpanded()) << "opened at the field";
  EXPECT_FALSE(window->runBtn->isEnabled());
  EXPECT_FALSE(window->runAct->isEnabled());
  EXPECT_TRUE(window->runBtn->toolTip().startsWith("No run can start yet: NG = \"1.\"")) << window->runBtn->toolTip().toStdString();
  window->selector->setCurrentIndex(MainWindow::HomePage);
  emit window->runState->linkActivated("NG");
  EXPECT_EQ(window->selector->stack->currentIndex(), MainWindow::OptionsPage);
  EXPECT_EQ(window->settings->tree->itemWidget(window->settings->tree->currentItem(), 1), field);
  apppictures::save(window, "options_red_field_named.png");
  // A negative end time is one the programs take.
  t = text();
  t.replace(t.indexOf("NG  ="), 16, "NG  =      100. ");
  const int te = t.indexOf("TE  =");
  t.replace(te, 16, "TE  =   -4.0E-3 ");
  setText(t);
  EXPECT_EQ(window->runState->text(), "Ready to run");
  EXPECT_TRUE(window->runBtn->isEnabled());
  EXPECT_EQ(window->runBtn->toolTip(), "Run the project: the preprocessor, then the solver, in the working folder (Ctrl+R)");
}

// Finding: choosing "counterflow flame" said "Ready to run" and the solver refused at once. Now the
// page offers what a counterflow needs and names the programs' refusal before the run.
TEST_F(OptionsPage, ACounterflowIsOfferedWhatItNeeds) {
  newFrom("H2AIR_FLAME");
  chooseFlame("counterflow flame");
  for (const char* name : {"INNERB", "V_IN", "J_OUT", "FIX"}) EXPECT_NE(combo(name), nullptr) << name;
  for (const char* name : {"BCL_v", "BCR_PHI"}) EXPECT_NE(appsupport::optionField(window, name), nullptr) << name;
  // Fix -1 of the flame stays: the solver's own refusal of a held flame without a profile.
  EXPECT_TRUE(window->runState->text().startsWith(
      "Not ready to run: FIX = -1: COUNTERFLOW WITH FIX -1 NEEDS THE PROFILE OF A FLAME TO HOLD IN PLACE"))
      << window->runState->text().toStdString();
  EXPECT_FALSE(window->runBtn->isEnabled());
  appsupport::expandGroup(window, "Grid and Flow");
  apppictures::save(window, "options_counterflow_offered.png");
  // Back to the flame: nothing ran, so the state is ready, not a stopped run.
  chooseFlame("laminar flat flame");
  EXPECT_EQ(window->runState->text(), "Ready to run");
}

// Finding: a fresh counterflow lacked FIX, V_OUT, G_IN, G_OUT and J_IN until another option
// changed, every change collapsed the tree, FIX offered no species and the refusal was cut at
// 1600 px. Now all are there from the start, the tree stays as opened, FIX offers each species by
// its number, and the refusal stands in full above the tree (pictures at 1600 x 1000 and, as on a
// screen of ratio 1.8, 2880 x 1800).
TEST_F(OptionsPage, AFreshCounterflowHasAllItsOptionsAndTheTreeStaysOpen) {
  newFrom("H2_COUNTERFLOW");
  window->resize(1600, 1000);
  window->settings->tree->expandAll();
  QApplication::processEvents();
  for (const char* name : {"FIX", "V_OUT", "G_IN", "G_OUT", "J_IN", "CONVEC"}) EXPECT_NE(combo(name), nullptr) << name;
  ASSERT_NE(combo("CONVEC"), nullptr);
  EXPECT_GE(combo("CONVEC")->findData("2"), 0) << "the counterflow's balanced faces offered";
  QComboBox* fix = combo("FIX");
  ASSERT_NE(fix, nullptr);
  EXPECT_GE(fix->findText("species 1: mass fraction of H2"), 0);
  const auto collapsed = [&] {
    int n = 0;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* i) {
      if (i->childCount() > 0 && !i->isExpanded()) ++n;
      for (int k = 0; k < i->childCount(); ++k) walk(i->child(k));
    };
    for (int k = 0; k < window->settings->tree->topLevelItemCount(); ++k) walk(window->settings->tree->topLevelItem(k));
    return n;
  };
  EXPECT_EQ(collapsed(), 0);
  // The tree made anew (a flow that needs more options, a text taken in) stays as opened.
  window->settings->updateScheme(nullptr);
  EXPECT_EQ(collapsed(), 0);
  // Fixed at a temperature: the programs' refusals in full above the tree.
  fix = combo("FIX");
  fix->setCurrentIndex(fix->findText("temperature"));
  QApplication::processEvents();
  EXPECT_EQ(collapsed(), 0);
  QLabel* note = window->settings->refusalNote;
  EXPECT_TRUE(note->isVisible());
  EXPECT_TRUE(note->text().contains("use Fix with the number of a species whose mass fraction differs between the "
                                    "streams (the fuel)"))
      << note->text().toStdString();
  EXPECT_TRUE(note->text().contains("AND RESTART THE BURNING FLAME WITH FIX")) << note->text().toStdString();
  EXPECT_TRUE(window->runState->toolTip().startsWith("<qt><p>")) << "a tooltip that wraps";
  EXPECT_FALSE(window->runBtn->isEnabled());
  apppictures::save(window, "options_counterflow_refused_1600.png");
  apppictures::saveScaled(window, "options_counterflow_refused_2880.png", 1.8);
  // Fixed at the fuel's mass fraction: only the refusal of a held flame without a profile stays.
  fix->setCurrentIndex(fix->findText("species 1: mass fraction of H2"));
  QApplication::processEvents();
  EXPECT_EQ(window->project->getValueForOption("FIX"), "1");
  EXPECT_TRUE(text().contains(QRegularExpression("FIX +1\\b"))) << text().toStdString();
  EXPECT_TRUE(note->text().startsWith("Not ready to run: FIX = 1: COUNTERFLOW WITH FIX 1 NEEDS THE PROFILE"))
      << note->text().toStdString();
}

// A state longer than the status bar's room shows its start, as a label of its start alone shows it,
// the whole in its tooltip; a short one stands at the right.
TEST_F(OptionsPage, ALongStateShowsItsStart) {
  newFrom("H2AIR_FLAME");
  chooseFlame("counterflow flame");
  window->resize(560, 600);
  QApplication::processEvents();
  StatusLabel* state = window->runState;
  const QString text = state->text();
  ASSERT_TRUE(text.startsWith("Not ready to run: FIX = -1")) << text.toStdString();
  ASSERT_GT(state->sizeHint().width(), state->width());
  EXPECT_TRUE(state->toolTip().contains(text.mid(18))) << state->toolTip().toStdString();
  QLabel start(text.left(20));
  start.setFont(state->font());
  start.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  start.resize(state->size());
  const QImage shown = state->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage wanted = start.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect strip(0, 0, 80, shown.height());
  EXPECT_EQ(shown.copy(strip), wanted.copy(strip));
  apppictures::save(window, "status_long_state.png");
  chooseFlame("laminar flat flame");
  EXPECT_EQ(state->text(), "Ready to run");
  EXPECT_TRUE(state->alignment() & Qt::AlignRight);
}

// The counterflow example is a scheme of the start page, and ready to run as shipped.
TEST_F(OptionsPage, TheCounterflowSchemeIsOnTheStartPage) {
  newFrom("H2_COUNTERFLOW");
  EXPECT_EQ(window->project->getValueForOption("IMPULS"), "-2");
  EXPECT_EQ(window->runState->text(), "Ready to run");
  EXPECT_TRUE(window->project->unrepresented.isEmpty());
}

// Finding: Ctrl+Z in the keyword editor was a history of its own. Now the editor's undo is the
// window's: " xyz" typed goes with one Ctrl+Z, the unsaved mark with it; the editor's context menu
// offers the window's Undo and Redo.
TEST_F(OptionsPage, TheEditorsUndoIsTheWindows) {
  newFrom("H2AIR_FLAME");
  window->selector->setCurrentIndex(MainWindow::FilesPage);
  QTextEdit* edit = keywordEditor();
  ASSERT_NE(edit, nullptr);
  const QString before = edit->toPlainText();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  edit->setFocus();
  QTextCursor cursor = edit->textCursor();
  cursor.movePosition(QTextCursor::Start);
  cursor.movePosition(QTextCursor::EndOfLine);
  edit->setTextCursor(cursor);
  QTest::keyClicks(edit, " xyz");
  EXPECT_TRUE(window->windowTitle().contains("*"));
  QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(edit->toPlainText(), before);
  EXPECT_FALSE(window->windowTitle().contains("*")) << window->windowTitle().toStdString();
  QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(edit->toPlainText().contains(" xyz"));
  // The context menu's Undo is the window's.
  emit edit->customContextMenuRequested(QPoint(5, 5));
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->actions().contains(window->undoAct));
  EXPECT_TRUE(menu->actions().contains(window->redoAct));
  menu->close();
}

// The Edit menu's Cut, Copy, Paste and Select All act on the text with the focus, also after the
// menu bar took the focus to open the menu; on a read-only text only Copy and Select All.
TEST_F(OptionsPage, EditMenuCutsCopiesAndPastesTheTextWithTheFocus) {
  newFrom("H2AIR_FLAME");
  window->selector->setCurrentIndex(MainWindow::FilesPage);
  QTextEdit* edit = keywordEditor();
  ASSERT_NE(edit, nullptr);
  window->activateWindow();
  QApplication::setActiveWindow(window);
  edit->setFocus();
  QApplication::processEvents();
  QStringList entries;
  for (QAction* a : window->editMenu->actions())
    if (!a->isSeparator()) entries << a->text().remove('&');
  EXPECT_EQ(entries, QStringList({"Undo", "Redo", "Cut", "Copy", "Paste", "Select All"}));
  // The first line selected, cut, pasted back at the end; the menu bar holding the focus between.
  QTextCursor cursor = edit->textCursor();
  cursor.movePosition(QTextCursor::Start);
  cursor.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
  edit->setTextCursor(cursor);
  const QString first = cursor.selectedText();
  ASSERT_FALSE(first.isEmpty());
  window->menuBar()->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(window->cutAct->isEnabled());
  window->cutAct->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), first);
  EXPECT_FALSE(edit->toPlainText().startsWith(first));
  edit->moveCursor(QTextCursor::End);
  window->pasteAct->trigger();
  EXPECT_TRUE(edit->toPlainText().endsWith(first));
  window->selectAllAct->trigger();
  window->copyAct->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), edit->toPlainText());
  // A read-only text (the preprocessor's console) copies, but takes no cut or paste.
  window->selector->setCurrentIndex(MainWindow::TerminalPage);
  auto* terminal = qobject_cast<Simulator*>(window->selector->stack->widget(MainWindow::TerminalPage));
  terminal->logs.at(0)->setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(window->cutAct->isEnabled());
  EXPECT_FALSE(window->pasteAct->isEnabled());
  EXPECT_TRUE(window->copyAct->isEnabled());
  EXPECT_TRUE(window->selectAllAct->isEnabled());
}

// An option row's tooltip says what the option does (the catalogue's detail), with its name and
// text whole; a menu's tooltip holds its value whole, which the box may cut, with what it does.
TEST_F(OptionsPage, TooltipsHoldTheWholeTextAndWhatTheOptionDoes) {
  newFrom("H2_COUNTERFLOW");
  window->settings->tree->expandAll();
  QComboBox* innerb = combo("INNERB");
  ASSERT_NE(innerb, nullptr);
  const OOption* option = window->project->getOption("INNERB");
  ASSERT_NE(option, nullptr);
  ASSERT_FALSE(option->detail.isEmpty());
  QTreeWidgetItem* row = nullptr;
  for (QTreeWidgetItemIterator it(window->settings->tree); *it; ++it)
    if (window->settings->tree->itemWidget(*it, 1) == innerb) row = *it;
  ASSERT_NE(row, nullptr);
  const QString tip = row->toolTip(0);
  EXPECT_TRUE(tip.contains("<b>INNERB</b> Inner boundary")) << tip.toStdString();
  EXPECT_TRUE(tip.contains(option->detail)) << tip.toStdString();
  EXPECT_NE(tip, row->text(0)) << "not the label again";
  EXPECT_TRUE(innerb->toolTip().contains(innerb->currentText().toHtmlEscaped())) << innerb->toolTip().toStdString();
  EXPECT_TRUE(innerb->toolTip().contains(innerb->itemData(innerb->currentIndex(), Qt::ToolTipRole).toString()));
  // Another value: its tooltip follows.
  innerb->setCurrentIndex(innerb->currentIndex() == 0 ? 1 : 0);
  EXPECT_TRUE(innerb->toolTip().contains(innerb->currentText().toHtmlEscaped())) << innerb->toolTip().toStdString();
}

// A project file dropped on the window opens as from the menu.
TEST_F(OptionsPage, ADroppedProjectFileOpens) {
  newFrom("H2AIR_IGNITION");
  ASSERT_TRUE(window->project->save(QDir::current().absoluteFilePath("dropped.xml")));
  newFrom("H2AIR_FLAME");
  Answerer answers;
  answers.buttonAnswers << "Discard";
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QDir::current().absoluteFilePath("dropped.xml"))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &drop);
  EXPECT_EQ(window->project->name, "H2AIR_IGNITION");
  EXPECT_EQ(window->project->dataFile, QDir::current().absoluteFilePath("dropped.xml"));
}

// Finding: the progress bar dropped to 0 % after Stop. It keeps what the run reached.
TEST_F(OptionsPage, StopKeepsTheProgressReached) {
  qputenv("STANDIN_TAVRUN.X", "flame-paced");
  newFrom("H2AIR_FLAME");
  window->runBtn->click();
  auto* page = qobject_cast<Simulator*>(window->selector->stack->widget(MainWindow::TerminalPage));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->progress->value() > 0 && window->project->status == Project::Running; },
                              kWaitMs));
  const int reached = page->progress->value();
  {
    MessageCapture quiet;
    window->project->stop();
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->project->status != Project::Running; }, kWaitMs));
  QApplication::processEvents();
  EXPECT_GE(page->progress->value(), reached);
  EXPECT_LT(page->progress->value(), 1000);
}

}  // namespace

// The desktop conventions walked in the main window at two screen sizes, 1600 x 1000 and
// 2880 x 1800 (twice the pixels of 1440 x 900), with stand-ins for the two programs: each is
// checked as a user meets it, and its evidence drawn into "pictures/conventions-<size>/" beside the
// test program (a strip above each picture holds the window's title, which no window manager draws
// here; menus, boxes and tooltips are drawn where they open), with a table "conventions.md" of
// every convention, its state and its picture.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QProgressBar>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <functional>

#include "app/accesskeys.h"
#include "app/schemeextras.h"
#include "appsupport.h"
#include "graphs/datatable.h"
#include "graphs/results.h"
#include "graphsupport.h"
#include "model/project.h"
#include "windowtest.h"

namespace {

using appsupport::Answerer;
using appsupport::kWaitMs;
using windowtest::replaceLine;

// The screen is counted in device pixels, so the fixture divides by the ratio to size the window
// and multiplies by it to size the pictures: 2880 / 2.0 gives a window 1440 wide, drawn 2880 wide
// again.
struct ScreenSize {
  const char* name;
  QSize screen;
  qreal ratio;  // device pixels per pixel of the layout
};
// The test parameter is an index into this table. The name goes into the picture folder and the
// test's name, and the latter replaces the character at index 4, so a new size needs a width of
// four digits.
const ScreenSize kSizes[] = {{"1600x1000", {1600, 1000}, 1.0}, {"2880x1800", {2880, 1800}, 2.0}};

// Holds one window for the whole test. Each walk() runs a check that looks at the window, has
// keep() store a picture and returns its path; walk() turns that into a table row in "rows", which
// writeTable() puts out at the end. The helpers in between open menus, find work files and compose
// the pictures.
class Conventions : public testsupport::InTempDir, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    size = kSizes[GetParam()];
    folder = QDir(pictureDir()).filePath(QStringLiteral("conventions-%1").arg(QString::fromLatin1(size.name)));
    // Emptied first, so that pictures or a table of an earlier run cannot pass for evidence of
    // this one.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    appsupport::placeSchemes();
    appsupport::linkPrograms(STANDIN_PATH, STANDIN_PATH);
    appsupport::standinModes("silent", "flame");
    window = appsupport::openWindow();
    window->resize(size.screen / size.ratio);
    // The whole screen, as a maximised window has it (where the screen is as large).
    window->move(window->screen()->availableGeometry().topLeft());
  }
  // Undoes SetUp in reverse order, the base class last. It also runs after an ASSERT has ended the
  // test early, so the window may still have a run under way here.
  void TearDown() override {
    appsupport::discardWindow(window);
    appsupport::clearStandinModes();
    InTempDir::TearDown();
  }

  // What a widget shows, in device pixels.
  QImage shot(QWidget* w) {
    QApplication::processEvents();
    QImage image;
    // Where the widget's screen is at least as dense as the wanted size, grab() delivers the
    // pixels. Otherwise the widget is rendered into a pixmap of the wanted density: at ratio 2.0 a
    // widget of 1440 x 900 fills 2880 x 1800 pixels even on an ordinary screen.
    if (w->devicePixelRatioF() >= size.ratio) {
      image = w->grab().toImage();
    } else {
      QPixmap picture(w->size() * size.ratio);
      picture.setDevicePixelRatio(size.ratio);
      // A new pixmap has undefined content; the white stands wherever the widget paints nothing.
      picture.fill(Qt::white);
      w->render(&picture);
      image = picture.toImage();
    }
    // From here on the image counts plain pixels. With a ratio of 2 left on it, the painter in
    // framed() would draw it at half its size.
    image.setDevicePixelRatio(1.0);
    return image;
  }
  // The window under a strip with its title, the widgets opened over it where they stand.
  QImage framed(const QList<QWidget*>& over = {}) {
    // The widgets over the window first: the events a shot lets through may close them.
    QVector<QPair<QPoint, QImage>> opened;
    // Null and hidden widgets are passed over, so a check can hand in a dialog it failed to find
    // and still get a picture of the window. The place is taken relative to the window and scaled:
    // an offset of (10, 25) becomes (20, 50) at ratio 2.0.
    for (QWidget* w : over)
      if (w && w->isVisible())
        opened.append({(w->mapToGlobal(QPoint()) - window->mapToGlobal(QPoint())) * size.ratio, shot(w)});
    const QImage body = shot(window);
    const int strip = int(30 * size.ratio);
    // Only the strip adds to the window's size, 1800 + 60 rows at ratio 2.0, so whatever part of
    // an opened widget reaches past the window's edge is cut off in the picture.
    QImage out(body.width(), body.height() + strip, QImage::Format_ARGB32);
    out.fill(QColor(56, 60, 66));
    QPainter p(&out);
    QFont font = window->font();
    font.setPixelSize(int(15 * size.ratio));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, out.width(), strip), Qt::AlignCenter, window->windowTitle());
    p.drawImage(0, strip, body);
    // Drawn in the order given, a later widget covering an earlier one; a submenu therefore has to
    // follow its menu in the list.
    for (const auto& [at, image] : opened) p.drawImage(at + QPoint(0, strip), image);
    return out;
  }
  // Keeps a picture of convention `n` and returns its path.
  QString keep(int n, const char* name, const QImage& image) {
    // The number is padded to two digits ("01_menu_project.png"), which keeps the files in the
    // order of the conventions when sorted by name.
    const QString file = QDir(folder).filePath(QStringLiteral("%1_%2.png").arg(n, 2, 10, QLatin1Char('0')).arg(QString::fromLatin1(name)));
    // A picture that cannot be saved counts as a failure of the check that asked for it, and so
    // marks its row as broken.
    EXPECT_TRUE(image.save(file)) << file.toStdString();
    return file;
  }
  // A convention walked: its checks, then its row of the table (present when no check failed).
  void walk(int n, const char* convention, const std::function<QString()>& check) {
    // The count is compared before and after, so a row answers only for failures of its own check.
    // Checks return a string and therefore use EXPECT, as ASSERT needs a void function; a broken
    // convention does not keep the later ones from being walked.
    const int before = failures();
    const QString picture = check();
    const bool present = failures() == before;
    rows << QStringLiteral("| %1 | %2 | %3 | %4 |").arg(n).arg(QString::fromLatin1(convention),
                                                             present ? QStringLiteral("present") : QStringLiteral("broken"),
                                                             QFileInfo(picture).fileName());
  }
  // Counts the failed parts recorded so far for the whole running test, those outside any walk()
  // included; only the difference between two calls says something about one check.
  static int failures() {
    const ::testing::TestResult* r = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int n = 0;
    for (int i = 0; i < r->total_part_count(); ++i) n += r->GetTestPartResult(i).failed() ? 1 : 0;
    return n;
  }
  // Titles are compared without the access key mark, so "Project" is found wherever its "&"
  // stands. The text is a copy, the action keeps its mark. Null when no title matches.
  QMenu* menu(const QString& title) {
    for (QAction* a : window->menuBar()->actions())
      if (a->text().remove('&') == title) return a->menu();
    return nullptr;
  }
  // A menu of the menu bar opened below its title.
  void openMenu(QMenu* m, QMenu* below = nullptr) {
    QPoint at = window->menuBar()->mapToGlobal(QPoint(0, window->menuBar()->height()));
    if (below) at = below->mapToGlobal(QPoint(below->width(), 0));
    // popup() returns at once, where exec() would hold the test until the menu closed. The caller
    // has to hide the menu itself after taking its picture.
    m->popup(at);
    QApplication::processEvents();
  }
  void writeTable() {
    QFile out(QDir(folder).filePath("conventions.md"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Both values go in through a single arg() call, so a percent sign with a digit inside a row
    // would not be taken for a place to fill.
    out.write(QStringLiteral("Conventions at %1\n\n| # | convention | state | picture |\n|---|---|---|---|\n%2\n")
                  .arg(QString::fromLatin1(size.name), rows.join('\n'))
                  .toUtf8());
  }
  // Window shortcuts and keyboard focus work only in the active window. The second call tells Qt
  // directly, without waiting for the window system to grant the activation.
  void activate() {
    window->activateWindow();
    QApplication::setActiveWindow(window);
  }
  QString workFile(const char* name) { return QDir(window->workPath).filePath(QString::fromLatin1(name)); }

  ScreenSize size;
  QString folder;
  MainWindow* window = nullptr;
  // Rows in the order walked; the test sorts them by number before writing.
  QStringList rows;
};

// The walks follow the state of one session, not their numbers. An edit gives the unsaved mark and
// the close prompt, the save gives the recent file, a bad paste gives the error message, and a
// held run gives progress and Stop. Moving a walk means checking what the ones before it leave
// behind. An ASSERT between walks ends the test before the table is written.
TEST_P(Conventions, AllTwentyTwoAreMet) {
  walk(17, "About box", [&] {
    window->aboutAct->trigger();
    QWidget* about = nullptr;
    // The dialog is looked up by object name among the visible top-level widgets, since triggering
    // the action returns no pointer to it.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "AboutDialog" && w->isVisible()) about = w;
    EXPECT_NE(about, nullptr);
    const QString file = keep(17, "about", framed({about}));
    if (about) about->close();
    return file;
  });
  walk(18, "Help (F1: the first steps)", [&] {
    activate();
    QTest::keyClick(window, Qt::Key_F1);
    QWidget* help = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "HelpDialog" && w->isVisible()) help = w;
    EXPECT_NE(help, nullptr);
    const QString file = keep(18, "help", framed({help}));
    if (help) help->close();
    return file;
  });
  appsupport::clickScheme(window, "H2AIR_FLAME");
  // Everything below works on this project, so the test stops here if the scheme did not open.
  ASSERT_EQ(window->project->name, "H2AIR_FLAME");
  walk(13, "Resizable layout at this size", [&] {
    appsupport::expandGroup(window, "Grid and Flow");
    appsupport::expandGroup(window, "Output parameters");
    // A layout whose minimum is larger than the screen would force the window beyond the size
    // asked for, and shows up here.
    EXPECT_EQ(window->size(), size.screen / size.ratio);
    // The option tree takes the room the window gives.
    EXPECT_GT(window->settings->tree->width(), window->width() / 2);
    EXPECT_GT(window->settings->tree->height(), window->height() / 2);
    return keep(13, "layout_options", framed());
  });
  walk(14, "High-DPI rendering (device pixels of the screen)", [&] {
    const QImage image = shot(window);
    EXPECT_EQ(image.size(), size.screen);
    window->selector->setCurrentIndex(MainWindow::HomePage);
    return keep(14, "pixels_home", framed());
  });
  // The previous walk left the Home page. The shortcut walk below counts on starting from Options,
  // where one Ctrl+PageDown leads to Files.
  window->selector->setCurrentIndex(MainWindow::OptionsPage);
  walk(1, "Menus with access keys", [&] {
    for (QAction* title : window->menuBar()->actions()) {
      EXPECT_FALSE(accesskeys::keyOf(title->text()).isNull()) << title->text().toStdString();
      for (QAction* a : title->menu()->actions()) {
        // Separators carry no text and so have no key to look for.
        if (!a->isSeparator()) {
          EXPECT_FALSE(accesskeys::keyOf(a->text()).isNull()) << a->text().toStdString();
        }
      }
    }
    QMenu* project = menu("Project");
    openMenu(project);
    const QString file = keep(1, "menu_project", framed({project}));
    project->hide();
    return file;
  });
  walk(2, "Keyboard shortcuts", [&] {
    EXPECT_EQ(window->runAct->shortcut(), QKeySequence("Ctrl+R"));
    EXPECT_EQ(window->stopAct->shortcut(), QKeySequence("Ctrl+."));
    EXPECT_EQ(window->saveAct->shortcut(), QKeySequence("Ctrl+S"));
    activate();
    QTest::keyClick(window, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(window->selector->stack->currentIndex(), MainWindow::FilesPage);
    QTest::keyClick(window, Qt::Key_PageUp, Qt::ControlModifier);
    QMenu* run = menu("Run");
    openMenu(run);
    const QString file = keep(2, "menu_run", framed({run}));
    run->hide();
    return file;
  });
  walk(9, "Tooltips", [&] {
    for (QWidget* w : std::initializer_list<QWidget*>{window->saveBtn, window->runBtn, window->stopBtn, window->selector->list})
      EXPECT_FALSE(w->toolTip().isEmpty()) << w->metaObject()->className();
    // Shown directly, which spares the test a hover and its delay.
    QToolTip::showText(window->runBtn->mapToGlobal(QPoint(4, -30)), window->runBtn->toolTip(), window->runBtn);
    QWidget* tip = nullptr;
    // Qt's tooltip widget is a private class, so it can only be recognised by its class name.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->inherits("QTipLabel") && w->isVisible()) tip = w;
    EXPECT_NE(tip, nullptr);
    const QString file = keep(9, "tooltip_run", framed({tip}));
    QToolTip::hideText();
    return file;
  });
  walk(3, "Undo and redo", [&] {
    appsupport::typeOption(window, "TE", "3.0E-3");
    EXPECT_EQ(window->project->getValueForOption("TE"), "3.0E-3");
    EXPECT_EQ(window->undoAct->text().remove('&'), "Undo Option Change");
    QMenu* edit = menu("Edit");
    openMenu(edit);
    const QString file = keep(3, "menu_edit_undo", framed({edit}));
    edit->hide();
    window->undoAct->trigger();
    EXPECT_NE(window->project->getValueForOption("TE"), "3.0E-3");
    // The redo is more than a check: it leaves the project changed, which the unsaved mark and the
    // close prompt of the next two walks depend on.
    window->redoAct->trigger();
    EXPECT_EQ(window->project->getValueForOption("TE"), "3.0E-3");
    return file;
  });
  walk(20, "Window title with the unsaved mark", [&] {
    EXPECT_TRUE(window->windowTitle().contains("* - Tavlen GUI")) << window->windowTitle().toStdString();
    return keep(20, "title_unsaved", framed());
  });
  walk(4, "Save prompt on close", [&] {
    QString file;
    QStringList buttons;
    Answerer answers;
    // Set up before close(), because close() comes back only after the box has been answered;
    // button texts and picture must be taken while it is open.
    testanswers::whenShown<QMessageBox>(window, [&](QMessageBox* box) {
      for (QAbstractButton* b : box->buttons()) buttons << b->text().remove('&');
      EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::Cancel));
      file = keep(4, "close_prompt", framed({box}));
    });
    answers.buttonAnswers << "Cancel";
    window->close();
    EXPECT_TRUE(window->isVisible()) << "Cancel keeps the window";
    // Sorted, so that the order in which the box lists its buttons does not matter.
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"Cancel", "Discard", "Save"}));
    return file;
  });
  walk(21, "Drag-free file choice (Save As, Open and Recent from the menu)", [&] {
    Answerer answers;
    // The answer for the file dialog is queued before Save As is triggered. The saved file is also
    // the single entry the recent files walk expects.
    answers.fileAnswers << QDir::current().absoluteFilePath("walk.tavlen");
    window->saveAsAct->trigger();
    EXPECT_TRUE(QFile::exists("walk.tavlen"));
    EXPECT_FALSE(window->windowTitle().contains("*"));
    EXPECT_EQ(window->openAct->shortcut(), QKeySequence("Ctrl+O"));
    QMenu* project = menu("Project");
    openMenu(project);
    const QString file = keep(21, "menu_open", framed({project}));
    project->hide();
    return file;
  });
  walk(5, "Recent files", [&] {
    EXPECT_EQ(window->recentMenu->actions().size(), 1);
    EXPECT_EQ(window->recentMenu->actions().first()->toolTip(), QDir::current().absoluteFilePath("walk.tavlen"));
    QMenu* project = menu("Project");
    openMenu(project);
    // Opened at the top right corner of its own entry, where a submenu would unfold, with the
    // Project menu still open beneath it.
    window->recentMenu->popup(project->mapToGlobal(project->actionGeometry(window->recentMenu->menuAction()).topRight()));
    const QString file = keep(5, "menu_recent", framed({project, window->recentMenu}));
    window->recentMenu->hide();
    project->hide();
    return file;
  });
  QTextEdit* edit = nullptr;
  for (const SESources& s : window->extras->sources)
    if (s.id == "CUSTOM_INP") edit = s.edit;
  ASSERT_NE(edit, nullptr);
  // A copy, taken before any edit; the walks below paste it back to undo what they did to the
  // text.
  const QString original = window->project->getExtra("CUSTOM_INP")->text;
  walk(11, "Copy and paste (the keyword text pasted whole)", [&] {
    window->selector->setCurrentIndex(MainWindow::FilesPage);
    QString pasted = original;
    // Puts an unknown species on its own line right under the heading. If the heading were not
    // found the text would stay as it was, and the check for FOO below would fail.
    pasted.replace("GAS PHASE SPECIES\n", "GAS PHASE SPECIES\nFOO\n");
    QApplication::clipboard()->setText(pasted);
    edit->setFocus();
    // Selecting all first makes the paste replace the text instead of adding to it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(window->project->getExtra("CUSTOM_INP")->text.contains("\nFOO\n"));
    return keep(11, "files_pasted", framed());
  });
  walk(15, "Error messages that say what and how to fix", [&] {
    // Reads the state left by the paste of FOO. Label and tooltip are joined, so each part of the
    // message may stand in either.
    const QString said = window->runState->text() + " " + window->runState->toolTip();
    EXPECT_TRUE(said.contains("ERROR - Species FOO not found in thermochemical database")) << said.toStdString();
    EXPECT_TRUE(said.contains("add one, or take the species out of the list")) << said.toStdString();
    EXPECT_FALSE(window->runBtn->isEnabled());
    QToolTip::showText(window->runState->mapToGlobal(QPoint(0, -60)), window->runState->toolTip(), window->runState);
    QWidget* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->inherits("QTipLabel") && w->isVisible()) tip = w;
    const QString file = keep(15, "refusal_status", framed({tip}));
    QToolTip::hideText();
    // Pasted back: ready again.
    QApplication::clipboard()->setText(original);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    // The run can start again only if pasting the original text cleared the refusal; the walks
    // with a solver need that.
    EXPECT_TRUE(window->runBtn->isEnabled()) << window->runState->text().toStdString();
    return file;
  });
  walk(19, "Consistent OK/Cancel (a box's default and Escape)", [&] {
    // A number read otherwise than typed: Run asks, its safe answer the default and Escape's.
    replaceLine(edit, "NT  =", "NT  =      5001");
    QString file;
    // The handler has to be in place before Run is clicked, as the click does not return while the
    // box is open.
    testanswers::whenShown<QMessageBox>(window, [&](QMessageBox* box) {
      // The safe answer is the default and Escape's, in the role of a Cancel.
      EXPECT_EQ(box->defaultButton(), box->escapeButton());
      EXPECT_EQ(box->buttonRole(box->defaultButton()), QMessageBox::RejectRole);
      file = keep(19, "ask_misread", framed({box}));
      QTest::keyClick(box, Qt::Key_Escape);
      EXPECT_EQ(box->clickedButton(), box->defaultButton());
      // A box that ignored Escape would hold the click below for good, so it is reported and then
      // dismissed.
      if (box->isVisible()) {
        ADD_FAILURE() << "Escape left the box open";
        box->reject();
      }
    });
    window->runBtn->click();
    EXPECT_NE(window->project->status, Project::Running);
    EXPECT_EQ(window->selector->stack->currentIndex(), MainWindow::FilesPage);
    // Takes the misread number out again, so that the next click on Run starts without a question.
    QApplication::clipboard()->setText(original);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    return file;
  });
  // A run that waits after its first output until it is let go.
  appsupport::standinModes("silent", "flame-paced");
  // Created before the first run is started, as it counts outcomes from here on: wait(1) is for
  // the finished run, wait(2) for the stopped one at the end.
  appsupport::Outcomes outcomes(window);
  window->selector->setCurrentIndex(MainWindow::OptionsPage);
  window->runBtn->click();
  // Both waits are needed before looking at the progress: the file shows that the program has got
  // to its pause, the positive value that the window has read its output. The run then stays held
  // for the next three walks.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(workFile("ready")); }, kWaitMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->project->progressPromille() > 0; }, kWaitMs));
  walk(7, "Progress (bar, title and status bar)", [&] {
    EXPECT_TRUE(window->progress->isVisible());
    EXPECT_GT(window->progress->value(), 0);
    EXPECT_TRUE(window->windowTitle().contains(" %)")) << window->windowTitle().toStdString();
    EXPECT_TRUE(window->runState->text().startsWith("Running")) << window->runState->text().toStdString();
    return keep(7, "progress", framed());
  });
  walk(16, "Stop reachable from every page", [&] {
    // Relies on the page numbers running without a gap from Home to Terminal.
    for (int page = MainWindow::HomePage; page <= MainWindow::TerminalPage; ++page) {
      window->selector->setCurrentIndex(page);
      EXPECT_TRUE(window->stopBtn->isVisible() && window->stopBtn->isEnabled()) << page;
    }
    window->selector->setCurrentIndex(MainWindow::HomePage);
    return keep(16, "stop_on_home", framed());
  });
  walk(22, "Responsiveness (pages answer the keyboard while the solver runs)", [&] {
    window->activateWindow();
    QApplication::setActiveWindow(window);
    // The walk before ended on Home, so two steps lead over Options to Files.
    QTest::keyClick(window, Qt::Key_PageDown, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(window->selector->stack->currentIndex(), MainWindow::FilesPage);
    EXPECT_EQ(window->project->status, Project::Running);
    return keep(22, "pages_while_running", framed());
  });
  // Opening for writing creates the empty file, and its existence is what lets the held run go on;
  // the temporary closes it at once.
  ASSERT_TRUE(QFile(workFile("release")).open(QIODevice::WriteOnly));
  ASSERT_TRUE(outcomes.wait(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->project->status == Project::Finished; }, kWaitMs));
  walk(8, "Status bar (the state of the run)", [&] {
    EXPECT_EQ(window->runState->text(), "Run finished");
    window->selector->setCurrentIndex(MainWindow::TerminalPage);
    return keep(8, "status_finished", framed());
  });
  auto* results = qobject_cast<Results*>(window->selector->stack->widget(MainWindow::ResultsPage));
  ASSERT_NE(results, nullptr);
  walk(12, "Context menus (the result table's Copy and Select All)", [&] {
    window->selector->setCurrentIndex(MainWindow::ResultsPage);
    DataTable* table = results->table;
    EXPECT_GT(table->model->rowCount(), 0);
    // Rows 2 to 6 and columns 0 to 3, five rows of four cells.
    table->selectionModel()->select(QItemSelection(table->model->index(2, 0), table->model->index(6, 3)),
                                    QItemSelectionModel::Select);
    QString file;
    QStringList offered;
    // The menu holds sendEvent() below until it closes, so the work on it is queued beforehand and
    // runs from the menu's own event loop. Without a popup the list stays empty and the comparison
    // further down fails.
    QTimer::singleShot(0, [&] {
      auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!popup) return;
      for (QAction* a : popup->actions()) offered << a->text().remove('&');
      file = keep(12, "table_context_menu", framed({popup}));
      for (QAction* a : popup->actions())
        if (a->text().remove('&') == "Copy") a->trigger();
      popup->close();
    });
    // A cell in the middle of the selected block, so the menu is asked for on the selection.
    const QPoint at = table->visualRect(table->model->index(4, 2)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
    // The clipboard still holds the keyword text from the earlier pastes; cleared, it can only
    // pass with what Copy puts there.
    QApplication::clipboard()->clear();
    QApplication::sendEvent(table->viewport(), &event);
    EXPECT_EQ(offered, QStringList({"Copy", "Select All"}));
    EXPECT_EQ(QApplication::clipboard()->text().count('\n'), 6) << "the names and five rows";
    return file;
  });
  walk(10, "Keyboard navigation (side list and table)", [&] {
    DataTable* table = results->table;
    table->setFocus();
    QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(table->selectionModel()->selectedIndexes().size(), table->model->rowCount() * table->model->columnCount());
    window->selector->list->setFocus();
    // Starts from the Results page the previous walk left open, with Files as its neighbour above
    // in the list.
    QTest::keyClick(window->selector->list, Qt::Key_Up);
    EXPECT_EQ(window->selector->stack->currentIndex(), MainWindow::FilesPage);
    QTest::keyClick(window->selector->list, Qt::Key_Down);
    EXPECT_EQ(window->selector->stack->currentIndex(), MainWindow::ResultsPage);
    return keep(10, "keyboard_table", framed());
  });
  walk(6, "Cancel of long work (Stop of a run, its own state kept)", [&] {
    window->selector->setCurrentIndex(MainWindow::FilesPage);
    // Without "release" the new run pauses again and can be stopped midway; with the old "ready"
    // left in place the wait below would be over before the new run had reached its pause.
    QFile::remove(workFile("release"));
    QFile::remove(workFile("ready"));
    window->runBtn->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(workFile("ready")); }, kWaitMs));
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QTest::keyClick(window, Qt::Key_Period, Qt::ControlModifier);
    EXPECT_TRUE(outcomes.wait(2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->project->status != Project::Running; }, kWaitMs));
    EXPECT_EQ(window->runState->text(), "Run stopped") << window->runState->text().toStdString();
    EXPECT_FALSE(window->stopBtn->isEnabled());
    return keep(6, "run_stopped", framed());
  });
  std::sort(rows.begin(), rows.end(), [](const QString& a, const QString& b) {
    // A row starts with a bar, so section 0 is empty and section 1 holds the number: "| 17 | About
    // box |" gives 17. Compared as numbers, because as text 10 would come before 2.
    return a.section('|', 1, 1).trimmed().toInt() < b.section('|', 1, 1).trimmed().toInt();
  });
  // Written ahead of the final checks, so a table with broken rows is kept as well.
  writeTable();
  EXPECT_EQ(rows.size(), 22);
  EXPECT_EQ(rows.filter("| present |").size(), 22) << rows.join('\n').toStdString();
}

// Runs the whole walk once for each index of the size table, each run with its own window and
// folder.
INSTANTIATE_TEST_SUITE_P(Sizes, Conventions, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           std::string name = kSizes[info.param].name;
                           name[4] = '_';  // "1600x1000" -> "1600_1000"
                           return name;
                         });

}  // namespace

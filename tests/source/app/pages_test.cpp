// The pages around the project: the side list that switches them, the start page's list rows,
// the text pages and the scheme page, on a project made from the predefined hydrogen/air scheme.
#include <gtest/gtest.h>

#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QListWidget>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidgetItemIterator>

#include "app/optionedit.h"
#include "app/optionfiles.h"
#include "app/schemeextras.h"
#include "app/settings.h"
#include "appsupport.h"
#include "widgets/listdelegate.h"
#include "widgets/selector.h"

namespace {

// A project made from the predefined scheme, as the start page makes it.
class FromScheme : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    MessageCapture quiet;
    const QVector<Scheme*> schemes = Scheme::loadAll(SCHEMES_DAT, &o);
    ASSERT_FALSE(schemes.isEmpty());
    ASSERT_EQ(schemes.first()->name, "H2AIR_FLAME");  // the first of the shipped schemes
    project->newProject(schemes.first());
    qDeleteAll(schemes);
  }
  // The editor of option `name` on the scheme page.
  template <class Editor>
  Editor* editorOf(Settings& page, const QString& name) {
    for (QWidget* w : page.tree->widgets)
      if (auto* e = qobject_cast<Editor*>(w); e && e->option->name == name) return e;
    return nullptr;
  }
  QString keywords() { return *project->pointerToExtra("CUSTOM_INP"); }
};

// ---------------------------------------------------------------------------------------------
// Side list

TEST(SideList, SwitchesPagesAndKeepsSeparatorsOut) {
  Selector selector;
  QWidget a, b, c;
  EXPECT_EQ(selector.addWidget(&a, QIcon(":/images/home0_48.png"), "Home"), 0);
  EXPECT_EQ(selector.stack->currentWidget(), &a) << "the first page is shown at once";
  selector.addSeparator();
  EXPECT_EQ(selector.addWidget(&b, "Options"), 1);
  EXPECT_EQ(selector.addWidget(&c, QIcon(":/images/terminal_32.png"), "Terminal"), 2);
  {
    MessageCapture log;
    EXPECT_EQ(selector.addWidget(&b, "again"), -1);
    ASSERT_EQ(log.warnings().size(), 1);
    EXPECT_TRUE(log.warnings().first().startsWith("Selector::addWidget(). Widget"));
  }
  EXPECT_EQ(selector.list->count(), 4);
  QListWidgetItem* separator = selector.list->item(1);
  EXPECT_EQ(separator->flags(), Qt::NoItemFlags);
  EXPECT_EQ(selector.delegate->sizeHint(QStyleOptionViewItem(), selector.list->model()->index(1, 0)),
            QSize(32, 16));
  selector.list->setCurrentRow(3);
  EXPECT_EQ(selector.stack->currentWidget(), &c);
  selector.setCurrentIndex(1);
  EXPECT_EQ(selector.list->currentRow(), 2);
  EXPECT_EQ(selector.stack->currentWidget(), &b);
  // A disabled entry stays on the list but cannot be chosen; its page stays enabled.
  selector.setTabEnabled(1, false);
  EXPECT_EQ(selector.list->item(2)->flags(), Qt::ItemIsSelectable);
  EXPECT_TRUE(b.isEnabled());
  selector.setTabEnabled(1, true);
  EXPECT_EQ(selector.list->item(2)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

TEST(SideList, SeparatorIsAGreyLineAcrossTheMiddle) {
  Selector selector;
  QWidget a;
  selector.addWidget(&a, "Home");
  selector.addSeparator();
  QImage image(100, 16, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  QStyleOptionViewItem option;
  option.rect = QRect(0, 0, 100, 16);
  selector.delegate->paint(&p, option, selector.list->model()->index(1, 0));
  p.end();
  EXPECT_EQ(image.pixelColor(50, 8), QColor(192, 192, 192));
  EXPECT_EQ(image.pixelColor(5, 8), QColor(Qt::white)) << "the line spans the middle 80 %";
}

TEST(SideList, WideEnoughForItsLongestLabel) {
  Selector selector;
  QWidget a, b;
  selector.addWidget(&a, QIcon(":/images/home0_48.png"), "Home");
  EXPECT_EQ(selector.list->minimumWidth(), 80) << "short labels keep the narrow list";
  const QString label = "Graph Time and a longer label";
  selector.addWidget(&b, QIcon(":/images/graph-time_64.png"), label);
  const int text = QFontMetrics(selector.list->font()).horizontalAdvance(label);
  selector.resize(200, 400);  // narrower than the list asks: the list keeps its width
  selector.show();
  QCoreApplication::processEvents();
  EXPECT_GE(selector.list->viewport()->width(), text) << "the label is drawn whole";
}

// ---------------------------------------------------------------------------------------------
// Start page rows

TEST(ListRows, ClickHandsOutTheRowValue) {
  ListDelegateEditor row;
  row.text = "Hydrogen/air flat flame";
  row.data = QString("H2AIR_FLAME");
  row.resize(300, 30);
  row.show();
  QVariant got;
  int clicks = 0;
  QObject::connect(&row, &ListDelegateEditor::clicked, [&](QVariant& v) {
    got = v;
    ++clicks;
  });
  QTest::mouseClick(&row, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(got.toString(), "H2AIR_FLAME");
  // Return on an editor opened through the delegate shows the pressed look and clicks nothing.
  ListDelegate delegate;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  EXPECT_TRUE(delegate.eventFilter(&row, &press));
  EXPECT_TRUE(row.isDown());
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
  EXPECT_TRUE(delegate.eventFilter(&row, &release));
  EXPECT_FALSE(row.isDown());
  EXPECT_EQ(clicks, 1);
}

TEST(ListRows, PressedRowIsDarkBlueWithWhiteText) {
  QImage image(200, 24, QImage::Format_ARGB32);
  QPainter p(&image);
  ListDelegateEditor::paint(&p, image.rect(), QString(), QFont(), 2);
  p.end();
  EXPECT_EQ(image.pixelColor(100, 12), QColor(46, 93, 127));
}

// ---------------------------------------------------------------------------------------------
// Text pages

TEST_F(FromScheme, FilesPageShowsTheVisibleTexts) {
  SchemeExtras page;
  page.setScheme(project);
  QStringList titles;
  for (int i = 0; i < page.tabs->count(); ++i) titles << page.tabs->tabText(i);
  EXPECT_EQ(titles, QStringList({"Inp file", "Mec file", "Molnew file", "Thermo file"}))
      << "the result texts get no tab";
  EXPECT_TRUE(page.sources.first().edit->toPlainText().contains("GAS PHASE SPECIES"));
  // Hiding the page without an edit changes nothing: the project stays saved.
  project->saved = true;
  page.show();
  page.hide();
  EXPECT_TRUE(project->saved);
  // Typing changes the text at once and marks the project unsaved.
  page.sources[1].edit->setPlainText("changed mechanism\n");
  EXPECT_EQ(project->getExtra("MECHANISM")->text, "changed mechanism\n");
  EXPECT_FALSE(project->saved);
  // Texts changed meanwhile come into the editors when the page is shown.
  project->pointerToExtra("CUSTOM_INP")->append("**** note\n");
  page.show();
  EXPECT_TRUE(page.sources.first().edit->toPlainText().endsWith("**** note\n"));
}

// Above the keyword text the page says plainly which source wins: the blocks the options write,
// and that the rest stays as edited; the other texts have no such note.
TEST_F(FromScheme, FilesPageSaysWhichPartsTheOptionsWrite) {
  SchemeExtras page;
  page.setScheme(project);
  page.resize(640, 360);
  page.show();
  ASSERT_EQ(page.sources.first().id, "CUSTOM_INP");
  page.tabs->setCurrentIndex(0);
  EXPECT_TRUE(page.note->isVisible());
  EXPECT_TRUE(page.note->text().startsWith("A run takes this keyword file as shown here."));
  EXPECT_TRUE(page.note->text().contains("OPTIONS, GAS PHASE SPECIES, Left boundary, Right boundary, "
                                          "Conditions and SURFACE COND"));
  const QString file = QDir(appsupport::appDir()).filePath("files_page_note.png");
  EXPECT_TRUE(page.grab().save(file));
  page.tabs->setCurrentIndex(1);
  EXPECT_FALSE(page.note->isVisible());
  page.tabs->setCurrentIndex(0);
  EXPECT_TRUE(page.note->isVisible());
}

// A value the programs refuse shows red where the refusal points, on the Options page as in the
// keyword text: a menu value typed into the OPTIONS line that is none of the menu's choices is
// shown as itself, and a value that reaches beyond its field marks the field with the reason.
TEST_F(FromScheme, RefusedValuesOfTheTextShowOnTheOptionsPage) {
  Settings page(project, nullptr);
  page.resize(700, 900);
  page.show();
  for (QTreeWidgetItemIterator it(page.tree); *it; ++it) (*it)->setExpanded(true);
  OptionCombo* convec = editorOf<OptionCombo>(page, "CONVEC");
  OptionField* te = editorOf<OptionField>(page, "TE");
  ASSERT_TRUE(convec && te);
  ASSERT_FALSE(convec->property("invalid").toBool());
  ASSERT_FALSE(te->property("invalid").toBool());
  QString text = keywords();
  ASSERT_TRUE(text.contains("CONVEC  1/") && text.contains("TE  =    4.0E-3 ")) << text.toStdString();
  project->editExtra("CUSTOM_INP", text.replace("CONVEC  1/", "CONVEC  7/").replace("TE  =    4.0E-3 ", "TE  =     4.0E-35"));
  EXPECT_EQ(convec->currentText(), "\"7\"");
  EXPECT_TRUE(convec->property("invalid").toBool());
  EXPECT_TRUE(convec->toolTip().contains("none of its choices")) << convec->toolTip().toStdString();
  EXPECT_EQ(te->text(), "4.0E-35");
  EXPECT_TRUE(te->property("invalid").toBool());
  EXPECT_TRUE(te->toolTip().contains("reaches beyond its field, columns 6 to 15")) << te->toolTip().toStdString();
  const QStringList refused = project->invalidValues();
  EXPECT_EQ(refused.size(), 2) << refused.join('\n').toStdString();
  QApplication::processEvents();
  EXPECT_TRUE(page.grab().save(QDir(appsupport::appDir()).filePath("options_refused_values.png")));
  // Writing the value anew (Return in the field) puts it in its columns; choosing a choice of the
  // menu lifts its mark.
  te->setFocus();
  QTest::keyClick(te, Qt::Key_Return);
  EXPECT_TRUE(keywords().contains("TE  =   4.0E-35 ")) << keywords().toStdString();
  EXPECT_FALSE(te->property("invalid").toBool());
  convec->setCurrentIndex(convec->findData("1"));
  EXPECT_FALSE(convec->property("invalid").toBool());
  // Its columns right, the end time 4.0E-35 s is shorter than the first step: the programs' rule.
  EXPECT_EQ(project->invalidValues(),
            QStringList({"STEP = \"1.0E-7\" (Conditions: Initial step STEP beyond the end time |TE|)"}));
}

TEST_F(FromScheme, ReadOnlyTextGetsAReadOnlyTab) {
  SchemeExtra extra;
  extra.id = "LISTING";
  extra.description = "Listing";
  extra.setFlag(SchemeExtra::Visible, true);
  project->addExtra(extra);
  SchemeExtras page;
  page.setScheme(project);
  ASSERT_EQ(page.tabs->tabText(page.tabs->count() - 1), "Listing");
  EXPECT_TRUE(page.sources.last().edit->isReadOnly());
  EXPECT_FALSE(page.sources.first().edit->isReadOnly());
}

TEST_F(CatalogueTest, CatalogueFilesTabsAreTitledInCapitals) {
  OptionFiles files(&o);
  QStringList titles;
  for (int i = 0; i < files.tabs->count(); ++i) titles << files.tabs->tabText(i);
  EXPECT_EQ(titles, QStringList({"INP FILE", "MEC FILE", "MOLNEW FILE", "THERMO FILE"}));
  files.sources[2].edit->setPlainText("molecular data\n");
  EXPECT_EQ(*o.pointerToFileText("MOL_DATA"), "molecular data\n");
}

// ---------------------------------------------------------------------------------------------
// Scheme page

TEST_F(FromScheme, SchemePageShowsTheOptionTree) {
  Settings page(project, nullptr);
  QTreeWidgetItem* root = page.tree->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), "Hydrogen/air flat flame, stoichiometric, 1 bar");
  EXPECT_TRUE(root->isExpanded());
  QStringList groups;
  for (int i = 0; i < root->childCount(); ++i) {
    groups << root->child(i)->text(0);
    EXPECT_FALSE(root->child(i)->isExpanded());
  }
  EXPECT_EQ(groups, QStringList({"Chemical system", "Grid and Flow", "Other options", "Output parameters",
                                 "Grid point control", "Initial profile", "Integration control", "Left boundary conditions",
                                 "Right boundary conditions"}));
  EXPECT_NE(editorOf<OptionCombo>(page, "IMPULS"), nullptr);
  EXPECT_NE(editorOf<OptionField>(page, "TE"), nullptr);
  EXPECT_NE(editorOf<OptionField>(page, "BCL_H2"), nullptr);
  EXPECT_EQ(editorOf<OptionCombo>(page, "IMPULS")->currentData().toString(), "-1");
  // The catalogue carries the project's file texts.
  EXPECT_EQ(*o.pointerToFileText("MECHANISM"), project->getExtra("MECHANISM")->text);
}

TEST_F(FromScheme, EditingAnOptionRegeneratesTheKeywordFile) {
  Settings page(project, nullptr);
  page.resize(600, 500);
  page.show();
  project->saved = true;
  OptionField* te = editorOf<OptionField>(page, "TE");
  ASSERT_NE(te, nullptr);
  te->setFocus();
  // The digits typed reach the keyword file (they fit its field).
  te->setText("0.0123456");
  QTest::keyClick(te, Qt::Key_Return);
  EXPECT_FALSE(project->saved);
  EXPECT_EQ(project->getValueForOption("TE"), "0.0123456");
  EXPECT_TRUE(keywords().contains("TE  = 0.0123456 ")) << keywords().toStdString();
  EXPECT_FALSE(keywords().contains("TE  =    1.0E-2"));
  te->setText("1e-4");
  QTest::keyClick(te, Qt::Key_Return);
  EXPECT_EQ(project->getValueForOption("TE"), "1e-4");
  EXPECT_TRUE(keywords().contains("TE  =     1.e-4 ")) << keywords().toStdString();
  EXPECT_EQ(te->text(), "1e-4") << "until the focus leaves, the field shows what was typed";

  OptionCombo* regrid = editorOf<OptionCombo>(page, "REGRID");
  ASSERT_NE(regrid, nullptr);
  const int entry = regrid->findData("2");
  ASSERT_GE(entry, 0);
  regrid->setCurrentIndex(entry);
  EXPECT_TRUE(keywords().contains("REGRID  2/")) << keywords().toStdString();
  // The comment lines of the keyword file stay where they were.
  EXPECT_TRUE(keywords().startsWith("**** Freely propagating"));
}

TEST_F(FromScheme, ClearedProjectShowsTheCatalogue) {
  Settings page(project, nullptr);
  page.show();
  project->clear();
  EXPECT_FALSE(page.tree->isVisible());
  EXPECT_TRUE(page.splitter->isVisible());
  EXPECT_EQ(page.viewer->topLevelItemCount(), o.groups.size());
  EXPECT_EQ(*o.pointerToFileText("MECHANISM"), o.getFile("MECHANISM").defaultText);
  // A project with nodes brings the tree back.
  Scheme scheme(&o);
  scheme.setName("S", "Small");
  scheme.addOption(o.getOption("TE"), scheme.addGroup("G", nullptr, nullptr, true), nullptr, true);
  project->newProject(&scheme);
  EXPECT_TRUE(page.tree->isVisible());
  EXPECT_FALSE(page.splitter->isVisible());
}

TEST_F(FromScheme, DisabledNodeHasADisabledEditor) {
  std::function<SchemeNode*(QVector<SchemeNode*>&)> find = [&](QVector<SchemeNode*>& nodes) -> SchemeNode* {
    for (SchemeNode* n : nodes) {
      if (n->option && n->option->name == "NT") return n;
      if (SchemeNode* f = find(n->children)) return f;
    }
    return nullptr;
  };
  SchemeNode* nt = find(project->nodes);
  ASSERT_NE(nt, nullptr);
  nt->enabled = false;
  Settings page(project, nullptr);
  EXPECT_FALSE(editorOf<OptionField>(page, "NT")->isEnabled());
  EXPECT_TRUE(editorOf<OptionField>(page, "TE")->isEnabled());
}

}  // namespace

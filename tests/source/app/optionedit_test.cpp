// The option editing widgets: the option tree's column shares and keys, the menu and the number
// field bound to a value text, the header button, the catalogue view; and the two small windows
// that choose an option and edit one line.
#include <gtest/gtest.h>

#include <QFormLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "app/optionedit.h"
#include "app/optionselector.h"
#include "appsupport.h"
#include "widgets/stringeditor.h"

Q_DECLARE_METATYPE(OOption*)

namespace {

class OptionEdit : public CatalogueTest {};

TEST_F(OptionEdit, TreeSharesItsWidthByRatios) {
  OptionTree tree;
  tree.setColumnCount(2);
  tree.setColumnRatio(0, 70);
  tree.setColumnRatio(1, 30);
  tree.resize(403, 200);
  tree.show();
  ASSERT_FALSE(tree.verticalScrollBar()->isVisible());
  tree.updateSizes();
  EXPECT_EQ(tree.columnWidth(0), 280);
  EXPECT_GE(tree.columnWidth(1), 120) << "the last column may stretch to the edge";
  // Ratios that cannot be set change nothing; all ratios 0 leave the widths alone.
  tree.setColumnRatio(2, 50);
  tree.setColumnRatio(0, -1);
  EXPECT_EQ(tree.ratios, QVector<int>({70, 30}));
  tree.setColumnRatio(0, 0);
  tree.setColumnRatio(1, 0);
  tree.resize(600, 200);
  tree.updateSizes();
  EXPECT_EQ(tree.columnWidth(0), 280);
}

TEST_F(OptionEdit, TreeKeysAcceptAndReject) {
  OptionTree tree;
  tree.setColumnCount(1);
  QSignalSpy accepted(&tree, &OptionTree::accepted);
  QSignalSpy rejected(&tree, &OptionTree::rejected);
  QTest::keyRelease(&tree, Qt::Key_Return);  // no current row
  QTest::keyRelease(&tree, Qt::Key_Escape);
  EXPECT_EQ(accepted.count(), 0);
  EXPECT_EQ(rejected.count(), 1);
  tree.setCurrentItem(new QTreeWidgetItem(&tree, QStringList("row")));
  QTest::keyRelease(&tree, '|');
  QTest::keyRelease(&tree, Qt::Key_Enter);
  EXPECT_EQ(accepted.count(), 2);
}

TEST_F(OptionEdit, TreeOwnsAndDeletesCellWidgets) {
  OptionTree tree;
  tree.setColumnCount(2);
  auto* top = new QTreeWidgetItem(&tree, QStringList("top"));
  auto* child = new QTreeWidgetItem(top, QStringList("child"));
  QPointer<QWidget> a = new QLineEdit, b = new QLineEdit;
  tree.setItemWidget(top, 1, a);
  tree.setItemWidget(child, 1, b);
  tree.setItemWidget(child, 1, b);  // already placed: nothing
  EXPECT_EQ(tree.widgets.size(), 2);
  tree.removeTreeWidgetItem(top);
  QApplication::processEvents();
  EXPECT_TRUE(a.isNull());
  EXPECT_TRUE(b.isNull());
  EXPECT_EQ(tree.topLevelItemCount(), 0);
  EXPECT_TRUE(tree.widgets.isEmpty());
}

// A number is stored as typed while the keyword file's field (10 columns) holds it, with the
// decimal point the file needs added when written; a longer one with as many digits as the field
// holds. Nothing is rounded to a fixed number of digits.
TEST_F(OptionEdit, FieldStoresNumbersAsTyped) {
  OOption* te = o.getOption("TE");
  ASSERT_NE(te, nullptr);
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {{"300", "300"}, {"1200", "1200"}, {"4.0D-3", "4.0D-3"}, {" 1e-5 ", "1e-5"},
               {"0.0123456", "0.0123456"}, {"0.012345678912", "0.01234568"}, {"1.23456789e-12", "1.2346E-12"},
               {"off", "off"},
               // A bad value is kept as typed (never 0), so that a run refuses it.
               {"fast", "fast"}, {"", ""}, {"-0.5", "-0.5"}};
  for (const auto& c : cases) {
    QString value = "1.0E-5";
    OptionField field(te, &value);
    field.setText(c.typed);
    emit field.editingFinished();
    EXPECT_EQ(value, c.stored) << c.typed;
    EXPECT_EQ(field.text(), c.typed) << "the field keeps what was typed until it loses the focus";
  }
  // Unchanged text stores nothing; leaving the field shows the stored value.
  QString value = "1.0E-5";
  QWidget window;
  auto* field = new OptionField(te, &value, &window);
  auto* other = new QLineEdit(&window);
  window.show();
  QApplication::setActiveWindow(&window);
  field->setFocus();
  emit field->editingFinished();
  EXPECT_EQ(value, "1.0E-5");
  field->setText("1.23456789e-12");
  other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(value, "1.2346E-12");
  EXPECT_EQ(field->text(), "1.2346E-12") << "what the keyword file holds of it";
}

// What is typed is checked at once: a bad value gets a red mark and a tooltip that says why (with
// the catalogue's range); a good one loses the mark. The picture shows a marked field.
TEST_F(OptionEdit, FieldMarksAndExplainsABadValue) {
  OOption* te = o.getOption("TE");
  OOption* t = o.getOption("BCL_T");
  QString teValue = "4.0E-3", tValue = "298.0";
  QWidget window;
  auto* form = new QFormLayout(&window);
  auto* teField = new OptionField(te, &teValue);
  auto* tField = new OptionField(t, &tValue);
  form->addRow(te->text, teField);
  form->addRow(t->text, tField);
  window.resize(520, 90);
  window.show();
  EXPECT_FALSE(teField->property("invalid").toBool());
  EXPECT_EQ(teField->toolTip(), "") << "the end time's range is the programs' (any sign)";
  EXPECT_TRUE(teField->styleSheet().isEmpty());
  const struct {
    OptionField* field;
    const char* typed;
    const char* tip;
  } cases[] = {
      {teField, "4.0E-3x", "\"4.0E-3x\" is no number"},
      {teField, "", "No value"},
      {tField, "-5", "Must be greater than 0\nAllowed: above 0"},
  };
  for (const auto& c : cases) {
    c.field->clear();
    QTest::keyClicks(c.field, c.typed);
    EXPECT_TRUE(c.field->property("invalid").toBool()) << c.typed;
    EXPECT_EQ(c.field->toolTip(), c.tip) << c.typed;
    EXPECT_FALSE(c.field->styleSheet().isEmpty()) << c.typed;
  }
  // The picture: the temperature field marked, next to a good end time.
  teField->setText("4.0E-3");
  EXPECT_FALSE(teField->property("invalid").toBool());
  EXPECT_TRUE(teField->styleSheet().isEmpty());
  const QImage image = window.grab().toImage();
  EXPECT_TRUE(image.save(QDir(appsupport::appDir()).filePath("optionfield_marked.png")));
  // The mark: the field's border is red, the good field's is not.
  const QPoint corner = tField->geometry().topLeft() + QPoint(0, tField->height() / 2);
  EXPECT_GT(image.pixelColor(corner).red(), 180);
  EXPECT_LT(image.pixelColor(corner).green(), 80);
  const QPoint good = teField->geometry().topLeft() + QPoint(0, teField->height() / 2);
  EXPECT_LT(image.pixelColor(good).red() - image.pixelColor(good).green(), 40);
}

// Ranges from physics: a wall temperature above 0. A decimal comma is taken as
// the point; in the keyword text's values it is answered with "use a point".
TEST_F(OptionEdit, PhysicalRangesAndTheDecimalComma) {
  OOption* tw = o.getOption("TW");
  ASSERT_NE(tw, nullptr);
  EXPECT_EQ(tw->valueProblem("0"), "Must be greater than 0");
  EXPECT_EQ(tw->valueProblem("0.1"), "");
  EXPECT_EQ(o.getOption("TE")->valueProblem("-1.0E-3"), "") << "a negative end time is the programs'";
  EXPECT_EQ(tw->valueProblem("700,5"), "\"700,5\": use a point as the decimal separator");
  EXPECT_EQ(tw->valueProblem("7,0,5"), "\"7,0,5\" is no number");
  QString value = "300.0";
  OptionField field(tw, &value);
  field.setText("700,5");
  EXPECT_FALSE(field.property("invalid").toBool());
  emit field.editingFinished();
  EXPECT_EQ(value, "700.5");
  field.setText("0");
  EXPECT_TRUE(field.property("invalid").toBool());
}

TEST_F(OptionEdit, ViewerFieldStoresNothing) {
  OOption* te = o.getOption("TE");
  const QString before = te->value;
  QWidget window;
  auto* field = new OptionField(te, &window);
  auto* other = new QLineEdit(&window);
  window.show();
  QApplication::setActiveWindow(&window);
  field->setFocus();
  field->setText("123");
  other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(te->value, before);
  EXPECT_EQ(field->text(), before);
}

TEST_F(OptionEdit, ComboShowsAndWritesMenuValues) {
  OOption* regrid = o.getOption("REGRID");
  ASSERT_NE(regrid, nullptr);
  QString value = "1";
  {
    OptionCombo combo(regrid, &value);
    EXPECT_EQ(combo.currentData().toString(), "1");
    EXPECT_EQ(value, "1") << "building the menu writes nothing";
    combo.setCurrentIndex(2);
    EXPECT_EQ(value, regrid->values.at(2).value);
  }
  // A value that is no entry: the last entry is shown and the value kept until a choice.
  value = "7";
  OptionCombo combo(regrid, &value);
  EXPECT_EQ(combo.currentIndex(), combo.count() - 1);
  EXPECT_EQ(value, "7");
  combo.setCurrentIndex(0);
  EXPECT_EQ(value, regrid->values.at(0).value);
}

TEST_F(OptionEdit, HeaderButtonExpandsItsGroup) {
  OptViewer viewer(&o);
  viewer.resize(700, 500);
  viewer.show();
  QTreeWidgetItem* first = viewer.topLevelItem(0);
  auto* button = qobject_cast<OptButton*>(viewer.itemWidget(first, 0));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), o.groups[0].text);
  EXPECT_FALSE(first->isExpanded());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(first->isExpanded());
  QTest::keyPress(button, Qt::Key_Left);
  QTest::keyRelease(button, Qt::Key_Left);
  EXPECT_FALSE(first->isExpanded());
  // Every option of the group has a row; menus and fields carry their editors.
  EXPECT_EQ(first->childCount(), o.groups[0].options.size());
  viewer.resize(300, 300);
  viewer.updateSizes();
  EXPECT_EQ(viewer.columnWidth(0), 500);
}

TEST_F(OptionEdit, HeaderButtonDrawsItsTriangleWhereItBelongs) {
  const auto white = [](const QColor& c) { return c.red() > 240 && c.green() > 240 && c.blue() > 240; };
  OptButton button;
  button.resize(120, 20);
  button.setText(QString());
  QImage collapsed(button.size(), QImage::Format_ARGB32);
  button.render(&collapsed);
  // A 20 pixel high button: a 12 pixel triangle around (11, 10), pointing right when collapsed.
  EXPECT_TRUE(white(collapsed.pixelColor(16, 10)));
  EXPECT_FALSE(white(collapsed.pixelColor(11, 14)));
  EXPECT_FALSE(white(collapsed.pixelColor(40, 10)));
  button.setChecked(true);
  QImage expanded(button.size(), QImage::Format_ARGB32);
  button.render(&expanded);
  EXPECT_FALSE(white(expanded.pixelColor(16, 10)));
  EXPECT_TRUE(white(expanded.pixelColor(11, 14))) << "expanded, the triangle points down";
}

TEST_F(OptionEdit, SelectorListsMissingOptionsAndReportsTheChoice) {
  Scheme scheme(&o);
  ASSERT_TRUE(scheme.addSpecies("H2"));
  SchemeNode* group = scheme.addGroup("G", nullptr, nullptr, true);
  scheme.addOption(o.getOption("TE"), group, nullptr, true);
  qRegisterMetaType<OOption*>();
  OptionSelector selector(&o);
  selector.setScheme(&scheme);
  QSignalSpy chosen(&selector, &OptionSelector::selected);
  selector.show(o.getOption("TE"));
  // TE is in the scheme: not listed, but its group is the current row.
  QTreeWidgetItem* current = selector.tree->currentItem();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->parent(), nullptr);
  QStringList rows;
  for (int i = 0; i < current->childCount(); ++i) rows << current->child(i)->text(0).section(' ', 0, 0);
  EXPECT_FALSE(rows.contains("TE"));
  EXPECT_TRUE(rows.contains("NT"));
  // The left boundary lists the species' own option, sorted with the others.
  QTreeWidgetItem* left = nullptr;
  for (int i = 0; i < selector.tree->topLevelItemCount(); ++i)
    if (selector.tree->topLevelItem(i)->text(0) == o.groups[o.groups.size() - 2].text)
      left = selector.tree->topLevelItem(i);
  ASSERT_NE(left, nullptr);
  QStringList names;
  for (int i = 0; i < left->childCount(); ++i) names << left->child(i)->text(0);
  QStringList sorted = names;
  sorted.sort();
  EXPECT_EQ(names, sorted);
  EXPECT_TRUE(names.filter("BCL_H2").size() == 1);
  // A group row selects nothing; an option row is reported once and the window hides.
  selector.select();
  EXPECT_EQ(chosen.count(), 0);
  selector.tree->setCurrentItem(current->child(0));
  QTest::keyRelease(selector.tree, Qt::Key_Return);
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.at(0).at(0).value<OOption*>(), selector.selectedOption);
  EXPECT_FALSE(selector.isVisible());
}

TEST_F(OptionEdit, StringEditorSavesOrCancels) {
  QString target = "old";
  FStringEditor editor("first");
  QSignalSpy finished(&editor, &FStringEditor::finished);
  QSignalSpy cancelled(&editor, &FStringEditor::cancelled);
  EXPECT_EQ(editor.edit->selectedText(), "first");
  editor.setTitle("  Name  ");
  EXPECT_EQ(editor.label->text(), "Name:");
  EXPECT_EQ(editor.windowTitle(), "  Name  ");
  editor.setText(static_cast<QString*>(nullptr));
  EXPECT_EQ(editor.getText(), "first");
  editor.setText(&target);
  editor.show();
  editor.edit->setText("new");
  QTest::keyClick(editor.edit, Qt::Key_Return);
  EXPECT_EQ(target, "new");
  ASSERT_EQ(finished.count(), 1);
  EXPECT_EQ(finished.at(0).at(0).toString(), "new");
  EXPECT_FALSE(editor.isVisible());
  EXPECT_EQ(cancelled.count(), 0);
  editor.show();
  editor.close();
  EXPECT_EQ(cancelled.count(), 1);
}

}  // namespace

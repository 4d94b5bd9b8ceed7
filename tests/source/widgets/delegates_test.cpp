// Cell delegates and the colour chooser: what a cell shows, and how its editor reads and writes it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTableView>

#include "graphsupport.h"
#include "widgets/delegates.h"

namespace {

QStyleOptionViewItem cellOption(QRect rect, bool selected = false, bool enabled = true) {
  QStyleOptionViewItem opt;
  opt.rect = rect;
  opt.palette = QApplication::palette();
  opt.state = QStyle::State_None;
  if (enabled) opt.state |= QStyle::State_Enabled;
  if (selected) opt.state |= QStyle::State_Selected;
  return opt;
}

// The cell of a one-cell model painted by the delegate onto white.
QImage painted(QAbstractItemDelegate& d, QStandardItemModel& m, QRect rect, bool selected = false,
               bool enabled = true) {
  QImage img(rect.right() + 3, rect.bottom() + 3, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  d.paint(&p, cellOption(rect, selected, enabled), m.index(0, 0));
  return img;
}

int darkest(const QImage& img) {
  int g = 255;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) g = std::min(g, qGray(img.pixel(x, y)));
  return g;
}

QStandardItemModel& oneCell(QStandardItemModel& m, const QVariant& v, int role = Qt::EditRole) {
  m.setRowCount(1);
  m.setColumnCount(1);
  m.setData(m.index(0, 0), v, role);
  return m;
}

}  // namespace

TEST(CellDelegates, ComboShowsTheChoiceOrTheGreyPlaceholder) {
  ComboDelegate d(nullptr);
  d.setData({{"Solid", 1}, {"Dash", 2}, {"Again", 2}}, "<select>");
  QStandardItemModel m;
  const QRect cell(0, 0, 120, 24);
  // A matching value is written in the text colour, none in grey (128, 128, 128) at the darkest.
  EXPECT_LT(darkest(painted(d, oneCell(m, 2), cell)), 100);
  const QImage none = painted(d, oneCell(m, 7), cell);
  EXPECT_GE(darkest(none), 120);
  EXPECT_LE(darkest(none), 200);  // but something is written

  // The first of two equal values is shown and selected in the editor; the editor writes back.
  QWidget parent;
  std::unique_ptr<QWidget> editor(d.createEditor(&parent, cellOption(cell), m.index(0, 0)));
  auto* box = qobject_cast<QComboBox*>(editor.get());
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->count(), 3);
  oneCell(m, 2);
  d.setEditorData(box, m.index(0, 0));
  EXPECT_EQ(box->currentText(), "Dash");
  oneCell(m, 9);
  box->setCurrentIndex(0);
  d.setEditorData(box, m.index(0, 0));  // no match: left as it is
  EXPECT_EQ(box->currentIndex(), 0);
  d.setModelData(box, &m, m.index(0, 0));
  EXPECT_EQ(m.data(m.index(0, 0), Qt::EditRole).toInt(), 1);
  d.updateEditorGeometry(box, cellOption(QRect(5, 6, 70, 20)), m.index(0, 0));
  EXPECT_EQ(box->geometry(), QRect(5, 6, 70, 20));

  // Without choices the placeholder shows and nothing can be edited.
  ComboDelegate empty(nullptr);
  empty.setData({}, "<select a field>");
  EXPECT_EQ(empty.createEditor(&parent, cellOption(cell), m.index(0, 0)), nullptr);
  EXPECT_GE(darkest(painted(empty, oneCell(m, 0), cell)), 120);
}

TEST(CellDelegates, ComboEditorListsItsEntriesWithTheLineSamples) {
  ComboDelegate d(nullptr);
  LineDelegate sample(nullptr);
  d.setItemDelegate(&sample);
  d.setData({{"Solid", 1}, {"Dot", 3}}, "<select>");
  QStandardItemModel m;
  QWidget parent;
  std::unique_ptr<QWidget> editor(d.createEditor(&parent, cellOption({0, 0, 80, 20}), oneCell(m, 3).index(0, 0)));
  auto* box = qobject_cast<QComboBox*>(editor.get());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->itemDelegate(), &sample);
  EXPECT_EQ(box->itemData(1).toInt(), 3);
}

TEST(CellDelegates, LineSampleInThePenStyleOfTheEntry) {
  LineDelegate d(nullptr);
  QStandardItemModel m;
  oneCell(m, int(Qt::SolidLine), Qt::UserRole);
  const QRect cell(0, 0, 60, 20);
  const int middle = 10;
  // Unselected: black on the cell's own background, from left + 2 to right - 2.
  QImage img = painted(d, m, cell);
  EXPECT_LT(qGray(img.pixel(30, middle)), 60);
  EXPECT_EQ(img.pixel(30, 3), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(0, middle), qRgb(255, 255, 255));
  // Selected: the highlighted-text colour on the highlight colour.
  const QPalette pal = QApplication::palette();
  img = painted(d, m, cell, true);
  EXPECT_EQ(img.pixel(30, 3), pal.color(QPalette::Highlight).rgb());
  EXPECT_EQ(img.pixel(30, middle), pal.color(QPalette::HighlightedText).rgb());
  // A dotted sample leaves gaps along the line.
  oneCell(m, int(Qt::DotLine), Qt::UserRole);
  img = painted(d, m, cell);
  int gaps = 0;
  for (int x = 4; x < 56; ++x) gaps += qGray(img.pixel(x, middle)) > 200;
  EXPECT_GT(gaps, 5);
}

TEST(CellDelegates, ColourSwatch) {
  ColorDelegate d(nullptr);
  QStandardItemModel m;
  oneCell(m, QColor(255, 0, 0));
  // Too low a cell shows nothing.
  EXPECT_EQ(darkest(painted(d, m, QRect(0, 0, 40, 9))), 255);
  // 10 x 10 pixels: a 4 x 4 swatch from (2, 2).
  QImage img = painted(d, m, QRect(0, 0, 10, 10));
  EXPECT_GT(qRed(img.pixel(4, 4)), 200);
  EXPECT_LT(qGreen(img.pixel(4, 4)), 150);
  EXPECT_EQ(img.pixel(8, 8), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(1, 1), qRgb(255, 255, 255));
  // A disabled cell of pure red is grey 87.
  img = painted(d, m, QRect(0, 0, 40, 20), false, false);
  EXPECT_EQ(img.pixel(20, 10), qRgb(87, 87, 87));
  // Selected: a white outline instead of dark grey.
  const QImage sel = painted(d, m, QRect(0, 0, 40, 20), true);
  const QImage plain = painted(d, m, QRect(0, 0, 40, 20));
  EXPECT_GT(qGray(sel.pixel(20, 2)), qGray(plain.pixel(20, 2)));
}

TEST(CellDelegates, ColourDialogWritesTheChosenColourBack) {
  QStandardItemModel m;
  oneCell(m, QColor(0, 0, 255));
  ColorDelegate d(nullptr);
  QTableView view;
  view.setModel(&m);
  view.setItemDelegate(&d);
  view.show();
  view.edit(m.index(0, 0));
  auto* dialog = view.findChild<QColorDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->currentColor(), QColor(0, 0, 255));
  dialog->setCurrentColor(QColor(10, 200, 30));
  dialog->accept();
  QApplication::processEvents();
  EXPECT_EQ(m.data(m.index(0, 0), Qt::EditRole).value<QColor>(), QColor(10, 200, 30));

  // A rejected dialog leaves the cell.
  view.edit(m.index(0, 0));
  dialog = view.findChild<QColorDialog*>();
  ASSERT_NE(dialog, nullptr);
  dialog->setCurrentColor(QColor(1, 2, 3));
  dialog->reject();
  QApplication::processEvents();
  EXPECT_EQ(m.data(m.index(0, 0), Qt::EditRole).value<QColor>(), QColor(10, 200, 30));
  view.setItemDelegate(nullptr);
}

TEST(CellDelegates, ColourWidget) {
  ColorWidget w(nullptr);
  EXPECT_EQ(w.color, QColor(Qt::white));
  EXPECT_EQ(QColorDialog::customColor(0), QColor(255, 0, 0));
  EXPECT_FALSE(w.button->icon().isNull());
  EXPECT_LE(w.button->maximumWidth(), 40);
  w.setColor(QColor(0, 128, 0));
  EXPECT_EQ(w.dialog->currentColor(), QColor(0, 128, 0));
  w.dialog->colorSelected(QColor(200, 0, 200));
  EXPECT_EQ(w.color, QColor(200, 0, 200));
  w.resize(120, 30);
  const QImage img = w.swatch->grab().toImage();
  const QPoint c(img.width() / 2, img.height() / 2);
  EXPECT_EQ(QColor(img.pixel(c)), QColor(200, 0, 200));
}

/*
 * Renders a GridError twice: as rich text for the label and as tab-separated plain text for the
 * clipboard. setGridError keeps a copy in `shown` and derives the label's text, tooltip and
 * visibility from html; copying later builds tableText from that same copy, so the rich text is
 * never parsed back. Both renderings decide in the same order: nothing to show gives an empty
 * string, a refused estimate gives its reason, and otherwise the results become a table. NaN
 * stands for a missing number throughout.
 */
#include "widgets/griderrorview.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStringList>

#include <cmath>

namespace {

const char* const kMetColour = "#006000";
const char* const kNotMetColour = "#c00000";

// Names, units and reasons pass through here before they enter rich text; a name like "T<max"
// would otherwise be read as the start of a tag.
QString esc(const QString& text) { return text.toHtmlEscaped(); }

// A number with `digits` significant digits, a dash when the file lacks it.
QString num(double v, int digits) { return std::isnan(v) ? QStringLiteral("–") : QString::number(v, 'g', digits); }

QString percent(double fraction) {
  // The input is a fraction: 0.0123 becomes "1.23 %".
  return std::isnan(fraction) ? QStringLiteral("–") : QString::number(fraction * 100.0, 'g', 3) + QStringLiteral(" %");
}

// A number as the table shows it, without its dash: empty when the file lacks it.
QString cell(double v, int digits) { return std::isnan(v) ? QString() : QString::number(v, 'g', digits); }

// "free-flame" as "free flame".
QString runName(const QString& run) { return QString(run).replace(QLatin1Char('-'), QLatin1Char(' ')); }

// The line under the heading: the run, its grid and the asked accuracy.
QString gridLine(const GridError& g) {
  // Each part is added only when its field holds something, so the line can be empty. A full one
  // reads "free flame, 101 points, coarser grid 51 points, finer grid 201 points, order 1.85, 3
  // rounds, asked 1 %: met". With 101 points, a negative `finer` and a `coarse` of 201, that
  // single other grid is labelled as the finer one.
  QStringList parts;
  if (!g.run.isEmpty()) parts << esc(runName(g.run));
  if (g.points >= 0) parts << QStringLiteral("%1 points").arg(g.points);
  // The other grids of the estimate: the coarser one (every other point) and the finer one (every
  // interval halved) of the careful estimate; a file from before the key "finer" named one grid,
  // the finer where it had more points.
  if (g.coarse > 0)
    parts << (g.finer < 0 && g.points >= 0 && g.coarse > g.points ? QStringLiteral("finer grid %1 points")
                                                                  : QStringLiteral("coarser grid %1 points"))
                 .arg(g.coarse);
  if (g.finer > 0) parts << QStringLiteral("finer grid %1 points").arg(g.finer);
  if (!std::isnan(g.order)) parts << QStringLiteral("order %1").arg(QString::number(g.order, 'f', 2));
  if (g.rounds > 1) parts << QStringLiteral("%1 rounds").arg(g.rounds);
  if (!std::isnan(g.asked)) {
    QString asked = QStringLiteral("asked %1").arg(percent(g.asked));
    // An answer that is neither Yes nor No leaves the asked accuracy without a verdict.
    if (g.met == GridError::Answer::Yes)
      asked += QStringLiteral(": <b style=\"color:%1\">met</b>").arg(QLatin1String(kMetColour));
    else if (g.met == GridError::Answer::No)
      asked += QStringLiteral(": <b style=\"color:%1\">not met</b>").arg(QLatin1String(kNotMetColour));
    parts << asked;
  }
  // A line too long breaks between the parts only.
  for (QString& part : parts) part = QStringLiteral("<span style=\"white-space:nowrap\">%1</span>").arg(part);
  return parts.join(QStringLiteral(", "));
}

QString quantityTable(const QVector<GridQuantity>& quantities) {
  const QString head = QStringLiteral("<th align=\"%1\">&nbsp;%2&nbsp;</th>");
  // This local template hides the function of the same name, so numbers here go through num and
  // percent, which show a dash for a missing value. The two-argument arg fills both places in one
  // pass, so a "%2" inside a result's name is not taken for a place to fill.
  const QString cell = QStringLiteral("<td align=\"%1\">&nbsp;%2&nbsp;</td>");
  QString t = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\"><tr>");
  t += head.arg(QStringLiteral("left"), QStringLiteral("Result"));
  for (const char* h : {"Value", "Error", "Error %", "Extrapolated"}) t += head.arg(QStringLiteral("right"), QLatin1String(h));
  t += QStringLiteral("</tr>");
  for (const GridQuantity& q : quantities) {
    const QString unit = q.unit.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(esc(q.unit));
    t += QStringLiteral("<tr>") + cell.arg(QStringLiteral("left"), esc(q.name) + unit);
    // Values get six significant digits and errors three: 1234.567 shows as 1234.57 and 0.01234 as
    // 0.0123. tableText uses the same digits, so a copy matches the view.
    t += cell.arg(QStringLiteral("right"), num(q.value, 6));
    t += cell.arg(QStringLiteral("right"), num(q.error, 3));
    t += cell.arg(QStringLiteral("right"), percent(q.relative));
    t += cell.arg(QStringLiteral("right"), num(q.extrapolated, 6)) + QStringLiteral("</tr>");
  }
  return t + QStringLiteral("</table>");
}

}  // namespace

GridErrorView::GridErrorView(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("GridError"));
  setTextFormat(Qt::RichText);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  setWordWrap(true);
  setFrameShape(QFrame::StyledPanel);
  setMargin(4);
  // Maximum makes the size hint the upper limit of the height, so a layout does not stretch the
  // view into spare space.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  hide();
}

void GridErrorView::setGridError(const GridError& value) {
  shown = value;
  const QString text = html(value);
  setText(text);
  setToolTip(text.isEmpty() ? QString()
                            : QStringLiteral("Error: the result minus its value extrapolated to a fine grid; "
                                             "per cent of the extrapolated value (of the domain length for "
                                             "positions)."));
  setVisible(!text.isEmpty());
}

QString GridErrorView::html(const GridError& g) {
  if (!g.shown()) return QString();
  QString text = QStringLiteral("<b>Grid error of the steady result</b>");
  const QString line = gridLine(g);
  if (!line.isEmpty()) text += QStringLiteral(" &nbsp;") + line;
  // Only an explicit No ends here; with any other answer the text goes on to the table, which is
  // left out when there are no quantities.
  if (g.estimate == GridError::Answer::No) {
    text += QStringLiteral("<br>No estimate");
    if (!g.reason.isEmpty()) text += QStringLiteral(": ") + esc(g.reason);
    return text;
  }
  if (!g.quantities.isEmpty()) text += quantityTable(g.quantities);
  return text;
}

QString GridErrorView::tableText(const GridError& g) {
  if (!g.shown()) return QString();
  // The reason goes out unescaped, unlike in html, because the clipboard gets plain text.
  if (g.estimate == GridError::Answer::No)
    return QStringLiteral("No estimate") + (g.reason.isEmpty() ? QString() : QStringLiteral(": ") + g.reason) +
           QLatin1Char('\n');
  QStringList lines{QStringList{QStringLiteral("Result"), QStringLiteral("Value"), QStringLiteral("Error"),
                                QStringLiteral("Error %"), QStringLiteral("Extrapolated")}
                        .join(QLatin1Char('\t'))};
  for (const GridQuantity& q : g.quantities) {
    const QString name = q.unit.isEmpty() ? q.name : QStringLiteral("%1 (%2)").arg(q.name, q.unit);
    const QString relative = std::isnan(q.relative) ? QString() : QString::number(q.relative * 100.0, 'g', 3);
    // A row reads, with tabs between the items, "Speed (m/s)", "0.385", "0.002", "0.522", "0.383"
    // for a relative error of 0.00522. The percentage carries no sign because the column name
    // does, and a missing number leaves its item empty, so the later columns keep their places.
    lines << QStringList{name, cell(q.value, 6), cell(q.error, 3), relative, cell(q.extrapolated, 6)}.join(QLatin1Char('\t'));
  }
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void GridErrorView::copyTable() {
  const QString text = tableText(shown);
  // With nothing to copy, the clipboard keeps what it held.
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void GridErrorView::keyPressEvent(QKeyEvent* event) {
  // Comparing with the standard key accepts whatever the platform binds to Copy. The check comes
  // before QLabel's handler, which would copy only the selected text.
  if (event == QKeySequence::Copy) {
    copyTable();
    event->accept();
    return;
  }
  QLabel::keyPressEvent(event);
}

void GridErrorView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copy = menu.addAction(tr("&Copy Table"));
  copy->setShortcut(QKeySequence::Copy);
  // Greyed exactly when copyTable would do nothing.
  copy->setEnabled(!tableText(shown).isEmpty());
  connect(copy, &QAction::triggered, this, &GridErrorView::copyTable);
  // exec returns only once the menu is closed, so the menu can live on the stack.
  menu.exec(event->globalPos());
  event->accept();
}

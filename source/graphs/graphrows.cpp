// Rows, table, settings and image export shared by the graph panels.
#include "graphs/graphrows.h"

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QSaveFile>
#include <QSettings>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QSvgGenerator>
#include <QTableView>

#include <algorithm>

#include "graphs/graph2d.h"
#include "model/project.h"
#include "model/settingsfile.h"
#include "model/translation.h"
#include "widgets/delegates.h"
#include "widgets/filedialogs.h"
#include "widgets/statusnote.h"

namespace graphrows {

namespace {

// Carries curve rows between the table model, the project's settings and the plot, and writes the
// plot to an image. writeRow and takeCell convert a CG2Set to cells and back, saveRow and loadRow
// do the same with prefixed, numbered settings, and penOf and hasFields prepare a row for drawing.
// For an export, exportImage obtains a file and a size, stores the size and hands both to
// saveImage, which renders in memory before it touches the target. Column widths and the export
// size live in the settings file rather than in the project.
const char* const kHeaders[ColumnCount] = {"Title",     "X-Axis",  "Y-Axis",  "Width",
                                           "Line Type", "Scale X", "Scale Y", "Colour"};
// Default widths in pixels, in the same column order as the headers; columns a table has beyond
// ColumnCount take kFurtherWidth.
const int kWidths[ColumnCount] = {200, 110, 110, 70, 100, 70, 70, 70};
const int kFurtherWidth = 100;

// Prefix "A", name "idxX" and i = 2 give "AidxX2". saveRow and loadRow share this scheme, so after
// a change to it rows stored earlier are no longer found.
QString key(const QString& prefix, const char* name, int i) {
  return prefix + QString::fromLatin1(name) + QString::number(i);
}

}  // namespace

QString fieldLabel(const QVector<CG2Field>& fields, int i, float scale) {
  if (i < 0 || i >= fields.size()) return QString();
  return fieldLabel(fields.at(i).name, scale);
}

QString fieldLabel(const QString& name, float scale) {
  // The exact comparison keeps an unscaled name bare. Six digits hide the float's rounding, so
  // "Speed" with 3.6f reads "Speed × 3.6".
  if (scale == 1.0f || name.isEmpty()) return name;
  return QStringLiteral("%1 %2 %3").arg(name, QString(QChar(0x00D7)),
                                        QString::number(static_cast<double>(scale), 'g', 6));
}

QString axisTitle(const QStringList& labels) {
  QStringList distinct;
  for (const QString& l : labels)
    if (!l.isEmpty() && !distinct.contains(l)) distinct << l;
  return distinct.join(QStringLiteral(", "));
}

int columnIndex(const QVector<OutData>& data, const QString& name) {
  // Names match without regard to case and spaces, so "Air Speed" finds "AIRSPEED". The first
  // match wins, and -1, which hasFields rejects, means none.
  const auto key = [](QString s) { return s.remove(QLatin1Char(' ')).toUpper(); };
  for (int i = 0; i < data.size(); ++i)
    if (key(data.at(i).name) == key(name)) return i;
  return -1;
}

// Takes the shorter way round the colour circle: 350 and 10 differ by 340, which becomes 360 - 340
// = 20.
int hueDistance(int a, int b) {
  while (a >= 360) a -= 360;
  while (b >= 360) b -= 360;
  const int d = std::abs(a - b);
  return d <= 180 ? d : 360 - d;
}

// Steps round the hue circle by 62 degrees, starting at one step per existing row, until the hue
// is at least 11 degrees from yellow and from the colours in use. With red (0) present, 62 is too
// near yellow at 60 and moves to 124; with 0 and 124 present, 124 clashes and the next pass
// accepts 186.
QColor newRowColor(const QVector<QColor>& existing) {
  const int yellow = 60;
  const int near = 11;
  int h = 62 * existing.size();
  for (int pass = 0; pass < 500; ++pass) {
    while (h > 360) h -= 360;
    if (hueDistance(h, yellow) < near) h += 62;
    bool ok = true;
    for (const QColor& c : existing) {
      // Moving h can bring it near a colour compared earlier, so a clash forces another pass. A
      // grey has hue() -1 and counts as next to red.
      if (hueDistance(c.hue(), h) < near) {
        h += 62;
        ok = false;
      }
    }
    if (ok) break;
  }
  return QColor::fromHsv(h % 360, 255, 255, 255);
}

void setUpModel(QStandardItemModel* model) {
  // The columns must exist first: setHeaderData refuses a section beyond the column count.
  model->setColumnCount(ColumnCount);
  for (int c = 0; c < ColumnCount; ++c)
    model->setHeaderData(c, Qt::Horizontal, QString::fromLatin1(kHeaders[c]), Qt::EditRole);
}

// The view does not own delegates set per column, so the caller must keep them alive as long as
// the table uses them.
void setUpTable(QTableView* table, ComboDelegate* x, ComboDelegate* y, ComboDelegate* width,
                ComboDelegate* line, ColorDelegate* color) {
  table->verticalHeader()->hide();
  table->setContextMenuPolicy(Qt::CustomContextMenu);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setItemDelegateForColumn(XColumn, x);
  table->setItemDelegateForColumn(YColumn, y);
  table->setItemDelegateForColumn(WidthColumn, width);
  table->setItemDelegateForColumn(LineColumn, line);
  table->setItemDelegateForColumn(ColorColumn, color);
}

// Numbers go in as plain codes and indices, the form takeCell reads back. The setData calls make
// the model emit itemChanged, so a connected slot runs while the row is still partly written.
void writeRow(QStandardItemModel* model, int r, const CG2Set& row) {
  auto* title = new QStandardItem(row.title);
  title->setCheckable(true);
  title->setCheckState(row.enabled ? Qt::Checked : Qt::Unchecked);
  model->setItem(r, TitleColumn, title);
  model->setData(model->index(r, XColumn), row.idxX, Qt::EditRole);
  model->setData(model->index(r, YColumn), row.idxY, Qt::EditRole);
  auto* width = new QStandardItem();
  width->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  width->setData(row.width, Qt::EditRole);
  model->setItem(r, WidthColumn, width);
  model->setData(model->index(r, LineColumn), row.penStyle, Qt::EditRole);
  model->setData(model->index(r, ScaleXColumn), static_cast<double>(row.scaleX), Qt::EditRole);
  model->setData(model->index(r, ScaleYColumn), static_cast<double>(row.scaleY), Qt::EditRole);
  model->setData(model->index(r, ColorColumn), row.color, Qt::EditRole);
}

void takeCell(CG2Set& row, int column, const QStandardItem* item) {
  const QVariant v = item->data(Qt::EditRole);
  switch (column) {
    case TitleColumn:
      row.title = item->text();
      row.enabled = item->checkState() == Qt::Checked;
      break;
    case XColumn:
      row.idxX = v.toInt();
      break;
    case YColumn:
      row.idxY = v.toInt();
      break;
    case WidthColumn:
      row.width = v.toInt();
      break;
    case LineColumn:
      row.penStyle = v.toInt();
      break;
    case ScaleXColumn:
      row.scaleX = v.toFloat();
      break;
    case ScaleYColumn:
      row.scaleY = v.toFloat();
      break;
    case ColorColumn:
      row.color = v.value<QColor>();
      break;
    default:
      break;
  }
}

// Must hold before idxX and idxY are used to index columns of data; negative indices fail as well
// as those at or past fieldCount.
bool hasFields(const CG2Set& row, int fieldCount) {
  return row.idxX >= 0 && row.idxX < fieldCount && row.idxY >= 0 && row.idxY < fieldCount;
}

void updateFields(QVector<CG2Field>& fields, const QVector<OutData>& data) {
  const int n = data.size();
  // Fewer columns than fields means the list is rebuilt from the start; otherwise just the tail is
  // added. Three fields and five columns append indices 3 and 4.
  if (n < fields.size()) fields.clear();
  for (int i = fields.size(); i < n; ++i) fields.append(CG2Field{data.at(i).name, i});
}

void setChoices(const QVector<CG2Field>& fields, int skip, ComboDelegate* x, ComboDelegate* y,
                ComboDelegate* width, ComboDelegate* line) {
  QVector<ComboDelegateData> items;
  for (int i = 0; i < fields.size(); ++i) {
    // The value offered is the field's own index, so leaving out the entry at skip does not
    // renumber the others. A skip of -1 leaves none out.
    if (i != skip) items.append(ComboDelegateData{fields.at(i).name, fields.at(i).index});
  }
  const QString pick = QStringLiteral("<select a field>");
  x->setData(items, pick);
  y->setData(items, pick);
  QVector<ComboDelegateData> widths;
  for (int w = 1; w <= 5; ++w) widths.append(ComboDelegateData{QStringLiteral("%1 px").arg(w), w});
  width->setData(widths, QStringLiteral("<select>"));
  // The codes equal Qt's PenStyle values from SolidLine to DashDotDotLine, which lets penOf cast
  // them directly; renumbering would change the lines drawn.
  const QVector<ComboDelegateData> lines = {{QStringLiteral("Solid"), 1},
                                            {QStringLiteral("Dash"), 2},
                                            {QStringLiteral("Dot"), 3},
                                            {QStringLiteral("Dash-Dot"), 4},
                                            {QStringLiteral("Dash-Dot-Dot"), 5}};
  line->setData(lines, QStringLiteral("<select>"));
}

QPen penOf(const CG2Set& row) {
  QPen pen(Qt::SolidLine);
  pen.setJoinStyle(Qt::RoundJoin);
  pen.setCapStyle(Qt::RoundCap);
  pen.setColor(row.color);
  pen.setStyle(static_cast<Qt::PenStyle>(row.penStyle));
  pen.setWidth(row.width);
  return pen;
}

void saveRow(Project* project, const QString& prefix, int i, const CG2Set& row) {
  project->setSetting(key(prefix, "name", i), row.title);
  project->setSetting(key(prefix, "idxX", i), row.idxX);
  project->setSetting(key(prefix, "idxY", i), row.idxY);
  project->setSetting(key(prefix, "scaleX", i), row.scaleX);
  project->setSetting(key(prefix, "scaleY", i), row.scaleY);
  project->setSetting(key(prefix, "enabled", i), row.enabled);
  project->setSetting(key(prefix, "penStyle", i), row.penStyle);
  project->setSetting(key(prefix, "width", i), row.width);
  // The alpha value is not stored; loadRow makes the colour opaque.
  project->setSetting(key(prefix, "colorRed", i), row.color.red());
  project->setSetting(key(prefix, "colorGreen", i), row.color.green());
  project->setSetting(key(prefix, "colorBlue", i), row.color.blue());
}

CG2Set loadRow(Project* project, const QString& prefix, int i) {
  CG2Set row;
  row.title = project->getSetting(key(prefix, "name", i)).toString();
  row.idxX = project->getSetting(key(prefix, "idxX", i)).toInt();
  row.idxY = project->getSetting(key(prefix, "idxY", i)).toInt();
  row.scaleX = static_cast<float>(project->getSetting(key(prefix, "scaleX", i)).toDouble());
  row.scaleY = static_cast<float>(project->getSetting(key(prefix, "scaleY", i)).toDouble());
  row.enabled = project->getSetting(key(prefix, "enabled", i)).toBool();
  row.penStyle = project->getSetting(key(prefix, "penStyle", i)).toInt();
  row.width = project->getSetting(key(prefix, "width", i)).toInt();
  row.color = QColor(project->getSetting(key(prefix, "colorRed", i)).toInt(),
                     project->getSetting(key(prefix, "colorGreen", i)).toInt(),
                     project->getSetting(key(prefix, "colorBlue", i)).toInt(), 255);
  return row;
}

void restoreWidths(QTableView* table, const QString& prefix) {
  QSettings settings(settingsFile(), QSettings::IniFormat);
  // The columns are counted in the model, so it must be set and have its columns before the call;
  // without a model nothing is restored.
  const int n = table->model() ? table->model()->columnCount() : 0;
  for (int c = 0; c < n; ++c) {
    const int fallback = c < ColumnCount ? kWidths[c] : kFurtherWidth;
    table->setColumnWidth(c, settings.value(prefix + "ColWdh" + QString::number(c), fallback).toInt());
  }
}

void saveWidths(QTableView* table, const QString& prefix) {
  QSettings settings(settingsFile(), QSettings::IniFormat);
  const int n = table->model() ? table->model()->columnCount() : 0;
  for (int c = 0; c < n; ++c)
    settings.setValue(prefix + "ColWdh" + QString::number(c), table->columnWidth(c));
}

namespace {

const int kMinExportWidth = 320;  // room for the plot beside a legend
const int kMinExportHeight = 200;
const int kMaxExport = 10000;

// The plot as a scalable drawing of w x h; empty when nothing was drawn.
QByteArray svgOf(Graph2d* graph, int w, int h, const QString& title) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  // At 96 dots per inch a viewer shows the drawing at the size chosen in pixels.
  svg.setResolution(96);
  svg.setSize(QSize(w, h));
  svg.setViewBox(QRect(0, 0, w, h));
  svg.setTitle(title);
  QPainter p;
  if (!p.begin(&svg)) return QByteArray();
  // The plot leaves its last column and row unpainted; the drawing is white throughout.
  p.fillRect(QRect(0, 0, w, h), Qt::white);
  // Drawing off screen leaves the widget's viewRange and plotRect alone, so navigation goes on
  // from the visible plot.
  const bool drawn = graph->drawGraph(p, w, h, false);
  // The generator completes the document when painting ends, so the buffer must not be read
  // earlier. A white page alone counts as nothing drawn and gives an empty array.
  p.end();
  return drawn ? buffer.data() : QByteArray();
}

}  // namespace

// Renders into bytes first and opens the file last, so a plot that draws nothing or an unsupported
// format leaves an existing file untouched. The format follows the suffix in lower case; svg takes
// its own path and the rest must be among QImageWriter's formats.
ImageSave saveImage(Graph2d* graph, const QString& file, QSize size) {
  const int w = std::clamp(size.width(), kMinExportWidth, kMaxExport);
  const int h = std::clamp(size.height(), kMinExportHeight, kMaxExport);
  const QByteArray format = QFileInfo(file).suffix().toLower().toLatin1();
  QByteArray bytes;
  if (format == "svg") {
    bytes = svgOf(graph, w, h, QFileInfo(file).completeBaseName());
    if (bytes.isEmpty()) return ImageSave::NothingDrawn;
  } else {
    QImage image(w, h, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and exportTo draws over what is there.
    image.fill(Qt::white);
    if (!graph->exportTo(image)) return ImageSave::NothingDrawn;
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
      return ImageSave::Failed;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format.constData())) return ImageSave::Failed;
  }
  // QSaveFile writes to a temporary file and replaces the target in commit(), so a short write
  // leaves the old file as it was.
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly)) return ImageSave::Failed;
  if (out.write(bytes) != bytes.size()) {
    out.cancelWriting();
    return ImageSave::Failed;
  }
  return out.commit() ? ImageSave::Saved : ImageSave::Failed;
}

QSize exportSize() {
  QSettings settings(settingsFile(), QSettings::IniFormat);
  const int w = settings.value(QStringLiteral("GraphExport/Width"), kExportWidth).toInt();
  const int h = settings.value(QStringLiteral("GraphExport/Height"), kExportHeight).toInt();
  // Values in the settings file can lie outside the limits, for example a width of 50, which
  // becomes 320.
  return QSize(std::clamp(w, kMinExportWidth, kMaxExport), std::clamp(h, kMinExportHeight, kMaxExport));
}

void setExportSize(QSize size) {
  QSettings settings(settingsFile(), QSettings::IniFormat);
  settings.setValue(QStringLiteral("GraphExport/Width"), size.width());
  settings.setValue(QStringLiteral("GraphExport/Height"), size.height());
}

QString imageFilter() {
  return translator.translate(QStringLiteral("GRAPH_IMAGE_FILTER"));
}

namespace {

// The save dialog with the image size below the file name; the chosen file and size, false when
// cancelled.
bool askImageFile(QWidget* parent, filedialogs::Request& request, QString& file) {
  QFileDialog dialog(parent, request.caption, request.start, request.filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Qt's own dialog has a layout that can take the size row, a native one does not; the option
  // must be set before layout() is asked.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setDefaultSuffix(QStringLiteral("png"));
  const QSize last = request.size;
  auto* width = new QSpinBox(&dialog);
  auto* height = new QSpinBox(&dialog);
  // The range goes before setValue, as a spin box starts with 0 to 99 and would cut 1200 down to
  // 99.
  width->setRange(kMinExportWidth, kMaxExport);
  height->setRange(kMinExportHeight, kMaxExport);
  for (QSpinBox* box : {width, height}) box->setSuffix(QStringLiteral(" px"));
  width->setObjectName(QStringLiteral("exportWidth"));
  height->setObjectName(QStringLiteral("exportHeight"));
  width->setValue(last.width());
  height->setValue(last.height());
  width->setToolTip(translator.translate(QStringLiteral("GRAPH_EXPORT_SIZE_INFO")));
  height->setToolTip(width->toolTip());
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(width);
    sizeRow->addWidget(new QLabel(QString(QChar(0x00D7)), &dialog));
    sizeRow->addWidget(height);
    sizeRow->addStretch();
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(translator.translate(QStringLiteral("GRAPH_EXPORT_SIZE")), &dialog), row, 0);
    grid->addLayout(sizeRow, row, 1);
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  file = dialog.selectedFiles().value(0);
  request.size = QSize(width->value(), height->value());
  return true;
}

}  // namespace

void exportImage(QWidget* parent, Graph2d* graph, const QString& caption, const QString& filter,
                 const QString& name) {
  filedialogs::Request request{filedialogs::Kind::Save, caption,
                               filedialogs::startIn(QStringLiteral("Image"), name + QStringLiteral(".png")), filter,
                               exportSize()};
  QString file;
  // The dialog opens only if answer() returned false; cancelling it ends the export before
  // anything is remembered.
  if (!filedialogs::answer(request, file) && !askImageFile(parent, request, file)) return;
  filedialogs::remember(QStringLiteral("Image"), file);
  if (file.trimmed().isEmpty()) return;
  file = filedialogs::withSuffix(file.trimmed(), QStringLiteral("png"));
  // Clamped here because a size from answer() has not passed through the spin boxes. It is stored
  // before saving, so it stays the next proposal even when the save fails.
  const QSize size(std::clamp(request.size.width(), kMinExportWidth, kMaxExport),
                   std::clamp(request.size.height(), kMinExportHeight, kMaxExport));
  setExportSize(size);
  ImageSave result = saveImage(graph, file, size);
  // Curves that find no room (beside a wide legend) are a failure the user is told about.
  if (result == ImageSave::NothingDrawn && !graph->pairs.isEmpty()) result = ImageSave::Failed;
  // A graph without curves ends quietly here, with no note.
  if (result == ImageSave::NothingDrawn) return;
  const bool saved = result == ImageSave::Saved;
  statusNote(parent, (saved ? QStringLiteral("Graph saved to %1") : QStringLiteral("Failed to save the graph to %1")).arg(file),
             !saved);
}

}  // namespace graphrows

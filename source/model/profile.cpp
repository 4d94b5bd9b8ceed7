/*
 * Holds a named profile: a block of text cut from an output listing, and one vector of values for
 * each result column at the same step. newProfile fills it from a run's results, encode and decode
 * carry it to and from Base64 text, and exportData writes its values as a table. The profile owns
 * the vectors behind its field pointers and frees them in clear, which the destructor calls too.
 * encode and decode must keep the same order of items and the same stream setup.
 */
#include "model/profile.h"

#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include "model/storestream.h"
#include "model/translation.h"

namespace {

// Closes each encoded profile. decode compares it to notice that reading has lost step with the
// data.
const qint32 kEndMarker = 0x0000FFFF;

// Bytes still unread, which bounds the counts that decode accepts.
qint64 remaining(const QDataStream& stream) {
  const QIODevice* device = stream.device();
  return device ? device->size() - device->pos() : 0;
}

}  // namespace

Profile::Profile() = default;

Profile::~Profile() { clear(); }

void Profile::clear() {
  name = QString();
  block = QString();
  for (ProfData& field : fields) delete field.values;
  fields.clear();
}

// A blank name is ignored and the old one kept.
void Profile::setName(QString name) {
  if (name.trimmed().isEmpty()) return;
  qDebug() << "Profile name has been changed from" << this->name << "to" << name;
  this->name = name.trimmed();
}

// Returns 0 on success, 9 for a null pointer, 1 when there are no columns, steps or text, and 3
// when the step or its text block is not found. The old contents are dropped only after every
// check has passed, so a failure leaves the profile unchanged.
int Profile::newProfile(QString name, const QVector<OutData>* data, const QString* text, int step,
                        QString startMarker, QString endMarker) {
  if (!data || !text) return 9;
  if (data->isEmpty() || data->first().steps.isEmpty() || text->isEmpty()) return 1;
  const OutData& first = data->first();
  if (step < 0 || step >= first.steps.size() || first.steps.at(step).isEmpty()) return 3;

  qDebug() << "Searching time step #" << step << ", Start with" << startMarker << ", Stop with"
           << endMarker;
  QString found;
  bool have = false;
  int occurrence = 0;
  for (int at = text->indexOf(startMarker); at >= 0 && at < text->size();
       at = text->indexOf(startMarker, at + 1)) {
    // Steps count from 0, so step 2 takes the third occurrence of the start marker.
    if (occurrence == step) {
      qDebug() << "The profile #" << step << "has been found:";
      const int end = text->indexOf(endMarker, at + startMarker.size());
      if (end >= 0) {
        // The cut includes both markers.
        found = text->mid(at, end + endMarker.size() - at);
        have = true;
      }
      break;
    }
    ++occurrence;
  }
  if (!have) {
    qDebug() << "I was unable to find the profile #" << step;
    return 3;
  }

  // Time line: everything after the first "TIME" up to the line end becomes zero times.
  const int time = found.indexOf(QLatin1String("TIME"), 0, Qt::CaseInsensitive);
  if (time >= 0 && time + 4 < found.size()) {
    const int from = time + 4;
    int lineEnd = -1;
    for (int i = from; i < found.size(); ++i) {
      if (found.at(i) == QLatin1Char('\n') || found.at(i) == QLatin1Char('\r')) {
        lineEnd = i;
        break;
      }
    }
    // The line break itself is kept. Without one, or with nothing between it and the word, the
    // block stays as it is.
    if (lineEnd > from)
      found.replace(from, lineEnd - from, QStringLiteral(" (S)  0.000E+00     0.000E+00"));
  }

  clear();
  this->name = name;
  block = found;
  for (const OutData& column : *data) {
    ProfData field;
    field.name = column.name;
    // A column with fewer steps gets an empty vector, so each column still has its field.
    field.values = step < column.steps.size() ? new QVector<float>(column.steps.at(step).toVector())
                                              : new QVector<float>();
    fields.append(field);
  }
  return 0;
}

// Writes name, block and field count, then for each field its name, value count and values, and
// last the end marker. Without a name, a block or fields the result is a null string.
QString Profile::encode() {
  if (name.isEmpty()) {
    qWarning() << "Profile::encode(). Cannot Encode profile: No profile name has been specified.";
    return QString();
  }
  if (block.isEmpty() || fields.isEmpty()) return QString();
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  setUpStoreStream(out);
  out << name << block << qint32(fields.size());
  for (const ProfData& field : std::as_const(fields)) {
    out << field.name << qint32(field.values ? field.values->size() : 0);
    if (field.values) {
      // Values are written as doubles, matching the 8 bytes per value that decode reckons with.
      for (const float v : std::as_const(*field.values)) out << static_cast<double>(v);
    }
  }
  out << kEndMarker;
  return QString::fromLatin1(bytes.toBase64());
}

// Reads profiles one after another until the bytes run out. The first damaged one ends the
// reading, but those before it are still returned. The caller takes ownership of the returned
// objects.
QVector<Profile*> Profile::decode(QString text) {
  QVector<Profile*> result;
  const QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
  QDataStream in(bytes);
  setUpStoreStream(in);
  bool stopped = false;
  while (!in.atEnd()) {
    QString name, block;
    qint32 count = 0;
    in >> name >> block >> count;
    // A field takes at least its name's and its value count's 4 bytes each.
    if (in.status() != QDataStream::Ok || name.isEmpty() || block.isEmpty() || count < 0 ||
        qint64(count) * 8 > remaining(in)) {
      qWarning() << "Profile::decode(). Cannot decode, Source is corrupted (header).";
      stopped = true;
      break;
    }
    auto* profile = new Profile;
    profile->name = name;
    profile->block = block;
    bool damaged = false;
    for (qint32 f = 0; f < count && !damaged; ++f) {
      ProfData field;
      qint32 values = 0;
      in >> field.name >> values;
      // Checking here keeps a corrupt count from making reserve ask for huge memory: 1000 values
      // need 8000 unread bytes. The product is taken in 64 bits because a large 32-bit count times
      // 8 would overflow.
      if (in.status() != QDataStream::Ok || values < 0 || qint64(values) * 8 > remaining(in)) {
        damaged = true;
        break;
      }
      field.values = new QVector<float>();
      field.values->reserve(values);
      for (qint32 i = 0; i < values; ++i) {
        double v = 0.0;
        in >> v;
        field.values->append(narrowToFloat(v));
      }
      // The field is added even when a read has just failed, so that deleting the profile also
      // frees this vector.
      profile->fields.append(field);
      if (in.status() != QDataStream::Ok) damaged = true;
    }
    qint32 marker = 0;
    // After damage the marker stays 0 and is not read, as the stream position no longer means
    // anything.
    if (!damaged) in >> marker;
    if (damaged || in.status() != QDataStream::Ok || marker != kEndMarker) {
      qWarning() << "Profile::decode(). Cannot decode, Source is corrupted (end marker).";
      delete profile;
      stopped = true;
      break;
    }
    result.append(profile);
  }
  if (!stopped) qDebug() << "Loaded" << result.size() << "profiles.";
  return result;
}

bool Profile::exportData(QString file) {
  if (file.trimmed().isEmpty()) {
    qWarning() << "Profile::exportData(). File name is not specified.";
    return false;
  }
  if (fields.isEmpty()) {
    qWarning() << "Profile::exportData(). Profile is empty.";
    return false;
  }
  qDebug() << "Exporting Profile Data to" << file;
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    qWarning().noquote() << "Profile::exportData()."
                         << translator.translate(QStringLiteral("FILE_OPEN"))
                                .replace(QLatin1String("%NAME"), QFileInfo(file).absoluteFilePath());
    return false;
  }
  QStringList names;
  QVector<StepValues> columns;
  for (const ProfData& field : std::as_const(fields)) {
    names << field.name;
    // The pointer converts to a view of the field's own vector, so no values are copied; the
    // fields must stay unchanged until the rows are written.
    columns << field.values;
  }
  const char separator = exportTable::separatorFor(file);
  out.write(exportTable::heading(names, separator));
  // The first field sets the number of rows: with 10 values there, a field of 7 leaves three empty
  // items and one of 12 loses its last two.
  const int rows = fields.first().values ? fields.first().values->size() : 0;
  for (int r = 0; r < rows; ++r) out.write(exportTable::row(columns, r, separator));
  out.close();
  qDebug() << "Profile '" << name << "' has been exported successfully to" << file;
  return true;
}

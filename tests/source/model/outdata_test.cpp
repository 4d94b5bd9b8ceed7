// A result column's steps in blocks of its own, the cutting of a table into rows (whole or in
// pieces), the reading of its cells, and the follower of a table that grows.
#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>

#include "schemesupport.h"

#include "model/outdata.h"
#include "model/tablereader.h"

namespace {

constexpr int kField = 17;
const int kWaitMs = 60000;  // a limit for waiting, not a measured time

QByteArray heading(const QStringList& names) {
  QByteArray h;
  for (const QString& n : names) h += QString("  " + n).leftJustified(kField).toUtf8();
  return h + "\n";
}

QByteArray cell(double v) { return QString(" %1").arg(v, 16, 'E', 9).toUtf8(); }

// A table of `steps` outputs of `rows(s)` rows each, three columns (time, coordinate, value).
QByteArray table(int steps, const std::function<int(int)>& rows) {
  QByteArray t = heading({"Time (s)", "r(m)", "T(K)"});
  for (int s = 0; s < steps; ++s)
    for (int r = 0; r < rows(s); ++r) t += cell(1e-4 * (s + 1)) + cell(1e-3 * r) + cell(300.0 + s + 0.125 * r) + "\n";
  return t;
}

// The columns as text, a step's values between bars.
QString show(const QVector<OutData>& data) {
  QStringList out;
  for (const OutData& column : data) {
    QStringList steps;
    for (const StepValues& step : column.steps) {
      QStringList values;
      for (float v : step) values << QString::number(double(v), 'g', 9);
      steps << values.join(' ');
    }
    out << column.name + ": " + steps.join(" | ");
  }
  return out.join('\n');
}

// Cuts `bytes` into columns in pieces that end at `cuts` (the last piece final), as a run's
// growing table is read; returns the columns and the kept text.
QVector<OutData> cutInPieces(const QByteArray& bytes, const QVector<int>& cuts, QString& text) {
  TableCutter cutter(kField);
  QVector<OutData> data;
  qint64 offset = 0;
  text.clear();
  for (int k = 0; k <= cuts.size(); ++k) {
    const int end = k < cuts.size() ? cuts.at(k) : bytes.size();
    const bool final = k == cuts.size();
    if (end < offset) continue;
    TableRows rows;
    const int at = cutter.cut(bytes.constData() + offset, int(end - offset), offset, final, rows);
    rows.applyTo(data);
    appendKeptText(text, bytes.constData() + offset, at);
    offset += at;
  }
  return data;
}

}  // namespace

// Steps of every size, one of them longer than a block, keep their values and their places
// while later steps and rows come; a copy is deep, a move takes the blocks along.
TEST(OutDataSteps, StepsKeepTheirPlacesAsTheColumnGrows) {
  OutData column;
  column.name = "x";
  const QVector<int> sizes = {0, 3, 1, 300, 5000, 2, 70000, 1};
  QVector<StepValues> seen;       // each step as it stood when it was complete
  QVector<QVector<float>> values;  // and its values
  float v = 0.0f;
  for (int s = 0; s < sizes.size(); ++s) {
    column.addStep(s == 0 ? 0 : sizes.at(s - 1));
    QVector<float> own;
    for (int r = 0; r < sizes.at(s); ++r) {
      column.append(v);
      own.append(v);
      v += 1.0f;
    }
    seen.append(column.steps.last());
    values.append(own);
  }
  ASSERT_EQ(column.steps.size(), sizes.size());
  for (int s = 0; s < sizes.size(); ++s) {
    EXPECT_EQ(column.steps.at(s).size(), sizes.at(s)) << s;
    EXPECT_FALSE(column.steps.at(s).isNull()) << s;
    EXPECT_EQ(column.steps.at(s).toVector(), values.at(s)) << s;
    // A view taken once the step was complete still shows its values.
    EXPECT_EQ(seen.at(s), column.steps.at(s)) << s;
    EXPECT_EQ(seen.at(s).toVector(), values.at(s)) << s;
  }
  // A view of a step that grew on and moved into a new block keeps the rows it saw.
  column.addStep(1);
  column.append(-1.0f);
  const StepValues early = column.steps.last();
  for (int r = 0; r < 100000; ++r) column.append(float(r));
  EXPECT_EQ(early.size(), 1);
  EXPECT_EQ(early.first(), -1.0f);
  EXPECT_EQ(column.steps.last().size(), 100001);
  EXPECT_EQ(column.steps.last().first(), -1.0f);
  EXPECT_EQ(column.steps.last().last(), 99999.0f);

  const OutData copy(column);
  ASSERT_EQ(copy.steps.size(), column.steps.size());
  for (int s = 0; s < copy.steps.size(); ++s) {
    EXPECT_EQ(copy.steps.at(s).toVector(), column.steps.at(s).toVector()) << s;
    EXPECT_NE(copy.steps.at(s).constData(), column.steps.at(s).constData()) << s;
  }
  OutData copied;
  copied = copy;
  copied.append(7.0f);  // the copy's last step grows on its own
  EXPECT_EQ(copied.steps.last().size(), copy.steps.last().size() + 1);
  EXPECT_EQ(copied.steps.last().last(), 7.0f);
  EXPECT_EQ(copy.steps.last().last(), 99999.0f);

  const StepValues kept = column.steps.at(4);
  OutData moved(std::move(column));
  EXPECT_TRUE(column.steps.isEmpty());
  EXPECT_EQ(moved.steps.at(4), kept);  // the same place
  moved.clear();
  EXPECT_TRUE(moved.steps.isEmpty());
  moved.addStep();
  moved.append(1.5f);
  EXPECT_EQ(moved.steps.last().toVector(), QVector<float>({1.5f}));
}

// A view of a vector, as the graphs and the table take the ones they do not own; a null one for
// a missing vector; the export row takes either.
TEST(OutDataSteps, ViewsOfVectors) {
  const QVector<float> v = {1.0f, 2.5f};
  const StepValues view(&v);
  EXPECT_EQ(view.size(), 2);
  EXPECT_EQ(view.constData(), v.constData());
  EXPECT_TRUE(StepValues(nullptr).isNull());
  const QVector<float> none;
  EXPECT_FALSE(StepValues(&none).isNull());
  EXPECT_TRUE(StepValues(&none).isEmpty());
  EXPECT_EQ(exportTable::row({view, StepValues(), StepValues(&none)}, 1), "2.5\t\t\n");
}

// A table cut in pieces anywhere (within a line, a cell, a line end, the heading) gives the same
// columns and the same kept text as read whole; a cut-off last line counts only when final.
TEST(TableCutting, AnyCutsGiveTheTableReadWhole) {
  QByteArray bytes = table(7, [](int s) { return 1 + (s * 5) % 4; });
  bytes += "\n";                        // a blank line
  bytes += cell(9e-3) + " 1.0\n";        // no complete row
  bytes += cell(1e-3) + cell(0.0) + cell(42.0).left(9);  // a partial last line
  QString whole;
  const QVector<OutData> once = cutInPieces(bytes, {}, whole);
  ASSERT_EQ(once.size(), 3);
  // Steps of one row whose next one begins at the same coordinate are one step.
  EXPECT_EQ(once.at(1).steps.size(), 6);
  EXPECT_EQ(once.at(2).steps.last().toVector(), QVector<float>({4.2f}));  // the cell as it stands
  EXPECT_EQ(whole, QString::fromUtf8(bytes));
  const QString expected = show(once);
  // Every single cut, and cuts every few bytes.
  for (int c = 0; c <= bytes.size(); ++c) {
    QString text;
    EXPECT_EQ(show(cutInPieces(bytes, {c}, text)), expected) << "cut at " << c;
    EXPECT_EQ(text, whole) << "cut at " << c;
  }
  for (int step : {1, 2, 7, 17, 18, 53}) {
    QVector<int> cuts;
    for (int c = step; c < bytes.size(); c += step) cuts << c;
    QString text;
    EXPECT_EQ(show(cutInPieces(bytes, cuts, text)), expected) << "every " << step;
    EXPECT_EQ(text, whole) << "every " << step;
  }
  // Not final, the cut-off last line waits.
  TableCutter cutter(kField);
  TableRows rows;
  const int taken = cutter.cut(bytes.constData(), bytes.size(), 0, false, rows);
  EXPECT_EQ(taken, bytes.lastIndexOf('\n') + 1);
  EXPECT_EQ(rows.skipped, 1);
}

// Read in pieces, columns of many blocks keep every step's values as the table wrote them: a step
// longer than a block, steps that go on from one piece into the next and across blocks.
TEST(TableCutting, PiecesOverManyBlocksKeepEveryValue) {
  const auto rowsOf = [](int s) { return s == 5 ? 700 : 2 + s % 9; };
  const int steps = 300;
  const QByteArray bytes = table(steps, rowsOf);
  for (int every : {0, 997, 4099, 65536}) {
    QVector<int> cuts;
    for (int c = every; every > 0 && c < bytes.size(); c += every) cuts << c;
    QString text;
    const QVector<OutData> data = cutInPieces(bytes, cuts, text);
    ASSERT_EQ(data.size(), 3);
    for (const OutData& column : data) ASSERT_EQ(column.steps.size(), steps) << "every " << every;
    for (int s = 0; s < steps; ++s) {
      ASSERT_EQ(data.at(2).steps.at(s).size(), rowsOf(s)) << "every " << every << ", step " << s;
      for (int r = 0; r < rowsOf(s); ++r) {
        EXPECT_FLOAT_EQ(data.at(0).steps.at(s).at(r), float(1e-4 * (s + 1)));
        EXPECT_FLOAT_EQ(data.at(1).steps.at(s).at(r), float(1e-3 * r));
        ASSERT_EQ(data.at(2).steps.at(s).at(r), float(300.0 + s + 0.125 * r)) << "every " << every << ", step " << s << ", row " << r;
      }
    }
  }
}

// Cells read as the full conversion reads them, to the last bit of the single-precision value:
// many digits, exponents far out, signs, zeros, values beyond the float range, no numbers.
TEST(TableCutting, CellsReadAsTheFullConversionReadsThem) {
  // Each fits its field of 16 characters after the blank.
  QStringList cells = {"9.16200000E-004", "-2.37292743E-001", "+1.5E+02",          "1.0E-003",        "0.000E+00",
                       "-0.0",            "1e308",            "-1E+039",           "3.4028235E+038",  "1.4E-045",
                       "7.0E-046",        "1234567890123456", "0.12345678901234", "9007199254740993",
                       "9007199254740992", "1.0E-022",        "1.0E-023",          "5.",              ".5",
                       "1.5E",            "1.5E+",            "--1",               "abc",             "inf",
                       "1.0D+00",         "12345678.9E-030",  "4.94065646E-324",   "2.22507386E-308", "1.17549435E-038"};
  std::mt19937 random(81);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-60, 60);
  for (int i = 0; i < 2000; ++i)
    cells << QString::number((i % 2 ? -1.0 : 1.0) * mantissa(random) * std::pow(10.0, exponent(random)), 'E', i % 10);
  for (const QString& c : cells) ASSERT_LE(c.size(), 16) << c.toStdString();
  QByteArray bytes = heading({"Time (s)", "v"});
  for (const QString& c : cells) bytes += QString(" %1 %2\n").arg(1.0, 16, 'E', 9).arg(c, 16).toUtf8();
  TableCutter cutter(kField);
  TableRows rows;
  cutter.cut(bytes.constData(), bytes.size(), 0, true, rows);
  ASSERT_EQ(rows.values.size(), 2 * cells.size());
  for (int i = 0; i < cells.size(); ++i) {
    QByteArray c = cells.at(i).toLatin1();
    if (c.startsWith('+') && c.size() > 1 && c.at(1) != '-' && c.at(1) != '+') c.remove(0, 1);
    double d = 0.0;
    const auto [end, error] = std::from_chars(c.constData(), c.constData() + c.size(), d);
    const float want = error == std::errc() && end == c.constData() + c.size() ? narrowToFloat(d) : 0.0f;
    const float got = rows.values.at(2 * i + 1);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << c.constData() << ": " << got << " against " << want;
  }
}

// The follower of a table that grows in pieces takes in what the file gains, row by row; a file
// written anew shorter is read from its heading again; finished, it holds the table as an import
// would, its text with it.
class Follower : public testsupport::InTempDir {};

TEST_F(Follower, FollowsATableAsItGrows) {
  const QByteArray bytes = table(40, [](int s) { return 2 + s % 3; });
  const auto waitForRows = [](TableFollower& f, QVector<OutData>& data, int steps) {
    return QTest::qWaitFor(
        [&] {
          TableRows rows;
          if (f.take(rows)) rows.applyTo(data);
          return !data.isEmpty() && data.first().steps.size() >= steps;
        },
        kWaitMs);
  };
  ASSERT_TRUE(writeAll("old", "  old heading    \n"));
  {
    TableFollower follower(QDir::current().filePath("fort.87"), kField);  // before the file is there
    QVector<OutData> data;
    QTest::qWait(20);
    TableRows none;
    EXPECT_FALSE(follower.take(none));
    // Grown in pieces: heading and a partial row, then more.
    const int half = bytes.size() / 2 + 5;
    ASSERT_TRUE(writeAll("fort.87", bytes.left(kField * 3 + 1 + 20)));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          TableRows rows;
          if (follower.take(rows)) rows.applyTo(data);
          return data.size() == 3;
        },
        kWaitMs));
    EXPECT_TRUE(data.first().steps.isEmpty());  // the partial row waits
    QFile grow("fort.87");
    ASSERT_TRUE(grow.open(QIODevice::Append));
    grow.write(bytes.mid(kField * 3 + 1 + 20, half - (kField * 3 + 1 + 20)));
    grow.flush();
    ASSERT_TRUE(waitForRows(follower, data, 10));
    grow.write(bytes.mid(half));
    grow.close();
    follower.finish();
    TableRows rows;
    if (follower.take(rows)) rows.applyTo(data);
    follower.settle();
    QString text;
    EXPECT_EQ(show(data), show(cutInPieces(bytes, {}, text)));
    EXPECT_TRUE(follower.readWhole);
    EXPECT_EQ(follower.text, QString::fromUtf8(bytes));
    EXPECT_EQ(follower.offset, bytes.size());
  }
  {
    // Written anew and shorter: read from its heading again, with only its own text.
    ASSERT_TRUE(writeAll("fort.87", bytes));
    TableFollower follower(QDir::current().filePath("fort.87"), kField);
    QVector<OutData> data;
    ASSERT_TRUE(waitForRows(follower, data, 40));  // the last line waits for the end
    const QByteArray shorter = table(2, [](int) { return 2; });
    ASSERT_TRUE(writeAll("fort.87", shorter));
    follower.finish();
    TableRows rows;
    if (follower.take(rows)) rows.applyTo(data);
    follower.settle();
    QString text;
    EXPECT_EQ(show(data), show(cutInPieces(shorter, {}, text)));
    EXPECT_EQ(follower.text, QString::fromUtf8(shorter));
  }
  {
    // No file at its end: nothing read, and it says so.
    TableFollower follower(QDir::current().filePath("missing"), kField);
    follower.finish();
    follower.settle();
    EXPECT_FALSE(follower.readWhole);
    EXPECT_TRUE(follower.text.isEmpty());
  }
}

// A long table's text is made in parts at once: each part where it belongs, whatever its bytes;
// a NUL byte or a character beyond ASCII in any part gives the text as kept otherwise (the line
// of a NUL cut there, UTF-8 read).
TEST_F(Follower, ALongTableKeepsItsTextWhole) {
  const QByteArray some = table(2000, [](int s) { return 1 + s % 2; });
  const int body = some.indexOf('\n') + 1;
  const QByteArray plain = some.left(body) + some.mid(body).repeated(60);
  ASSERT_GT(plain.size(), 8 << 20) << "long enough for several parts";
  const auto keptOf = [](const QByteArray& bytes) {
    EXPECT_TRUE(writeAll("fort.87", bytes));
    TableFollower follower(QDir::current().filePath("fort.87"), kField);
    follower.finish();
    TableRows rows;
    follower.take(rows);
    follower.settle();
    EXPECT_TRUE(follower.readWhole);
    EXPECT_EQ(follower.offset, bytes.size());
    return follower.text;
  };
  const QString whole = keptOf(plain);
  ASSERT_EQ(whole.size(), plain.size());
  EXPECT_TRUE(whole == QString::fromLatin1(plain)) << "a plain table's text is its bytes";
  struct Case {
    const char* what;
    int at;  // from the end of the table
    QByteArray bytes;
  };
  const Case cases[] = {
      {"a NUL in the last part", 100, QByteArray(1, '\0')},
      {"a NUL in the first part", plain.size() - 200, QByteArray(1, '\0')},
      {"a degree sign in the last part", 300, QByteArray("\xC2\xB0")},
  };
  for (const Case& c : cases) {
    QByteArray bytes = plain;
    bytes.replace(bytes.size() - c.at, c.bytes.size(), c.bytes);
    QString want;
    appendKeptText(want, bytes.constData(), bytes.size());
    const QString got = keptOf(bytes);
    EXPECT_TRUE(got == want) << c.what << ": " << got.size() << " characters against " << want.size();
    EXPECT_LT(want.size(), plain.size()) << c.what;
  }
}

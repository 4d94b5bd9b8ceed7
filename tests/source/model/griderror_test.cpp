// The grid error file of a steady run: every key read, the reason of a run without estimate,
// unknown keys passed over, a file cut off anywhere or of garbage read without harm; and the
// project keeping it with the results it belongs to.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>

#include "model/griderror.h"
#include "schemesupport.h"

namespace {

const QByteArray kFreeFlame =
    "GRID ERROR OF THE STEADY RESULT\n"
    "run       free-flame\n"
    "points    100\n"
    "coarse    50\n"
    "order     2.00\n"
    "estimate  yes\n"
    "asked     1.000E-03\n"
    "met       yes\n"
    "rounds    2\n"
    "quantity  S_L  m/s  2.15525008E+00  4.21E-04  2.15482908E+00  1.95E-04\n"
    "quantity  T_max  K  2.37530000E+03  -1.20E-01  2.37542000E+03  5.05E-05\n";

const QByteArray kWithoutEstimate =
    "GRID ERROR OF THE STEADY RESULT\n"
    "run       counterflow\n"
    "points    41\n"
    "coarse    0\n"
    "order     2.00\n"
    "estimate  no\n"
    "reason    too few points   for a coarser grid (41 < 2 x 21)\n"
    "asked     none\n"
    "met       -\n"
    "rounds    0\n";

bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

void expectSameQuantity(const GridQuantity& a, const GridQuantity& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.unit, b.unit);
  EXPECT_TRUE(same(a.value, b.value) && same(a.error, b.error) && same(a.extrapolated, b.extrapolated) &&
              same(a.relative, b.relative))
      << a.name.toStdString();
}

}  // namespace

TEST(GridErrorFile, EveryKeyOfAFreeFlame) {
  const GridError g = griderror::parse(kFreeFlame);
  EXPECT_TRUE(g.read);
  EXPECT_TRUE(g.shown());
  EXPECT_EQ(g.run, "free-flame");
  EXPECT_EQ(g.points, 100);
  EXPECT_EQ(g.coarse, 50);
  EXPECT_EQ(g.order, 2.0);
  EXPECT_EQ(g.estimate, GridError::Answer::Yes);
  EXPECT_TRUE(g.reason.isEmpty());
  EXPECT_EQ(g.asked, 1.0e-3);
  EXPECT_EQ(g.met, GridError::Answer::Yes);
  EXPECT_EQ(g.rounds, 2);
  ASSERT_EQ(g.quantities.size(), 2);
  const GridQuantity& s = g.quantities.at(0);
  EXPECT_EQ(s.name, "S_L");
  EXPECT_EQ(s.unit, "m/s");
  EXPECT_EQ(s.value, 2.15525008);
  EXPECT_EQ(s.error, 4.21e-4);
  EXPECT_EQ(s.extrapolated, 2.15482908);
  EXPECT_EQ(s.relative, 1.95e-4);
  EXPECT_EQ(g.quantities.at(1).name, "T_max");
  EXPECT_EQ(g.quantities.at(1).error, -0.12);
}

TEST(GridErrorFile, WithoutEstimateTheReasonAsWritten) {
  const GridError g = griderror::parse(kWithoutEstimate);
  EXPECT_TRUE(g.shown());
  EXPECT_EQ(g.run, "counterflow");
  EXPECT_EQ(g.coarse, 0);
  EXPECT_EQ(g.estimate, GridError::Answer::No);
  // The rest of the line, inner blanks kept.
  EXPECT_EQ(g.reason, "too few points   for a coarser grid (41 < 2 x 21)");
  EXPECT_TRUE(std::isnan(g.asked));
  EXPECT_EQ(g.met, GridError::Answer::Unknown);
  EXPECT_EQ(g.rounds, 0);
  EXPECT_TRUE(g.quantities.isEmpty());
}

// Keys the reader does not know yet, in any place, change nothing of what it knows; so do line
// ends of another system and blank lines.
TEST(GridErrorFile, UnknownKeysArePassedOver) {
  QByteArray text = kFreeFlame;
  text.replace("points", "wall      1.5 s\npoints");
  text.replace("quantity  T_max", "newkey\nquantity  T_max");
  text += "tolerance 1.0E-05 1.0E-04\n\n";
  text.replace("\n", "\r\n");
  const GridError full = griderror::parse(kFreeFlame);
  const GridError g = griderror::parse(text);
  EXPECT_EQ(g.run, full.run);
  EXPECT_EQ(g.points, full.points);
  EXPECT_EQ(g.rounds, full.rounds);
  EXPECT_EQ(g.met, full.met);
  ASSERT_EQ(g.quantities.size(), 2);
  for (int i = 0; i < 2; ++i) expectSameQuantity(g.quantities.at(i), full.quantities.at(i));
}

// A file cut off anywhere (a solver that died while writing it) gives what its whole lines hold and
// never a number cut short: each value read is the whole file's, or unset.
TEST(GridErrorFile, CutOffAnywhere) {
  const GridError full = griderror::parse(kFreeFlame);
  for (int n = 0; n <= kFreeFlame.size(); ++n) {
    SCOPED_TRACE(n);
    const GridError g = griderror::parse(kFreeFlame.left(n));
    EXPECT_EQ(g.read, n > kFreeFlame.indexOf('\n'));
    EXPECT_TRUE(g.run.isEmpty() || g.run == full.run);
    EXPECT_TRUE(g.points == -1 || g.points == full.points);
    EXPECT_TRUE(g.coarse == -1 || g.coarse == full.coarse);
    EXPECT_TRUE(std::isnan(g.order) || g.order == full.order);
    EXPECT_TRUE(std::isnan(g.asked) || g.asked == full.asked);
    EXPECT_TRUE(g.rounds == -1 || g.rounds == full.rounds);
    ASSERT_LE(g.quantities.size(), full.quantities.size());
    for (int i = 0; i < g.quantities.size(); ++i) expectSameQuantity(g.quantities.at(i), full.quantities.at(i));
  }
  // Cut in the last quantity: the first stays.
  const GridError cut = griderror::parse(kFreeFlame.left(kFreeFlame.size() - 12));
  EXPECT_TRUE(cut.shown());
  EXPECT_EQ(cut.quantities.size(), 1);
}

// Files that are no grid error file, or damaged lines in one: nothing read, or the damaged values
// left unset.
TEST(GridErrorFile, GarbageReadsAsNothing) {
  const QByteArray cases[] = {
      QByteArray(),
      "\n\n",
      "GRID ERROR OF THE STEADY RESULT",  // no line end
      "     Time (s)             r(m)\n 1.0E-03 0.0\n",
      QByteArray("\0\xff\xfe\n\x01\x02 quantity\n", 16),
      "quantity S_L m/s 1 2 3 4\nGRID ERROR OF THE STEADY RESULT\n",
  };
  for (const QByteArray& text : cases) {
    const GridError g = griderror::parse(text);
    EXPECT_FALSE(g.read) << text.toStdString();
    EXPECT_FALSE(g.shown());
    EXPECT_TRUE(g.quantities.isEmpty());
  }
  // Only the heading: read, nothing to show.
  EXPECT_FALSE(griderror::parse("GRID ERROR OF THE STEADY RESULT\n").shown());

  const GridError g = griderror::parse(
      "GRID ERROR OF THE STEADY RESULT\n"
      "points    -5\n"
      "order     NaN\n"
      "estimate  maybe\n"
      "asked     inf\n"
      "rounds    1.5\n"
      "quantity\n"
      "quantity  T_max  K  2.3E+03  x1  2.3E+03  1.0E-04\n"
      "quantity  a\n"
      "quantity  S_L  m/s  2.1E+00  1.0E-03  2.0E+00  1.0E-03  9.9E+99  extra\n" +
      QByteArray("run       free\0flame\n", 21));
  EXPECT_TRUE(g.read);
  EXPECT_EQ(g.points, -1);
  EXPECT_TRUE(std::isnan(g.order));
  EXPECT_EQ(g.estimate, GridError::Answer::Unknown);
  EXPECT_TRUE(std::isnan(g.asked));
  EXPECT_EQ(g.rounds, -1);
  EXPECT_EQ(g.run, "free");
  ASSERT_EQ(g.quantities.size(), 3);
  // The numbers before the first that is none.
  EXPECT_EQ(g.quantities.at(0).value, 2300.0);
  EXPECT_TRUE(std::isnan(g.quantities.at(0).error));
  EXPECT_TRUE(std::isnan(g.quantities.at(0).extrapolated));
  EXPECT_EQ(g.quantities.at(1).name, "a");
  EXPECT_TRUE(g.quantities.at(1).unit.isEmpty());
  EXPECT_TRUE(std::isnan(g.quantities.at(1).value));
  EXPECT_EQ(g.quantities.at(2).relative, 1.0e-3);
}

// The project keeps the grid error with the results it belongs to: taken in with them, kept in the
// project file, gone with another project or results without one.
class GridErrorOfProject : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    ASSERT_TRUE(project->setPath(QDir::currentPath(), false));
    Scheme s(&o);
    project->newProject(&s);
    project->setName("Steady", "");
  }
  // Takes in a result table of one step, with `gridError` as the grid error file unless null.
  void import(const char* gridError) {
    ASSERT_TRUE(writeAll("fort.87", QByteArray("  Time (s)").leftJustified(17) + "\n" +
                                        QByteArray("  1.0E-03").leftJustified(17) + "\n"));
    ASSERT_TRUE(writeAll("fort.3", ">INPUT\n<   \n"));
    QFile::remove(griderror::kFile);
    if (gridError) {
      ASSERT_TRUE(writeAll(griderror::kFile, gridError));
    }
    MessageCapture quiet;
    ASSERT_TRUE(project->importRaw());
  }
};

TEST_F(GridErrorOfProject, GoesWithItsResults) {
  int reports = 0;
  QObject::connect(project, &Project::gridErrorChanged, project, [&] { ++reports; });
  import(kFreeFlame.constData());
  EXPECT_GT(reports, 0);
  ASSERT_TRUE(project->gridError.shown());
  EXPECT_EQ(project->gridError.points, 100);
  EXPECT_EQ(project->getExtra("GRID_ERROR")->text, QString::fromUtf8(kFreeFlame));
  {
    MessageCapture quiet;
    ASSERT_TRUE(project->save("steady.tavlen"));
  }
  // Results without a grid error file replace it.
  import(nullptr);
  EXPECT_FALSE(project->gridError.read);
  EXPECT_FALSE(project->hasExtra("GRID_ERROR"));
  // The saved project brings its own back; a new project none.
  {
    MessageCapture quiet;
    ASSERT_TRUE(project->load("steady.tavlen"));
  }
  EXPECT_EQ(project->gridError.quantities.size(), 2);
  reports = 0;
  Scheme empty(&o);
  project->newProject(&empty);
  EXPECT_GT(reports, 0);
  EXPECT_FALSE(project->gridError.read);
}

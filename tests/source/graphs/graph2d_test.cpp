// The plot widget: axis layout, where curves and ticks land in a rendered image, the export, and
// the navigation driven by synthesized mouse, wheel, key and pinch events.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGestureEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

#include "graphs/graph2d.h"
#include "messagecapture.h"

namespace {

class Probe : public Graph2d {
 public:
  using Graph2d::_getAxisParams;
  using Graph2d::gestureEvent;
};

// A widget of the given size showing the series (x, y) in a red pen of width 2.
struct Fixture {
  Probe g;
  QVector<float> x;
  QVector<float> y;

  Fixture(int w, int h, QVector<float> xs, QVector<float> ys) : x(std::move(xs)), y(std::move(ys)) {
    g.resize(w, h);
    G2dPair pr;
    pr.x = &x;
    pr.y = &y;
    pr.pen = QPen(Qt::red, 2);
    pr.title = QStringLiteral("T");
    g.pairs.append(pr);
  }
  // The on-screen drawing, which also records viewRange and plotRect.
  QImage screen() { return g.grab().toImage().convertToFormat(QImage::Format_RGB32); }
  QImage exported(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    EXPECT_TRUE(g.exportTo(img));
    return img;
  }
};

QVector<float> line(int n, float a, float b) {
  QVector<float> v;
  for (int i = 0; i < n; ++i) v.append(a + (b - a) * static_cast<float>(i) / static_cast<float>(n - 1));
  return v;
}

bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 110 && qBlue(c) < 110; }
bool isDark(QRgb c) { return qGray(c) < 170; }
bool isInk(QRgb c) { return qGray(c) < 235; }

// Some pixel within r of (x, y) passes the test.
template <class Pred>
bool near(const QImage& img, int x, int y, int r, Pred pred) {
  for (int j = y - r; j <= y + r; ++j)
    for (int i = x - r; i <= x + r; ++i)
      if (img.valid(i, j) && pred(img.pixel(i, j))) return true;
  return false;
}

template <class Pred>
bool anyIn(const QImage& img, QRect r, Pred pred) {
  for (int j = r.top(); j <= r.bottom(); ++j)
    for (int i = r.left(); i <= r.right(); ++i)
      if (img.valid(i, j) && pred(img.pixel(i, j))) return true;
  return false;
}

void mouse(QWidget& w, QEvent::Type type, QPoint pos, Qt::MouseButton button,
           Qt::MouseButtons held) {
  QMouseEvent e(type, QPointF(pos), QPointF(w.mapToGlobal(pos)), button, held, Qt::NoModifier);
  QApplication::sendEvent(&w, &e);
}
void press(QWidget& w, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
  mouse(w, QEvent::MouseButtonPress, p, b, b);
}
void moveTo(QWidget& w, QPoint p, Qt::MouseButtons held = Qt::LeftButton) {
  mouse(w, QEvent::MouseMove, p, Qt::NoButton, held);
}
void release(QWidget& w, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
  mouse(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
}
void wheel(QWidget& w, QPoint delta) {
  QWheelEvent e(QPointF(100, 100), QPointF(w.mapToGlobal(QPoint(100, 100))), QPoint(), delta,
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&w, &e);
}

G2dRange range(float a, float b, float c, float d) {
  G2dRange r;
  r.xMin = a;
  r.xMax = b;
  r.yMin = c;
  r.yMax = d;
  return r;
}

void expectRange(const G2dRange& r, float a, float b, float c, float d, float tol = 1e-4f) {
  EXPECT_NEAR(r.xMin, a, tol);
  EXPECT_NEAR(r.xMax, b, tol);
  EXPECT_NEAR(r.yMin, c, tol);
  EXPECT_NEAR(r.yMax, d, tol);
}

}  // namespace

// ---- axis layout ----

TEST(Graph2dAxis, LaysOutTheWorkedRanges) {
  struct Case {
    float a, b;
    int length;
    bool fitted;
    float step, start, firstTick, end;
    int count, exponent;
    QStringList labels;  // of the even ticks
  };
  const Case cases[] = {
      {0, 150, 400, true, 20, 0, 0, 160, 8, 0, {"0", "40", "80", "120"}},
      {0, 2000, 400, true, 200, 0, 0, 2000, 10, 2, {"0", "4", "8", "12", "16"}},
      {1000, 1010, 400, true, 1, 1000, 1000, 1010, 10, 2, {"10", "10.02", "10.04", "10.06", "10.08"}},
      {-3.7f, 12.2f, 300, true, 2, -4, -4, 14, 9, 0, {"-4", "0", "4", "8", "12"}},
      {0.5f, 2.5f, 400, false, 0.2f, 0.5f, 0.6f, 2.5f, 10, 0, {"0.6", "1", "1.4", "1.8", "2.2"}},
      {0, 150, 240, true, 50, 0, 0, 150, 3, 0, {"0", "100"}},
      // A factor of ten to the minus one is carried by the labels instead.
      {0, 1.5f, 400, true, 0.2f, 0, 0, 1.6f, 8, 0, {"0", "0.4", "0.8", "1.2"}},
      {0, 0.15f, 400, true, 0.02f, 0, 0, 0.16f, 8, -2, {"0", "4", "8", "12"}},
  };
  Probe g;
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("%1 .. %2").arg(c.a).arg(c.b).toStdString());
    G2dAxis ax;
    ASSERT_TRUE(g._getAxisParams(c.a, c.b, c.length, ax, c.fitted));
    EXPECT_NEAR(ax.step, c.step, 1e-6 * std::fabs(c.b - c.a) + 1e-9);
    EXPECT_NEAR(ax.start, c.start, 1e-5 * std::fabs(c.b) + 1e-9);
    EXPECT_NEAR(ax.firstTick, c.firstTick, 1e-5 * std::fabs(c.b) + 1e-9);
    EXPECT_NEAR(ax.end, c.end, 1e-5 * std::fabs(c.b) + 1e-9);
    EXPECT_EQ(ax.count, c.count);
    EXPECT_EQ(ax.exponent, c.exponent);
    QStringList labels;
    for (int i = 0; i < ax.count; i += 2)
      labels << QString::number((ax.firstTick + static_cast<float>(i) * ax.step) * ax.scale, 'g', 6);
    EXPECT_EQ(labels, c.labels);
  }
}

TEST(Graph2dAxis, EmptyOrUnusableRangeLeavesTheAxisUntouched) {
  Probe g;
  G2dAxis ax;
  ax.start = 7;
  ax.count = 3;
  EXPECT_FALSE(g._getAxisParams(5, 5, 400, ax, true));
  EXPECT_FALSE(g._getAxisParams(0, INFINITY, 400, ax, true));
  EXPECT_FALSE(g._getAxisParams(0, NAN, 400, ax, true));
  EXPECT_FALSE(g._getAxisParams(0, 1, 0, ax, true));
  EXPECT_FALSE(g._getAxisParams(0, 1, -20, ax, true));
  EXPECT_EQ(ax.start, 7.0f);
  EXPECT_EQ(ax.count, 3);
}

// ---- drawing ----

TEST(Graph2dDraw, ScreenLayoutOfA320x240Widget) {
  Fixture f(320, 240, line(151, 0, 150), line(151, 0, 1));
  const QImage img = f.screen();
  EXPECT_EQ(f.g.plotRect, QRect(QPoint(40, 30), QPoint(279, 209)));
  // No room below 0 where no value lies below it: the axis starts at 0.
  expectRange(f.g.viewRange, 0, 150, 0, 1.2f);

  // Horizontal ticks at offsets 0, 80 (short) and 160; device row 210 is the axis.
  EXPECT_TRUE(near(img, 40, 213, 1, isDark));
  EXPECT_TRUE(near(img, 200, 213, 1, isDark));
  EXPECT_TRUE(near(img, 120, 211, 1, isDark));
  EXPECT_FALSE(near(img, 120, 213, 0, isDark)) << "odd ticks are short";
  EXPECT_FALSE(near(img, 80, 213, 1, isDark));
  EXPECT_FALSE(near(img, 160, 213, 1, isDark));
  // Labels under the even ticks only.
  EXPECT_TRUE(anyIn(img, QRect(190, 216, 21, 20), isDark));
  EXPECT_FALSE(anyIn(img, QRect(112, 216, 17, 20), isDark));

  // Vertical ticks for 0 .. 1 at offsets 0, 30, ... 150 (device rows 210 ... 60); the long
  // ones reach column 36, the short ones do not; the tick for 1.2 (offset 180) is not drawn.
  for (int row : {150, 90}) EXPECT_TRUE(near(img, 37, row, 1, isDark)) << row;
  for (int row : {180, 120, 60}) {
    EXPECT_TRUE(near(img, 38, row, 1, isDark)) << row;
    EXPECT_FALSE(near(img, 36, row, 0, isDark)) << row;
  }
  EXPECT_FALSE(near(img, 37, 30, 1, isDark));
  EXPECT_FALSE(near(img, 37, 170, 1, isDark));

  // The line from (0, 0) to (150, 1): data (75, 0.5) at plot (120, 75), device (160, 135).
  EXPECT_TRUE(near(img, 160, 135, 1, isRed));
  EXPECT_TRUE(near(img, 48, 205, 1, isRed));
  EXPECT_FALSE(anyIn(img, QRect(150, 40, 30, 60), isRed));
}

TEST(Graph2dDraw, SeriesScalesApplyToRangeAndPixels) {
  Fixture f(320, 240, line(151, 0, 75), line(151, 0, 2));
  f.g.pairs[0].scaleX = 2;
  f.g.pairs[0].scaleY = 0.5f;
  const QImage img = f.screen();
  expectRange(f.g.viewRange, 0, 150, 0, 1.2f);
  EXPECT_TRUE(near(img, 160, 135, 1, isRed));
}

TEST(Graph2dDraw, AddDataPairNeedsBothVectors) {
  Probe g;
  const QVector<float> x{1, 2};
  const QVector<float> y{3, 4};
  g.addDataPair(nullptr, &y, "a", 1, 1, QPen());
  g.addDataPair(&x, nullptr, "a", 1, 1, QPen());
  EXPECT_TRUE(g.pairs.isEmpty());
  g.addDataPair(&x, &y, "b", 2, 3, QPen(Qt::blue));
  ASSERT_EQ(g.pairs.size(), 1);
  EXPECT_EQ(g.pairs[0].x, &x);
  EXPECT_EQ(g.pairs[0].y, &y);
  EXPECT_EQ(g.pairs[0].title, QString("b"));
  EXPECT_EQ(g.pairs[0].scaleX, 2.0f);
  EXPECT_EQ(g.pairs[0].scaleY, 3.0f);
  EXPECT_EQ(g.pairs[0].pen.color(), QColor(Qt::blue));
}

// A quantity that never goes below 0 (a coordinate, a temperature) gets no axis below 0 (the export
// pads as the screen does); one that does keeps its room below.
TEST(Graph2dDraw, NoRoomBelowZeroForValuesThatStayAboveIt) {
  Fixture f(320, 240, line(11, 0, 1.0e-3f), line(11, 0, 2.0e-2f));
  f.screen();
  EXPECT_EQ(f.g.viewRange.yMin, 0.0f);
  Fixture g(320, 240, line(11, 0, 1), line(11, -0.5f, 1));
  g.screen();
  EXPECT_LT(g.g.viewRange.yMin, -0.5f);
}

// The horizontal axis of a flame's coordinate: from 0 it starts at 0; a grid moved a sliver below 0
// (-0.08 mm of 4 cm) starts at its lowest point, not a whole step (5 mm) lower; values well below 0
// keep their ticks. On screens of every width.
TEST(Graph2dDraw, CoordinateAxisStartsAtItsLowestValue) {
  for (int w : {320, 480, 640, 800, 1000, 1400}) {
    for (float lo : {0.0f, -7.9e-5f}) {
      Fixture f(w, 240, line(101, lo, 0.04f), line(101, 300, 2400));
      f.screen();
      EXPECT_FLOAT_EQ(f.g.viewRange.xMin, lo) << lo << " at " << w;
    }
    // -12 mm: the axis starts at a tick at or below it.
    Fixture f(w, 240, line(101, -1.2e-2f, 0.04f), line(101, 300, 2400));
    f.screen();
    EXPECT_LE(f.g.viewRange.xMin, -1.2e-2f + 1e-7f) << w;
  }
}

TEST(Graph2dDraw, VerticalAxisIsLaidOutOverThePlotWidth) {
  // 0 .. 1 over 400 pixels takes a step of 0.1 (over the 180 of the height it would be 0.2).
  Fixture f(480, 240, line(11, 0, 10), line(11, 0, 1));
  f.screen();
  expectRange(f.g.viewRange, 0, 10, 0, 1.1f);
}

// A constant is a level in the middle of its axis: 5 % of its size either way, at least 1, also
// when its values differ in their last digits (a temperature at 2400 K after an ignition).
TEST(Graph2dDraw, EqualValuesGetARangeAroundThem) {
  struct Case {
    QVector<float> y;
    float lo, hi;
  } cases[] = {
      {QVector<float>(11, 5.0f), 4, 6},
      {QVector<float>(11, 0.0f), -1, 1},
      {QVector<float>(11, 2400.0f), 2250, 2550},
      {QVector<float>({2400.0f, 2400.001f, 2399.999f, 2400.0f, 2400.0f, 2400.0f, 2400.0f, 2400.0f, 2400.0f,
                       2400.0f, 2400.0f}),
       2250, 2550},
  };
  for (const Case& c : cases) {
    Fixture f(320, 240, line(11, 0, 150), c.y);
    f.screen();
    expectRange(f.g.viewRange, 0, 150, c.lo, c.hi);
  }
}

TEST(Graph2dDraw, UserRangeIsTakenExactlyAndOnlyTheExportIsPadded) {
  Fixture f(320, 240, line(151, 0, 150), line(151, 0, 1));
  f.g.userRange = range(0, 150, 0, 0);
  const QImage screen = f.screen();
  // Horizontal exactly as given, vertical fitted to 0 .. 1 and not padded on screen.
  expectRange(f.g.viewRange, 0, 150, 0, 1);
  // Data (37.5, 0.25): on screen at plot y 45 (device 165), in the export padded to 0 .. 1.2 at
  // plot y 38 (device 172).
  EXPECT_TRUE(near(screen, 100, 165, 1, isRed));
  const G2dRange before = f.g.viewRange;
  const QRect rectBefore = f.g.plotRect;
  f.g.plotRect = QRect(1, 2, 3, 4);
  const QImage out = f.exported(320, 240);
  EXPECT_TRUE(near(out, 100, 172, 1, isRed));
  EXPECT_FALSE(near(out, 100, 165, 1, isRed));
  // The export leaves the on-screen state alone.
  expectRange(f.g.viewRange, before.xMin, before.xMax, before.yMin, before.yMax, 0);
  EXPECT_EQ(f.g.plotRect, QRect(1, 2, 3, 4));
  f.g.plotRect = rectBefore;

  // Equal ends other than zero also mean automatic.
  f.g.userRange = range(5, 5, 0.3f, 0.3f);
  f.screen();
  expectRange(f.g.viewRange, 0, 150, 0, 1.2f);
  // Not fitted: starts where the user said; the vertical axis, automatic, is not padded.
  f.g.userRange = range(0.5f, 2.5f, 0, 0);
  f.screen();
  expectRange(f.g.viewRange, 0.5f, 2.5f, 0, 1);
}

TEST(Graph2dDraw, SegmentsOutsideThePlotAreSkippedAndClipped) {
  // Inside, far right, still right but higher, back inside: the segment between the two outer
  // points is skipped and the last one starts from the outer end.
  Fixture f(480, 240, {2, 30, 30, 5}, {0.5f, 0.5f, 0.8f, 0.8f});
  f.g.userRange = range(0, 10, 0, 1);
  const QImage img = f.screen();
  ASSERT_EQ(f.g.plotRect, QRect(QPoint(40, 30), QPoint(439, 209)));
  // Plot x of data 8 is 360 (device ~361); y 0.5 is plot 120 (row 120), y 0.8 plot 174 (row 66).
  EXPECT_TRUE(near(img, 361, 120, 1, isRed));
  EXPECT_TRUE(near(img, 361, 66, 1, isRed));
  EXPECT_TRUE(near(img, 436, 66, 1, isRed));
  // Nothing beyond the plot's right edge, where the vertical piece would be.
  EXPECT_FALSE(anyIn(img, QRect(443, 0, 37, 240), isRed));
}

TEST(Graph2dDraw, GridDrawsAFrameAndWithoutItArrowHeads) {
  Fixture f(320, 240, line(2, 0, 150), line(2, 0, 1));
  const QImage grid = f.screen();
  EXPECT_TRUE(near(grid, 160, 31, 1, isDark)) << "top frame";
  EXPECT_TRUE(near(grid, 280, 120, 1, isDark)) << "right frame";
  f.g.setShowGrid(false);
  const QImage bare = f.screen();
  EXPECT_FALSE(near(bare, 160, 31, 1, isDark));
  EXPECT_FALSE(near(bare, 280, 120, 1, isDark));
  EXPECT_TRUE(near(bare, 276, 207, 1, isDark)) << "arrow head of the horizontal axis";
}

TEST(Graph2dDraw, NothingIsDrawnWithoutSeriesOrRoom) {
  struct Case {
    int w, h;
    bool withData;
    bool drawn;
    bool logged;
  };
  const Case cases[] = {
      {320, 240, true, true, false},   {30, 240, true, false, false}, {320, 30, true, false, false},
      {320, 240, false, false, true},  {10, 10, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " data " << c.withData);
    Fixture f(c.w, c.h, line(2, 0, 1), line(2, 0, 1));
    if (!c.withData) f.g.pairs.clear();
    QImage img(c.w, c.h, QImage::Format_RGB32);
    img.fill(QColor(1, 2, 3));
    MessageCapture log;
    EXPECT_EQ(f.g.exportTo(img), c.drawn);
    if (!c.drawn) {
      EXPECT_EQ(img.pixel(c.w / 2, c.h / 2), QColor(1, 2, 3).rgb());
    }
    EXPECT_EQ(log.debugs().contains("Graph2d no data to show"), c.logged);
  }
}

TEST(Graph2dDraw, ScreenDrawingOfNothingClearsTheViewRange) {
  Fixture f(320, 240, line(2, 0, 1), line(2, 0, 1));
  f.screen();
  ASSERT_NE(f.g.viewRange.xMax, 0.0f);
  f.g.pairs.clear();
  f.screen();
  expectRange(f.g.viewRange, 0, 0, 0, 0, 0);
}

TEST(Graph2dDraw, EmptySeriesCountsAsZeroAndWarns) {
  Fixture f(320, 240, line(2, 10, 20), line(2, 10, 20));
  QVector<float> none;
  G2dPair empty;
  empty.x = &none;
  empty.y = &none;
  f.g.pairs.append(empty);
  MessageCapture log;
  f.screen();
  EXPECT_TRUE(log.warnings().contains("Graph2d::getMinMax(). Empty data vector"));
  EXPECT_NEAR(f.g.viewRange.xMin, 0.0f, 1e-6);
}

TEST(Graph2dDraw, UnusableDataOrNoRoomEndsTheDrawingInsteadOfHanging) {
  // Non-finite values are passed over, so only a range that overflows once scaled is unusable.
  const struct {
    QVector<float> y;
    float scaleY;
    bool drawn;
  } cases[] = {
      {{NAN, 1, 2}, 1, true},
      {{0, INFINITY, 1}, 1, true},
      {{0, NAN, 1}, 1, true},
      {{NAN, NAN, -INFINITY}, 1, true},
      {{0, 0.5f, 1e30f}, 1, true},
      {{0, 0.5f, 3e38f}, 10, false},
  };
  for (const auto& c : cases) {
    Fixture f(320, 240, line(3, 0, 2), c.y);
    f.g.pairs[0].scaleY = c.scaleY;
    QImage img(320, 240, QImage::Format_RGB32);
    img.fill(Qt::white);
    EXPECT_EQ(f.g.exportTo(img), c.drawn) << c.y[0] << " " << c.y[1] << " " << c.y[2];
  }
  // A legend wider than the plot area leaves no room for the plot.
  Fixture f(320, 240, line(2, 0, 1), line(2, 0, 1));
  f.g.pairs[0].title = QString(200, QChar('W'));
  f.g.setShowLegend(true);
  QImage img(320, 240, QImage::Format_RGB32);
  EXPECT_FALSE(f.g.exportTo(img));
}

TEST(Graph2dDraw, MinMaxPassesOverLaterNaN) {
  Probe g;
  const QVector<float> v{3, NAN, -1, 7, NAN};
  float lo = 0, hi = 0;
  g.getMinMax(&v, lo, hi);
  EXPECT_EQ(lo, -1.0f);
  EXPECT_EQ(hi, 7.0f);
}

TEST(Graph2dDraw, NonFiniteValuesStayOutOfTheRangeAndBreakTheLine) {
  Probe g;
  const QVector<float> v{NAN, INFINITY, 2, -INFINITY, -1, NAN};
  float lo = 5, hi = 5;
  g.getMinMax(&v, lo, hi);
  EXPECT_EQ(lo, -1.0f);
  EXPECT_EQ(hi, 2.0f);
  const QVector<float> none{NAN, INFINITY};
  g.getMinMax(&none, lo, hi);
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, 0.0f);

  // 0..10 over 0..10 with the middle point undefined: the automatic range is that of the
  // finite points, and no segment reaches the gap.
  Fixture f(320, 240, line(11, 0, 10), line(11, 0, 10));
  f.y[5] = NAN;
  const QImage img = f.screen();
  expectRange(f.g.viewRange, 0, 10, 0, 12);
  const QRect& r = f.g.plotRect;
  const float kx = static_cast<float>(r.width()) / 10.0f;
  const float ky = static_cast<float>(r.height()) / 12.0f;
  auto at = [&](float x, float y) {
    return QPoint(r.left() + static_cast<int>(std::lround(x * kx)),
                  240 - (r.top() + static_cast<int>(std::lround(y * ky))));
  };
  EXPECT_TRUE(near(img, at(2.5f, 2.5f).x(), at(2.5f, 2.5f).y(), 2, isRed));
  EXPECT_TRUE(near(img, at(7.5f, 7.5f).x(), at(7.5f, 7.5f).y(), 2, isRed));
  EXPECT_FALSE(near(img, at(5, 5).x(), at(5, 5).y(), 3, isRed));
}

TEST(Graph2dDraw, LegendTakesItsWidthFromTitleOrInfo) {
  Fixture f(320, 240, line(2, 0, 1), line(2, 0, 1));
  f.g.setShowLegend(true);
  QFont font(QStringLiteral("times"));
  font.setPixelSize(12);
  QImage probe(1, 1, QImage::Format_RGB32);
  const QFontMetrics fm(font, &probe);
  const int box = fm.horizontalAdvance(QStringLiteral("T")) + 90;

  const QImage img = f.screen();
  EXPECT_EQ(f.g.plotRect.width(), 240 - (box + 10));
  // Sample line in the series' pen, box outline in dark grey at the margin row.
  const int x0 = 320 - box - 10;
  EXPECT_TRUE(near(img, x0 + 40, 26, 1, isRed));
  EXPECT_TRUE(near(img, x0 + box / 2, 10, 1, isInk));

  // Info set while the legend is hidden shows once it is shown again.
  const QString wide = QStringLiteral("a rather long line of information");
  f.g.setShowLegend(false);
  f.g.setInfo(QStringLiteral("short\n") + wide);
  f.screen();
  EXPECT_EQ(f.g.plotRect.width(), 240);
  f.g.setShowLegend(true);
  const QImage withInfo = f.screen();
  const int wl = std::max(box, fm.horizontalAdvance(wide));
  ASSERT_GT(wl, box);
  EXPECT_EQ(f.g.plotRect.width(), 240 - (wl + 10));
  // The box keeps the title's width.
  const int x1 = 320 - wl - 10;
  EXPECT_TRUE(near(withInfo, x1 + box / 2, 10, 1, isInk));
  EXPECT_FALSE(near(withInfo, x1 + box + 6, 10, 1, isInk));
}

TEST(Graph2dDraw, ExportAtPanelSizeMatchesAWrittenPng) {
  Fixture f(320, 240, line(51, 0, 2000), line(51, -3.7f, 12.2f));
  f.g.setShowLegend(true);
  f.g.setInfo(QStringLiteral("t = 1"));
  const QImage img = f.exported(800, 450);
  const QString file = QDir::temp().filePath(QStringLiteral("graph2d_test_export.png"));
  ASSERT_TRUE(img.save(file));
  QImage back(file);
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.size(), QSize(800, 450));
  EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), img);
  QFile::remove(file);
}

// ---- navigation ----

namespace {
// 480 x 240: a plot 400 pixels wide and 180 high showing 0 .. 10 by 0 .. 1.
struct NavFixture : Fixture {
  NavFixture() : Fixture(480, 240, line(11, 0, 10), line(11, 0, 1)) {
    g.userRange = range(0, 10, 0, 1);
    screen();
  }
};
}  // namespace

TEST(Graph2dNav, MoveDragShiftsByHalfTheSpannedUnits) {
  NavFixture f;
  ASSERT_EQ(f.g.plotRect.width(), 400);
  f.g.actMove->trigger();
  press(f.g, {200, 120});
  moveTo(f.g, {250, 120});
  expectRange(f.g.userRange, 0.625f, 10.625f, 0, 1);
  f.screen();  // the preview is drawn; the next step starts again from the press
  moveTo(f.g, {300, 120});
  expectRange(f.g.userRange, 1.25f, 11.25f, 0, 1);
  release(f.g, {300, 60});
  // Upward drags count positive: 60 pixels of 1/360 each.
  expectRange(f.g.userRange, 1.25f, 11.25f, 60.0f / 360.0f, 1 + 60.0f / 360.0f);
  EXPECT_EQ(f.g.mouseMode, 0);
}

TEST(Graph2dNav, SelectionZoomAndClick) {
  NavFixture f;
  press(f.g, {140, 60});
  moveTo(f.g, {240, 150});
  EXPECT_EQ(f.g.mouseMode, 1);
  release(f.g, {240, 150});
  expectRange(f.g.userRange, 2.5f, 5.0f, 60.0f / 180.0f, 150.0f / 180.0f);
  EXPECT_EQ(f.g.mouseMode, 0);

  // A click on one pixel switches both axes back to automatic.
  f.screen();
  press(f.g, {200, 100});
  release(f.g, {200, 100});
  EXPECT_EQ(f.g.userRange.xMin, f.g.userRange.xMax);
  EXPECT_EQ(f.g.userRange.yMin, f.g.userRange.yMax);
}

TEST(Graph2dNav, MiddleDragScalesOnlyDiagonally) {
  NavFixture f;
  press(f.g, {200, 120}, Qt::MiddleButton);
  EXPECT_EQ(f.g.mouseMode, 2);
  moveTo(f.g, {260, 120}, Qt::MiddleButton);
  expectRange(f.g.userRange, 0, 10, 0, 1);
  // Factors 1 + 60/120 on both axes (half the widget's height), about the centre.
  moveTo(f.g, {260, 60}, Qt::MiddleButton);
  expectRange(f.g.userRange, 5 - 10 / 3.0f, 5 + 10 / 3.0f, 0.5f - 1 / 3.0f, 0.5f + 1 / 3.0f);
  f.g.userRange = G2dRange();
  release(f.g, {260, 60}, Qt::MiddleButton);
  expectRange(f.g.userRange, 5 - 10 / 3.0f, 5 + 10 / 3.0f, 0.5f - 1 / 3.0f, 0.5f + 1 / 3.0f);
  EXPECT_EQ(f.g.mouseMode, 0);
}

TEST(Graph2dNav, WheelPansAndNeverZooms) {
  NavFixture f;
  wheel(f.g, {0, 120});
  expectRange(f.g.userRange, 0, 10, -1 / 3.0f, 2 / 3.0f);
  wheel(f.g, {120, 0});
  expectRange(f.g.userRange, 1.5f, 11.5f, 0, 1);
}

TEST(Graph2dNav, PinchScalesTheViewAsLastDrawn) {
  const struct {
    double factor;
    float f;
  } cases[] = {{2.0, 1.05f}, {0.5, 0.975f}};
  for (const auto& c : cases) {
    NavFixture f;
    QPinchGesture pinch;
    pinch.setScaleFactor(c.factor);
    QGestureEvent ev(QList<QGesture*>{&pinch});
    EXPECT_TRUE(f.g.gestureEvent(&ev));
    const float w = 10 / c.f;
    const float h = 1 / c.f;
    expectRange(f.g.userRange, (10 - w) / 2, (10 + w) / 2, (1 - h) / 2, (1 + h) / 2);
  }
}

TEST(Graph2dNav, DoubleClickAndAutoFitReturnToTheAutomaticRange) {
  NavFixture f;
  mouse(f.g, QEvent::MouseButtonDblClick, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  expectRange(f.g.userRange, 0, 0, 0, 0, 0);
  EXPECT_EQ(f.g.mouseMode, 0);
  f.g.userRange = range(1, 2, 3, 4);
  f.g.actFit->trigger();
  expectRange(f.g.userRange, 0, 0, 0, 0, 0);
}

TEST(Graph2dNav, EscapeDropsTheDragButKeepsItsPreview) {
  NavFixture f;
  f.g.actMove->trigger();
  press(f.g, {200, 120});
  moveTo(f.g, {300, 120});
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&f.g, &esc);
  EXPECT_EQ(f.g.mouseMode, 0);
  release(f.g, {400, 120});
  expectRange(f.g.userRange, 1.25f, 11.25f, 0, 1);
}

TEST(Graph2dNav, NothingMovesBeforeAnythingWasDrawn) {
  Fixture f(480, 240, line(2, 0, 1), line(2, 0, 1));
  f.g.userRange = range(1, 2, 3, 4);
  f.g.actMove->trigger();
  press(f.g, {200, 120});
  release(f.g, {300, 100});
  wheel(f.g, {0, 120});
  f.g.actSelect->trigger();
  press(f.g, {100, 100});
  release(f.g, {200, 150});
  expectRange(f.g.userRange, 1, 2, 3, 4, 0);

  // Without series scaling and pinch do nothing either.
  NavFixture n;
  n.g.pairs.clear();
  press(n.g, {200, 120}, Qt::MiddleButton);
  release(n.g, {260, 60}, Qt::MiddleButton);
  QPinchGesture pinch;
  pinch.setScaleFactor(2.0);
  QGestureEvent ev(QList<QGesture*>{&pinch});
  n.g.gestureEvent(&ev);
  expectRange(n.g.userRange, 0, 10, 0, 1, 0);
}

TEST(Graph2dNav, ToolStripNearTheTopEdge) {
  NavFixture f;
  const struct {
    QPoint pos;
    int mode, item;
  } cases[] = {
      {{10, 10}, 4, 1},  {{41, 41}, 4, 1},  {{42, 20}, 4, -1}, {{50, 20}, 4, 2},
      {{130, 20}, 4, 4}, {{162, 20}, 4, -1}, {{20, 5}, 4, -1},  {{20, 49}, 4, -1},
      {{20, 50}, 0, -1},
  };
  for (const auto& c : cases) {
    moveTo(f.g, c.pos, Qt::NoButton);
    EXPECT_EQ(f.g.mouseMode, c.mode) << c.pos.x() << "," << c.pos.y();
    if (c.mode == 4) {
      EXPECT_EQ(f.g.hoverItem, c.item) << c.pos.x() << "," << c.pos.y();
    }
  }

  // Button 2 picks the move tool; the strip stays and no drag starts.
  moveTo(f.g, {60, 20}, Qt::NoButton);
  press(f.g, {60, 20});
  EXPECT_EQ(f.g.tool, 3);
  EXPECT_TRUE(f.g.actMove->isChecked());
  EXPECT_FALSE(f.g.actSelect->isChecked());
  EXPECT_EQ(f.g.mouseMode, 4);
  // With the button held, moving down keeps the strip; the release below it closes it.
  moveTo(f.g, {60, 120});
  EXPECT_EQ(f.g.mouseMode, 4);
  release(f.g, {60, 120});
  EXPECT_EQ(f.g.mouseMode, 0);
  // Button 4 returns to the automatic range.
  moveTo(f.g, {140, 20}, Qt::NoButton);
  press(f.g, {140, 20});
  expectRange(f.g.userRange, 0, 0, 0, 0, 0);
  release(f.g, {140, 20});
  EXPECT_EQ(f.g.mouseMode, 4);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&f.g, &leave);
  EXPECT_EQ(f.g.mouseMode, 0);
  // The strip is drawn on screen in its mode.
  moveTo(f.g, {20, 20}, Qt::NoButton);
  const QImage img = f.screen();
  EXPECT_TRUE(near(img, 46, 7, 1, [](QRgb c) { return qRed(c) > 100 && qGreen(c) < 60; }))
      << "hover frame";
}

TEST(Graph2dNav, ActionsAndTools) {
  Probe g;
  const struct {
    QAction* act;
    const char* text;
    const char* key;
    bool checkable;
    int data;
  } acts[] = {{g.actSelect, "Selection Zoom", "Ctrl+1", true, 1},
              {g.actMove, "Move", "Ctrl+2", true, 2},
              {g.actScale, "Scaling", "Ctrl+3", true, 3},
              {g.actFit, "Auto Fit", "Ctrl+0", false, 4},
              {g.actRange, "Set Range", "", false, 5}};
  for (const auto& a : acts) {
    ASSERT_NE(a.act, nullptr);
    EXPECT_EQ(a.act->parent(), &g);
    EXPECT_EQ(a.act->text(), QString(a.text));
    EXPECT_EQ(a.act->shortcut(), QKeySequence(QString(a.key)));
    EXPECT_EQ(a.act->isCheckable(), a.checkable);
    EXPECT_EQ(a.act->data().toInt(), a.data);
  }
  EXPECT_TRUE(g.actSelect->isChecked());
  EXPECT_EQ(g.sizeHint(), QSize(320, 240));

  const struct {
    QAction* act;
    int tool;
  } picks[] = {{g.actScale, 2}, {g.actMove, 3}, {g.actSelect, 1}};
  for (const auto& p : picks) {
    p.act->trigger();
    EXPECT_EQ(g.tool, p.tool);
    EXPECT_EQ(g.actSelect->isChecked(), p.act == g.actSelect);
    EXPECT_EQ(g.actMove->isChecked(), p.act == g.actMove);
    EXPECT_EQ(g.actScale->isChecked(), p.act == g.actScale);
  }
}

TEST(Graph2dNav, RangeDialogShowsTheDrawnEndsAndTakesWhatIsTyped) {
  Fixture f(320, 240, line(151, 0, 150), line(151, 0, 1));
  f.screen();  // 0 .. 150 by -0.2 .. 1.2 after fitting and padding
  QStringList shown;
  QTimer::singleShot(0, [&shown] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    const QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
    for (QLineEdit* e : edits) shown << e->text();
    if (edits.size() == 4) {
      const char* typed[] = {"5", "1", "0", "2"};
      for (int i = 0; i < 4; ++i) edits[i]->setText(QString(typed[i]));
    }
    bool applied = false;
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
      if (b->text() == "Apply") {
        b->click();
        applied = true;
      }
    if (!applied) dialog->reject();
  });
  f.g.actRange->trigger();
  EXPECT_EQ(shown, QStringList({"0", "150", "0", "1.2"}));
  // A maximum below its minimum is taken as typed.
  expectRange(f.g.userRange, 5, 1, 0, 2, 0);
}

TEST(Graph2dNav, RangeDialogRefusesARangeBeyondSinglePrecision) {
  Fixture f(320, 240, line(151, 0, 150), line(151, 0, 1));
  f.g.userRange = range(1, 2, 3, 4);
  f.screen();
  for (const char* big : {"1e39", "-1e300"}) {
    QTimer::singleShot(0, [big] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      const QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
      if (edits.size() == 4) edits[1]->setText(QString(big));
      dialog->accept();
    });
    MessageCapture log;
    f.g.actRange->trigger();
    expectRange(f.g.userRange, 1, 2, 3, 4, 0);
    EXPECT_TRUE(log.warnings().contains(
        "Graph2d::_visSetRange(). The range is not finite; it is not taken."));
  }
}

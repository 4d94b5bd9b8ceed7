// The plot widget: drawing and image export.
#include "graphs/graph2d.h"

#include <QDebug>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Runs a text drawing in device pixels (origin top left) and puts the plot window back.
template <class Draw>
void inDevice(QPainter& p, Draw draw) {
  // Under the plot window, whose height is negative, text would come out upside down. Only the
  // window is put back: a font or pen set inside draw stays set for the caller.
  const QRect window = p.window();
  p.setWindow(p.viewport());
  draw();
  p.setWindow(window);
}

QFont timesFont(int pixelSize, bool italic) {
  QFont f(QStringLiteral("times"));
  // Sized in pixels, so the layout, which also counts in pixels, does not shift with the device's
  // resolution.
  f.setPixelSize(pixelSize);
  f.setItalic(italic);
  return f;
}

// The font of the axis titles.
QFont titleFont() { return timesFont(12, false); }

// Rectangle with two points as opposite corners.
QRect cornerRect(QPoint a, QPoint b) {
  // QRect includes both corner points, so even a level or upright segment gives a rectangle one
  // pixel thick that can still intersect the plot.
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

void drawDot(QPainter& p, QPoint c) {
  p.drawEllipse(QRect(QPoint(c.x() - 5, c.y() - 5), QPoint(c.x() + 4, c.y() + 4)));
}

// Ends of one axis: the user's range, or when `automatic` the range of every series together
// (their scaled extremes `lo` and `hi`); a single value is widened by 1 to either side.
const float kFlat = 1.0e-6f;  // a relative spread of the values below this is a constant

std::pair<float, float> axisEnds(float userLo, float userHi, bool automatic,
                                 const QVector<GScl>& scl, float GScl::*lo, float GScl::*hi) {
  float a = userLo;
  float b = userHi;
  if (automatic) {
    // scl must not be empty here; drawGraph sees to that by returning early when there are no
    // pairs.
    a = scl[0].*lo;
    b = scl[0].*hi;
    for (const GScl& s : scl) {
      a = std::min(a, s.*lo);
      b = std::max(b, s.*hi);
    }
  }
  // A constant (within the rounding of the numbers) is drawn as a level in the middle of an axis
  // of 5 % of its size either way, at least 1: never as a measured variation of a few digits.
  const float size = std::max(std::fabs(a), std::fabs(b));
  // The relative test applies to automatic ranges only, so a narrow range set by the user is kept.
  // Values from 1000 to 1000.0005 differ by less than 1000 * kFlat = 0.001 and count as constant.
  if (a == b || (automatic && b - a <= kFlat * size)) {
    const float middle = 0.5f * (a + b);
    // A constant 300 gets 15 either way, an axis from 285 to 315; a constant 0.5 gets the minimum
    // of 1, from -0.5 to 1.5.
    const float half = std::max(1.0f, 0.05f * std::fabs(middle));
    a = middle - half;
    b = middle + half;
  }
  return {a, b};
}

}  // namespace

Graph2d::Graph2d(QWidget* parent) : QWidget(parent) {
  _createActions();
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, &Graph2d::showContextMenu);
  // Without tracking, move events would arrive only while a button is held down.
  setMouseTracking(true);
  grabGesture(Qt::PinchGesture);
}

Graph2d::~Graph2d() = default;

QSize Graph2d::sizeHint() const { return QSize(320, 240); }

void Graph2d::setInfo(QString text) {
  if (text == info) return;
  info = text;
  // The graph shows this text only within the legend, so a hidden legend needs no repaint.
  if (showLegend) update();
}

void Graph2d::setShowGrid(bool on) {
  if (on == showGrid) return;
  showGrid = on;
  update();
}

void Graph2d::setShowLegend(bool on) {
  if (on == showLegend) return;
  showLegend = on;
  update();
}

void Graph2d::setAxisTitles(const QString& x, const QString& y) {
  if (x == xTitle && y == yTitle) return;
  xTitle = x;
  yTitle = y;
  update();
}

// The scales are stored beside the values and applied at drawing time; the vectors stay unchanged.
// Lengths are not compared here, and a repeated title adds another series instead of replacing
// one.
void Graph2d::addDataPair(StepValues x, StepValues y, QString title, float scaleX, float scaleY,
                          QPen pen) {
  if (x.isNull() || y.isNull()) return;
  G2dPair pair;
  pair.x = x;
  pair.y = y;
  pair.scaleX = scaleX;
  pair.scaleY = scaleY;
  pair.pen = pen;
  pair.title = title;
  pairs.append(pair);
  update();
}

void Graph2d::getMinMax(StepValues v, float& min, float& max) {
  if (v.isEmpty()) {
    min = 0.0f;
    max = 0.0f;
    qWarning() << "Graph2d::getMinMax(). Empty data vector";
    return;
  }
  // Non-finite values never enter a range; a vector without a finite value counts as 0.
  bool found = false;
  for (const float a : v) {
    if (!std::isfinite(a)) continue;
    // The first finite value seeds both ends, so the callers need not initialise them. As min <=
    // max holds from then on, one value can move only one end: NaN, 3, 1, 5 gives 1 and 5.
    if (!found) {
      min = max = a;
      found = true;
    } else if (a < min) {
      min = a;
    } else if (a > max) {
      max = a;
    }
  }
  if (!found) min = max = 0.0f;
}

// Drawn as off screen, so the widget's viewRange and plotRect stay as the last paint left them. On
// false the image may already hold the white background or the legend.
bool Graph2d::exportTo(QImage& image) {
  QPainter p(&image);
  return drawGraph(p, image.width(), image.height(), false);
}

bool Graph2d::drawGraph(QPainter& p, int w, int h, bool onScreen) {
  // Reset before any early return, so a failed paint leaves no range from an earlier picture
  // behind.
  if (onScreen) viewRange = G2dRange();
  if (w <= 2 * margin + 10 || h <= 2 * margin + 10) return false;
  if (pairs.isEmpty()) {
    qDebug() << "Graph2d no data to show";
    return false;
  }

  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(QBrush(Qt::white, Qt::SolidPattern));
  p.drawRect(QRect(0, 0, w - 1, h - 1));
  // From here y grows upward: h is the top edge and 0 the bottom. So plot.top(), the smaller y, is
  // the lower edge of the plot on the screen, where the horizontal axis runs. Text goes through
  // inDevice instead.
  p.setWindow(0, h, w - 1, -h);

  int x1 = margin + 30;
  int y1 = margin + 20;
  int width = w - 2 * margin - 60;
  int height = h - 2 * margin - 40;
  // An axis title takes a line of its font beside its axis labels.
  const int titleLine = QFontMetrics(titleFont(), p.device()).height() + 2;
  if (!yTitle.isEmpty()) {
    x1 += titleLine;
    width -= titleLine;
  }
  // Raising the lower edge and cutting the height by the same amount keeps the upper edge in place
  // and frees a line at the bottom.
  if (!xTitle.isEmpty()) {
    y1 += titleLine;
    height -= titleLine;
  }
  if (height < 1) return false;
  // The legend is drawn before the plot is laid out, because its measured width decides how much
  // is left on the right.
  if (showLegend) {
    int taken = 0;
    _drawLegend(p, taken);
    width -= taken;
  }
  // A legend wider than the plot leaves no room for it.
  if (width < 1) return false;
  // The corners belong to the rectangle, hence the -1: a width of 100 from x1 = 50 ends at 149.
  const int x2 = x1 + width - 1;
  const int y2 = y1 + height - 1;
  QRect plot(QPoint(x1, y1), QPoint(x2, y2));

  QVector<GScl> scl;
  scl.reserve(pairs.size());
  for (const G2dPair& pr : pairs) {
    GScl s;
    s.scaleX = pr.scaleX;
    s.scaleY = pr.scaleY;
    getMinMax(pr.x, s.minX, s.maxX);
    getMinMax(pr.y, s.minY, s.maxY);
    // The extremes are scaled here once, so axis ends and curve points are in the same units.
    s.minX *= pr.scaleX;
    s.maxX *= pr.scaleX;
    s.minY *= pr.scaleY;
    s.maxY *= pr.scaleY;
    scl.append(s);
  }

  G2dAxis xa;
  G2dAxis ya;
  // Equal ends in the user's range mean that none is set; each direction is decided on its own.
  const bool autoX = userRange.xMin == userRange.xMax;
  const bool autoY = userRange.yMin == userRange.yMax;
  {
    const auto [lo, hi] =
        axisEnds(userRange.xMin, userRange.xMax, autoX, scl, &GScl::minX, &GScl::maxX);
    if (!_getAxisParams(lo, hi, width, xa, autoX)) return false;
    // Values reaching a sliver below a tick (a flame's grid moved a fraction of a millimetre below
    // 0) start the axis at the lowest of them, not a whole step of empty axis lower.
    const float next = xa.start + xa.step;
    // With values from -0.05 to 10 and a step of 1, the fitted start is -1 and the next tick 0.
    // Only 0.05 lies below that tick, less than 0.1, so the axis starts at -0.05 with its first
    // tick at 0.
    if (autoX && lo < next && next - lo < 0.1f * xa.step) {
      xa.start = lo;
      xa.firstTick = next;
    }
  }
  {
    const auto [lo, hi] =
        axisEnds(userRange.yMin, userRange.yMax, autoY, scl, &GScl::minY, &GScl::maxY);
    // The vertical axis is laid out over the plot's width as well.
    if (!_getAxisParams(lo, hi, width, ya, autoY)) return false;
  }

  // On screen a user's range in either direction leaves the vertical ends as computed; an export
  // gets the extra room in any case.
  if (!onScreen || (autoX && autoY)) {
    // Room above and below the curves, never across 0 where no value lies beyond it (a coordinate,
    // a temperature, a fraction: its axis starts at 0).
    const float s = ya.step;
    const float q = s / 4.0f;
    float low = scl.isEmpty() ? 0.0f : scl.first().minY, high = scl.isEmpty() ? 0.0f : scl.first().maxY;
    for (const GScl& g : scl) {
      low = std::min(low, g.minY);
      high = std::max(high, g.maxY);
    }
    for (const GScl& g : scl) {
      // With a step of 10, a minimum of 21 on an axis from 20 is closer than 2.5, so the start
      // moves to 10. A minimum of 1 on an axis from 0 stays, as -10 would cross 0 with no negative
      // value. ya changes within the loop, so later series are tested against the widened axis.
      if (g.minY - ya.start < q && !(low >= 0.0f && ya.start - s < 0.0f)) {
        ya.start -= s;
        ya.count += 1;
      }
      if (ya.end - g.maxY < q && !(high <= 0.0f && ya.end + s > 0.0f)) {
        ya.end += s;
        ya.count += 1;
      }
    }
  }

  // Only a paint records what is shown. The rectangle is in the upward coordinates of the plot
  // window, not in widget pixels.
  if (onScreen) {
    viewRange.xMin = xa.start;
    viewRange.xMax = xa.end;
    viewRange.yMin = ya.start;
    viewRange.yMax = ya.end;
    plotRect = plot;
  }

  _drawAxis(Qt::Horizontal, p, plot, xa);
  _drawAxis(Qt::Vertical, p, plot, ya);
  _drawTitles(p, plot);

  // Pixels per unit, taken after the ends have got their final values; computed earlier, the
  // curves would not match the ticks.
  const float kx = static_cast<float>(width) / (xa.end - xa.start);
  const float ky = static_cast<float>(height) / (ya.end - ya.start);
  for (const G2dPair& pr : pairs) {
    if (pr.x.isNull() || pr.y.isNull()) continue;
    p.setPen(QPen(pr.pen));
    _drawGraph(p, plot, xa, ya, pr.x, pr.y, pr.scaleX, pr.scaleY, kx, ky);
  }
  return true;
}

// Picks a step of 1, 2, 5 or 10 times a power of ten, aiming at about 40 pixels between ticks,
// then derives ends, tick count and label scale. False means that no usable axis exists, and the
// caller gives up the drawing.
bool Graph2d::_getAxisParams(float a, float b, int length, G2dAxis& axis, bool fitted) {
  const float d = b - a;
  if (d == 0.0f || !std::isfinite(d) || length <= 0) return false;
  const float ad = std::fabs(d);
  axis.count = 0;
  axis.exponent = 0;
  axis.scale = 1.0f;
  axis.firstTick = a;

  float r = static_cast<float>(static_cast<double>(ad) * 40.0 / length);
  if (!std::isfinite(r) || r <= 0.0f) return false;
  float pw = 1.0f;
  int e = 0;
  // Splits the raw step into r between 1 and 10 and pw = 10^e. A range of 300 over 400 pixels
  // gives 30, so r = 3, pw = 10 and e = 1.
  while (r > 10.0f) {
    r = static_cast<float>(r * 0.1);
    pw *= 10.0f;
    ++e;
  }
  while (r < 1.0f) {
    r *= 10.0f;
    pw = static_cast<float>(pw * 0.1);
    --e;
  }

  int m = static_cast<int>(std::lround(r));
  // Rounds to a mantissa that reads well; 1, 2, 5 and 10 pass unchanged. The 3 of a range of 300
  // becomes 5, a step of 50 with 6 intervals.
  if (m == 3 || m == 4 || m == 6 || m == 7)
    m = 5;
  else if (m == 8 || m == 9)
    m = 10;

  const float step = static_cast<float>(m) * pw;
  // The limit of a million steps keeps the count within an int and the tick loop finite; the other
  // tests catch a step lost to underflow or overflow.
  if (step == 0.0f || !std::isfinite(step) || !std::isfinite(a / step) ||
      !std::isfinite((b - a) / step) || std::fabs((b - a) / step) > 1e6f)
    return false;
  axis.step = step;
  axis.scale = 1.0f / pw;
  // A fitted axis starts on the multiple of the step at or below a; a user's axis starts exactly
  // at a, with its first tick on the next multiple. For a = 3 and a step of 5 that is start 0, or
  // start 3 with the first tick at 5.
  if (fitted) {
    axis.start = axis.firstTick = std::floor(a / axis.step) * axis.step;
  } else {
    axis.start = a;
    axis.firstTick = std::ceil(a / axis.step) * axis.step;
  }
  axis.count = static_cast<int>(std::ceil((b - axis.start) / axis.step));
  if (fitted) {
    axis.end = axis.start + static_cast<float>(axis.count) * axis.step;
    // Rounding in the division can make the count one too high; the end is then drawn back by the
    // surplus step.
    if (axis.end - b > axis.step) axis.end -= axis.step;
  } else {
    axis.end = b;
  }

  // v is the largest label as it would be printed. The loops move powers of ten between scale and
  // e, so that scale stays 10^-e and label times 10^e gives the value. From 0 to 300000 over 400
  // pixels, e is 4 and v is 30: the tick at 100000 reads 10, beside a factor of 10^4.
  float v = std::max(std::fabs(axis.start),
                     std::fabs(axis.start + static_cast<float>(axis.count) * axis.step)) *
            axis.scale;
  while (v > 100.0f) {
    v = static_cast<float>(v * 0.1);
    axis.scale = static_cast<float>(axis.scale * 0.1);
    ++e;
  }
  while (v > 0.0f && v < 0.01f) {
    v *= 10.0f;
    axis.scale *= 10.0f;
    --e;
  }

  // A single power of ten is worked into the labels instead of shown as a factor: for a range of
  // 300, e = 1 and the scale goes from 0.1 back to 1, so 100 is printed as 100.
  if (e == -1) {
    axis.exponent = 0;
    axis.scale = static_cast<float>(axis.scale * 0.1);
  } else if (e == 1) {
    axis.exponent = 0;
    axis.scale *= 10.0f;
  } else {
    axis.exponent = e;
  }
  return true;
}

void Graph2d::_drawAxis(Qt::Orientation o, QPainter& p, QRect& plot, const G2dAxis& axis) {
  const float range = axis.end - axis.start;
  if (range == 0.0f || axis.step == 0.0f) return;
  const int x1 = plot.left();
  const int y1 = plot.top();
  const int x2 = plot.right();
  const int y2 = plot.bottom();
  // Window y and device y run in opposite directions, so text positions are computed as H minus
  // the window y.
  const int H = p.viewport().height();
  const bool horizontal = o == Qt::Horizontal;
  const int L = horizontal ? x2 - x1 + 1 : y2 - y1 + 1;

  const QFont oldFont = p.font();
  const QFont labelFont = timesFont(10, true);
  const QFont smallFont = timesFont(7, true);
  const QFontMetrics fmLabel(labelFont, p.device());
  const QFontMetrics fmSmall(smallFont, p.device());
  const int fh = fmLabel.height();
  const int fs = fmSmall.height();

  const QPen linePen(Qt::black);
  QPen gridPen(Qt::lightGray, 1, Qt::DotLine);
  p.setBrush(Qt::NoBrush);
  p.setPen(linePen);
  p.setFont(labelFont);

  if (horizontal) {
    p.drawLine(x1, y1, x2, y1);
    // The grid closes the frame with a line on the far side; without it the axis ends in an
    // arrowhead.
    if (showGrid) {
      p.drawLine(x1, y2, x2, y2);
    } else {
      p.drawLine(x2, y1, x2 - 5, y1 + 3);
      p.drawLine(x2, y1, x2 - 5, y1 - 3);
    }
  } else {
    p.drawLine(x1, y1, x1, y2);
    if (showGrid) {
      p.drawLine(x2, y1, x2, y2);
    } else {
      p.drawLine(x1, y2, x1 + 3, y2 - 5);
      p.drawLine(x1, y2, x1 - 3, y2 - 5);
    }
  }

  for (int i = 0; i < axis.count; ++i) {
    const float value = axis.firstTick + static_cast<float>(i) * axis.step;
    // The offset is built from the distance to the start rather than from value, which would lose
    // digits when the axis lies far from 0.
    const int t = static_cast<int>((axis.firstTick - axis.start + static_cast<float>(i) * axis.step) *
                                   static_cast<float>(L) / range);
    // The last pixels stay free of ticks, as the arrowhead sits there. This also drops ticks
    // counted beyond the end.
    const bool drawn = horizontal ? (t >= 0 && t <= x2 - x1 - 5) : (t < y2 - y1 - 5);
    if (!drawn) continue;
    // Every second tick, beginning with the first, is longer and carries a label, which leaves the
    // text twice the tick spacing.
    const bool even = i % 2 == 0;
    const int k = even ? 4 : 2;
    p.setPen(linePen);
    if (horizontal) {
      p.drawLine(x1 + t, y1 + k, x1 + t, y1 - k);
      if (showGrid) {
        p.drawLine(x1 + t, y2, x1 + t, y2 - k);
        p.setPen(gridPen);
        p.drawLine(x1 + t, y1 + k + 1, x1 + t, y2 - 1);
      }
    } else {
      p.drawLine(x1 + k, y1 + t, x1 - k, y1 + t);
      if (showGrid) {
        p.drawLine(x2, y1 + t, x2 - k, y1 + t);
        p.setPen(gridPen);
        p.drawLine(x1 + k + 1, y1 + t, x2 - k - 1, y1 + t);
      }
    }
    if (even) {
      const QString label = QString::number(value * axis.scale, 'g', 6);
      const int tw = fmLabel.horizontalAdvance(label);
      p.setPen(linePen);
      inDevice(p, [&] {
        if (horizontal)
          p.drawText(x1 + t - tw / 2, H - y1 + 2 + fh, label);
        else
          p.drawText(x1 - 6 - tw, H - y1 - t - 3 + fh / 2, label);
      });
    }
  }

  // The power of ten taken out of the labels is written once at the axis end, its exponent in the
  // small font and raised. The small font stays set after inDevice, so the old font is restored
  // below.
  if (axis.exponent != 0) {
    const QString factor = QString(QChar(0x00D7)) + QStringLiteral("10");
    const QString digits = QString::number(axis.exponent);
    const int tw = fmLabel.horizontalAdvance(factor);
    p.setPen(linePen);
    inDevice(p, [&] {
      if (horizontal) {
        p.drawText(x2 + 1, H - y1 - 2 + fh, factor);
        p.setFont(smallFont);
        p.drawText(x2 + 1 + tw, H - y1 - 1 + fs / 2, digits);
      } else {
        p.drawText(x1 - tw, H - y2 - 3, factor);
        p.setFont(smallFont);
        p.drawText(x1, H - y2 - 2 - fh + fs / 2, digits);
      }
    });
  }
  p.setFont(oldFont);
}

void Graph2d::_drawGraph(QPainter& p, QRect& plot, G2dAxis& xa, G2dAxis& ya, StepValues x,
                         StepValues y, float scaleX, float scaleY, float kx, float ky) {
  if (scaleX == 0.0f || scaleY == 0.0f || x.isEmpty() || y.isEmpty()) return;
  const float x1 = static_cast<float>(plot.left());
  const float y1 = static_cast<float>(plot.top());
  // Pixels far outside are held at a distance that still clips cleanly.
  auto toInt = [](float v) {
    const float far = 1.0e6f;
    // Written as a negation so that NaN is caught too. Casting NaN or a value too large for int
    // would be undefined.
    if (!(v > -far)) return -static_cast<int>(far);
    if (v > far) return static_cast<int>(far);
    return static_cast<int>(std::roundf(v));
  };
  const bool hadClip = p.hasClipping();
  const QRegion oldClip = p.clipRegion();
  // The painter's own clip is saved above and put back at the end, so titles and later drawing are
  // not cut to the plot.
  p.setClipRect(plot, Qt::ReplaceClip);

  // y must hold as many values as x; a shorter y ends the series. A point with a non-finite
  // value is skipped and breaks the line.
  const int n = std::min(x.size(), y.size());
  bool started = false;
  QPoint prev;
  for (int i = 0; i < n; ++i) {
    const float sx = x[i] * scaleX;
    const float sy = y[i] * scaleY;
    if (!std::isfinite(sx) || !std::isfinite(sy)) {
      started = false;
      continue;
    }
    // With the plot's left edge at 50, an axis start of 0 and kx = 4, a scaled x of 25 lands on
    // pixel 150.
    const QPoint cur(toInt(x1 + (sx - xa.start) * kx), toInt(y1 + (sy - ya.start) * ky));
    if (!started) {
      prev = cur;
      started = true;
      continue;
    }
    // Points falling on the same pixel add nothing visible, which spares much drawing in dense
    // series.
    if (cur == prev) continue;
    // A cheap test on the bounding box; a segment that passes it but misses the plot is left to
    // the clip. prev moves on even when nothing is drawn, so a curve coming back in enters from
    // the right direction.
    if (cornerRect(prev, cur).intersects(plot)) p.drawLine(prev, cur);
    prev = cur;
  }

  if (hadClip)
    p.setClipRegion(oldClip, Qt::ReplaceClip);
  else
    p.setClipping(false);
}

void Graph2d::_drawTitles(QPainter& p, const QRect& plot) {
  if (xTitle.isEmpty() && yTitle.isEmpty()) return;
  const QFont oldFont = p.font();
  const QFont font = titleFont();
  const QFontMetrics fm(font, p.device());
  const QFontMetrics fmLabel(timesFont(10, true), p.device());
  const int H = p.viewport().height();
  const int length = plot.right() - plot.left() + 1;
  const int tall = plot.bottom() - plot.top() + 1;
  inDevice(p, [&] {
    p.setFont(font);
    p.setPen(QPen(Qt::black));
    if (!xTitle.isEmpty()) {
      // Centred under the tick labels.
      const QString text = fm.elidedText(xTitle, Qt::ElideRight, length);
      // Measured downward from the axis line: a gap, the height of the tick labels, then the
      // ascent to reach the baseline. drawGraph has reserved this line using the same font.
      const int baseline = H - plot.top() + 4 + fmLabel.height() + fm.ascent();
      p.drawText(plot.left() + (length - fm.horizontalAdvance(text)) / 2, baseline, text);
    }
    if (!yTitle.isEmpty()) {
      // Read upward, centred beside the plot, its top at the margin.
      const QString text = fm.elidedText(yTitle, Qt::ElideRight, tall);
      const QTransform old = p.worldTransform();
      // After the turn the text runs upward, so it starts at its lower end. With a plot 300 high
      // and a text 100 long, that is 100 pixels above the lower edge.
      p.translate(margin + fm.ascent(), H - plot.top() - (tall - fm.horizontalAdvance(text)) / 2);
      p.rotate(-90.0);
      p.drawText(0, 0, text);
      p.setWorldTransform(old);
    }
  });
  p.setFont(oldFont);
}

// Draws at the right edge and returns in width the space used, margin included, for the caller to
// take off the plot.
void Graph2d::_drawLegend(QPainter& p, int& width) {
  width = 0;
  if (pairs.isEmpty()) return;
  const QFont oldFont = p.font();
  const QFont font = timesFont(12, false);
  const QFontMetrics fm(font, p.device());

  int widest = 0;
  for (const G2dPair& pr : pairs) widest = std::max(widest, fm.horizontalAdvance(pr.title));
  // The 90 is made of 80 up to the title (a 60 pixel sample line with 10 on either side) and 10
  // after it.
  const int B = widest + 90;
  const QStringList lines = info.split('\n', Qt::KeepEmptyParts);
  // A long info line widens the reserved block but not the frame, which keeps the width B.
  int Wl = B;
  for (const QString& line : lines) Wl = std::max(Wl, fm.horizontalAdvance(line));

  const int W = p.viewport().width();
  const int x0 = W - Wl - margin;
  int y = margin + 10;
  inDevice(p, [&] {
    p.setFont(font);
    p.setBrush(Qt::NoBrush);
    for (const G2dPair& pr : pairs) {
      if (pr.title.isEmpty()) continue;
      p.setPen(pr.pen);
      p.drawLine(x0 + 10, y + 6, x0 + 70, y + 6);
      p.setPen(QPen(Qt::black));
      p.drawText(x0 + 80, y + 10, pr.title);
      y += 18;
    }
    p.setPen(QPen(QBrush(Qt::darkGray, Qt::SolidPattern), 1));
    // Framed after the entries because only then is the height known: two titled series move y by
    // 36, giving a frame 50 high. Untitled series take no row.
    p.drawRoundedRect(QRect(x0, margin, B, y - margin + 4), 5, 5, Qt::AbsoluteSize);
    if (!info.isEmpty()) {
      p.setPen(QPen(Qt::black));
      for (int j = 0; j < lines.size(); ++j)
        p.drawText(x0, y + 22 + j * fm.height(), lines[j]);
    }
  });
  p.setFont(oldFont);
  width = Wl + margin;
}

void Graph2d::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // drawGraph leaves its window and pens set, also when it returns early. Restoring them puts the
  // overlay below back into widget pixels with y downward, the coordinates of the mouse positions.
  p.save();
  drawGraph(p, this->width(), this->height(), true);
  p.restore();

  p.setPen(QPen(Qt::darkGreen));
  p.setBrush(QBrush(QColor(128, 128, 128, 32), Qt::SolidPattern));
  switch (mouseMode) {
    case 1:
      p.drawRect(cornerRect(pressPos, currentPos));
      break;
    case 2: {
      drawDot(p, pressPos);
      // Two legs from the pressed point, one level and one upright, show the distance in each
      // direction; each ends in a 20 pixel cross bar.
      const QPoint hx(currentPos.x(), pressPos.y());
      p.drawLine(pressPos, hx);
      p.drawLine(hx.x(), hx.y() - 10, hx.x(), hx.y() + 10);
      const QPoint vy(pressPos.x(), currentPos.y());
      p.drawLine(pressPos, vy);
      p.drawLine(vy.x() - 10, vy.y(), vy.x() + 10, vy.y());
      break;
    }
    case 3:
      drawDot(p, pressPos);
      drawDot(p, currentPos);
      p.drawLine(pressPos, currentPos);
      break;
    case 4:
      _drawMenu(p);
      break;
    default:
      break;
  }
}

void Graph2d::_drawMenu(QPainter& p) {
  static const char* const icons[4] = {":/images/select_32.png", ":/images/move_32.png",
                                       ":/images/zoom_32.png", ":/images/fullscreen_32.png"};
  p.setRenderHint(QPainter::Antialiasing, true);
  int current = -1;
  // The tool numbers do not follow the order of the icons, so they are mapped: 1, 3 and 2 are the
  // first, second and third button. The fourth is never marked as selected.
  if (tool == 1)
    current = 0;
  else if (tool == 3)
    current = 1;
  else if (tool == 2)
    current = 2;
  for (int i = 0; i < 4; ++i) {
    const QRect button(6 + 40 * i, 6, 40, 40);
    p.drawPixmap(QRect(10 + 40 * i, 10, 32, 32), QPixmap(QString::fromLatin1(icons[i])));
    const bool selected = i == current;
    // hoverItem counts from 1, so 0 matches no button.
    const bool hovered = i == hoverItem - 1;
    if (selected || hovered) {
      if (selected) {
        p.setBrush(QBrush(QColor(128, 128, 0, 64), Qt::SolidPattern));
        p.setPen(Qt::NoPen);
      }
      if (hovered) {
        // The style must be set again, because a selected button has just switched the pen to
        // NoPen. A button both selected and hovered thus gets fill and outline.
        QPen pen = p.pen();
        pen.setStyle(Qt::SolidLine);
        pen.setColor(Qt::darkRed);
        pen.setWidth(2);
        p.setPen(pen);
      }
      p.drawRoundedRect(button, 5, 5);
    }
    // Cleared so that the next button does not inherit this one's fill or outline.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::NoBrush);
  }
}

// The two-dimensional line plot: float series drawn against each other on axes laid out by a
// tick algorithm of its own, with grid, legend, info text and mouse navigation.
#ifndef GRAPH2D_H
#define GRAPH2D_H

#include <QPen>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>
#include <QWidget>

#include "model/outdata.h"

class QAction;
class QGestureEvent;
class QImage;
class QPainter;

// One series; the values belong to the caller and must outlive the entry (a vector seen as it
// stood when the entry was made).
struct G2dPair {
  StepValues x;
  StepValues y;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  QPen pen;
  QString title;
};

// Scaled extremes of one series, built anew for each drawing.
struct GScl {
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float minX = 0.0f;
  float minY = 0.0f;
  float maxX = 0.0f;
  float maxY = 0.0f;
};

// Layout of one axis.
struct G2dAxis {
  float start = 0.0f;      // value at the axis origin
  float end = 0.0f;        // value at the far end
  float firstTick = 0.0f;  // value of the first tick
  int count = 0;           // number of steps
  float step = 0.0f;       // tick distance in data units
  int exponent = 0;        // power of ten shown as the axis factor, 0 for none
  float scale = 1.0f;      // turns a tick value into its label
};

// Ends of both axes; equal ends of an axis in a user range mean an automatic range.
struct G2dRange {
  float xMin = 0.0f;
  float xMax = 0.0f;
  float yMin = 0.0f;
  float yMax = 0.0f;
};

class Graph2d : public QWidget {
  Q_OBJECT

 public:
  explicit Graph2d(QWidget* parent = nullptr);
  ~Graph2d() override;

  QSize sizeHint() const override;

  // Stores the info text; repaints only when the legend shows it.
  void setInfo(QString text);
  void setShowGrid(bool on);
  void setShowLegend(bool on);
  // Titles of the horizontal and the vertical axis; an empty title takes no room.
  void setAxisTitles(const QString& x, const QString& y);
  // Appends a series unless a vector is missing.
  void addDataPair(StepValues x, StepValues y, QString title, float scaleX,
                   float scaleY, QPen pen);
  // Draws the whole plot for a target of w x h pixels; false when nothing was drawn. Only an
  // on-screen drawing updates viewRange and plotRect.
  bool drawGraph(QPainter& p, int w, int h, bool onScreen);
  // Draws over the image's content at the image's size; false when nothing was drawn.
  bool exportTo(QImage& image);
  // Smallest and largest finite value; both 0 without one (and a warning for an empty or
  // missing vector).
  void getMinMax(StepValues v, float& min, float& max);

  QString info;
  QString xTitle;  // below the horizontal axis
  QString yTitle;  // left of the vertical axis, read upward
  QVector<G2dPair> pairs;
  int margin = 10;
  bool showGrid = true;
  bool showLegend = false;
  G2dRange userRange;
  G2dRange viewRange;
  // Plot area of the last screen drawing in plot coordinates (y upward): left() and top() hold
  // its left x1 and bottom y1, right() and bottom() its right x2 and top y2.
  QRect plotRect;
  G2dRange pressRange;
  QRect pressRect;
  int mouseMode = 0;  // 0 idle, 1 selecting, 2 scaling, 3 moving, 4 tool strip shown
  QPoint pressPos;
  int hoverItem = -1;
  bool leftPressed = false;
  QPoint currentPos;
  int tool = 1;  // left-button drags: 1 selection zoom, 2 scaling, 3 move
  QAction* actSelect = nullptr;
  QAction* actMove = nullptr;
  QAction* actScale = nullptr;
  QAction* actFit = nullptr;
  QAction* actRange = nullptr;

 public slots:
  void actionTriggered();
  void showContextMenu(QPoint pos);

 protected:
  bool event(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  bool gestureEvent(QGestureEvent* e);

  // Tick layout of the range a..b over `length` pixels; false for an empty range.
  bool _getAxisParams(float a, float b, int length, G2dAxis& axis, bool fitted);
  void _drawAxis(Qt::Orientation o, QPainter& p, QRect& plot, const G2dAxis& axis);
  void _drawGraph(QPainter& p, QRect& plot, G2dAxis& xa, G2dAxis& ya, StepValues x, StepValues y,
                  float scaleX, float scaleY, float kx, float ky);
  void _drawLegend(QPainter& p, int& width);
  // The axis titles around the plot area (plot coordinates).
  void _drawTitles(QPainter& p, const QRect& plot);
  void _drawMenu(QPainter& p);
  void _createActions();
  void _updateActions();
  void _move(int dx, int dy);
  void _scale(float fx, float fy);
  void _setRange(QPoint a, QPoint b);
  void _visSetRange();

 private:
  void recordPress(QPoint pos);
  void restorePress();
};

#endif  // GRAPH2D_H

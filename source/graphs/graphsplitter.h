// The split of a graph page: the plot above its panel. The divider is a visible grip, neither
// pane can be pushed to nothing, and a stored split that would leave a pane too small to use
// (a state saved before the page was ever laid out, say) gives way to the default split.
#ifndef GRAPHSPLITTER_H
#define GRAPHSPLITTER_H

#include <QByteArray>
#include <QSplitter>
#include <QSplitterHandle>

class GraphSplitter : public QSplitter {
  Q_OBJECT

 public:
  explicit GraphSplitter(QWidget* parent = nullptr);

  // Takes a split stored by saveState(); it is checked once the splitter has its size.
  bool restore(const QByteArray& state);
  // The default split of the present height: the plot takes kPlotShare.
  void setDefaultSizes();

  static constexpr double kPlotShare = 0.65;
  static constexpr int kMinPlot = 120;   // pixels the plot keeps
  static constexpr int kMinPanel = 90;   // pixels the panel keeps
  static constexpr int kHandleWidth = 7;

 protected:
  QSplitterHandle* createHandle() override;
  void resizeEvent(QResizeEvent* event) override;
  void childEvent(QChildEvent* event) override;

 private:
  // The panes' least sizes, the handle and the non-collapsible panes (a restored state brings
  // its own).
  void _applyLimits();
  // Whether the split leaves every pane its least size.
  bool _usable() const;

  bool checkPending = true;  // the split has not been checked at a real size yet
  bool useDefault = true;    // no stored split was taken: the default split is set then
};

// The divider: a band with a grip in its middle, lit while the mouse is over it.
class GraphSplitterHandle : public QSplitterHandle {
  Q_OBJECT

 public:
  GraphSplitterHandle(Qt::Orientation o, QSplitter* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  bool hovered = false;
};

#endif  // GRAPHSPLITTER_H

// The page "Terminal": starts and stops a run, chooses the stored profile it starts from, and
// shows the progress, the simulated time reached, what each program prints and how the last run
// of the shown project ended. After a failure it shows the console of the program that failed,
// scrolled to its end, where the reason stands.
#ifndef SIMULATOR_H
#define SIMULATOR_H

#include <QElapsedTimer>
#include <QVector>
#include <QWidget>

class Project;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QTimer;

class Simulator : public QWidget {
  Q_OBJECT

 public:
  Simulator(Project* project, QWidget* parent);
  ~Simulator() override;

  // The outcome of a run that ended normally, as the page and the window's status bar say it.
  static QString successText();

  Project* project = nullptr;  // not owned
  QPushButton* startBtn = nullptr;
  QPushButton* stopBtn = nullptr;
  QComboBox* cbPrf = nullptr;
  QLabel* timeLabel = nullptr;
  QLabel* outcome = nullptr;            // how the last run of the shown project ended
  QProgressBar* progress = nullptr;
  QTabWidget* tabs = nullptr;           // the consoles
  QVector<QTextEdit*> logs;             // one console per program of the run
  QVector<QElapsedTimer> logTimes;      // last throttled refresh per console; invalid: none yet
  QTimer* timer = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private slots:
  void onPrjStatusChange();
  void updateLogs(int idx);
  void onProgUpdated(int idx);
  void onProjUpdated();
  void onDataUpdated();
  void onFinished();
  void onFailed();
  void onCbPrfChange(int idx);
  void updateCbPrf();
  void updProgs();
  // Shows the end of the current console.
  void showEnd();

 private:
  // Says the outcome of the run on the page (a failure in red) and in the log.
  void _tellOutcome(const QString& text, bool failure = false);

  bool runGoing = false;  // a run of the shown project started and has not ended yet
  int reached = 0;        // the progress the run shown has reached (thousandths)
  bool showReached = false;  // the last run ended short (stopped, failed): its progress stays shown
};

#endif  // SIMULATOR_H

// The page "Terminal": starts and stops a run, chooses the stored profile it starts from, and
// shows the progress, the simulated time reached, what each program prints and how the last run
// of the shown project ended. After a failure it shows the console of the program that failed,
// scrolled to its end, where the reason stands.
#ifndef SIMULATOR_H
#define SIMULATOR_H

#include <QVector>
#include <QWidget>

class Project;
class QAction;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QPlainTextEdit;
class QTimer;

class Simulator : public QWidget {
  Q_OBJECT

 public:
  Simulator(Project* project, QWidget* parent);
  ~Simulator() override;

  // The outcome of a run that ended normally, as the page and the window's status bar say it.
  static QString successText();
  // What the phase of a run says with its progress in thousandths (-1: none): "Run to the end
  // time: 45.2 %", "After the end time: grid error estimate".
  static QString phaseText(Project* project, int promille);
  // Go and Stop as the window's Run and Stop: enabled with them, their tips, and they trigger them
  // (without, Go starts the project's run itself, and only with a project).
  void setRunCommands(QAction* run, QAction* stop);

  Project* project = nullptr;  // not owned
  QPushButton* startBtn = nullptr;
  QPushButton* stopBtn = nullptr;
  QComboBox* cbPrf = nullptr;
  QLabel* timeLabel = nullptr;
  QLabel* phaseLabel = nullptr;         // the phase of the run that goes, with its progress
  QLabel* outcome = nullptr;            // how the last run of the shown project ended
  QProgressBar* progress = nullptr;
  QTabWidget* tabs = nullptr;           // the consoles
  QVector<QPlainTextEdit*> logs;        // one console per program of the run (laid out where shown)
  // Per console: the characters of its program's output it shows (PrjProg::received when it was
  // last fed), -1 when it is to be set whole.
  QVector<qint64> fed;
  QTimer* timer = nullptr;  // feeds the consoles a moment after output came, while the page is shown
  // Lines a console keeps; older ones go as new ones come.
  static constexpr int kConsoleLines = 5000;

 protected:
  void showEvent(QShowEvent* event) override;

 private slots:
  void onPrjStatusChange();
  // Brings console `idx` up to its program's output now (appending what came since it was fed).
  void updateLogs(int idx);
  // Output came: the consoles are fed soon when the page is shown, else when it is shown.
  void onProgUpdated(int idx);
  // Feeds every console that is behind its program's output.
  void feedConsoles();
  void onProjUpdated();
  void onDataUpdated();
  void onFinished();
  void onFailed();
  void onCbPrfChange(int idx);
  void updateCbPrf();
  // Shows the end of the current console.
  void showEnd();

 private:
  // Says the outcome of the run on the page (a failure in red) and in the log.
  void _tellOutcome(const QString& text, bool failure = false);

  bool runGoing = false;  // a run of the shown project started and has not ended yet
  int reached = 0;        // the progress the run shown has reached (thousandths)
  bool showReached = false;  // the last run ended short (stopped, failed): its progress stays shown
  QAction* runAct = nullptr;   // the window's Run and Stop, when given
  QAction* stopAct = nullptr;
};

#endif  // SIMULATOR_H

// A program of a run started as a child of the front end, with what the run chain asks of
// QProcess (the same signals, states and error codes), but started without a copy of the front
// end's memory: the child shares it until it executes the program (clone with CLONE_VM and
// CLONE_VFORK, as posix_spawn does), so a start costs the same whatever the window holds, and the
// window's own pages are not made copy-on-write by it. The program ends when the front end's
// process ends (a parent death signal); its output pipe gets room for bursts of a listing and is
// drained on a thread of its own, so that the program never waits on the window, however busy the
// window's thread is: what came is handed to the window's thread in batches.
#ifndef CHILDPROCESS_H
#define CHILDPROCESS_H

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

class QSocketNotifier;

class ChildProcess : public QObject {
  Q_OBJECT

 public:
  explicit ChildProcess(QObject* parent = nullptr);
  // A program still running is killed and reaped.
  ~ChildProcess() override;

  void setWorkingDirectory(const QString& dir) { workDir = dir; }
  void setProgram(const QString& path) { program = path; }
  // Starts the program without arguments, its standard input a pipe that is never written, its
  // output and error streams one pipe (read as standard output, in the order written; the error
  // stream reads empty). `started` or `errorOccurred(FailedToStart)` tells the outcome
  // (the latter at once when the program cannot be executed or the folder entered).
  void start();
  QByteArray readAllStandardOutput();
  // What came and was not read yet, in place; dropStandardOutput empties it, keeping its room for
  // what comes next (no fresh memory for each batch of a long listing).
  const QByteArray& standardOutput();
  void dropStandardOutput();
  QByteArray readAllStandardError();
  QProcess::ProcessState state() const { return running ? QProcess::Running : QProcess::NotRunning; }
  // The program's process id while it runs, 0 otherwise.
  qint64 processId() const { return running ? qint64(pid) : 0; }
  // From a start until close(), as a QProcess is open.
  bool isOpen() const { return open; }
  void terminate();  // SIGTERM
  void kill();       // SIGKILL
  // Waits up to `msecs` (-1: without limit) for the program's end, taking its output meanwhile;
  // its end is reported (finished) before this returns true. False when it does not run.
  bool waitForFinished(int msecs);
  // Kills a program that runs (its end reported), then drops what was not read.
  void close();

 signals:
  void started();
  void finished(int exitCode, QProcess::ExitStatus exitStatus);
  void errorOccurred(QProcess::ProcessError error);
  void readyReadStandardOutput();
  void readyReadStandardError();

 private:
  // The drain of the output pipe, on its own thread: reads what comes into `drained`, waiting a
  // moment after each batch while the program keeps writing (no wake-up of the window per write),
  // until the pipe ends or `_stopDrain` asks.
  void _drainLoop(int fd, int wake);
  // Ends the drain: what the pipe holds is read to its end first (`toEnd`), or left.
  void _stopDrain();
  // Takes what the drain read into the output (window's thread); reports it. Whether it took any.
  bool _take();
  // Takes what the drain read into the output, unreported; whether it took any.
  bool _pull();
  void _outputCame();
  // Reaps the program when it has ended (`wait`: waits for it); reports its end. Whether it ended.
  bool _reap(bool wait);
  void _closeFds();

  QString workDir;
  QString program;
  bool running = false;
  bool open = false;
  pid_t pid = -1;
  int pidFd = -1;     // readable once the program ends; -1 where the system gives none
  int inFd = -1;      // the write end of the program's standard input
  int readFd = -1;     // the read end of the output pipe (the drain's)
  int wakeFd[2] = {-1, -1};  // a pipe that ends the drain's wait
  QByteArray buffer[2];
  QSocketNotifier* endNote = nullptr;
  class QTimer* endPoll = nullptr;  // looks for the end where there is no pidfd
  std::thread drain;
  std::mutex drainLock;
  QByteArray drained;                    // under drainLock: read, not yet taken
  bool noticePending = false;            // under drainLock: the window is told of it already
  std::atomic<bool> stopping{false};
};

#endif  // CHILDPROCESS_H

#include "model/childprocess.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <algorithm>
#include <memory>
#include <utility>

extern char** environ;

namespace {

// Room of the pipes of a program's output: a listing written in bursts never waits for the
// window while it draws (the system may grant less).
const int kPipeBytes = 1 << 20;
// The stack of the child until it executes the program.
const size_t kChildStack = 64 * 1024;
// How often the end is looked for where the system gives no pidfd (ms).
const int kEndPollMs = 20;
// How often the output pipe is read while the program keeps writing (ms): the pipe's room lasts
// for 100 MB/s.
const int kDrainMs = 10;

// What the child needs, prepared by the parent: the child only makes system calls.
struct ChildStart {
  const char* path;
  char* const* argv;
  const char* dir;  // null: the parent's folder
  int in, out, err;
  sigset_t mask;       // the parent's signal mask, restored before the program starts
  volatile int error;  // errno of the step that failed, 0 while none did
};

// Runs on a stack of its own in the parent's memory until the program replaces it: not instrumented
// by AddressSanitizer (its frame's poisoning would outlive it).
__attribute__((no_sanitize_address)) int childMain(void* arg) {
  auto* c = static_cast<ChildStart*>(arg);
  // Handlers of the parent are no business of the child's; ignored SIGPIPE neither.
  for (int s = 1; s < NSIG; ++s) {
    struct sigaction sa {};
    if (::sigaction(s, nullptr, &sa) != 0) continue;
    if (sa.sa_handler == SIG_DFL || (sa.sa_handler == SIG_IGN && s != SIGPIPE)) continue;
    sa.sa_handler = SIG_DFL;
    sa.sa_flags = 0;
    ::sigemptyset(&sa.sa_mask);
    ::sigaction(s, &sa, nullptr);
  }
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::dup2(c->in, STDIN_FILENO) < 0 || ::dup2(c->out, STDOUT_FILENO) < 0 || ::dup2(c->err, STDERR_FILENO) < 0 ||
      (c->dir && ::chdir(c->dir) != 0)) {
    c->error = errno ? errno : EINVAL;
    ::_exit(127);
  }
  ::sigprocmask(SIG_SETMASK, &c->mask, nullptr);
  ::execve(c->path, c->argv, environ);
  c->error = errno ? errno : ENOEXEC;
  ::_exit(127);
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

ChildProcess::ChildProcess(QObject* parent) : QObject(parent) {
  // The signals' arguments go through queued connections.
  qRegisterMetaType<QProcess::ExitStatus>("QProcess::ExitStatus");
  qRegisterMetaType<QProcess::ProcessError>("QProcess::ProcessError");
  // At a steady pace while the output keeps coming: the time the window takes between two
  // reads does not add to the interval.
  drainTimer = new QTimer(this);
  drainTimer->setInterval(kDrainMs);
  connect(drainTimer, &QTimer::timeout, this, &ChildProcess::_drainLater);
}

// A program that writes its listing in many small pieces would wake the window at each (and be
// put off the processor by it): after the first piece the pipe is read by the clock while it
// keeps coming, and watched again once it stays empty.
void ChildProcess::_outputCame() {
  _drain(0);
  if (!running || !readNote[0] || !readNote[0]->isEnabled()) return;
  readNote[0]->setEnabled(false);
  drainTimer->start();
}

void ChildProcess::_drainLater() {
  if (!running || !readNote[0]) {
    drainTimer->stop();
    return;
  }
  if (_drain(0)) return;
  drainTimer->stop();
  if (!readEnded) readNote[0]->setEnabled(true);
}

ChildProcess::~ChildProcess() {
  if (running) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    running = false;
  }
  _closeFds();
}

void ChildProcess::start() {
  if (running) return;
  _closeFds();
  dropStandardOutput();
  buffer[1].clear();
  open = true;
  const QByteArray path = QFile::encodeName(program);
  const QByteArray dir = QFile::encodeName(workDir);
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) {
    emit errorOccurred(QProcess::FailedToStart);
    return;
  }
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]), ::close(in[1]);
    emit errorOccurred(QProcess::FailedToStart);
    return;
  }
  ::fcntl(out[1], F_SETPIPE_SZ, kPipeBytes);
  char* argv[] = {const_cast<char*>(path.constData()), nullptr};
  // Both streams into one pipe: the output reads in the order the program wrote it.
  ChildStart c{path.constData(), argv, dir.isEmpty() ? nullptr : dir.constData(), in[0], out[1], out[1], {}, 0};
  // No signal reaches the child before it has dropped the parent's handlers.
  sigset_t all;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &c.mask);
  const std::unique_ptr<char[]> stack(new char[kChildStack]);
  int fd = -1;
  pid_t child = ::clone(childMain, stack.get() + kChildStack, CLONE_VM | CLONE_VFORK | CLONE_PIDFD | SIGCHLD, &c,
                        reinterpret_cast<pid_t*>(&fd));
  if (child < 0 && errno == EINVAL) {  // a system without CLONE_PIDFD
    fd = -1;
    child = ::clone(childMain, stack.get() + kChildStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &c);
  }
  ::pthread_sigmask(SIG_SETMASK, &c.mask, nullptr);
  ::close(in[0]), ::close(out[1]);
  inFd = in[1];
  readFd[0] = out[0];
  if (child < 0 || c.error != 0) {
    // Not started: the child, when there was one, has ended without running the program.
    if (child > 0) ::waitpid(child, nullptr, 0);
    if (fd >= 0) ::close(fd);
    _closeFds();
    emit errorOccurred(QProcess::FailedToStart);
    return;
  }
  pid = child;
  running = true;
#ifdef SYS_pidfd_open
  if (fd < 0) fd = int(::syscall(SYS_pidfd_open, pid, 0));
#endif
  pidFd = fd;
  ::fcntl(readFd[0], F_SETFL, ::fcntl(readFd[0], F_GETFL) | O_NONBLOCK);
  readNote[0] = new QSocketNotifier(readFd[0], QSocketNotifier::Read, this);
  connect(readNote[0], &QSocketNotifier::activated, this, &ChildProcess::_outputCame);
  if (pidFd >= 0) {
    endNote = new QSocketNotifier(pidFd, QSocketNotifier::Read, this);
    connect(endNote, &QSocketNotifier::activated, this, [this] { _reap(false); });
  } else {
    endPoll = new QTimer(this);
    connect(endPoll, &QTimer::timeout, this, [this] { _reap(false); });
    endPoll->start(kEndPollMs);
  }
  emit started();
}

bool ChildProcess::_drain(int index) {
  if (readFd[index] < 0) return false;
  QByteArray& out = buffer[index];
  const int before = out.size();
  bool ended = false;
  // Read straight into the buffer, as much as the pipe holds.
  for (;;) {
    int ready = 0;
    if (::ioctl(readFd[index], FIONREAD, &ready) != 0 || ready <= 0) ready = 4096;
    const int at = out.size();
    out.resize(at + ready);
    const ssize_t got = ::read(readFd[index], out.data() + at, size_t(ready));
    out.resize(at + int(std::max<ssize_t>(got, 0)));
    if (got > 0) continue;
    if (got < 0 && errno == EINTR) continue;
    ended = got == 0 || errno != EAGAIN;
    break;
  }
  if (ended && index == 0) readEnded = true;
  if (ended && readNote[index]) readNote[index]->setEnabled(false);
  if (buffer[index].size() == before) return false;
  if (index == 0)
    emit readyReadStandardOutput();
  else
    emit readyReadStandardError();
  return true;
}

bool ChildProcess::_reap(bool wait) {
  if (!running) return true;
  int status = 0;
  pid_t got;
  do got = ::waitpid(pid, &status, wait ? 0 : WNOHANG);
  while (got < 0 && errno == EINTR);
  if (got == 0) return false;
  running = false;
  // What the program wrote last is in the pipes: taken before its end is told.
  for (int i = 0; i < 2; ++i) _drain(i);
  const bool crashed = got > 0 && WIFSIGNALED(status);
  const int code = got < 0 ? 255 : crashed ? WTERMSIG(status) : WEXITSTATUS(status);
  _closeFds();
  if (crashed) emit errorOccurred(QProcess::Crashed);
  emit finished(code, crashed ? QProcess::CrashExit : QProcess::NormalExit);
  return true;
}

void ChildProcess::_closeFds() {
  drainTimer->stop();
  readEnded = false;
  // Gone later: this may run within a notice of one of them.
  for (QSocketNotifier** n : {&readNote[0], &readNote[1], &endNote}) {
    if (*n) (*n)->setEnabled(false), (*n)->deleteLater();
    *n = nullptr;
  }
  if (endPoll) endPoll->stop(), endPoll->deleteLater();
  endPoll = nullptr;
  closeFd(pidFd);
  closeFd(inFd);
  for (int& fd : readFd) closeFd(fd);
}

QByteArray ChildProcess::readAllStandardOutput() { return std::exchange(buffer[0], QByteArray()); }

void ChildProcess::dropStandardOutput() {
  // Room reserved: emptying keeps it.
  if (buffer[0].capacity() < kPipeBytes) buffer[0].reserve(kPipeBytes);
  buffer[0].resize(0);
}

QByteArray ChildProcess::readAllStandardError() { return std::exchange(buffer[1], QByteArray()); }

void ChildProcess::terminate() {
  if (running) ::kill(pid, SIGTERM);
}

void ChildProcess::kill() {
  if (running) ::kill(pid, SIGKILL);
}

bool ChildProcess::waitForFinished(int msecs) {
  if (!running) return false;
  QElapsedTimer clock;
  clock.start();
  while (running) {
    pollfd fds[3];
    int n = 0;
    for (int fd : {pidFd, readFd[0], readFd[1]})
      if (fd >= 0) fds[n++] = {fd, POLLIN, 0};
    int left = msecs < 0 ? kEndPollMs : int(std::max<qint64>(0, msecs - clock.elapsed()));
    if (pidFd < 0) left = std::min(left, kEndPollMs);
    if (::poll(fds, nfds_t(n), left) < 0 && errno != EINTR) return false;
    for (int i = 0; i < 2; ++i) _drain(i);
    if (_reap(false)) return true;
    if (msecs >= 0 && clock.elapsed() >= msecs) return false;
  }
  return true;
}

void ChildProcess::close() {
  if (running) {
    ::kill(pid, SIGKILL);
    _reap(true);
  }
  _closeFds();
  buffer[0].clear();
  buffer[1].clear();
  open = false;
}

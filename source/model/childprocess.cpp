#include "model/childprocess.h"

#include <QFile>
#include <QMetaObject>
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
#include <vector>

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
// What one read of the drain takes at most.
const int kReadBytes = 1 << 20;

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
}

// A program that writes its listing in many small pieces would wake the window at each (and be
// put off the processor by it): the drain reads the pipe as it fills, a batch at a time while it
// keeps coming, and tells the window once per batch that it has not taken yet.
void ChildProcess::_drainLoop(int fd, int wake) {
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
    // Asked to stop: what the pipe holds now is still read (the program has ended).
    const bool last = stopping.load() || (fds[1].revents & POLLIN);
    bool ended = false;
    for (;;) {
      ssize_t got = 0;
      {
        // Read straight into what waits to be taken (the pipe never blocks the read): no copy,
        // and its room is kept from batch to batch.
        std::lock_guard<std::mutex> hold(drainLock);
        const int had = int(drained.size());
        if (drained.capacity() < had + kReadBytes) drained.reserve(std::max(2 * int(drained.capacity()), had + kReadBytes));
        drained.resize(had + kReadBytes);
        got = ::read(fd, drained.data() + had, size_t(drained.size() - had));
        drained.resize(had + int(std::max<ssize_t>(got, 0)));
      }
      if (got > 0) continue;
      if (got < 0 && errno == EINTR) continue;
      ended = got == 0 || errno != EAGAIN;
      break;
    }
    bool tell = false;
    {
      std::lock_guard<std::mutex> hold(drainLock);
      tell = !drained.isEmpty() && !noticePending;
      noticePending = noticePending || tell;
    }
    if (tell) QMetaObject::invokeMethod(this, &ChildProcess::_outputCame, Qt::QueuedConnection);
    if (ended || last) break;
    // While the program keeps writing, the next batch a moment later.
    ::poll(fds + 1, 1, kDrainMs);
  }
}

void ChildProcess::_stopDrain() {
  if (!drain.joinable()) return;
  stopping.store(true);
  if (wakeFd[1] >= 0) {
    const char c = 1;
    while (::write(wakeFd[1], &c, 1) < 0 && errno == EINTR) {
    }
  }
  drain.join();
}

bool ChildProcess::_pull() {
  std::lock_guard<std::mutex> hold(drainLock);
  if (drained.isEmpty()) return false;
  // Handed over whole where nothing waits in the output: the two keep their room.
  if (buffer[0].isEmpty())
    buffer[0].swap(drained);
  else
    buffer[0] += drained;
  drained.resize(0);
  return true;
}

bool ChildProcess::_take() {
  {
    std::lock_guard<std::mutex> hold(drainLock);
    noticePending = false;
  }
  if (!_pull()) return false;
  emit readyReadStandardOutput();
  return true;
}

// Told, not taken: what came is taken over when it is read, in one piece however many batches
// the drain read meanwhile.
void ChildProcess::_outputCame() {
  bool came = false;
  {
    std::lock_guard<std::mutex> hold(drainLock);
    noticePending = false;
    came = !drained.isEmpty();
  }
  if (came) emit readyReadStandardOutput();
}

const QByteArray& ChildProcess::standardOutput() {
  _pull();
  return buffer[0];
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
  readFd = out[0];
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
  ::fcntl(readFd, F_SETFL, ::fcntl(readFd, F_GETFL) | O_NONBLOCK);
  if (::pipe2(wakeFd, O_CLOEXEC | O_NONBLOCK) != 0) wakeFd[0] = wakeFd[1] = -1;
  stopping.store(false);
  {
    std::lock_guard<std::mutex> hold(drainLock);
    drained.resize(0);
    noticePending = false;
  }
  drain = std::thread(&ChildProcess::_drainLoop, this, readFd, wakeFd[0]);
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

bool ChildProcess::_reap(bool wait) {
  if (!running) return true;
  int status = 0;
  pid_t got;
  do got = ::waitpid(pid, &status, wait ? 0 : WNOHANG);
  while (got < 0 && errno == EINTR);
  if (got == 0) return false;
  running = false;
  // What the program wrote last is in the pipe: taken before its end is told.
  _stopDrain();
  _take();
  const bool crashed = got > 0 && WIFSIGNALED(status);
  const int code = got < 0 ? 255 : crashed ? WTERMSIG(status) : WEXITSTATUS(status);
  _closeFds();
  if (crashed) emit errorOccurred(QProcess::Crashed);
  emit finished(code, crashed ? QProcess::CrashExit : QProcess::NormalExit);
  return true;
}

void ChildProcess::_closeFds() {
  _stopDrain();
  // Gone later: this may run within a notice of it.
  if (endNote) endNote->setEnabled(false), endNote->deleteLater();
  endNote = nullptr;
  if (endPoll) endPoll->stop(), endPoll->deleteLater();
  endPoll = nullptr;
  closeFd(pidFd);
  closeFd(inFd);
  closeFd(readFd);
  for (int& fd : wakeFd) closeFd(fd);
}

QByteArray ChildProcess::readAllStandardOutput() {
  _pull();
  return std::exchange(buffer[0], QByteArray());
}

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
    // The drain takes the output meanwhile; the end is watched here.
    pollfd fds[1] = {{pidFd, POLLIN, 0}};
    int left = msecs < 0 ? kEndPollMs : int(std::max<qint64>(0, msecs - clock.elapsed()));
    if (pidFd < 0) left = std::min(left, kEndPollMs);
    if (pidFd >= 0 ? ::poll(fds, 1, left) < 0 && errno != EINTR : ::poll(nullptr, 0, left) < 0 && errno != EINTR)
      return false;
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
  {
    std::lock_guard<std::mutex> hold(drainLock);
    drained.clear();
  }
  open = false;
}

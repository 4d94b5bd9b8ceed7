// Test helper: runs one of the programs in the current folder as a child process, with its
// standard output and error redirected and a bounded running time.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace testsupport {

// The end of a child: its exit status, or the signal that ended it (-1 when it did not end).
struct Ended {
  int status = -1;
  int signal = 0;
};

// Waits for the child pid.
inline Ended wait_for(pid_t pid) {
  int st = 0;
  Ended e;
  if (waitpid(pid, &st, 0) != pid) return e;
  if (WIFEXITED(st)) e.status = WEXITSTATUS(st);
  if (WIFSIGNALED(st)) e.signal = WTERMSIG(st);
  return e;
}

// Starts `program` with standard output to the file `out` (or to the write end of a pipe when
// out_fd >= 0) and standard error to `err`. `prepare` runs in the child before the program
// starts (limits, signals). The child is killed by SIGALRM after `seconds`.
inline pid_t start_program(const std::string& program, const std::string& out, const std::string& err,
                           unsigned seconds, const std::function<void()>& prepare = {}, int out_fd = -1) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int o = out_fd >= 0 ? out_fd : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
  if (prepare) prepare();
  alarm(seconds);  // survives the exec: a program that does not end is stopped
  execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

// Runs `program` to its end (see start_program).
inline Ended run_program(const std::string& program, const std::string& out, const std::string& err,
                         unsigned seconds, const std::function<void()>& prepare = {}) {
  return wait_for(start_program(program, out, err, seconds, prepare));
}

}  // namespace testsupport

// A solver run in the test's folder that kills itself after an output: the test program
// tavrun_killable with TAVRUN_KILL_AFTER_OUTPUT set (the program tavrun has no such hook).
#pragma once

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace runtest {

// Runs `program` in the current folder with TAVRUN_KILL_AFTER_OUTPUT set to `n` (its listing in
// "tavrun.out"); the wait status. tavrun_killable kills itself once the files of its n-th output
// are written.
inline int run_with_kill_variable(const std::string& program, const std::string& n) {
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
    if (std::freopen("tavrun.out", "w", stdout) == nullptr || std::freopen("tavrun.err", "w", stderr) == nullptr)
      _exit(126);
    setenv("TAVRUN_KILL_AFTER_OUTPUT", n.c_str(), 1);
    execl(program.c_str(), "tavrun", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

}  // namespace runtest

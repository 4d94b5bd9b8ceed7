// A stand-in for the programs of a run chain, for the tests of the chain. The tests link it under
// several names; the environment variable STANDIN_<NAME> (NAME: its own file name in upper case)
// selects what it does. It works in its current folder, as the real programs do.
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

bool exists(const char* file) { return access(file, F_OK) == 0; }

void touch(const std::string& file) { std::ofstream(file, std::ios::app) << "x"; }

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void say(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

const char* const kSuccess = " ***  CONGRATULATIONS: NORMAL END  ***\n";

// Waits up to two minutes for a file to appear.
bool waitFor(const char* file) {
  for (int i = 0; i < 6000; ++i) {
    if (exists(file)) return true;
    pause(20);
  }
  return false;
}

std::string slurp(const char* file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void row(std::FILE* f, double t, double r, double temp) {
  std::fprintf(f, " %16.9E %16.9E %16.9E\n", t, r, temp);
}

void block(std::FILE* f, double t, int step) {
  std::fprintf(f, ">DATA%75s\n> TIME (S) %10.3E    %25.18E\n step %d\n<%75s\n", "", t, t, step, "");
}

// A solver's work: two outputs of two grid points, with a profile block stored at each.
void solve() {
  if (exists("fort.3")) std::ofstream("solver-saw.fort3", std::ios::binary) << slurp("fort.3");
  std::FILE* table = std::fopen("fort.87", "w");
  std::FILE* run = std::fopen("fort.3", "a");
  if (!table || !run) {
    say("ABNORMAL END\n");
    return;
  }
  std::fprintf(table, "%-17s%-17s%-17s\n", "     Time (s)", "      r(m)", "      T(K)");
  for (int s = 0; s < 2; ++s) {
    const double t = 1e-3 * (s + 1);
    row(table, t, 0.0, 300.0 + s);
    row(table, t, 1.0e-2, 1500.0 + s);
    block(run, t, s);
  }
  std::fclose(table);
  std::fclose(run);
  say(kSuccess);
}

}  // namespace

int main(int, char** argv) {
  std::string self = argv[0];
  self = self.substr(self.find_last_of('/') + 1);
  std::string key = "STANDIN_";
  for (char c : self) key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const char* chosen = std::getenv(key.c_str());
  const std::string mode = chosen ? chosen : "silent";
  touch(self + ".ran");

  if (mode == "silent") return 0;
  if (mode == "congrats") {
    say(" computing ...\n");
    say(kSuccess);
  } else if (mode == "stderr") {
    std::fputs(kSuccess, stderr);
  } else if (mode == "abnormal") {
    say(" ****************  ABNORMAL END  ****************\n");
  } else if (mode == "abnormal-lower") {
    say(" abnormal end\n");
  } else if (mode == "crash") {
    say(kSuccess);
    std::abort();
  } else if (mode == "split") {
    say(" CONGRATULATIONS: NOR");
    pause(300);
    say("MAL END\n");
  } else if (mode == "both") {
    say(" ABNORMAL END ... CONGRATULATIONS: NORMAL END\n");
    pause(300);
    say(kSuccess);
  } else if (mode == "flood") {
    say("HEAD\n");
    const std::string line = std::string(99, 'x') + "\n";
    for (int i = 0; i < 1000; ++i) std::fputs(line.c_str(), stdout);
    say("TAIL\n");
    say(kSuccess);
  } else if (mode == "ignoreterm") {
    signal(SIGTERM, SIG_IGN);
    touch("ready");
    say(" waiting\n");
    waitFor("never");
  } else if (mode == "wait") {
    touch("ready");
    say(" waiting\n");
    if (waitFor("release")) say(kSuccess);
  } else if (mode == "inp") {
    if (!exists("INP")) {
      say(" ABNORMAL END\n");
      return 0;
    }
    std::ofstream("fort.3", std::ios::binary) << ">INPUT DATA FROM PROGRAM TAVINP\n OPTIONS :\n<   \n";
  } else if (mode == "solve") {
    solve();
  } else {
    say(" unknown stand-in mode\n ABNORMAL END\n");
  }
  return 0;
}

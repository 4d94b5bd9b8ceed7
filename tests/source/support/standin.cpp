// A stand-in for the programs of a run chain, for the tests of the chain. The tests link it under
// several names; the environment variable STANDIN_<NAME> (NAME: its own file name in upper case)
// selects what it does. It works in its current folder, as the real programs do.
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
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

// The restart block at time t, rewritten whole as after an integrator step.
void restart(double t) {
  if (std::FILE* f = std::fopen("fort.29.new", "w")) {
    block(f, t, 0);
    std::fclose(f);
    std::rename("fort.29.new", "fort.29");
  }
}

// A solver's work: two outputs of two grid points, with a profile block stored at each.
void solve() {
  if (exists("fort.3")) std::ofstream("solver-saw.fort3", std::ios::binary) << slurp("fort.3");
  if (exists("fort.30")) std::ofstream("solver-saw.fort30", std::ios::binary) << slurp("fort.30");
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

// A hydrogen/air flat flame as the solver would report it: the result table with the columns of a
// free flame (coordinate, pressure, mass flux, temperature, mixture properties, mass and mole
// fractions, element fractions) at ten outputs of 61 grid points, a profile block appended to the
// run file and the restart block "fort.29" at each output, a listing line per output; the outputs
// come 150 ms apart, so a reader sees the table grow. Paced, it stops after the first output, with
// the restart block of a step at 1.7E-03 s, until the file "release" appears (it says "ready" by a
// file of that name), so a test sees the run between two outputs.
void flame(bool paced) {
  static const char* const species[] = {"H2", "O2", "H2O", "H", "O", "OH", "HO2", "H2O2", "AR", "N2"};
  static const double molar[] = {2.016e-3, 31.999e-3, 18.015e-3, 1.008e-3, 15.999e-3,
                                 17.007e-3, 33.007e-3, 34.015e-3, 39.948e-3, 28.013e-3};
  const int ns = 10, points = 61, outputs = 10;
  if (exists("fort.3")) std::ofstream("solver-saw.fort3", std::ios::binary) << slurp("fort.3");
  std::FILE* table = std::fopen("fort.87", "w");
  if (!table) {
    say("ABNORMAL END\n");
    return;
  }
  const auto cell = [table](const std::string& name) {
    std::fprintf(table, "  %12s   ", name.c_str());
  };
  cell("Time (s)");
  for (const char* n : {"r(m)", "p(Pa)", "rho*v", "T(K)", "rho (kg/m3)", "H (J/kg)", "M (kg/mol)"}) cell(n);
  for (const char* n : species) cell(std::string("w_") + n);
  for (const char* n : species) cell(std::string("x_") + n);
  for (const char* n : {"H", "O", "AR", "N"}) cell(std::string("z_") + n);
  std::fputs("\n", table);
  std::fflush(table);
  // Unburnt (stoichiometric H2/air) and burnt mass fractions.
  const double unburnt[] = {0.0285, 0.2264, 0, 0, 0, 0, 0, 0, 0, 0.7451};
  const double burnt[] = {0.0012, 0.0074, 0.2408, 0.0001, 0.0004, 0.0051, 0, 0, 0, 0.7451};
  for (int s = 0; s < outputs; ++s) {
    const double t = 1.0e-3 * (s + 1);
    const double front = 0.014 - 0.0009 * s;  // the front runs into the fresh gas on the left
    std::FILE* run = std::fopen("fort.3", "a");
    if (run) std::fprintf(run, ">DATA%75s\n> TIME (S) %10.3E    %25.18E\n", "", t, t);
    for (int i = 0; i < points; ++i) {
      const double r = 0.02 * i / (points - 1);
      const double b = 0.5 * (1.0 + std::tanh((r - front) / 0.0006));
      const double radical = std::exp(-std::pow((r - front - 0.0004) / 0.0007, 2));
      const double temp = 298.0 + (2386.6 - 298.0) * b;
      double w[10], x[10], sum = 0.0;
      for (int k = 0; k < ns; ++k) {
        w[k] = unburnt[k] + (burnt[k] - unburnt[k]) * b;
        if (k == 3) w[k] += 4.0e-4 * radical;
        if (k == 5) w[k] += 6.0e-3 * radical;
        if (k == 6) w[k] += 3.0e-4 * std::exp(-std::pow((r - front + 0.0006) / 0.0005, 2));
        sum += w[k] / molar[k];
      }
      const double m = 1.0 / sum;
      for (int k = 0; k < ns; ++k) x[k] = w[k] / molar[k] * m;
      const double rho = 1.0e5 * m / (8.314 * temp);
      std::fprintf(table, " %16.9E %16.9E %16.9E %16.9E %16.9E %16.9E %16.9E %16.9E", t, r, 1.0e5, 0.58,
                   temp, rho, -1.0e3 * b, m);
      for (double v : w) std::fprintf(table, " %16.9E", v);
      for (double v : x) std::fprintf(table, " %16.9E", v);
      const double zh = w[0] + w[2] * 2.016 / 18.015 + w[3] + w[5] * 1.008 / 17.007;
      std::fprintf(table, " %16.9E %16.9E %16.9E %16.9E\n", zh, 1.0 - zh - w[9], 0.0, w[9]);
      if (run) std::fprintf(run, " %12.5E %12.5E\n", r, temp);
    }
    std::fflush(table);
    if (run) {
      std::fprintf(run, "<%75s\n", "");
      std::fclose(run);
    }
    std::printf(" OUTPUT %2d AT TIME (S) %10.3E  MAX. TEMPERATURE (K) %8.1f\n", s + 1, t, 2386.6);
    std::fflush(stdout);
    restart(t);
    if (paced && s == 0) {
      // An integrator step on the way to the next output.
      restart(1.7e-3);
      touch("ready");
      if (!waitFor("release")) break;
    }
    pause(150);
  }
  std::fclose(table);
  say(kSuccess);
}

// A steady run's phases after its end time (1.0E-02 s, the "runfile" preprocessor's), each held
// until the test lets it go on: the outputs to the end time, then the grid error estimate
// (integrating beyond the end time, a step at 1.5E-02 s; "estimate", held until "go-estimate"),
// the first round of an asked accuracy (its first step at 1.2E-02 s, "round", held until
// "go-round"; a step at 1.6E-02 s of a round to 2.0E-02 s, "round-half", held until "go-half"),
// its estimate ("estimate-2", held until "go-estimate-2") and the grid error of the result
// ("ending", held until "go-end").
void phases() {
  std::FILE* table = std::fopen("fort.87", "w");
  if (!table) {
    say("ABNORMAL END\n");
    return;
  }
  std::fprintf(table, "%-17s%-17s%-17s\n", "     Time (s)", "      r(m)", "      T(K)");
  for (int s = 0; s < 2; ++s) {
    const double t = 5e-3 * (s + 1);
    row(table, t, 0.0, 300.0 + s);
    row(table, t, 1.0e-2, 1500.0 + s);
    std::fflush(table);
    std::printf(" OUTPUT %2d AT TIME (S) %10.3E\n", s + 1, t);
    restart(t);
  }
  std::fclose(table);
  const auto hold = [](const char* mark, const char* go) {
    std::fflush(stdout);
    touch(mark);
    return waitFor(go);
  };
  say(" ESTIMATE OF THE GRID ERROR: THE FLAME INTEGRATED ON AND SETTLED AGAIN ON ANOTHER GRID OF ITS FAMILY\n");
  restart(1.5e-2);
  if (!hold("estimate", "go-estimate")) return;
  say("0 ASKED GRID ERROR 1.00E-03, ROUND  1:    61 POINTS, LARGEST ESTIMATED RELATIVE ERROR AND DRIFT 4.00E-03\n");
  say("  NEXT ROUND ON   120 POINTS, UP TO TIME 2.00000E-02 S\n");
  restart(1.2e-2);
  if (!hold("round", "go-round")) return;
  restart(1.6e-2);
  if (!hold("round-half", "go-half")) return;
  say(" ESTIMATE OF THE GRID ERROR: THE FLAME INTEGRATED ON AND SETTLED AGAIN ON ANOTHER GRID OF ITS FAMILY\n");
  if (!hold("estimate-2", "go-estimate-2")) return;
  say("0 ASKED GRID ERROR 1.00E-03, ROUND  2:   120 POINTS, LARGEST ESTIMATED RELATIVE ERROR AND DRIFT 8.00E-04\n");
  say("0 GRID ERROR OF THE STEADY RESULT: THE FLAME SETTLED AGAIN WITH EVERY INTERVAL HALVED (  239 POINTS),\n");
  if (!hold("ending", "go-end")) return;
  say(kSuccess);
}

// Many outputs at once, as an ignition writes them: `outputs` of two points each to `end`, with a
// listing line each and the restart block after every hundred, as fast as they can be written.
// Cut short, the run takes one more step (to 1.4 times `end`) and ends abnormally.
void burst(int outputs, double end, bool cut) {
  std::FILE* table = std::fopen("fort.87", "w");
  if (!table) {
    say("ABNORMAL END\n");
    return;
  }
  std::fprintf(table, "%-17s%-17s%-17s\n", "     Time (s)", "      r(m)", "      T(K)");
  for (int s = 0; s < outputs; ++s) {
    const double t = end * (s + 1) / outputs;
    row(table, t, 0.0, 1000.0 + s);
    row(table, t, 1.0e-2, 2000.0 + s);
    std::printf(" OUTPUT %5d AT TIME (S) %10.3E\n", s + 1, t);
    if ((s + 1) % 100 == 0) {
      std::fflush(table);
      restart(t);
    }
  }
  std::fclose(table);
  if (cut) {
    restart(1.4 * end);
    say(" ****************  ABNORMAL END  ****************\n");
    return;
  }
  restart(end);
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
  } else if (mode == "killed") {
    // A listing cut off by SIGKILL in mid-line, as a kill -9 from outside leaves it.
    for (int i = 1; i <= 40; ++i) std::printf(" STEP %3d  T = %10.3E\n", i, 1.0e-4 * i);
    say(" STEP  41  T =");
    raise(SIGKILL);
  } else if (mode == "ignoreterm") {
    signal(SIGTERM, SIG_IGN);
    // The line goes out before the file tells the test that it may stop the program.
    say(" waiting\n");
    touch("ready");
    waitFor("never");
  } else if (mode == "wait") {
    say(" waiting\n");
    touch("ready");
    if (waitFor("release")) say(kSuccess);
  } else if (mode == "inp") {
    if (!exists("INP")) {
      say(" ABNORMAL END\n");
      return 0;
    }
    std::ofstream("fort.3", std::ios::binary) << ">INPUT DATA FROM PROGRAM TAVINP\n OPTIONS :\n<   \n";
  } else if (mode == "inp-full") {
    // A preprocessor whose run file lies on a full device: every write to it fails.
    std::remove("fort.3");
    if (symlink("/dev/full", "fort.3") != 0) say(" ABNORMAL END\n");
  } else if (mode == "runfile") {
    // A preprocessor's run file with its times record: the end time 1.0E-02 s.
    std::ofstream("fort.3", std::ios::binary)
        << ">INPUT DATA FROM PROGRAM TAVINP\n OPTIONS :\n"
        << "T0,TEND,NTSTEPS, NMAX   0.0000E+00  1.0000E-02  1.0000E+01  1.0000E+00 \n<   \n";
  } else if (mode == "longfail") {
    // A long listing whose last lines give the reason of the failure.
    for (int i = 1; i <= 300; ++i) std::printf(" INPUT LINE %3d READ\n", i);
    say(" ERROR: THE NUMBER OF GRID POINTS NG MUST BE AT LEAST 3\n");
    say(" ****************  ABNORMAL END  ****************\n");
  } else if (mode == "solve") {
    solve();
  } else if (mode == "steady") {
    // A steady run: its results and their grid error.
    std::ofstream("fort.88", std::ios::binary) << "GRID ERROR OF THE STEADY RESULT\n"
                                                  "run       free-flame\n"
                                                  "points    2\n"
                                                  "estimate  no\n"
                                                  "reason    too few points\n";
    solve();
  } else if (mode == "flame") {
    flame(false);
  } else if (mode == "flame-paced") {
    flame(true);
  } else if (mode == "phases") {
    phases();
  } else if (mode == "burst") {
    burst(4000, 1.0e-2, false);
  } else if (mode == "burst-short") {
    burst(4000, 5.0e-3, true);
  } else {
    say(" unknown stand-in mode\n ABNORMAL END\n");
  }
  return 0;
}

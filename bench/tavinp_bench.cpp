// Wall time of the preprocessor on the hydrogen/air example and on a synthetic mechanism of
// 100 species and 1000 reactions, run in-process in scratch folders.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "recio/recio.hpp"
#include "tavinp.hpp"

namespace fs = std::filesystem;

namespace {

// Fills two folders under a new temporary directory, one with copied example inputs and one with
// generated ones, then runs the preprocessor once in each and prints its time, its status and two
// lines found in fort.3. INP, MEC, MOLNEW and THERMO must all be written before a run, which works
// in the folder as current directory. The generated cards are built from fixed-width fields, so
// the padding helper also cuts text that is too long.
std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

std::string printf_string(const char* fmt, double a, double b, double c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}

// The temporary stream closes at the end of the statement, so the text is on file before the
// preprocessor opens it.
void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string name(int k) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "S%d", k);
  return buf;
}

// Species S1..S100 are chains of k hydrogen atoms; every card S_a + S_b = S_c + S_d keeps a + b = c + d.
void synthetic(const fs::path& dir, int nspec, int nreac) {
  const double h2_high[7] = {3.33727920e+00, -4.94024731e-05, 4.99456778e-07, -1.79566394e-10,
                             2.00255376e-14, -9.50158922e+02, -3.20502331e+00};
  const double h2_low[7] = {2.34433112e+00, 7.98052075e-03, -1.94781510e-05, 2.01572094e-08,
                            -7.37611761e-12, -9.17935173e+02, 6.83010238e-01};
  std::ostringstream thermo, molnew, inp, mec;
  for (int k = 1; k <= nspec; ++k) {
    char elem[32];
    // The card is 80 columns wide: 24 for the name part, 21 here and 35 for the temperatures and
    // the card number.
    std::snprintf(elem, sizeof elem, "H %3d    0    0    0G", k);
    thermo << pad(pad(name(k), 18) + "SYNTH ", 24) << elem << "   200.000  3500.000 1000.00      1\n";
    // The coefficients are those of a two-atom molecule, so k atoms take k/2 of them: S2 has
    // factor 1, S4 has 2.
    const double f = 0.5 * k;
    double c[14];
    for (int i = 0; i < 7; ++i) {
      c[i] = f * h2_high[i];
      c[7 + i] = f * h2_low[i];
    }
    // Both temperature ranges get the same shift, so it opens no gap between them where they meet.
    c[5] += 50.0 * k;  // enthalpies that differ from a plain multiple
    c[12] += 50.0 * k;
    char line[128];
    std::snprintf(line, sizeof line, "%15.8E%15.8E%15.8E%15.8E%15.8E    2\n", c[0], c[1], c[2], c[3], c[4]);
    thermo << line;
    std::snprintf(line, sizeof line, "%15.8E%15.8E%15.8E%15.8E%15.8E    3\n", c[5], c[6], c[7], c[8], c[9]);
    thermo << line;
    std::snprintf(line, sizeof line, "%15.8E%15.8E%15.8E%15.8E                   4\n", c[10], c[11], c[12], c[13]);
    thermo << line;
    std::snprintf(line, sizeof line, "%-8s 1%10.3f%10.3f%10.3f%10.3f%10.3f%10.3f\n", name(k).c_str(), 1.008 * k,
                  40.0 + k, 2.9 + 0.02 * k, 0.0, 0.0, 1.0);
    molnew << line;
  }
  thermo << " END\n";
  molnew << "End\n";

  inp << "OPTIONS\nImpuls -1 \nEND\nGAS PHASE SPECIES\n";
  // Seven names go on a line; 100 species give 14 full lines and one of two. The test on nspec
  // ends the last line.
  for (int k = 1; k <= nspec; ++k) inp << pad(name(k), 9) << (k % 7 == 0 || k == nspec ? "\n" : "");
  // The boundaries name S2 and S4, so nspec must be at least 4.
  inp << "END\nLeft boundary\n" << pad("P", 9) << "       1.0\n" << pad("T", 9) << "     300.0\n"
      << pad("S2", 9) << "       1.0\nEND\nRight boundary\n" << pad("P", 9) << "       1.0\n" << pad("T", 9)
      << "    1000.0\n" << pad("S2", 9) << "       0.5\n" << pad("S4", 9) << "       0.5\nEND\n"
      << "Conditions\nGE           0.\nNG          61.\nRI           0.\nRO       2.0E-2\nTE       1.0E-2\n"
      << "NT          10.\nEND\n";

  std::mt19937 rng(11);
  std::uniform_int_distribution<int> pick(1, nspec);
  mec << "MECHANISM\n";
  // Only accepted reactions advance r, so rejected draws do not reduce the number written.
  for (int r = 0; r < nreac;) {
    const int a = pick(rng), b = pick(rng), c = pick(rng);
    // The fourth species follows from the atom balance: 3 + 5 with c = 6 gives d = 2, while c = 8
    // gives 0 and is drawn again. Ruling out c equal to a or b also rules out d equal to either,
    // so no reaction merely restates its reactants.
    const int d = a + b - c;
    if (d < 1 || d > nspec || c == a || c == b) continue;
    mec << pad(name(a), 8) << '+' << pad(name(b), 8) << '=' << pad(name(c), 8) << '+' << pad(name(d), 8) << ' '
        << pad("", 8) << ' ' << printf_string("%10.3E%7.1f%10.1f", 1.0e12 * (1 + r % 7), 0.5 * (r % 3), 10.0 * (r % 50))
        << "\n";
    ++r;
  }
  mec << "END\nCOLL\nEND\n";
  write(dir / "THERMO", thermo.str());
  write(dir / "MOLNEW", molnew.str());
  write(dir / "INP", inp.str());
  write(dir / "MEC", mec.str());
}

// Runs the preprocessor in dir; returns the seconds and the status.
double run(const fs::path& dir, int& ok) {
  // The current directory belongs to the whole process, so it is saved here and put back after the
  // run.
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  // Unit 6 is opened after the change of directory, so the listing lands in dir, and outside the
  // timed span. Closing it frees the unit for the next run.
  recio::open(6, "listing.txt");
  const auto t0 = std::chrono::steady_clock::now();
  ok = tavinp::tavinp();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  recio::close(6);
  fs::current_path(old);
  return s;
}

// Gives an empty string when the file cannot be opened or no line matches, so the report still
// prints after a failed run.
std::string first_line_with(const fs::path& file, const std::string& text) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (line.find(text) != std::string::npos) return line;
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  std::string tmpl = (fs::temp_directory_path() / "tavinpbench.XXXXXX").string();
  // mkdtemp replaces the X's in place, which is why the template is a modifiable string.
  const fs::path work = mkdtemp(tmpl.data());
  const fs::path example = argc > 1 ? fs::path(argv[1]) : fs::path(RF_SOURCE_DIR) / "examples" / "h2-air-flame";

  const fs::path ex = work / "example";
  fs::create_directories(ex);
  for (const char* f : {"INP", "MEC", "MOLNEW", "THERMO"}) fs::copy_file(example / f, ex / f);
  const fs::path syn = work / "synthetic";
  fs::create_directories(syn);
  synthetic(syn, 100, 1000);

  std::printf("tavinp wall time (listing and run files in %s)\n", work.c_str());
  for (const auto& [label, dir] : {std::pair{"hydrogen/air example", ex}, std::pair{"synthetic", syn}}) {
    int ok = 0;
    const double s = run(dir, ok);
    std::printf("  %-22s %8.3f s  %s | %s | %s\n", label, s, ok ? "normal end" : "ABNORMAL END",
                first_line_with(dir / "fort.3", "SPECIES").c_str(),
                first_line_with(dir / "fort.3", "ELEMENTARY REACTIONS").c_str());
  }
  return 0;
}

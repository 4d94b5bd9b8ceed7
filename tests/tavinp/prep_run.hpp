// A whole preprocessor run on a small inert case, for the tests of the later record groups.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recio/recio.hpp"
#include "tavinp.hpp"
#include "testdir.hpp"

namespace preptest {

using testsupport::lines_of;

inline std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

inline std::string right(std::string s, std::size_t n) {
  if (s.size() < n) s.insert(0, n - s.size(), ' ');
  return s;
}

inline const std::string kAbnormal =
    "      *******************************ABNORMAL END*******************************\n"
    "      *******************************ABNORMAL END*******************************\n"
    "      *******************************ABNORMAL END*******************************\n";

// Oxygen, nitrogen and argon without reactions; `options` goes onto the option card after
// "Energy  1 " of a Navier-Stokes flow (the internal energy needs its momentum equation), or alone
// when they name the flow; `extra` after the conditions block.
inline std::string inert_inp(const std::string& options, const std::string& extra = "") {
  auto entry = [](const std::string& n, const std::string& v) { return pad(n, 8) + ' ' + right(v, 10) + '\n'; };
  auto cond = [](const std::string& k, const std::string& v) { return pad(k, 4) + ' ' + right(v, 10) + '\n'; };
  const bool flow = options.find("Impuls") != std::string::npos;
  return "OPTIONS\n" + std::string(flow ? "" : "Impuls  2 Energy  1 ") + options +
         "\nEND\n"
         "GAS PHASE SPECIES\n" +
         pad("O2", 9) + pad("N2", 9) + pad("AR", 9) +
         "\nEND\n"
         "Left boundary\n" +
         entry("P", "1.0") + entry("T", "300.0") + entry("O2", "0.21") + entry("N2", "0.79") +
         "END\n"
         "Right boundary\n" +
         entry("P", "1.0") + entry("T", "300.0") + entry("N2", "1.0") +
         "END\n"
         "COND\n" +
         cond("GE", "0.") + cond("NG", "11.") + cond("RI", "0.") + cond("RO", "1.0E-2") + cond("TE", "1.0E-3") +
         cond("NT", "5.") + "END\n" + extra;
}

class PrepRun : public testsupport::InTempDir {
 public:
  // Writes the input files, runs the preprocessor in-process and collects its output.
  void run() {
    testsupport::spit("INP", inp);
    testsupport::spit("MEC", mec);
    testsupport::spit("THERMO", thermo);
    testsupport::spit("MOLNEW", molnew);
    recio::open(6, "listing.txt");
    result = tavinp::tavinp();
    recio::close(6);
    listing = testsupport::trimmed(testsupport::slurp("listing.txt"));
    runfile = testsupport::slurp("fort.3");
    lines = lines_of(runfile);
  }
  // Index of the first line equal to `l`, or the number of lines.
  std::size_t find_line(const std::string& l) const {
    std::size_t i = 0;
    while (i < lines.size() && lines[i] != l) ++i;
    return i;
  }

  std::string inp;
  std::string mec = "MECHANISM\nEND\nCOLL\nEND\n";
  std::string thermo = testsupport::slurp(RF_DATA_DIR "/THERMO");
  std::string molnew = testsupport::slurp(RF_DATA_DIR "/MOLNEW");
  int result = -1;
  std::string listing, runfile;
  std::vector<std::string> lines;
};

}  // namespace preptest

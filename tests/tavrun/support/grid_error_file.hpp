// The grid error a steady run states: "fort.88" read into its keys and quantities, the listing's
// table of the estimate, and a folder made from an example with some words of its keyword file
// replaced, run through both programs.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testdir.hpp"

namespace gridfile {

namespace fs = std::filesystem;

inline const fs::path kExamples = fs::path(RF_DATA_DIR).parent_path();
inline const std::string kTavinp = std::string(RF_BIN_DIR) + "/tavinp/tavinp";
inline const std::string kTavrun = std::string(RF_BIN_DIR) + "/tavrun/tavrun";

// "fort.88": its keyed lines, and per quantity value, error, extrapolated, relative error, order
// and drift (the value and the drift alone where there is no reliable estimate).
struct GridErrorFile {
  std::map<std::string, std::string> keys;
  std::map<std::string, std::vector<double>> quantities;
  std::vector<std::string> order;  // the keys in the order of the file
};

inline GridErrorFile read_grid_error(const fs::path& p) {
  GridErrorFile f;
  std::istringstream in(testsupport::slurp(p));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "quantity") {
      std::string name, unit;
      words >> name >> unit;
      std::vector<double> v;
      for (std::string w; words >> w;) v.push_back(w == "-" ? std::nan("") : std::stod(w));
      f.quantities[name] = v;
      f.order.push_back("quantity " + name);
    } else {
      std::string rest;
      std::getline(words >> std::ws, rest);
      f.keys[key] = rest;
      f.order.push_back(key);
    }
  }
  return f;
}

// A result's line of the listing's table: value, error, extrapolated, relative, the other grid's
// value and the order.
struct ListedResult {
  double value = 0.0, error = 0.0, limit = 0.0, relative = 0.0, other = 0.0, order = 0.0;
};

inline std::map<std::string, ListedResult> listed_results(const std::string& listing) {
  std::map<std::string, ListedResult> r;
  const std::size_t at = listing.rfind("GRID ERROR OF THE STEADY RESULT");
  if (at == std::string::npos) return r;
  const std::string table = listing.substr(at);
  const std::string num = R"(\s*(-?\d\.\d+E[-+]\d\d))";
  const std::regex row("\n  (\\S+) +\\S+" + num + num + num + num + num + R"(\s+(\d+\.\d+))");
  for (auto it = std::sregex_iterator(table.begin(), table.end(), row); it != std::sregex_iterator(); ++it) {
    const auto& m = *it;
    r[m[1]] = {std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), std::stod(m[5]), std::stod(m[6]), std::stod(m[7])};
  }
  return r;
}

// How often a text occurs in another.
inline int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A working folder made from an example: its data, its keyword file with the given replacements
// (regular expressions) and the conditions NG and TE where given, through tavinp.
class ExampleFolder : public testsupport::InTempDir {
 protected:
  void prepare(const char* example, const std::string& points, const std::string& end,
               const std::vector<std::pair<std::string, std::string>>& edits = {}) {
    for (const auto& e : fs::directory_iterator(dir())) fs::remove_all(e.path());
    for (const char* f : {"MEC", "MOLNEW", "THERMO"}) fs::copy_file(kExamples / example / f, dir() / f);
    std::string inp = testsupport::slurp(kExamples / example / "INP");
    for (const auto& [pattern, text] : edits) inp = std::regex_replace(inp, std::regex(pattern), text);
    if (!points.empty())
      inp = std::regex_replace(inp, std::regex("\nNG +[^\n]*"), "\nNG" + std::string(13 - points.size(), ' ') + points);
    if (!end.empty())
      inp = std::regex_replace(inp, std::regex("\nTE +[^\n]*"), "\nTE" + std::string(13 - end.size(), ' ') + end);
    testsupport::spit(dir() / "INP", inp);
    ASSERT_EQ(std::system((kTavinp + " > tavinp.out").c_str()), 0);
  }
  // The solver run in the folder: its exit status; its listing in `listing`.
  int run(std::string& listing, const char* out = "tavrun.out") {
    const int rc = std::system((kTavrun + " > " + out).c_str());
    listing = testsupport::slurp(dir() / out);
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
};

}  // namespace gridfile

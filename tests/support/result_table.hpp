// The result table "fort.87" read back in tests: the column names of its heading and its rows of
// numbers, cells of 17 characters; rows with fewer than two cells are skipped.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testdir.hpp"

namespace testsupport {

using TableRows = std::vector<std::vector<double>>;

struct ResultTable {
  std::vector<std::string> names;
  TableRows rows;

  // The column of `name`; a test failure and 0 when there is none.
  std::size_t column(const std::string& name) const {
    for (std::size_t k = 0; k < names.size(); ++k)
      if (names[k] == name) return k;
    ADD_FAILURE() << "no column " << name;
    return 0;
  }

  // The rows split into output steps: a new step starts where the coordinate (second cell) drops.
  std::vector<TableRows> steps() const {
    std::vector<TableRows> out;
    double last = 0.0;
    for (const auto& v : rows) {
      if (out.empty() || v[1] < last) out.emplace_back();
      last = v[1];
      out.back().push_back(v);
    }
    return out;
  }
};

inline ResultTable read_result_table(const std::filesystem::path& p) {
  ResultTable t;
  std::istringstream in(slurp(p));
  std::string line;
  std::getline(in, line);
  for (std::size_t k = 0; k < line.size(); k += 17) {
    std::string c = line.substr(k, 17);
    c.erase(0, c.find_first_not_of(' '));
    c.erase(c.find_last_not_of(' ') + 1);
    t.names.push_back(c);
  }
  while (std::getline(in, line)) {
    std::vector<double> v;
    for (std::size_t k = 0; k + 17 <= line.size(); k += 17) v.push_back(std::strtod(line.substr(k, 17).c_str(), nullptr));
    if (v.size() >= 2) t.rows.push_back(v);
  }
  return t;
}

}  // namespace testsupport

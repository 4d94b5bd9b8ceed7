// The character panel shared by the chart routines: 21 lines of 51 columns.
#pragma once

#include <array>
#include <cmath>
#include <string>

#include "recio/recio.hpp"

namespace pub::chart {

inline constexpr int kLines = 21;    // nly
inline constexpr int kColumns = 51;  // nlx

// INT(v) + 1 as a panel index, or 0 when v is not finite or the index lies outside 1..limit.
inline int cell(double v, int limit) {
  if (!std::isfinite(v) || v <= -1.0 || v >= static_cast<double>(limit)) return 0;
  return static_cast<int>(std::trunc(v)) + 1;
}

struct Panel {
  std::array<std::string, kLines> line;
  Panel() { line.fill(std::string(kColumns, ' ')); }
  // Marks point (x, y) with c; the ranges map x onto the columns and y onto the lines.
  void mark(double x, double y, double xmin, double xmax, double ymin, double ymax, char c) {
    const int l = cell((ymax - y) * (kLines - 1) / (ymax - ymin) + 0.5, kLines);
    const int k = cell((x - xmin) * (kColumns - 1) / (xmax - xmin) + 0.5, kColumns);
    if (l > 0 && k > 0) line[static_cast<std::size_t>(l - 1)][static_cast<std::size_t>(k - 1)] = c;
  }
  // Line l (1-based) as 51 one-character items.
  void add_line(recio::OutList& v, int l) const {
    const std::string& s = line[static_cast<std::size_t>(l - 1)];
    for (std::size_t j = 0; j < s.size(); ++j) v.add(std::string_view(s).substr(j, 1));
  }
};

// Lines 1, 6, 11, 16 and 21 carry a y label.
inline bool labelled(int l) { return (l - 1) % 5 == 0; }

}  // namespace pub::chart

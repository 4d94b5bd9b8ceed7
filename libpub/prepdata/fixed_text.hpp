// Fixed-length text fields of the input files: names and cards are blank-padded.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace pub {

// The first n characters of s, filled with blanks to n.
inline std::string padded(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, std::min(n, s.size())));
  r.resize(n, ' ');
  return r;
}

// True when s holds only blanks (or nothing).
inline bool is_blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace pub

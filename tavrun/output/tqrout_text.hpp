// Texts of the output routines: names as eight-character variables and the justification of
// texts handed to an Aw field as a text shorter than w is shown.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrun::outtext {

// The text as a CHARACTER*8 variable: cut to or blank-padded to 8 characters.
inline std::string name8(std::string_view s) {
  std::string n(s.substr(0, 8));
  n.resize(8, ' ');
  return n;
}

// The text right-justified in w columns; a longer text stays whole (Aw keeps its first w).
inline std::string rjust(std::string_view s, std::size_t w) {
  if (s.size() >= w) return std::string(s);
  return std::string(w - s.size(), ' ') + std::string(s);
}

// The text with its leading blanks moved to its end (same length).
inline std::string adjustl(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return std::string(s);
  return std::string(s.substr(b)) + std::string(b, ' ');
}

// The text without trailing blanks.
inline std::string rtrim(std::string_view s) {
  const std::size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

}  // namespace tavrun::outtext

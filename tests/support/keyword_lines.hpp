// Lines of a keyword file "INP" as the preprocessor reads them, sound ones and ones it refuses, for
// the tests of the preprocessor's reading and of the front end's, which must read them alike.
#pragma once

#include <string>
#include <vector>

#include "prepdata/keyword_line.hpp"

namespace testsupport {

struct KeywordLineCase {
  const char* what;
  pub::KeywordLine kind;
  std::string line;
  int first = 0, last = 0;  // the columns of the fault (1-based); 0: a sound line
  std::string fault = {};   // the beginning of the fault's text (none for a sound line)
};

inline std::vector<KeywordLineCase> keyword_line_cases() {
  using K = pub::KeywordLine;
  const std::string name(pub::kNameFault), nameless(pub::kNamelessFault), tab(pub::kTabFault);
  const std::string outside = "Characters outside the value's field";
  return {
      // Option cards: seven fields of a name in 6 columns and a value in 3.
      {"option cards", K::kOptions, "Impuls -1 Profil  1 Fix    -1 Mech.A  2 FLA2D  1 "},
      {"option cards as the front end writes them", K::kOptions, "IMPULS -1/PCON    1/T_IN    1/"},
      {"sign apart from an option's name", K::kOptions, "Fix  -1", 6, 6, name},
      {"sign glued to an option's name", K::kOptions, "Energy  1 Impul-1", 16, 16, name},
      {"digit in an option's name", K::kOptions, "Sourc6", 6, 6, name},
      {"point where the option's name has none", K::kOptions, "PCon.  1", 5, 5, name},
      {"value without an option's name", K::kOptions, "Energy  1        1", 18, 18, nameless},
      {"tab in an option card", K::kOptions, "Energy\t1", 7, 7, tab},
      {"option value beyond its field", K::kOptions, "Energy  1 Convec 1 0", 20, 20, outside},
      // Entries of a boundary block: a name in 8 columns (a keyword in 4), a value in columns 10-19.
      {"boundary entry as the front end writes it", K::kBoundary, "T       :     300.0"},
      {"species with digits in its name", K::kBoundary, "H2O2           0.5"},
      {"keyword with a digit of its own", K::kBoundary, "H(T0         1.0E+5"},
      {"digit after a boundary keyword", K::kBoundary, "T   5        300.0", 5, 5, name},
      {"number after a species name", K::kBoundary, "O2  0.21      0.21", 5, 8, name},
      {"tab in a boundary entry", K::kBoundary, "T\t300.0", 2, 2, tab},
      // Condition lines: a keyword in 4 columns, a value in columns 6-15.
      {"condition as the front end writes it", K::kConditions, "TE  =  1.00E-02 "},
      {"digit in a condition's keyword", K::kConditions, "NG 5      100.", 4, 4, name},
      {"condition value beyond its field", K::kConditions, "TE        1.00E-02", 16, 18, outside},
      // Surface condition lines: a keyword in 8 columns, a value in columns 10-20.
      {"surface condition", K::kSurface, "TW        7.0000E+02"},
      {"number in a surface condition's keyword", K::kSurface, "CWIR  1.E30", 7, 8, name},
      {"tab in a surface condition", K::kSurface, "SITE\t2.7E-5", 5, 5, tab},
  };
}

}  // namespace testsupport

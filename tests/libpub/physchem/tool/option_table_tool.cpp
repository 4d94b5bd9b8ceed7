// Prints the option table of the code as docs/run-file.md writes it, for scripts/options-check.sh:
// one line per word, "word<TAB>name<TAB>values", the name without its trailing blanks and the
// values in the notation of the table ("0 to 3", "-5 or more", "0 to 1, or 9", "0").
#include <cstdio>
#include <string>

#include "physchem/runfile.hpp"

namespace {

std::string values(const pub::OptionValues& v) {
  if (v.kind != pub::OptionValues::Kind::kValues) return "0";
  std::string s = std::to_string(v.lo);
  if (v.above_is_hi) {
    s += " or more";
  } else if (v.hi != v.lo) {
    s += " to " + std::to_string(v.hi);
  }
  if (v.also != 0) s += ", or " + std::to_string(v.also);
  return s;
}

}  // namespace

int main() {
  for (const pub::OptionValues& v : pub::option_values()) {
    std::string name = v.name;
    name.erase(name.find_last_not_of(' ') + 1);
    std::printf("%d\t%s\t%s\n", v.word, name.c_str(), values(v).c_str());
  }
  return 0;
}

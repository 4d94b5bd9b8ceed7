// Checks of the values read from the input files: what the preprocessor cannot process is refused
// with a message that names the value and the record it stands in.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "recio/recio.hpp"

namespace pub {

// Prints the refusal of a value: "ERROR - <what> <value> in record <nrec> of unit <unit> (<file>)",
// then the record itself when one is given.
void badval(int msgfil, int unit, long nrec, std::string_view what, double value, std::string_view record);
void badval(int msgfil, int unit, long nrec, std::string_view what, int value, std::string_view record);

// Prints the refusal of a record: "ERROR - <what> in record <nrec> of unit <unit> (<file>)", then the
// record itself.
void badrec(int msgfil, int unit, long nrec, std::string_view what, std::string_view record);

// True when every real target of the list holds a finite number. Otherwise the refusal of the first
// one that does not (NaN, an infinity, or an exponent beyond the range of a double) is printed for
// the record nrec of `unit` (0: the record last read there) and false is returned.
bool finite_values(int msgfil, int unit, std::string_view record, const recio::InList& targets, long nrec = 0);

// The same for values held in an array.
bool finite_values(int msgfil, int unit, std::string_view record, std::span<const double> values, long nrec = 0);

// True when the record holds each of the `count` values that `fmt` reads whole inside its field
// (recio::field_fault). Otherwise prints "ERROR - <why> in columns <a>-<b> of record <nrec> of unit
// <unit> (<file>)" and the record, and returns false.
bool whole_fields(int msgfil, int unit, std::string_view record, std::string_view fmt, std::size_t count,
                  long nrec = 0);

}  // namespace pub

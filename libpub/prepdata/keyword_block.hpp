// The blocks of the keyword file "INP" and of the mechanism copy as the preprocessor reads them: a
// block found by its heading, and the entry lines of a keyword block up to its end line.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "prepdata/keyword_line.hpp"
#include "recio/recio.hpp"

namespace pub {

// Rewinds `unit` and reads up to the first record whose first `width` columns agree with `head` in
// any letter case; false when no record does. `last`, when given, receives the last record read
// (the heading, or else the last record of the unit).
bool find_heading(int unit, std::string_view head, int width = 4, std::string* last = nullptr);

// The end line of a keyword block (in any letter case): END and a blank in its first four columns,
// or any line whose first three columns read END.
enum class BlockEnd { kEndWord, kEndPrefix };

// Reads the entry lines of a keyword block, from the line after its heading up to its end line
// (`end`). Comment lines ("****") are passed over. Each entry line is checked as a line of
// `kind` (keyword_line_ok), read into `targets` with the kind's format, its reals checked finite
// (finite_values), a number without a decimal point warned of (warn_implied_decimals) and handed
// to `entry` with the line: `entry` takes the values from the targets
// and returns false after a refusal that it has printed. False after the first refusal, its
// message printed (a line that cannot be read: inperr).
bool read_keyword_block(int unit, int msgfil, KeywordLine kind, BlockEnd end, const recio::InList& targets,
                        const std::function<bool(const std::string& record)>& entry);

// The same for entry lines read with `format`, of which only the fields are checked (whole_fields).
bool read_keyword_block(int unit, int msgfil, std::string_view format, BlockEnd end, const recio::InList& targets,
                        const std::function<bool(const std::string& record)>& entry);

}  // namespace pub

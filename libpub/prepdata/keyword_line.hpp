// The lines of the keyword file "INP" that hold named values, as the preprocessor reads them: the
// option cards, the entries of the boundary blocks, the condition lines and the surface condition
// lines. The preprocessor checks and reads them here, and the front end reads a hand-edited keyword
// text back the same way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "recio/recio.hpp"

namespace pub {

enum class KeywordLine { kOptions, kBoundary, kConditions, kSurface };

// The fields of a line of one kind (columns from 0).
struct KeywordLayout {
  std::string_view format;  // the record format the preprocessor reads the line with
  int entry_width;          // columns of an entry; 0: one entry, the whole line
  int entries;              // entries a line
  int name_width;           // the name's columns from the entry's first
  int key_width;            // the columns of the name that select a keyword
  int value_from;           // the value field within the entry
  int value_width;
  int decimals;  // implied decimals of a number without a decimal point; -1: an integer field
};
const KeywordLayout& keyword_layout(KeywordLine kind);

// One entry of a line: its name (blanks at the end removed), its value field (trimmed), what stands
// beyond the value field up to the next entry (trimmed), everything from the value field's first
// column on (trimmed: what was meant), and the entry's first column (from 0).
struct KeywordEntry {
  std::string name;
  std::string value;
  std::string spill;
  std::string text;
  int column = 0;
};
// The entries of a line; blank fillers (no name, no value) are skipped.
std::vector<KeywordEntry> keyword_entries(std::string_view line, KeywordLine kind);

// The faults of keyword_line_fault besides those of recio::field_fault.
inline constexpr std::string_view kTabFault = "Tab character (the columns count characters: write blanks)";
inline constexpr std::string_view kNameFault = "A digit, sign or point that is no part of the name";
inline constexpr std::string_view kNamelessFault = "A value without an option name";

// The first fault of a line that the preprocessor would misread (columns 1-based): a tab (the
// columns are counted in characters); a digit, sign or decimal point in a name's columns that is
// no part of the name (after the name and a blank, or beyond the columns that select a keyword
// where the keyword's own name has no such character; an option field with a number and no
// name); a character of a number outside the value fields, or a value field of more than one
// number (recio::field_fault). Option fields after the END field are not names.
recio::FieldFault keyword_line_fault(std::string_view line, KeywordLine kind);

// The number of a value field as the preprocessor reads it (blank: 0); false when it cannot.
bool keyword_value(std::string_view field, KeywordLine kind, double* value);

// True when the record of `unit` has no fault (keyword_line_fault). Otherwise prints "ERROR - <why>
// in columns <a>-<b> of record <nrec> of unit <unit> (<file>)" and the record, and returns false.
bool keyword_line_ok(int msgfil, int unit, std::string_view record, KeywordLine kind, long nrec = 0);

// Warns of every number of the record of `unit` that a read of `count` items by `format` takes with
// implied decimals (recio::implied_decimals): "WARNING - <text> in columns <a>-<b> of record <nrec>
// of unit <unit> (<file>) has no decimal point: read as <value> ...", then the record. The value
// stays as read.
void warn_implied_decimals(int msgfil, int unit, std::string_view record, std::string_view format, std::size_t count,
                           long nrec = 0);

// True when the record of `unit` holds no tab (a species list line); otherwise prints the tab's
// fault as keyword_line_ok does and returns false.
bool tab_free_line_ok(int msgfil, int unit, std::string_view record, long nrec = 0);

}  // namespace pub

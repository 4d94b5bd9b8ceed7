// Reading and editing the parts of a keyword text ("INP") that the option tree does not hold:
// the surface species list and the surface species' entries (their start coverages) in the
// boundary blocks; and the entries of the blocks the tree writes, read as the preprocessor reads
// them. Blocks and fields are found as the preprocessor finds them: headings by their first
// characters in either case, fields by the columns of the bytes the keyword file holds (the text
// in the local 8-bit encoding, as a run writes it: a character beyond ASCII takes two or more).
#ifndef KEYWORDTEXT_H
#define KEYWORDTEXT_H

#include <QString>
#include <QStringList>
#include <QVector>

namespace keywordtext {

enum class Side { Left, Right };

// Heading of a boundary block as the front end writes it ("Left boundary", "Right boundary").
QString boundaryTitle(Side side);

// The names of the surface species list: the block of the first line beginning with "SURF" (any
// letter case) up to its "END" line, seven 9-character fields a line with the name in the first
// 8; empty without a list, and when that first line is the surface conditions' heading (the
// preprocessor then reads no species list).
QStringList surfaceSpecies(const QString& text);

// The names of the gas-phase species list ("GAS PHASE SPECIES"), read as the surface species list
// is; empty without one.
QStringList speciesList(const QString& text);

// The lines of the block whose heading line begins as the preprocessor finds `title` (its first
// four characters, all twelve of "SURFACE COND", any letter case), without the heading and the
// "END" line; `found` tells whether there is such a block.
QStringList blockLines(const QString& text, const QString& title, bool* found = nullptr);
// Whether `line` is the heading of the block `title` as the preprocessor finds it.
bool isHeading(const QString& line, const QString& title);

// The name (columns 1-8, blanks at the end removed) and the value text (columns 10-19, trimmed)
// of an entry line of a boundary block.
QString entryName(const QString& line);
QString entryValue(const QString& line);
// An entry line: the name in 8 columns, ":" and the number right-aligned in 10 columns.
QString entryLine(const QString& name, const QString& number);

// The entry lines of the side's boundary block that name one of `names` (compared exactly, as
// the preprocessor compares species names), in block order.
QStringList entriesFor(const QString& text, Side side, const QStringList& names);

// Sets the entry of `name` in the side's boundary block to `number` (an empty number removes
// it); the entry goes before the block's "END" line, and a block that is missing is appended.
// False when nothing had to change.
bool setEntry(QString& text, Side side, const QString& name, const QString& number);

// A real number for a field of `width` columns. The preprocessor reads a number without a
// decimal point with implied decimals, so one is always written; a number too long for the field
// is written with as many digits as the field holds, never cut. Texts that are no number are cut
// to the field.
QString realField(const QString& value, int width);
// The text an option field keeps of a number typed into it: the text as typed where the keyword
// file takes it as it is (a decimal point added at most), otherwise what the file takes of it.
QString typedNumber(const QString& typed, int width);

// The blocks whose entries the option tree writes, and the fields of their lines as the
// preprocessor reads them (columns of bytes from 0; the preprocessor's own reading,
// pub::keyword_layout).
enum class Kind { Options, Boundary, Conditions, Surface };
struct Layout {
  int entryWidth;  // an entry's columns; 0: one entry a line
  int perLine;
  int nameWidth;   // the name from the entry's first column
  int valueFrom;   // the value field within the entry
  int valueWidth;
  int decimals;    // implied decimals of a number without a decimal point; -1: an integer field
};
Layout layoutOf(Kind kind);

// The blocks the option tree writes, with the kind of their lines.
struct OwnedBlock {
  const char* title;
  Kind kind;
};
inline constexpr OwnedBlock kOwnedBlocks[] = {
    {"OPTIONS", Kind::Options},
    {"Left boundary", Kind::Boundary},
    {"Right boundary", Kind::Boundary},
    {"Conditions", Kind::Conditions},
    {"SURFACE COND", Kind::Surface},
};

// One entry of such a block: its name (blanks at the end removed), its value field (trimmed),
// what stands beyond the value field up to the next entry (trimmed), and where the line's entry
// starts (line within the block, column of bytes). A line the preprocessor refuses that holds no
// entry gives one without name and value.
struct Entry {
  QString name;
  QString value;
  QString spill;
  QString text;  // everything from the value field's first column on, trimmed (what was meant)
  int line = 0;
  int column = 0;
  QString fault;  // what the preprocessor refuses in the entry's columns (a tab, a number in the
                  // name's columns, a number outside the value field), with the columns; empty when nothing
};
// The entries of the lines of a block (blockLines), read as the preprocessor reads them
// (pub::keyword_entries, pub::keyword_line_fault); comment lines, blank lines and blank fillers
// are skipped.
QVector<Entry> entriesOf(const QStringList& lines, Kind kind);
// The number of a value field as the preprocessor reads it (blank: 0); false when it cannot.
bool readField(const QString& field, Kind kind, double* value);
// What is wrong with an entry as the preprocessor would read it (what it refuses, a value beyond
// its field, a number it cannot read); empty when nothing.
QString entryProblem(const Entry& entry, Kind kind);
// What the preprocessor takes of a number written without a decimal point ("10" in a field of two
// implied decimals: "read as 0.1"); empty for any other entry.
QString entryWarning(const Entry& entry, Kind kind);

// The value field of an entry of those blocks in a text, and every other line the preprocessor
// refuses (a tab in a species list): its line (from 0), first character (from 0) and characters
// (the field's columns of bytes as characters of the line), what is wrong (empty when nothing)
// and what the preprocessor takes of a number without a decimal point (empty when nothing).
struct FieldMark {
  int line = 0;
  int from = 0;
  int width = 0;
  QString problem;
  QString warning;
};
QVector<FieldMark> fieldMarks(const QString& text);
// The refused lines of the species lists ("GAS PHASE SPECIES", the surface species), which the
// preprocessor reads by columns too: a tab. Each as "<list>: line <n>: why".
QStringList speciesListProblems(const QString& text);

// The bytes of a line of the keyword text as the keyword file holds them, and the character of the
// line at a column of bytes (the line's length beyond its end).
QByteArray bytesOf(const QString& line);
int characterAt(const QString& line, int column);

}  // namespace keywordtext

#endif  // KEYWORDTEXT_H

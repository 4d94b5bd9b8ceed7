// Reading and editing the parts of a keyword text ("INP") that the option tree does not hold:
// the surface species list and the surface species' entries (their start coverages) in the
// boundary blocks. Blocks and fields are found as the preprocessor finds them.
#ifndef KEYWORDTEXT_H
#define KEYWORDTEXT_H

#include <QString>
#include <QStringList>

namespace keywordtext {

enum class Side { Left, Right };

// Heading of a boundary block as the front end writes it ("Left boundary", "Right boundary").
QString boundaryTitle(Side side);

// The names of the surface species list: the block of the first line beginning with "SURF" (any
// letter case) up to its "END" line, seven 9-character fields a line with the name in the first
// 8; empty without a list, and when that first line is the surface conditions' heading (the
// preprocessor then reads no species list).
QStringList surfaceSpecies(const QString& text);

// The lines of the block whose heading line begins with `title` (any letter case), without the
// heading and the "END" line; `found` tells whether there is such a block.
QStringList blockLines(const QString& text, const QString& title, bool* found = nullptr);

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
// is written with fewer digits, never cut. Texts that are no number are cut to the field.
QString realField(const QString& value, int width);

}  // namespace keywordtext

#endif  // KEYWORDTEXT_H

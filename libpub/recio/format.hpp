// Parsed record formats and the engine that writes and reads records by them.
#pragma once

#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "recio/recio.hpp"

namespace recio::detail {

// One edit descriptor or control item of a parsed format.
struct Token {
  enum class Type : unsigned char { Lit, X, Slash, Colon, Scale, I, F, E, D, G, A, Open, Close };
  Type type = Type::Lit;
  int rep = 1;         // repeat count (data items, groups, slashes)
  int w = 0;           // field width; for X the column count
  int d = 0;           // digits after the point; for I the minimum digit count m
  int e = 0;           // exponent digits (0: default); for I: 1 when .m was given
  int k = 0;           // scale factor of a Scale token
  bool has_w = true;   // false for A without a width
  int match = -1;      // index of the matching Open/Close
  std::string text;    // literal text
  // A data edit descriptor with the steps next to it taken along (fuse_steps): the columns of
  // the nX before it, the scale factor of a kP before it, a colon after it.
  int skip = 0;
  bool sets_scale = false;
  bool colon_after = false;
};

struct Format {
  std::vector<Token> toks;
  int revert = 0;        // where a reverted format resumes: the last top-level group, or 0
  bool has_data = false; // holds at least one data edit descriptor
};

// The cached parse of a format text (throws std::invalid_argument when malformed).
const Format& parsed(std::string_view text);

// The format with its groups of literals only written out as literals and literals in a row
// joined (the same records; a reverted format resumes at the literal of its group).
Format join_literals(const Format& f);

// The format with the nX and kP right before a data edit descriptor and a colon right after it
// taken into it (Token::skip, sets_scale, colon_after): the same walk in fewer steps.
Format fuse_steps(const Format& f);

// The one walk through a format, shared by writing and reading: it follows the format for a
// list of n items and hands each step to the visitor v:
//   v.text(s)             a literal (written on output, skipped on input)
//   v.skip(w)             nX
//   v.next_record()       a slash, or the reversion to the last top-level group when the list
//                         outlasts the format; false when there is no next record (end of file)
//   v.item(t, i, scale)   data edit descriptor t for list item i under the scale factor in force;
//                         returns kOk, or the status that ends the walk
// The walk ends with kOk at the first data edit descriptor or colon met after the last item, or
// at the end of the format when no item remains; with kEnd when next_record fails. A list that
// a format cannot take (values without data edit descriptors, a reversion that would take no
// item) is std::invalid_argument.
template <class V>
int walk(const Format& f, std::size_t n, V& v) {
  using T = Token::Type;
  if (n > 0 && !f.has_data) throw std::invalid_argument("format has no data edit descriptor for the values");
  struct Level {
    std::size_t open;
    int left;
  };
  // The open groups: held here for the nesting depths formats have, beyond them on the heap.
  class Stack {
   public:
    void push_back(Level l) {
      if (n_ < fixed_.size())
        fixed_[n_] = l;
      else
        more_.push_back(l);
      ++n_;
    }
    Level& back() { return n_ <= fixed_.size() ? fixed_[n_ - 1] : more_.back(); }
    void pop_back() {
      if (n_ > fixed_.size()) more_.pop_back();
      --n_;
    }
    void clear() {
      n_ = 0;
      more_.clear();
    }

   private:
    std::array<Level, 8> fixed_{};
    std::vector<Level> more_;
    std::size_t n_ = 0;
  } stack;
  std::size_t pos = 0, next = 0;
  std::size_t at_revert = static_cast<std::size_t>(-1);
  int scale = 0;
  const std::vector<Token>& toks = f.toks;
  while (true) {
    if (pos >= toks.size()) {
      if (next >= n) return kOk;
      if (next == at_revert) throw std::invalid_argument("format reverts to a part without data edit descriptors");
      at_revert = next;
      if (!v.next_record()) return kEnd;
      pos = static_cast<std::size_t>(f.revert);
      stack.clear();
      continue;
    }
    const Token& t = toks[pos];
    switch (t.type) {
      case T::Lit: v.text(t.text); break;
      case T::X: v.skip(t.w); break;
      case T::Slash:
        for (int r = 0; r < t.rep; ++r)
          if (!v.next_record()) return kEnd;
        break;
      case T::Colon:
        if (next >= n) return kOk;
        break;
      case T::Scale: scale = t.k; break;
      case T::Open: stack.push_back({pos, t.rep}); break;
      case T::Close:
        if (--stack.back().left > 0) {
          pos = stack.back().open + 1;
          continue;
        }
        stack.pop_back();
        break;
      default:
        if (t.skip != 0) v.skip(t.skip);
        if (t.sets_scale) scale = t.k;
        for (int r = 0; r < t.rep; ++r) {
          if (next >= n) return kOk;
          const int st = v.item(t, next, scale);
          if (st != kOk) return st;
          ++next;
        }
        if (t.colon_after && next >= n) return kOk;
        break;
    }
    ++pos;
  }
}

// Writes the values by the format; each finished record is handed to `emit`.
// The record is a view of a buffer that the next record reuses: the records of a write are built
// without allocations once the buffer has grown to their length.
// wide: an integer too wide for its I field is written with all its digits, not as asterisks.
void write_format(const Format& f, const OutList& values, const std::function<void(std::string_view)>& emit,
                  bool wide = false);

// The records that a write of n items by a format makes, laid out once: each record's literals
// and blanks in place and the place, descriptor and item of each of its fields. Fixed when every
// field's width is its descriptor's (false for A without a width: the walk writes those).
struct Layout {
  struct Field {
    std::size_t at = 0;    // first column, 0-based
    std::size_t item = 0;  // the item it takes
    const Token* t = nullptr;
    int scale = 0;
    bool short_e = false;  // an E or D field that edit_e_short writes
    bool widens = false;   // an I or G field that a wide write widens for an integer too wide for it
  };
  struct Record {
    std::string text;  // literals and blanks; the fields' columns filled by each write
    std::vector<Field> fields;
  };
  std::size_t n = 0;
  bool fixed = true;
  bool widens = false;  // a field of it widens
  std::vector<Record> records;
};

// The layout of a write of n items by f, from the same walk as write_format (wide: of
// write_format's wide writes, which the layout serves while every integer fits its field).
Layout lay_out(const Format& f, std::size_t n, bool wide = false);
// Whether the values fit the fields of the layout as laid out (an integer of a wide write may not).
bool fits(const Layout& l, const OutList& values);

// Writes the values by a fixed layout of values.size() items; each finished record is handed to
// `emit` as a view of `buffer`. The same records as write_format.
void write_layout(const Layout& l, const OutList& values, const std::function<void(std::string_view)>& emit,
                  std::string& buffer);

// Reads targets by the format; `next` supplies the next record (false at end of file).
// Returns kOk, kEnd or kError; *msg receives a short reason on failure.
int read_format(const Format& f, const InList& targets, const std::function<bool(std::string&)>& next,
                std::string* msg);

// List-directed read of targets from records supplied by `next`.
int read_list(const InList& targets, const std::function<bool(std::string&)>& next, std::string* msg);

// Characters past its field that an edit_* renderer may write (the caller gives it room).
inline constexpr std::size_t kFieldSlack = 64;
// Room for a field of w characters at the end of out, and kFieldSlack after it: its first
// character. The field's editor then calls shrink.
inline char* grow(std::string& out, int w) {
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(w) + kFieldSlack);
  return out.data() + at;
}
// Drops the kFieldSlack characters that grow added after a field.
inline void shrink(std::string& out) { out.resize(out.size() - kFieldSlack); }
// The text of a value that is not finite in a field of w columns: NaN, Inf or Infinity with its sign.
std::string nonfinite_text(double v, int w);
// Field renderers (exposed for the benchmark and tests): edit_* write the w characters of one
// field at p (and may write up to kFieldSlack characters after them), put_* append them to out.
void edit_int(char* p, long long v, int w, int m, bool has_m);
void edit_f(char* p, double v, int w, int d, int scale);
void edit_e(char* p, double v, int w, int d, int e, int scale, char letter);
void edit_g(char* p, double v, int w, int d, int e, int scale);
// The field of w characters for item `it` by descriptor t under the scale factor (w: t.w, or more
// for a wide integer or the text of an A without a width); std::invalid_argument for an item the
// descriptor does not take.
void edit_item(char* p, const Token& t, const OutItem& it, int w, int scale);
// An E field that edit_e_short can write: at most nine digits, scale factor 0 or 1, an exponent
// of two or three digits, a width that holds every value.
bool short_e_field(int w, int d, int e, int scale);
// The E field of such a descriptor in straight-line code, exactly its w characters (none after
// them); false (nothing written) when its exponent needs more digits or the value is not normal:
// edit_e writes it then.
bool edit_e_short(char* p, double v, int w, int d, int e, int scale, char letter);
void put_int(std::string& out, long long v, int w, int m, bool has_m);
// Characters of v written by Iw.m (sign, leading zeros and digits), whatever w.
int int_length(long long v, int m, bool has_m);
void put_f(std::string& out, double v, int w, int d, int scale);
void put_e(std::string& out, double v, int w, int d, int e, int scale, char letter);
void put_g(std::string& out, double v, int w, int d, int e, int scale);

}  // namespace recio::detail

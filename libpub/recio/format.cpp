// Format parsing, caching and the field editing of output records.
#include "recio/format.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace recio::detail {

namespace {

using T = Token::Type;

// Takes the zero-based index into the text and reports it as a one-based column. It throws and
// never returns, so the parser carries on after a call with the tested condition known to hold.
[[noreturn]] void bad(std::string_view text, std::size_t at, const char* what) {
  throw std::invalid_argument("format " + std::string(text) + ": " + what + " at column " + std::to_string(at + 1));
}

// Single-pass parser that turns a format text into a flat token vector; nesting is kept only as
// index links between Open and Close tokens. i_ is the one cursor: each branch of run() and each
// helper leaves it just past what it has consumed.
class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  Format run() {
    skip_blanks();
    if (i_ >= s_.size() || s_[i_] != '(') bad(s_, i_, "missing opening parenthesis");
    ++i_;
    Format f;
    // Indices of the groups still open, innermost last. An empty stack at ')' therefore means the
    // outer parenthesis of the format itself.
    std::vector<int> opens;
    int last_top_open = -1;
    bool closed = false;
    while (true) {
      skip_blanks();
      if (i_ >= s_.size()) bad(s_, i_, "missing closing parenthesis");
      char c = s_[i_];
      // Commas are merely skipped, so they separate descriptors but are not required between them.
      if (c == ',') {
        ++i_;
        continue;
      }
      if (c == ')') {
        ++i_;
        // Parsing ends here; characters after the outer closing parenthesis are not examined.
        if (opens.empty()) {
          closed = true;
          break;
        }
        Token t;
        t.type = T::Close;
        t.match = opens.back();
        // The Close token has not been pushed yet, so the current size is the index it is about to
        // get.
        f.toks[opens.back()].match = static_cast<int>(f.toks.size());
        opens.pop_back();
        f.toks.push_back(t);
        continue;
      }
      if (c == '\'' || c == '"') {
        Token t;
        t.type = T::Lit;
        t.text = quoted(c);
        f.toks.push_back(std::move(t));
        continue;
      }
      if (c == '/') {
        ++i_;
        Token t;
        t.type = T::Slash;
        f.toks.push_back(t);
        continue;
      }
      if (c == ':') {
        ++i_;
        Token t;
        t.type = T::Colon;
        f.toks.push_back(t);
        continue;
      }
      // optional sign and number: a repeat count, a scale factor, nX or nH
      bool neg = false, has_num = false;
      // A plus sign is consumed without trace. A minus sign is remembered, because only a scale
      // factor may carry one; "-2P" gives k = -2, while "-2X" is rejected below.
      if (c == '-' || c == '+') {
        neg = c == '-';
        ++i_;
        skip_blanks();
      }
      int num = 0;
      if (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
        num = number();
        has_num = true;
      }
      skip_blanks();
      if (i_ >= s_.size()) bad(s_, i_, "unexpected end");
      char u = static_cast<char>(std::toupper(static_cast<unsigned char>(s_[i_])));
      if (u == 'P') {
        if (!has_num) bad(s_, i_, "scale factor without a number");
        ++i_;
        Token t;
        t.type = T::Scale;
        t.k = neg ? -num : num;
        f.toks.push_back(t);
        continue;
      }
      if (neg) bad(s_, i_, "sign without a scale factor");
      if (u == '(') {
        ++i_;
        Token t;
        t.type = T::Open;
        t.rep = has_num ? num : 1;
        if (t.rep < 1) bad(s_, i_, "zero repeat count");
        // Only groups directly inside the outer parentheses count here, and a later one replaces
        // an earlier one, so revert ends up at the last of them.
        if (opens.empty()) last_top_open = static_cast<int>(f.toks.size());
        opens.push_back(static_cast<int>(f.toks.size()));
        f.toks.push_back(t);
        continue;
      }
      // Reached when a number stood before the slash, as in "3/", which becomes one token with rep
      // 3; a bare slash was taken further up.
      if (u == '/') {
        ++i_;
        Token t;
        t.type = T::Slash;
        t.rep = has_num ? num : 1;
        f.toks.push_back(t);
        continue;
      }
      if (u == 'X') {
        ++i_;
        Token t;
        t.type = T::X;
        t.w = has_num ? num : 1;
        f.toks.push_back(t);
        continue;
      }
      if (u == 'H') {
        if (!has_num || num < 1) bad(s_, i_, "H without a count");
        ++i_;
        // The count must be checked before the cut: substr would quietly return a shorter text,
        // and i_ would then move beyond the end. The characters are taken raw, so blanks, quotes
        // and parentheses among them have no special meaning.
        if (i_ + num > s_.size()) bad(s_, i_, "H text runs past the end");
        Token t;
        t.type = T::Lit;
        t.text = std::string(s_.substr(i_, num));
        i_ += num;
        f.toks.push_back(std::move(t));
        continue;
      }
      Token t;
      t.rep = has_num ? num : 1;
      if (t.rep < 1) bad(s_, i_, "zero repeat count");
      ++i_;
      switch (u) {
        case 'I': t.type = T::I; break;
        case 'F': t.type = T::F; break;
        case 'E': t.type = T::E; break;
        case 'D': t.type = T::D; break;
        case 'G': t.type = T::G; break;
        case 'A': t.type = T::A; break;
        default: bad(s_, i_ - 1, "unknown edit descriptor");
      }
      // Set for I, F, E, D, G and A alike, before the width is read; literals, X, slashes, colons
      // and scale factors do not set it.
      f.has_data = true;
      skip_blanks();
      if (t.type == T::A) {
        if (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
          t.w = number();
          if (t.w < 1) bad(s_, i_, "zero width");
        } else {
          // A bare A has no width of its own; the writer then outputs the whole text, however
          // long.
          t.has_w = false;
        }
        f.toks.push_back(std::move(t));
        continue;
      }
      if (i_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[i_]))) bad(s_, i_, "missing field width");
      t.w = number();
      if (t.w < 1) bad(s_, i_, "zero width");
      skip_blanks();
      if (i_ < s_.size() && s_[i_] == '.') {
        ++i_;
        skip_blanks();
        if (i_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[i_]))) bad(s_, i_, "missing digits");
        t.d = number();
        if (t.type == T::I) t.e = 1;  // .m given
        skip_blanks();
        // For the real descriptors e holds the number of exponent digits and must be at least 1
        // when written, so that 0 can mean that none was given.
        if (i_ < s_.size() && std::toupper(static_cast<unsigned char>(s_[i_])) == 'E' &&
            (t.type == T::E || t.type == T::G || t.type == T::D)) {
          ++i_;
          skip_blanks();
          if (i_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[i_]))) bad(s_, i_, "missing exponent digits");
          t.e = number();
          if (t.e < 1) bad(s_, i_, "zero exponent digits");
        }
      } else if (t.type != T::I) {
        bad(s_, i_, "missing decimal digits");
      }
      f.toks.push_back(std::move(t));
    }
    if (!closed) bad(s_, i_, "missing closing parenthesis");
    // Without an inner group, revert is 0, the start of the token list.
    f.revert = last_top_open >= 0 ? last_top_open : 0;
    return f;
  }

 private:
  void skip_blanks() {
    while (i_ < s_.size() && s_[i_] == ' ') ++i_;
  }
  // Callers check that a digit is next, so the result is not the value of an empty run. The limit
  // is tested after each digit, which keeps v far from overflow and the cast to int exact; 1000000
  // itself is still accepted.
  int number() {
    long v = 0;
    while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
      v = v * 10 + (s_[i_] - '0');
      if (v > 1000000) bad(s_, i_, "number too large");
      ++i_;
    }
    return static_cast<int>(v);
  }
  // Starts on the opening quote and ends just past the closing one. A doubled quote stands for one
  // quote character, so 'don''t' yields don't; the other kind of quote needs no doubling.
  std::string quoted(char q) {
    std::string out;
    ++i_;
    while (true) {
      if (i_ >= s_.size()) bad(s_, i_, "unterminated text");
      if (s_[i_] == q) {
        if (i_ + 1 < s_.size() && s_[i_ + 1] == q) {
          out += q;
          i_ += 2;
          continue;
        }
        ++i_;
        return out;
      }
      out += s_[i_++];
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

// The transparent hash, together with std::equal_to<>, lets the map be searched with a string_view
// without building a std::string for each lookup.
struct Hash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Formats are held by pointer so that their addresses survive a rehash of the map; parsed() hands
// out references that outlive its lock. Removing or replacing an entry would leave such references
// dangling.
struct Cache {
  std::mutex m;
  std::unordered_map<std::string, std::unique_ptr<Format>, Hash, std::equal_to<>> map;
};

// A function-local static is built on first use, and its initialization is thread-safe.
Cache& cache() {
  static Cache c;
  return c;
}

// The width must not be negative: the conversion to size_t would turn it into an enormous count.
void stars(std::string& out, int w) { out.append(static_cast<std::size_t>(w), '*'); }

void right(std::string& out, std::string_view s, int w) {
  if (static_cast<int>(s.size()) > w) {
    stars(out, w);
    return;
  }
  out.append(static_cast<std::size_t>(w) - s.size(), ' ');
  out.append(s);
}

}  // namespace

// Search, parse and insert happen under one lock, so two threads cannot both add the same text. If
// the parser throws, nothing is stored, the lock is released, and the same text is parsed afresh
// next time.
const Format& parsed(std::string_view text) {
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.m);
  auto it = c.map.find(text);
  if (it != c.map.end()) return *it->second;
  auto f = std::make_unique<Format>(Parser(text).run());
  const Format& ref = *f;
  c.map.emplace(std::string(text), std::move(f));
  return ref;
}

namespace {

// Digits of |v| into buf; returns their view.
std::string_view int_digits(long long v, char (&buf)[32]) {
  // The negation is done in unsigned arithmetic because the smallest long long has no positive
  // counterpart; its magnitude, 9223372036854775808, comes out correctly.
  unsigned long long a = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  auto r = std::to_chars(buf, buf + sizeof buf, a);
  return std::string_view(buf, static_cast<std::size_t>(r.ptr - buf));
}

}  // namespace

// Columns needed for the sign, the zeros that fill up to m digits, and the digits: -42 with m = 4
// gives 1 + 2 + 2 = 5, for "-0042".
int int_length(long long v, int m, bool has_m) {
  char buf[32];
  const int nd = static_cast<int>(int_digits(v, buf).size());
  const int zeros = has_m && m > nd ? m - nd : 0;
  return (v < 0 ? 1 : 0) + zeros + nd;
}

void put_int(std::string& out, long long v, int w, int m, bool has_m) {
  char buf[32];
  std::string_view digits = int_digits(v, buf);
  // With an explicit m of 0 the value zero shows no digit, so the field is all blanks. This must
  // come before the length test, since int_length counts one digit here.
  if (has_m && m == 0 && v == 0) {
    out.append(static_cast<std::size_t>(w), ' ');
    return;
  }
  int nd = static_cast<int>(digits.size());
  int zeros = has_m && m > nd ? m - nd : 0;
  int len = int_length(v, m, has_m);
  if (len > w) {
    stars(out, w);
    return;
  }
  out.append(static_cast<std::size_t>(w - len), ' ');
  if (v < 0) out += '-';
  out.append(static_cast<std::size_t>(zeros), '0');
  out.append(digits);
}

// The long spelling is chosen only where it fits: 8 columns for Infinity, 9 with the minus sign.
// The short one can still be wider than w; right() then fills the field with asterisks.
std::string nonfinite_text(double v, int w) {
  if (std::isnan(v)) return "NaN";
  bool neg = v < 0;
  if (w >= (neg ? 9 : 8)) return neg ? "-Infinity" : "Infinity";
  return neg ? "-Inf" : "Inf";
}

namespace {

// Decimal digits of a finite value >= 0, rounded as printf rounds them (from the exact
// binary value, ties to even). Long digit strings go to the heap.
class Digits {
 public:
  // Rounded to sig >= 1 significant digits: a = 0.D x 10^exp (a > 0).
  void significant(double a, int sig) {
    // One digit before the point and sig - 1 after it. For 123456 and sig = 3, print gives
    // "1.23e+05"; copying the 1 over the point and starting one character later leaves "123e+05".
    char* t = print(a, sig - 1, 'e');
    if (sig > 1) t[1] = t[0];  // "d.ddde+XX": drop the point
    p_ = sig > 1 ? t + 1 : t;
    n_ = static_cast<std::size_t>(sig);
    // Skips the digits and the letter e to read the signed exponent. The extra 1 changes d.ddd
    // into 0.dddd form: 1.23e+05 is 0.123 x 10^6, so exp is 6.
    exp = static_cast<int>(std::strtol(p_ + n_ + 1, nullptr, 10)) + 1;
  }
  // Rounded to dec >= 0 decimals: every digit, the last dec of them after the point.
  void decimals(double a, int dec) {
    char* t = print(a, dec, 'f');
    std::size_t len = std::strlen(t);
    if (dec > 0) {
      // Index of the point. 3.14159 to 2 decimals prints as "3.14", so ip is 1 and closing the gap
      // leaves "314", whose last two digits are the decimals.
      std::size_t ip = len - static_cast<std::size_t>(dec) - 1;
      std::memmove(t + ip, t + ip + 1, static_cast<std::size_t>(dec));
      --len;
    }
    p_ = t;
    n_ = len;
  }
  // a rounded to a multiple of 10^q, q >= 1: its digits down to that place.
  void to_place(double a, int q) {
    if (a == 0.0) return one('0');
    // A first pass at 17 digits finds the decimal exponent before the coarse rounding, which could
    // raise it. For 1234 and q = 2, exp is 4, so n = 2 digits remain: "12".
    significant(a, 17);
    int n = exp - q;  // digits at or above the place
    if (n < 0) return one('0');
    // The place lies just above the leading digit, so the result is 0 or 1 unit of 10^q. With q =
    // 2, 60 gives 1, while an exact half, 50, goes to the even 0.
    if (n == 0) return one(a > 0.5 * std::pow(10.0, q) ? '1' : '0');
    int e0 = exp;
    significant(a, n);
    // 9960 with q = 2 rounds to "10" while exp grows from 4 to 5; the added zero makes it "100",
    // that is 100 x 10^2. The zero overwrites the letter e that print left after the digits.
    if (exp > e0) p_[n_++] = '0';  // rounded up to the next power of ten
  }
  std::string_view view() const { return {p_, n_}; }
  int exp = 0;

 private:
  void one(char c) {
    buf_[0] = c;
    p_ = buf_;
    n_ = 1;
  }
  // The result lies in buf_ or big_ and is overwritten by the next call, so a view taken earlier
  // is then stale.
  char* print(double a, int prec, char conv) {
    // The exact decimal expansion, rounded to nearest as printf does, without its multiprecision path.
    const auto fmt = conv == 'e' ? std::chars_format::scientific : std::chars_format::fixed;
    // One byte is held back for the terminator, which to_chars does not write but strlen and
    // strtol rely on.
    const auto r = std::to_chars(buf_, buf_ + sizeof buf_ - 1, a, fmt, prec);
    if (r.ec == std::errc()) {
      *r.ptr = '\0';
      return buf_;
    }
    // This call also measures: snprintf returns the full length even when it had to cut the text.
    // Fixed notation of the largest doubles needs 309 digits before the point, more than buf_
    // holds.
    int len = conv == 'e' ? std::snprintf(buf_, sizeof buf_, "%.*e", prec, a)
                          : std::snprintf(buf_, sizeof buf_, "%.*f", prec, a);
    if (len < static_cast<int>(sizeof buf_)) return buf_;
    big_.assign(static_cast<std::size_t>(len) + 1, '\0');
    if (conv == 'e')
      std::snprintf(big_.data(), big_.size(), "%.*e", prec, a);
    else
      std::snprintf(big_.data(), big_.size(), "%.*f", prec, a);
    return big_.data();
  }

  char buf_[96];
  std::string big_;
  // Points into this object's own buf_ or big_, so a copied Digits would still refer to the
  // storage of the original.
  char* p_ = buf_;
  std::size_t n_ = 0;
};

}  // namespace

// The digit string is split d places from its right end. 3.14159 with d = 2 gives "314", hence "3"
// and "14"; with scale 2 it is rounded to 4 decimals, "31416", and splits into "314" and "16".
void put_f(std::string& out, double v, int w, int d, int scale) {
  if (!std::isfinite(v)) {
    right(out, nonfinite_text(v, w), w);
    return;
  }
  // The sign comes from the value, not from the rounded digits: -0.001 in F5.2 is written as
  // "-0.00".
  bool neg = std::signbit(v);
  double a = std::fabs(v);
  // a x 10^k to d decimals is a to d+k decimals with the point moved: exact, no product
  Digits g;
  long p = static_cast<long>(d) + scale;
  // A negative sum means rounding to the left of the point: 1234 with d = 1 and scale -2 is
  // rounded to tens, "123", and shown as 12.3.
  if (p >= 0)
    g.decimals(a, static_cast<int>(p));
  else
    g.to_place(a, static_cast<int>(-p));
  std::string_view dg = g.view();
  std::size_t nd = static_cast<std::size_t>(d);
  std::size_t intlen = dg.size() > nd ? dg.size() - nd : 0;
  std::size_t lead = 0;
  while (lead < intlen && dg[lead] == '0') ++lead;
  std::string_view ipart = dg.substr(lead, intlen - lead);
  std::string_view fpart = dg.substr(intlen);
  // to_place may return fewer than d digits, such as a single 0; these zeros make up the rest of
  // the decimals.
  std::size_t fzeros = nd - fpart.size();
  // the zero before the point is optional, unless the field would have no digit at all
  long len = (neg ? 1 : 0) + static_cast<long>(ipart.size()) + 1 + d;
  bool zero = false;
  if (ipart.empty()) {
    // 0.25 becomes ".25" in F3.2 and "0.25" in F4.2. With d = 0 the zero is counted even if it
    // makes the field too long, which then gives asterisks.
    zero = d == 0 || len < w;
    if (zero) ++len;
  }
  if (len > w) {
    stars(out, w);
    return;
  }
  out.append(static_cast<std::size_t>(w - len), ' ');
  if (neg) out += '-';
  if (zero) out += '0';
  out.append(ipart);
  out += '.';
  out.append(fzeros, '0');
  out.append(fpart);
}

// 12345.678 in E12.4 has the digits "1235" and exponent 5, giving "0.1235E+05" after two blanks.
// Scale 1 keeps five digits and lowers the exponent: "1.2346E+04". Scale -1 keeps three and raises
// it: "0.0123E+06".
void put_e(std::string& out, double v, int w, int d, int e, int scale, char letter) {
  if (!std::isfinite(v)) {
    right(out, nonfinite_text(v, w), w);
    return;
  }
  // k digits before the point when k > 0, else -k zeros after it
  if (scale <= -d || scale > d + 1) {
    stars(out, w);
    return;
  }
  bool neg = std::signbit(v);
  double a = std::fabs(v);
  int sig = scale <= 0 ? d + scale : d + 1;
  Digits g;
  int exp10 = 0;
  // Zero has no leading digit to normalize, so g stays empty, the exponent stays 0, and the digits
  // lambda below supplies zeros.
  if (a != 0.0) {
    g.significant(a, sig);
    exp10 = g.exp - scale;
  }
  int ax = exp10 < 0 ? -exp10 : exp10;
  char xd[16];
  int nx = static_cast<int>(std::to_chars(xd, xd + sizeof xd, ax).ptr - xd);
  long elen;
  if (e > 0) {
    if (nx > e) {
      stars(out, w);
      return;
    }
    elen = 2L + e;
  } else {
    if (nx > 3) {
      stars(out, w);
      return;
    }
    // Both default forms take four characters, as in "E+05" and "+101": a three-digit exponent
    // displaces the letter.
    elen = 4;
  }
  long mlen = scale <= 0 ? 1L + (-scale) + sig : 1L + sig;
  long len = (neg ? 1 : 0) + mlen + elen;
  bool zero = false;
  if (scale <= 0 && len < w) {
    zero = true;
    ++len;
  }
  if (len > w) {
    stars(out, w);
    return;
  }
  out.append(static_cast<std::size_t>(w - len), ' ');
  if (neg) out += '-';
  auto digits = [&](std::size_t from, std::size_t to) {
    if (a == 0.0)
      out.append(to - from, '0');
    else
      out.append(g.view().substr(from, to - from));
  };
  std::size_t ns = static_cast<std::size_t>(sig);
  if (scale <= 0) {
    if (zero) out += '0';
    out += '.';
    out.append(static_cast<std::size_t>(-scale), '0');
    digits(0, ns);
  } else {
    std::size_t ks = static_cast<std::size_t>(scale);
    digits(0, ks);
    out += '.';
    digits(ks, ns);
  }
  // Ee: the letter, the sign and e digits; else E with two digits, or the sign and three
  int width = e > 0 ? e : nx <= 2 ? 2 : 3;
  if (e > 0 || nx <= 2) out += letter;
  out += exp10 < 0 ? '-' : '+';
  out.append(static_cast<std::size_t>(width - nx), '0');
  out.append(xd, static_cast<std::size_t>(nx));
}

// Chooses by magnitude after rounding. 12.3 in G10.3 has exponent 2 and is written as F6.1 plus
// four blanks; 999.6 rounds to 1000, whose exponent 4 exceeds d, so it goes to put_e. The scale
// factor is passed on only to put_e.
void put_g(std::string& out, double v, int w, int d, int e, int scale) {
  if (!std::isfinite(v)) {
    right(out, nonfinite_text(v, w), w);
    return;
  }
  int n = e > 0 ? e + 2 : 4;
  double a = std::fabs(v);
  // F editing in w-n columns and n blanks; a field that does not fit is w asterisks
  auto fixed = [&](int decimals) {
    std::size_t before = out.size();
    put_f(out, v, w - n, decimals, 0);
    // put_f starts a field with an asterisk only when it did not fit. The callers ensure that w -
    // n is at least 1, so this character exists.
    if (out[before] == '*') {
      out.resize(before);
      stars(out, w);
    } else {
      out.append(static_cast<std::size_t>(n), ' ');
    }
  };
  if (a == 0.0) {
    if (w - n < 1 || d < 1) {
      put_e(out, v, w, d, e, scale, 'E');
      return;
    }
    // Zero is treated as if it had one digit before the point: G10.3 writes "0.00" right-aligned
    // in six columns, then four blanks.
    fixed(d - 1);
    return;
  }
  if (d >= 1 && w - n >= 1) {
    Digits g;
    g.significant(a, d);  // a rounded to d digits is 0.D x 10^s
    if (g.exp >= 0 && g.exp <= d) {
      fixed(d - g.exp);
      return;
    }
  }
  put_e(out, v, w, d, e, scale, 'E');
}

namespace {

// Output state of one write statement: the visitor of the format walk that builds records.
class Writer {
 public:
  // Holds references and a span, so the format, the list, the sink and the record string must
  // outlive the writer, and the list must not change during run(). The record is cleared here
  // because an earlier write that ended in an exception may have left text in it.
  Writer(const Format& f, const OutList& v, const std::function<void(std::string_view)>& emit, bool wide,
         std::string& rec)
      : f_(f), items_(v.items()), emit_(emit), rec_(rec), wide_(wide) {
    rec_.clear();
  }

  void run() {
    walk(f_, items_.size(), *this);
    end_record();
  }

  // Steps of the walk.
  void text(std::string_view s) { put_text(s); }
  // Only the column moves. Blanks are added when something is written there or the record ends, so
  // text already present is not erased.
  void skip(int w) { col_ += w; }
  bool next_record() {
    end_record();
    return true;
  }
  int item(const Token& t, std::size_t i, int scale) {
    scale_ = scale;
    field(t, items_[i]);
    return kOk;
  }

 private:
  void pad_to_col() {
    if (static_cast<int>(rec_.size()) < col_) rec_.append(static_cast<std::size_t>(col_) - rec_.size(), ' ');
  }
  // Overwrites what is there and extends the record as needed: "xyz" at column 3 of "ABCDE"
  // replaces two characters and gives "ABCxyz".
  void put_text(std::string_view s) {
    pad_to_col();
    rec_.replace(static_cast<std::size_t>(col_), std::min(s.size(), rec_.size() - static_cast<std::size_t>(col_)), s);
    col_ += static_cast<int>(s.size());
  }
  void end_record() {
    pad_to_col();  // blanks of a trailing nX are part of the record
    // The sink receives a view into the reused buffer, valid only during the call; it must copy
    // whatever it wants to keep.
    emit_(std::string_view(rec_));
    rec_.clear();
    col_ = 0;
  }
  void field(const Token& t, const OutItem& it) {
    pad_to_col();
    std::size_t before = rec_.size();
    // After the padding the record is at least col_ long, so a difference means that it is longer.
    // The editing functions can only append, hence the detour through tmp and put_text.
    if (static_cast<int>(before) != col_) {  // writing over earlier text: edit in a scratch string
      std::string tmp;
      edit(tmp, t, it);
      put_text(tmp);
      return;
    }
    edit(rec_, t, it);
    col_ += static_cast<int>(rec_.size() - before);
  }

  void edit(std::string& out, const Token& t, const OutItem& it) {
    using K = OutItem::Kind;
    if (t.type == T::A) {
      if (it.kind != K::Text) throw std::invalid_argument("A edit descriptor for a number");
      if (!t.has_w) {
        out.append(it.s);
      } else if (static_cast<int>(it.s.size()) >= t.w) {
        out.append(it.s.substr(0, static_cast<std::size_t>(t.w)));
      } else {  // a text is a blank-padded variable: shorter ones are filled with blanks
        out.append(it.s);
        out.append(static_cast<std::size_t>(t.w) - it.s.size(), ' ');
      }
      return;
    }
    if (it.kind == K::Text) throw std::invalid_argument("numeric edit descriptor for a text: " + std::string(it.s));
    if (t.type == T::I || (t.type == T::G && it.kind == K::Int)) {
      if (it.kind != K::Int) throw std::invalid_argument("I edit descriptor for a real");
      // With wide set, an integer field grows to fit its value instead of turning into asterisks:
      // 12345 in I3 takes five columns. Real fields keep their width.
      const int w = wide_ ? std::max(t.w, int_length(it.i, t.d, t.type == T::I && t.e == 1)) : t.w;
      put_int(out, it.i, w, t.d, t.type == T::I && t.e == 1);
      return;
    }
    // An integer under F, E or D is edited as a double, so magnitudes above 2^53 may be rounded.
    double v = it.kind == K::Int ? static_cast<double>(it.i) : it.r;
    switch (t.type) {
      case T::F: put_f(out, v, t.w, t.d, scale_); break;
      case T::E: put_e(out, v, t.w, t.d, t.e, scale_, 'E'); break;
      case T::D: put_e(out, v, t.w, t.d, t.e, scale_, 'D'); break;
      case T::G: put_g(out, v, t.w, t.d, t.e, scale_); break;
      default: break;
    }
  }

  const Format& f_;
  std::span<const OutItem> items_;
  const std::function<void(std::string_view)>& emit_;
  std::string& rec_;  // the record being built
  int col_ = 0;
  int scale_ = 0;
  bool wide_ = false;
};

}  // namespace

void write_format(const Format& f, const OutList& values, const std::function<void(std::string_view)>& emit,
                  bool wide) {
  // The record buffer of the thread, kept with its capacity; a write that starts while another
  // is under way on the thread (a sink that writes) takes one of its own.
  thread_local std::string buffer;
  thread_local bool busy = false;
  if (busy) {
    std::string own;
    Writer(f, values, emit, wide, own).run();
    return;
  }
  busy = true;
  // Clears the flag on every way out, including an exception from the sink or from a mismatched
  // descriptor; otherwise later writes on this thread would all take the slower path with their
  // own buffer.
  struct Release {
    ~Release() { busy = false; }
  } release;
  Writer(f, values, emit, wide, buffer).run();
}

}  // namespace recio::detail

namespace recio {

// Throws std::invalid_argument for a malformed text; a valid one stays in the cache, so its first
// real use need not parse it again.
void check_format(std::string_view fmt) { (void)detail::parsed(fmt); }

std::vector<std::string> format_records(std::string_view fmt, const OutList& values, bool wide) {
  std::vector<std::string> out;
  detail::write_format(detail::parsed(fmt), values, [&](std::string_view r) { out.emplace_back(r); }, wide);
  return out;
}

// Relies on the non-finite branch of put_f, which right-aligns the text in w columns or fills them
// with asterisks.
std::string nonfinite_field(double v, int w) {
  std::string out;
  detail::put_f(out, v, w, 0, 0);
  return out;
}

// Prepares for more further items without changing n_. Items start in the inline array and move to
// the vector once they would exceed kInline; from then on on_heap_ stays set here. Growing to at
// least twice the capacity keeps a long series of single pushes from reallocating each time.
void OutList::room(std::size_t more) {
  const std::size_t need = n_ + more;
  if (need <= kInline && !on_heap_) return;
  if (heap_.capacity() < need) heap_.reserve(std::max(need, 2 * std::max(heap_.capacity(), kInline)));
  if (!on_heap_) {
    heap_.assign(inline_.begin(), inline_.begin() + static_cast<std::ptrdiff_t>(n_));
    on_heap_ = true;
  }
}

OutList& OutList::push(const OutItem& it) {
  room(1);
  if (on_heap_)
    heap_.push_back(it);
  else
    inline_[n_] = it;
  ++n_;
  return *this;
}

OutList& OutList::push_int(long long v) {
  OutItem it;
  it.kind = OutItem::Kind::Int;
  it.i = v;
  return push(it);
}

OutList& OutList::add(double v) {
  OutItem it;
  it.kind = OutItem::Kind::Real;
  it.r = v;
  return push(it);
}

OutList& OutList::add(std::string_view s) {
  OutItem it;
  it.kind = OutItem::Kind::Text;
  it.s = s;
  return push(it);
}

OutList& OutList::add(std::span<const int> v) {
  room(v.size());
  for (int x : v) push_int(x);
  return *this;
}

OutList& OutList::add(std::span<const double> v) {
  room(v.size());
  for (double x : v) add(x);
  return *this;
}

OutList& OutList::add(std::span<const std::string> v) {
  room(v.size());
  for (const std::string& x : v) add(std::string_view(x));
  return *this;
}

OutList& OutList::add(const OutList& other) {
  // The space is reserved before items() is taken, so the pushes do not move the storage being
  // read, even when other is this very list.
  room(other.size());
  for (const OutItem& it : other.items()) push(it);
  return *this;
}

// Items are separated by one blank after a leading one: a text x, 3 and 2.5 give " x 3 2.5".
std::string list_record(const OutList& values) {
  if (values.size() == 0) return {};  // an empty list writes an empty record
  std::string out = " ";
  bool first = true;
  for (const OutItem& it : values.items()) {
    if (!first) out += ' ';
    first = false;
    char buf[64];
    switch (it.kind) {
      case OutItem::Kind::Text: out.append(it.s); break;
      case OutItem::Kind::Int: {
        auto r = std::to_chars(buf, buf + sizeof buf, it.i);
        out.append(buf, r.ptr);
        break;
      }
      case OutItem::Kind::Real: {
        if (!std::isfinite(it.r)) {
          out += detail::nonfinite_text(it.r, 9);
          break;
        }
        // Without a format or precision, to_chars gives the shortest text that reads back as the
        // same double.
        auto r = std::to_chars(buf, buf + sizeof buf, it.r);
        std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
        out.append(s);
        // Keeps a real recognizable as one: 2 becomes "2.0", while "2.5" and "1e+22" stay as they
        // are.
        if (s.find_first_of(".e") == std::string_view::npos) out += ".0";
        break;
      }
    }
  }
  return out;
}

}  // namespace recio

// The field editing of output records: I, F, E and G fields written into their place, the
// digits rounded as printf rounds them.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "recio/format.hpp"

namespace recio::detail {

namespace {

using T = Token::Type;

// w asterisks, or s right-aligned in w columns (asterisks when it does not fit), at p.
void stars(char* p, int w) { std::memset(p, '*', static_cast<std::size_t>(w)); }

void right(char* p, std::string_view s, int w) {
  if (static_cast<int>(s.size()) > w) {
    stars(p, w);
    return;
  }
  const std::size_t blanks = static_cast<std::size_t>(w) - s.size();
  std::memset(p, ' ', blanks);
  std::memcpy(p + blanks, s.data(), s.size());
}

}  // namespace

namespace {

// Digits of |v| into buf; returns their view.
std::string_view int_digits(long long v, char (&buf)[32]) {
  unsigned long long a = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  auto r = std::to_chars(buf, buf + sizeof buf, a);
  return std::string_view(buf, static_cast<std::size_t>(r.ptr - buf));
}

}  // namespace

int int_length(long long v, int m, bool has_m) {
  char buf[32];
  const int nd = static_cast<int>(int_digits(v, buf).size());
  const int zeros = has_m && m > nd ? m - nd : 0;
  return (v < 0 ? 1 : 0) + zeros + nd;
}

void edit_int(char* p, long long v, int w, int m, bool has_m) {
  char buf[32];
  std::string_view digits = int_digits(v, buf);
  if (has_m && m == 0 && v == 0) {
    std::memset(p, ' ', static_cast<std::size_t>(w));
    return;
  }
  const int nd = static_cast<int>(digits.size());
  const int zeros = has_m && m > nd ? m - nd : 0;
  const int len = (v < 0 ? 1 : 0) + zeros + nd;
  if (len > w) {
    stars(p, w);
    return;
  }
  std::memset(p, ' ', static_cast<std::size_t>(w - len));
  p += w - len;
  if (v < 0) *p++ = '-';
  std::memset(p, '0', static_cast<std::size_t>(zeros));
  std::memcpy(p + zeros, digits.data(), digits.size());
}

void put_int(std::string& out, long long v, int w, int m, bool has_m) {
  edit_int(grow(out, w), v, w, m, has_m);
  shrink(out);
}

std::string nonfinite_text(double v, int w) {
  if (std::isnan(v)) return "NaN";
  bool neg = v < 0;
  if (w >= (neg ? 9 : 8)) return neg ? "-Infinity" : "Infinity";
  return neg ? "-Inf" : "Inf";
}

namespace {

// Powers of ten that doubles hold exactly, and as integers.
constexpr double kTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                           1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kExactTen = 22;
// Significant digits that the fast path below gives; more take the exact expansion.
constexpr int kFastDigits = 15;

// a * 10^k with at most two roundings (10^k split into exact powers), for a > 0; false when |k| is
// beyond two exact powers.
bool scaled(double a, int k, double& y) {
  const int m = k < 0 ? -k : k;
  if (m > 2 * kExactTen) return false;
  const int m1 = m > kExactTen ? kExactTen : m, m2 = m - m1;
  y = k >= 0 ? a * kTen[m1] * kTen[m2] : a / kTen[m1] / kTen[m2];
  return std::isnormal(y);
}

// round(y) for 0 <= y < 2^52 computed with a relative error of at most 2^-52, when no rounding tie
// of the exact value can lie within that error of y (false then: the exact expansion decides).
bool rounded(double y, std::uint64_t& n) {
  const auto whole = static_cast<std::uint64_t>(y);  // floor: y >= 0
  const double frac = y - static_cast<double>(whole);  // exact below 2^52
  if (std::fabs(frac - 0.5) <= y * 2.3e-16) return false;
  n = whole + (frac > 0.5 ? 1 : 0);
  return true;
}

// a > 0 rounded to sig <= kFastDigits significant digits: n (exactly sig digits) x
// 10^(e10 - sig + 1), when one or two exact scalings decide the rounding (false otherwise, and for
// numbers that are not normal).
bool significant_digits(double a, int sig, std::uint64_t& n, int& e10) {
  // floor(log10(a)) or one less, from the binary exponent.
  const auto bits = std::bit_cast<std::uint64_t>(a);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  if (biased == 0 || biased == 0x7ff) return false;
  e10 = ((biased - 1023) * 78913) >> 18;
  double y = 0.0;
  if (!scaled(a, sig - 1 - e10, y)) return false;
  if (y >= kTen[sig]) {
    ++e10;
    if (!scaled(a, sig - 1 - e10, y)) return false;
  }
  if (y >= kTen[sig] || y < 0.5 * kTen[sig - 1] || !rounded(y, n)) return false;
  if (n >= static_cast<std::uint64_t>(kTen[sig])) {  // rounded up to the next power of ten
    n /= 10;
    ++e10;
  }
  return n >= static_cast<std::uint64_t>(kTen[sig - 1]);
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Exactly `count` decimal digits of m (zeros in front), written backwards to end at `end`, in
// 32-bit arithmetic.
void put_digits32(char* end, std::uint32_t m, int count) {
  for (; count >= 2; count -= 2) {
    const std::uint32_t q = m / 100, r = m - 100 * q;
    m = q;
    end -= 2;
    end[0] = kDigitPairs[2 * r];
    end[1] = kDigitPairs[2 * r + 1];
  }
  if (count == 1) *--end = static_cast<char>('0' + m % 10);
}

// The nine decimal digits of n < 10^9 (zeros in front) at out: n/10^8 in fixed point with 57
// fraction bits (exact for every such n), its digits taken two at a time by multiplying the
// fraction by 100.
void put_nine_digits(char* out, std::uint32_t n) {
  constexpr std::uint64_t kMask = (std::uint64_t{1} << 57) - 1;
  std::uint64_t t = std::uint64_t{n} * 1441151881U;  // ceil(2^57 / 10^8)
  out[0] = static_cast<char>('0' + (t >> 57));
  for (int k = 1; k < 9; k += 2) {
    t = (t & kMask) * 100;
    const auto pair = static_cast<unsigned>(t >> 57);
    out[k] = kDigitPairs[2 * pair];
    out[k + 1] = kDigitPairs[2 * pair + 1];
  }
}

// Exactly `count` decimal digits of n (zeros in front), written backwards to end at `end`.
void put_digits(char* end, std::uint64_t n, int count) {
  if (n <= 0xffffffffU && count <= 10) {
    put_digits32(end, static_cast<std::uint32_t>(n), count);
    return;
  }
  while (count > 8) {
    put_digits32(end, static_cast<std::uint32_t>(n % 100000000), 8);
    n /= 100000000;
    end -= 8;
    count -= 8;
  }
  put_digits32(end, static_cast<std::uint32_t>(n), count);
}

// Decimal digits of a finite value >= 0, rounded as printf rounds them (from the exact
// binary value, ties to even). Where one or two exact scalings by powers of ten decide the rounding
// (almost always, up to kFastDigits digits), the digits come from that product; otherwise from
// the exact decimal expansion. Long digit strings go to the heap.
class Digits {
 public:
  // Rounded to sig >= 1 significant digits: a = 0.D x 10^exp (a > 0).
  void significant(double a, int sig) {
    if (sig <= kFastDigits && fast_significant(a, sig)) return;
    char* t = print(a, sig - 1, 'e');
    if (sig > 1) t[1] = t[0];  // "d.ddde+XX": drop the point
    p_ = sig > 1 ? t + 1 : t;
    n_ = static_cast<std::size_t>(sig);
    exp = exponent(p_ + n_ + 1) + 1;
  }
  // Rounded to dec >= 0 decimals: every digit, the last dec of them after the point.
  void decimals(double a, int dec) {
    if (dec <= kExactTen && fast_decimals(a, dec)) return;
    char* t = print(a, dec, 'f');
    std::size_t len = std::strlen(t);
    if (dec > 0) {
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
    significant(a, 17);
    int n = exp - q;  // digits at or above the place
    if (n < 0) return one('0');
    if (n == 0) return one(a > 0.5 * std::pow(10.0, q) ? '1' : '0');
    int e0 = exp;
    significant(a, n);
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
  // The exponent "+XX" or "-XXX" of printf's e conversion.
  static int exponent(const char* s) {
    const bool neg = *s == '-';
    int v = 0;
    for (++s; *s >= '0' && *s <= '9'; ++s) v = 10 * v + (*s - '0');
    return neg ? -v : v;
  }
  // Digits of n, left-padded with zeros to at least `len` characters, into buf_.
  void integer(std::uint64_t n, std::size_t len) {
    std::size_t nd = 1;
    for (std::uint64_t m = n; m >= 10; m /= 10) ++nd;
    n_ = std::max(nd, len);
    put_digits(buf_ + n_, n, static_cast<int>(n_));
    p_ = buf_;
  }
  bool fast_significant(double a, int sig) {
    std::uint64_t n = 0;
    int e10 = 0;
    if (!significant_digits(a, sig, n, e10)) return false;
    integer(n, static_cast<std::size_t>(sig));
    exp = e10 + 1;
    return true;
  }
  bool fast_decimals(double a, int dec) {
    const double y = a * kTen[dec];
    std::uint64_t n = 0;
    if (!(y < 0x1p52) || !rounded(y, n)) return false;
    integer(n, static_cast<std::size_t>(dec) + 1);
    return true;
  }
  char* print(double a, int prec, char conv) {
    // The exact decimal expansion, rounded to nearest as printf does, without its multiprecision path.
    const auto fmt = conv == 'e' ? std::chars_format::scientific : std::chars_format::fixed;
    const auto r = std::to_chars(buf_, buf_ + sizeof buf_ - 1, a, fmt, prec);
    if (r.ec == std::errc()) {
      *r.ptr = '\0';
      return buf_;
    }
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
  char* p_ = buf_;
  std::size_t n_ = 0;
};

// The characters of one field of w columns at p, from its first non-blank one (the blanks before
// it are written at once).
class Field {
 public:
  Field(char* p, int w, long len) : p_(p + (w - len)) { std::memset(p, ' ', static_cast<std::size_t>(w - len)); }
  void put(char c) { *p_++ = c; }
  void put(std::size_t count, char c) {
    std::memset(p_, c, count);
    p_ += count;
  }
  void put(std::string_view s) {
    std::memcpy(p_, s.data(), s.size());
    p_ += s.size();
  }

 private:
  char* p_;
};

// Decimal digits of 0 <= v < 10^9 into the end of buf; returns the first.
char* small_digits(int v, char* end) {
  do {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  return end;
}

}  // namespace

void edit_f(char* p, double v, int w, int d, int scale) {
  if (!std::isfinite(v)) {
    right(p, nonfinite_text(v, w), w);
    return;
  }
  bool neg = std::signbit(v);
  double a = std::fabs(v);
  // a x 10^k to d decimals is a to d+k decimals with the point moved: exact, no product
  Digits g;
  long q = static_cast<long>(d) + scale;
  if (q >= 0)
    g.decimals(a, static_cast<int>(q));
  else
    g.to_place(a, static_cast<int>(-q));
  std::string_view dg = g.view();
  std::size_t nd = static_cast<std::size_t>(d);
  std::size_t intlen = dg.size() > nd ? dg.size() - nd : 0;
  std::size_t lead = 0;
  while (lead < intlen && dg[lead] == '0') ++lead;
  std::string_view ipart = dg.substr(lead, intlen - lead);
  std::string_view fpart = dg.substr(intlen);
  std::size_t fzeros = nd - fpart.size();
  // the zero before the point is optional, unless the field would have no digit at all
  long len = (neg ? 1 : 0) + static_cast<long>(ipart.size()) + 1 + d;
  bool zero = false;
  if (ipart.empty()) {
    zero = d == 0 || len < w;
    if (zero) ++len;
  }
  if (len > w) {
    stars(p, w);
    return;
  }
  Field f(p, w, len);
  if (neg) f.put('-');
  if (zero) f.put('0');
  f.put(ipart);
  f.put('.');
  f.put(fzeros, '0');
  f.put(fpart);
}

namespace {

// The common E field in straight-line code: scale factor 0 or 1, at most kFastDigits digits, a
// width up to 64, a value that fits; false when the general path must write it.
bool edit_e_fast(char* p, double v, int w, int d, int e, int scale, char letter) {
  const int sig = scale == 0 ? d : d + 1;
  if (w > 64 || (scale != 0 && scale != 1) || sig < 1 || sig > kFastDigits || !std::isfinite(v)) return false;
  const double a = std::fabs(v);
  std::uint64_t n = 0;
  int exp10 = 0;
  if (a != 0.0) {
    int e10 = 0;
    if (!significant_digits(a, sig, n, e10)) return false;
    exp10 = e10 + 1 - scale;
  }
  const int ax = exp10 < 0 ? -exp10 : exp10;
  const int nx = ax < 10 ? 1 : ax < 100 ? 2 : ax < 1000 ? 3 : 4;
  const int ew = e > 0 ? e : nx <= 2 ? 2 : 3;  // exponent digits
  if (nx > ew) return false;
  const bool neg = std::signbit(v);
  int len = (neg ? 1 : 0) + 1 + sig + (e > 0 ? 2 + e : 4);
  const bool zero = scale == 0 && len < w;
  if (zero) ++len;
  if (len > w) return false;
  std::memset(p, ' ', 64);  // the field and the slack after it, at once
  char* q = p + (w - len);
  if (neg) *q++ = '-';
  char digits[32];
  const char* t = digits;
  if (sig <= 9) {
    put_nine_digits(digits, static_cast<std::uint32_t>(n));
    t = digits + (9 - sig);
  } else {
    put_digits(digits + sig, n, sig);
  }
  if (scale == 0) {
    if (zero) *q++ = '0';
    *q++ = '.';
    std::memcpy(q, t, 16);
    q += sig;
  } else {
    q[0] = t[0];
    q[1] = '.';
    std::memcpy(q + 2, t + 1, 15);
    q += sig + 1;
  }
  if (e > 0 || nx <= 2) *q++ = letter;
  *q++ = exp10 < 0 ? '-' : '+';
  if (ew == 3 && ax < 1000) {
    q[0] = static_cast<char>('0' + ax / 100);
    q[1] = kDigitPairs[2 * (ax % 100)];
    q[2] = kDigitPairs[2 * (ax % 100) + 1];
  } else if (ew == 2 && ax < 100) {
    q[0] = kDigitPairs[2 * ax];
    q[1] = kDigitPairs[2 * ax + 1];
  } else {
    put_digits(q + ew, static_cast<std::uint64_t>(ax), ew);
  }
  return true;
}

}  // namespace

bool short_e_field(int w, int d, int e, int scale) {
  const int sig = scale == 0 ? d : d + 1;
  return (scale == 0 || scale == 1) && sig >= 1 && sig <= 9 && (e == 0 || e == 2 || e == 3) &&
         1 + 1 + sig + (e > 0 ? 2 + e : 4) <= w;
}

bool edit_e_short(char* p, double v, int w, int d, int e, int scale, char letter) {
  const int sig = scale == 0 ? d : d + 1;
  const auto bits = std::bit_cast<std::uint64_t>(v);
  const bool neg = (bits >> 63) != 0;
  const double a = std::bit_cast<double>(bits & ~(std::uint64_t{1} << 63));
  std::uint64_t n = 0;
  int x = 0;  // the exponent the field shows
  if (a != 0.0) {
    int e10 = 0;
    if (!significant_digits(a, sig, n, e10)) return false;
    x = e10 + 1 - scale;
  }
  const int ax = x < 0 ? -x : x;
  char* q = p + w;  // the field from its end
  if (e == 3 || (e == 0 && ax >= 100)) {
    if (ax >= 1000) return false;
    q -= 3;
    q[0] = static_cast<char>('0' + ax / 100);
    q[1] = kDigitPairs[2 * (ax % 100)];
    q[2] = kDigitPairs[2 * (ax % 100) + 1];
  } else {
    if (ax >= 100) return false;
    q -= 2;
    q[0] = kDigitPairs[2 * ax];
    q[1] = kDigitPairs[2 * ax + 1];
  }
  *--q = x < 0 ? '-' : '+';
  if (e > 0 || ax < 100) *--q = letter;
  char digits[9];
  put_nine_digits(digits, static_cast<std::uint32_t>(n));
  const char* t = digits + (9 - sig);
  q -= sig + 1;
  if (scale == 0) {
    q[0] = '.';
    std::memcpy(q + 1, t, static_cast<std::size_t>(sig));
    if (q - p > (neg ? 1 : 0)) *--q = '0';  // the zero before the point, where there is room
  } else {
    q[0] = t[0];
    q[1] = '.';
    std::memcpy(q + 2, t + 1, static_cast<std::size_t>(sig - 1));
  }
  if (neg) *--q = '-';
  std::memset(p, ' ', static_cast<std::size_t>(q - p));
  return true;
}

void edit_e(char* p, double v, int w, int d, int e, int scale, char letter) {
  if (edit_e_fast(p, v, w, d, e, scale, letter)) return;
  if (!std::isfinite(v)) {
    right(p, nonfinite_text(v, w), w);
    return;
  }
  // k digits before the point when k > 0, else -k zeros after it
  if (scale <= -d || scale > d + 1) {
    stars(p, w);
    return;
  }
  bool neg = std::signbit(v);
  double a = std::fabs(v);
  int sig = scale <= 0 ? d + scale : d + 1;
  Digits g;
  int exp10 = 0;
  if (a != 0.0) {
    g.significant(a, sig);
    exp10 = g.exp - scale;
  }
  int ax = exp10 < 0 ? -exp10 : exp10;
  char xd[16];
  const char* x0 = small_digits(ax, xd + sizeof xd);
  int nx = static_cast<int>(xd + sizeof xd - x0);
  long elen;
  if (e > 0) {
    if (nx > e) {
      stars(p, w);
      return;
    }
    elen = 2L + e;
  } else {
    if (nx > 3) {
      stars(p, w);
      return;
    }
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
    stars(p, w);
    return;
  }
  Field f(p, w, len);
  if (neg) f.put('-');
  auto digits = [&](std::size_t from, std::size_t to) {
    if (a == 0.0)
      f.put(to - from, '0');
    else
      f.put(g.view().substr(from, to - from));
  };
  std::size_t ns = static_cast<std::size_t>(sig);
  if (scale <= 0) {
    if (zero) f.put('0');
    f.put('.');
    f.put(static_cast<std::size_t>(-scale), '0');
    digits(0, ns);
  } else {
    std::size_t ks = static_cast<std::size_t>(scale);
    digits(0, ks);
    f.put('.');
    digits(ks, ns);
  }
  // Ee: the letter, the sign and e digits; else E with two digits, or the sign and three
  int width = e > 0 ? e : nx <= 2 ? 2 : 3;
  if (e > 0 || nx <= 2) f.put(letter);
  f.put(exp10 < 0 ? '-' : '+');
  f.put(static_cast<std::size_t>(width - nx), '0');
  f.put(std::string_view(x0, static_cast<std::size_t>(nx)));
}

void edit_g(char* p, double v, int w, int d, int e, int scale) {
  if (!std::isfinite(v)) {
    right(p, nonfinite_text(v, w), w);
    return;
  }
  int n = e > 0 ? e + 2 : 4;
  double a = std::fabs(v);
  // F editing in w-n columns and n blanks; a field that does not fit is w asterisks
  auto fixed = [&](int decimals) {
    edit_f(p, v, w - n, decimals, 0);
    if (p[0] == '*')
      stars(p, w);
    else
      std::memset(p + (w - n), ' ', static_cast<std::size_t>(n));
  };
  if (a == 0.0) {
    if (w - n < 1 || d < 1) {
      edit_e(p, v, w, d, e, scale, 'E');
      return;
    }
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
  edit_e(p, v, w, d, e, scale, 'E');
}

void put_f(std::string& out, double v, int w, int d, int scale) {
  edit_f(grow(out, w), v, w, d, scale);
  shrink(out);
}

void put_e(std::string& out, double v, int w, int d, int e, int scale, char letter) {
  edit_e(grow(out, w), v, w, d, e, scale, letter);
  shrink(out);
}

void put_g(std::string& out, double v, int w, int d, int e, int scale) {
  edit_g(grow(out, w), v, w, d, e, scale);
  shrink(out);
}

void edit_item(char* p, const Token& t, const OutItem& it, int w, int scale) {
  using K = OutItem::Kind;
  if (t.type == T::A) {
    if (it.kind != K::Text) throw std::invalid_argument("A edit descriptor for a number");
    // a text is a blank-padded variable: shorter ones are filled with blanks
    const std::size_t n = std::min(it.s.size(), static_cast<std::size_t>(w));
    std::memcpy(p, it.s.data(), n);
    std::memset(p + n, ' ', static_cast<std::size_t>(w) - n);
    return;
  }
  if (it.kind == K::Text) throw std::invalid_argument("numeric edit descriptor for a text: " + std::string(it.s));
  if (t.type == T::I || (t.type == T::G && it.kind == K::Int)) {
    if (it.kind != K::Int) throw std::invalid_argument("I edit descriptor for a real");
    edit_int(p, it.i, w, t.d, t.type == T::I && t.e == 1);
    return;
  }
  const double v = it.kind == K::Int ? static_cast<double>(it.i) : it.r;
  switch (t.type) {
    case T::F: edit_f(p, v, w, t.d, scale); break;
    case T::E: edit_e(p, v, w, t.d, t.e, scale, 'E'); break;
    case T::D: edit_e(p, v, w, t.d, t.e, scale, 'D'); break;
    case T::G: edit_g(p, v, w, t.d, t.e, scale); break;
    default: break;
  }
}

}  // namespace recio::detail

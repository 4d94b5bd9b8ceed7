// Random formats, values and records: a malformed format is std::invalid_argument, a
// malformed record is a status; nothing else escapes and nothing overruns (run under ASan).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "recio/recio.hpp"

namespace {

// Source of the test input. Every draw goes through the one engine, so a seed fixes the whole run.
// The sequence depends on the order and number of calls: one more draw anywhere changes everything
// generated after it.
class Gen {
 public:
  explicit Gen(unsigned seed) : rng_(seed) {}
  // Both ends are included, and a must not exceed b.
  int in(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng_); }

  // Widths and digit counts mostly small, sometimes long enough to outgrow any fixed buffer.
  std::string num(int small) { return std::to_string(in(0, 9) == 0 ? in(0, 120) : in(0, small)); }

  // Makes one edit descriptor, literal, separator or group, and calls itself for the contents of
  // groups and for what follows a repeat count or 1P. Results need not be valid, since
  // check_format sorts them out later.
  std::string item(int depth) {
    switch (in(0, 16)) {
      case 0: return std::string("I") + num(20) + (in(0, 1) ? std::string(".") + num(8) : "");
      case 1: return std::string("F") + num(30) + "." + num(12);
      case 2: return std::string("E") + num(30) + "." + num(12) + (in(0, 2) ? "" : std::string("E") + num(4));
      case 3: return std::string("D") + num(30) + "." + num(12);
      case 4: return std::string("G") + num(30) + "." + num(12) + (in(0, 3) ? "" : std::string("E") + num(4));
      case 5: return in(0, 1) ? "A" : std::string("A") + num(12);
      case 6: return num(20) + "X";
      case 7: return in(0, 2) ? "/" : std::to_string(in(0, 3)) + "/";
      case 8: return ":";
      case 9: return std::to_string(in(-6, 6)) + "P";
      case 10: return "'a''b'";
      case 11: {
        int n = in(0, 4);
        // nH takes the next n characters as text, so these are ones that would otherwise be
        // delimiters: n = 3 gives 3Hx)( with unbalanced parentheses inside the literal.
        return std::to_string(n) + "H" + std::string("x)(,'").substr(0, static_cast<std::size_t>(n));
      }
      case 12:
      case 13: {
        // Ends the nesting of groups; without it the recursion would have no fixed bound on them.
        if (depth > 3) return "I3";
        std::string g = in(0, 1) ? std::to_string(in(0, 4)) : "";
        g += "(";
        int n = in(0, 4);
        for (int i = 0; i < n; ++i) g += std::string(i ? "," : "") + item(depth + 1);
        return g + ")";
      }
      // The count is put straight before the item, so digits can run together: 3 before 4X becomes
      // 34X, while 3 before a group repeats it.
      case 14: return std::to_string(in(1, 5)) + item(depth + 1);
      case 15: return "1P" + item(depth + 1);
      default: return std::string(1, "()'\",.:/-+0123456789PXHIEFDGAQ "[in(0, 30)]);
    }
  }

  std::string format() {
    std::string f = "(";
    int n = in(0, 6);
    for (int i = 0; i < n; ++i) f += std::string(i ? "," : "") + item(0);
    f += ")";
    // The string holds at least the two parentheses, so there is a character to remove. This and
    // the insertion below are drawn separately, one time in five each, leaving 16 of 25 formats
    // undamaged.
    if (in(0, 4) == 0) f.erase(static_cast<std::size_t>(in(0, static_cast<int>(f.size()) - 1)), 1);
    if (in(0, 4) == 0) f.insert(static_cast<std::size_t>(in(0, static_cast<int>(f.size()))), 1, "()'.,-9EP"[in(0, 8)]);
    return f;
  }

  double real() {
    switch (in(0, 9)) {
      case 0: return 0.0;
      case 1: return -0.0;
      case 2: return std::numeric_limits<double>::quiet_NaN();
      case 3: return in(0, 1) ? HUGE_VAL : -HUGE_VAL;
      case 4: return std::numeric_limits<double>::denorm_min() * in(1, 1000);
      case 5: return std::numeric_limits<double>::max() / in(1, 1000);
      // May also give subnormals or an infinity: 5 times 10^308 overflows.
      default: return std::uniform_real_distribution<double>(-10, 10)(rng_) * std::pow(10.0, in(-320, 308));
    }
  }

  std::string record() {
    static const char cs[] = "0123456789     +-.eEdDq,*/'\"abcNnIi\t";
    std::string r;
    int n = in(0, 50);
    // sizeof counts the terminating null, so the last usable index is two less.
    for (int i = 0; i < n; ++i) r += cs[in(0, static_cast<int>(sizeof cs) - 2)];
    return r;
  }

 private:
  std::mt19937 rng_;
};

TEST(RandomInput, FormatsValuesAndRecords) {
  Gen g(20240611);
  const std::vector<std::string> texts = {"", "H2", "ABCDEFGHIJKLMNOP"};
  int parsed = 0;
  for (int it = 0; it < 4000; ++it) {
    std::string f = g.format();
    SCOPED_TRACE(f);
    try {
      recio::check_format(f);
    } catch (const std::invalid_argument&) {
      continue;
    }
    ++parsed;

    recio::OutList out;
    int n = g.in(0, 8);
    for (int i = 0; i < n; ++i) {
      switch (g.in(0, 2)) {
        case 0: out.add(g.in(-100000, 100000)); break;
        case 1: out.add(g.real()); break;
        default: out.add(texts[static_cast<std::size_t>(g.in(0, 2))]); break;
      }
    }
    try {  // values that do not suit their descriptors are invalid_argument too
      (void)recio::format_records(f, out);
    } catch (const std::invalid_argument&) {
    }

    std::vector<std::string> recs;
    for (int i = g.in(0, 3); i > 0; --i) recs.push_back(g.record());
    // The input list writes into these vectors. They are sized beforehand and never grow, and at
    // most six of the eight slots are used.
    std::vector<int> iv(8);
    std::vector<double> dv(8);
    std::vector<float> fv(8);
    std::vector<std::string> sv(8);
    recio::InList in;
    for (std::size_t i = 0, m = static_cast<std::size_t>(g.in(0, 6)); i < m; ++i) {
      switch (g.in(0, 3)) {
        case 0: in.add(iv[i]); break;
        case 1: in.add(dv[i]); break;
        case 2: in.add(fv[i]); break;
        default:
          if (g.in(0, 1))
            in.add(sv[i]);
          else
            in.add(recio::Chars{sv[i], g.in(1, 12)});
      }
    }
    try {
      int st = recio::parse_records(f, recs, in);
      EXPECT_TRUE(st == recio::kOk || st == recio::kEnd || st == recio::kError) << st;
    } catch (const std::invalid_argument&) {
    }
    // No format is involved here, so this call stands outside a try: an exception from it fails
    // the test.
    int st = recio::parse_list(recs, in);
    EXPECT_TRUE(st == recio::kOk || st == recio::kEnd || st == recio::kError) << st;
  }
  // Guards against a generator whose formats are nearly all rejected, which would leave the loop
  // passing without testing much.
  EXPECT_GT(parsed, 1000);
}

// A written field read back with its own format and written again gives the same text.
TEST(RandomInput, WrittenFieldsReadBackToTheSameText) {
  Gen g(7);
  const char* descs[] = {"E", "D", "F", "G", "1PE", "-2PF", "2PF", "3PE", "-1PE", "1PD"};
  int checked = 0;
  for (int it = 0; it < 4000; ++it) {
    std::string dsc = descs[g.in(0, 9)];
    int d = g.in(0, 14);
    int w = g.in(d + 2, d + 12);
    std::string f = "(" + dsc + std::to_string(w) + "." + std::to_string(d) + ")";
    // F and G forms take any d here. The E and D forms need -d < k <= d+1, so k = -1 and k = 3
    // both need d of at least 2; d = 0 is skipped for all of them.
    if (dsc == "F" || dsc == "G" || dsc == "2PF" || dsc == "-2PF") {
    } else if (d == 0 || (dsc == "-1PE" && d < 2) || (dsc == "3PE" && d < 2)) {
      continue;  // outside the range of the scale factor
    }
    double v = g.real();
    if (!std::isfinite(v) || std::fabs(v) < 1e-300 || std::fabs(v) > 1e300) continue;  // keep clear of the limits
    std::string s = recio::fmt(f, v);
    // A field filled with asterisks holds no digits to read back.
    if (s.find('*') != std::string::npos) continue;
    double back = 0;
    ASSERT_EQ(recio::read_str(s, f, back), recio::kOk) << f << " [" << s << "]";
    // Texts are compared, not values, because digits are lost in writing: with E10.3, 1.23456
    // gives 0.123E+01, which reads as 1.23 and writes the same field again.
    EXPECT_EQ(recio::fmt(f, back), s) << f << " " << v;
    ++checked;
  }
  EXPECT_GT(checked, 500);
}

}  // namespace

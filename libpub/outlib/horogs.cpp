// Sensitivity bar charts.
#include <algorithm>
#include <cmath>
#include <string>

#include "outlib/charts.hpp"
#include "recio/recio.hpp"

namespace pub {

namespace {

constexpr double kCutl = 0.01;  // cutl: smallest normalised sensitivity shown

// The larger of a and b in magnitude (a on ties).
double larger(double a, double b) { return std::fabs(b) > std::fabs(a) ? b : a; }

// One part of a section: n entries, two sets with leading dimension ld at column t; count the
// number of entries the sets hold. Writes the missing-data message when count differs from n,
// else one line per entry whose normalised value reaches cutl.
template <class Line>
void part(int iunit, int n, int count, const double* s1, const double* s2, int ld, int t, const char* missing,
          Line line) {
  if (count != n) {
    recio::write(iunit, missing);
    return;
  }
  const auto value = [&](int j) {
    const std::ptrdiff_t at = (j - 1) + static_cast<std::ptrdiff_t>(t - 1) * ld;
    return larger(s1[at], s2[at]);
  };
  double vmax = 0.0;
  for (int j = 1; j <= n; ++j) vmax = std::max(vmax, std::fabs(value(j)));
  if (!(vmax > 0.0)) return;
  for (int j = 1; j <= n; ++j) {
    const double s = value(j) / vmax;
    if (std::fabs(s) >= kCutl) line(j, s, defbar(s, 1.0));
  }
}

}  // namespace

std::string defbar(double v, double vmax) {
  std::string bar(41, ' ');
  bar[20] = 'I';
  const double r = vmax != 0.0 ? v / vmax : 0.0;
  for (int k = 1; k <= 20; ++k) {
    const double step = k / 20.0;
    if (step - 0.02 < r) bar[static_cast<std::size_t>(20 + k)] = 'X';
    if (r < -step + 0.02) bar[static_cast<std::size_t>(20 - k)] = 'X';
  }
  if (r > 1.02) bar[40] = '>';
  if (r < -1.02) bar[0] = '<';
  return bar;
}

void horogs(int iunit, int ntrack, const std::string* track, int nreac, int nsreac, const double* sr1,
            const double* sr2, int ldr, int nspec, int nsspec, const std::string* spec, const double* si1,
            const double* si2, int lds) {
  for (int t = 1; t <= ntrack; ++t) {
    recio::write(iunit, "(' ',19X,'Sensitivity analysis with respect to ',A8,/)", track[t - 1]);
    part(iunit, nreac, nsreac, sr1, sr2, ldr, t,
         "(' ',' Global sensitivity with respect to reactions ','cannot be computed',/,' ',' -> missing data')",
         [&](int j, double s, const std::string& bar) {
           recio::write(iunit, "(' ','Reaction ',I4,' :',2X,'S = ',1PE9.2,7X,A41)", j, s, bar);
         });
    part(iunit, nspec, nsspec, si1, si2, lds, t,
         "(' ',' Global sensitivity with respect to initial values ','cannot be computed',/,' ',' -> missing data')",
         [&](int i, double s, const std::string& bar) {
           recio::write(iunit,
                        "(' ',4X,':',1X,' Initial value of species ',A8,':',15X,'Sensitivity = ',1PE9.2,8X,A41)",
                        spec[i - 1], s, bar);
         });
  }
}

}  // namespace pub

// Short text label of a single-precision number.
#include <cmath>

#include "outlib/charts.hpp"
#include "recio/recio.hpp"

namespace pub {

// Splits a number into a decimal mantissa and exponent and builds the label from its digits by
// truncation. A non-finite x leaves early, before any digit is indexed.
void numana(float x, float& xm, int& iexp, std::string& csign, std::string& cstr, int& nchar) {
  static constexpr char kDigits[] = "0123456789";
  nchar = 9;
  csign.assign(1, x < 0.0f ? '-' : ' ');
  if (!std::isfinite(x)) {
    xm = 0.0f;
    iexp = 0;
    cstr = recio::nonfinite_field(x, nchar);
    return;
  }
  const float a = std::fabs(x);
  if (a == 0.0f) {
    iexp = 0;
    xm = 0.0f;
  } else {
    const float lg = std::log10(a);
    iexp = static_cast<int>(std::trunc(lg));
    xm = a / std::pow(10.0f, static_cast<float>(iexp));
    if (lg != 0.0f) {
      xm += 0.00051f;
      if (xm >= 10.0f) {
        xm /= 10.0f;
        ++iexp;
      }
      // Truncating the logarithm towards zero leaves a mantissa below 1 for small numbers: 0.05
      // gives iexp -1 and xm 0.5, which becomes 5.0051 with iexp -2 here, label " 5.00E-02".
      if (xm < 1.0f) {
        xm *= 10.0f;
        --iexp;
      }
    }
  }
  const int d1 = static_cast<int>(xm);
  const float f1 = 10.0f * (xm - static_cast<float>(d1));
  const int d2 = static_cast<int>(f1);
  const int d3 = static_cast<int>(10.0f * (f1 - static_cast<float>(d2)));
  // A float's decimal exponent stays within two digits, so both table lookups below are in range.
  const int e = std::abs(iexp);
  cstr = csign;
  cstr += kDigits[d1];
  cstr += '.';
  cstr += kDigits[d2];
  cstr += kDigits[d3];
  cstr += 'E';
  cstr += iexp < 0 ? '-' : '+';
  cstr += kDigits[e / 10];
  cstr += kDigits[e % 10];
}

}  // namespace pub

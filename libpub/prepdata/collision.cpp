// Stockmayer collision integrals from the Monchick-Mason tables (single precision, as
// published to four digits), and Parker's rotational relaxation factor.
#include "prepdata/collision.hpp"

#include <cmath>

#include "recio/recio.hpp"

namespace pub {

namespace {

// Looks up reduced collision integrals by interpolating two constant tables, and supplies two
// independent helpers, a temperature correction factor and a measurement of machine precision. A
// lookup in mxiome first checks its arguments, then either evaluates a cubic in the reduced
// temperature (above 100) or picks three neighbouring rows and, for a nonzero dipole, three
// columns. mxiint then interpolates along the dipole axis once per row and finally along
// temperature. Failure is reported through status with a returned 0.0, so callers must test status
// before using the value. No mutable state is kept between calls.
constexpr int kNT = 37;  // reduced temperatures
constexpr int kND = 8;   // reduced dipole moments

// Must stay strictly increasing and in step with the table rows: the row search relies on the
// order, and mxiint divides by the differences of neighbours. The spacing is uneven, so an index
// cannot be computed from the value.
constexpr float tstern[kNT] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f,
                               1.2f, 1.4f, 1.6f, 1.8f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 5.0f,
                               6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 12.0f, 14.0f, 16.0f, 18.0f, 20.0f,
                               25.0f, 30.0f, 35.0f, 40.0f, 50.0f, 75.0f, 100.0f};

// Same ordering rule as tstern. The first entry has to stay zero, because column 1 is read
// directly for nonpolar pairs.
constexpr float delta[kND] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 2.5f};

// Omega(1,1)*: rows tstern, columns delta.
constexpr float o[kNT][kND] = {
    {4.008f, 4.002f, 4.655f, 5.52f, 6.454f, 8.214f, 9.824f, 11.31f},
    {3.130f, 3.164f, 3.355f, 3.721f, 4.198f, 5.23f, 6.225f, 7.160f},
    {2.649f, 2.657f, 2.77f, 3.002f, 3.319f, 4.054f, 4.785f, 5.483f},
    {2.314f, 2.32f, 2.402f, 2.572f, 2.812f, 3.386f, 3.972f, 4.539f},
    {2.066f, 2.073f, 2.14f, 2.278f, 2.472f, 2.946f, 3.437f, 3.918f},
    {1.877f, 1.885f, 1.944f, 2.06f, 2.225f, 2.628f, 3.054f, 3.474f},
    {1.729f, 1.738f, 1.79f, 1.893f, 2.036f, 2.388f, 2.763f, 3.137f},
    {1.6122f, 1.622f, 1.67f, 1.76f, 1.886f, 2.198f, 2.535f, 2.872f},
    {1.517f, 1.527f, 1.572f, 1.653f, 1.765f, 2.044f, 2.35f, 2.657f},
    {1.44f, 1.45f, 1.49f, 1.564f, 1.665f, 1.917f, 2.196f, 2.478f},
    {1.3204f, 1.33f, 1.364f, 1.425f, 1.51f, 1.72f, 1.956f, 2.199f},
    {1.234f, 1.24f, 1.272f, 1.324f, 1.394f, 1.573f, 1.777f, 1.99f},
    {1.168f, 1.176f, 1.202f, 1.246f, 1.306f, 1.46f, 1.64f, 1.827f},
    {1.1166f, 1.124f, 1.146f, 1.185f, 1.237f, 1.372f, 1.53f, 1.7f},
    {1.075f, 1.082f, 1.102f, 1.135f, 1.181f, 1.3f, 1.441f, 1.592f},
    {1.0006f, 1.005f, 1.02f, 1.046f, 1.08f, 1.17f, 1.278f, 1.397f},
    {0.95f, 0.9538f, 0.9656f, 0.9852f, 1.012f, 1.082f, 1.168f, 1.265f},
    {0.9131f, 0.9162f, 0.9256f, 0.9413f, 0.9626f, 1.019f, 1.09f, 1.17f},
    {0.8845f, 0.8871f, 0.8948f, 0.9076f, 0.9252f, 0.972f, 1.03f, 1.098f},
    {0.8428f, 0.8446f, 0.850f, 0.859f, 0.8716f, 0.9053f, 0.9483f, 0.9984f},
    {0.813f, 0.8142f, 0.8183f, 0.825f, 0.8344f, 0.8598f, 0.8927f, 0.9316f},
    {0.7898f, 0.791f, 0.794f, 0.7993f, 0.8066f, 0.8265f, 0.8526f, 0.8836f},
    {0.7711f, 0.772f, 0.7745f, 0.7788f, 0.7846f, 0.8007f, 0.822f, 0.8474f},
    {0.7555f, 0.7562f, 0.7584f, 0.7619f, 0.7667f, 0.78f, 0.7976f, 0.8189f},
    {0.7422f, 0.743f, 0.7446f, 0.7475f, 0.7515f, 0.7627f, 0.7776f, 0.796f},
    {0.72022f, 0.7206f, 0.722f, 0.7241f, 0.7271f, 0.7354f, 0.7464f, 0.76f},
    {0.7025f, 0.703f, 0.704f, 0.7055f, 0.7078f, 0.7142f, 0.7228f, 0.7334f},
    {0.68776f, 0.688f, 0.6888f, 0.6901f, 0.6919f, 0.697f, 0.704f, 0.7125f},
    {0.6751f, 0.6753f, 0.676f, 0.677f, 0.6785f, 0.6827f, 0.6884f, 0.6955f},
    {0.664f, 0.6642f, 0.6648f, 0.6657f, 0.6669f, 0.6704f, 0.6752f, 0.681f},
    {0.6414f, 0.6415f, 0.6418f, 0.6425f, 0.6433f, 0.6457f, 0.649f, 0.653f},
    {0.6235f, 0.6236f, 0.6239f, 0.6243f, 0.6249f, 0.6267f, 0.629f, 0.632f},
    {0.60882f, 0.6089f, 0.6091f, 0.6094f, 0.61f, 0.6112f, 0.613f, 0.6154f},
    {0.5964f, 0.5964f, 0.5966f, 0.597f, 0.5972f, 0.5983f, 0.600f, 0.6017f},
    {0.5763f, 0.5763f, 0.5764f, 0.5766f, 0.5768f, 0.5775f, 0.5785f, 0.58f},
    {0.5415f, 0.5415f, 0.5416f, 0.5416f, 0.5418f, 0.542f, 0.5424f, 0.543f},
    {0.518f, 0.518f, 0.5182f, 0.5184f, 0.5184f, 0.5185f, 0.5186f, 0.5187f},
};

// Omega(2,2)*: rows tstern, columns delta.
constexpr float p[kNT][kND] = {
    {4.1f, 4.266f, 4.833f, 5.742f, 6.729f, 8.624f, 10.34f, 11.89f},
    {3.263f, 3.305f, 3.516f, 3.914f, 4.433f, 5.57f, 6.637f, 7.618f},
    {2.84f, 2.836f, 2.936f, 3.168f, 3.511f, 4.329f, 5.126f, 5.874f},
    {2.531f, 2.522f, 2.586f, 2.749f, 3.004f, 3.64f, 4.282f, 4.895f},
    {2.284f, 2.277f, 2.329f, 2.46f, 2.665f, 3.187f, 3.727f, 4.249f},
    {2.084f, 2.081f, 2.13f, 2.243f, 2.417f, 2.862f, 3.329f, 3.786f},
    {1.922f, 1.924f, 1.97f, 2.072f, 2.225f, 2.641f, 3.028f, 3.435f},
    {1.7902f, 1.795f, 1.84f, 1.934f, 2.07f, 2.417f, 2.788f, 3.156f},
    {1.682f, 1.689f, 1.733f, 1.82f, 1.944f, 2.258f, 2.596f, 2.933f},
    {1.593f, 1.6f, 1.644f, 1.725f, 1.84f, 2.124f, 2.435f, 2.746f},
    {1.455f, 1.465f, 1.504f, 1.574f, 1.67f, 1.913f, 2.181f, 2.45f},
    {1.355f, 1.365f, 1.4f, 1.461f, 1.544f, 1.754f, 1.989f, 2.228f},
    {1.28f, 1.289f, 1.321f, 1.374f, 1.447f, 1.63f, 1.838f, 2.053f},
    {1.222f, 1.231f, 1.26f, 1.306f, 1.37f, 1.532f, 1.718f, 1.912f},
    {1.176f, 1.184f, 1.209f, 1.25f, 1.307f, 1.45f, 1.618f, 1.795f},
    {1.0933f, 1.1f, 1.119f, 1.15f, 1.193f, 1.304f, 1.435f, 1.578f},
    {1.039f, 1.044f, 1.06f, 1.083f, 1.117f, 1.204f, 1.31f, 1.428f},
    {0.9996f, 1.004f, 1.016f, 1.035f, 1.062f, 1.133f, 1.22f, 1.32f},
    {0.9699f, 0.9732f, 0.983f, 0.9991f, 1.021f, 1.08f, 1.153f, 1.236f},
    {0.9268f, 0.9291f, 0.936f, 0.9473f, 0.9628f, 1.005f, 1.058f, 1.12f},
    {0.8962f, 0.8979f, 0.903f, 0.9114f, 0.923f, 0.9545f, 0.9955f, 1.044f},
    {0.8727f, 0.8741f, 0.878f, 0.8845f, 0.8935f, 0.918f, 0.9505f, 0.9893f},
    {0.8538f, 0.8549f, 0.858f, 0.8632f, 0.8703f, 0.89f, 0.9164f, 0.9482f},
    {0.8379f, 0.8388f, 0.8414f, 0.8456f, 0.8515f, 0.868f, 0.8895f, 0.916f},
    {0.8243f, 0.8251f, 0.8273f, 0.8308f, 0.8356f, 0.8493f, 0.8676f, 0.89f},
    {0.8018f, 0.8024f, 0.8039f, 0.8065f, 0.81f, 0.82f, 0.8337f, 0.8504f},
    {0.7836f, 0.784f, 0.7852f, 0.7872f, 0.7899f, 0.7976f, 0.808f, 0.8212f},
    {0.7683f, 0.7687f, 0.7696f, 0.771f, 0.7733f, 0.7794f, 0.788f, 0.7983f},
    {0.7552f, 0.7554f, 0.7562f, 0.7575f, 0.7592f, 0.764f, 0.771f, 0.7797f},
    {0.7436f, 0.7438f, 0.7445f, 0.7455f, 0.747f, 0.7512f, 0.757f, 0.7642f},
    {0.71982f, 0.72f, 0.7204f, 0.7211f, 0.7221f, 0.725f, 0.7289f, 0.7339f},
    {0.701f, 0.7011f, 0.7014f, 0.702f, 0.7026f, 0.7047f, 0.7076f, 0.7112f},
    {0.68545f, 0.6855f, 0.686f, 0.686f, 0.6867f, 0.6883f, 0.6905f, 0.693f},
    {0.6723f, 0.6724f, 0.6726f, 0.673f, 0.6733f, 0.6745f, 0.676f, 0.6784f},
    {0.651f, 0.651f, 0.6512f, 0.6513f, 0.6516f, 0.6524f, 0.6534f, 0.6546f},
    {0.614f, 0.614f, 0.6143f, 0.6145f, 0.6147f, 0.6148f, 0.6148f, 0.6147f},
    {0.5887f, 0.5889f, 0.5894f, 0.59f, 0.5903f, 0.5901f, 0.5895f, 0.5885f},
};

// The accessors take 1-based indices and widen the single-precision entries to double, so 0.1f is
// compared as the widened float and not as the double 0.1.
double ts(int i) { return static_cast<double>(tstern[i - 1]); }
double dl(int i) { return static_cast<double>(delta[i - 1]); }
// Every kind other than kOmega11 reads the second table, so the kind has to be checked beforehand,
// as mxiome does.
double tab(int kind, int i, int j) {
  return static_cast<double>(kind == kOmega11 ? o[i - 1][j - 1] : p[i - 1][j - 1]);
}

}  // namespace

// Status starts at 1 and is cleared on each failing path. The range test comes before the search,
// so the cubics and the tables are reached with arguments already limited.
double mxiome(int kind, double tstar, double dstar, int lunit, int& status) {
  status = 1;
  // An unknown kind fails silently; the other two failures also write a message to lunit.
  if (kind != kOmega11 && kind != kOmega22) {
    status = 0;
    return 0.0;
  }
  // The small tolerances admit rounding noise around zero dipole and the lower temperature limit.
  // A dipole beyond the tolerance is refused above 100, since the cubics there depend on
  // temperature alone.
  if (dstar < -0.00001 || dstar > 2.5 || tstar < 0.09999 || tstar > 500.0 ||
      (std::fabs(dstar) > 0.00001 && tstar > 100.0)) {
    recio::write(lunit, "(/,5X,'ERROR: Collision integral undefined in -MXIOME-')");
    status = 0;
    return 0.0;
  }
  // The cubics continue the zero-dipole column nearly smoothly: at t = 100 the first gives 0.623 -
  // 0.136 + 0.0346 - 0.00343 = 0.5182, against 0.518 in the table.
  if (tstar > 100.0) {
    const double t = tstar;
    if (kind == kOmega11) return 0.623 - 0.00136 * t + 3.46e-6 * t * t - 3.43e-9 * t * t * t;
    return 0.703 - 0.00146 * t + 3.57e-6 * t * t - 3.43e-9 * t * t * t;
  }

  // Centre row: the bracketing interval and the next grid point above it.
  int e = 0;
  // Searching downwards makes the upper end of the bracketing interval the centre where possible.
  // For tstar = 1.1, row 12 fails because 1.2 is not below 1.1, and row 11 matches, giving the
  // points 1.0, 1.2 and 1.4. In the last interval the centre is the lower end: 80 uses 50, 75 and
  // 100. Stopping at kNT - 1 and 2 keeps both neighbours inside the table.
  for (int i = kNT - 1; i >= 2; --i) {
    if (ts(i - 1) < tstar && tstar <= ts(i + 1)) {
      e = i;
      break;
    }
  }
  // Written as a negated comparison so that a NaN dipole counts as polar, finds no column and ends
  // in the error below.
  const bool polar = !(std::fabs(dstar) < 0.00001);
  int m = 0;
  if (polar) {
    // Same search as for the rows: dstar = 1.2 gives m = 6 and the points 1.0, 1.5 and 2.0.
    for (int j = kND - 1; j >= 2; --j) {
      if (dl(j - 1) < dstar && dstar <= dl(j + 1)) {
        m = j;
        break;
      }
    }
  }
  // A NaN tstar also ends here, because it passes the range comparisons and matches no row. m may
  // be 0 only for a nonpolar pair, which does not use it.
  if (e == 0 || (polar && m == 0)) {
    recio::write(lunit, "(/,5X,'ERROR: Table of collision integrals in -MXIOME- ','incorrect')");
    status = 0;
    return 0.0;
  }

  const double tx[3] = {ts(e - 1), ts(e), ts(e + 1)};
  double ty[3];
  // m is still 0 here, so the dipole neighbours must not be formed; the zero-dipole column is
  // taken as it stands.
  if (!polar) {
    for (int r = 0; r < 3; ++r) ty[r] = tab(kind, e - 1 + r, 1);
  } else {
    const double dx[3] = {dl(m - 1), dl(m), dl(m + 1)};
    // Reduces the 3 x 3 block to one value per row at dstar, leaving a single interpolation in
    // temperature.
    for (int r = 0; r < 3; ++r) {
      const double dy[3] = {tab(kind, e - 1 + r, m - 1), tab(kind, e - 1 + r, m), tab(kind, e - 1 + r, m + 1)};
      mxiint(dstar, dx, dy, ty[r]);
    }
  }
  double y = 0.0;
  mxiint(tstar, tx, ty, y);
  return y;
}

// Blends the straight lines through the lower and upper point pairs. The line of the pair
// enclosing x has weight 1, the other a weight w rising from 0 at the outer point to 1/2 at the
// centre, so all three points are reproduced. With (1.0, 1.44), (1.2, 1.3204), (1.4, 1.234) and x
// = 1.1, the lines give 1.3802 and 1.3636, w = 0.25 and y = 1.3769. The x3 must increase strictly.
void mxiint(double x, const double* x3, const double* y3, double& y) {
  const double s12 = (y3[1] - y3[0]) / (x3[1] - x3[0]);
  const double s23 = (y3[2] - y3[1]) / (x3[2] - x3[1]);
  const double l12 = y3[0] + s12 * (x - x3[0]);
  const double l23 = y3[1] + s23 * (x - x3[1]);
  if (x <= x3[1]) {
    const double w = (x - x3[0]) / (2.0 * (x3[1] - x3[0]));
    y = (l12 + w * l23) / (1.0 + w);
  }
  // At x equal to the centre both branches run, harmlessly: both lines pass through y3[1] there,
  // so either blend returns it.
  if (x >= x3[1]) {
    const double w = (x3[2] - x) / (2.0 * (x3[2] - x3[1]));
    y = (l23 + w * l12) / (1.0 + w);
  }
}

void mxipar(double t, double epsk, double& f) {
  // pi^1.5/2, pi^2/4 + 2, pi^1.5
  const double c1 = static_cast<double>(2.7842f);
  const double c2 = static_cast<double>(4.4674f);
  const double c3 = static_cast<double>(5.5683f);
  // Needs x >= 0 for the root, hence epsk >= 0 and t > 0. The function grows with x, so for
  // positive epsk f is 1 at t = 298 and larger above it: epsk = 298 and t = 1192 give 13.82 /
  // 4.205, about 3.29.
  auto fp = [&](double x) { return 1.0 + c1 * std::sqrt(x) + c2 * x + c3 * std::pow(x, 1.5); };
  f = fp(epsk / 298.0) / fp(epsk / t);
}

void mxirpr(double& eps) {
  // volatile forces each sum to be stored as a double, so that neither wider registers nor
  // constant folding can change when the loop ends.
  volatile double x = 1.0;
  for (;;) {
    volatile double s = 1.0 + x;
    if (s == 1.0) break;
    x = x * 0.5;
  }
  // The loop stops at the first x that no longer changes 1, so the doubled value is the last that
  // did. In IEEE double precision x ends at 2^-53 and eps is 2^-52.
  eps = 2.0 * x;
}

}  // namespace pub

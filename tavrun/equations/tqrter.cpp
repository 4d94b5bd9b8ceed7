// Artificial ignition source; photochemical and global (complex) reaction rates.
#include "equations/tqrter.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>

#include "blocks/blocks.hpp"
#include "blocks/run_plan.hpp"
#include "physchem/blocks.hpp"
#include "physchem/constants.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace tavrun {

namespace {

using pub::kPi9;  // the source shapes and collision rates

// Ends the run after tqrsou has listed the specific reason. The repeat count in the format prints
// the banner three times from one write, and since the function never returns, the shape switch
// needs no fallback volume.
[[noreturn]] void source_error() {
  recio::write(units::kListing, "(3(' ++++++      ERROR IN -TQRSOU-      ++++++',/))");
  recio::stop(recio::kExitRefused);
}

namespace shape = pub::source_shape;

}  // namespace

// Turns the energy of the source into the peak power density that source() later scales by its
// shape, so it must run before source() for the same laser block. The radii are stored even when
// no source is in effect. The geometry is iord: 0 slab, 1 cylinder, otherwise sphere.
void tqrsou(int& ishape, double /*unused1*/, int /*unused2*/, double ri, double ro, int iord) {
  constexpr double f43 = 1.3333333333333333;
  laser(Laser::kR0) = ri;
  laser(Laser::kR1) = ro;
  const double ene = laser(Laser::kEne), rs = laser(Laser::kWidth), ts = laser(Laser::kTime);
  if (ene == 0.0 || ishape == shape::kNone) {
    // The caller's own option is cleared here, so a source() call with it returns zero at its
    // first test.
    if (ene == 0.0) ishape = shape::kNone;
    laser(Laser::kQmax) = 0.0;
    recio::write(units::kListing, "(5X,'NO ARTIFICIAL SOURCE IS IN EFFECT')");
    return;
  }
  // The second kernel sits at the outer radius ro, and the volume used for this shape below is
  // that of a slab.
  if (ishape == shape::kTwoIgnitions && iord != 0) {
    recio::write(units::kListing, "('    TWO IGNITIONS FOR CYLINDER OR SPHERE NOT AVAILABLE ')");
    recio::write(units::kListing, "('    OPTION Source = 9 NEEDS A SLAB (GE 0), GIVEN GE =',I2)", iord);
    source_error();
  }
  const double d = ro - ri;
  // v is the integral of the normalised shape over space: per unit area for the slab, per unit
  // length for the cylinder, the full volume for the sphere. A change to a shape in source() needs
  // the matching change here, or the deposited energy no longer equals ene.
  double v = 0.0;
  switch (ishape) {
    case shape::kGauss8:
      v = iord == 0 ? 0.94174 * rs : iord == 1 ? kPi9 * rs * rs * 0.9064 : f43 * kPi9 * rs * rs * rs * 0.88891;
      break;
    case shape::kGauss4:
      v = iord == 0 ? 0.9064 * rs : iord == 1 ? kPi9 * rs * rs * 0.88622 : f43 * kPi9 * rs * rs * rs * 0.91906;
      break;
    case shape::kGauss2:
      v = iord == 0 ? 0.5 * std::sqrt(kPi9) * rs : iord == 1 ? kPi9 * rs * rs : std::pow(kPi9, 1.5) * rs * rs * rs;
      break;
    case shape::kLinear:
      // Slab: the integral of 1 - r/rs from 0 to rs is 0.5 rs. Cylinder: 2 pi rs^2 (1/2 - 1/3) =
      // pi rs^2 / 3. Sphere: 4 pi rs^3 (1/3 - 1/4), which is also pi rs^3 / 3.
      v = iord == 0 ? 0.5 * rs : iord == 1 ? kPi9 * rs * rs / 3.0 : kPi9 * rs * rs * rs / 3.0;
      break;
    case shape::kExponential:
      v = iord == 0 ? rs : iord == 1 ? 2.0 * kPi9 * rs * rs : 8.0 * kPi9 * rs * rs * rs;
      break;
    case shape::kUniform:
      v = iord == 0 ? d : iord == 1 ? kPi9 * d * d : f43 * kPi9 * d * d * d;
      break;
    case shape::kTwoIgnitions:
      // The volume of one kernel only, so each of the two ignitions deposits the full ene.
      v = 0.94174 * rs;
      break;
    default:
      recio::write(units::kListing, "(1H0,5X,' THIS KIND OF ARTIFICIAL SOURCE IS NOT',' YET AVAILABLE')");
      recio::write(units::kListing, "(6X,'OPTION Source =',I4)", ishape);
      source_error();
  }
  // Slab with shape kGauss8, ene = 100, rs = 1e-3 and ts = 1e-3: v = 9.4174e-4 and the peak is 100
  // / 9.4174e-7 = 1.06e8. Both rs and ts divide here, so a source with energy needs them nonzero
  // (the uniform shape uses d in place of rs).
  laser(Laser::kQmax) = ene / (v * ts);
  const double q = laser(Laser::kQmax);
  // The 3P scale factor lists metres as millimetres and stays in force until the 1P resets it for
  // the power density. The single % is a placeholder for the exponent.
  const char* gauss =
      "(5X,'ARTIFICIAL SOURCE AT R =   ',3PF6.2,' MM',/,5X,'SOURCE WIDTH (RS) =        ',3PF6.2,' MM',/,"
      "5X,'MAXIMUM POWER DENSITY = ',1PE9.2,' J/(S*M**3)',/,5X,'SHAPE OF SOURCE IS EXP(-(R/RS)**%)')";
  switch (ishape) {
    case shape::kGauss8:
    case shape::kGauss4:
    case shape::kGauss2: {
      std::string f(gauss);
      f[f.find('%')] = ishape == shape::kGauss8 ? '8' : ishape == shape::kGauss4 ? '4' : '2';
      recio::write(units::kListing, f, ri, rs, q);
      break;
    }
    case shape::kLinear:
      recio::write(units::kListing,
                   "(5X,'ARTIFICIAL SOURCE AT R =   ',3PF6.2,' MM',/,5X,'SOURCE RANGE (RS) =        ',3PF6.2,' MM',/,"
                   "5X,'MAXIMUM POWER DENSITY = ',1PE9.2,' J/(S*M**3)',/,5X,'SHAPE OF SOURCE IS LINEAR ( 1-(R/RS) )')",
                   ri, rs, q);
      break;
    case shape::kExponential:
      recio::write(units::kListing,
                   "(5X,'ARTIFICIAL SOURCE AT R =   ',3PF6.2,' MM',/,5X,'SOURCE RANGE (RS) =        ',3PF6.2,' MM',/,"
                   "5X,'MAXIMUM POWER DENSITY = ',1PE9.2,' J/(S*M**3)',/,"
                   "5X,'SHAPE OF SOURCE IS EXPONENTIAL: EXP(-(R/RS) )')",
                   ri, rs, q);
      break;
    case shape::kUniform:
      recio::write(units::kListing,
                   "(5X,'ARTIFICIAL SOURCE IS UNIFORM IN SPACE   ',/,5X,'POWER DENSITY = ',1PE9.2,' J/(S*M**3)')", q);
      break;
    // Only kTwoIgnitions arrives here, because the first switch has already ended the run for
    // unknown shapes.
    default:
      recio::write(units::kListing,
                   "(5X,'ONE ARTIFICIAL SOURCE AT R =   ',3PF6.2,' MM',/,5X,'ONE ARTIFICIAL SOURCE AT R =   ',3PF6.2,"
                   "' MM',/,5X,'SOURCE WIDTHS (RS) =           ',3PF6.2,' MM',/,5X,'MAXIMUM POWER DENSITY =    ',"
                   "1PE9.2,' J/(S*M**3)',/,5X,'SHAPE OF SOURCES IS EXP(-(R/RS)**8)')",
                   ri, ro, rs, q);
  }
}

// Power density at radius r and time t, from the values tqrsou left in the laser block. It is
// constant in time up to and including kTime, then drops to zero at once.
double source(int ishape, double t, double r) {
  if (ishape == shape::kNone || t > laser(Laser::kTime)) return 0.0;
  const double qmax = laser(Laser::kQmax), rs = laser(Laser::kWidth), r0 = laser(Laser::kR0);
  switch (ishape) {
    case shape::kGauss8: {
      if (rs == 0.0) return 0.0;
      const double x = (r - r0) / rs;
      // At x = 2 the exponential is already exp(-256), about 1e-111, so the cut loses nothing.
      return x > 2.0 ? 0.0 : qmax * std::exp(-std::pow(x, 8));
    }
    case shape::kGauss4: {
      const double x = (r - r0) / rs;
      return x > 2.0 ? 0.0 : qmax * std::exp(-std::pow(x, 4));
    }
    case shape::kGauss2: {
      const double x = (r - r0) / rs;
      return qmax * std::exp(-x * x);
    }
    case shape::kLinear:
      // Without the clamp the line would turn negative beyond rs and act as a heat sink.
      return qmax * std::max(0.0, 1.0 - (r - r0) / rs);
    case shape::kExponential:
      return qmax * std::exp(-(r - r0) / rs);
    case shape::kUniform:
      return qmax;
    case shape::kTwoIgnitions: {
      const double x = (r - r0) / rs;
      // Distance from the outer kernel, counted inwards from kR1, so both kernels use the same
      // formula.
      const double yy = (laser(Laser::kR1) - r) / rs;
      const double e2 = x <= 2.0 ? std::exp(-std::pow(x, 8)) : 0.0;
      const double e1 = yy <= 2.0 ? std::exp(-std::pow(yy, 8)) : 0.0;
      return qmax * (e1 + e2);
    }
    default:
      recio::write(units::kListing, "(1H0,5X,' THIS KIND OF ARTIFICIAL SOURCE IS NOT',' YET AVAILABLE')");
      recio::write(units::kListing, "(6X,'OPTION Source =',I4)", std::abs(run_plan().residual.source));
      recio::write(units::kListing, "(3(' ++++++      ERROR IN -SOURCE-      ++++++'))");
      recio::stop(recio::kExitRefused);
  }
}

}  // namespace tavrun

namespace tavrun {

namespace {

// Rows of the photochemical and complex reaction tables.
constexpr int kNcmax = 10;

// The message of a table beyond its capacity, then the end of the program.
[[noreturn]] void rate_table_error(const char* count, int value, const char* limit, int cap, const char* banner) {
  recio::write(units::kListing, std::string("(1H1,5X,'") + count + " =',I3,'  >  " + limit + " =',I3,'  IN -TQRCRE-')",
               value, cap);
  for (int k = 0; k < 3; ++k) recio::write(units::kListing, banner);
  recio::stop(recio::kExitRefused);
}

}  // namespace

// Each photochemical reaction is first order in the species of column 1, which must therefore be
// set in every row. Columns 2 to 4 hold the products, 0 meaning empty. The result in wp is a mass
// rate and replaces what was there.
void tqrpho(int nspec, double /*ctot*/, const double* c, double soterm, double* wp, int& iflag) {
  iflag = 1;
  // With no reactions wp is left untouched, so the caller must have set it beforehand.
  if (bnphot == 0) return;
  constexpr const char* kBanner = "(1H ,'++++++      ERROR IN -TQRCRE-      ++++++')";
  if (bnphot > kNcmax) {
    iflag = 0;
    rate_table_error("NPHOT", bnphot, "NCMAX", kNcmax, kBanner);
  }
  if (nspec > MNSPE) {
    iflag = 0;
    rate_table_error("NSPEC", nspec, "MNSPE", MNSPE, kBanner);
  }
  std::fill(wp, wp + nspec, 0.0);
  for (int j = 1; j <= bnphot; ++j) {
    const int s = bnumph(j, 1);
    const double r = soterm * bapho(j) * c[s - 1];
    wp[s - 1] -= r;
    // A product listed in two columns gains r twice, which is how a split into two equal fragments
    // is entered.
    for (int k = 2; k <= 4; ++k)
      if (bnumph(j, k) != 0) wp[bnumph(j, k) - 1] += r;
  }
  for (int i = 0; i < nspec; ++i) wp[i] *= pub::bxmol.xmol[static_cast<std::size_t>(i)];
  if (btest(Btest::kEcho) != 0)
    recio::write(units::kListing, "(1H ,5(2X,1PE9.2))", std::span<const double>(wp, static_cast<std::size_t>(nspec)));
}

// Global reaction rates as mass rates per species. tqrsbo uses them as surface production and sums
// them into the Stefan flux.
void tqrcre(int nspec, double /*ctot*/, const double* c, double t, double /*p*/, double* wr, int& iflag) {
  iflag = 1;
  // An empty table leaves wr as passed in; tqrsbo hands over a zeroed array for this reason.
  if (bnbrut == 0) return;
  constexpr const char* kBanner = "(1X,'++++++      ERROR IN -TQRCRE-      ++++++')";
  if (bnbrut > kNcmax) {
    iflag = 0;
    rate_table_error("NBRUT", bnbrut, "NCMAX", kNcmax, kBanner);
  }
  if (nspec > MNSPE) {
    iflag = 0;
    rate_table_error("NSPEC", nspec, "MNSPE", MNSPE, kBanner);
  }
  const bool verbose = btest(Btest::kEcho) != 0;
  std::fill(wr, wr + nspec, 0.0);
  for (int j = 1; j <= bnbrut; ++j) {
    const double arrhenius = std::exp(-bebru(j) / (pub::rgas * t));
    double k = 0.0;
    if (run_plan().residual.solid) {
      k = babru(j) * std::pow(t, btbru(j)) * arrhenius;
    } else {
      // Collision form: the reaction probability times a quarter of the mean molecular speed of
      // the first reactant.
      const double m1 = pub::bxmol.xmol[static_cast<std::size_t>(bnums(j, 1) - 1)];
      // The mean speed sqrt(8 R T / (pi m1)) holds a T^0.5, which is merged into the temperature
      // exponent: btbru = 0 gives T^0.5.
      k = babru(j) * 0.25 * std::sqrt(8.0 * pub::rgas / (kPi9 * m1)) * std::pow(t, btbru(j) + 0.5) * arrhenius;
      if (verbose) recio::write(units::kListing, "(1X,' K= ',1PE9.2)", k);
    }
    double r = k;
    // Reaction orders are independent of the stoichiometric coefficients. With k = 2,
    // concentrations 3 and 4 and orders 1 and 0.5, r = 2 * 3 * 2 = 12. Empty columns must be
    // skipped, since species 0 would index before the array.
    for (int m = 1; m <= 3; ++m) {
      const int s = bnums(j, m);
      const double o = bord(j, m);
      if (s != 0 && std::fabs(o) > std::numeric_limits<double>::min()) r *= std::pow(c[s - 1], o);
    }
    // This value includes the concentrations, unlike the bare coefficient listed under the same
    // label above.
    if (verbose) recio::write(units::kListing, "(1X,' K= ',1PE9.2)", r);
    // Columns 1 to 3 are consumed and 4 to 6 produced, so a species present on both sides ends
    // with the net change.
    for (int m = 1; m <= 3; ++m)
      if (bnums(j, m) != 0) wr[bnums(j, m) - 1] -= r * bstobr(j, m);
    for (int m = 4; m <= 6; ++m)
      if (bnums(j, m) != 0) wr[bnums(j, m) - 1] += r * bstobr(j, m);
  }
  // The conversion from molar to mass rates comes after the loop, when every reaction has added
  // its share.
  for (int i = 0; i < nspec; ++i) wr[i] *= pub::bxmol.xmol[static_cast<std::size_t>(i)];
  if (verbose)
    recio::write(units::kListing, "(1X,5(2X,1PE9.2))", std::span<const double>(wr, static_cast<std::size_t>(nspec)));
}

}  // namespace tavrun

// Artificial ignition source: placement and maximum power density.
#include "tqrter.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace tavrun {

namespace {

// Turns the energy, width and duration held in the laser block into a peak power density, then
// evaluates the ignition source at a given radius and time. tqrsou has to run first: it stores the
// radii and the peak in laser, and source reads them back from there, so the block is the state
// the two share. tqrsou also sets the caller's shape to 0 when the energy is 0, and that 0 makes
// source return no power. Input that tqrsou rejects ends in source_error, which prints a framed
// line on the listing and does not return.
[[noreturn]] void source_error() {
  recio::write(units::kListing, "(3(' ++++++      ERROR IN -TQRSOU-      ++++++',/))");
  recio::stop();
}

}  // namespace

void tqrsou(int& ishape, double /*unused1*/, int /*unused2*/, double ri, double ro, int iord) {
  constexpr double pi = 3.141592653;
  constexpr double f43 = 1.3333333333333333;
  laser(Laser::kR0) = ri;
  laser(Laser::kR1) = ro;
  const double ene = laser(Laser::kEne), rs = laser(Laser::kWidth), ts = laser(Laser::kTime);
  if (ene == 0.0 || ishape == 0) {
    if (ene == 0.0) ishape = 0;
    // Clearing the peak here keeps a value from an earlier call from staying in the block when the
    // source is off.
    laser(Laser::kQmax) = 0.0;
    recio::write(units::kListing, "(5X,'NO ARTIFICIAL SOURCE IS IN EFFECT')");
    return;
  }
  // Shape 9 has only a planar measure below, 0.94174 * rs, so any other geometry has to stop
  // before the switch.
  if (ishape == 9 && iord != 0) {
    recio::write(units::kListing, "('    TWO IGNITIONS FOR CYLINDER OR SPHERE NOT AVAILABLE ')");
    source_error();
  }
  const double d = ro - ri;
  double v = 0.0;
  // v is the integral of the profile with peak 1, taken outward from its centre: a length for iord
  // 0, an area for iord 1 and a volume for any other iord. For shape 4 in the plane, 1 - x
  // integrated from 0 to 1 gives 0.5, hence 0.5 * rs.
  switch (ishape) {
    case 1: v = iord == 0 ? 0.94174 * rs : iord == 1 ? pi * rs * rs * 0.9064 : f43 * pi * rs * rs * rs * 0.88891; break;
    case 2: v = iord == 0 ? 0.9064 * rs : iord == 1 ? pi * rs * rs * 0.88622 : f43 * pi * rs * rs * rs * 0.91906; break;
    case 3: v = iord == 0 ? 0.5 * std::sqrt(pi) * rs : iord == 1 ? pi * rs * rs : std::pow(pi, 1.5) * rs * rs * rs; break;
    case 4: v = iord == 0 ? 0.5 * rs : iord == 1 ? pi * rs * rs / 3.0 : pi * rs * rs * rs / 3.0; break;
    case 5: v = iord == 0 ? rs : iord == 1 ? 2.0 * pi * rs * rs : 8.0 * pi * rs * rs * rs; break;
    case 6: v = iord == 0 ? d : iord == 1 ? pi * d * d : f43 * pi * d * d * d; break;
    case 9: v = 0.94174 * rs; break;
    default:
      recio::write(units::kListing, "(1H0,5X,' THIS KIND OF ARTIFICIAL SOURCE IS NOT',' YET AVAILABLE')");
      source_error();
  }
  // The pulse has to release ene in the time ts, so q * v * ts = ene. With shape 4, iord 0, ene =
  // 100, rs = 1e-3 and ts = 1e-4, v is 5e-4 and the peak is 2e9.
  laser(Laser::kQmax) = ene / (v * ts);
  const double q = laser(Laser::kQmax);
  // The 3P scale factor prints lengths times 1000, so metres appear as millimetres. The single %
  // is a placeholder for the exponent.
  const char* gauss =
      "(5X,'ARTIFICIAL SOURCE AT R =   ',3PF6.2,' MM',/,5X,'SOURCE WIDTH (RS) =        ',3PF6.2,' MM',/,"
      "5X,'MAXIMUM POWER DENSITY = ',1PE9.2,' J/(S*M**3)',/,5X,'SHAPE OF SOURCE IS EXP(-(R/RS)**%)')";
  switch (ishape) {
    case 1:
    case 2:
    case 3: {
      std::string f(gauss);
      f.replace(f.find('%'), 1, ishape == 1 ? "8" : ishape == 2 ? "4" : "2");
      recio::write(units::kListing, f, ri, rs, q);
      break;
    }
    case 4:
      recio::write(units::kListing,
                   "(5X,'ARTIFICIAL SOURCE AT R =   ',3PF6.2,' MM',/,5X,'SOURCE RANGE (RS) =        ',3PF6.2,' MM',/,"
                   "5X,'MAXIMUM POWER DENSITY = ',1PE9.2,' J/(S*M**3)',/,5X,'SHAPE OF SOURCE IS LINEAR ( 1-(R/RS) )')",
                   ri, rs, q);
      break;
    case 5:
      recio::write(units::kListing,
                   "(5X,'ARTIFICIAL SOURCE AT R =   ',3PF6.2,' MM',/,5X,'SOURCE RANGE (RS) =        ',3PF6.2,' MM',/,"
                   "5X,'MAXIMUM POWER DENSITY = ',1PE9.2,' J/(S*M**3)',/,"
                   "5X,'SHAPE OF SOURCE IS EXPONENTIAL: EXP(-(R/RS) )')",
                   ri, rs, q);
      break;
    case 6:
      recio::write(units::kListing,
                   "(5X,'ARTIFICIAL SOURCE IS UNIFORM IN SPACE   ',/,5X,'POWER DENSITY = ',1PE9.2,' J/(S*M**3)')", q);
      break;
    // Only shape 9 gets here, because the first switch has already stopped the run for unknown
    // shapes.
    default:
      recio::write(units::kListing,
                   "(5X,'ONE ARTIFICIAL SOURCE AT R =   ',3PF6.2,' MM',/,5X,'ONE ARTIFICIAL SOURCE AT R =   ',3PF6.2,"
                   "' MM',/,5X,'SOURCE WIDTHS (RS) =           ',3PF6.2,' MM',/,5X,'MAXIMUM POWER DENSITY =    ',"
                   "1PE9.2,' J/(S*M**3)',/,5X,'SHAPE OF SOURCES IS EXP(-(R/RS)**8)')",
                   ri, ro, rs, q);
  }
}

double source(int ishape, double t, double r) {
  if (ishape == 0 || t > laser(Laser::kTime)) return 0.0;
  const double qmax = laser(Laser::kQmax), rs = laser(Laser::kWidth), r0 = laser(Laser::kR0);
  switch (ishape) {
    case 1: {
      // A zero width would give 0/0 at r = r0 and return NaN.
      if (rs == 0.0) return 0.0;
      const double x = (r - r0) / rs;
      // Beyond two widths the profile is cut to exactly 0; at x = 2 it is already exp(-256).
      return x > 2.0 ? 0.0 : qmax * std::exp(-std::pow(x, 8));
    }
    case 2: {
      const double x = (r - r0) / rs;
      return x > 2.0 ? 0.0 : qmax * std::exp(-std::pow(x, 4));
    }
    case 3: {
      const double x = (r - r0) / rs;
      return qmax * std::exp(-x * x);
    }
    case 4:
      return qmax * std::max(0.0, 1.0 - (r - r0) / rs);
    case 5:
      return qmax * std::exp(-(r - r0) / rs);
    case 6:
      return qmax;
    case 9: {
      const double x = (r - r0) / rs;
      // The second source is measured inward from kR1, so the two profiles face each other and
      // their sum is returned.
      const double yy = (laser(Laser::kR1) - r) / rs;
      const double e2 = x <= 2.0 ? std::exp(-std::pow(x, 8)) : 0.0;
      const double e1 = yy <= 2.0 ? std::exp(-std::pow(yy, 8)) : 0.0;
      return qmax * (e1 + e2);
    }
    default:
      recio::write(6, "(1H0,5X,' THIS KIND OF ARTIFICIAL SOURCE IS NOT',' YET AVAILABLE')");
      recio::write(6, "(3(' ++++++      ERROR IN -SOURCE-      ++++++'))");
      recio::stop();
  }
}

}  // namespace tavrun

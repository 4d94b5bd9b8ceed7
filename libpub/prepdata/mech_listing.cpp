/*
 * Turns the slots of a reaction card into a printed equation followed by its rate parameters. Slot
 * numbers become fixed-width names with separators between them, empty fields are squeezed out,
 * and the rate type then picks the format and any extra line. No state is kept between calls.
 */
#include "prepdata/mech_listing.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "prepdata/fixed_text.hpp"
#include "physchem/reaction_type.hpp"
#include "recio/recio.hpp"

namespace pub {

namespace {

namespace rt = pub::reaction_type;

// Under Fortran edit rules -3P prints e divided by 1000, so 50000 shows as 50.0; 0P cancels the
// preceding 1P, which would make b ten times too large.
constexpr std::string_view kGasLine = "(' ',I4,3X,4(A8,A2),A8,1PE9.2,0PF6.2,-3PF6.1)";
constexpr std::string_view kSurfLines = "(1X,I4,3X,5(A8,A2),/,8X,4(A8,A2),A8,1PE9.2,0PF6.2,-3PF6.1)";

}  // namespace

void mximan(std::span<const std::string> names, std::span<const int, 12> kslot, int nfiout, int nr,
            double a, double b, double e, std::span<const double, 3> aux, int iarrh,
            std::span<const double, 8> fall, int isurf) {
  const int nside = isurf == 1 ? 6 : 3;
  const std::string blank8(8, ' '), blank2(2, ' ');
  // Name and separator fields 1..13 (index 0 unused).
  std::array<std::string, 14> nam;
  std::array<std::string, 14> sep;
  nam.fill(blank8);
  sep.fill(blank2);
  for (int i = 1; i <= 12; ++i) {
    int k = kslot[i - 1];
    if (k > 0 && k <= static_cast<int>(names.size())) nam[i] = padded(names[k - 1], 8);
  }
  // kslot counts from 0, so kslot[i] is slot i+1 and sep[i] stands just before that name.
  for (int i = 1; i <= 2 * nside - 1; ++i) {
    if (kslot[i] != 0) sep[i] = "+ ";
  }
  // Must follow the loop, which sets a plus here when the first product slot is filled.
  sep[nside] = "->";
  // Close up the empty name fields.
  for (int pass = 0; pass < 2 * nside; ++pass) {
    // With gas slots A, B, 0, C, 0, 0, step i = 3 moves C to field 3 and the arrow to sep[2],
    // giving A + B -> C. nam[13] stays blank, so the last field can shift in a blank.
    for (int i = 1; i <= 2 * nside; ++i) {
      if (nam[i] == blank8) {
        nam[i] = nam[i + 1];
        nam[i + 1] = blank8;
        if (i >= 2) sep[i - 1] = sep[i];
      }
    }
  }

  auto gas_names = [&](recio::OutList& out) {
    for (int i = 1; i <= 4; ++i) out.add(nam[i]).add(sep[i]);
    out.add(nam[5]);
  };
  auto surf_names = [&](recio::OutList& out) {
    for (int i = 1; i <= 9; ++i) out.add(nam[i]).add(sep[i]);
    out.add(nam[10]);
  };

  if (iarrh == rt::kArrhenius || iarrh == rt::kRelaxation || iarrh == rt::kFallOff) {
    recio::OutList out;
    out.add(nr);
    // A fall-off reaction takes the gas layout even when isurf is 1.
    if (isurf == 1 && iarrh != rt::kFallOff) {
      surf_names(out);
      out.add(a).add(b).add(e);
      recio::write_items(nfiout, kSurfLines, out);
    } else {
      gas_names(out);
      out.add(a).add(b).add(e);
      recio::write_items(nfiout, kGasLine, out);
    }
    if (iarrh == rt::kFallOff) {
      recio::write(nfiout,
                   "(2X,'FALLOFF  ',45X,1PE9.2,0PF6.2,-3PF6.1,/,32X,3(1PE9.2,1X),1X,1PE9.2,2X,0PF4.2)",
                   std::span<const double>(fall));
    } else if (iarrh == (isurf == 1 ? rt::kCoverage : rt::kRelaxation)) {
      if (isurf == 1) {
        recio::write(nfiout, "(2X,'COV.-DEP. ACTIVATION ENERGY  ',14X,3(1PE10.3,2X))", std::span<const double>(aux));
      } else {
        recio::write(nfiout, "(2X,'VT-RELAXATION  ',28X,3(1PE10.3,2X))", std::span<const double>(aux));
      }
    }
    return;
  }
  recio::OutList out;
  out.add(nr);
  gas_names(out);
  out.add(a).add(b).add(e);
  recio::write_items(nfiout,
                     "(' ',I4,3X,4(A8,A2),A8,/,5X,'CALC. OF REV. REACTION IN ','TAVLEN',6X,3(1PE10.3,2X))",
                     out);
}

}  // namespace pub

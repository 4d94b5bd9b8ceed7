// The solver option array INFO from the preprocessor's option vector.
#include <algorithm>
#include <cmath>
#include <string>

#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "tqrinp.hpp"

namespace tavrun {

namespace {

[[noreturn]] void input_error() {
  recio::write(units::kListing,
               "(1H0,'   ERROR IN INPUT OF DATA FROM TAVINP    ',/,"
               "3('++++++      ERROR IN -TQRINP-      ++++++',/))");
  recio::stop();
}

// The blanks put in front right-justify the text in the 40-character field. The text must not
// exceed 40 characters, because the unsigned difference would wrap around.
[[noreturn]] void wrong(const char* text) {
  recio::write(units::kListing, "(4X,'WRONG ',A40)", std::string(40 - std::string(text).size(), ' ') + text);
  input_error();
}

[[noreturn]] void wrong_boundary(const char* text) {
  recio::write_list(units::kListing, text);
  recio::write(units::kListing, "('    WRONG BOUNDARY CONDITIONS ')");
  input_error();
}

// Counterflow boundary rules on INFO(41..46).
void counterflow(pub::Binfo& info, const std::array<int, 60>& raw) {
  for (int k = 41; k <= 46; ++k) info(k) = raw[static_cast<std::size_t>(k - 1)];
  int &vi = info(41), &vo = info(42), &gi = info(43), &go = info(44), &ji = info(45), &jo = info(46);
  const int ib = info(2);
  if (vo == 1 && jo == 1) wrong_boundary("v_out and J_out must not both be set on a value");
  if (vi == 1 && ji == 1) wrong_boundary("v_in and J_in must not both be set on a value");
  if (vo == 1) jo = 9;
  // Has to precede the test for a missing v_in: with v_in = 0, J_in = 1 and INFO(2) = 1, v_in
  // becomes 9 here and passes, and J_in then ends as 9 too.
  if (ji == 1) vi = 9;
  if (vi == 0 && ib == 1) wrong_boundary("value required for v_in");
  if (ji == 1) {
    ji = 9;
    recio::write_list(units::kListing, "no boundary condition for J_in required");
  }
  if (ib == 0) {
    if (gi == 1) wrong_boundary("grad(G_in)=0 required");
    if (vi == 2) wrong_boundary("v_in=2 not allowed in case of symmetry");
  }
  if (vi == 1 && gi == 1) ji = 9;
  if (vo == 1 && go == 1) jo = 9;
  if (go == 1 && jo == 1) vo = 9;
}

}  // namespace

// Clears INFO and fills it word by word from the 1-based words of raw. Some unusable values are
// replaced with a message or silently, others stop the run. Later steps read words set earlier, so
// the order matters.
void tqropt(const std::array<int, 60>& raw, int iord, double ri, int nbrut, int nr, double tleft, double tright) {
  auto r = [&](int j) { return raw[static_cast<std::size_t>(j - 1)]; };
  pub::Binfo& info = pub::binfo;

  if (iord < 0 || iord > 2) {
    recio::write(units::kListing, "('    INCORRECT INPUT   IORD =')");
    input_error();
  }
  info.info.fill(0);

  info(1) = r(2);
  // Only values above 2 are replaced; negative ones pass, and -2 selects the counterflow rules
  // further down.
  if (info(1) > 2) {
    info(1) = 2;
    recio::write(units::kListing, "(' WRONG INPUT FOR EQUATION SYSTEM, NAVIER-STOKES ASSUMED')");
  }
  info(5) = r(29) != 0 ? 1 : 0;
  if (info(5) == 1 && info(1) < 0) {
    recio::write_list(units::kListing, " cyclic boundary not allowed for this case ");
    recio::stop();
  }
  info(2) = r(5);
  // Overrides the requested inner boundary, since for iord > 0 a radius below 1e-20 counts as
  // zero.
  if (iord > 0 && ri < 1e-20) {
    info(2) = 0;
    recio::write(units::kListing, "(' ',' Symmetry boundary condition forced for R_i =0')");
  }
  info(3) = 1;
  // The last matching test wins: r(1) = 2 with r(11) = 1 gives -1, not -2.
  if (r(1) == 1) info(3) = 0;
  if (r(1) == 2) info(3) = -2;
  if (r(1) == 3) info(3) = -3;
  if (r(11) == 1) info(3) = -1;
  info(14) = r(23);
  info(19) = r(24);
  // Must follow the plain copies of words 14 and 19, which it overrides.
  if (r(4) != 0) {
    info(4) = 1;
    info(14) = 1;
    info(19) = 1;
  }
  info(11) = r(27);
  info(15) = r(25);
  if (nbrut == 0 && info(15) == 2) info(15) = 0;
  info(20) = r(26);
  if (nbrut == 0 && info(20) == 2) info(20) = 0;
  // The magnitude is at least 1, so the sign can always carry the r(7) switch: r(9) = 0 with r(7)
  // = 1 gives -1.
  info(6) = std::max(r(9), 1);
  if (r(7) == 1) info(6) = -info(6);
  info(7) = r(3);
  info(8) = r(12);
  if (info(8) == 3) recio::write_list(units::kListing, " Equal diffusivities ");
  if (info(8) == 4) recio::write_list(units::kListing, " Lewis no. = 1 assumed ");
  if (info(8) < 0 || info(8) > 4) {
    recio::write(units::kListing, "('    WRONG OPTION FOR TRANSPORT MODEL')");
    input_error();
  }
  info(9) = r(8);
  info(25) = r(20) == 9 ? -1 : r(20);
  if (info(25) < -1 || info(25) > 2) {
    recio::write(units::kListing, "('    WRONG DEFINITION OF INTEGRATOR ')");
    input_error();
  }
  info(21) = r(13);
  info(23) = r(10);
  // Later tests override earlier ones: r(13) = 0 gives 1, r(8) = 1 turns that into 3, and r(14) =
  // 1 resets it to 0. A negative r(13) alone leaves 0.
  info(22) = 0;
  if (info(21) == 0) info(22) = 1;
  if (info(21) > 0) info(22) = 2;
  if (r(8) == 1) info(22) = 3;
  if (r(9) == 1 && iord == 0) info(22) = -1;
  if (r(14) == 1) info(22) = 0;
  info(34) = r(19) == 1 ? 1 : 0;
  info(35) = r(15);
  info(17) = r(35);
  info(26) = nr == 0 ? 0 : 1;
  info(27) = r(40);
  info(28) = r(31);
  info(29) = r(32);
  info(30) = r(33);
  info(31) = r(37);
  info(32) = r(28);
  info(36) = r(16);
  info(38) = r(18);
  info(33) = r(39);
  // The sense is inverted: an input of 0 switches this word on.
  info(37) = r(17) == 0 ? 1 : 0;
  info(39) = r(6);
  if (info(1) == -2) counterflow(info, raw);
  info(50) = r(50);
  if (info(50) > 2) wrong("INFORM(50): SOLID OPTION ");
  info(52) = r(52);
  if (info(50) == 2 || r(52) < 0) wrong("INFORM(52): GRID REFINEMENT OPTION ");
  if (r(16) == 4) recio::write(units::kListing, "(12X,20I3,/,12X,20I3,/,12X,20I3)", std::span<const int>(info.info));
  // The tolerance is relative to tright: 300.001 against 300 differs by about 3.3e-6 and stops the
  // run.
  if (info(4) != 0 && std::abs(tleft - tright) / tright > 1e-6) {
    recio::write_list(units::kListing, " TU. NE. TB for TCON = -1 ");
    recio::stop();
  }
  if (info(4) != 0 && (info(7) > 1 || info(7) < 0)) {
    recio::write_list(units::kListing, " TCON -1 not with energy equation ");
    recio::stop();
  }
}

}  // namespace tavrun

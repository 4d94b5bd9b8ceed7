// Layout of the variables of a gas grid point and of a droplet-interior grid point.
#include "start/setloc.hpp"

#include <cstddef>
#include <initializer_list>

#include "blocks/blocks.hpp"
#include "recio/recio.hpp"

namespace tavrun {

namespace {

// Gives each variable of a grid point its position, counted from 1, and an eight-character name
// for it. setloc picks the list of global variables by the flow word, while setlop always lays out
// the same eight. Both write position and name together through place, and both mark an enthalpy
// unknown through flags. The species follow directly behind the global variables, so the first
// species position is the number of global variables plus 1.
const char* const kR = "  r(m)  ";
const char* const kP = "  p(Pa) ";
const char* const kD = " d(kg,m)";
const char* const kU = " u(m/s) ";
const char* const kV = " v(m/s) ";
const char* const kT = "  T(K)  ";
const char* const kH = " H(J/kg)";
const char* const kRhoV = " rho*v  ";
const char* const kJ = "  J     ";
const char* const kG = "   G    ";
const char* const kVt = " vt(m/s)";

// Sets position `at` to pos and names it.
void place(int& at, int pos, const char* name, std::span<std::string> psym) {
  // Positions count from 1 and psym from 0, hence the shift; pos must be at least 1.
  at = pos;
  psym[static_cast<std::size_t>(pos - 1)] = name;
}

// Kind flags: 0 everywhere, 1 at the T|H position when the state holds the enthalpy.
void flags(std::span<int> infvar, int n, int ith, bool enthalpy) {
  // The shorter of the two lengths bounds the work, so an infvar with fewer than n entries is
  // filled as far as it goes and an enthalpy position beyond its end is left out.
  const std::size_t m = infvar.size() < static_cast<std::size_t>(n) ? infvar.size() : static_cast<std::size_t>(n);
  for (std::size_t k = 0; k < m; ++k) infvar[k] = 0;
  if (enthalpy && ith >= 1 && static_cast<std::size_t>(ith) <= m) infvar[static_cast<std::size_t>(ith - 1)] = 1;
}

}  // namespace

void setloc(std::span<const int> info, int nspec, int& ir, int& ip, int& id, int& iu, int& it, int& irv, int& ig,
            int& ivt, int& ispe, int& npdeg, std::span<int> infvar, int& npde, int& nf, int& ndif, int& bflag,
            std::span<std::string> psym, int nout) {
  auto slot = [&info](int k) { return info[static_cast<std::size_t>(k - 1)]; };
  const int flow = slot(Binfo::kFlow);
  const int energy = slot(Binfo::kEnergy);
  const bool fixed = slot(Binfo::kFix) != pub::fix::kNone;
  ir = 1;
  // Variables that the chosen flow lacks keep this 0, which other code tests before it uses a
  // position.
  ip = id = iu = it = irv = ig = ivt = 0;
  npdeg = 1;
  psym[0] = " Error  ";
  place(ir, 1, kR, psym);
  // The flow variables after r in their order; nfv of them have no entry in B.
  struct Var {
    int* at;
    const char* name;
  };
  // Example for kShock: p, u and T get 2, 3 and 4, npdeg becomes 4 and nf 1. With 9 species that
  // gives ispe 5, npde 13 and ndif 3.
  auto lay_out = [&](std::initializer_list<Var> vars, int nfv) {
    int pos = 1;
    for (const Var& v : vars) place(*v.at, ++pos, v.name, psym);
    npdeg = pos;
    nf = nfv;
  };
  switch (flow) {
    case pub::flow::kNoMomentum:
      lay_out({{&ip, kP}, {&it, kT}}, 2);
      break;
    case pub::flow::kShock:
      lay_out({{&ip, kP}, {&iu, kU}, {&it, kT}}, 1);
      break;
    case pub::flow::kCompressible:
      lay_out({{&ip, kP}, {&id, kD}, {&iu, kU}, {&it, kT}}, 2);
      break;
    case pub::flow::kFlatFlame:
    case pub::flow::kDroplet:
      lay_out({{&ip, kP}, {&irv, kRhoV}, {&it, kT}}, 3);
      break;
    case pub::flow::kPipe:
      lay_out({{&ip, kP}, {&iu, kV}, {&it, kT}}, 2);
      break;
    case pub::flow::kCounterflow:
      // Pressure stands last here, at position 6 behind T, unlike the layouts above. Fixed
      // coordinates raise nf from 4 to 5, so ndif falls from 2 to 1.
      lay_out({{&irv, kJ}, {&ig, kG}, {&iu, kV}, {&it, kT}, {&ip, kP}}, fixed ? 5 : 4);
      break;
    case pub::flow::kRotatingPlate:
      lay_out({{&irv, kJ}, {&ig, kG}, {&iu, kV}, {&ivt, kVt}, {&it, kT}, {&ip, kP}}, fixed ? 5 : 4);
      break;
    default:
      recio::write_list(nout, " Fatal Error in SETLOC, Unknown Case");
      // Stopping here keeps the lines below from indexing psym with it still at 0.
      recio::stop(recio::kExitFault);
  }
  // The position of T is known only after lay_out, so its name is exchanged afterwards.
  if (pub::energy::enthalpy_unknown(energy)) psym[static_cast<std::size_t>(it - 1)] = kH;
  ispe = npdeg + 1;
  npde = nspec + npdeg;
  ndif = npdeg - nf;
  flags(infvar, npde, it, pub::energy::enthalpy_unknown(energy));
  bflag = pub::energy::internal(energy) ? 0 : 1;
}

void setlop(std::span<const int> info, int nspecp, int& ir, int& ip, int& irho, int& iv, int& imd, int& irhovd,
            int& ipec, int& it, int& ispe, int& npdegp, std::span<int> infvarp, int& npdep, int& nfp, int& ndifp,
            std::span<std::string> psym) {
  const int energy = info[static_cast<std::size_t>(Binfo::kEnergy - 1)];
  place(ir, 1, kR, psym);
  place(iv, 2, kV, psym);
  place(ip, 3, kP, psym);
  place(irho, 4, " rho    ", psym);
  place(imd, 5, " m_drop ", psym);
  place(irhovd, 6, " rhovd  ", psym);
  place(ipec, 7, " Peclet ", psym);
  place(it, 8, kT, psym);
  npdegp = 8;
  nfp = 7;
  ispe = 9;
  npdep = nspecp + 8;
  // This is npdegp - nfp, 8 - 7; the three numbers must change together.
  ndifp = 1;
  flags(infvarp, npdep, it, pub::energy::enthalpy_unknown(energy));
  if (pub::energy::enthalpy_unknown(energy)) psym[7] = kH;
}

}  // namespace tavrun

// Layout of the variables of a gas grid point and of a droplet-interior grid point.
#pragma once

#include <span>
#include <string>

namespace tavrun {

// Gas layout for the flow configuration of info (the 60 slots of binfo).
//   info           slots Binfo::kFlow, kEnergy and kFix are read
//   ir .. ivt      positions of r, p, d, u|v, T|H, rho*v|J, G, vt (0 when absent): locs words 1 to 8
//   ispe, npdeg    first species position and number of global variables: locs words 9 and 10
//   infvar         kind flags of the npde variables (vardef): 1 at T|H for the enthalpy, else 0
//   npde           npdeg + nspec
//   nf, ndif       global variables without an entry in B, and npdeg - nf
//   bflag          state-dependent entries of B per interior point (0 or 1)
//   psym           names of the global variables (bpsym entries 1..npdeg)
//   nout           unit of the message with which an unknown configuration stops the program
void setloc(std::span<const int> info, int nspec, int& ir, int& ip, int& id, int& iu, int& it, int& irv, int& ig,
            int& ivt, int& ispe, int& npdeg, std::span<int> infvar, int& npde, int& nf, int& ndif, int& bflag,
            std::span<std::string> psym, int nout);

// Droplet-interior layout: the positions of r, p, rho, v, m_drop, rhovd, Peclet, T|H (locsp words
// 1 to 8), of the first species and NPDEGP (words 9, 10); the kind flags infvarp(1..npdep), npdep,
// nfp, npdegp - nfp and the names psym(1..8) (bpsym from entry 9). Slot Binfo::kEnergy of info
// is read.
void setlop(std::span<const int> info, int nspecp, int& ir, int& ip, int& irho, int& iv, int& imd, int& irhovd,
            int& ipec, int& it, int& ispe, int& npdegp, std::span<int> infvarp, int& npdep, int& nfp, int& ndifp,
            std::span<std::string> psym);

}  // namespace tavrun

// Layout of the variables of a gas grid point and of a droplet-interior grid point.
#pragma once

#include <span>
#include <string>

namespace tavrun {

// Gas layout for the flow configuration INFO(Binfo::kFlow) of info (the 60 slots of binfo): the positions of r, p, d,
// u|v, T|H, rho*v|J, G, vt (0 when absent), of the first species and NPDEG; the kind flags infvar(1..npde), npde, nf
// (global variables without an entry in B), npdeg - nf, bflag (state-dependent B entries per interior point) and the
// names psym(1..npdeg). An unknown configuration stops the program with a message on unit nout.
void setloc(std::span<const int> info, int nspec, int& ir, int& ip, int& id, int& iu, int& it, int& irv, int& ig,
            int& ivt, int& ispe, int& npdeg, std::span<int> infvar, int& npde, int& nf, int& ndif, int& bflag,
            std::span<std::string> psym, int nout);

// Droplet-interior layout: the positions of r, p, rho, v, m_drop, rhovd, Peclet, T|H, of the first
// species and NPDEGP; the kind flags infvarp(1..npdep), npdep, nfp, npdegp - nfp and the names
// psym(1..8).
void setlop(std::span<const int> info, int nspecp, int& ir, int& ip, int& irho, int& iv, int& imd, int& irhovd,
            int& ipec, int& it, int& ispe, int& npdegp, std::span<int> infvarp, int& npdep, int& nfp, int& ndifp,
            std::span<std::string> psym);

}  // namespace tavrun

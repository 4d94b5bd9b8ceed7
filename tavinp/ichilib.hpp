// Boundary compositions: the "Left" and "Right" blocks of the keyword file.
#pragma once

#include <string>
#include <string_view>

#include "physchem/boundary.hpp"
#include "physchem/combinations.hpp"
#include "tavinp.hpp"

namespace tavinp {

// Reads the boundary block with the 4-character heading `head` from the keyword unit and resolves
// it into `st` (ns = gas-phase plus surface species, the last nsurf of them surface species; nel
// gas-phase elements with molar masses emol and element matrix nmat(k, j), leading dimension ld).
// On any error its message is printed and ierr = 0; otherwise ierr is left as it was.
void chicon(std::string_view head, int ns, int nsurf, int nel, const std::string* nsymb, const std::string* syme,
            int nfil10, int msgfil, const double* hcpl, const double* hcph, const double* tr, const double* xmol,
            const double* emol, const int* nmat, int ld, BoundaryState& st, int& ierr);

// The refusal of a counterflow boundary word whose value is an entry that its boundary state leaves
// out: the outer velocity of the two-velocity form (v_outer 1 against v_inner 1 or 2, v of the right
// state; left out, it would be 0 and the start has no consistent values). Other
// entries left out need none: a nozzle whose G is given takes the plug flow's G = 0 and the air
// side's start G follows from the start profile; a mass flux or a PHI left out is a flow of 0
// (no inflow, no strain) that the solver integrates.
pub::CounterflowRefusal missing_boundary_entry(const pub::OptionWords& o, const BoundaryState& right);

// Temperature of the gas mixture x(1..ng) whose specific enthalpy is h (J/kg), by Newton's method
// from 1200 K; ierr = 0 (with its message) when 61 steps do not converge, else 1.
void gett(int ng, double h, const double* x, const double* hcpl, const double* hcph, const double* tr,
          const double* xmol, double& t, int msgfil, int& ierr);

// Listing of one resolved boundary state; z is the mixture-fraction value shown.
void pricom(int ns, int nsurf, int nel, const std::string* nsymb, const std::string* syme, int msgfil, double z,
            const BoundaryState& st);

// Unburnt and completely burnt mixture of two boundary states.
// Mixes the boundary states a and b at the mixture fraction xi (b + xi (a - b): xi = 0 is b, 1 is
// a) into the unburnt state and, after the global reactions, the completely burnt state.
// Mixed are the specific mole numbers, the element fractions, the enthalpy and the two scalars P
// and PHI; T follows from gett at the mixed enthalpy, RHO from the ideal gas. nu(k, j) (leading
// dimension ldnu) holds the integer stoichiometric coefficient of gas species k in global reaction
// j = 1..nglob, negative for reactants; each reaction runs until its first reactant is used up or a
// product reaches the pure species (psi = 1/M). Species and element data as for chicon.
// ierr = 0 when gett does not converge (its message printed), else left as it was.
void zhicom(int ns, int nsurf, int nel, double xi, const BoundaryState& a, const BoundaryState& b, int nglob,
            const int* nu, int ldnu, const double* hcpl, const double* hcph, const double* tr, const double* xmol,
            const double* emol, const int* nmat, int ld, int msgfil, BoundaryState& unburnt, BoundaryState& burnt,
            int& ierr);

}  // namespace tavinp

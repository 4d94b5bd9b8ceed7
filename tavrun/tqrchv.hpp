// Reduced-chemistry coupling of the driver: the manifold table and the conversion between the
// full state and the state the integrator advances.
#pragma once

namespace tavrun {

// Loads the manifold table for a run of nspec species and nele elements: presets the
// parametrisation matrix c (leading dimension ldc = nele + 4, returned), reads the table, sets
// ipar word 9 and bnsr to the number nsr of reduced coordinates and fills bprv.
void redtab(int nspec, int nele, int* ipar, double* c, int& ldc, int& nsr);

// mode 1 copies the full state (yf, ypf: gas block; yfsi, ypfsi, yfso, ypfso: surface blocks)
// onto the integration state (yi, ...); -1 copies back; 0 does nothing. mode > 1 projects the
// full gas block onto the reduced coordinates of the table (npdei values per point); mode < -1
// rebuilds the full gas block from the reduced one through the gas-phase residual and sets its
// derivatives to zero. nele and nsspec are not read.
void tqrchv(int mode, int ngrid, int nspec, int nele, int nsspec, int nsr, int npde, double* yf, double* ypf,
            double* yfsi, double* ypfsi, double* yfso, double* ypfso, int npdei, double* yi, double* ypi, double* yisi,
            double* ypisi, double* yiso, double* ypiso, double* rpar, int* ipar);

// The table-filling routine of an earlier design; it must not be called and stops the run.
[[noreturn]] void filtab();

}  // namespace tavrun

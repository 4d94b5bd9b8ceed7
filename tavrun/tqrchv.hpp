// Conversion between the full state and the state the integrator advances.
#pragma once

namespace tavrun {

// mode 1 copies the full state (yf, ypf: gas block; yfsi, ypfsi, yfso, ypfso: surface blocks)
// onto the integration state (yi, ...); -1 copies back; 0 does nothing. The reduced-coordinate
// modes (|mode| > 1) are not available and end the run. nele and nsspec are not read.
void tqrchv(int mode, int ngrid, int nspec, int nele, int nsspec, int nsr, int npde, double* yf, double* ypf,
            double* yfsi, double* ypfsi, double* yfso, double* ypfso, int npdei, double* yi, double* ypi, double* yisi,
            double* ypisi, double* yiso, double* ypiso, double* rpar, int* ipar);

}  // namespace tavrun

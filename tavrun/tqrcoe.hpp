// Properties and production rates at one gas grid point.
#pragma once

namespace tavrun {

// Evaluates one grid point from its variables y (npde values, laid out by locs and vardef):
// the primitive variables of getpri; transport (lambda, mu, rhod = rho * scaled diffusion
// coefficients, dtn = -dt, and dm, dt, v1, qw, dee, dep of difma, transport model INFO(8));
// with produ != 0 the mass production rates wdot (rate tables on unit 10 when INFO(39) < 0);
// imax the species of the largest mass fraction. c needs room for nspec + NM + 1 values.
// lenw, the caller's work space, must be at least nspec**2, else the program stops.
// ifail = 9 when the temperature is not positive (then only the primitive variables are set);
// otherwise ifail is left as it was. rpar holds the values of the rate multipliers.
// Arguments nred .. svec carry the data of the reduced-chemistry state; phorea and soterm
// belong to the photochemical reactions; unused31 and ipar are not read.
void tqrcoe(int npde, int nspec, int produ, int phorea, double soterm, const double* y, double& p, double& t,
            double& u, double& rho, double& vx, double& vy, double& vz, double* w, int& imax, double* x,
            double& xmol, double& ctot, double* c, double* rhod, double* dtn, double& lambda, double& mu, double& h,
            double* hi, double& cp, double* cpi, double* wdot, int lenw, int nred, int unused31, double* rate,
            int& nproj, double* proj, double* wv, double* sens, double* svec, double* dm, double* dt, double* v1,
            double* qw, double& dee, double& dep, double* dxdy, double* dtdy, const double* rpar, const int* ipar,
            int& ifail);

}  // namespace tavrun

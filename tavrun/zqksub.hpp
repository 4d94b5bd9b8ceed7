// Primitive variables of one gas grid point.
#pragma once

namespace tavrun {

// Pressure (p and pp), temperature, velocities, density, partial densities, mass and mole
// fractions, mean molar mass, concentrations, heat capacities and enthalpies of the grid-point
// vector y, laid out by locs and vardef; u, vx, vy, vz keep their values when the layout has no
// such variable. dxdy (nspec rows) and dtdy are the derivatives of the mole fractions and of T
// with respect to the point's variables. istat is the status of the thermodynamic evaluation.
// inftm must be 1; an unknown variable kind stops the program. npde and ldc are not read.
void getpri(int npde, int nspec, int ldc, const double* y, double& p, double& pp, double& t, double& u, double& vx,
            double& vy, double& vz, double& rho, double* rhoi, double* w, double* x, double& xmbar, double& ctot,
            double* c, double& cp, double* cpi, double& h, double* hi, int inftm, double* dxdy, double* dtdy,
            int& istat);

}  // namespace tavrun

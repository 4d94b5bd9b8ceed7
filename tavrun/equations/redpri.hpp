// Primitive variables of a gas grid point that holds reduced coordinates.
#pragma once

namespace tavrun {

// Primitive variables of the grid-point vector y whose species positions hold the nred
// reduced coordinates of the manifold table (in lattice units); the outputs are those of
// getpri. rate (nred) receives the reduced source terms per unit volume, proj (nred x
// (nspec + 2)) the projection of d psi / dt onto the coordinates, nproj its length. dxdy
// (nspec x npde) and dtdy (npde) are the derivatives of the mole fractions and of T with
// respect to the point's variables. With sw != 0 the table's flux sensitivities go into sens
// (nspec x npde) and svec (npde) when they are given. wv holds nspec + 2 values of scratch.
// istat: 0 success, 1 the coordinates are not located in the table, 2 or 3 the temperature
// iteration failed, 4 the interpolated composition has no positive mole number; on failure
// the outputs are not all written.
void redpri(int sw, int nred, int nspec, const double* y, double& p, double& pp, double& t, double& u, double& vx,
            double& vy, double& vz, double& rho, double* rhoi, double* w, double* x, double& xmbar, double& ctot,
            double* c, double& cp, double* cpi, double& h, double* hi, double* rate, int& nproj, double* proj,
            int inftm, double* dxdy, double* dtdy, double* wv, double* sens, double* svec, int& istat);

// Chemical and source terms of one point at temperature t, mass fractions w and
// concentrations c (room for the third bodies): omega the mass production rates (the
// photochemical ones added when INFO(Binfo::kSource) < 0), cp, cpi, hi at t, qchem the heat of the
// reactions and qsrc the artificial source at (time, r). Not called by the solver.
void prozqk(int nspec, double time, double r, double t, const double* w, double ctot, double* c, const double* rpar,
            double* omega, double& cp, double* cpi, double* hi, double& qchem, double& qsrc);

}  // namespace tavrun

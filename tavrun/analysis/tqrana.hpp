// Energy-term analysis of an output: the terms of the energy equation over the gas grid, their
// local extrema, the flame characteristics and their charts.
#pragma once

namespace tavrun {

// Energy-term analysis of an output: term tables, extrema, flame characteristics and charts.
// Prints the terms of banal at the interior points, appends them as a ">DATA" table to unit 77,
// lists the local extrema of temperature, production and conduction, a box of flame
// characteristics for a single-front profile, the extreme values of all terms and their charts.
// y holds the gas state (npde x ngrid); arguments 2, 4, 5 and 7 are not read.
void tqrana(int npde, int nspec, int ngrid, double t, int nout, const double* y, const double* yp);

// Local extrema of the temperature profile, written to iunit.
// Temperatures tem(1..n) (stride ldt) at the radii r (stride ldr) with the profile's largest and
// smallest values; up to maxn maxima and minn minima (positions 1-based in imax, imin, counts
// nmax, nmin); iover counts the ones beyond (1 per maximum, 10 per minimum).
void curtem(int ldr, const double* r, int ldt, const double* tem, int n, double tmax, double tmin, int maxn, int& nmax,
            int* imax, int minn, int& nmin, int* imin, int iunit, int& iover);

// Local extrema of the heat-production profile, written to iunit.
// Production p(1..n) (stride inc) with its largest and smallest value, as curtem, counting only
// values beyond a tenth of the extremes; izero(1) is set to 0.
void curpro(int ldr, const double* r, int inc, const double* p, int n, double pmax, double pmin, int maxn, int& nmax,
            int* imax, int minn, int& nmin, int* imin, int maxz, int& nzero, int* izero, double* rzero, int unused,
            int iunit, int& iover);

// Local extrema and zero passes of the heat-conduction profile, written to iunit.
// Conduction c(1..n) as curpro; cmax and cmin are found here and returned; up to maxz zero passes
// (positions in izero, radii in rzero, 100 added to iover for each one beyond).
void curcon(int ldr, const double* r, int inc, const double* c, int n, double& cmax, double& cmin, int maxn, int& nmax,
            int* imax, int minn, int& nmin, int* imin, int maxz, int& nzero, int* izero, double* rzero, int unused,
            int iunit, int& iover);

}  // namespace tavrun

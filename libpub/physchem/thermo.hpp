// Thermodynamic functions of the two-range seven-coefficient polynomials.
//
// Coefficients THCOEF: species k low set at 7(k-1)+1..7k, high set at 7*NSPEC+7(k-1)+1..;
// temperatures THTEMP: species k at 3(k-1)+1..3k (lower limit, switch, upper limit).
// The low set applies for T <= switch. Mass-specific coefficients give J/kg and J/(kg K),
// molar ones J/mol and J/(mol K).
#pragma once

#include "physchem/constants.hpp"

namespace pub {

// Mean molar mass xmbar = 1 / sum w(i)/xmol(i).
void calxmo(int nspec, const double* w, const double* xmol, double& xmbar);

// Total concentration, concentrations and mole fractions from mass fractions and density.
void calxci(int nspec, const double* w, double rho, const double* xmol, double xmbar, double& ctot, double* c,
            double* x);

// Species heat capacities and enthalpies at t, the weighted mixture heat capacity, and the
// number of species outside their temperature limits.
void calhcp(int nspec, const double* w, double t, const double* thcoef, const double* thtemp, double* cpi,
            double& cpmix, double* hi, int& noutr);

// Enthalpy and entropy of species k at t.
void calhsi(int nspec, int k, double t, const double* thcoef, const double* thtemp, double& hk, double& sk);
// calhsi with ln t given (logt = std::log(t)), for callers that evaluate many species at one t.
void calhsi(int nspec, int k, double t, double logt, const double* thcoef, const double* thtemp, double& hk,
            double& sk);

// Temperature whose weighted mixture enthalpy is hmix (Newton iteration from 1700 K);
// ierr 0, 1 no convergence, 2 species out of range (messages on nout; t = 1700 K then).
void calt(int nspec, double hmix, const double* w, const double* thcoef, const double* thtemp, double* hi,
          double* cpi, double& cpmix, double& t, int nout, int& ierr);

// State conversion between (H or T, P or RHO, specific mole numbers or mass fractions) and
// (T, concentrations); job 1..8 forward, -1..-8 inverse, 0 nothing; ierr 0, 1 or 9.
void xcihpw(int job, int nspec, double& t, double& ctot, double* c, double& rho, double& h, double& p, double* z,
            const double* xmol, const double* thcoef, const double* thtemp, double* hi, double& cp, double* cpi,
            int& ierr);

// Conversion between the state vector psi = (two state variables, composition) and the full
// state, with the packed species array spdat (20*NSPEC); ider != 0 also gives the derivatives of
// the mole fractions (djac, ldj rows, nv columns) and of T and P (dv1, dv2) with respect to psi.
void trassp(int job, int nv, double* psi, int nspec, double& t, double& ctot, double* c, double& rho, double& h,
            double& p, double* spdat, int& ierr, int ider, double* djac, int ldj, double* dv1, double* dv2);

// The same conversion without derivatives; the inverse writes back only for jobs -1..-4.
void orassp(int job, double* psi, int nspec, double& t, double& ctot, double* c, double& rho, double& h, double& p,
            double* spdat, int& ierr);

}  // namespace pub

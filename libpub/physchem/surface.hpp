// Surface mechanism: its reader and the rates of the surface reactions.
//
// Species numbers: gas species 1..NGS, surface species NGS+1..NGS+NSS, 0 an empty slot.
// IREAS: six reactant numbers per reaction from ksspe = 1, six product numbers from
// kspro = 6*NSR+1, coverage flags from kscov = 12*NSR+1 (one spare word), sticking species from
// ksstk = 13*NSR+2, coverage species from kscsp = 14*NSR+2 (one spare word), stoichiometry
// triples (species, reaction, coefficient) from ksptr = 15*NSR+3, pairing flags from
// ksrev = ksptr+3*NSRP. RREAS: A, b, E, P4, coverage order and coverage activation energy,
// NSR values each from ksa = 1, ksb = NSR+1, kse, ksp4, ksord, ksecv.
#pragma once

namespace pub {

// Reads the surface mechanism records from unit nin into ireas(1..lireas) and rreas(1..lrreas);
// nsinrt receives the inert-species count. level >= 2 echoes the counts and flags on necho.
// ierr: 0 success, 1 rreas too small, 2 ireas too small, 4 a record holds a count or a
// number outside its range (message and framed lines on necho; nothing more is read).
void gensme(int nin, int necho, int level, int& ierr, int& nsr, int& nsrp, int& nsinrt, int& kscov, int& ksspe,
            int& kspro, int& ksa, int& ksb, int& kse, int& ksp4, int& ksord, int& ksecv, int& ksstk, int& kscsp,
            int& ksrev, int& ksptr, int lireas, int* ireas, int lrreas, double* rreas);

// Rates of the nsr surface reactions k(1..nsr) in mol/(m^2 s) at temperature t, site density
// site (mol/m^2), coverages theta(1..nss) and gas concentrations cg(1..ngs) (mol/m^3); molar
// production rates(1..ngs+nss), gas mass production outg(1..ngs) (kg/(m^2 s)) and coverage
// rates outs(1..nss) (1/s). cc is work space of ngs+nss values (the concentrations used). The
// mechanism arrays start at their data sets. Rate multipliers: k(imult(m)) *= fmult(m).
// iprint < 0 appends the rate constants and production rates to unit 10.
void calsme(int nsr, int ngs, const double* xmol, int nss, double t, double site, const double* theta,
            const double* cg, double* rates, double* cc, double* k, double* outg, double* outs, const double* a,
            const double* b, const double* e, const double* ord, const double* ecov, int nsrp, const int* ptr,
            const int* spe, const int* stick, const int* cov, const int* covsp, int nmult, const int* imult,
            const double* fmult, int iprint);

}  // namespace pub

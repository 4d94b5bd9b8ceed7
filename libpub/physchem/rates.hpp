// Gas-phase reaction rates: rate coefficients of every reaction type, reverse rates from
// equilibrium, production rates and their analytical Jacobian.
//
// Arrays as the mechanism reader lays them out (1-based species numbers): react holds three
// reactant numbers per reaction (NSPEC+k third body k, NSPEC+NTB+1 the blank pseudo-species),
// ptr the triples (species, reaction, coefficient), eff(k, j) at (k-1) + NTB*(j-1), the real
// sets one value per reaction. thcoef/thtemp are molar coefficients and temperature triples.
#pragma once

#include <vector>

namespace pub {

// Gas constant in m^3 bar/(mol K), for the conversion of equilibrium constants.
inline constexpr double rbarm = 8.3143e-5;

// Reaction rates w(1..nreac) and molar production rates dc(1..nspec) at t; c(1..nspec) holds the
// concentrations and is extended by the third-body concentrations and 1.0 for the blank
// pseudo-species (room NSPEC+NTB+1). Rate multipliers: w(imult(m)) *= fmult(m).
// More reactions than maxr, or a fall-off reaction without a third body, stops the program.
void calmec(int nspec, int nreac, int ntb, int nrp, const int* react, const int* ptr, const double* a,
            const double* b, const double* e, const double* p4, const double* p5, const double* p6, const int* type,
            const double* eff, double cm, double* c, double t, double* dc, int nmult, const int* imult,
            const double* fmult, int maxr, double* w, int nout, int& ierr, const double* ai, const double* bi,
            const double* ei, const double* t3, const double* t1, const double* t2, const double* alf,
            const double* fc, const double* thcoef, const double* thtemp);

// The rate coefficients of one temperature that calmec combines with the concentrations, per
// reaction i (0-based): k(i) the rate coefficient (fall-off: its high-pressure limit), k0(i) the
// low-pressure limit and lf(i) = log10 of the broadening factor of a fall-off reaction, kc(i) the
// equilibrium constant of a reverse reaction i whose rate follows from equilibrium and clip(i) the
// part of its forward reaction's Boltzmann factor that the clip of the exponent at -170 left out
// (exp(x + 170) for an exponent x below -170, else 1), which its coefficient takes back; nreac
// the reaction count they were computed for (-1: none).
struct RateCoefficients {
  std::vector<double> k, k0, lf, kc, clip;
  std::vector<double> krev;  // computed reverses: k of the forward one (its high limit) * clip / kc
  int nreac = -1;
};

// Tells ratcof and calmek that the mechanism arrays changed in place: they arrange them anew at
// their next call. They keep the arrangement of the arrays of their last call (per thread) while those stand
// at the same addresses with the same counts and no change was told since (the mechanism reader
// tells every read); arrays at other addresses are compared with it.
void mechanism_changed();

// Rate coefficients of every reaction at t, as calmec combines them, into r.
// The arrays are calmec's; a zero equilibrium constant is reported on nout and replaced by
// 1e-35, as in calmec.
void ratcof(int nspec, int nreac, const int* type, const double* a, const double* b, const double* e,
            const double* p4, const double* p5, const double* p6, const double* ai, const double* bi,
            const double* ei, const double* t3, const double* t1, const double* t2, const double* alf,
            const double* fc, const int* react, const double* thcoef, const double* thtemp, double t, int nout,
            RateCoefficients& r);

// calmec with the rate coefficients of its temperature taken from r (ratcof at t); the same values.
// Coefficients of another reaction count stop the program after a message.
void calmek(int nspec, int nreac, int ntb, int nrp, const int* react, const int* ptr, const int* type,
            const double* eff, double cm, double* c, double* dc, int nmult, const int* imult, const double* fmult,
            int maxr, double* w, int nout, int& ierr, const RateCoefficients& r);

// Rate coefficient of a vibrational-translational relaxation reaction.
void vtreac(int type, double a, double b, double e, double p4, double p5, double p6, double t, double& k);

// Fall-off (Lindemann-Troe): k = kinf * fac at third-body concentration m; molec reactant slots
// that are not blank. ider > 0 also gives the difference quotients in t and m.
void falloff(int ider, double a, double b, double e, double ai, double bi, double ei, double t3, double t1,
             double t2, double alf, double fc, double m, double t, double& kinf, double& fac, int molec,
             double& dkinft, double& dkinfm, double& dfact, double& dfacm);

// Equilibrium constant in concentration units of the reaction idx(1..3) -> idx(4..6), and its
// derivative in t; a zero constant is reported on nout and replaced by 1e-35.
void revrea(int nspec, int nout, const double* thcoef, const double* thtemp, const int* idx, double t, double& kc,
            double& dkcdt);

// Rate coefficient of a reaction of type reaction_type::kScaled: a * p4 * t^b * exp(-e/(R t)).
void hnyreac(double a, double b, double e, double p4, double t, double& k);

// Analytical Jacobian of the production rates of calmec: djac(s, j) = d dc(s)/d c(j) for
// j = 1..nspec (the first third body's concentration, the total, counts every species once) and
// djac(s, nspec+1) = d dc(s)/d t; leading dimension ldj. Arrhenius types use the rate table tab
// (column c of reaction i at (c-1)*nreac + i) below column mnr-1. Stops on failure.
void mechja(int nspec, int nreac, int ntb, int nrp, int mnr, const int* react, const int* ptr, const double* a,
            const double* b, const double* e, const double* p4, const double* p5, const double* p6, const int* type,
            const double* eff, const double* tab, double cm, double* c, double t, int nmult, const int* imult,
            const double* fmult, int maxr, int nout, int& ierr, const double* ai, const double* bi,
            const double* ei, const double* t3, const double* t1, const double* t2, const double* alf,
            const double* fc, const double* thcoef, const double* thtemp, double* djac, int ldj);

}  // namespace pub

// Transport properties from the fitted species data: viscosity, conductivity, diffusion
// matrix, thermal diffusion and the enthalpy-flux coefficients.
//
// A fit of four coefficients a1..a4 gives ln(q) = a1 + a2 L + a3 L^2 + a4 L^3, L = ln T.
// Binary diffusion fits give P * D_ij; pair (i, j) is at 4(i-1) + 4*NSPEC*(j-1).
#pragma once

#include <vector>

namespace pub {

// Transport models: the values of option word FuSoret (option::kFuSoret, the solver's
// Binfo::kTransport).
namespace transport_model {
inline constexpr int kLightSoret = 0;          // complete, thermal diffusion of the species below 15 g/mol
inline constexpr int kAllSoret = 1;            // complete, thermal diffusion of all species
inline constexpr int kNoSoret = 2;             // complete, without thermal diffusion
inline constexpr int kEqualDiffusivities = 3;  // one diffusivity for all species
inline constexpr int kUnityLewis = 4;          // the same with Lewis number 1: D = lambda/(rho cp)
}  // namespace transport_model

// The mass fraction from which a species counts as nearly pure: its mixture-averaged diffusion
// coefficient takes the harmonic form 1/sum(1/D_lk), which does not depend on the composition.
inline constexpr double kNearlyPure = 0.9999;

// The species values of one temperature and pressure that the mixture rules of difma combine:
// conductivity lam(i), viscosity eta(i), the binary diffusion coefficients D_ij at i + NSPEC*j
// (0-based, both halves), and for the thermal diffusion of the light species
// light(m) (0-based numbers) the factors F(T/sqrt(eps_i eps_j)) * (M_i - M_j) at m*NSPEC + j;
// model and nspec are the transport model and species count they were computed for (-1: none).
struct TransportFits {
  std::vector<double> lam, eta, dif, tdf;
  std::vector<int> light;
  int model = -1, nspec = -1;
};

// Species transport values at t and p, as difma combines them, into f.
// From the fit sets and the eps/k values at the rspec offsets (1-based) and the molar masses
// xmol, for transport model `model`; model 4 takes no binary diffusion (dif is left as it was).
void trafit(int model, int nspec, double t, double p, const double* rspec, int iepsk, int ieta, int ixlam, int idif,
            const double* xmol, TransportFits& f);

// difma with the species values of its t and p taken from f; the same values.
// f comes from trafit at t, p and model; values of another model or species count stop the
// program after a message. A caller that reads neither DMAT nor FV passes null for both (FV
// alone may be null): THD and QT are then formed from the diagonal and the rank-one term of
// DMAT without the matrix, with the same values.
void difmaf(int model, int nspec, double t, double rho, const double* y, const double* x, double xmbar,
            double cp, const double* v, double& lambda, double& eta, double* dmat, double* thd, double* thd2,
            double* fv, double& qt, double& q0, int lrw, double* rw, int& ierr, const double* xmol,
            const TransportFits& f);

// Conductivity, viscosity, diffusion matrix DMAT (NSPEC x NSPEC), thermal-diffusion vector THD,
// THD2 = 0, FV = DMAT' * V, QT = V . THD - LAMBDA, Q0 = 0 for transport model 0..4.
// rw(1..lrw), lrw >= 3*NSPEC: on return the scaled diffusion coefficients, V, the
// thermal-diffusion ratios. The offsets locate the data sets in rspec (1-based).
// A short work array or an unknown model stops the program after a message.
void difma(int model, int nspec, double p, double t, double rho, const double* y, const double* x, double xmbar,
           double cp, const double* v, double& lambda, double& eta, double* dmat, double* thd, double* thd2,
           double* fv, double& qt, double& q0, int lrw, double* rw, int& ierr, const double* xmol,
           const double* rspec, int iepsk, int ieta, int ixlam, int idif);

// Mixture viscosity from the species fits (T floored at 10 K).
void calvis(int nspec, const double* x, double t, const double* etafit, double& eta, int& ierr);

// Mixture thermal conductivity from the species fits (T floored at 100 K).
void callam(int nspec, const double* x, double t, const double* lamfit, double& lambda, int& ierr);

// Binary diffusion coefficients dbin (NSPEC x NSPEC) and mixture-averaged dmix.
void caldif(int nspec, const double* y, const double* x, double t, double p, const double* diffit, double* dmix,
            double* dbin, int& ierr);

// Thermal-diffusion ratios kt of the species with molar mass <= mlim (others 0).
void calthd(int nspec, double t, const double* epsk, const double* xmol, const double* y, const double* x,
            double mlim, double* kt, int& ierr);

// Thermal-diffusion coefficients dt = q * S_i * V_i * M_i (scaled as in calthd).
void caldth(int nspec, double t, double q, const double* v, const double* epsk, const double* xmol,
            const double* y, const double* x, double mlim, double* dt, int& ierr);

// Projection onto nr reduced coordinates: BMAT = DMAT*PMAT + THD*TVEC', CVEC = PMAT'*FV + QT*TVEC.
void tradif(int nr, int nspec, const double* dmat, const double* thd, const double* fv, double qt,
            const double* pmat, const double* tvec, double* bmat, double* cvec, int& ierr);

}  // namespace pub

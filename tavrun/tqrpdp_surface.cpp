// The gas side of the droplet surface: the evaporation flux and the energy balance.
#include <cmath>

#include "blocks.hpp"
#include "blocks_output.hpp"
#include "physchem/blocks.hpp"
#include "tqrpdp.hpp"

namespace tavrun {

namespace {

constexpr double kSigma = 5.67032e-8;  // Stefan-Boltzmann constant (W/(m^2 K^4))
// Words of parrad: the emissivity law, the radiation temperature of the surroundings, the power.
constexpr int kEpsw = 1, kEpsa = 2, kEpsb = 3, kTrad = 4, kPow = 5;

}  // namespace

double evaporation_flux(int nspec, double sb, double pb, const double* xb, const double* wb, const double* jd,
                        const double* grate, double stef, double& norm) {
  const double* xmol = pub::bxmol.xmol.data();
  const double pv = parin(Parin::kPvap);
  // Mole fractions of the gases that do not evaporate, as their sum.
  double b = 0.0;
  for (int i = 1; i <= nspec; ++i)
    if (parin.species(i) == 0) b += xb[i - 1];
  // Mean molar mass of the saturated surface gas: the vapours at their partial pressures, the
  // other gases in their proportions in the rest.
  double ms = 0.0, vapour = 0.0;
  norm = 0.0;
  for (int i = 1; i <= nspec; ++i) {
    const int k = parin.species(i);
    if (k != 0) {
      const double part = parin(Parin::xliq(k)) * parin(Parin::psat(k)) / pb * xmol[i - 1];
      ms += part;
      vapour += part;
      norm += jd[i - 1] + grate[i - 1] - stef * wb[i - 1];
    } else if (b > 0.0) {
      ms += (1.0 - pv / pb) * (xb[i - 1] / b) * xmol[i - 1];
    }
  }
  const double ys = vapour / ms;
  return sb * norm / (1.0 - ys);
}

double tqrcrt_droplet(double tb, double t1, double xlab, double hb, double stef, double mb, double qface, double dpsi) {
  const double qdiff = 0.0, qreact = 0.0, qsurf = 0.0;
  const double qcond = qface;
  double qrad = 0.0;
  if (pub::binfo(Binfo::kSolid) == 1) {
    const double trad = parrad(kTrad);
    const double theta = tb - trad;
    qrad = -(parrad(kEpsw) + parrad(kEpsa) * theta + parrad(kEpsb) * theta * theta) * kSigma *
           (std::pow(tb, 4) - std::pow(trad, 4));
  }
  parrad(kPow) = 0.0;
  const double qloss = -parin(Parin::kQs);
  const double hs = parin(Parin::kHs), m7 = parin(Parin::kStefan), me = parin(Parin::kMflux);
  const double ft = hb * stef + hs * m7 + (hb - hs) * me + (qloss + qcond - qrad);
  parin(Parin::kQgas) = -(t1 - tb) * xlab * mb / dpsi;
  const double terms[] = {qloss, qcond, qdiff, qreact, qrad, qsurf, parrad(kPow), ft};
  for (int k = 0; k < 8; ++k) outw1(Outw1::kQwal + k) = terms[k];
  return ft;
}

}  // namespace tavrun

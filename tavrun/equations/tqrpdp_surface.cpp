// The gas side of the droplet surface: the evaporation flux.
#include <cmath>

#include "blocks/blocks.hpp"
#include "physchem/blocks.hpp"
#include "equations/tqrpdp.hpp"

namespace tavrun {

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

}  // namespace tavrun

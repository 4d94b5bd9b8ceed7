// Reduced-chemistry coupling of the driver: the manifold table and the conversion between the
// full state and the state the integrator advances.
#include "tqrchv.hpp"

#include <algorithm>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_driver.hpp"
#include "blocks/blocks_manifold.hpp"
#include "blocks/blocks_residual.hpp"
#include "reduced/inpdat.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "equations/tqrpde.hpp"

namespace tavrun {

void redtab(int nspec, int nele, int* ipar, double* c, int& ldc, int& nsr) {
  newta1(Newta1::kNspec) = nspec;
  ldc = nele + 4;
  std::fill(c, c + static_cast<std::ptrdiff_t>(ldc) * (nspec + 2), 0.0);
  c[2 * ldc + ldc - 2] = 1.0;  // C(LDC-1, 3)
  c[3 * ldc + ldc - 1] = 1.0;  // C(LDC, 4)
  inpdat(nsr);
  ipar[kIparNsr - 1] = nsr;
  // The RPV rows over the species, per unit mass fraction.
  for (int s = 1; s <= nspec; ++s) {
    for (int l = 1; l <= nsr; ++l) {
      bprv((s - 1) * nsr + l) = c[(s + 1) * ldc + ldc - nsr + l - 1] * pub::bxmol.rxmol[static_cast<std::size_t>(s - 1)];
    }
  }
  bnsr(1) = nsr;
}

void tqrchv(int mode, int ngrid, int nspec, int /*nele*/, int /*nsspec*/, int nsr, int npde, double* yf,
            double* ypf, double* yfsi, double* ypfsi, double* yfso, double* ypfso, int npdei, double* yi,
            double* ypi, double* yisi, double* ypisi, double* yiso, double* ypiso, double* rpar, int* ipar) {
  if (mode == 0) return;
  const int ng = ngrid * npde, nsi = ipar[kIparNsi - 1], nso = ipar[kIparNso - 1];
  auto copy = [](const double* from, int n, double* to) { std::copy(from, from + n, to); };
  if (mode > 1) {
    int ierr = 0;
    finval(npde, ngrid, nspec, nspec + 2, yf, nsr, npdei, yi, bcvm.w.data(), ierr);
    if (ierr != 0) {
      recio::write_list(units::kListing, " PROJECTION ONTO THE TABLE FAILED AT", ierr,
                        "POINTS: THEIR CLOSEST VERTICES ARE TAKEN");
    }
  } else if (mode < -1) {
    // The residual leaves the full state of every point in bsred; its own values are dropped.
    // Only an ignition source reads the time: the start time stands for it.
    const std::vector<int> unmarked(static_cast<std::size_t>(npdei) * static_cast<std::size_t>(ngrid), 0);
    int ifcn = 0;
    const double t = btime(Btime::kT0);
    tqrpde(npdei, npdei * ngrid, nspec, t, yi, yf, yfsi, ypfsi, yfso, ypfso, rpar, ipar, ifcn, unmarked.data());
    copy(bsred.data(), ng, yf);
    std::fill(ypf, ypf + ng, 0.0);
  } else if (mode == 1) {
    copy(yf, ng, yi);
    copy(ypf, ng, ypi);
    copy(yfsi, nsi, yisi);
    copy(ypfsi, nsi, ypisi);
    copy(yfso, nso, yiso);
    copy(ypfso, nso, ypiso);
  } else {
    // Back onto the full state: the same blocks in the other direction.
    copy(yi, ng, yf);
    copy(ypi, ng, ypf);
    copy(yisi, nsi, yfsi);
    copy(ypisi, nsi, ypfsi);
    copy(yiso, nso, yfso);
    copy(ypiso, nso, ypfso);
  }
}

void filtab() {
  recio::write_list(units::kListing, " filtab must not be called");
  recio::stop(recio::kExitFault);
}

}  // namespace tavrun

// Conversion between the full state and the state the integrator advances.
#include "tqrchv.hpp"

#include <algorithm>

#include "blocks_driver.hpp"
#include "tqrend.hpp"

namespace tavrun {

void tqrchv(int mode, int ngrid, int /*nspec*/, int /*nele*/, int /*nsspec*/, int /*nsr*/, int npde, double* yf,
            double* ypf, double* yfsi, double* ypfsi, double* yfso, double* ypfso, int /*npdei*/, double* yi,
            double* ypi, double* yisi, double* ypisi, double* yiso, double* ypiso, double* /*rpar*/, int* ipar) {
  if (mode == 0) return;
  if (mode > 1 || mode < -1) fatal(" REDUCED COORDINATES ARE NOT AVAILABLE");
  const int ng = ngrid * npde, nsi = ipar[kIparNsi - 1], nso = ipar[kIparNso - 1];
  auto copy = [](const double* from, int n, double* to) { std::copy(from, from + n, to); };
  if (mode == 1) {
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

}  // namespace tavrun

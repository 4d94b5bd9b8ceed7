#include "prepdata/reverse_fit.hpp"

#include <algorithm>
#include <cmath>

#include "prepdata/thermo.hpp"
#include "recio/recio.hpp"

namespace pub {

void inimrp(int ns, int nfiout, double af, double bf, double ef, std::span<const double, 3> auxf, int iarrhf,
            std::span<const int, 12> kslot, const double* hcpl, const double* hcph, const double* tr, int isurf,
            double& ar, double& br, double& er, std::span<double, 3> auxr, int& iarrhr, int& istat) {
  constexpr double rbarcm = 83.143;  // bar cm3/(mol K)
  const double kc_floor = static_cast<double>(1.0e-35f);
  istat = 1;
  if (iarrhf == 1) {
    ar = af;
    br = bf;
    er = ef;
    std::copy(auxf.begin(), auxf.end(), auxr.begin());
    iarrhr = -1;
    return;
  }
  std::fill(auxr.begin(), auxr.end(), 0.0);
  iarrhr = iarrhf;

  const int nside = isurf == 1 ? 6 : 3;
  auto is_species = [ns](int k) { return k >= 1 && k <= ns; };

  // Fit temperatures from the educts' ranges.
  double ta = 0.0, tb = 1.0e30;
  for (int p = 0; p < nside; ++p) {
    const int k = kslot[p];
    if (!is_species(k)) continue;
    ta = std::max(ta, tr[3 * (k - 1)] + 400.0);
    tb = std::min(tb, tr[3 * (k - 1) + 1] + 1500.0);
  }
  if (tb > 6000.0) ta = std::max(ta, 1000.0);

  int dn = 0;
  for (int p = 0; p < 2 * nside; ++p) {
    if (is_species(kslot[p])) dn += p < nside ? -1 : 1;
  }
  // Equilibrium constant in powers of mol/cm3.
  auto kc = [&](double t) {
    double dh = 0.0, ds = 0.0;
    for (int p = 0; p < 2 * nside; ++p) {
      const int k = kslot[p];
      if (!is_species(k)) continue;
      const double nu = p < nside ? -1.0 : 1.0;
      double h = 0.0, s = 0.0;
      calhi(k, t, hcpl, hcph, tr, h, nfiout);
      calsi(k, t, hcpl, hcph, tr, s, nfiout);
      dh += nu * h;
      ds += nu * s;
    }
    return std::exp(-(dh - t * ds) / (rgas * t)) / std::pow(rbarcm * t, dn);
  };
  double kcb = kc(tb);
  if (kcb == 0.0) {
    recio::write(nfiout, "('0',5X,'INCORRECT REVERSE REACT. ARRH. PARAM. ','DUE TO BAD THERMODYN. OR INPUT DATA')");
    kcb = kc_floor;
  }
  double kca = kc(ta);
  if (kca == 0.0) {
    recio::write(nfiout, "('0',5X,'INCORRECT REVERSE REACT. ARRH. PARAM. ','DUE TO BAD THERMODYN. OR INPUT DATA')");
    kca = kc_floor;
  }
  const double ga = af * std::exp(-ef / (rgas * ta)) / kca;
  const double gb = af * std::exp(-ef / (rgas * tb)) / kcb;
  br = bf;
  if (ta != tb) {
    er = rgas * std::log(ga / gb) / (1.0 / tb - 1.0 / ta);
    ar = gb * std::exp(er / (rgas * tb));
  }
  if (ta == tb || !std::isfinite(er) || !std::isfinite(ar)) {
    recio::write(nfiout,
                 "('0',5X,'ERROR - NO REVERSE ARRH. PARAM.: A =',1PE10.3,', TA =',1PE10.3,' K, TB =',1PE10.3,' K')",
                 af, ta, tb);
    ar = er = 0.0;
    istat = 0;
  }
}

}  // namespace pub

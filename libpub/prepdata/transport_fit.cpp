// Transport fitting: Chapman-Enskog viscosity, conductivity with rotational relaxation,
// binary diffusion with polar/non-polar combination rules, and the run-file records.
#include "prepdata/transport_fit.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "linalg/views.hpp"
#include "prepdata/collision.hpp"
#include "prepdata/logfit.hpp"
#include "prepdata/molnew.hpp"
#include "prepdata/thermo.hpp"
#include "recio/recio.hpp"

namespace pub {

namespace {

constexpr int ndi = 4;           // fit coefficients
// A relative error, so 0.02 is 2 %. Exceeding it prints a warning but leaves the status and the
// coefficients as they are.
constexpr double aler = 0.02;    // error limit of a fit

// Takes a constant rounded to single precision into double arithmetic. Writing the same digits as
// a double literal would shift the results slightly.
double sp(float v) { return static_cast<double>(v); }

// A species name as an 8-character field.
std::string name8(const std::string& s) {
  std::string r = s.substr(0, 8);
  r.resize(8, ' ');
  return r;
}

// One fit on the grid with its work space.
struct GridFit {
  // The vectors have one entry per grid point, except a, which holds np rows for each of the ndi
  // coefficients. One object serves many fits in turn: the callers refill t and y, and fit
  // overwrites the rest.
  explicit GridFit(int np)
      : np(np), t(np), y(np), yf(np), a(static_cast<std::size_t>(np) * ndi), w1(np), w2(np) {}
  // Fits y against t into c; returns the status of the fit.
  int fit(double* c, int lunit) {
    int st = 1;
    // errmax and imax are left in the object for the caller's warning; imax counts from 1, hence
    // the callers' index imax - 1.
    logfit(np, ndi, t.data(), y.data(), yf.data(), c, errmax, imax, lunit, a.data(), w1.data(), w2.data(), st);
    return st;
  }
  // First point whose value is not positive and finite, 0 when all are.
  int bad_point() const {
    // The fit is made in ln y, so zero and negative values have no place in it. NaN fails the
    // comparison with zero, infinity the test for finiteness. Callers ask this before they call
    // fit.
    for (int i = 0; i < np; ++i)
      if (!(y[i] > 0.0 && std::isfinite(y[i]))) return i + 1;
    return 0;
  }
  int np;
  std::vector<double> t, y, yf, a, w1, w2;
  double errmax = 0.0;
  int imax = 1;
};

}  // namespace

// Works species by species: the grid loop fills three property tables, then the item loop checks,
// fits and stores them. The first failure returns at once, so columns of later species, and of the
// current one if not yet stored, keep what the caller put there.
void genlam(int ns, int iu, int ib, const double* hcpl, const double* hcph, const double* tr, const double* xmol,
            const double* sig, const double* eps, const int* igeo, const double* dip, const double* zrot,
            const std::string* names, int lunit, double* xlam, double* xlmo, double* eta, int& status, bool& lsw) {
  status = 1;
  lsw = false;
  // The grid starts no lower than 200 K. With iu = 2 and ib = 21 it has 20 points, from 200 to
  // 2100 K; an interval wholly below 200 K gives none.
  const int i0 = std::max(iu, 2);
  const int np = std::max(ib - i0 + 1, 0);
  GridFit flam(np), fmono(np), feta(np);
  Mat1<double> XLAM(xlam, ndi), XLMO(xlmo, ndi), ETA(eta, ndi);

  for (int k = 1; k <= ns; ++k) {
    const double m = xmol[k - 1], s = sig[k - 1], e = eps[k - 1], mu = dip[k - 1];
    // Rotational heat capacity in units of the gas constant: 1 for linear molecules, 3/2 for
    // non-linear ones, 0 for atoms.
    const double frot = igeo[k - 1] == 1 ? 1.0 : igeo[k - 1] == 2 ? 1.5 : 0.0;
    const double dstar = sp(3621.6f) * mu * mu / (e * s * s * s);
    for (int i = 1; i <= np; ++i) {
      const double tgrid = 100.0 * (i0 + i - 1);
      const double tstar = tgrid / e;
      double f = 0.0;
      mxipar(tgrid, e, f);
      double zr = zrot[k - 1] * f;
      // A vanishing relaxation number is replaced by a huge one, which also avoids a tiny divisor.
      // With bb near 1e20 the coupling terms below vanish: ftr becomes 2.5 and fro becomes r.
      if (zr < 1.0e-20) zr = 1.0e20;
      // Below the lower limit of the data calcpi raises its temperature: only cp sees that
      // copy, the kinetic-theory values belong to the grid temperature.
      double tcp = tgrid;
      double cp = 0.0;
      calcpi(k, tcp, hcpl, hcph, tr, cp, lunit);

      int st = 1;
      const double om22 = mxiome(kOmega22, tstar, dstar, lunit, st);
      if (st == 0) {
        status = 0;
        return;
      }
      const double visc = 2.669e-5 * std::sqrt(m * tgrid) / (s * s * om22);  // g/(cm s)
      const double om11 = mxiome(kOmega11, tstar, dstar, lunit, st);
      if (st == 0) {
        status = 0;
        return;
      }
      const double ctr = 1.5 * rgas;
      const double crot = frot * rgas;
      // What remains of cp after the gas constant and the translational and rotational parts. For
      // a linear molecule with cp = 3.5 R this is 3.5 - 1 - 1 - 1.5 = 0.
      const double cvib = cp - rgas - crot - ctr;
      double dself = 0.002662 * std::pow(tgrid, 1.5) / (std::sqrt(m) * s * s * om11);  // cm^2/s at 1 bar
      // The whole padded field is compared, so H2O2 does not match. The correction changes dself,
      // and through r the conductivity, but not the viscosity, which is already computed.
      if (name8(names[k - 1]) == "H2O     ") {
        dself = dself / (1.0 + 2.37e6 * rgas / ((crot + cvib) * tgrid * tgrid * s * s * om11));
      }
      // Density times self-diffusion coefficient over viscosity, a pure number. The pressure
      // cancels, because dself and the density are both taken at 1 bar.
      const double r = sp(0.01203f) * m * dself / (tgrid * visc);
      const double aa = 2.5 - r;
      const double bb = zr + sp(0.63662f) * (sp(1.6667f) * crot / rgas + r);
      const double ftr = 2.5 * (1.0 - sp(0.63662f) * crot * aa / (ctr * bb));
      const double fro = r * (1.0 + sp(0.63662f) * aa / bb);
      const double fvi = r;
      // The heat capacities are per mole, so dividing by the molar mass makes each share a
      // conductivity. The translational share alone is lmono; it still depends on rotation through
      // ftr.
      const double lam = visc * (ftr * ctr + fro * crot + fvi * cvib) / m;
      const double lmono = visc * ftr * ctr / m;

      for (GridFit* g : {&flam, &fmono, &feta}) g->t[i - 1] = tgrid;
      // From J/(cm s K) to W/(m K) the factor is 100; for the viscosity, from g/(cm s) to kg/(m
      // s), it is 0.1.
      flam.y[i - 1] = lam * 100.0;
      fmono.y[i - 1] = lmono * 100.0;
      feta.y[i - 1] = visc * 0.1;
    }

    // Ties a table to the coefficient column it fills and to its texts, so that the three
    // properties go through the same checks.
    struct Item {
      GridFit* g;
      double* c;
      const char* what;
      const char* warn;
    };
    const Item items[3] = {
        {&flam, XLAM.ptr(1, k), "LAMBDA",
         "(3X,'WARNING: FIT OF LAMBDA COEFFICIENT CAUSES',' AN ERROR OF',/,3X,2PF5.1,'%  FOR SPECIES ',A8,' AT ',"
         "0PF5.0,' K')"},
        {&fmono, XLMO.ptr(1, k), "XLM",
         "(3X,'WARNING: FIT OF XLM       COEFFICIENT CAUSES',' AN ERROR OF',/,3X,2PF5.1,'%  FOR SPECIES ',A8,' AT ',"
         "0PF5.0,' K')"},
        {&feta, ETA.ptr(1, k), "VISCOSITY",
         "(3X,'WARNING: FIT OF VISCOSITY COEFFICIENT CAUSES',' AN ERROR OF',/,3X,2PF5.1,'%  FOR SPECIES ',A8,' AT ',"
         "0PF5.0,' K')"},
    };
    for (const Item& it : items) {
      if (const int bad = it.g->bad_point(); bad > 0) {
        recio::write(lunit, "(3X,'ERROR: ',A,' OF SPECIES ',A8,' NOT POSITIVE AT ',0PF5.0,' K')", it.what,
                     names[k - 1], it.g->t[bad - 1]);
        status = 0;
        return;
      }
      // The fit goes into a temporary and is copied after success, so a failed fit leaves the
      // caller's column as it was.
      std::vector<double> c(ndi);
      if (it.g->fit(c.data(), lunit) == 0) {
        recio::write(lunit, "(1X,' ERROR WHILE FITTING DATA FOR -GENLAM- ')");
        status = 0;
        return;
      }
      std::copy(c.begin(), c.end(), it.c);
      if (it.g->errmax > aler) recio::write(lunit, it.warn, it.g->errmax, names[k - 1], it.g->t[it.g->imax - 1]);
    }
  }
}

// Covers each pair once, including a species with itself. A failure sets status to 0 but does not
// end the loops, so one run reports the trouble of all pairs. Status is never raised here; the
// caller must have set it.
void gendif(int ns, const double* eps, const double* sig, const double* dip, const double* pol, const double* xmol,
            const std::string* names, int iu, int ib, int lunit, double* d, int& status, bool& lsw) {
  (void)lsw;
  const int i0 = std::max(iu, 2);
  const int np = std::max(ib - i0 + 1, 0);
  GridFit g(np);
  Arr3<double> D(d, ndi, ns);
  const double c7243 = sp(7243.23f);
  const double sixth = sp(-1.0f / 6.0f);

  for (int k = 1; k <= ns; ++k) {
    for (int j = 1; j <= k; ++j) {
      const double ek = eps[k - 1], ej = eps[j - 1], sk = sig[k - 1], sj = sig[j - 1];
      const double mk = dip[k - 1], mj = dip[j - 1];
      const bool pk = mk > 1.0e-20, pj = mj > 1.0e-20;
      const bool nk = mk < 1.0e-20, nj = mj < 1.0e-20;
      double ekj = 0.0, skj = 0.0, dstar = 0.0;
      if ((pk && nj) || (nk && pj)) {
        // The mixed rule is not symmetric: it needs the dipole of the polar partner and the
        // polarisability of the other, whichever of k and j that is.
        const int ip = pk ? k - 1 : j - 1;  // polar partner
        const int in = pk ? j - 1 : k - 1;  // non-polar partner
        const double sn = sig[in], sp3 = sig[ip] * sig[ip] * sig[ip];
        // Induction makes xi at least 1 for non-negative polarisabilities, which deepens the well
        // and shrinks the diameter. For xi = 1.1 the well depth grows by 1.21 and the diameter
        // falls by about 0.984. With zero polarisability xi is 1 and the plain means remain.
        const double xi = 1.0 + 0.25 * (pol[in] / (sn * sn * sn)) * (c7243 * dip[ip] * dip[ip] / (eps[ip] * sp3)) *
                                    std::sqrt(eps[ip] / eps[in]);
        skj = 0.5 * (sk + sj) * std::pow(xi, sixth);
        ekj = xi * xi * std::sqrt(ek * ej);
        dstar = 0.0;
      } else {
        // Two polar or two non-polar partners: geometric mean of the well depths, arithmetic mean
        // of the diameters. The product of the dipoles makes dstar zero when either one is zero.
        ekj = std::sqrt(ek * ej);
        skj = 0.5 * (sk + sj);
        dstar = 3621.5 * mk * mj / (ekj * skj * skj * skj);
      }

      // Half the sum of the inverse molar masses, so the lighter partner dominates: for 2 and 32
      // g/mol it is 34 / 128 = 0.266. For equal masses it is 1 / m.
      const double mred = (xmol[k - 1] + xmol[j - 1]) / (2.0 * xmol[k - 1] * xmol[j - 1]);
      for (int i = 1; i <= np; ++i) {
        const float ti = static_cast<float>(100 * (i0 + i - 1));
        const double t = static_cast<double>(ti);
        // tstar and pref are rounded to single precision on purpose of the arithmetic here:
        // keeping them in double would change the last digits of the fitted values. The grid
        // temperature, a multiple of 100, is held exactly.
        const float tstar = static_cast<float>(t / ekj);
        const float pref = static_cast<float>(0.02663 * std::sqrt(t * t * t * mred));
        int st = 1;
        double om = mxiome(kOmega11, static_cast<double>(tstar), dstar, lunit, st);
        if (st == 0) {
          status = 0;
          // The value 1 only keeps the quotient below defined; status is already 0, so the result
          // is not accepted.
          om = 1.0;  // the run ends with the banner; keep the fit going
        }
        g.t[i - 1] = t;
        g.y[i - 1] = static_cast<double>(pref) / (skj * skj * om);
      }

      double* c = D.ptr(1, k, j);
      if (const int bad = g.bad_point(); bad > 0) {
        recio::write(lunit,
                     "(3X,'ERROR: DIFFUSION COEFFICIENT OF SPECIES PAIR  ',A8,'-',A8,' NOT POSITIVE AT ',0PF5.0,"
                     "' K')",
                     names[k - 1], names[j - 1], g.t[bad - 1]);
        status = 0;
        // The pair gets zeros instead of a fit, since its values have no logarithm, and the loop
        // goes on with the next pair.
        std::fill(c, c + ndi, 0.0);
        continue;
      }
      if (g.fit(c, lunit) == 0) status = 0;
      if (g.errmax > aler) {
        recio::write(lunit,
                     "(3X,'WARNING: FIT OF DIFFUSION COEFFICIENT CAUSES',' AN ERROR OF',/,3X,2PF5.1,"
                     "'%  FOR SPECIES PAIR  ',A8,'-',A8,' AT ',0PF5.0,' K')",
                     g.errmax, names[k - 1], names[j - 1], g.t[g.imax - 1]);
      }
    }
  }
}

void diffit(int n, const double* a, const double* x, double* y, int m, int& ierr) {
  const int numbp = 4;
  // The status does not stop the evaluation: y is filled for other n as well.
  ierr = n == numbp ? 0 : -1;
  for (int i = 0; i < m; ++i) {
    double s = 0.0;
    // Nested form from the highest coefficient down. With a = 1, 2, 3, 4 and x = 2, s runs through
    // 4, 11, 24 and 49.
    for (int j = n - 1; j >= 0; --j) s = s * x[i] + a[j];
    y[i] = s;
  }
}

void phi() { recio::stop(recio::kExitRefused); }

void gentra(int ns, int nfisto, int lunit, const std::string* names, const double* xmol, const double* hcpl,
            const double* hcph, const double* tr, double tu, double tb, const int* igeo, const double* sig,
            const double* eps, const double* dip, const double* pol, const double* zrot, double* xlam,
            double* xlmo, double* eta, double* d, int& status, bool& lsw) {
  // A negative count becomes 0 before it is turned into an unsigned size below.
  ns = std::max(ns, 0);
  // Grid limits in hundreds of kelvin, truncated toward zero.
  const double ibr = std::trunc(std::trunc(tb + 101.0) / 100.0);
  // The grid reaches beyond the interval at both ends where it can. For tu = 300 and tb = 2000,
  // iur is trunc(2.99) = 2 and ibr is trunc(21.01) = 21, so it runs from 200 to 2100 K.
  const double iur = std::trunc(std::trunc(tu - 1.0) / 100.0);
  // The test is written as a negation so that a NaN limit is refused too. The difference counts
  // steps of 100 K, so 50 means 5000 K.
  if (!(ibr - iur <= 50.0)) {
    recio::write(lunit, "(5X,'TEMPERATURE INTERVAL TOO LARGE, TB-TU > 5000 K')");
    status = 0;
    return;
  }
  // The difference must be at least 4, which gives five or more grid points for four coefficients
  // when iu is 2 or more.
  if (ibr - iur <= 3.0) {
    recio::write(lunit, "(5X,'TEMPERATURE INTERVAL TOO SMALL, TB-TU < 300 K')");
    status = 0;
    return;
  }
  // Keep the grid indices in int range; only the part above 200 K is used.
  const int ib = static_cast<int>(std::clamp(ibr, -1000.0, 1.0e6));
  const int iu = static_cast<int>(std::clamp(iur, -1000.0, 1.0e6));

  const std::size_t n = static_cast<std::size_t>(ns);
  // Columns that a failed genlam does not reach, and the pairs with j > k that gendif does not
  // fill, are thus defined as zero.
  std::fill(xlam, xlam + ndi * n, 0.0);
  std::fill(xlmo, xlmo + ndi * n, 0.0);
  std::fill(eta, eta + ndi * n, 0.0);
  std::fill(d, d + ndi * n * n, 0.0);

  // The kinetic-theory formulas take g/mol.
  std::vector<double> xmolg(xmol, xmol + ns);
  // Only the copy is scaled: the caller's xmol stays in kg/mol and is the divisor in the HL,HH
  // records below.
  for (double& v : xmolg) v *= 1000.0;
  genlam(ns, iu, ib, hcpl, hcph, tr, xmolg.data(), sig, eps, igeo, dip, zrot, names, lunit, xlam, xlmo, eta,
         status, lsw);
  // This must follow genlam, which sets status to 1 on entry. In the reverse order a failed
  // diffusion fit would be forgotten.
  gendif(ns, eps, sig, dip, pol, xmolg.data(), names, iu, ib, lunit, d, status, lsw);

  Mat1<double> XLAM(xlam, ndi), XLMO(xlmo, ndi), ETA(eta, ndi);
  Arr3<double> D(d, ndi, ns);
  for (int i = 1; i <= ns; ++i)
    recio::write(nfisto, "(' XLAM(',I4,')',1X,5(1PE11.4,1X))", i, std::span<const double>(XLAM.ptr(1, i), ndi));
  for (int i = 1; i <= ns; ++i)
    recio::write(nfisto, "(' XLMO(',I4,')',1X,5(1PE11.4,1X))", i, std::span<const double>(XLMO.ptr(1, i), ndi));
  for (int i = 1; i <= ns; ++i)
    recio::write(nfisto, "(' ETA (',I4,')',1X,5(1PE11.4,1X))", i, std::span<const double>(ETA.ptr(1, i), ndi));
  for (int i = 1; i <= ns; ++i)
    for (int j = 1; j <= i; ++j)
      recio::write(nfisto, "(' D(',2I4,')',5(1PE11.4,1X))", i, j, std::span<const double>(D.ptr(1, i, j), ndi));
  recio::write(nfisto, "(' EPS/K',6X,5(1PE11.4,1X))", std::span<const double>(eps, n));
  recio::write(nfisto, "(' SIGMA  ',4X,5(1PE11.4,1X))", std::span<const double>(sig, n));
  recio::write(nfisto, "(' DI1    ',4X,5(1PE11.4,1X))", std::span<const double>(dip, n));
  recio::write(nfisto, "(' DI2    ',4X,5(1PE11.4,1X))", std::span<const double>(pol, n));
  recio::write(nfisto, "(' DI3    ',4X,5(1PE11.4,1X))", std::span<const double>(zrot, n));
  Mat1<const double> HL(hcpl, 7), HH(hcph, 7), TR(tr, 3);
  for (int i = 1; i <= ns; ++i) {
    double v[17];
    for (int c = 1; c <= 7; ++c) {
      // Division by kg/mol turns the molar coefficients into values per kilogram. The record holds
      // 7 lower, 7 upper and 3 temperature values, 17 in all; the first temperature is still the
      // lower limit less 20 K.
      v[c - 1] = HL(c, i) / xmol[i - 1];
      v[c + 6] = HH(c, i) / xmol[i - 1];
    }
    for (int c = 1; c <= 3; ++c) v[13 + c] = TR(c, i);
    recio::write(nfisto,
                 "(' HL,HH(',I4,')',5(1PE11.4,1X),/,5(1PE11.4,1X),/,4(1PE11.4,1X),1PE10.3,1X,1PE10.3,1X,"
                 "1PE10.3)",
                 i, std::span<const double>(v, 17));
  }
}

void genspd(int ns, int nfimol, int nfisto, int lunit, const std::string* names, const double* xmol,
            const double* hcpl, const double* hcph, const double* tr, double tu, double tb, int& status, bool& lsw,
            double* rw, int lrw, int* iw, int liw, bool* lw, int llw) {
  status = 1;
  const long long n = ns > 0 ? ns : 0;
  // Computed in 64 bits because the square term outgrows int for large ns. For ns = 10 it is 220 +
  // 400 = 620; the pair fits then start at offset 180 and end before 580.
  const long long need = 22 * n + 4 * n * n;
  bool ok = false;
  // The sizes are checked before any pointer into the work arrays is formed. Each failed check
  // leaves ok false and so ends in the banner at the bottom.
  if (need > lrw) {
    recio::write(lunit, "(' Needed real work array (',I8,') exceeds',' supplied array RW(',I8,')')", need, lrw);
  } else if (n > liw) {
    recio::write(lunit, "(' Needed integer work array (',I8,') exceeds',' supplied array IW(',I8,')')", n, liw);
  } else if (n > llw) {
    recio::write(lunit, "(' Needed logical work array (',I8,') exceeds',' supplied array LW(',I8,')')", n, llw);
  } else {
    // Real work space: MOLNEW molar mass, sigma, eps/k, dipole, polarisability, Zrot; then the
    // lambda, lambda_mono and eta fits (4 each per species) and the pair fits D(4, ns, ns).
    double* xmolb = rw;
    // These pointers only divide up the caller's array; nothing is allocated or freed, and the
    // contents last as long as rw does.
    double* sig = xmolb + n;
    double* eps = sig + n;
    double* dip = eps + n;
    double* pol = dip + n;
    double* zrot = pol + n;
    double* xlam = zrot + n;
    double* xlmo = xlam + 4 * n;
    double* eta = xlmo + 4 * n;
    double* d = eta + 4 * n;
    std::fill(rw, rw + need, 0.0);
    int* igeo = iw;
    bool* found = lw;
    const int nsp = static_cast<int>(n);
    genspe(nsp, nfimol, lunit, names, igeo, xmolb, sig, eps, dip, pol, zrot, found, status, lsw);
    recio::write(lunit, "(2X)");
    if (status != 0) {
      // The fits run only when genspe has delivered the data of the species. They take the molar
      // masses of the caller, not those that genspe put into xmolb.
      gentra(nsp, nfisto, lunit, names, xmol, hcpl, hcph, tr, tu, tb, igeo, sig, eps, dip, pol, zrot, xlam, xlmo,
             eta, d, status, lsw);
      recio::write(lunit, "(2X)");
      ok = status != 0;
    }
  }
  if (ok) return;
  status = 0;
  recio::write(lunit, "(3(/,6X,15('*'),'ABNORMAL END IN GENSPD',15('*')))");
  recio::stop(recio::kExitRefused);
}

}  // namespace pub

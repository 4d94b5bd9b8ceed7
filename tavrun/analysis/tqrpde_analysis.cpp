// Local analyses of stored profiles: eigenvalues of the chemistry per grid point, time scales and
// projections per grid point, relaxation of the inner surface species, and their Tecplot records.
#include "analysis/tqrpde_analysis.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_analysis.hpp"
#include "blocks/blocks_driver.hpp"
#include "analysis/ianaly.hpp"
#include "ildm/backit.hpp"
#include "linalg/blas.hpp"
#include "linalg/vecutil.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "analysis/smfres.hpp"

namespace tavrun {

namespace {

using pub::Logical;

// Base unit numbers handed to tqrtpo (the file unit is two less).
constexpr int kPointBase = units::kTecplotAnalysis + 2;
constexpr int kSurfaceBase = units::kTecplotSurfaceAnalysis + 2;
// Integer work of the eigen routines.
constexpr int kLiwork = 2000;
// Separation values (1/s) of the slow/fast split.
constexpr double kThrAnalysis = -2.5e5;
// As time scales, this limit is 1/2.0e5 = 5e-6 s and the one above 4e-6 s.
constexpr double kThrRelax = -2.0e5;
// Slow dimension of the back-iteration and of the manifold analysis.
constexpr int kSlowDim = 7;

// The columns of one record: 16-character names and their values.
struct Record {
  std::vector<std::string> names;
  std::vector<double> values;
  // names and values grow together, so one index serves both. Names are padded or cut to 16
  // characters, the width tqrtpo writes.
  void add(std::string name, double v) {
    name.resize(16, ' ');
    names.push_back(std::move(name));
    values.push_back(v);
  }
  int size() const { return static_cast<int>(names.size()); }
};

// An 8-character name.
std::string name8(std::string s) {
  // Eight characters here, a prefix of seven and the closing bracket add up to the 16 of a column
  // name.
  s.resize(8, ' ');
  return s;
}

// Everything backit and anare1 return, for n variables, sized from the counts.
struct Eigen {
  int n = 0;
  std::vector<double> y, f, dfdy, vr, vl, vs, wr, wi;
  std::vector<int> iwork;
  std::vector<Logical> bwork;
  // n may be 0. iwork never falls below kLiwork, because tqreva announces that length to anare1
  // whatever n is.
  explicit Eigen(int n_) : n(n_) {
    const auto nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    for (auto* v : {&y, &f, &wr, &wi}) v->assign(static_cast<std::size_t>(n), 0.0);
    for (auto* m : {&dfdy, &vr, &vl}) m->assign(nn, 0.0);
    // Starting from the identity means that a projection with vs changes nothing as long as no
    // routine has written to it.
    vs = identity();
    iwork.assign(static_cast<std::size_t>(std::max(kLiwork, 2 * n)), 0);
    bwork.assign(static_cast<std::size_t>(std::max(n, 1)), 0);
  }
  std::vector<double> identity() const {
    std::vector<double> p(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0);
    // The diagonal is at steps of n + 1: for n = 3 at 0, 4 and 8.
    for (int i = 0; i < n; ++i) p[static_cast<std::size_t>(i) * static_cast<std::size_t>(n + 1)] = 1.0;
    return p;
  }
  // backit from y0 with smfres; returns its status.
  int backit(int mode, int& nslow, double thr, const double* y0, int ierr, int lrw, double* rw, const double* rpar,
             const int* ipar) {
    // ierr goes in as a start value and comes out as the status: callers pass 1 on a first call
    // and the previous status when they repeat the call with a smaller dimension. nslow is a
    // reference, so callers can read the dimension back afterwards. y0 stays separate from the
    // result y.
    pub::backit(mode, n, nslow, thr, smfres, y0, y.data(), f.data(), dfdy.data(), n, vr.data(), n, vl.data(), n,
                vs.data(), n, wr.data(), wi.data(), lrw, rw, static_cast<int>(iwork.size()), iwork.data(), n,
                bwork.data(), rpar, ipar, ierr, units::kListing);
    return ierr;
  }
  void print_eigenvalues() const {
    for (int k = 0; k < n; ++k) {
      recio::write(units::kListing, "(' lambda',I2,'  ',1Pe9.2,2x,1PE9.2,'i')", k + 1, wr[static_cast<std::size_t>(k)],
                   wi[static_cast<std::size_t>(k)]);
    }
  }
};

// out := p*x for the n x n matrix p.
std::vector<double> project(int n, const std::vector<double>& p, const std::vector<double>& x) {
  std::vector<double> out(static_cast<std::size_t>(n), 0.0);
  // BLAS demands a leading dimension of at least 1, so an empty system must not reach dgemv.
  if (n == 0) return out;
  const int one = 1;
  const double alpha = 1.0, beta = 0.0;
  // The matrix is read column by column, as the Fortran routines store it. The last argument is
  // the hidden length of the string "N".
  dgemv_("N", &n, &n, &alpha, p.data(), &n, x.data(), &one, &beta, out.data(), &one, 1);
  return out;
}

// Element values z_e = sum_i C(i,e)*w_i / M_e.
std::vector<double> element_values(int nspec, const double* w) {
  std::vector<double> z(static_cast<std::size_t>(bnele), 0.0);
  const int one = 1;
  for (int e = 0; e < bnele; ++e) {
    // The composition matrix has one column of nspec entries per element, so element e starts at
    // e*nspec.
    const double* col = pub::bxmol.xe.data() + static_cast<std::ptrdiff_t>(e) * nspec;
    z[static_cast<std::size_t>(e)] = ddot_(&nspec, col, &one, w, &one) / pub::bxmol.emol[static_cast<std::size_t>(e)];
  }
  return z;
}

// The local state psi = (h, p, w_i/M_i) and the per-variable vectors of the species terms.
struct PointVectors {
  std::vector<double> psi, dif, rat, con;
  // Entries 0 and 1 belong to h and p, species i sits at i + 2, and the three term vectors stay 0
  // in the first two. Dividing by the molar mass brings the terms to the variables of psi.
  PointVectors(int nspec, double h, double p, const double* w, double rho, const double* rate, const double* dk,
               const double* ck) {
    const auto n = static_cast<std::size_t>(nspec + 2);
    for (auto* v : {&psi, &dif, &rat, &con}) v->assign(n, 0.0);
    psi[0] = h;
    psi[1] = p;
    for (int i = 0; i < nspec; ++i) {
      const auto k = static_cast<std::size_t>(i + 2);
      const double m = pub::bxmol.xmol[static_cast<std::size_t>(i)];
      psi[k] = w[i] / m;
      // The diffusion term changes sign and is divided by rho, while the convection term below is
      // not. With dk = 0.02, rho = 0.5 and m = 0.002 the result is -0.02/0.001 = -20.
      dif[k] = -dk[i] / (rho * m);
      rat[k] = rate[i] / (rho * m);
      con[k] = ck[i] / m;
    }
  }
};

// The order must match psi: the two leading names, then the species, whose symbols count from 1.
std::vector<std::string> species_names(int nspec, const char* hname, const char* pname) {
  std::vector<std::string> s = {hname, pname};
  for (int i = 1; i <= nspec; ++i) s.push_back(name8(pub::bnsymb(i)));
  return s;
}

// The formats in use fill the width exactly: eleven characters plus I5 make 16, so k = 3 gives
// "lamda_real_" followed by four blanks and 3.
std::string numbered(const char* format, int k) {
  std::string s = recio::fmt(format, k);
  s.resize(16, ' ');
  return s;
}

// v needs at least as many entries as names; the loop runs over names and does not check v.
void add_all(Record& rec, const char* prefix, const std::vector<std::string>& names, const std::vector<double>& v) {
  for (std::size_t k = 0; k < names.size(); ++k) rec.add(prefix + names[k] + ")", v[k]);
}

}  // namespace

void tqrtpo(int base, int ncol, const std::string* names, const double* values, double t) {
  const int unit = base - 2;
  recio::write(unit, "('TITLE= \"Output from TAVLEN - ANALYSIS\"',/,'VARIABLES =')");
  recio::write(unit, "('\"     t(s)       \",')");
  // Each character becomes a string of its own because the format is 80A1. Quotes, 16 characters
  // and a comma make 19 fields, so a name stays on one line.
  auto name_line = [&](const std::string& name, bool comma) {
    std::string s = name;
    s.resize(16, ' ');
    std::vector<std::string> chars = {"\""};
    for (char c : s) chars.emplace_back(1, c);
    chars.emplace_back("\"");
    if (comma) chars.emplace_back(",");
    recio::write(unit, "(80A1)", chars);
  };
  // Commas separate the names, so the last one goes without. For ncol = 5 the names 1, 3 and 4 get
  // a comma and name 5 none.
  if (ncol >= 1) name_line(names[0], ncol > 1);
  for (int k = 3; k <= ncol - 1; ++k) name_line(names[k - 1], true);
  if (ncol >= 3) name_line(names[ncol - 1], false);
  recio::write(unit, "('ZONE I=',I4,', J=',I4,', F=POINT')", 1, 1);
  std::vector<double> row = {t};
  if (ncol >= 1) row.push_back(values[0]);
  // The values must skip the same column as the names. For ncol = 5 the row is t and values 1, 3,
  // 4 and 5, matching t and four names.
  for (int k = 3; k <= ncol; ++k) row.push_back(values[k - 1]);
  recio::write(unit, "((6(1X,1PE12.5)))", row);
}

// Collects the point's state and terms, lets backit find the eigenvalues of the source function at
// psi, and then writes the record. smfres must be switched to the gas reactor, since psi has the
// layout of that branch.
void tqrang(int nspec, double r, double psi, double p, double t, double rho, double h, const double* w, double xmmm,
            const double* rhod, double lambda, double cp, const double* rate, const double* dk, const double* ck,
            const double* gl, const double* gr, double time, int lrw, double* rw, const double* rpar, const int* ipar) {
  const int n = nspec + 2;
  const PointVectors v(nspec, h, p, w, rho, rate, dk, ck);
  const std::vector<double> z = element_values(nspec, w);
  std::vector<double> grad(static_cast<std::size_t>(n), 0.0), di(grad);
  // The thermal diffusivity uses slot 1, so it appears in the record under the name built from p.
  // Slot 0 stays 0.
  di[1] = lambda / (rho * cp);
  for (int i = 0; i < nspec; ++i) {
    const auto k = static_cast<std::size_t>(i + 2);
    const double m = pub::bxmol.xmol[static_cast<std::size_t>(i)];
    // The gradient at the point is the mean of its two faces, converted from w_i to w_i/M_i: faces
    // 2 and 4 with m = 0.002 give 3/0.002 = 1500.
    grad[k] = (gl[i] + gr[i]) / 2.0 / m;
    di[k] = rhod[i] * xmmm / (rho * m);
  }
  const std::vector<std::string> names = species_names(nspec, " hspec  ", "   p    ");

  Eigen e(n);
  int ifail = 0;
  smfres(n, time, v.psi.data(), e.f.data(), rpar, ipar, ifail);
  int nslow = n;
  const int ierr = e.backit(1, nslow, kThrAnalysis, v.psi.data(), 1, lrw, rw, rpar, ipar);
  e.print_eigenvalues();
  // The eigenvalues are already on the listing at this stage, but a negative status leaves both
  // output units without an entry for this point.
  if (ierr < 0) {
    recio::write_list(units::kListing, " Eigenvector routine failed in TQRANG", ierr);
    return;
  }

  Record rec;
  rec.add("     r(m)       ", r);
  // Being second, this is the column that tqrtpo leaves out. Adding a column ahead of it would
  // drop a different one.
  rec.add("    psi         ", psi);
  for (int k = 0; k < n; ++k) rec.add(names[static_cast<std::size_t>(k)], v.psi[static_cast<std::size_t>(k)]);
  add_all(rec, "  grad(", names, grad);
  add_all(rec, "    di(", names, di);
  add_all(rec, "   dif(", names, v.dif);
  add_all(rec, "   rat(", names, v.rat);
  add_all(rec, "   con(", names, v.con);
  for (int k = 1; k <= n; ++k) rec.add(numbered("('lamda_real_',I5)", k), e.wr[static_cast<std::size_t>(k - 1)]);
  for (int k = 1; k <= n; ++k) rec.add(numbered("('lamda_imag_',I5)", k), e.wi[static_cast<std::size_t>(k - 1)]);
  for (int el = 0; el < bnele; ++el)
    rec.add("   phi(" + name8(pub::bnsymb(pub::Bnsymb::kElements + el)) + ")", z[static_cast<std::size_t>(el)]);
  rec.add(" T(K)           ", t);
  rec.add(" rho            ", rho);
  // Squared norm of the gradient over the species; the entries of h and p are 0 and add nothing.
  // The column name below says psi, but the value is this sum. Multiplied by the thermal
  // diffusivity it goes to the summary line, next to psi[2], the first species.
  double g2 = 0.0;
  for (double g : grad) g2 += g * g;
  rec.add(" ||psi||^2      ", g2);
  tqrtpo(kPointBase, rec.size(), rec.names.data(), rec.values.data(), time);
  recio::write(units::kEigenSummary, "(2(1PE15.8,2X))", v.psi[2], g2 * lambda / (rho * cp));
}

// Each mode only chooses a projector pm, a relaxed state and the number nrel of relaxed variables;
// projection and record are then common to all. A failed eigen step skips the record in mode -1
// only, the other modes still write one.
void tqreva(int mode, int nspec, double r, double psi, double p, double t, double rho, double h, const double* w,
            const double* rate, const double* dk, const double* ck, double time, int lrw, double* rw,
            const double* rpar, const int* ipar) {
  const int n = nspec + 2;
  const PointVectors v(nspec, h, p, w, rho, rate, dk, ck);
  const std::vector<double> z = element_values(nspec, w);
  // The vectors have nspec + 2 entries, so the species may fill at most the capacity less 2. The
  // test must come before the copies into difka.
  if (nspec > Difka::kCapacity - 2) {
    recio::write_list(units::kListing, " COMMON DIFKA HAS TO BE RE-SIZED ");
    recio::stop(recio::kExitFault);
  }
  std::copy(v.dif.begin(), v.dif.end(), difka.dif());
  std::copy(v.con.begin(), v.con.end(), difka.con());
  const std::vector<std::string> names = species_names(nspec, "   h    ", "   p    ");

  Eigen e(n);
  int ifail = 0;
  smfres(n, time, v.psi.data(), e.f.data(), rpar, ipar, ifail);

  // The projector and the relaxed count default to no projection and no relaxation.
  std::vector<double> pm = e.identity();
  // Mode -4 never changes this copy, so its relaxed columns repeat psi.
  std::vector<double> relaxed = v.psi;
  int nrel = 0;
  struct {
    double aerri = 0.0, aerr2 = 0.0, aerr3 = 0.0, calpha = 0.0, alpha = 0.0, alpha2 = 0.0;
    std::vector<double> dpsidt;
    int info = 0;
  } man;

  if (mode == -1) {
    int m = n;
    const int ierr = e.backit(1, m, kThrAnalysis, v.psi.data(), 1, lrw, rw, rpar, ipar);
    e.print_eigenvalues();
    if (ierr < 0) {
      recio::write_list(units::kListing, " Eigenvector routine failed in TQREVA", ierr);
      return;
    }
    pm = e.vs;
  } else if (mode == -2) {
    // Systems with fewer than seven variables use their full dimension.
    int m = std::min(kSlowDim, n);
    const int ierr = e.backit(2, m, kThrRelax, v.psi.data(), 1, lrw, rw, rpar, ipar);
    if (ierr < 0) {
      recio::write_list(units::kListing, " Eigenvector routine failed in TQREVA", ierr);
      // A failure does not end the point. With n = 12 and m = 7 the changed sign gives nrel = 12 +
      // 7 = 19, more than there are variables, where a success gives 12 - 7 = 5.
      m = -m;
    }
    nrel = n - m;
    relaxed = e.y;
    pm = e.vs;
  } else if (mode == -3) {
    int err = 0;
    // Lowers the dimension step by step, each try starting from the last accepted state. It stops
    // at the number of elements plus 2, for h and p: with n = 12 and three elements m runs from 12
    // to 5.
    for (int m = n; m >= bnele + 2; --m) {
      // backit may change its dimension argument, so it gets a copy and the loop counter stays
      // intact.
      int dim = m;
      err = e.backit(2, dim, 0.0, relaxed.data(), err, lrw, rw, rpar, ipar);
      if (err < 0) {
        recio::write_list(units::kListing, "info = ", err);
        break;
      }
      double scadif = 0.0, scamax = 0.0, unsdif = 0.0, unsmax = 0.0;
      int isca = 1, iuns = 1;
      // The comparison is with the stored state, not with the previous step, so that small shifts
      // cannot add up unnoticed over many steps.
      pub::difnor(n, e.y.data(), n, v.psi.data(), n, 0.05, scadif, scamax, isca, unsdif, unsmax, iuns);
      recio::write_list(units::kListing, " scadif,scamax,isca", scadif, scamax, isca);
      recio::write_list(units::kListing, " unsdif,unsmax,usca", unsdif, unsmax, iuns);
      // One norm above 0.1 rejects the step. Everything accepted before is kept: if m = 9 passes
      // and m = 8 fails for n = 12, nrel stays 3. The eigenvalues in e are not saved with an
      // accepted step as relaxed and pm are.
      if (unsdif > 0.1 || unsmax > 0.1 || scadif > 0.1 || scamax > 0.1) break;
      nrel = n - m;
      relaxed = e.y;
      pm = e.vs;
    }
    recio::write_list(units::kListing, " nrel ", nrel);
  } else if (mode == -4) {
    const int ns = std::min(kSlowDim, n);
    man.dpsidt.assign(static_cast<std::size_t>(n), 0.0);
    // The manifold analysis writes to its own matrix, so pm remains the identity unless the result
    // is accepted below.
    std::vector<double> slow = e.identity();
    anare1(2, n, ns, kThrRelax, smfres, v.psi.data(), e.y.data(), e.f.data(), e.dfdy.data(), n, e.vr.data(), n,
           e.vl.data(), n, slow.data(), n, e.wr.data(), e.wi.data(), lrw, rw, kLiwork, e.iwork.data(), n,
           e.bwork.data(), rpar, ipar, man.info, units::kListing, man.aerri, man.dpsidt.data(), man.aerr2, man.aerr3,
           man.calpha, man.alpha, man.alpha2);
    // The slow projector of the manifold analysis, once its eigen step has run.
    if (man.info != -2 && man.info != -3 && man.info != -5) {
      // With status -2, -3 or -5 this is skipped, and the point is recorded with the identity and
      // nrel = 0. Other codes, negative ones included, use the computed projector.
      pm = slow;
      nrel = n - ns;
    }
  }

  // With the identity as projector these columns equal the unprojected terms.
  const std::vector<double> pdif = project(n, pm, v.dif), prat = project(n, pm, v.rat), pcon = project(n, pm, v.con);
  Record rec;
  rec.add("     r(m)       ", r);
  rec.add("    psi         ", psi);
  add_all(rec, "     w(", names, v.psi);
  // Mode -1 has no relaxed state, so its record is n + 1 columns shorter than that of modes -2 and
  // -3.
  if (mode <= -2) {
    add_all(rec, "   w_r(", names, relaxed);
    rec.add(" no._of_rel.   ", nrel);
  }
  add_all(rec, "   dif(", names, v.dif);
  add_all(rec, "   rat(", names, v.rat);
  add_all(rec, "   con(", names, v.con);
  add_all(rec, " P*dif(", names, pdif);
  add_all(rec, " P*rat(", names, prat);
  add_all(rec, " P*con(", names, pcon);
  for (int k = 1; k <= n; ++k) rec.add(numbered("('lambda_real',i5)", k), e.wr[static_cast<std::size_t>(k - 1)]);
  for (int k = 1; k <= n; ++k) rec.add(numbered("('lambda_imag',i5)", k), e.wi[static_cast<std::size_t>(k - 1)]);
  for (int el = 0; el < bnele; ++el)
    rec.add("   w_e(" + name8(pub::bnsymb(pub::Bnsymb::kElements + el)) + ")", z[static_cast<std::size_t>(el)]);
  rec.add(" T(K)           ", t);
  // dpsidt is sized in mode -4 only, so the loop over it must stay inside this branch. It adds n +
  // 7 columns.
  if (mode == -4) {
    rec.add("  AERRI         ", man.aerri);
    for (int k = 1; k <= n; ++k) rec.add(numbered("('dpsi/dt',i5)", k), man.dpsidt[static_cast<std::size_t>(k - 1)]);
    rec.add("  AERR2         ", man.aerr2);
    rec.add("  AERR3         ", man.aerr3);
    rec.add("  CALPHA        ", man.calpha);
    rec.add("  ALPHA         ", man.alpha);
    rec.add("  ALPHA2        ", man.alpha2);
    rec.add("  INFO          ", man.info);
  }
  tqrtpo(kPointBase, rec.size(), rec.names.data(), rec.values.data(), time);
}

// Works on the coverages alone, with the gas state held fixed. smfres must be switched to its
// surface branch, which reads the same counts from ipar as this function.
void tqrevs(int mode, double time, double t1, const double* c1, const double* theta, const double* thetadot, int lrw,
            double* rw, const double* rpar, const int* ipar) {
  const int nspec = ipar[kIparNspec - 1];
  const int ns = std::max(ipar[kIparNsi - 1], ipar[kIparNso - 1]);
  // Temperature and concentrations must be stored before the first smfres call, because the
  // surface source takes them from bevas and not from its arguments.
  bevas(Bevas::kT) = t1;
  std::copy(c1, c1 + nspec, bevas.at(Bevas::c(1)));
  const std::vector<double> psi(theta, theta + ns);
  std::vector<std::string> names;
  for (int k = 0; k < ns; ++k) names.push_back(name8(pub::bnsymb(pub::Bnsymb::kSurface + k)));

  Eigen e(ns);
  int ifail = 0;
  smfres(ns, time, psi.data(), e.f.data(), rpar, ipar, ifail);

  std::vector<double> pm = e.identity();
  std::vector<double> relaxed = psi;
  int nrel = 0;
  if (mode == -1 || mode == -2) {
    const bool relax = mode == -2;
    // The relaxation starts with dimension 0 and the plain eigenvalue analysis with ns. The value
    // found in m after the call gives the number of relaxed coverages.
    int m = relax ? 0 : ns;
    const int ierr = e.backit(relax ? 2 : 1, m, relax ? kThrRelax : kThrAnalysis, psi.data(), 1, lrw, rw, rpar, ipar);
    // A failure is only reported here; the record is written in any case.
    if (ierr < 0) recio::write_list(units::kListing, "surface analysis info = ", ierr, m);
    pm = e.vs;
    if (relax) {
      relaxed = e.y;
      nrel = ns - m;
    }
  } else {
    std::vector<double> y0 = psi;
    int err = 0;
    // Same search as for the gas, but without a lower limit from the elements: the dimension may
    // go down to 0, where all ns coverages count as relaxed.
    for (int m = ns;; --m) {
      int used = m;
      err = e.backit(2, used, 0.0, y0.data(), err, lrw, rw, rpar, ipar);
      if (err < 0) {
        recio::write_list(units::kListing, "surface analysis info = ", err, used);
        // A failed step has no break of its own. Its state is set to zero, and the norms below
        // decide whether the search ends.
        std::fill(e.y.begin(), e.y.end(), 0.0);
      }
      double scadif = 0.0, scamax = 0.0, unsdif = 0.0, unsmax = 0.0;
      int isca = 1, iuns = 1;
      pub::difnor(ns, e.y.data(), ns, psi.data(), ns, 0.01, scadif, scamax, isca, unsdif, unsmax, iuns);
      recio::write_list(units::kListing, "surf: scadif,scamax,isca", scadif, scamax, isca);
      recio::write_list(units::kListing, "surf: unsdif,unsmax,usca", unsdif, unsmax, iuns);
      // The scaled limits are 0.05, half of those in the gas search; the unscaled ones are the
      // same 0.1.
      if (unsdif > 0.1 || unsmax > 0.1 || scadif > 0.05 || scamax > 0.05) break;
      nrel = ns - m;
      recio::write_list(units::kListing, "test mdim, mdimi nrel", m, used, nrel);
      y0 = e.y;
      pm = e.vs;
      // The loop header has no condition, so this line keeps m from becoming negative.
      if (m == 0) break;
    }
    // y0 is the last accepted state, or psi itself if the first step was already rejected.
    relaxed = y0;
  }

  const std::vector<double> rate(thetadot, thetadot + ns);
  const std::vector<double> prate = project(ns, pm, rate);
  Record rec;
  rec.add("    time (s)    ", time);
  add_all(rec, "     x(", names, psi);
  if (mode <= -2) {
    add_all(rec, "   s_r(", names, relaxed);
    rec.add(" no._of_rel.   ", nrel);
  }
  add_all(rec, "   rat(", names, rate);
  add_all(rec, " P*rat(", names, prate);
  // These names carry no index, so only the position tells the columns apart.
  for (int k = 0; k < ns; ++k) rec.add(" lamda_real     ", e.wr[static_cast<std::size_t>(k)]);
  for (int k = 0; k < ns; ++k) rec.add(" lamda_imag     ", e.wi[static_cast<std::size_t>(k)]);
  // Both matrices are written in full, column after column: ns = 5 gives 25 left and 25 right
  // entries, and the record grows with the square of ns.
  for (double x : e.vl) rec.add("left eigenvect. ", x);
  for (double x : e.vr) rec.add("right eigenvect.", x);
  rec.add(" T(K)           ", t1);
  tqrtpo(kSurfaceBase, rec.size(), rec.names.data(), rec.values.data(), time);
}

}  // namespace tavrun

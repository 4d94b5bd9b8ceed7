// Residual and Jacobian kernels of the extrapolation integrator.
#include "integrators/exint_kernels.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <vector>

#include "linalg/views.hpp"

namespace pub {

namespace {

// One differencing evaluation of the residual at a perturbed point. A failure (ifcn = 9)
// seen in any evaluation is remembered and handed back by finish().
class Differ {
 public:
  // ifcn and nfcnj are held by reference and change with each evaluation, so they must outlive
  // this object. In a parallel run they belong to the lane, not to the caller.
  Differ(ExintRight right, int n, int nzv, int ldv, double t, const double* yp, double* bv, int* irv, int* icv,
         double* rpar, int* ipar, int& ifcn, int* iwn, int& nfcnj)
      : right_(right), n_(n), nzv_(nzv), ldv_(ldv), t_(t), yp_(yp), bv_(bv), irv_(irv), icv_(icv), rpar_(rpar),
        ipar_(ipar), ifcn_(ifcn), iwn_(iwn), nfcnj_(nfcnj) {}

  // r1 := residual at y; f receives f(t, y).
  void eval(const double* y, double* f, double* r1) {
    reslim(n_, nzv_, ldv_, t_, y, f, r1, bv_, irv_, icv_, yp_, right_, rpar_, ipar_, ifcn_, iwn_);
    ++nfcnj_;
    // The next evaluation may overwrite ifcn, so the failure is latched here. The loops run on to
    // their end after it.
    if (ifcn_ == 9) failed_ = true;
  }
  void finish() {
    if (failed_) ifcn_ = 9;
  }

 private:
  ExintRight right_;
  int n_, nzv_, ldv_;
  double t_;
  const double* yp_;
  double* bv_;
  int* irv_;
  int* icv_;
  double* rpar_;
  int* ipar_;
  int& ifcn_;
  int* iwn_;
  int& nfcnj_;
  bool failed_ = false;
};

// Work of one run of evaluations: the state it perturbs, f and the residual of its last
// evaluation, the B entries, the marks of the perturbed components, its count and status.
struct Lane {
  // y and mask are refilled from the caller's arrays at the start of each run; the other vectors
  // are just sized, and the evaluations fill them.
  std::vector<double> y, f, r1, bv;
  std::vector<int> irv, icv, mask;
  int nfcnj = 0, ifcn = 0;
  bool failed = false;
};

// The evaluations e = 0..count-1 of one Jacobian, quotient(e, y, f, r1, mask, differ), in
// order on the calling thread with its arrays, or side by side when the program allows it: each
// part takes the next evaluation not yet taken, with a lane of its own. The caller's arrays are
// left as one thread in order leaves them: the last evaluation's f, residual and B entries, the
// marks cleared.
template <class Quotient>
void each_quotient(int count, ExintRight right, int n, int nzv, int ldv, double t, const double* y,
                   const double* yp, double* f, double* r1, double* bv, int* irv, int* icv, double* rpar,
                   int* ipar, int& ifcn, int* iwn, int& nfcnj, double* ywork, Quotient&& quotient) {
  // Without a registered spread, or with a single evaluation, everything stays on the calling
  // thread. Otherwise the number of parts is limited to 1..count, so there are never more parts
  // than evaluations.
  const int parts = exint_spread.parts != nullptr && exint_spread.run != nullptr && count > 1
                        ? std::clamp(exint_spread.parts(ipar), 1, count)
                        : 1;
  if (parts == 1) {
    // Here quotient perturbs ywork in place and must restore it after each evaluation. bnjac
    // passes y itself as ywork, tnjac a copy.
    Differ differ(right, n, nzv, ldv, t, yp, bv, irv, icv, rpar, ipar, ifcn, iwn, nfcnj);
    for (int e = 0; e < count; ++e) quotient(e, ywork, f, r1, iwn, differ);
    differ.finish();
    return;
  }
  static std::vector<Lane> lanes;
  // Done before the parts start, because a resize moves the lanes that they hold references to.
  // The vector never shrinks, so later calls reuse the memory.
  if (static_cast<int>(lanes.size()) < parts) lanes.resize(static_cast<std::size_t>(parts));
  // At least one B entry is allocated, so the pointers passed on are not those of empty vectors
  // when nzv is 0.
  const auto nn = static_cast<std::size_t>(n), nb = static_cast<std::size_t>(std::max(nzv, 1));
  std::atomic<int> next{0};
  std::atomic<int> last_part{0};
  exint_spread.run(parts, [&](int part) {
    Lane& lane = lanes[static_cast<std::size_t>(part)];
    lane.y.assign(y, y + n);
    lane.mask.assign(iwn, iwn + n);
    lane.f.resize(nn);
    lane.r1.resize(nn);
    lane.bv.resize(nb);
    lane.irv.resize(nb);
    lane.icv.resize(nb);
    lane.nfcnj = 0;
    // Each lane starts with the status the caller set, as a run in order would for its first
    // evaluation.
    lane.ifcn = ifcn;
    Differ differ(right, n, nzv, ldv, t, yp, lane.bv.data(), lane.irv.data(), lane.icv.data(), rpar, ipar,
                  lane.ifcn, lane.mask.data(), lane.nfcnj);
    // Evaluations are taken in increasing order: the part that takes the last one takes no other after it.
    bool last = false;
    // fetch_add hands out each e exactly once. Relaxed order is enough for that; the results
    // themselves are read after run has returned, which therefore must wait for all parts.
    for (int e = next.fetch_add(1, std::memory_order_relaxed); e < count;
         e = next.fetch_add(1, std::memory_order_relaxed)) {
      quotient(e, lane.y.data(), lane.f.data(), lane.r1.data(), lane.mask.data(), differ);
      // Overwritten in each pass, so it ends up true just in the part whose final evaluation was
      // count-1.
      last = e == count - 1;
    }
    differ.finish();
    lane.failed = lane.ifcn == 9;
    if (last) last_part.store(part, std::memory_order_relaxed);
    return last;
  });
  // Counts are summed over the lanes, and a failure in any of them outweighs the status of the
  // last evaluation. All parts must have ended by now.
  bool failed = false;
  for (int part = 0; part < parts; ++part) {
    const Lane& lane = lanes[static_cast<std::size_t>(part)];
    nfcnj += lane.nfcnj;
    failed = failed || lane.failed;
  }
  const Lane& last = lanes[static_cast<std::size_t>(last_part.load(std::memory_order_relaxed))];
  std::copy(last.f.begin(), last.f.end(), f);
  std::copy(last.r1.begin(), last.r1.end(), r1);
  if (nzv > 0) {
    std::copy(last.bv.begin(), last.bv.begin() + nzv, bv);
    std::copy(last.irv.begin(), last.irv.begin() + nzv, irv);
    std::copy(last.icv.begin(), last.icv.begin() + nzv, icv);
  }
  std::fill(iwn, iwn + n, 0);
  ifcn = failed ? 9 : last.ifcn;
}

// New relative increment of a column from its residual change rho.
double adjusted_eta(double eta, double rho, double epdiff, double epmin, double fmin) {
  // The increment scales with sqrt(epdiff/rho): eta = 1e-7 with epdiff = 1e-8 and rho = 1e-6 gives
  // 1e-8. The upper bounds 1e-6 and fmin are applied first, so the lower bounds epmin and 1e-8 win
  // in a conflict. rho must not be 0; both callers test that.
  return std::max(1.0e-8, std::max(epmin, std::min(1.0e-6, std::min(fmin, std::sqrt(epdiff / rho) * eta))));
}

// Column c of an NB x NB block: rows of the block row starting after unknown `base`,
// entries (r0 - r1)/(etadif*yscal) of those rows.
void put_column(double* blk, int nb, int c, int base, const double* r0, const double* r1, const double* yscal,
                double etadif) {
  for (int r = 1; r <= nb; ++r) {
    // base is the 1-based number of the first unknown of the block row, so r = 1 gives index
    // base-1.
    const int i = base + r - 2;  // 0-based unknown
    // The perturbation was +etadif*yscal(j), so this is -d(res_i)/d(y_j) * yscal(j)/yscal(i), the
    // same sign and scaling that dajac and bajac give an analytic Jacobian.
    blk[(r - 1) + static_cast<std::ptrdiff_t>(nb) * (c - 1)] = (r0[i] - r1[i]) / (etadif * yscal[i]);
  }
}

// Pointer to block p of layer t of line (or gap) q in an array of line blocks A(NB,NB,L,3,*).
double* line_block(double* a, int nb, int l, int p, int t, int q) {
  const std::ptrdiff_t nb2 = static_cast<std::ptrdiff_t>(nb) * nb;
  // The point index p runs fastest, then the layer t, then the line q. With nb = 2 and l = 4,
  // block p = 2, t = 3, q = 1 starts at 4*(1 + 4*2) = 36.
  return a + nb2 * ((p - 1) + static_cast<std::ptrdiff_t>(l) * ((t - 1) + 3 * static_cast<std::ptrdiff_t>(q - 1)));
}

// Pointer to block p of gap q in an array of single blocks A(NB,NB,L,*).
double* gap_block(double* a, int nb, int l, int p, int q) {
  const std::ptrdiff_t nb2 = static_cast<std::ptrdiff_t>(nb) * nb;
  // As line_block without the layer index: nb = 2, l = 4, p = 2, q = 3 also gives 4*(1 + 4*2) =
  // 36.
  return a + nb2 * ((p - 1) + static_cast<std::ptrdiff_t>(l) * (q - 1));
}

}  // namespace

// Forms res = f - B*yp with B given as nzv triplets of 1-based row, column and value. Entries at
// the same position add up, and entries outside 1..n are skipped. An entry 2 at (1,3) with yp(3) =
// 5 lowers res(1) by 10. f itself stays unchanged.
void reslim(int n, int nzv, int ldv, double t, const double* y, double* f, double* res, double* bv, int* irv,
            int* icv, const double* yp, ExintRight right, double* rpar, int* ipar, int& ifcn, int* iwn) {
  (void)ldv;
  right(n, nzv, t, y, f, bv, irv, icv, rpar, ipar, ifcn, iwn);
  std::copy(f, f + n, res);
  for (int l = 0; l < nzv; ++l) {
    const int i = irv[l], j = icv[l];
    if (i < 1 || i > n || j < 1 || j > n) continue;
    res[i - 1] -= bv[l] * yp[j - 1];
  }
}

void dajac(int n, double t, const double* y, const double* yscal, double* ajac, ExintJac jac, double* rpar,
           int* ipar, int& ifcn, int* iwn) {
  jac(n, n, t, y, ajac, rpar, ipar, ifcn, iwn);
  Mat1<double> a(ajac, n);
  for (int j = 1; j <= n; ++j) {
    // Changes the matrix from jac in place to the sign and scaling of the differenced ones. With
    // yscal = (2, 4), a(1,2) = 3 becomes -3*4/2 = -6.
    for (int i = 1; i <= n; ++i) a(i, j) = -a(i, j) * yscal[j - 1] / yscal[i - 1];
  }
}

void bajac(int n, int ml, int mu, int ldj, double t, const double* y, const double* yscal, double* ajac,
           ExintJac jac, double* rpar, int* ipar, int& ifcn, int* iwn) {
  jac(n, ldj, t, y, ajac, rpar, ipar, ifcn, iwn);
  Mat1<double> a(ajac, ldj);
  for (int j = 1; j <= n; ++j) {
    for (int i = std::max(1, j - mu); i <= std::min(n, j + ml); ++i) {
      // Band storage with the diagonal in row mu+1: for mu = 2 the element (3,4) lies in row
      // 3-4+2+1 = 2. The loop bounds leave out the corners of the array that have no matrix
      // element.
      const int r = i - j + mu + 1;
      a(r, j) = -a(r, j) * yscal[j - 1] / yscal[i - 1];
    }
  }
}

// Differences one column at a time, with an increment eta(k) per column that is adapted and kept
// in eta for the caller. y is perturbed in place and restored from the saved value. A column takes
// at most two evaluations.
void dnjac(int n, double t, double* y, const double* yp, const double* r0, double* w1, const double* yscal,
           double* eta, double epdiff, double epmin, double fmin, double* ajac, int nzv, int ldv, double* bv,
           int* irv, int* icv, int& nfcnj, double* w3, ExintRight right, double* rpar, int* ipar, int& ifcn,
           int* iwn) {
  Differ differ(right, n, nzv, ldv, t, yp, bv, irv, icv, rpar, ipar, ifcn, iwn, nfcnj);
  Mat1<double> a(ajac, n);
  Vec1<double> yv(y), etav(eta);
  Vec1<const double> r0v(r0), r1v(w1), sc(yscal);
  for (int k = 1; k <= n; ++k) {
    bool adjusted = false;
    for (;;) {
      double d = sc(k) * etav(k);
      // The perturbation goes against the sign of r0(k). The quotient below divides by d with its
      // sign, so the entry does not depend on the direction to first order.
      if (r0v(k) > 0.0) d = -d;
      const double saved = yv(k);
      yv(k) = saved + d;
      differ.eval(y, w3, w1);
      yv(k) = saved;
      double s = 0.0;
      for (int i = 1; i <= n; ++i) {
        const double delta = r0v(i) - r1v(i);
        const double mi = std::max(std::fabs(r0v(i)), std::fabs(r1v(i)));
        // Where both residuals are zero the row adds nothing; the test avoids 0/0. rho thus is the
        // RMS of the relative residual changes.
        if (mi != 0.0) s += (delta / mi) * (delta / mi);
        a(i, k) = delta * (sc(k) / d) / sc(i);
      }
      const double rho = std::sqrt(s / n);
      // No change at all leaves eta(k) as it is, and a second pass ends here without another
      // adjustment.
      if (rho == 0.0 || adjusted) break;
      etav(k) = adjusted_eta(etav(k), rho, epdiff, epmin, fmin);
      adjusted = true;
      // A change below epmin is too small for a usable quotient, so the column is repeated with
      // the new increment and overwritten. Otherwise the column stands, and the new increment
      // serves the next Jacobian. Written with the negation, a NaN ends the loop too.
      if (!(rho < epmin)) break;
    }
  }
  differ.finish();
}

void bnjac(int n, int ldj, int mb, int ml, int mu, double t, double* y, const double* yp, const double* r0,
           const double* yscal, double* eta, double epdiff, double epmin, double fmin, double* ajac, int nzv,
           int ldv, double* bv, int* irv, int* icv, int& nfcnj, double* w4, double* w1, double* w2, double* w3,
           ExintRight right, double* rpar, int* ipar, int& ifcn, int* iwn) {
  // saved and dk live in w4 and w3, which all groups share. That works in parallel because group g
  // touches just the elements g, g+mb, ..., as it does in eta and the matrix columns.
  Mat1<double> a(ajac, ldj);
  Vec1<double> etav(eta), saved(w4), dk(w3);
  Vec1<const double> r0v(r0), sc(yscal);
  for (int k = 1; k <= n; ++k) {
    // The band takes the lowest mb of the ldj rows, and the rows above it are not touched.
    // Clearing is needed for the band corners outside the matrix, which the groups do not write.
    for (int r = ldj - mb + 1; r <= ldj; ++r) a(r, k) = 0.0;
  }
  // Group g = e + 1: the columns g, g + mb, ...; each group writes its own columns and increments.
  auto group = [&](int e, double* ye, double* fe, double* r1e, int* mask, Differ& differ) {
    const int g = e + 1;
    Vec1<double> yv(ye);
    Vec1<const double> r1v(r1e);
    Vec1<int> mk(mask);
    bool first = true;
    for (;;) {
      // Column k reaches rows k-mu to k+ml, and the next column of the group begins at row k+mb-mu
      // = k+ml+1. The rows do not overlap, so one evaluation yields all columns of the group. The
      // marks tell the right-hand side which components are perturbed.
      for (int k = g; k <= n; k += mb) {
        saved(k) = yv(k);
        double d = sc(k) * etav(k);
        if (r0v(k) > 0.0) d = -d;
        dk(k) = d;
        yv(k) = saved(k) + d;
        mk(k) = 1;
      }
      differ.eval(ye, fe, r1e);
      bool repeat = false;
      for (int k = g; k <= n; k += mb) {
        // Restored from the saved value rather than by subtracting d, which could leave a rounding
        // error in y.
        yv(k) = saved(k);
        mk(k) = 0;
        double s = 0.0;
        for (int i = std::max(1, k - mu); i <= std::min(n, k + ml); ++i) {
          const double delta = r0v(i) - r1v(i);
          const double mi = std::max(std::fabs(r0v(i)), std::fabs(r1v(i)));
          if (mi != 0.0) s += (delta / mi) * (delta / mi);
          // The diagonal lies in row ldj-mb+mu+1: with ldj = 4 and ml = mu = 1, mb is 3 and the
          // diagonal is row 3.
          a(ldj - mb + i - k + mu + 1, k) = delta * (sc(k) / dk(k)) / sc(i);
        }
        const double rho = std::sqrt(s / n);
        // In the first pass each column with a non-zero change gets a new increment, but a single
        // change below epmin repeats the whole group, since its columns share the evaluation. The
        // second pass is final.
        if (first && rho != 0.0) {
          etav(k) = adjusted_eta(etav(k), rho, epdiff, epmin, fmin);
          if (rho < epmin) repeat = true;
        }
      }
      if (!first || !repeat) break;
      first = false;
    }
  };
  each_quotient(mb, right, n, nzv, ldv, t, y, yp, w2, w1, bv, irv, icv, rpar, ipar, ifcn, iwn, nfcnj, y, group);
}

void tnjac(int n, int nb, int nblk, double t, const double* y, const double* yp, const double* r0,
           const double* yscal, double etadif, double* ajac, int nzv, int ldv, double* bv, int* irv, int* icv,
           int& nfcnj, double* w4, double* w1, double* w2, double* w3, ExintRight right, double* rpar, int* ipar,
           int& ifcn, int* iwn) {
  (void)w3;
  Arr4<double> a(ajac, nb, nb, nblk);
  // The evaluations work on this copy, so that y stays intact as the source for restoring. The
  // marks must start at zero because column sets and clears just its own.
  std::copy(y, y + n, w4);
  std::fill(iwn, iwn + n, 0);
  // Evaluation e: component c = e % nb + 1 of the blocks q, q + 3, ... with q = e / nb + 1; each
  // writes column c of its own blocks.
  auto column = [&](int e, double* ye, double* fe, double* r1e, int* mask, Differ& differ) {
    // With nb = 2 the evaluation e = 3 gives q = 2 and c = 2. Block k enters the rows of blocks
    // k-1, k and k+1, so blocks three apart share no row, and 3*nb evaluations cover the matrix.
    const int q = e / nb + 1, c = e % nb + 1;
    for (int k = q; k <= nblk; k += 3) {
      const int j = (k - 1) * nb + c - 1;
      ye[j] += etadif * yscal[j];
      mask[j] = 1;
    }
    differ.eval(ye, fe, r1e);
    for (int k = q; k <= nblk; k += 3) {
      const int j = (k - 1) * nb + c - 1;
      ye[j] = y[j];
      mask[j] = 0;
      // Column block k is stored by row: layer 2 of row k is the diagonal, layer 3 of row k-1 its
      // right neighbour, and layer 1 of row k+1 its left neighbour. The two tests drop rows beyond
      // the ends.
      put_column(a.ptr(1, 1, k, 2), nb, c, (k - 1) * nb + 1, r0, r1e, yscal, etadif);
      if (k > 1) put_column(a.ptr(1, 1, k - 1, 3), nb, c, (k - 2) * nb + 1, r0, r1e, yscal, etadif);
      if (k < nblk) put_column(a.ptr(1, 1, k + 1, 1), nb, c, k * nb + 1, r0, r1e, yscal, etadif);
    }
  };
  each_quotient(3 * nb, right, n, nzv, ldv, t, y, yp, w2, w1, bv, irv, icv, rpar, ipar, ifcn, iwn, nfcnj, w4,
                column);
}

void otnjac(int n, int nb, int nblk, double t, const double* y, const double* yp, const double* r0,
            const double* yscal, double etadif, double* ajac, int nzv, int ldv, double* bv, int* irv, int* icv,
            int& nfcnj, double* w4, double* w1, double* w2, double* w3, ExintRight right, double* rpar, int* ipar,
            int& ifcn, int* iwn) {
  // Same grouping and layers as tnjac, but strictly in order on the calling thread and without
  // setting marks in iwn.
  Differ differ(right, n, nzv, ldv, t, yp, bv, irv, icv, rpar, ipar, ifcn, iwn, nfcnj);
  Arr4<double> a(ajac, nb, nb, nblk);
  std::copy(y, y + n, w4);
  // Column c of the block of block row kr, from the quotient vector w3.
  auto distribute = [&](double* blk, int c, int kr) {
    for (int r = 1; r <= nb; ++r) {
      const int i = (kr - 1) * nb + r - 1;
      blk[(r - 1) + static_cast<std::ptrdiff_t>(nb) * (c - 1)] = w3[i] / yscal[i];
    }
  };
  for (int q = 1; q <= 3; ++q) {
    for (int c = 1; c <= nb; ++c) {
      for (int k = q; k <= nblk; k += 3) {
        const int j = (k - 1) * nb + c - 1;
        w4[j] += etadif * yscal[j];
      }
      differ.eval(w4, w2, w1);
      // The quotient is formed once for all rows; distribute then divides by the row scale and
      // picks the rows of each block.
      for (int i = 0; i < n; ++i) w3[i] = (r0[i] - w1[i]) / etadif;
      for (int k = q; k <= nblk; k += 3) {
        const int j = (k - 1) * nb + c - 1;
        w4[j] = y[j];
        distribute(a.ptr(1, 1, k, 2), c, k);
        if (k > 1) distribute(a.ptr(1, 1, k - 1, 3), c, k - 1);
        if (k < nblk) distribute(a.ptr(1, 1, k + 1, 1), c, k + 1);
      }
    }
  }
  differ.finish();
}

void pnjac(int n, int nb, int l, int m, int nd2m, double t, const double* y, const double* yp, const double* r0,
           const double* yscal, double etadif, double* s, double* d, double* u, int nzv, int ldv, double* bv,
           int* irv, int* icv, int& nfcnj, double* w4, double* w1, double* w2, ExintRight right, double* rpar,
           int* ipar, int& ifcn, int* iwn) {
  (void)nd2m;
  Differ differ(right, n, nzv, ldv, t, yp, bv, irv, icv, rpar, ipar, ifcn, iwn, nfcnj);
  std::copy(y, y + n, w4);
  // First unknown (1-based) of point p of line q.
  auto base = [&](int p, int q) { return nb * (p - 1) + nb * l * (q - 1) + 1; };
  for (int a = 1; a <= 3; ++a) {
    for (int b = 1; b <= 3; ++b) {
      for (int c = 1; c <= nb; ++c) {
        // A point couples to its neighbours on the line and to the same point of the adjacent
        // lines. Points three apart in p or in q therefore share no row, and nine groups of nb
        // components, 9*nb evaluations, fill s, d and u.
        for (int q = a; q <= m; q += 3) {
          for (int p = b; p <= l; p += 3) {
            const int j = base(p, q) + c - 2;
            w4[j] += etadif * yscal[j];
          }
        }
        differ.eval(w4, w2, w1);
        for (int q = a; q <= m; q += 3) {
          for (int p = b; p <= l; p += 3) {
            const int j = base(p, q) + c - 2;
            w4[j] = y[j];
            put_column(line_block(d, nb, l, p, 2, q), nb, c, base(p, q), r0, w1, yscal, etadif);
            if (p > 1) put_column(line_block(d, nb, l, p - 1, 3, q), nb, c, base(p - 1, q), r0, w1, yscal, etadif);
            if (p < l) put_column(line_block(d, nb, l, p + 1, 1, q), nb, c, base(p + 1, q), r0, w1, yscal, etadif);
            // Column line q is the upper neighbour of row line q-1, stored in u at gap q-1, and
            // the lower neighbour of row line q+1, stored in s at gap q. These couplings need one
            // block per point, hence gap_block.
            if (q > 1) put_column(gap_block(u, nb, l, p, q - 1), nb, c, base(p, q - 1), r0, w1, yscal, etadif);
            if (q < m) put_column(gap_block(s, nb, l, p, q), nb, c, base(p, q + 1), r0, w1, yscal, etadif);
          }
        }
      }
    }
  }
  differ.finish();
}

void nnjac(int n, int nb, int l, int m, int nd2m, double t, const double* y, const double* yp, const double* r0,
           const double* yscal, double etadif, double* s, double* d, double* u, int nzv, int ldv, double* bv,
           int* irv, int* icv, int& nfcnj, double* w4, double* w1, double* w2, ExintRight right, double* rpar,
           int* ipar, int& ifcn, int* iwn) {
  (void)nd2m;
  Differ differ(right, n, nzv, ldv, t, yp, bv, irv, icv, rpar, ipar, ifcn, iwn, nfcnj);
  std::copy(y, y + n, w4);
  // Here a mark stands for a grid point, not for a single unknown as in tnjac, so l*m entries are
  // cleared.
  std::fill(iwn, iwn + l * m, 0);
  auto base = [&](int p, int q) { return nb * (p - 1) + nb * l * (q - 1) + 1; };
  for (int a = 1; a <= 3; ++a) {
    for (int b = 1; b <= 3; ++b) {
      for (int c = 1; c <= nb; ++c) {
        // Unlike in pnjac, diagonal neighbours couple too. Each point reaches a 3 by 3 square of
        // points, and squares around points three apart do not overlap, so the same nine groups
        // suffice.
        for (int q = a; q <= m; q += 3) {
          for (int p = b; p <= l; p += 3) {
            const int j = base(p, q) + c - 2;
            w4[j] += etadif * yscal[j];
            iwn[p + l * (q - 1) - 1] = 1;
          }
        }
        differ.eval(w4, w2, w1);
        for (int q = a; q <= m; q += 3) {
          for (int p = b; p <= l; p += 3) {
            const int j = base(p, q) + c - 2;
            w4[j] = y[j];
            iwn[p + l * (q - 1) - 1] = 0;
            // Row point pp of row line q + dq couples to column point p in layer p - pp + 2.
            for (int dq = -1; dq <= 1; ++dq) {
              const int qq = q + dq;
              if (qq < 1 || qq > m) continue;
              for (int pp = std::max(1, p - 1); pp <= std::min(l, p + 1); ++pp) {
                // The column point right of the row point (p = pp+1) gets layer 3, the one left of
                // it layer 1.
                const int layer = p - pp + 2;
                // s and u also have three layers per gap here, so all three arrays are addressed
                // with line_block.
                double* blk = dq == 0  ? line_block(d, nb, l, pp, layer, q)
                              : dq < 0 ? line_block(u, nb, l, pp, layer, q - 1)
                                       : line_block(s, nb, l, pp, layer, q);
                put_column(blk, nb, c, base(pp, qq), r0, w1, yscal, etadif);
              }
            }
          }
        }
      }
    }
  }
  differ.finish();
}

void ctnjac(int n, int nb, int nblk, double t, const double* y, const double* yp, const double* r0,
            const double* yscal, double etadif, double* ajac, double* c, int nzv, int ldv, double* bv, int* irv,
            int* icv, int& nfcnj, double* w4, double* w1, double* w2, double* w3, ExintRight right, double* rpar,
            int* ipar, int& ifcn, int* iwn) {
  (void)w3;
  Differ differ(right, n, nzv, ldv, t, yp, bv, irv, icv, rpar, ipar, ifcn, iwn, nfcnj);
  Arr4<double> a(ajac, nb, nb, nblk);
  const std::ptrdiff_t nb2 = static_cast<std::ptrdiff_t>(nb) * nb;
  std::copy(y, y + n, w4);
  // Column comp of the block in row block kr (skipped when kr lies outside the ring).
  auto put = [&](double* blk, int comp, int kr) {
    // The end stages can name rows outside 1..nblk when there are few blocks; those are dropped.
    if (kr >= 1 && kr <= nblk) put_column(blk, nb, comp, (kr - 1) * nb + 1, r0, w1, yscal, etadif);
  };
  auto layer = [&](int k, int t) { return (k >= 1 && k <= nblk) ? a.ptr(1, 1, k, t) : nullptr; };
  auto coupling = [&](int q) { return c + nb2 * (q - 1); };
  auto perturb = [&](int k, int comp) {
    const int j = (k - 1) * nb + comp - 1;
    w4[j] += etadif * yscal[j];
  };
  auto restore = [&](int k, int comp) {
    const int j = (k - 1) * nb + comp - 1;
    w4[j] = y[j];
  };
  // Interior blocks 3..NBLK-2, every third at once.
  for (int s = 3; s <= 5; ++s) {
    for (int comp = 1; comp <= nb; ++comp) {
      // These columns reach just their own row and the two next to it, so every third block can be
      // perturbed together. Blocks 1, 2, nblk-1 and nblk are left out because they also feed rows
      // at the other end of the ring.
      for (int k = s; k <= nblk - 2; k += 3) perturb(k, comp);
      differ.eval(w4, w2, w1);
      for (int k = s; k <= nblk - 2; k += 3) {
        restore(k, comp);
        put(a.ptr(1, 1, k - 1, 3), comp, k - 1);
        put(a.ptr(1, 1, k, 2), comp, k);
        put(a.ptr(1, 1, k + 1, 1), comp, k + 1);
      }
    }
  }
  // The four end blocks one at a time, with the coupling blocks they feed.
  struct Target {
    int row;    // block row
    int kind;   // kLayerBlock: layer block of that row, else coupling block number
    int layer;  // layer for kLayerBlock
  };
  constexpr int kLayerBlock = 0;
  struct Stage {
    int block;
    Target targets[4];
  };
  // Each stage lists the rows that one end block enters. Coupling blocks 1 to 3 hold rows nblk,
  // nblk-1 and nblk of columns 1, 1 and 2; blocks 4 to 6 hold rows 1, 2 and 1 of columns nblk-1,
  // nblk and nblk. With the interior this makes 7*nb evaluations.
  const Stage stages[4] = {
      {1, {{1, kLayerBlock, 2}, {2, kLayerBlock, 1}, {nblk, 1, 0}, {nblk - 1, 2, 0}}},
      {2, {{1, kLayerBlock, 3}, {2, kLayerBlock, 2}, {3, kLayerBlock, 1}, {nblk, 3, 0}}},
      {nblk - 1, {{nblk - 2, kLayerBlock, 3}, {nblk - 1, kLayerBlock, 2}, {nblk, kLayerBlock, 1}, {1, 4, 0}}},
      {nblk, {{nblk - 1, kLayerBlock, 3}, {nblk, kLayerBlock, 2}, {2, 5, 0}, {1, 6, 0}}},
  };
  for (const Stage& st : stages) {
    const bool inside = st.block >= 1 && st.block <= nblk;
    for (int comp = 1; comp <= nb; ++comp) {
      if (inside) perturb(st.block, comp);
      // Runs even for a block number outside the range, so the evaluation count does not depend on
      // nblk.
      differ.eval(w4, w2, w1);
      if (!inside) continue;
      restore(st.block, comp);
      for (const Target& tg : st.targets) {
        if (tg.kind == kLayerBlock) {
          double* blk = layer(tg.row, tg.layer);
          if (blk) put(blk, comp, tg.row);
        } else {
          put(coupling(tg.kind), comp, tg.row);
        }
      }
    }
  }
  differ.finish();
}

void jacob(int iana, const int* matdes, ExintRight right, ExintJac jac, int n, double t, double* y,
           const double* yp, const double* r0, const double* yscal, double etadif, double* eta, double epdiff,
           double epmin, double fmin, double* w1, double* w2, double* w3, double* w4, int nzv, int ldv, double* bv,
           int* irv, int* icv, int& nfcnj, int ljac, double* ajac, double* rpar, int* ipar, int& ifcn, int* iwn) {
  (void)ljac;
  const int type = matdes[0];
  // The meaning of these entries depends on the type: ml and mu for a band, block size and number
  // of blocks for types 2 and 5, block size, points per line and number of lines for types 3 and
  // 4.
  const int s3 = matdes[2], s4 = matdes[3], s5 = matdes[4];
  const std::ptrdiff_t nb2 = static_cast<std::ptrdiff_t>(s3) * s3;
  // Number of gaps between lines, but at least 1, so a single line still has room for one gap in
  // front of the diagonal part.
  const int nd2m = s5 == 1 ? 1 : s5 - 1;
  // Analytic Jacobians exist for full and banded matrices; for the other types this branch returns
  // with ajac and ifcn untouched. ifcn enters jac as 0, whereas the differencing routines start
  // with 1.
  if (iana == 1) {
    switch (type) {
      case 0:
        ifcn = 0;
        dajac(n, t, y, yscal, ajac, jac, rpar, ipar, ifcn, iwn);
        return;
      case 1:
        ifcn = 0;
        bajac(n, s3, s4, s3 + s4 + 1, t, y, yscal, ajac, jac, rpar, ipar, ifcn, iwn);
        return;
      default:
        return;
    }
  }
  switch (type) {
    case 0:
      ifcn = 1;
      dnjac(n, t, y, yp, r0, w1, yscal, eta, epdiff, epmin, fmin, ajac, nzv, ldv, bv, irv, icv, nfcnj, w3, right,
            rpar, ipar, ifcn, iwn);
      return;
    case 1:
      ifcn = 1;
      bnjac(n, matdes[5], s3 + s4 + 1, s3, s4, t, y, yp, r0, yscal, eta, epdiff, epmin, fmin, ajac, nzv, ldv, bv,
            irv, icv, nfcnj, w4, w1, w2, w3, right, rpar, ipar, ifcn, iwn);
      return;
    case 2:
      ifcn = 1;
      tnjac(n, s3, s4, t, y, yp, r0, yscal, etadif, ajac, nzv, ldv, bv, irv, icv, nfcnj, w4, w1, w2, w3, right,
            rpar, ipar, ifcn, iwn);
      return;
    case 3: {
      ifcn = 1;
      // ajac holds s, d and u one after another. With nb = 2, l = 4 and m = 3, s takes 4*4*2 = 32
      // values, so d starts at 32, and u at 32 + 144 = 176.
      double* d = ajac + nb2 * s4 * nd2m;
      double* u = d + 3 * nb2 * s4 * s5;
      pnjac(n, s3, s4, s5, nd2m, t, y, yp, r0, yscal, etadif, ajac, d, u, nzv, ldv, bv, irv, icv, nfcnj, w4, w1,
            w2, right, rpar, ipar, ifcn, iwn);
      return;
    }
    case 4: {
      ifcn = 1;
      // s has three layers per gap for this type, so with the same sizes d starts at 96 and u at
      // 240. The offsets must agree with line_block and the solver's view of ajac.
      double* d = ajac + 3 * nb2 * s4 * nd2m;
      double* u = d + 3 * nb2 * s4 * s5;
      nnjac(n, s3, s4, s5, nd2m, t, y, yp, r0, yscal, etadif, ajac, d, u, nzv, ldv, bv, irv, icv, nfcnj, w4, w1,
            w2, right, rpar, ipar, ifcn, iwn);
      return;
    }
    case 5:
      ifcn = 1;
      // The six coupling blocks follow directly after the three layers of the nblk block rows.
      ctnjac(n, s3, s4, t, y, yp, r0, yscal, etadif, ajac, ajac + 3 * nb2 * s4, nzv, ldv, bv, irv, icv, nfcnj, w4,
             w1, w2, w3, right, rpar, ipar, ifcn, iwn);
      return;
    default:
      return;
  }
}

}  // namespace pub

// Eigenvectors of the local analysis as combinations of reaction vectors.
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "analysis/tqrpde_analysis.hpp"
#include "linalg/qrsvd.hpp"
#include "linalg/vecutil.hpp"
#include "linalg/views.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace tavrun {

namespace {

// Columns whose QR diagonal falls below this share of the largest count as linearly dependent.
constexpr double kDependent = 1e-12;

// The best least-squares fit of one eigenvector by m reaction vectors.
struct Fit {
  std::vector<int> reactions;  // reaction numbers, ascending
  std::vector<double> coef;    // their coefficients
  double error = 0.0;          // residual norm over the eigenvector's norm
  // While this is false the other members hold their defaults, so callers test it before reading
  // reactions, coef or error.
  bool found = false;
};

// Least-squares fits of e (n values) by the reaction vectors of k: every combination of m of the
// candidate reactions is tried in lexicographic order; on_better is called with each new best.
class Fitter {
 public:
  // Keeps k and e as pointers, so both arrays must outlive the object. The work arrays have room
  // for four columns of n rows, so m must not exceed 4 in any later fit.
  Fitter(int n, const int* k, int ldk, const double* e) : n_(n), k_(k), ldk_(ldk), e_(e) {
    enorm_ = pub::ovnorm(n, e);
    const auto nn = static_cast<std::size_t>(n);
    a_.resize(4 * nn);
    qraux_.resize(4);
    qty_.resize(nn);
    rsd_.resize(nn);
    xb_.resize(nn);
    b_.resize(4);
  }

  // The result stays not found when cand has fewer than m entries or when every combination turns
  // out linearly dependent. The reaction numbers come out ascending only because cand is passed in
  // ascending order.
  template <class OnBetter>
  Fit best(const std::vector<int>& cand, int m, OnBetter on_better) {
    Fit f;
    std::vector<int> pick(static_cast<std::size_t>(m));
    search(cand, m, 0, 0, pick, f, on_better);
    return f;
  }

 private:
  // Each level of the recursion fills pick[depth] and starts the next level one candidate further
  // on, so no reaction is taken twice and no set is tried in two orders. With cand = {1, 3, 5} and
  // m = 2 the picks are 1 3, 1 5 and 3 5.
  template <class OnBetter>
  void search(const std::vector<int>& cand, int m, int depth, std::size_t from, std::vector<int>& pick, Fit& f,
              OnBetter& on_better) {
    if (depth == m) {
      double err = 0.0;
      if (!solve(pick, err)) return;
      // The strict comparison keeps the earlier combination when two errors are equal.
      if (!f.found || err < f.error) {
        // b_ has four entries whatever m is, so just the first m belong to this solution.
        f = {pick, std::vector<double>(b_.begin(), b_.begin() + m), err, true};
        on_better(f);
      }
      return;
    }
    for (std::size_t c = from; c < cand.size(); ++c) {
      pick[static_cast<std::size_t>(depth)] = cand[c];
      search(cand, m, depth + 1, c + 1, pick, f, on_better);
    }
  }

  // QR of the picked columns without pivoting and the least-squares solution; false when the
  // columns are linearly dependent.
  bool solve(const std::vector<int>& pick, double& err) {
    const int m = static_cast<int>(pick.size());
    // The factorisation overwrites a_, so the columns must be copied from k again for each pick.
    pckmat(n_, m, pick.data(), k_, ldk_, a_.data(), n_);
    pub::dqrdc(a_.data(), n_, n_, m, qraux_.data(), nullptr, nullptr, 0);
    pub::Mat1<const double> r(a_.data(), n_);
    double rmax = 0.0;
    for (int j = 1; j <= m; ++j) rmax = std::max(rmax, std::fabs(r(j, j)));
    // The negated test also rejects a NaN diagonal and the case rmax = 0, where 0 > 0 fails, so a
    // zero reaction vector counts as dependent.
    for (int j = 1; j <= m; ++j)
      if (!(std::fabs(r(j, j)) > kDependent * rmax)) return false;
    int info = 0;
    // Job 111 asks for the coefficients, the residual and the fitted vector. The product Qy is not
    // requested, which is why its argument may be null.
    pub::dqrsl(a_.data(), n_, n_, m, qraux_.data(), e_, nullptr, qty_.data(), b_.data(), rsd_.data(), xb_.data(), 111,
               info);
    if (info != 0) return false;
    const double res = pub::ovnorm(n_, rsd_.data());
    // A zero eigenvector has no norm to divide by, so its residual is taken as it is.
    err = enorm_ > 0.0 ? res / enorm_ : res;
    return true;
  }

  int n_;
  const int* k_;
  int ldk_;
  const double* e_;
  double enorm_ = 0.0;
  std::vector<double> a_, qraux_, qty_, rsd_, xb_, b_;
};

}  // namespace

void pckmat(int n, int ncol, const int* isel, const int* k, int ldk, double* a, int lda) {
  pub::Mat1<const int> kk(k, ldk);
  pub::Mat1<double> aa(a, lda);
  for (int c = 1; c <= ncol; ++c)
    for (int i = 1; i <= n; ++i) aa(i, c) = kk(i, isel[c - 1]);
}

// Column j becomes the net change of each species in reaction j. Contributions add up, so a
// species on both sides cancels: 1 + 1 -> 2 gives -2 for species 1 and +1 for species 2. Numbers
// outside 1..ns, such as unused places, are skipped.
void spakoe(int ns, int nr, const int* ied, const int* ipr, int* k, int ldk) {
  pub::Mat1<int> kk(k, ldk);
  pub::Mat1<const int> ed(ied, 3), pr(ipr, 3);
  for (int j = 1; j <= nr; ++j) {
    for (int i = 1; i <= ns; ++i) kk(i, j) = 0;
    for (int s = 1; s <= 3; ++s) {
      if (ed(s, j) >= 1 && ed(s, j) <= ns) kk(ed(s, j), j) -= 1;
      if (pr(s, j) >= 1 && pr(s, j) <= ns) kk(pr(s, j), j) += 1;
    }
  }
}

// Reactions marked 2 are the ones nategs leaves out of its candidates; the rest get 1.
void surire(int n, int* irev) {
  std::fill(irev, irev + std::max(n, 0), 1);
  for (int j : {9, 10, 11, 12, 13, 16, 18, 20, 23})
    if (j <= n) irev[j - 1] = 2;
  recio::write_list(units::kListing, "irev in tqrevs", std::span<const int>(irev, static_cast<std::size_t>(std::max(n, 0))));
}

// The cost grows steeply with the number of candidates, since all combinations are solved: 20
// candidates mean 20, 190, 1140 and 4845 fits per eigenvector for one to four reactions.
void nategs(int n, int nq, const double* v, int ldv, const double* wi, int nr, const int* k, int ldk,
            const int* irev) {
  const int out = units::kEigenvectorFits;
  const int lst = units::kListing;
  std::vector<int> cand;
  for (int j = 1; j <= nr; ++j)
    if (irev[j - 1] != 2) cand.push_back(j);

  // Takes the last nq columns: n = 10 and nq = 3 give q = 8 to 10. An nq above n starts at column
  // 1.
  for (int q = std::max(n - nq + 1, 1); q <= n; ++q) {
    if (wi[q - 1] != 0.0) {
      recio::write(out,
                   "(' ',79('*'),/,/,' ',' Analysis for Eigenvector',I5,' not possible',' (complex eigenvalue)',/,"
                   "' ',79('*'))",
                   q);
      continue;
    }
    recio::write(out,
                 "(' ',79('*'),/,/,' ',' Analysis for Eigenvector',I5,/,' ','    Approximation as a linear "
                 "combination of reaction','    VECTORS:',/)",
                 q);
    Fitter fit(n, k, ldk, v + static_cast<std::ptrdiff_t>(q - 1) * ldv);
    const auto quiet = [](const Fit&) {};
    // In n dimensions at most n vectors are independent, so larger combinations would all be
    // rejected; 4 is also the capacity of Fitter.
    const int mmax = std::min(4, n);

    if (mmax >= 1) {
      const Fit f = fit.best(cand, 1, quiet);
      if (f.found)
        recio::write(out, "(' ',' Reaction ',I4,19X,' : normed error =',1PE9.2)", f.reactions[0], f.error);
    }
    if (mmax >= 2) {
      const Fit f = fit.best(cand, 2, quiet);
      if (f.found)
        recio::write(out, "(' ',' Reactions',I4,' and',I4,11X,' : normed error =',1PE9.2)", f.reactions[0],
                     f.reactions[1], f.error);
    }
    if (mmax >= 3) {
      const Fit f = fit.best(cand, 3, quiet);
      if (f.found)
        recio::write(lst, "(' ',' Reactions',I4,',',I4,', and',I4,5X,' : normed error =',1PE9.2)", f.reactions[0],
                     f.reactions[1], f.reactions[2], f.error);
    }
    if (mmax >= 4) {
      // The callback runs at each improvement, so the listing shows the successive best sets
      // before the final result.
      const Fit f = fit.best(cand, 4, [&](const Fit& b) {
        recio::write_list(lst, " PROC. REAC. ", b.reactions[0], b.reactions[1], b.reactions[2], b.reactions[3]);
      });
      if (f.found) {
        recio::write(lst, "(' ',' Reactions',I4,',',I4,',',I4,', and',I4,' : normed error =',1PE9.2)",
                     f.reactions[0], f.reactions[1], f.reactions[2], f.reactions[3], f.error);
        // cmax keeps its sign, so the dominant coefficient is printed as exactly 1: 0.5, -2, 1, 0
        // become -0.25, 1, -0.5, 0.
        double cmax = f.coef[0];
        for (double c : f.coef)
          if (std::fabs(c) > std::fabs(cmax)) cmax = c;
        // If all coefficients are zero, dividing by 1 prints zeros instead of NaN.
        if (cmax == 0.0) cmax = 1.0;
        recio::OutList items;
        for (int i = 0; i < 4; ++i) items.add(f.reactions[static_cast<std::size_t>(i)]).add(f.coef[static_cast<std::size_t>(i)] / cmax);
        recio::write_items(lst,
                           "(' ',/,' ',' Coefficients in the best linear Combination',' of Reaction Vectors',/,"
                           "4(' ',' Reaction',I4,': ',1PE9.2,/))",
                           items);
      }
    }
  }
}

}  // namespace tavrun

// Flame-sized block-tridiagonal systems: the block-tridiagonal solver and the band solver
// against LAPACK's band solver on the same matrix, in the same run.
//
// Usage: bench_linsys_bench [repeats]   (build with CMAKE_BUILD_TYPE=Release)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "linalg/blas.hpp"
#include "linalg/block_products.hpp"
#include "linalg/block_tridiag.hpp"
#include "linalg/linpac.hpp"

namespace {

using Vec = std::vector<double>;
using Clock = std::chrono::steady_clock;

// Best wall time of `repeats` runs of `setup` (untimed) followed by `work` (timed), in seconds.
double best_time(int repeats, const std::function<void()>& setup, const std::function<void()>& work) {
  double best = 1e300;
  for (int r = 0; r < repeats; ++r) {
    // Kept outside the clock: the solvers overwrite their input, so each run needs a fresh copy
    // whose cost must not count.
    setup();
    const auto t0 = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

// Residual max|A x - b| / (max|A| * max|x| * N) with A applied as a block-tridiagonal product.
double residual(int nb, int nblk, const Vec& t, const Vec& x, const Vec& b) {
  Vec ax(b.size());
  int flag = 0;
  pub::trimul(nb, nblk, t.data(), x.data(), ax.data(), flag);
  double r = 0.0, amax = 0.0, xmax = 0.0;
  for (std::size_t i = 0; i < b.size(); ++i) r = std::max(r, std::fabs(ax[i] - b[i]));
  for (double v : t) amax = std::max(amax, std::fabs(v));
  for (double v : x) xmax = std::max(xmax, std::fabs(v));
  // Dividing by the sizes of A and x and by N makes the figure comparable between systems; about
  // 1e-16 or less is as good as double precision allows.
  return r / (amax * xmax * static_cast<double>(b.size()));
}

void run(int nb, int nblk, int repeats) {
  const int n = nb * nblk;
  const std::size_t nb2 = static_cast<std::size_t>(nb) * nb;
  // The fixed seed gives the same matrix for a given size in every run.
  std::mt19937 gen(12345);
  std::uniform_real_distribution<double> u(-1.0, 1.0);

  // Block-tridiagonal matrix with a dominant diagonal; the unused corner blocks are zero.
  Vec t(3 * nb2 * nblk);
  // Three layers of nblk column-major blocks: layer 0 couples block row k to k - 1, layer 1 is the
  // diagonal and layer 2 couples to k + 1.
  for (double& v : t) v = u(gen);
  // A row has at most 3 * nb entries within -1 to 1, so adding 3 * nb makes the diagonal dominate:
  // for nb = 20, it is at least 59 against 59 others of size 1 at most.
  for (int k = 0; k < nblk; ++k)
    for (int i = 0; i < nb; ++i)
      t[nb2 * (k + static_cast<std::size_t>(nblk)) + i + static_cast<std::size_t>(i) * nb] += 3.0 * nb;
  std::fill(t.begin(), t.begin() + nb2, 0.0);
  std::fill(t.end() - nb2, t.end(), 0.0);
  Vec b(n);
  for (double& v : b) v = u(gen);

  // The same matrix in band storage, ML = MU = 2*NB-1.
  const int ml = 2 * nb - 1, mu = ml, lda = 2 * ml + mu + 1, m = ml + mu + 1;
  // For nb = 20 the widths are 39, lda is 118 and the diagonal sits in row 79. The top ml rows
  // start at zero and leave room for fill-in from pivoting.
  Vec band(static_cast<std::size_t>(lda) * n, 0.0);
  auto tel = [&](int layer, int k, int r, int c) {
    return t[nb2 * (k + static_cast<std::size_t>(nblk) * layer) + r + static_cast<std::size_t>(c) * nb];
  };
  for (int k = 0; k < nblk; ++k)
    for (int layer = 0; layer < 3; ++layer) {
      const int ck = k + layer - 1;
      // The first row has no block to its left and the last none to its right.
      if (ck < 0 || ck >= nblk) continue;
      for (int c = 0; c < nb; ++c)
        for (int r = 0; r < nb; ++r) {
          const int i = k * nb + r + 1, j = ck * nb + c + 1;
          // Entry (i, j), counted from 1, goes to row i - j + m of column j.
          band[(i - j + m - 1) + static_cast<std::size_t>(j - 1) * lda] = tel(layer, k, r, c);
        }
    }

  Vec work_t, work_b, x;
  std::vector<int> ipvt(n);
  int info = 0;

  // The last repeat leaves its factors in work_t, which the solves below use, so factorisation has
  // to be timed first.
  const double tf_gt = best_time(
      repeats, [&] { work_t = t; }, [&] { pub::dgtfa(nblk, nb, work_t.data(), info); });
  if (info != 0) std::printf("dgtfa info %d\n", info);
  const double ts_gt = best_time(
      repeats, [&] { x = b; }, [&] { pub::dgtsl(nblk, nb, work_t.data(), x.data()); });
  // Uses the untouched t and b, not the overwritten work copies.
  const double res_gt = residual(nb, nblk, t, x, b);

  const double tf_gb = best_time(
      repeats, [&] { work_b = band; }, [&] { pub::dgbfa(work_b.data(), lda, n, ml, mu, ipvt.data(), info); });
  if (info != 0) std::printf("dgbfa info %d\n", info);
  const double ts_gb = best_time(
      repeats, [&] { x = b; }, [&] { pub::dgbsl(work_b.data(), lda, n, ml, mu, ipvt.data(), x.data(), 0); });
  const double res_gb = residual(nb, nblk, t, x, b);

  // LAPACK expects the same band layout, so it starts from the same array. It overwrites the
  // factors and pivots of dgbfa, which is why the dgbsl solves come before it.
  const double tf_la = best_time(
      repeats, [&] { work_b = band; }, [&] { dgbtrf_(&n, &n, &ml, &mu, work_b.data(), &lda, ipvt.data(), &info); });
  if (info != 0) std::printf("dgbtrf info %d\n", info);
  const int one = 1;
  // The trailing 1 is the hidden length of the character argument in the Fortran calling
  // convention.
  const double ts_la = best_time(
      repeats, [&] { x = b; },
      [&] { dgbtrs_("N", &n, &ml, &mu, &one, work_b.data(), &lda, ipvt.data(), x.data(), &n, &info, 1); });
  const double res_la = residual(nb, nblk, t, x, b);

  std::printf("NB %3d NBLK %4d N %6d\n", nb, nblk, n);
  std::printf("  %-14s %10s %10s %9s %9s %10s\n", "", "factor s", "solve s", "f/LAPACK", "s/LAPACK", "residual");
  // The ratio columns divide by LAPACK's times, so a value below 1 means faster than LAPACK.
  std::printf("  %-14s %10.4f %10.5f %9.3f %9.3f %10.2e\n", "dgtfa/dgtsl", tf_gt, ts_gt, tf_gt / tf_la, ts_gt / ts_la,
              res_gt);
  std::printf("  %-14s %10.4f %10.5f %9.3f %9.3f %10.2e\n", "dgbfa/dgbsl", tf_gb, ts_gb, tf_gb / tf_la, ts_gb / ts_la,
              res_gb);
  std::printf("  %-14s %10.4f %10.5f %9.3f %9.3f %10.2e\n", "dgbtrf/dgbtrs", tf_la, ts_la, 1.0, 1.0, res_la);
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  // Systems from 20 * 100 = 2000 up to 60 * 300 = 18000 unknowns.
  for (int nb : {20, 60})
    for (int nblk : {100, 300}) run(nb, nblk, repeats);
  return 0;
}

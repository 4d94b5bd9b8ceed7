// Test problems for the extrapolation integrator: a coupled nonlinear function on a grid of
// blocks with a chosen coupling pattern, its exact Jacobian, and the position of each matrix
// element in every storage type (as the storage tables describe it).
#pragma once

#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace exint_test {

// Matrix structure of a test: type 0..5 with its sizes.
struct Shape {
  int type = 0;
  int n = 0;
  int ml = 0, mu = 0;          // band
  int nb = 1, l = 1, m = 1;    // blocks: block size, blocks (points) per line, lines
  int nd2m() const { return m == 1 ? 1 : m - 1; }
  int nblk() const { return l; }
  int mb() const { return ml + mu + 1; }
  // MATDES words 1..8 as the integrator's set-up writes them.
  std::vector<int> matdes() const {
    std::vector<int> d(10, 0);
    d[0] = type;
    d[1] = n;
    const int nb2 = nb * nb;
    switch (type) {
      case 0:
        d[2] = d[3] = d[4] = n;
        d[6] = d[7] = n * n;
        break;
      case 1:
        d[2] = ml;
        d[3] = mu;
        d[4] = 2 * ml + mu + 1;
        d[5] = mb();
        d[6] = mb() * n;
        d[7] = (2 * ml + mu + 1) * n;
        break;
      case 2:
        d[2] = nb;
        d[3] = l;
        d[4] = n;
        d[6] = d[7] = 3 * nb2 * l;
        break;
      case 3:
        d[2] = nb;
        d[3] = l;
        d[4] = m;
        d[6] = d[7] = nb2 * (3 * l * m + 2 * nd2m() * l);
        break;
      case 4:
        d[2] = nb;
        d[3] = l;
        d[4] = m;
        d[6] = d[7] = nb2 * (3 * l * m + 6 * nd2m() * l);
        break;
      case 5:
        d[2] = nb;
        d[3] = l;
        d[4] = n;
        d[6] = d[7] = nb2 * (3 * l + 6);
        break;
      default:
        break;
    }
    return d;
  }
  int ljac() const { return matdes()[6]; }
  int litm() const { return matdes()[7]; }

  // Block (grid point) index and component of unknown i (1-based).
  int point_of(int i) const { return (i - 1) / nb + 1; }
  int comp_of(int i) const { return i - nb * (point_of(i) - 1); }

  // True when (i, j) lies inside the coupling structure of the type.
  bool in_structure(int i, int j) const {
    const int pi = point_of(i), pj = point_of(j);
    switch (type) {
      case 0:
        return true;
      case 1:
        return i - j <= ml && j - i <= mu;
      case 2:
        return std::abs(pi - pj) <= 1;
      case 5: {
        if (std::abs(pi - pj) <= 1) return true;
        const int nl = l;
        const int pairs[6][2] = {{nl, 1}, {nl - 1, 1}, {nl, 2}, {1, nl - 1}, {2, nl}, {1, nl}};
        for (auto& pr : pairs) {
          if (pr[0] == pi && pr[1] == pj) return true;
        }
        return false;
      }
      case 3:
      case 4: {
        const int li = (pi - 1) / l + 1, lj = (pj - 1) / l + 1;
        const int qi = pi - l * (li - 1), qj = pj - l * (lj - 1);
        if (type == 3) return (li == lj && std::abs(qi - qj) <= 1) || (qi == qj && std::abs(li - lj) <= 1);
        return std::abs(qi - qj) <= 1 && std::abs(li - lj) <= 1;
      }
      default:
        return false;
    }
  }

  // Position (0-based) of element (i, j) in the Jacobian storage of the type.
  std::optional<std::ptrdiff_t> jac_slot(int i, int j) const {
    if (!in_structure(i, j)) return std::nullopt;
    const std::ptrdiff_t nb2 = nb * nb;
    const int pi = point_of(i), pj = point_of(j), r = comp_of(i), c = comp_of(j);
    const std::ptrdiff_t in_block = (r - 1) + nb * (c - 1);
    switch (type) {
      case 0:
        return (i - 1) + static_cast<std::ptrdiff_t>(n) * (j - 1);
      case 1:
        return (i - j + mu) + static_cast<std::ptrdiff_t>(mb()) * (j - 1);
      case 2:
      case 5: {
        if (std::abs(pi - pj) <= 1) {
          const int t = pj - pi + 2;
          return in_block + nb2 * ((pi - 1) + static_cast<std::ptrdiff_t>(l) * (t - 1));
        }
        const int nl = l;
        const int pairs[6][2] = {{nl, 1}, {nl - 1, 1}, {nl, 2}, {1, nl - 1}, {2, nl}, {1, nl}};
        for (int q = 0; q < 6; ++q) {
          if (pairs[q][0] == pi && pairs[q][1] == pj) return 3 * nb2 * l + nb2 * q + in_block;
        }
        return std::nullopt;
      }
      case 3: {
        const int li = (pi - 1) / l + 1, lj = (pj - 1) / l + 1;
        const int qi = pi - l * (li - 1), qj = pj - l * (lj - 1);
        const std::ptrdiff_t d0 = nb2 * l * nd2m(), u0 = d0 + 3 * nb2 * l * m;
        if (li == lj) return d0 + in_block + nb2 * ((qi - 1) + static_cast<std::ptrdiff_t>(l) * ((qj - qi + 1) + 3 * (li - 1)));
        if (lj == li - 1) return in_block + nb2 * ((qj - 1) + static_cast<std::ptrdiff_t>(l) * (lj - 1));
        return u0 + in_block + nb2 * ((qi - 1) + static_cast<std::ptrdiff_t>(l) * (li - 1));
      }
      case 4: {
        const int li = (pi - 1) / l + 1, lj = (pj - 1) / l + 1;
        const int qi = pi - l * (li - 1), qj = pj - l * (lj - 1);
        const int t = qj - qi + 2;
        const std::ptrdiff_t d0 = 3 * nb2 * l * nd2m(), u0 = d0 + 3 * nb2 * l * m;
        auto at = [&](std::ptrdiff_t base, int q) {
          return base + in_block + nb2 * ((qi - 1) + static_cast<std::ptrdiff_t>(l) * ((t - 1) + 3 * (q - 1)));
        };
        if (li == lj) return at(d0, li);
        if (lj == li - 1) return at(0, lj);  // gap lj: rows of line lj+1
        return at(u0, li);                   // gap li: columns of line li+1
      }
      default:
        return std::nullopt;
    }
  }
};

// f_i(y) = sum_j K_ij*(y_j + 0.1*y_j^2) + c_i*y_i*y_mate(i), K with the pattern of the shape
// (all positions of the structure), mate(i) the next component of the same block.
struct CoupledFunction {
  Shape shape;
  std::vector<double> k;  // dense K, column-major
  std::vector<double> c;
  explicit CoupledFunction(const Shape& s) : shape(s), k(static_cast<std::size_t>(s.n) * s.n, 0.0), c(s.n, 0.0) {
    const int n = s.n;
    for (int j = 1; j <= n; ++j) {
      for (int i = 1; i <= n; ++i) {
        if (!s.in_structure(i, j)) continue;
        k[idx(i, j)] = 0.3 + 0.05 * ((3 * i + 7 * j) % 11) - (i == j ? 2.0 + 0.1 * i : 0.0);
      }
      c[j - 1] = 0.2 + 0.01 * (j % 5);
    }
  }
  std::size_t idx(int i, int j) const { return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(shape.n) * (j - 1); }
  int mate(int i) const {
    if (shape.nb < 2) return 0;
    const int r = shape.comp_of(i);
    return r < shape.nb ? i + 1 : i - shape.nb + 1;
  }
  void eval(const double* y, double* f) const {
    const int n = shape.n;
    for (int i = 1; i <= n; ++i) {
      double s = 0.0;
      for (int j = 1; j <= n; ++j) {
        const double kij = k[idx(i, j)];
        if (kij != 0.0) s += kij * (y[j - 1] + 0.1 * y[j - 1] * y[j - 1]);
      }
      const int mt = mate(i);
      if (mt) s += c[i - 1] * y[i - 1] * y[mt - 1];
      f[i - 1] = s;
    }
  }
  double jac(const double* y, int i, int j) const {
    double v = k[idx(i, j)] * (1.0 + 0.2 * y[j - 1]);
    const int mt = mate(i);
    if (mt) {
      if (j == i) v += c[i - 1] * y[mt - 1];
      if (j == mt) v += c[i - 1] * y[i - 1];
    }
    return v;
  }
};

}  // namespace exint_test

// Nine-point block grids: NP = NX*ND2 points numbered along the grid lines (NX points per
// line), NB unknowns per point, the block matrix stored as nine block diagonals (groups SW,
// SS, SE, WW, CC, EE, NW, NN, NE at the offsets -(NX+1), -NX, -(NX-1), -1, 0, 1, NX-1, NX,
// NX+1; 3*NP + 6*(NP-NX) blocks in all). Grids need NB >= 1, NX >= 2 and at least two lines.
#pragma once

namespace pub {

// Incomplete block LU factorisation in place, keeping the nine diagonals: lower groups hold L,
// CC the inverted pivot blocks, upper groups the blocks of the unit upper factor.
// info := 0, 1..9 the stage of the block row whose pivot block is singular, or 10 for a grid
// outside the method (nothing touched). nb2 = NB*NB.
void iccfap(int nb, int nb2, int nx, int np, double* a, int& info);

// Solve by the splitting iteration A = LU - F with the incomplete factors. -2 <= flag <= 2
// factorises first; |flag| == 2 or 4 starts from x, else from 0. b: right-hand side in,
// solution out; w: work. Writes a progress line per sweep to unit 6.
// ifail: -sweeps on success, 1 factorisation failed, 2 divergence or more than maxit sweeps,
// 9 sizes outside the structure (N != NB*NP or a grid outside the method).
void nlusl(int n, int nb, int nx, int np, double* a, double* b, double* x, double* w, double rtol, double atol,
           int maxit, int flag, int& ifail);

// Block-number layout of the nine groups: the block of group g for block row p lies at
// block number base(g) + p (1-based).
struct Grid9 {
  enum Group { SW, SS, SE, WW, CC, EE, NW, NN, NE };
  int nb, nx, np, nq;
  Grid9(int nb_, int nx_, int np_) : nb(nb_), nx(nx_), np(np_), nq(np_ - nx_) {}
  // Whether the sizes form a grid of at least two lines of at least two points.
  bool valid() const { return nb >= 1 && nx >= 2 && np / 2 >= nx && np % nx == 0; }
  // Number of blocks of the whole structure.
  long long blocks() const { return 3LL * np + 6LL * nq; }
  int base(Group g) const;
  // Whether group g holds a block for block row p.
  bool has(Group g, int p) const;
  // Offset (column - row) of group g.
  int offset(Group g) const;
  // Word offset (0-based) of the block of group g for row p.
  long long at(Group g, int p) const { return (static_cast<long long>(base(g)) + p - 1) * nb * nb; }
};

}  // namespace pub

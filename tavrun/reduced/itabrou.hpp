// Structured manifold tables: axes of 2^level points refined level by level, the table held in an
// integer and a real workspace laid out by the pointer table at the head of the integer one; the
// file blocks ">PAR", ">TAB" and ">RED", multilinear interpolation, the Tecplot file, and the
// conversion of compositions through mixing coefficients. Not the manifold table of inpdat: its
// own namespace keeps the two families apart.
//
// Integer workspace iw (1-based words, names in Iw):
//   1..9     ndim, 2^ndim corners, max(ncell, nvert), 2 ndim, nprop, ncell, nvert, coarse cells,
//            fine cells of the full refinement
//   21..34   the start positions of the sub-arrays (the pointer table)
//   41..70   per axis j: coarse level lev(j), refined level ref(j), ratio 2^(ref - lev)
//   101..    the integer data
// Real workspace rw (names in Rw, axis j at offset j - 1):
//   1..70    per axis: lower and upper bound, range, the fine step 2^-ref and the coarse step
//            2^-lev of the unit box, their reciprocals
//   71..     the corner offsets as reals, then the vertex values, nprop per vertex
// Cells 1..ncoarse are the coarse cells, axis 1 running fastest. A refined cell has 2^ndim
// children with consecutive numbers from its first child, all above its own number; child k
// covers the upper half of axis j when bit j-1 of k-1 is set. Positions and sizes of cells and the
// vertex coordinates count fine steps (0..2^ref on axis j). Corner k of a cell lies at its position
// plus offset(k, j) times its size.
#pragma once

#include <string>

namespace tavrun::itabrou {

inline constexpr int kMaxDim = 10;    // table dimensions (MNDIM of the family)
inline constexpr int kMaxLevel = 20;  // refinement levels of an axis

// Words of the integer workspace.
struct Iw {
  // head
  static constexpr int kNdim = 1, kNcorn = 2, kNmax = 3, kN2dim = 4, kNprop = 5, kNcell = 6, kNvert = 7,
                       kNcoarse = 8, kNfine = 9;
  // pointer table: the integer sub-arrays
  static constexpr int kPstat = 21;   // cell status (ncell)
  static constexpr int kPlev = 22;    // cell level, 0 for a coarse cell (ncell)
  static constexpr int kPchild = 23;  // first child, 0 for a leaf (ncell)
  static constexpr int kPpar = 24;    // parent and child number in it, 0 0 for a coarse cell (2, ncell)
  static constexpr int kPpos = 25;    // position of corner 1 (ndim, ncell)
  static constexpr int kPsize = 26;   // size per axis (ndim, ncell)
  static constexpr int kPcorn = 27;   // corner vertices (2^ndim, ncell)
  static constexpr int kPvpos = 28;   // vertex coordinates (ndim, nvert)
  static constexpr int kPvflag = 29;  // vertex flags (nvert)
  static constexpr int kPoff = 30;    // corner offsets (2^ndim, ndim)
  static constexpr int kPiend = 31;   // first word after the integer data
  // pointer table: the real sub-arrays
  static constexpr int kProff = 32;  // corner offsets (2^ndim, ndim)
  static constexpr int kPval = 33;   // vertex values (nprop, nvert)
  static constexpr int kPrend = 34;  // first word after the real data
  // per-axis integers
  static constexpr int kLev = 41, kRef = 51, kRatio = 61;
  static constexpr int kData = 101;
};

// Per-axis words of the real workspace (axis j at offset j - 1).
struct Rw {
  static constexpr int kLower = 1, kUpper = 11, kRange = 21, kFine = 31, kCoarse = 41, kRfine = 51, kRcoarse = 61;
  static constexpr int kData = 71;
};

// 1-based named access to a table in its workspaces (I = int or const int, R = double or const
// double); the pointer table must have been set by setgri.
template <class I, class R>
class View {
 public:
  View(I* iw, R* rw) : iw_(iw), rw_(rw) {}
  I& head(int w) const { return iw_[w - 1]; }
  int ndim() const { return iw_[Iw::kNdim - 1]; }
  int ncorn() const { return iw_[Iw::kNcorn - 1]; }
  int nprop() const { return iw_[Iw::kNprop - 1]; }
  int ncell() const { return iw_[Iw::kNcell - 1]; }
  int nvert() const { return iw_[Iw::kNvert - 1]; }
  int ncoarse() const { return iw_[Iw::kNcoarse - 1]; }
  I& lev(int j) const { return iw_[Iw::kLev + j - 2]; }
  I& ref(int j) const { return iw_[Iw::kRef + j - 2]; }
  I& ratio(int j) const { return iw_[Iw::kRatio + j - 2]; }
  R& axis(int word, int j) const { return rw_[word + j - 2]; }
  I& status(int c) const { return ia(Iw::kPstat, c, 1, 1); }
  I& level(int c) const { return ia(Iw::kPlev, c, 1, 1); }
  I& child(int c) const { return ia(Iw::kPchild, c, 1, 1); }
  I& parent(int i, int c) const { return ia(Iw::kPpar, c, 2, i); }
  I& pos(int j, int c) const { return ia(Iw::kPpos, c, ndim(), j); }
  I& size(int j, int c) const { return ia(Iw::kPsize, c, ndim(), j); }
  I& corner(int k, int c) const { return ia(Iw::kPcorn, c, ncorn(), k); }
  I& vpos(int j, int v) const { return ia(Iw::kPvpos, v, ndim(), j); }
  I& vflag(int v) const { return ia(Iw::kPvflag, v, 1, 1); }
  I& ioff(int k, int j) const { return ia(Iw::kPoff, j, ncorn(), k); }
  R& roff(int k, int j) const { return ra(Iw::kProff, j, ncorn(), k); }
  R* values(int v) const { return &ra(Iw::kPval, v, nprop(), 1); }

 private:
  // Entry i of column c of an integer sub-array with n entries per column.
  I& ia(int p, int c, int n, int i) const { return iw_[iw_[p - 1] - 1 + (c - 1) * n + (i - 1)]; }
  R& ra(int p, int c, int n, int i) const { return rw_[iw_[p - 1] - 1 + (c - 1) * n + (i - 1)]; }
  I* iw_;
  R* rw_;
};

// Reads a structured table from a unit into its workspaces.
// Finds ">PAR" on unit iunit (its dimension at most kMaxDim), then reads through iogr0, setgri
// (mode 1) and iogr1. A missing block or a bad dimension ends the run after its message.
void rildm(int iunit, int liw, int* iw, int lrw, double* rw);

// Reads or writes the ">PAR" block: dimensions, counts, levels and axes.
// Mode < 1 reads it (rewinding the unit) into the head, the per-axis integers and the axis
// bounds, printing " SCHWACHKOPF " when its dimension differs from ndim; otherwise writes it at
// the current position. Counts out of range or a failed read end the run.
void iogr0(int mode, int iunit, int ndim, int liw, int* iw, int lrw, double* rw);

// Reads or writes the structured ">TAB" block with its marker and end record.
// Mode < 1 lays out the workspaces for the counts of the head (setgri, mode 1), finds the block
// (rewinding the unit) and reads the cell and vertex arrays and the vertex values through xogr1;
// otherwise writes marker, records and "<   " at the current position. A failed read or an
// inconsistent table ends the run.
void iogr1(int mode, int iunit, int liw, int* iw, int lrw, double* rw);

// Reads or writes the records of the ">TAB" block at the current position.
// No marker and no end record. Mode < 1 reads and checks them (ierr 1 when a record cannot be
// read, 2 when an index of the table points outside it or the cells do not nest); otherwise
// writes them (ierr 0).
void xogr1(int mode, int iunit, int* iw, double* rw, int& ierr);

// Sets up the axes and the workspace layout of a structured table.
// From ndim, nprop, the levels and the axis bounds in the workspaces: the steps and their
// reciprocals, the pointer table and the corner offsets; mode 0 also sets the cell and vertex
// counts of the full refinement, mode 1 keeps those of the head. Workspaces too short, or a head
// or an axis out of range, end the run after the message.
void setgri(int mode, int liw, int* iw, int lrw, double* rw);

// Interpolates a structured table at a point in physical coordinates.
// x: ndim coordinates; val: nprop values; grad: nprop x ndim derivatives per unit of each
// coordinate. wk: lwk >= ndim + 2^ndim reals of work, shorter ends the run. istat as for fintab.
void intpol(const int* iw, const double* rw, const double* x, double* val, double* grad, int lwk, double* wk,
            int& istat);

// Multilinear interpolation in the leaf cell that holds a point of the unit box.
// s: ndim values; val: nprop values; grad: the cell's mean gradient, nprop x ndim, per unit-box
// coordinate. istat: the number of flagged corners of the cell, plus 999 when s had to be
// clamped to the box; -1 when the cells do not nest (val and grad are then 0). wk: 2^ndim reals.
void fintab(const int* iw, const double* rw, const double* s, double* val, double* grad, double* wk, int& istat);

// Writes a structured table of dimension 1 to 3 as a Tecplot finite-element file.
// On unit iunit (nothing for other dimensions): the vertices with their coordinates and values,
// the cells whose status is 0 or +-2 ndim; names: the nprop property names (8 characters).
void tpout(int iunit, const int* iw, const double* rw, const std::string* names);

// Reads or writes the ">RED" block of names, integers and reals.
// Mode < 1 finds it from the current position and reads nnam names, nint integers and nreal
// reals (at most mxnam, mxint, mxreal; more end the run after the message on unit msgunit);
// otherwise writes it (an empty array writes no record).
void iored(int mode, int iunit, int msgunit, int& nnam, std::string* names, int mxnam, int& nint, int* ints,
           int mxint, int& nreal, double* reals, int mxreal);

// Builds the 8-character variable names of a structured table.
// names(1..ntot): "  1-Rate" .. per rate, the species, the species with a leading "r", the
// further names, then "DIF     " for the rest.
void tabsym(int nrate, int nspec, const std::string* spec, int nfur, const std::string* fur, int ntot,
            std::string* names);

// Composition from mixing coefficients and back, by mode.
// comp: n values, coef: bchis.ncoef values. Mode 1: comp = the base composition of set 1;
// mode 2 (3): comp = (1 - sum coef) base + sum coef(k) composition k of set 1 (2); mode -1:
// coef(1) = 1; mode -2: coef = bcvb comp. Other modes change nothing.
void chicom(int mode, int n, double* comp, double* coef);

// Converts a state vector to its mixing-coefficient form and back.
// psi: n values (h, p, the composition, then nrest further entries); red: h when bchis.ifh, p
// when bchis.ifp, the mixing coefficients, the nrest entries. idir > 0: psi to red; idir < 0:
// red to psi. More than 10 reduced entries end the run.
void cvupd(int idir, int n, double* psi, int nrest, double* red);

}  // namespace tavrun::itabrou

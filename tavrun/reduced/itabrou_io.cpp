// Structured manifold tables: the file blocks ">PAR", ">TAB" and ">RED".
#include <cstdlib>
#include <span>
#include <string>

#include "reduced/itabrou.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace tavrun::itabrou {

namespace {

using TView = View<int, double>;

// Reads records until one that begins with the marker; false at the end of the file.
bool find(int iunit, std::string_view marker) {
  // The search starts at the unit's present record, so callers rewind first. On a match the unit
  // stands just after the marker record, and the next read takes the first data record of the
  // block.
  std::string rec;
  while (recio::read_record(iunit, rec) == recio::kOk)
    if (rec.compare(0, marker.size(), marker) == 0) return true;
  return false;
}

// Does not return, so callers need no branch after it. The format is the whole message and takes
// no values.
[[noreturn]] void input_error(int unit, const char* format) {
  recio::write(unit, format);
  recio::stop(recio::kExitRefused);
}

// The index first counts from 1, as the words stored in iw do: first = 5 and n = 3 give base[4] to
// base[6]. Nothing here checks the span against the workspace.
template <class T>
std::span<T> part(T* base, int first, long long n) {
  return std::span<T>(base + first - 1, static_cast<std::size_t>(n));
}

// Integer sub-array of the pointer word p with n entries.
std::span<int> ints(int* iw, int p, long long n) { return part(iw, iw[p - 1], n); }

// Whether the cells and vertices read are a table that fintab and tpout may walk: indices inside
// the table, coarse cells at their places, children halving their parent, corners at the
// vertices of the right coordinates.
bool consistent(int* iw, double* rw) {
  const TView t(iw, rw);
  const int ndim = t.ndim(), ncorn = t.ncorn(), ncell = t.ncell(), nvert = t.nvert();
  // Vertex coordinates may reach the upper end of the axis: with ref(j) = 3 they run from 0 to 8
  // inclusive.
  for (int v = 1; v <= nvert; ++v)
    for (int j = 1; j <= ndim; ++j)
      if (t.vpos(j, v) < 0 || t.vpos(j, v) > (1 << t.ref(j))) return false;
  for (int c = 1; c <= ncell; ++c) {
    // A cell must end within the axis: with ref(j) = 3 and size 2, pos may be at most 6.
    for (int j = 1; j <= ndim; ++j)
      if (t.size(j, c) < 1 || t.pos(j, c) < 0 || t.pos(j, c) > (1 << t.ref(j)) - t.size(j, c)) return false;
    for (int k = 1; k <= ncorn; ++k) {
      // The vertex number is checked before vpos is indexed with it.
      const int v = t.corner(k, c);
      if (v < 1 || v > nvert) return false;
      for (int j = 1; j <= ndim; ++j)
        if (t.vpos(j, v) != t.pos(j, c) + t.ioff(k, j) * t.size(j, c)) return false;
    }
    if (c <= t.ncoarse()) {
      // Coarse cells are numbered with the first axis running fastest, and rest is peeled axis by
      // axis. For lev = (1, 2) and c = 4, rest is 3: the first index is 3 % 2 = 1, then rest
      // becomes 1 and the second index is 1, so pos must be (ratio(1), ratio(2)).
      int rest = c - 1;
      for (int j = 1; j <= ndim; ++j) {
        const int nc = 1 << t.lev(j);
        if (t.size(j, c) != t.ratio(j) || t.pos(j, c) != (rest % nc) * t.ratio(j)) return false;
        rest /= nc;
      }
    }
    // Zero marks a cell without children; otherwise the ncorn children lie one after another from
    // first. Since first must exceed c, child links only lead forward and a descent cannot loop.
    // With ncell = 20 and ncorn = 4 the last allowed first is 17.
    const int first = t.child(c);
    if (first == 0) continue;
    if (first <= c || first > ncell - ncorn + 1) return false;
    for (int k = 1; k <= ncorn; ++k) {
      const int ch = first + k - 1;
      for (int j = 1; j <= ndim; ++j) {
        // An odd size cannot be halved in whole steps, so a cell of size 1 can have no children.
        const int half = t.size(j, c) / 2;
        if (t.size(j, c) % 2 != 0 || t.size(j, ch) != half || t.pos(j, ch) != t.pos(j, c) + t.ioff(k, j) * half)
          return false;
      }
    }
  }
  return true;
}

}  // namespace

void rildm(int iunit, int liw, int* iw, int lrw, double* rw) {
  const char* error = "(' Error or end of file during input in RILDM')";
  recio::rewind(iunit);
  if (!find(iunit, ">PAR")) input_error(units::kListing, error);
  // Only the first field of the record is read here, to check the dimension; iogr0 then finds the
  // block again and reads all of it.
  int ndim = 0;
  if (recio::read_stat(iunit, "(i8)", ndim) != recio::kOk || ndim < 1) input_error(units::kListing, error);
  if (ndim > kMaxDim) {
    recio::write(units::kListing, "(' Dimension of the table (',I2,') exceeds maximum (',I2,/,' increase MNDIM in RILDM')",
                 ndim, kMaxDim);
    recio::stop(recio::kExitRefused);
  }
  recio::rewind(iunit);
  iogr0(0, iunit, ndim, liw, iw, lrw, rw);
  // Needs the counts that iogr0 has just put into the head, so it cannot come earlier.
  setgri(1, liw, iw, lrw, rw);
  iogr1(0, iunit, liw, iw, lrw, rw);
}

// Mode 1 or more writes the block, with the dimension taken from the table itself; any other mode
// reads it, and ndim is then what the caller expects.
void iogr0(int mode, int iunit, int ndim, int liw, int* iw, int lrw, double* rw) {
  const char* error = "(' Error or end of file during input in IOGR0')";
  const char* kInts = "(10I8)";
  const char* kReals = "(4(1PE20.13))";
  // This order is the record order for both writing and reading; changing it makes existing files
  // unreadable.
  const int axes[] = {Rw::kLower, Rw::kUpper, Rw::kRange, Rw::kFine, Rw::kCoarse, Rw::kRfine, Rw::kRcoarse};
  TView t(iw, rw);
  if (mode >= 1) {
    const int nd = t.ndim();
    recio::write(iunit, "(A4)", ">PAR");
    recio::write(iunit, kInts, nd, t.ncorn(), t.head(Iw::kN2dim), t.nprop());
    recio::write(iunit, kInts, t.ncell(), t.nvert(), t.head(Iw::kNmax), t.ncoarse(), t.head(Iw::kNfine));
    for (int w : {Iw::kLev, Iw::kRef, Iw::kRatio}) recio::write(iunit, kInts, part<const int>(iw, w, nd));
    for (int w : axes) recio::write(iunit, kReals, part<const double>(rw, w, nd));
    recio::write(iunit, "(A4)", "<   ");
    return;
  }

  // Checked before anything is stored, since the reads below put values straight into iw and rw.
  if (liw < Iw::kData - 1 || lrw < Rw::kData - 1) {
    recio::write_list(units::kListing, " SCHWACHKOPF lig", Iw::kData - 1, liw, lrw);
    recio::stop(recio::kExitFault);
  }
  recio::rewind(iunit);
  if (!find(iunit, ">PAR")) input_error(units::kListing, error);
  int h[4] = {}, c[5] = {};
  if (recio::read_stat(iunit, kInts, std::span<int>(h)) != recio::kOk) input_error(units::kListing, error);
  const int nd = h[0];
  if (nd != ndim) recio::write_list(units::kListing, " SCHWACHKOPF ");
  // The dimension is bounded before it serves as the length of the parts filled below.
  if (nd < 1 || nd > kMaxDim || h[3] < 1) input_error(units::kListing, error);
  if (recio::read_stat(iunit, kInts, std::span<int>(c)) != recio::kOk) input_error(units::kListing, error);
  for (int w : {Iw::kLev, Iw::kRef, Iw::kRatio})
    if (recio::read_stat(iunit, kInts, part(iw, w, nd)) != recio::kOk) input_error(units::kListing, error);
  for (int w : axes)
    if (recio::read_stat(iunit, kReals, part(rw, w, nd)) != recio::kOk) input_error(units::kListing, error);
  // The head is set only after every record of the block has been read.
  t.head(Iw::kNdim) = nd;
  t.head(Iw::kNcorn) = h[1];
  t.head(Iw::kN2dim) = h[2];
  t.head(Iw::kNprop) = h[3];
  t.head(Iw::kNcell) = c[0];
  t.head(Iw::kNvert) = c[1];
  t.head(Iw::kNmax) = c[2];
  t.head(Iw::kNcoarse) = c[3];
  t.head(Iw::kNfine) = c[4];
}

void iogr1(int mode, int iunit, int liw, int* iw, int lrw, double* rw) {
  int ierr = 0;
  if (mode >= 1) {
    recio::write(iunit, "(A4)", ">TAB");
    xogr1(mode, iunit, iw, rw, ierr);
    recio::write(iunit, "(A4)", "<   ");
    return;
  }
  const char* error = "(' Error or end of file during input in IOGR1')";
  // The layout for the counts of the head, so that the records read stay within the workspaces.
  setgri(1, liw, iw, lrw, rw);
  recio::rewind(iunit);
  if (!find(iunit, ">TAB")) input_error(units::kListing, error);
  // An ierr of 1 means a failed read, 2 a table that was read but is inconsistent; both end the
  // run.
  xogr1(mode, iunit, iw, rw, ierr);
  if (ierr == 2) recio::write_list(units::kListing, " Cells or vertices of the table do not fit together");
  if (ierr != 0) input_error(units::kListing, error);
}

void xogr1(int mode, int iunit, int* iw, double* rw, int& ierr) {
  const TView t(iw, rw);
  // Held as long long so that products such as ndim * ncell are formed in 64 bits.
  const long long ndim = t.ndim(), ncorn = t.ncorn(), ncell = t.ncell(), nvert = t.nvert();
  // The spans look into iw through its pointer words, so the layout must be set before this call,
  // and reading fills the workspace in place. Their order is the record order.
  const std::span<int> arrays[] = {ints(iw, Iw::kPstat, ncell),        ints(iw, Iw::kPlev, ncell),
                                   ints(iw, Iw::kPchild, ncell),       ints(iw, Iw::kPpar, 2 * ncell),
                                   ints(iw, Iw::kPpos, ndim * ncell),  ints(iw, Iw::kPsize, ndim * ncell),
                                   ints(iw, Iw::kPcorn, ncorn * ncell), ints(iw, Iw::kPvpos, ndim * nvert),
                                   ints(iw, Iw::kPvflag, nvert)};
  const std::span<double> values = part(rw, iw[Iw::kPval - 1], t.nprop() * nvert);
  const char* kInts = "(10I8)";
  // Seven significant digits are kept, so 0.123456789 comes back as 0.1234568.
  const char* kValues = "(6(1PE13.6))";
  ierr = 0;
  if (mode >= 1) {
    for (std::span<int> a : arrays) recio::write(iunit, kInts, std::span<const int>(a));
    recio::write(iunit, kValues, std::span<const double>(values));
    return;
  }
  for (std::span<int> a : arrays)
    if (recio::read_stat(iunit, kInts, a) != recio::kOk) {
      ierr = 1;
      return;
    }
  if (recio::read_stat(iunit, kValues, values) != recio::kOk) {
    ierr = 1;
    return;
  }
  // Runs last because the check compares cells, corners and vertices across several arrays.
  if (!consistent(iw, rw)) ierr = 2;
}

// The three counts are inputs when writing and results when reading.
void iored(int mode, int iunit, int msgunit, int& nnam, std::string* names, int mxnam, int& nint, int* ints,
           int mxint, int& nreal, double* reals, int mxreal) {
  const char* kCount = "(I8,' Properties')";
  const char* kNames = "(6(A8,5X))";
  const char* kInts = "(10(1X,I9))";
  const char* kReals = "(5(1X,1PE15.8))";
  if (mode >= 1) {
    recio::write(iunit, "(A4)", ">RED");
    recio::write(iunit, kCount, nnam);
    // An empty list writes its count but no value record, and the reading side skips the read in
    // the same way.
    if (nnam > 0) recio::write(iunit, kNames, std::span<const std::string>(names, static_cast<std::size_t>(nnam)));
    recio::write(iunit, kCount, nint);
    if (nint > 0) recio::write(iunit, kInts, std::span<const int>(ints, static_cast<std::size_t>(nint)));
    recio::write(iunit, kCount, nreal);
    if (nreal > 0) recio::write(iunit, kReals, std::span<const double>(reals, static_cast<std::size_t>(nreal)));
    recio::write(iunit, "(A4)", "<   ");
    return;
  }

  const auto error = [&] {
    recio::write(msgunit, "(' Error or end of file during input in IORED')");
    recio::stop(recio::kExitRefused);
  };
  // A count that the caller's array cannot hold ends the run.
  const auto count = [&](int& n, int room) {
    if (recio::read_stat(iunit, "(I8)", n) != recio::kOk || n < 0) error();
    if (n > room) {
      recio::write_list(msgunit, " dimension parameter mldum too small, needed:", n);
      recio::write_list(msgunit, " stop in subroutine iored");
      recio::stop(recio::kExitFault);
    }
  };
  // There is no rewind: the search goes on from the unit's present record, so successive calls can
  // read successive blocks.
  std::string tag;
  do {
    if (recio::read_stat(iunit, "(A4)", tag) != recio::kOk) error();
  } while (tag != ">RED");
  // Each count is checked against its array's room before a span of that length is built.
  count(nnam, mxnam);
  if (nnam > 0 &&
      recio::read_stat(iunit, kNames, std::span<std::string>(names, static_cast<std::size_t>(nnam))) != recio::kOk)
    error();
  count(nint, mxint);
  if (nint > 0 && recio::read_stat(iunit, kInts, std::span<int>(ints, static_cast<std::size_t>(nint))) != recio::kOk)
    error();
  count(nreal, mxreal);
  if (nreal > 0 &&
      recio::read_stat(iunit, kReals, std::span<double>(reals, static_cast<std::size_t>(nreal))) != recio::kOk)
    error();
}

}  // namespace tavrun::itabrou

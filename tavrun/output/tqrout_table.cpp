// Per-point quantities, the columns of "fort.87" and the headings of the result tables.
#include "output/tqrout_table.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_layout.hpp"
#include "blocks/run_plan.hpp"
#include "linalg/blas.hpp"
#include "physchem/blocks.hpp"
#include "physchem/thermo.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "output/tqrout.hpp"
#include "output/tqrout_text.hpp"

namespace tavrun::outtab {

using outtext::adjustl;
using outtext::name8;
using outtext::rjust;
using outtext::rtrim;

namespace {
// Element fractions of the two nozzles closer than this are the same: no mixture fraction.
constexpr double kSameFraction = 1.0e-12;
}  // namespace

// Forms z = A^T w as a transposed matrix-vector product over xe, stored by columns with nspec as
// its leading dimension. When either count is not positive it returns early and leaves z as it
// was.
void element_fractions(int nspec, int nelem, const double* w, double* z) {
  if (nelem <= 0 || nspec <= 0) return;
  const double one = 1.0, zero = 0.0;
  const int inc = 1;
  // With a beta of zero the product overwrites z without reading it, so z needs no clearing first.
  // The trailing 1 is the length of the "T" argument.
  dgemv_("T", &nspec, &nelem, &one, pub::bxmol.xe.data(), &nspec, w, &inc, &zero, z, &inc, 1);
}

// Members are set in the order the struct declares them, so w must stay declared ahead of x, hi
// and cpi, which take their size from it.
Point::Point(int ns, int ne)
    : nspec(ns),
      nelem(ne),
      w(static_cast<std::size_t>(ns)),
      x(w.size()),
      z(static_cast<std::size_t>(ne > 0 ? ne : 0)),
      hi(w.size()),
      cpi(w.size()) {}

// v holds the npdeg global variables first and the species mass fractions after them. The Locs
// positions count from 1, hence the - 1 on each index.
void Point::compute(const double* v) {
  const auto& rs = pub::brspec;
  const double* thcoef = rs.rspec.data() + (rs.itherm - 1);
  const double* thtemp = rs.rspec.data() + (rs.itemp - 1);
  const double* xmol = pub::bxmol.xmol.data();
  const int npdeg = locs(Locs::kNpdeg);
  for (int i = 0; i < nspec; ++i) w[static_cast<std::size_t>(i)] = v[npdeg + i];
  p = v[locs(Locs::kP) - 1];
  double cp = 0.0;
  const FlowPlan& flow = run_plan().flow;
  // The kT slot holds T or h depending on the flow. Given T, h is the sum of w times hi; given h,
  // calt has to find T.
  if (!flow.enthalpy) {
    t = v[locs(Locs::kT) - 1];
    int nout = 0;
    pub::calhcp(nspec, w.data(), t, thcoef, thtemp, cpi.data(), cp, hi.data(), nout);
    h = 0.0;
    for (int i = 0; i < nspec; ++i) h += w[static_cast<std::size_t>(i)] * hi[static_cast<std::size_t>(i)];
  } else {
    h = v[locs(Locs::kT) - 1];
    int ierr = 0;
    pub::calt(nspec, h, w.data(), thcoef, thtemp, hi.data(), cpi.data(), cp, t, 6, ierr);
    // The NaN carries on into rho and theta below, so a failed point shows in its row instead of
    // passing as a plausible number.
    if (ierr != 0) t = std::numeric_limits<double>::quiet_NaN();
  }
  // xm has to be known before the density and the mole fractions that use it.
  pub::calxmo(nspec, w.data(), xmol, xm);
  rho = p * xm / (pub::rgas * t);
  // Dividing by the sum s makes the x add up to 1 whatever the w add up to: w/M of 1 and 3 give
  // 0.25 and 0.75. The other branch scales with xm instead.
  if (flow.free_flame()) {
    double s = 0.0;
    for (int i = 0; i < nspec; ++i) s += w[static_cast<std::size_t>(i)] / xmol[i];
    for (int i = 0; i < nspec; ++i) x[static_cast<std::size_t>(i)] = w[static_cast<std::size_t>(i)] / xmol[i] / s;
  } else {
    for (int i = 0; i < nspec; ++i) x[static_cast<std::size_t>(i)] = w[static_cast<std::size_t>(i)] * xm / xmol[i];
  }
  element_fractions(nspec, nelem, w.data(), z.data());
  theta = !flow.enthalpy ? h : t;
}

int result_cells(int nspec, int nelem, bool counterflow) {
  // Counted again only when the counts change (every output asks).
  static std::array<int, 4> key{-1, -1, -1, -1};
  static int cells = 0;
  // npdeg belongs to the key because each global variable has a column of its own.
  const std::array<int, 4> now{nspec, nelem, counterflow ? 1 : 0, locs(Locs::kNpdeg)};
  if (now != key) {
    cells = static_cast<int>(result_columns(nspec, nelem, counterflow).size());
    key = now;
  }
  return cells;
}

void wide_table_line(int nspec, int nelem, bool counterflow) {
  const int cells = result_cells(nspec, nelem, counterflow);
  // 168 cells take 2856 characters and fit in 2860; 169 take 2873 and are announced.
  if (cells <= kMaxCells) return;
  recio::write(units::kListing, "(1X,'RESULT TABLE fort.87: RECORDS OF',I6,' CHARACTERS,',I4,' COLUMNS OF',I3,' CHARACTERS')",
               record_length(cells), cells, kCell);
}

// There are 4 + npdeg + 2 nspec + nelem cells, and nelem more in a counterflow: npdeg 5, nspec 9
// and nelem 3 give 33 there.
std::vector<std::string> result_columns(int nspec, int nelem, bool counterflow) {
  const int npdeg = locs(Locs::kNpdeg);
  std::vector<std::string> cells;
  cells.emplace_back("  Time (s)  ");
  for (int i = 1; i <= npdeg; ++i) cells.push_back(adjustl(name8(bpsym(i))));
  cells.emplace_back(" rho (kg/m3)");
  cells.emplace_back(" H (J/kg)   ");
  cells.emplace_back(" M (kg/mol) ");
  for (int i = 1; i <= nspec; ++i) cells.push_back("w_" + adjustl(name8(pub::bnsymb(i))));
  for (int i = 1; i <= nspec; ++i) cells.push_back("x_" + adjustl(name8(pub::bnsymb(i))));
  for (int e = 1; e <= nelem; ++e) cells.push_back("z_" + adjustl(name8(pub::bnsymb(pub::Bnsymb::kElements - 1 + e))));
  if (counterflow)
    for (int e = 1; e <= nelem; ++e)
      cells.push_back("xi_" + adjustl(name8(pub::bnsymb(pub::Bnsymb::kElements - 1 + e))));
  return cells;
}

void result_row(double t, const double* v, const Point& pt, const std::vector<int>& column_of, bool counterflow,
                const std::vector<double>& z1, const std::vector<double>& zn, recio::OutList& row) {
  row.clear();
  row.add(t);
  // A missing variable still gets a value, so the columns after it stay under their headings.
  for (int pos : column_of) row.add(pos != 0 ? v[pos - 1] : 0.0);
  row.add(pt.rho).add(pt.h).add(pt.xm).add(pt.w).add(pt.x).add(pt.z);
  if (counterflow) {
    // An element whose fraction is the same at both nozzles (one that neither stream carries)
    // has no mixture fraction: 0 there.
    for (std::size_t e = 0; e < z1.size(); ++e) {
      // The result is 1 at the first point's composition and 0 at the last's: z1 0.2, zn 0 and z
      // 0.05 give 0.25.
      const double span = z1[e] - zn[e];
      row.add(std::fabs(span) > kSameFraction ? (pt.z[e] - zn[e]) / span : 0.0);
    }
  }
}

// Each cell takes 1 + 1 + 12 + 2 + 1 = 17 characters, which must stay equal to kCell.
std::string result_heading_text(int nspec, int nelem, bool counterflow) {
  // Each cell is one write of its own that does not end the record.
  std::string rec;
  for (const std::string& c : result_columns(nspec, nelem, counterflow))
    rec += recio::fmt("(' ',1X,A12,2X,' ')", rjust(c, 12));
  return rec;
}

void result_heading(int nspec, int nelem, bool counterflow) {
  const std::string heading = result_heading_text(nspec, nelem, counterflow);
  // The division is exact because every heading cell is kCell wide.
  tavrun::output_state().cells = heading.size() / static_cast<std::size_t>(kCell);
  recio::write_record(units::kResultTable, heading);
}

void profile_heading(int nspec, int nelem, bool flat) {
  std::vector<std::string> cells = {"TIME", "NGRID", "r", "p"};
  // This cell shifts all later columns by one, so rows under the heading need the same choice of
  // flat.
  if (flat) cells.emplace_back("rho*v");
  cells.emplace_back("T");
  cells.emplace_back("psi");
  for (int e = 1; e <= nelem; ++e) cells.push_back(rtrim(name8(pub::bnsymb(pub::Bnsymb::kElements - 1 + e))));
  cells.emplace_back("h");
  cells.emplace_back("rho");
  for (int i = 1; i <= nspec; ++i) cells.push_back("w_" + rtrim(name8(pub::bnsymb(i))));
  for (int i = 1; i <= nspec; ++i) cells.push_back("x_" + rtrim(name8(pub::bnsymb(i))));
  // One write per cell; the last one ends the record.
  std::string rec;
  for (const std::string& c : cells) rec += recio::fmt("(2X,A8,3X)", rjust(c, 8));
  recio::write_record(units::kProfileTable, rec);
}

}  // namespace tavrun::outtab

// Manifold table of reduced chemistry: reader, header check and projection of full states.
#include "reduced/inpdat.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "blocks/blocks_layout.hpp"
#include "blocks/blocks_manifold.hpp"
#include "reduced/intpol.hpp"
#include "linalg/linpac.hpp"
#include "physchem/blocks.hpp"
#include "physchem/runfile.hpp"
#include "physchem/transport.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "blocks/tqrend.hpp"

namespace tavrun {

namespace {

constexpr int kUnit = units::kManifold;
constexpr const char* kInts = "(10I8)";
// Six values fill a record, and check_reals counts records by that number, so the two must change
// together.
constexpr const char* kReals = "(6(1PE20.13))";
constexpr const char* kStars = "*************************************";
// Transport model of every table: equal diffusivities, unity Lewis number.
constexpr int kTableModel = pub::transport_model::kUnityLewis;

// Ends the run for a fault of the table (status 3), naming the block and the record (by
// default the one read last).
[[noreturn]] void table_error(const char* block, const std::string& what, long record = -1) {
  if (record < 0) record = recio::record_number(kUnit);
  recio::write_list(units::kListing, " MANIFOLD TABLE " + recio::unit_file(kUnit) + ", BLOCK " + std::string(block) +
                                         ", RECORD " + std::to_string(record) + ": " + what);
  refuse_run();
}

// Largest magnitude of a table value without a physical range of its own (coordinates, source
// terms, projections, sensitivities): a source of 1E+20 lattice units per second crosses the
// table in less than any step resolves.
constexpr double kMaxValue = 1.0e20;
// Largest magnitude of a specific enthalpy (J/kg) and of a mass fraction of the state.
constexpr double kMaxEnthalpy = 1.0e9;
// check_rows divides this by the species' entry in xmol, because the state holds mass fractions
// divided by xmol. With xmol = 0.002 the bound of a stored value is 1.01 / 0.002 = 505.
constexpr double kMaxMassFraction = 1.01;

// The reals of a block just read in one statement, count values from `first` on: every value
// finite and of magnitude at most limit(n) (n from 0); a fault names the record of the value
// (six values to a record, the block's last record read last) and what(n).
template <class Limit, class What>
void check_reals(const char* block, std::span<const double> v, Limit limit, What what) {
  // The unit must still stand on the block's last record, so the check has to follow its read
  // statement directly, before another read or a find moves the unit.
  const long last = recio::record_number(kUnit);
  // The record count is rounded up. With 14 values and last = 20, (14 + 5) / 6 = 3 records give
  // first = 18, and value n = 13 lies in record 18 + 13 / 6 = 20. An empty span skips the loop.
  const long first = last - static_cast<long>((v.size() + 5) / 6) + 1;
  for (std::size_t n = 0; n < v.size(); ++n) {
    const double x = v[n];
    const long record = first + static_cast<long>(n / 6);
    // This test has to stand apart from the range test below, because a NaN compares false with
    // the limit and would pass there.
    if (!std::isfinite(x))
      table_error(block, what(n) + " =" + recio::fmt("(1PE11.4)", x) + " IS NOT A FINITE NUMBER", record);
    const double lim = limit(n);
    if (std::fabs(x) > lim)
      table_error(block, what(n) + " =" + recio::fmt("(1PE11.4,' BEYOND +-',1PE9.2)", x, lim), record);
  }
}

// Shorthand for blocks whose values share the one bound kMaxValue; a fault is reported with the
// value's number in the block, counted from 1.
void check_reals(const char* block, std::span<const double> v, const char* what) {
  check_reals(
      block, v, [](std::size_t) { return kMaxValue; },
      [what](std::size_t n) { return std::string(what) + " " + std::to_string(n + 1); });
}

// The rows of the table (nprop values per vertex, layout in docs/manifold-table.md): every value
// finite; the state's enthalpy, pressure and mass fractions within their ranges, every other
// value within kMaxValue.
void check_rows(std::span<const double> all, int nprop, int nd, int nspec) {
  // The state consists of the enthalpy, the pressure and one value per species, in that order.
  const int nfs = nspec + 2;
  auto kind = [&](std::size_t n) { return static_cast<int>(n % static_cast<std::size_t>(nprop)); };
  auto limit = [&](std::size_t n) {
    // Negative for the nd coordinates that precede the state and nfs or more for what follows it;
    // both fall through to kMaxValue.
    const int i = kind(n) - nd;  // place in the state psi
    if (i == 0) return kMaxEnthalpy;
    if (i == 1) return pub::kMaxPressure;
    if (i >= 2 && i < nfs) {
      // A species whose xmol is zero or negative gives no usable quotient, so its value is held to
      // the general bound instead of dividing by zero.
      const double m = pub::bxmol.xmol[static_cast<std::size_t>(i - 2)];
      return m > 0.0 ? kMaxMassFraction / m : kMaxValue;
    }
    return kMaxValue;
  };
  auto what = [&](std::size_t n) {
    const int i = kind(n);
    const std::string vertex = "VERTEX " + std::to_string(n / static_cast<std::size_t>(nprop) + 1);
    static const char* const parts[] = {"COORDINATE", "STATE", "SOURCE TERM", "SCALAR", "PROJECTION", "SENSITIVITY"};
    // Cumulative ends of the six parts of a row, counted from 0. With nd = 2 and nspec = 3, nfs is
    // 5 and the first ends are 2, 7 and 9. Position i = 8 passes 2 and 7, stops before 9 with
    // start = 7, and is reported as SOURCE TERM 2. The order must match the row layout that finval
    // and check_rows index.
    const int ends[] = {nd, nd + nfs, 2 * nd + nfs, 2 * nd + nfs + kRowScalars, 2 * nd + nfs + kRowScalars + nd * nfs,
                        nprop};
    // The search stops at part 5, so the sensitivities take whatever remains of the row up to
    // nprop.
    int part = 0, start = 0;
    while (part < 5 && i >= ends[part]) start = ends[part++];
    return vertex + ", " + parts[part] + " " + std::to_string(i - start + 1);
  };
  check_reals(">TAB", all, limit, what);
}

// Positions the table after the first record that begins with the marker.
void find(const char* marker) {
  // Each search starts at the top of the table, so the blocks may stand in any order and one can
  // be found a second time. The unit is left just behind the marker record, where the block's
  // first read must begin.
  recio::rewind(kUnit);
  std::string rec;
  while (recio::read_record(kUnit, rec) == recio::kOk) {
    // The first four characters of the record are compared with the whole marker, so a marker must
    // be exactly four characters long to match. Records shorter than that are compared as they are
    // and do not match.
    if (rec.compare(0, 4, marker) == 0) return;
  }
  recio::write(units::kListing, "(' Error or end of file during input in - INPDAT - ')");
  recio::write_list(units::kListing, " MANIFOLD TABLE " + recio::unit_file(kUnit) + ": BLOCK " + std::string(marker) +
                                         " NOT FOUND");
  refuse_run();
}

// One read statement of n values of the block; an empty array skips its record.
template <class T>
void read_array(const char* block, const char* format, std::span<T> v) {
  // An array without values still owns a record in the file. Reading it away keeps the next read
  // aligned: with NPHY = 0 the reads of phyval and iphy each pass over one record.
  int st = recio::kOk;
  if (v.empty()) {
    std::string rec;
    st = recio::read_record(kUnit, rec);
  } else {
    st = recio::read_stat(kUnit, format, v);
  }
  // An end of file and a bad number are told apart for the message; either one ends the run, so
  // callers can use the array without testing a status.
  if (st == recio::kEnd) table_error(block, "END OF FILE INSIDE THE BLOCK");
  if (st != recio::kOk) table_error(block, "MALFORMED NUMBER");
}

// Fails unless lo <= n <= hi, naming the item.
void check_count(const char* block, const char* item, int n, int lo, int hi) {
  // Both bounds are inclusive.
  if (n < lo || n > hi) {
    table_error(block, std::string(item) + " = " + std::to_string(n) + " NOT IN " + std::to_string(lo) + ".." +
                           std::to_string(hi));
  }
}

// The model number is itself the index into texts, hence the range test before the access; a model
// outside the range prints no line.
void model_line(const char* const* texts, int model) {
  namespace m = pub::transport_model;
  if (model >= m::kLightSoret && model <= m::kUnityLewis) recio::write_list(units::kListing, texts[model]);
}

}  // namespace

// Tests upper limits only, and the first one exceeded ends the run. Zero and negative counts pass
// here, which is why inpdat calls check_count on the same numbers afterwards.
void chksto(int nprop, int nvert, int ncell, int ndim, int model_table, int model_run) {
  auto limit = [](const char* name, int n, const char* cap, int m) {
    if (n > m) {
      recio::write_list(units::kListing, name, n, cap, m);
      refuse_run();
    }
  };
  limit("nprop = ", nprop, " > mnprop = ", MNPROP);
  limit("nvert = ", nvert, " > mnvert = ", MNVERT);
  limit("ncell = ", ncell, " > mncell = ", MNCELL);
  limit("ndim = ", ndim, " > mndim = ", MNDIM);
  static const char* const run[] = {
      "TAVLEN - comp. transp. model, therm.                                diff. for all M>15",
      "TAVLEN - comp. transp. model, therm.                                diff. for all M",
      "TAVLEN - no therm. diff", "TAVLEN - eq. diff, lewis ne 1", "TAVLEN - eq. diff, lewis = 1"};
  static const char* const table[] = {
      "ILDM - comp. transp. model, therm. diff.                          for all M>15",
      "ILDM - comp. transp. model, therm. diff.                          for all M", "ILDM - no therm. diff",
      "ILDM - eq. diff, lewis ne 1", "ILDM - eq. diff, lewis = 1"};
  // Both models are listed before they are compared, so the listing shows which two disagree when
  // the run ends below.
  model_line(run, model_run);
  model_line(table, model_table);
  if (model_table != model_run) {
    recio::write_list(units::kListing,
                      "Transport model used in TAVLEN and in ILDM table do               not match - look for "
                      "option FUSO! - INPDAT/CHSTO - ");
    refuse_run();
  }
}

// The header of >TAB is read twice. The first pass supplies the sizes against which storage and
// run are checked; the searches for the other blocks then move the unit away, and the second pass
// returns to the header so that the integer arrays and rows can be read straight after it. No
// array is filled from the file before the counts that size it are checked.
void inpdat(int& ndim) {
  Newta2& t = newta2;
  const int nspec_run = newta1(Newta1::kNspec);
  const int nrowc_run = bnele + 4;

  // 1. Presets.
  t.allocate();
  t.nphy = 0;
  // These presets of nphy and ntab are more than a clean start: for ithe = 2 the >PHY block is not
  // read, and the row buffer below is still sized with ntab.
  t.ntab = 1;
  t.axbnd.fill(0.0);
  t.naxis.fill(0);
  t.iphy = 0;
  bprv.w.fill(0.0);
  bprvp.w.fill(0.0);

  // 2-3. Header of the first pass and its checks.
  std::vector<int> head(9);
  find(">TAB");
  read_array(">TAB", kInts, std::span<int>(head));
  // Word 6 of the header is not used. Word 1 is the cell count that is finally stored, and word 7
  // goes to kNcons in the second pass.
  const int ncell = head[0], nvert = head[2], nd = head[3], nprop = head[4], nspec = head[5], nrowc = head[8];
  // The table's model is the constant kTableModel, not something read from the file, so a run set
  // to another transport model ends here.
  chksto(nprop, nvert, ncell, nd, kTableModel, binfo(Binfo::kTransport));
  // The lower bounds matter as much as the upper ones: these counts are multiplied and converted
  // to unsigned sizes below, and a negative one would turn into a huge span. At least one vertex
  // is needed for the coordinate range in step 9 and the search in finval.
  check_count(">TAB", "NCELL", ncell, 0, MNCELL);
  check_count(">TAB", "NCELLR", head[1], 0, MNCELL);
  check_count(">TAB", "NVERT", nvert, 1, MNVERT);
  check_count(">TAB", "NDIM", nd, 1, MNDIM);
  // The state length and the row offsets follow from nspec, so a table for another species count
  // would be read with shifted columns.
  if (nspec != nspec_run) {
    table_error(">TAB", "NSPEC = " + std::to_string(nspec) + " DIFFERS FROM THE RUN'S " + std::to_string(nspec_run));
  }
  if (nrowc != nrowc_run) {
    table_error(">TAB", "NROWC = " + std::to_string(nrowc) + " DIFFERS FROM THE RUN'S ELEMENTS + 4 = " +
                            std::to_string(nrowc_run));
  }
  const int nfs = nspec + 2;
  // Smallest row that holds all parts named in check_rows, with nd * (nspec + 1) values for the
  // sensitivities. For nd = 2 and nspec = 3 this is 6 + 5 + kRowScalars + 10 + 6 = 27 +
  // kRowScalars. A longer row is accepted up to MNPROP.
  const int need = 3 * nd + nfs + kRowScalars + nd * nfs + nd * nspec;
  check_count(">TAB", "NPROP", nprop, need, MNPROP);
  // Must precede the reads of >CMA and >PRV and the filling of bcvm, which write these products of
  // counts into fixed storage without a further test.
  if (nfs * nrowc > kLcmat || nd * nfs > kLcvm || nd * nspec > kLprv) {
    table_error(">TAB", "THE PARAMETRISATION OF " + std::to_string(nspec) + " SPECIES DOES NOT FIT THE STORAGE");
  }
  recio::write_list(units::kListing, "1uuuu", kUnit);

  // 5. Mixing digit and coordinate kind.
  int mix = 0, ithe = 0;
  find(">MIX");
  read_array(">MIX", "(1(I1))", std::span<int>(&mix, 1));
  find(">THE");
  read_array(">THE", "(1(I1))", std::span<int>(&ithe, 1));
  recio::rewind(kUnit);
  recio::write_list(units::kListing, "uuuuu", ithe);

  // 6. Axes, physical values and the species projections of FIX tables.
  if (ithe != 2) {
    find(">TAX");
    for (int d = 1; d <= nd; ++d) {
      double lo = 0.0, hi = 0.0;
      int n = 0;
      // One record per axis. The format has room for a second integer, but three items are read
      // and that field is left alone.
      const int st = recio::read_stat(kUnit, "(2(G13.2),2(I8))", lo, hi, n);
      if (st != recio::kOk) {
        recio::write(units::kListing, "(' Error or end of file during input in - INPDAT - ')");
        table_error(">TAX", st == recio::kEnd ? "END OF FILE INSIDE THE BLOCK" : "MALFORMED NUMBER");
      }
      // Two values make a single record, so a fault reported by check_reals names the record of
      // this axis.
      const double ends[] = {lo, hi};
      check_reals(">TAX", ends, "BOUND OF AXIS");
      t.bound(d, 1) = lo;
      t.bound(d, 2) = hi;
      t.naxis[static_cast<std::size_t>(d - 1)] = n;
    }
    find(">PHY");
    std::vector<int> counts(2);
    read_array(">PHY", kInts, std::span<int>(counts));
    if (counts[0] > MNTAB) {
      recio::write_list(units::kListing, " NTAB > MNTAB  ");
      refuse_run();
    }
    check_count(">PHY", "NTAB", counts[0], 1, MNTAB);
    check_count(">PHY", "NPHY", counts[1], 0, 1);
    // ntab and nphy are stored after their checks because the spans below are sized from them.
    // With nphy limited to 1, the product is at most MNTAB; with nphy = 0 the spans are empty and
    // read_array passes over their records.
    t.ntab = counts[0];
    t.nphy = counts[1];
    read_array(">PHY", kReals, std::span<double>(&t.phyval, static_cast<std::size_t>(t.ntab * t.nphy)));
    check_reals(">PHY", std::span<const double>(&t.phyval, static_cast<std::size_t>(t.ntab * t.nphy)), "VALUE");
    read_array(">PHY", kInts, std::span<int>(&t.iphy, static_cast<std::size_t>(t.nphy)));
    if ((nspec + 4) * t.nphy > kLprvp) table_error(">PR2", "TOO MANY VALUES FOR THE STORAGE");
    find(">PR2");
    const std::span<double> pr2(bprvp.w.data(), static_cast<std::size_t>((nspec + 4) * t.nphy));
    read_array(">PR2", kReals, pr2);
    check_reals(">PR2", pr2, "VALUE");
    find(">PRV");
    const std::span<double> prv(bprv.w.data(), static_cast<std::size_t>(nd * nspec));
    read_array(">PRV", kReals, prv);
    check_reals(">PRV", prv, "VALUE");
  }

  // 7. Parametrisation matrix.
  find(">CMA");
  const std::span<double> cma(bcmat.w.data(), static_cast<std::size_t>(nfs * nrowc));
  read_array(">CMA", kReals, cma);
  check_reals(">CMA", cma, "VALUE");

  // 8. Second pass of the table block.
  find(">TAB");
  read_array(">TAB", kInts, std::span<int>(head));
  const int ncellr = head[1];
  if (ncellr > MNCELL) {
    recio::write_list(units::kListing, "ncell = ", ncellr, " > mncell = ", MNCELL);
    refuse_run();
  }
  // The limits tested in the first pass cover this header only while its counts are the same, and
  // buffers and loops below use the first-pass values.
  if (head[2] != nvert || head[3] != nd || head[4] != nprop || head[5] != nspec) {
    table_error(">TAB", "THE HEADER DIFFERS FROM THE FIRST READ");
  }
  newta1(Newta1::kNprop) = nprop;
  newta1(Newta1::kNcell) = ncellr;
  newta1(Newta1::kNvert) = nvert;
  newta1(Newta1::kNcons) = head[7];
  newta1(Newta1::kNspec) = nspec;
  newta1(Newta1::kIthe) = ithe;
  t.ndim = nd;
  // A cell has 2^nd corners: 2, 4 or 8 for one, two or three axes. Eight is also the fixed stride
  // of icellv.
  const int corners = 1 << nd;
  // One scratch buffer serves the three packed integer arrays in turn, so it takes the largest of
  // their sizes.
  std::vector<int> buf(static_cast<std::size_t>(std::max({ncellr * nd, ncellr * corners, nvert * nd, nvert})));
  // Spreads the packed file values over the fixed stride of the stored arrays. For corners with nd
  // = 2, per is 4 and stride 8, so cell e = 1 moves from buf[4..7] to to[8..11]. Entries between
  // per and stride are not written.
  auto scatter = [&](int count, int per, int stride, std::vector<int>& to) {
    for (int e = 0; e < count; ++e)
      for (int j = 0; j < per; ++j)
        to[static_cast<std::size_t>(e * stride + j)] = buf[static_cast<std::size_t>(e * per + j)];
  };
  // From here the reads follow the file's own sequence: cell coordinates, cell corners, vertex
  // coordinates, flags, rows. Each statement starts on a new record, so neither the order nor the
  // division into statements can change.
  read_array(">TAB", kInts, std::span<int>(buf.data(), static_cast<std::size_t>(ncellr * nd)));
  scatter(ncellr, nd, MNDIM, t.icellc);
  read_array(">TAB", kInts, std::span<int>(buf.data(), static_cast<std::size_t>(ncellr * corners)));
  scatter(ncellr, corners, 8, t.icellv);
  read_array(">TAB", kInts, std::span<int>(buf.data(), static_cast<std::size_t>(nvert * nd)));
  scatter(nvert, nd, MNDIM, t.ivertc);
  // Taken now because the reads of flags and rows move the record number on, while step 9 still
  // has to name this place in its messages.
  const long vertex_record = recio::record_number(kUnit);  // the last record of the lattice coordinates
  read_array(">TAB", kInts, std::span<int>(t.ivflag.data(), static_cast<std::size_t>(nvert)));
  {
    // The rows run on from one to the next: one read statement for all of them.
    std::vector<double> all(static_cast<std::size_t>(nvert) * static_cast<std::size_t>(t.ntab * nprop));
    // Rows do not start on record borders. With nprop = 10, the second row begins at the fifth
    // value of the second record, so a separate read per row would skip values.
    read_array(">TAB", kReals, std::span<double>(all));
    check_rows(all, nprop, nd, nspec);
    for (int v = 1; v <= nvert; ++v)
      std::copy_n(all.data() + static_cast<std::ptrdiff_t>(v - 1) * nprop, nprop, t.row(v));
  }

  // 9. Index grid.
  if (ithe != 1) {
    for (int d = 1; d <= MNDIM; ++d) {
      // The start values are replaced by the first vertex, which exists because NVERT is at least
      // 1. Axes beyond nd are set to zero and pass the test.
      int largest = -INT_MAX, smallest = INT_MAX;
      if (d > nd) largest = smallest = 0;
      for (int v = 1; v <= nvert && d <= nd; ++v) {
        largest = std::max(largest, t.vc(d, v));
        smallest = std::min(smallest, t.vc(d, v));
      }
      // Widened before taking the magnitude, since the smallest int has no positive counterpart in
      // int. The test has to precede the filling of the grid, whose subscripts are these
      // coordinates.
      if (std::abs(static_cast<long long>(largest)) > MNCORD || std::abs(static_cast<long long>(smallest)) > MNCORD) {
        table_error(">TAB", recio::fmt("('LATTICE COORDINATES',I12,' ..',I12,' OF AXIS',I2,' BEYOND +-',I3)", smallest,
                                       largest, d, MNCORD),
                    vertex_record);
      }
    }
    // Zero marks an empty lattice point, which works because vertices are numbered from 1.
    std::fill(t.igrid.begin(), t.igrid.end(), 0);
    // Every lattice point holds one vertex at most.
    for (int v = 1; v <= nvert; ++v) {
      // Axes the table does not have keep index 0, so a two-dimensional table lies in the plane
      // with third index 0.
      int c[MNDIM] = {0, 0, 0};
      for (int d = 1; d <= nd; ++d) c[d - 1] = t.vc(d, v);
      // A reference into the grid: the assignment of v below stores the vertex there, and a
      // nonzero value found first is the earlier vertex at the same point.
      int& at = t.grid(c[0], c[1], c[2]);
      if (at != 0)
        table_error(">TAB", recio::fmt("('VERTICES',I6,' AND',I6,' HAVE THE SAME LATTICE COORDINATES')", at, v),
                    vertex_record);
      at = v;
    }
  }

  // 10. Number of reduced coordinates.
  ndim = nd;
  bnsr(1) = nd;

  // 11. Summary and the RPV rows of the parametrisation.
  recio::write_list(units::kListing, kStars);
  recio::write_list(units::kListing, "   REDUCED CHEMISTRY ");
  recio::write_list(units::kListing);
  if (ithe == 1) recio::write_list(units::kListing, "FIX coordinates");
  if (ithe == 2) recio::write_list(units::kListing, "GEN coordinates");
  recio::write_list(units::kListing);
  recio::write_list(units::kListing, "number of chem. RPVs =", nd);
  recio::write_list(units::kListing, "transport model = FUSO", kTableModel);
  std::vector<double> rpv(static_cast<std::size_t>(nfs));
  for (int l = 1; l <= nd; ++l) {
    for (int j = 1; j <= nfs; ++j) {
      // Takes the last nd entries of column j of the parametrisation, which is stored column by
      // column with nrowc entries each. With nrowc = 7, nd = 2 and j = 2, column 2 occupies words
      // 8 to 14, and l = 1 and 2 pick words 13 and 14.
      const double c = bcmat((j - 1) * nrowc + nrowc - nd + l);
      // Stored with l running fastest, as an nd x nfs matrix; this is the layout finval expects of
      // its cvm argument.
      bcvm((j - 1) * nd + l) = c;
      rpv[static_cast<std::size_t>(j - 1)] = c;
    }
    recio::write_list(units::kListing, std::span<const double>(rpv));
  }
  recio::write_list(units::kListing);
  recio::write_list(units::kListing, kStars);
}

// Each point is projected with cvm, matched to the nearest projected vertex and moved from there
// by a single linear step without iteration. The table must have been read by inpdat first, since
// vertices and rows come from newta1 and newta2. Each column of r needs room for npdeg + ndim
// values.
void finval(int ldy, int npts, int nspec, int nfs, const double* y, int ndim, int ldr, double* r, const double* cvm,
            int& ierr) {
  Newta2& t = newta2;
  const int nvert = newta1(Newta1::kNvert);
  const int nprop = newta1(Newta1::kNprop);
  // Positions within a grid-point vector, counted from 1, hence the subtractions of 1 below.
  const int npdeg = locs(Locs::kNpdeg), kt = locs(Locs::kT), kp = locs(Locs::kP), ks = locs(Locs::kSpecies);
  const auto n = static_cast<std::size_t>(ndim);
  // Multiplies a state of nfs values by cvm, stored column by column: entry (l, j) is cvm[j * ndim
  // + l].
  auto cvm_times = [&](const double* v, double* out) {
    for (int l = 0; l < ndim; ++l) {
      double s = 0.0;
      for (int j = 0; j < nfs; ++j) s += cvm[j * ndim + l] * v[j];
      out[l] = s;
    }
  };
  ierr = 0;
  // 1. Projected values of every vertex.
  std::vector<double> pv(n * static_cast<std::size_t>(std::max(nvert, 0)));
  // Computed once for all points, as the search below visits every vertex for each of them. The
  // offset ndim skips the coordinates at the head of a row and points at its state.
  for (int v = 1; v <= nvert; ++v) cvm_times(t.row(v) + ndim, pv.data() + (v - 1) * ndim);

  std::vector<double> psi(static_cast<std::size_t>(nfs)), xs(n), xg(n), delta(n), p0(static_cast<std::size_t>(nprop)),
      grad(static_cast<std::size_t>(nprop) * n), a(n * n), work(n), pp(static_cast<std::size_t>(nprop));
  std::vector<int> irnd(n), nei(2 * n), ipvt(n);
  for (int l = 1; l <= npts; ++l) {
    const double* yl = y + static_cast<std::ptrdiff_t>(l - 1) * ldy;
    double* rl = r + static_cast<std::ptrdiff_t>(l - 1) * ldr;
    // 2.1-2.3 Leading variables, state vector, projected values.
    for (int i = 0; i < npdeg; ++i) rl[i] = yl[i];
    // The order of psi must equal that of the state in the table rows, because the same cvm is
    // applied to both and the results are compared.
    psi[0] = yl[kt - 1];
    // A zero position means that pressure is not among the grid variables; the value from init1
    // then serves for each point.
    psi[1] = kp != 0 ? yl[kp - 1] : init1(Init::kP);
    // Brings the species to the table's form. A value of 0.28 with xmol = 0.028 becomes 10.
    for (int i = 0; i < nspec; ++i) psi[static_cast<std::size_t>(2 + i)] = yl[ks - 1 + i] / pub::bxmol.xmol[static_cast<std::size_t>(i)];
    cvm_times(psi.data(), xs.data());
    recio::write_list(units::kListing, " projected values at L=", l, ":", std::span<const double>(xs));
    // 2.4 Closest vertex, the lowest-numbered on ties.
    int b = 0;
    double best = 0.0;
    for (int v = 1; v <= nvert; ++v) {
      double dist = 0.0;
      for (int k = 0; k < ndim; ++k) {
        // The projected values enter the squared distance unscaled, so a coordinate with a large
        // numerical range dominates the choice of vertex.
        const double e = xs[static_cast<std::size_t>(k)] - pv[static_cast<std::size_t>((v - 1) * ndim + k)];
        dist += e * e;
      }
      if (b == 0 || dist < best) {
        b = v;
        best = dist;
      }
    }
    recio::write_list(units::kListing, " Closest vertex for point ", l, " is:", b, " with values",
                      std::span<const double>(pv.data() + (b - 1) * ndim, n));
    // 2.5 Lattice coordinates of the vertex.
    for (int k = 0; k < ndim; ++k) xg[static_cast<std::size_t>(k)] = t.vc(k + 1, b);
    recio::write_list(units::kListing, " XXS =", std::span<const double>(xg));
    // 2.6-2.10 Base vertex, gradients and the local linear solve.
    int c = 0, istat = 0;
    punfin(ndim, xg.data(), irnd.data(), c, nei.data(), istat, newta1, p0.data(), grad.data());
    // delta is shared by all points. Clearing it here is what leaves a point at its vertex
    // coordinates when it is not located or the matrix is singular; otherwise it would inherit the
    // step of the point before.
    std::fill(delta.begin(), delta.end(), 0.0);
    if (istat == 0) {
      recio::write_list(units::kListing, " According to punsuc IPTOUT =", c);
      for (int dir = 0; dir < 2; ++dir) {
        for (int j = 0; j < ndim; ++j) {
          // Neighbours are stored in pairs per axis, entry 2 * j + dir; a zero entry is passed
          // over as no neighbour.
          const int nb = nei[static_cast<std::size_t>(2 * j + dir)];
          if (nb != 0) {
            std::vector<int> co(n);
            for (int k = 0; k < ndim; ++k) co[static_cast<std::size_t>(k)] = t.vc(k + 1, nb);
            recio::write_list(units::kListing, "NPONEI", nb, " icord", std::span<const int>(co));
          }
        }
      }
      recio::write_list(units::kListing, "POROPI",
                        std::span<const double>(p0.data(), static_cast<std::size_t>(std::min(10, nprop))));
      // A = cvm x dpsi/dtheta, inverted in place.
      for (int j = 0; j < ndim; ++j) cvm_times(grad.data() + static_cast<std::ptrdiff_t>(j) * nprop + ndim, a.data() + j * ndim);
      int info = 0;
      pub::dgeinv(ndim, a.data(), work.data(), ipvt.data(), info);
      if (info == 0) {
        // delta = A^-1 (xs - pv of vertex c), in lattice units. In one dimension, A = 4 and a
        // difference of 2 give 0.5, so a vertex coordinate of 3 becomes 3.5.
        for (int k = 0; k < ndim; ++k) {
          double s = 0.0;
          for (int j = 0; j < ndim; ++j)
            s += a[static_cast<std::size_t>(j * ndim + k)] *
                 (xs[static_cast<std::size_t>(j)] - pv[static_cast<std::size_t>((c - 1) * ndim + j)]);
          delta[static_cast<std::size_t>(k)] = s;
        }
      } else {
        recio::write_list(units::kListing, " SINGULAR PROJECTION AT POINT", l, ": THE VERTEX COORDINATES ARE TAKEN");
        // The loop goes on with the next point. This branch and the one for points not located
        // exclude each other, so a point adds at most one to ierr.
        ++ierr;
      }
      recio::write_list(units::kListing, " DELPV ", std::span<const double>(delta));
      // Linear estimate of the whole property row at the point. It goes to the listing and does
      // not enter r; after a singular matrix it equals p0, because delta is zero.
      for (int i = 0; i < nprop; ++i) {
        double s = p0[static_cast<std::size_t>(i)];
        for (int j = 0; j < ndim; ++j) s += grad[static_cast<std::size_t>(j * nprop + i)] * delta[static_cast<std::size_t>(j)];
        pp[static_cast<std::size_t>(i)] = s;
      }
      recio::write_list(units::kListing, "PROPA",
                        std::span<const double>(pp.data() + ndim, static_cast<std::size_t>(std::min(10, nprop - ndim))));
    } else {
      recio::write_list(units::kListing, " POINT", l, "NOT LOCATED: THE VERTEX COORDINATES ARE TAKEN");
      ++ierr;
    }
    // 2.12-2.13 Reduced coordinates in lattice units.
    for (int k = 0; k < ndim; ++k) rl[npdeg + k] = xg[static_cast<std::size_t>(k)] + delta[static_cast<std::size_t>(k)];
    recio::write_list(units::kListing, "SR", std::span<const double>(rl, static_cast<std::size_t>(ldr)));
  }
}

}  // namespace tavrun

// The checks of what a restart reads back, shared by the writers of the records and their readers.
#include "output/stored_checks.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_layout.hpp"
#include "blocks/tqrend.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "output/tqrout_table.hpp"

namespace tavrun {

namespace {

// Checks a profile block before it is stored or after it is read back, and reports the first fault
// with its text and place. block_fault goes through the parts in file order and keeps a record
// count beside them, so that a fault can be tied to a record. It tests values for being finite,
// then for the range of their kind, and at last the mass fraction sums of each point. An empty
// fault means that nothing was found. row_form tests the text form of a table row, and
// refuse_write ends a run over a fault.
StoredFault at_point(const std::string& name, std::size_t i, double v, const std::string& wrong) {
  return {recio::fmt("(A,' AT POINT',I5,' =',1PE11.4,1X,A)", name, static_cast<int>(i + 1), v, wrong), i};
}

// The records of a block as tqrous writes them: `per` values to a record.
long records(int n, int per) { return (n + per - 1) / per; }

}  // namespace

std::string block_name(const std::string& line) {
  std::string n = line.substr(0, 8);
  // For an all-blank name find_last_not_of gives npos, and npos + 1 is 0, so the whole string is
  // erased and the result is empty.
  n.erase(n.find_last_not_of(' ') + 1);
  n.erase(0, n.find_first_not_of(' '));
  return n;
}

StoredKind gas_kind(int k) {
  const bool enthalpy = binfo(Binfo::kEnergy) >= pub::energy::kEnthalpy;
  // With an enthalpy option the kT variable is not held to the temperature range and falls through
  // to the tests below. Variables that match no test and lie past kNpdeg count as mass fractions.
  if (k == locs(Locs::kT) && !enthalpy) return StoredKind::kTemperature;
  if (k == locs(Locs::kP)) return StoredKind::kPressure;
  if (k == locs(Locs::kD)) return StoredKind::kDensity;
  return k > locs(Locs::kNpdeg) ? StoredKind::kMassFraction : StoredKind::kValue;
}

StoredKind droplet_kind(int k) {
  // The same choice as in gas_kind, with the droplet's own positions from locsp.
  const bool enthalpy = binfo(Binfo::kEnergy) >= pub::energy::kEnthalpy;
  if (k == locsp(Locsp::kT) && !enthalpy) return StoredKind::kTemperature;
  if (k == locsp(Locsp::kP)) return StoredKind::kPressure;
  if (k == locsp(Locsp::kRho)) return StoredKind::kDensity;
  return k > locsp(Locsp::kNpdegp) ? StoredKind::kMassFraction : StoredKind::kValue;
}

StoredFault finite_fault(const std::string& name, std::span<const double> v) {
  for (std::size_t i = 0; i < v.size(); ++i)
    if (!std::isfinite(v[i]))
      return {recio::fmt("(A,' AT POINT',I5,' =',1PE11.4,' IS NOT A FINITE NUMBER')", name, static_cast<int>(i + 1),
                         v[i]),
              i};
  return {};
}

StoredFault grid_fault(const std::string& name, std::span<const double> psi) {
  // Finite values come first, so the comparison below never meets a NaN.
  if (StoredFault f = finite_fault(name, psi)) return f;
  // The grid must rise strictly: 0, 0.5, 0.5 is refused at point 3, since equal neighbours count
  // as a fault.
  for (std::size_t i = 1; i < psi.size(); ++i)
    if (!(psi[i] > psi[i - 1]))
      return {recio::fmt("(A,' AT POINT',I5,' =',1PE11.4,' NOT ABOVE',1PE11.4,' AT THE POINT BEFORE IT')", name,
                         static_cast<int>(i + 1), psi[i], psi[i - 1]),
              i};
  return {};
}

StoredFault range_fault(StoredKind kind, const std::string& name, std::span<const double> v,
                        const pub::TemperatureRange& fits) {
  // Plain values have no range, so finite_fault is the only test they get in block_fault.
  if (kind == StoredKind::kValue) return {};
  for (std::size_t i = 0; i < v.size(); ++i) {
    pub::ValueFault f;
    switch (kind) {
      case StoredKind::kTemperature: f = pub::temperature_fault(name, v[i], fits); break;
      case StoredKind::kPressure: f = pub::pressure_fault(name, v[i]); break;
      case StoredKind::kDensity: f = pub::density_fault(name, v[i]); break;
      case StoredKind::kMassFraction: f = pub::mass_fraction_fault(name, v[i]); break;
      case StoredKind::kValue: break;
    }
    if (f) return at_point(name, i, v[i], f.wrong);
  }
  return {};
}

StoredFault sums_fault(std::span<const double> y, std::size_t start, int nvar, int npts, int first) {
  // A layout without species has first = nvar + 1 and nothing to add up; a sum of 0 must not be
  // tested.
  if (first > nvar) return {};
  for (int i = 1; i <= npts; ++i) {
    double sum = 0.0;
    // With start = 0, nvar = 4 and first = 3, point 2 adds y[6] and y[7].
    for (int k = first; k <= nvar; ++k) sum += y[start + static_cast<std::size_t>((i - 1) * nvar + k - 1)];
    if (const pub::ValueFault f = pub::mass_fraction_sum_fault("SUM OF THE MASS FRACTIONS", sum))
      return at_point(f.what, static_cast<std::size_t>(i - 1), sum, f.wrong);
  }
  return {};
}

BlockFault block_fault(const pub::TemperatureRange& fits, int npde, int ngrid, double t, const double* yg,
                       const double* ypg, const double* ysi, const double* ypsi, const double* yso, const double* ypso,
                       int npdep, int ngridp, int ldp, const double* y, const double* yp) {
  long record = 2;  // the time record
  if (!std::isfinite(t))
    return {{recio::fmt("('TIME =',1PE11.4,' IS NOT A FINITE NUMBER')", t), 0}, record};
  ++record;
  // The variables of a grid of n points (ld values a point), their values and derivatives: the
  // first fault, its record.
  BlockFault found;
  const auto list = [&](const StoredFault& f, long first, int per) {
    // Only the first fault is kept; later calls change nothing. The fault's index counts from 0,
    // so with 3 values to a record index 7 lies 7 / 3 = 2 records after the first.
    if (!f || found.fault) return;
    found = {f, first + static_cast<long>(f.at) / per};
  };
  const auto variables = [&](int nvar, int n, int ld, const double* v, const double* d, const std::string& (*name)(int),
                             StoredKind (*kind)(int), int species) {
    std::vector<double> a(static_cast<std::size_t>(n)), b(a.size());
    long values = 0;
    for (int k = 1; k <= nvar && !found.fault; ++k) {
      for (int i = 0; i < n; ++i) {
        // The stride is ld, not nvar, as the array may hold more values per point than are
        // checked.
        a[static_cast<std::size_t>(i)] = v[static_cast<std::ptrdiff_t>(i) * ld + k - 1];
        b[static_cast<std::size_t>(i)] = d[static_cast<std::ptrdiff_t>(i) * ld + k - 1];
      }
      const std::string nm = block_name(name(k));
      // Here record stands at the name of the variable, with its values right after it. For n = 12
      // they take 3 records and the derivatives the next 3, so the next name is 1 + 2 * 3 = 7
      // records on.
      values = record + 1;
      list(finite_fault(nm, a), values, 5);
      list(finite_fault(nm + " DERIVATIVE", b), values + records(n, 5), 5);
      // The range test follows the finite test, so a NaN is reported as not finite. Derivatives
      // have no range.
      list(range_fault(kind(k), nm, a, fits), values, 5);
      record += 1 + 2 * records(n, 5);
    }
    // sums_fault steps by nvar and needs points packed without gaps, so a wider stride skips it.
    if (nvar != ld) return;
    // After the loop values points at the last variable, so a wrong sum is put at that variable's
    // record for the point.
    list(sums_fault(std::span<const double>(v, static_cast<std::size_t>(nvar) * static_cast<std::size_t>(n)), 0, nvar,
                    n, species),
         values, 5);
  };
  const auto surface = [&](int n, const double* v, const double* d) {
    for (int j = 0; j < n && !found.fault; ++j) {
      const double pair[2] = {v[j], d[j]};
      const std::string nm = block_name(pub::bnsymb(pub::Bnsymb::kSurface + j));
      list(finite_fault(nm + " VALUE, DERIVATIVE", pair), record + 2, 2);
      record += 2;
    }
  };
  // Without droplet variables or droplet points the block has no droplet part and the count does
  // not move.
  if (npdep * ngridp > 0) {
    list(grid_fault("DROPLET GRID",
                    std::span<const double>(meshp.at(Meshp::kPsi + 1), static_cast<std::size_t>(ngridp))),
         record + 2, 3);
    record += 2 + records(ngridp, 3);
    variables(npdep, ngridp, ldp, y, yp, droplet_variable, droplet_kind, locsp(Locsp::kNpdegp) + 1);
  }
  list(grid_fault("GRID", std::span<const double>(mesh.at(Mesh::kPsi), static_cast<std::size_t>(ngrid))), record + 2,
       3);
  record += 2 + records(ngrid, 3);
  if (boundary_kind(binfo, Binfo::kWInner).unknowns) surface(bnreacs(Bnreacs::kNsi), ysi, ypsi);
  variables(npde, ngrid, npde, yg, ypg, gas_variable, gas_kind, locs(Locs::kNpdeg) + 1);
  if (boundary_kind(binfo, Binfo::kWOuter).unknowns) surface(bnreacs(Bnreacs::kNso), yso, ypso);
  return found;
}

bool row_form(std::string_view rec, std::size_t cells) {
  const auto cell = static_cast<std::size_t>(outtab::kCell);
  // The exact length is settled first, so each cell below is full and its fixed positions can be
  // read.
  if (rec.size() != cells * cell) return false;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t at = 0; at < rec.size(); at += cell) {
    const std::string_view f = rec.substr(at, cell);
    if (f[0] != ' ') return false;
    const std::string_view v = f.substr(1);
    // A number has a blank or minus, one digit, a point, eight digits, E, a signed exponent, as in
    // 1.23456789E+02. The exponent digits run to the end of the cell.
    const bool number = (v[0] == ' ' || v[0] == '-') && digit(v[1]) && v[2] == '.' &&
                        std::all_of(v.begin() + 3, v.begin() + 11, digit) && v[11] == 'E' &&
                        (v[12] == '+' || v[12] == '-') && std::all_of(v.begin() + 13, v.end(), digit);
    if (number) continue;
    const std::size_t lead = v.find_first_not_of(' ');
    // A blank cell gives an empty word and is refused. The word must end with the cell, since
    // trailing blanks would stay in it and spoil the match.
    const std::string_view word = lead == std::string_view::npos ? std::string_view() : v.substr(lead);
    if (word != "NaN" && word != "Inf" && word != "-Inf" && word != "Infinity" && word != "-Infinity") return false;
  }
  return true;
}

// Both lines go to the listing before refuse_run, so the reason stands there when the run ends.
void refuse_write(const char* part, const std::string& file, long record, const std::string& what) {
  constexpr int u = units::kListing;
  recio::write(u, "(' ',A,', RECORD',I8,' OF ',A,': ',A)", part, record, file, what);
  recio::write(u, "(' THE RUN ENDS BEFORE IT WRITES THIS RECORD: ITS RESTART WOULD REFUSE IT')");
  refuse_run();
}

}  // namespace tavrun

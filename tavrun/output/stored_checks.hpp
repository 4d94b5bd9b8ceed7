// The checks of what a restart reads back, shared by the writers of the records and their readers:
// a record that the run writes passes the same checks as when its restart reads it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "physchem/runfile.hpp"

namespace tavrun {

// A stored value that a restart refuses: the message and the value's index within its list (none
// when the message is empty).
struct StoredFault {
  std::string what;
  std::size_t at = 0;
  explicit operator bool() const { return !what.empty(); }
};

// What a variable of a profile block is besides a finite number.
enum class StoredKind { kValue, kTemperature, kPressure, kDensity, kMassFraction };

// The variable name of a block's name line (its first 8 characters), without blanks around it.
std::string block_name(const std::string& line);

// The kind of gas variable k and of droplet variable k (from 1) in the run's layout.
StoredKind gas_kind(int k);
StoredKind droplet_kind(int k);

// A grid of a profile block: finite values, each above the one before it.
StoredFault grid_fault(const std::string& name, std::span<const double> psi);
// Every value of a list a finite number.
StoredFault finite_fault(const std::string& name, std::span<const double> v);
// The values of a variable within what the run (ns gas species) can evaluate: the temperatures
// within the fits `fits` (of the gas species), the pressures and densities above 0 (the pressures
// up to the highest a state may have), the mass fractions within 0 .. 1 up to the round-off.
StoredFault range_fault(StoredKind kind, const std::string& name, std::span<const double> v,
                        const pub::TemperatureRange& fits);
// The mass fractions of each of npts points, variables first.. of nvar (from 1) point-major from
// y[start], sum to 1 up to the round-off (the index: the point).
StoredFault sums_fault(std::span<const double> y, std::size_t start, int nvar, int npts, int first);

// A profile block as tqrous writes it: its first fault, in the order its reader checks, and the
// record that holds the value (counted from the block's ">DATA" record, 1).
struct BlockFault {
  StoredFault fault;
  long record = 0;
};
BlockFault block_fault(const pub::TemperatureRange& fits, int npde, int ngrid, double t, const double* yg,
                       const double* ypg, const double* ysi, const double* ypsi, const double* yso, const double* ypso,
                       int npdep, int ngridp, int ldp, const double* y, const double* yp);

// Whether a record of "fort.87" is a row of `cells` values as the run writes them: each a blank and
// a number of the form -d.ddddddddE+ddd (or NaN, Inf, Infinity right-aligned), nothing else.
bool row_form(std::string_view rec, std::size_t cells);

// A record of the run file or of "fort.87" that the run would write and its restart would refuse:
// the message as the restart gives it (the part, the file and the record), then the run ends
// before writing it (status 3).
[[noreturn]] void refuse_write(const char* part, const std::string& file, long record, const std::string& what);

}  // namespace tavrun

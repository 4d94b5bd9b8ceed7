// The run-file reader's checks of the values and indices it has read.
#include "start/tqrinp_checks.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "blocks/blocks.hpp"
#include "blocks/tqrend.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace tavrun::runcheck {

namespace {

constexpr int kList = units::kListing;

std::string where(const std::string& record, long line) {
  return "    RECORD \"" + record + "\"" + (line > 0 ? " (LINE " + std::to_string(line) + ")" : std::string()) + ": ";
}

std::string species(int i) {
  std::string n = pub::bnsymb(i);
  // Cuts the trailing blanks of the name. For a name that is all blanks the search gives npos,
  // npos + 1 wraps to 0 and the whole string is erased, so the message shows empty brackets.
  n.erase(n.find_last_not_of(' ') + 1);
  return "species " + std::to_string(i) + " (" + n + ")";
}

// Stops at the first value that is not finite, since refuse_value does not return. The message
// counts values from 1 within the span passed, so callers choose spans whose position means
// something to the reader.
void finite(const std::string& record, const std::string& what, std::span<const double> v) {
  for (std::size_t k = 0; k < v.size(); ++k)
    if (!std::isfinite(v[k])) refuse_value(record, 0, what + ", value " + std::to_string(k + 1), v[k], "not a finite number");
}

void positive(const std::string& record, const std::string& what, double v) {
  // Written as a negated comparison so that a NaN is refused too; plus infinity passes, so
  // finiteness needs its own check.
  if (!(v > 0.0)) refuse_value(record, 0, what, v, "not above 0");
}

void not_negative(const std::string& record, const std::string& what, double v) {
  // A NaN compares false here and passes, so callers test for finite values first.
  if (v < 0.0) refuse_value(record, 0, what, v, "below 0");
}

// The thermochemistry of species i of a set of n: 7 low and 7 high coefficients from lo (high
// ones 7n later), 3 temperatures from tt.
void thermo(const std::string& record, const std::string& what, const double* lo, int n, const double* tt) {
  finite(record, what + ", low-range coefficients", std::span<const double>(lo, 7));
  // The low ranges of all n species come before the high ranges, so the two sets of one species
  // lie 7n apart. With n = 5, species 2 has its low set at offsets 7 to 13 and its high set at 42
  // to 48.
  finite(record, what + ", high-range coefficients", std::span<const double>(lo + 7 * n, 7));
  finite(record, what + ", temperatures", std::span<const double>(tt, 3));
  for (int m = 0; m < 3; ++m) positive(record, what + ", temperature " + std::to_string(m + 1), tt[m]);
}

}  // namespace

void refuse_input() {
  recio::write(kList,
               "(1H0,'   ERROR IN INPUT OF DATA FROM TAVINP    ',/,"
               "3('++++++      ERROR IN -TQRINP-      ++++++',/))");
  refuse_run(recio::kExitRefused);
}

void refuse_value(const std::string& record, long line, const std::string& what, double v, const std::string& need) {
  // Written before refuse_input, which does not return, so that the cause stands above the framed
  // block.
  recio::write(kList, "(A,A,' =',1PE11.4,1X,A)", where(record, line), what, v, need);
  refuse_input();
}

// Both bounds are inclusive. Callers pass lo = 0 where an entry may be left empty and lo = 1 where
// a number must be given.
void check_index(const std::string& record, long line, const std::string& what, int n, int lo, int hi) {
  if (n >= lo && n <= hi) return;
  recio::write(kList, "(A,A,' =',I11,' OUTSIDE',I7,' ..',I7)", where(record, line), what, n, lo, hi);
  refuse_input();
}

void species_data(int ns, int nele) {
  const auto& x = pub::bxmol;
  for (int i = 1; i <= ns; ++i) {
    const double m = x.xmol[static_cast<std::size_t>(i - 1)];
    if (!std::isfinite(m) || !(m > 0.0)) refuse_value(" XMOL", 0, "Molar mass of " + species(i), m, "not above 0");
  }
  for (int e = 1; e <= nele; ++e) {
    const double m = x.emol[static_cast<std::size_t>(e - 1)];
    if (!std::isfinite(m) || m < 0.0)
      refuse_value(" EMOL", 0, "Molar mass of element " + std::to_string(e), m, "not a finite number above 0");
  }
  for (int e = 1; e <= nele; ++e) {
    for (int i = 1; i <= ns; ++i) {
      // The species index runs fastest: with ns = 10, element 2 in species 3 is at offset 12.
      const double a = x.xe[static_cast<std::size_t>((e - 1) * ns + i - 1)];
      const std::string what = "Element " + std::to_string(e) + " in " + species(i);
      if (!std::isfinite(a)) refuse_value(" XE  ", 0, what, a, "not a finite number");
      not_negative(" XE  ", what, a);
    }
  }
  const auto& rs = pub::brspec;
  const double* r = rs.rspec.data();
  struct Set {
    const char* record;
    int start, per;
  };
  // Each start is a word number from 1 into rspec, and per is the number of values one species
  // owns there. The " D(" block grows with the species count: for ns = 10 it has 40 values per
  // species, so species 3 begins 80 words after the start.
  const Set sets[] = {{" XLAM(", rs.ixlam, 4}, {" XLMO(", rs.ixlmo, 4}, {" ETA (", rs.ieta, 4},
                      {" D(", rs.idif, 4 * ns},  {" EPS/K", rs.iepsk, 1}, {" SIGMA", rs.isigma, 1},
                      {" DI1", rs.idi, 3}};
  for (const Set& s : sets)
    for (int i = 1; i <= ns; ++i)
      finite(s.record, "Fit of " + species(i),
             std::span<const double>(r + s.start - 1 + static_cast<std::ptrdiff_t>(s.per) * (i - 1),
                                     static_cast<std::size_t>(s.per)));
  for (int i = 1; i <= ns; ++i)
    thermo(" HL,HH(", "Thermochemistry of " + species(i), r + rs.itherm - 1 + 7 * (i - 1), ns,
           r + rs.itemp - 1 + 3 * (i - 1));
}

// Reads the coefficients through ihl and ihsw of bsspec, so the surface records must have been
// read before this call. With nsspec = 0 both loops are empty and nothing is checked.
void surface_species(int nsspec) {
  for (int i = 1; i <= nsspec; ++i) {
    const double m = bxmolw(i);
    const std::string what = "Molar mass of surface species " + std::to_string(i);
    if (!std::isfinite(m)) refuse_value(" XMOL", 0, what, m, "not a finite number");
    positive(" XMOL", what, m);
  }
  const double* r = bsspec.rsspec.data();
  for (int i = 1; i <= nsspec; ++i)
    thermo(" HL,HH(", "Thermochemistry of surface species " + std::to_string(i),
           r + bsspec.ihl - 1 + 7 * (i - 1), nsspec, r + bsspec.ihsw - 1 + 3 * (i - 1));
}

pub::TemperatureRange gas_fits(int ns) {
  const auto& rs = pub::brspec;
  return pub::fit_range(rs.rspec.data() + rs.itemp - 1, ns);
}

pub::TemperatureRange gas_states(int ns) {
  const auto& rs = pub::brspec;
  return pub::state_range(rs.rspec.data() + rs.itemp - 1, ns);
}

pub::TemperatureRange gas_and_surface_states(int ns, int nsspec) {
  const pub::TemperatureRange gas = gas_states(ns);
  const pub::TemperatureRange surface = pub::state_range(bsspec.rsspec.data() + bsspec.ihsw - 1, nsspec);
  // Intersects the two ranges, because one wall temperature has to suit both sets of fits: gas 300
  // to 3000 and surface 280 to 2500 would leave 300 to 2500.
  return {std::max(gas.lo, surface.lo), std::min(gas.hi, surface.hi)};
}

void surface_conditions(int ns, int nsspec, bool counterflow) {
  const double tw = initw(Initw::kTw);
  if (const pub::ValueFault f = pub::temperature_fault("Wall temperature", tw, gas_and_surface_states(ns, nsspec)))
    refuse_value("TW", 0, f.what, f.value, f.wrong);
  finite("SITE", "Site density", std::span<const double>(initw.at(Initw::kSite), 1));
  // Without surface species the density only has to be finite, so 0 is accepted then.
  if (nsspec > 0) positive("SITE", "Site density", initw(Initw::kSite));
  finite("EPSW .. CWIR", "Radiation and wall data", std::span<const double>(parrad.at(1), 9));
  if (counterflow)
    finite("CATD, CATB, CATL", "Catalyst geometry",
           std::span<const double>(catgeo.at(Catgeo::kCatd), Catgeo::kCatl - Catgeo::kCatd + 1));
}

void mechanisms(int ns, int nsspec) {
  const auto& n = pub::bnreac;
  const auto& rr = pub::brreac;
  const double* g = rr.rreac.data();
  for (int i = 1; i <= n.nreacg; ++i) {
    const std::string what = "Reaction " + std::to_string(i);
    // Each entry is the start, from 1, of an array with one value per reaction: a start of 101
    // puts reaction 3 at offset 102. The message names the reaction but not the array, and its
    // value number is 1 throughout.
    for (int set : {rr.ka, rr.kb, rr.ke, rr.kp4, rr.kp5, rr.kp6, rr.kai, rr.kbi, rr.kei, rr.kt3, rr.kt1, rr.kt2,
                    rr.kalf, rr.kfc})
      finite("ELEMENTARY REACTIONS", what, std::span<const double>(g + set - 1 + i - 1, 1));
  }
  finite(" EFF.", "Third-body efficiencies",
         std::span<const double>(g + rr.keff - 1, static_cast<std::size_t>(n.ntb) * static_cast<std::size_t>(ns)));
  // Leaves before the surface tables are touched, so the reaction pointers are not looked at
  // either.
  if (nsspec <= 0 || n.nreacs <= 0) return;

  const int nsr = n.nreacs, nx = ns + nsspec;
  const auto& is = pub::bireas;
  const auto& rq = pub::brreas;
  const int* iv = is.ireas.data();
  const double* sv = rq.rreas.data();
  const std::string rec = "SURFACE REACTIONS";
  for (int i = 1; i <= nsr; ++i) {
    const std::string what = "Surface reaction " + std::to_string(i);
    for (int m = 0; m < 6; ++m) {
      // Each reaction has six reactant and six product slots, and 0 marks an unused one. Gas
      // species are numbered first and surface species follow: ns = 30 and nsspec = 5 allow 0 to
      // 35.
      check_index(rec, 0, what + ", reactant " + std::to_string(m + 1), iv[is.ksspe - 1 + 6 * (i - 1) + m], 0, nx);
      check_index(rec, 0, what + ", product " + std::to_string(m + 1), iv[is.kspro - 1 + 6 * (i - 1) + m], 0, nx);
    }
    check_index(rec, 0, what + ", sticking species", iv[is.ksstk - 1 + i - 1], 0, ns);
    check_index(rec, 0, what + ", coverage species", iv[is.kscsp - 1 + i - 1], 0, nx);
    for (int set : {rq.ksa, rq.ksb, rq.kse, rq.ksp4, rq.ksord, rq.ksecv})
      finite(rec, what, std::span<const double>(sv + set - 1 + i - 1, 1));
  }
  // Pointers are stored three words apiece, species first, then reaction. Both must be at least 1,
  // as a pointer has no empty form, unlike the reactant slots.
  for (int q = 0; q < n.nrps; ++q) {
    const int* tr = iv + is.ksptr - 1 + 3 * q;
    const std::string what = "Reaction pointer " + std::to_string(q + 1);
    check_index("REACTION POINTERS", 0, what + ", species", tr[0], 1, nx);
    check_index("REACTION POINTERS", 0, what + ", reaction", tr[1], 1, nsr);
  }
}

void extra_reactions(int ns) {
  for (int j = 1; j <= bnbrut; ++j) {
    const std::string what = "Complex reaction " + std::to_string(j);
    check_index(" NUMS ", 0, what + ", species 1", bnums(j, 1), 1, ns);
    for (int k = 2; k <= 6; ++k) check_index(" NUMS ", 0, what + ", species " + std::to_string(k), bnums(j, k), 0, ns);
    for (int k = 1; k <= 6; ++k) {
      // Values are passed one by one through their accessors, so the check assumes nothing about
      // how the six entries of a reaction lie in memory.
      finite(" STOBR", what, std::span<const double>(&bstobr(j, k), 1));
      finite(" ORD  ", what, std::span<const double>(&bord(j, k), 1));
    }
    // Copied into one array so that the value number in a message tells them apart: 1 for babru, 2
    // for btbru, 3 for bebru.
    const double abr[] = {babru(j), btbru(j), bebru(j)};
    finite(" ABR,TBR,EBR", what, abr);
  }
  for (int j = 1; j <= bnphot; ++j) {
    const std::string what = "Photo reaction " + std::to_string(j);
    check_index(" NUMS: ", 0, what + ", reactant", bnumph(j, 1), 1, ns);
    // Slot 1 is the reactant, so slot k is reported as product k - 1; products may be 0, the
    // reactant may not.
    for (int k = 2; k <= 4; ++k)
      check_index(" NUMS: ", 0, what + ", product " + std::to_string(k - 1), bnumph(j, k), 0, ns);
    finite(" NUMS: ", what + ", rate coefficient", std::span<const double>(&bapho(j), 1));
  }
}

void boundary_state(const pub::StateRecord& r, int ns, int nsspec, bool inner, long line) {
  // The inner flag picks the side's rules in state_fault as well as the record label below. The
  // temperature limits come from the gas fits alone, for either side.
  const pub::ValueFault f = pub::state_fault(r, ns, nsspec, inner, gas_states(ns));
  if (f) refuse_value(inner ? " T ,P ,X  (LEFT)" : " T ,P ,X  (RIGHT)", line, f.what, f.value, f.wrong);
}

void conditions(int ngrid, long grid_line, const pub::ConditionRecords& c, int iord, long line) {
  if (const pub::ValueFault f = pub::grid_fault(ngrid)) refuse_value("GRIDP.", grid_line, f.what, f.value, f.wrong);
  const pub::ConditionFault f = pub::condition_fault(c, iord);
  if (f.record >= 0)
    refuse_value(std::string(pub::condition_label(f.record)), line + f.record, f.fault.what, f.fault.value,
                 f.fault.wrong);
}

void output_size(const pub::OptionWords& raw, int ns, int nele, int ngrid, const std::array<double, 4>& times,
                 long line) {
  const pub::OutputEstimate e = pub::output_estimate(raw, ns, nele, ngrid, times);
  if (!e.exceeds()) return;
  // The refusal is reported against the times record. No offset is added here, so the line passed
  // must be that record's own.
  const std::string record(pub::condition_label(pub::condition_record::kTimes));
  recio::write(kList, "(A,A)", where(record, line), pub::output_refusal(e));
  refuse_input();
}

void fixing_species(int fix, int ns) {
  if (fix > 0) check_index(" OPTIONS :", 0, "Species of the coordinate fixing (Fix)", fix, 1, ns);
}

void combinations(const pub::OptionWords& raw, const pub::RunInput& in) {
  std::string line = " ";
  line += pub::combination_refusal(raw, in);
  // The line begins with one blank, so a length of 1 means that combination_refusal returned no
  // text and the combination is accepted.
  if (line.size() == 1) return;
  recio::write_list(kList, line);
  refuse_input();
}

void particle_data(int ngridp, int nspecp, std::span<const double> phi) {
  check_index("GRIDP.", 0, "Droplet grid points", ngridp, 2, 99999);
  // Must come before the loop below, which uses nspecp to pick records of liqdata; the upper limit
  // MNSPEP bounds those accesses.
  check_index("PARTICLE SPECIES", 0, "Droplet species", nspecp, 1, MNSPEP);
  for (int j = 1; j <= nspecp; ++j)
    finite("PARDAT OF CONDENSED SPECIES", "Liquid data of droplet species " + std::to_string(j),
           std::span<const double>(pub::liqdata.record(j), pub::kLiqrec));
  // The fractions need not add up to 1: 2 and 3 pass with a sum of 5. All zeros, or an empty phi,
  // leave the sum at 0 and are refused at the end.
  double sum = 0.0;
  for (std::size_t j = 0; j < phi.size(); ++j) {
    const std::string what = "Volume fraction of droplet species " + std::to_string(j + 1);
    if (!std::isfinite(phi[j])) refuse_value(" XPA", 0, what, phi[j], "not a finite number");
    not_negative(" XPA", what, phi[j]);
    sum += phi[j];
  }
  if (!(sum > 0.0)) refuse_value(" XPA", 0, "Sum of the volume fractions", sum, "not above 0");
}

}  // namespace tavrun::runcheck

// The run-file reader's checks of the values and indices it has read, against the counts and
// physical ranges it knows. A value or index that the run cannot use ends the input with a
// message naming the record, the reader's framed error block, the "ABNORMAL END" record and exit
// status 3 (refuse_input).
#pragma once

#include <array>
#include <span>
#include <string>

#include "physchem/combinations.hpp"
#include "physchem/runfile.hpp"

namespace tavrun::runcheck {

// The reader's input error exit: its framed block, then the "ABNORMAL END" record; exit status 3.
[[noreturn]] void refuse_input();

// Ends the input: `what` of record `record` (its label in the run file; line: its line number,
// 0 when not known) has the value v, which must be as `need` says.
[[noreturn]] void refuse_value(const std::string& record, long line, const std::string& what, double v,
                               const std::string& need);

// Ends the input unless lo <= n <= hi, with a message as refuse_value's.
void check_index(const std::string& record, long line, const std::string& what, int n, int lo, int hi);

// Species data of the gas species (bxmol, brspec): molar masses above 0, element masses and
// compositions finite and not negative, every transport and thermochemistry value finite, the
// temperatures of the fits above 0.
void species_data(int ns, int nele);

// Molar masses and thermochemistry of the surface species (bxmolw, bsspec), as for the gas.
void surface_species(int nsspec);

// The surface conditions (initw, parrad, catgeo): finite; the wall temperature TW within
// gas_and_surface_states; the site density SITE above 0 when there are surface species.
void surface_conditions(int ns, int nsspec, bool counterflow);

// The gas and the surface mechanism tables: every real finite; in the surface reactions every
// species number within the gas and surface species (the sticking species a gas species), every
// stoichiometry triple within the species and the surface reactions.
void mechanisms(int ns, int nsspec);

// Complex and photochemical reactions: species numbers within the gas species (the first one
// given), every real finite.
void extra_reactions(int ns);

// The temperatures that the thermodynamic fits of the ns gas species can evaluate in a stored
// profile (pub::fit_range).
pub::TemperatureRange gas_fits(int ns);
// The temperatures of a boundary state within the fits of the ns gas species (pub::state_range);
// of the wall, within those of the nsspec surface species too.
pub::TemperatureRange gas_states(int ns);
pub::TemperatureRange gas_and_surface_states(int ns, int nsspec);

// A boundary-state record " T ,P ,X ": shared checks of the run file (pub::state_fault), the
// temperature within gas_states().
void boundary_state(const pub::StateRecord& r, int ns, int nsspec, bool inner, long line);

// The grid-size record and the condition records: the shared checks of the grid count
// (pub::grid_fault) and of the condition records (pub::condition_fault).
void conditions(int ngrid, long grid_line, const pub::ConditionRecords& c, int iord, long line);

// The estimated size of the outputs (pub::output_estimate over the option vector `raw`, ns gas
// species, nele elements, NG asked points and the times record) within its limit.
void output_size(const pub::OptionWords& raw, int ns, int nele, int ngrid, const std::array<double, 4>& times,
                 long line);

// The species of the coordinate fixing (option Fix above 0) within the gas species.
void fixing_species(int fix, int ns);

// The combination of options and input that the rows cannot hold (pub::combination_refusal): its
// line, then refuse_input.
void combinations(const pub::OptionWords& raw, const pub::RunInput& in);

// The particle section: at least 2 droplet points and one droplet species, finite liquid data,
// volume fractions not negative with a sum above 0.
void particle_data(int ngridp, int nspecp, std::span<const double> phi);

}  // namespace tavrun::runcheck

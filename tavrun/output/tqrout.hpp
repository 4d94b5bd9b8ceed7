// Output of one solver state: the listing (banner, printed results, "MAX RES.:" line), the
// result tables ("fort.87", units 200 and 500), the profile block and the Tecplot files.
//
// Array arguments point at the start of a part of the solution vector (droplet part, inner
// surface part, gas part with NPDE values per point, outer surface part) or of its time
// derivatives; the counts give their lengths.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace tavrun {

// What the output routines keep between calls.
struct OutputState {
  int icount = 0;   // calls of the chart driver from the listing
  int outputs = 0;  // outputs since the last first call (steps of the Tecplot records)
  // Names of the global variables in the heading of "fort.87": the gas rows keep these columns
  // when the layout changes during the run (droplet switch-off).
  std::vector<std::string> columns;
  // The columns of a stored heading that the restart keeps (table_records): they replace those of
  // the layout when the table goes on after its kept records.
  std::vector<std::string> stored_columns;
  // Records of "fort.87" that a first call keeps instead of starting the table anew: the heading
  // and the steps of the profile blocks before a restart (result_rows).
  int kept = 0;
  // The cells of the heading of "fort.87" (written or kept): its rows hold as many.
  std::size_t cells = 0;
  // The gas state of the latest output for the profile table (profile_table): written when
  // `pending`; `rows_before` counts the rows before the gas rows (droplet rows).
  struct ProfileTable {
    bool pending = false;
    int npde = 0, nspec = 0, ngrid = 0;
    double t = 0.0, rows_before = 0.0;
    std::vector<double> y, psi;
  } profile;
};
// The single state of the output routines.
OutputState& output_state();

// One output: banner, listing and table rows, the MAX RES.: line, a profile block as the store
// option asks, and the Tecplot files while the plot option is >= 0.
//   npde, nspec, ngrid    variables per gas point, gas species, gas points
//   t                     time (s), or the axial position (m) in the pipe configuration
//   yg, ypg               gas part of the state and of its derivatives
//   nout                  integrator returns since the last output: printed, then set to 0
//   toggle                store-option-2 toggle (-1 unit 11, +1 unit 12, else no block); negated
//   ysi, ypsi, yso, ypso  inner and outer surface parts of the state and of its derivatives
//   npdep, nspecp, ngridp variables per droplet point, droplet species, droplet points
//   ldp                   leading dimension of the droplet part, max(npdep, 1)
//   y, yp                 the whole state and derivatives; with sensitivities the entries of
//                         each parameter (NEQ values) follow the state in y
//   maxres, imaxres       the largest relative rate and its position, for the MAX RES.: line
//   bint                  the integrator settings (not read)
//   first, last           non-zero on the first call of a run (banner, tables started anew)
//                         and on the final call (Tecplot profiles written in any case)
// A result table wider than its record ends the run (tqroul).
void output(int npde, int nspec, int ngrid, double t, const double* yg, const double* ypg, int& nout, int& toggle,
            const double* ysi, const double* ypsi, const double* yso, const double* ypso, int npdep, int nspecp,
            int ngridp, int ldp, const double* y, const double* yp, double maxres, int imaxres, const double* bint,
            int first, int last);

// Writes the banner of the listing.
void tqrou1(int npde, int nspec, int ngrid);

// Prints the results in the listing and writes the rows of the result tables.
//   npde, nspec, ngrid, t, nout  as for output (nout is printed)
//   yg, ysi, yso                 gas, inner and outer surface parts of the state
//   ngridp, ldp, y               droplet points, leading dimension, the whole state
//   first                        non-zero: "fort.87" starts anew with its heading (after the
//                                records that OutputState::kept keeps, when there are any)
//   ypg, npdep, nspecp           not read
// The records of "fort.87" are as long as its rows (outtab::record_length). Two gas species
// assigned to droplet species end the run with a message and the abnormal-end lines.
void tqroul(int npde, int nspec, int ngrid, double t, int nout, const double* yg, const double* ypg, const double* ysi,
            const double* yso, int npdep, int nspecp, int ngridp, int ldp, const double* y, int first);

// Writes the profile table of the latest output when an output has come since it was written.
// The table is unit 200, rewound: its heading and one row per gas point. tqroul keeps the state
// of each output for it; the table is written with the other files rewritten whole, at most once
// a second of wall time and at the end of the run.
void profile_table();

// Writes the rows of "fort.87" of one stored state, as tqroul would at an output, and keeps the
// table up to them for the next first call (OutputState::kept): the steps of the profile blocks
// before a restart.
//   npde, nspec, ngrid, t, yg     as for tqroul
//   ngridp, ldp, y                droplet points, leading dimension, the whole state
//   first                         non-zero: the table starts anew with its heading
void result_rows(int npde, int nspec, int ngrid, double t, const double* yg, int ngridp, int ldp, const double* y,
                 int first);

// "fort.87" goes on after the records that the output state keeps, as a first call would start it
// there (a run that goes on from its stored state without a first call).
void continue_result_table(int nspec);

// One output step of "fort.87": its time and its number of rows.
struct TableStep {
  double t = 0.0;
  int rows = 0;
};

// The records of "fort.87" that hold the heading of this run and then exactly the rows of
// `steps` in order (each row of a step begins with its time): their number when the file holds
// them all, else 0. The steps of the profile blocks before a restart are kept when it is not 0:
// the table then stands connected after them, cut there on disk at its first write and written on.
// A kept row not in the form the run writes, or a line end with a carriage return, ends the run
// (status 3, the record named); so does, for a run that goes on from its own stored state (`own`),
// a table that exists but does not hold those records (its rows cannot be made again).
int table_records(const std::vector<TableStep>& steps, int nspec, bool own = false);

// Writes one profile block on unit iunit where it stands.
//   npde, ngrid, t        variables per gas point, gas points, time
//   yg, ypg               gas part of the state and of its derivatives
//   ysi, ypsi, yso, ypso  surface parts (written when the inner/outer species option is 3)
//   npdep, ngridp, ldp    droplet part: written when npdep * ngridp > 0
//   y, yp                 the whole state and derivatives (the droplet part first)
//   nspec                 not read
void tqrous(int npde, int nspec, int ngrid, double t, int iunit, const double* yg, const double* ypg, const double* ysi,
            const double* ypsi, const double* yso, const double* ypso, int npdep, int ngridp, int ldp, const double* y,
            const double* yp);

// Writes the title of the Tecplot profiles of mode `mode` (pub::tecplot::k...) on `unit`.
// A mode without profiles has no title.
void tecplot_profile_title(int unit, int mode);

// Writes the Tecplot files (units 89, 80, 86, 40 onwards, 77 and 35).
//   npde, nspec, ngrid, t  as for output
//   nfiplo                 set to 89, the unit of the profiles
//   yg, ysi, yso           gas, inner and outer surface parts of the state
//   ngridp, ldp, y         droplet points, leading dimension, the whole state
//   sens                   the sensitivity entries, NEQ values per parameter
//   first, last            headings at the first call; profiles at the last call in any case
// Clears the verbose test flag.
void tqroup(int npde, int nspec, int ngrid, double t, int& nfiplo, const double* yg, const double* ysi,
            const double* yso, int ngridp, std::span<const double> sens, int ldp, const double* y, int first, int last);

}  // namespace tavrun

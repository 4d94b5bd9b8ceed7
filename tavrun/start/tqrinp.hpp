// The solver's input: the run-file reader, the option array, the surface species, the
// profile search and restart read, and the mechanism data block.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "blocks/run_plan.hpp"

namespace tavrun {

// Reads the preprocessor section of the run file (unit 3) into the data blocks and builds
// INFO. Returns the gas, droplet and surface species counts and the gas and droplet grid
// point counts; iflag is 1 (an input error ends the program after its framed message). Which
// record lands in which block: docs/run-file.md.
void tqrinp(int& nspec, int& nspecp, int& nsspec, int& ngrid, int& ngridp, int& iflag);

// Translates the raw option vector into INFO (block binfo) and checks it; iord, ri, nbrut,
// nr, the two boundary temperatures and v of the left boundary state take part. Input errors
// end the program.
void tqropt(const std::array<int, 60>& raw, int iord, double ri, int nbrut, int nr, double tleft, double tright,
            double vleft = 0.0);

// Reads the surface species block and the surface thermodynamic records from unit nin.
//   nsspec, neles  surface species and surface elements (the element data is read past)
//   nout, ipri     echo unit, echoed when ipri > 1
//   ierr           0 (a record that cannot be read ends the program)
//   symb, xmol     names and molar masses (kg/mol) of the surface species
//   lsspec         capacity of rsspec (not checked here: at most 30 species fit)
//   ihl, ihsw      start of the coefficients (7 low-range per species, then 7 high-range per
//                  species, per unit mass) and of the temperature triples in rsspec
void inpssp(int nsspec, int neles, int nin, int nout, int ipri, int& ierr, std::string* symb, double* xmol,
            int lsspec, int& ihl, int& ihsw, double* rsspec);

// Writes the mechanism data block on unit 10.
void tqrmdb(int ns, int nsspec, int iord);

// Positions unit nunit before the last (mode 1) or the first (other modes) complete profile
// block; ifound = 0 when there is none.
void posit(int mode, int nunit, int& ifound);

// The record numbers (from 0) of the ">DAT" lines of the complete profile blocks of unit nunit,
// in file order; the last one is the block that posit in mode 1 finds.
std::vector<long> profile_blocks(int nunit);

// Positions unit nunit before its record number `record` (from 0), in one step (recio::position).
void position_at(int nunit, long record);

// A complete profile block of the run file as its head records give it, its values not read.
struct StoredBlock {
  long start = 0;     // record number (from 0) of its ">DAT" line
  double time = 0.0;  // the time of its time record (0 when that record cannot be read)
  bool time_read = false;
  int ngrid = -1;     // the gas points of its last grid head (-1: not read)
  int ngridp = 0;     // the droplet points of a droplet part (0: the block has none)
  int npdep = 0;      // the variables per droplet point of that part
  long end = 0;       // record number of its end line ("<")
  long state = -1;    // record number of the head of the run's state stored before it (-1: none)
  long ended = -1;    // record number of the line after it that says the run ended (-1: none)
};

// Whether the last complete profile block of unit nunit holds the gas alone (one grid head): in a
// droplet run, a block stored after the droplet was switched off. Leaves the unit positioned within
// the block.
bool last_block_without_droplet(int nunit);

// The options of a droplet run once its droplet is switched off: the gas alone, without momentum
// equation, zero gradients at the former droplet surface and no inflow there.
void droplet_off_options();

// The first words of the lines a run stores about itself beside its profile blocks: the head of
// its state before a block (`StoredBlock::state`), and the line after its last block that says it
// ended (`StoredBlock::ended`).
inline constexpr const char* kStateHead = "#RUN STATE";
inline constexpr const char* kEndedHead = "#RUN ENDED";

// The bath species of a run (from 0; -1 without species): the one of the largest mass fraction
// in its two boundary states taken together.
int bath_species(int nspec);

// The complete profile blocks of unit nunit in file order, found in one pass over its records.
std::vector<StoredBlock> stored_blocks(int nunit);

// The time of a block's time record, the value its format reads (false, time 0, when it
// cannot be read); the usual form of the field is read without the format.
bool block_time(std::string_view rec, double& t);

// The points and the variables per point of a grid head record, the values its format reads
// (false, points -1, when it cannot be read); the usual form is read without the format.
bool grid_head(std::string_view rec, int& points, int& vars);

// Before a restart from the last complete profile block of the run file: the steps of
// "fort.87" of its first `keep` blocks (those before the last, or all of them when the run goes on
// from its own state stored with the last), so that block n stays output step n (OutputState::kept).
// They are kept as the run that stored the blocks wrote them when the table still holds them
// (times and rows, from the blocks' head records), else written anew from the blocks read whole.
// npde, nspec, ngdes, npdep: as for the restart read; size: the length of the state vectors;
// blocks: the run file's blocks (stored_blocks).
void earlier_steps(int npde, int nspec, int ngdes, int npdep, std::size_t size, const std::vector<StoredBlock>& blocks,
                   std::size_t keep);

// The latest time that the runs of the run file reach: |TEND|, and the most that their rounds of
// GridKeep 2 and of an asked grid error add to it.
double latest_time();

// The block of restart_time that is the last one of the run file, wherever it starts.
inline constexpr long kLastBlock = -1;
// Ends the run (message naming the time record of the block read for a restart, whose ">DAT"
// line is record `start` from 0, or of the last block: kLastBlock; exit status 3) unless its time
// t lies within T0 .. latest_time().
void restart_time(double t, long start);
// The message of that refusal for a block at time t (empty: a time a restart takes).
std::string restart_time_fault(double t);

// Ends the run (message naming the time record of the block and the block's number, exit status
// 3) unless the complete profile blocks of the run file stand in time order: each at the time of
// the block before it or later, so that the steps of "fort.87" kept from them and the outputs of
// the continued run follow one another in time. Returns the blocks (stored_blocks).
std::vector<StoredBlock> blocks_in_time_order();

// Whether the blocks that tqrin2 reads next are the run's own, stored with its state: their values
// are what the run reached (a run goes on from its stored state, not from them), checked for being
// numbers in their form, not for their ranges.
void own_blocks(bool whether);

// Reads the next profile block of unit 3 into the state y and its time derivative yp.
//   npde, npdep    variables of a gas and of a droplet point (npdep 0: no droplet block)
//   ngrid, ngridp  replaced by the stored gas and droplet point counts
//   time           the stored time (s), from columns 26 to 50 of its line
//   y, yp          the solution vector laid out as locs words kInnerSurf, kGas, kOuterSurf say
//                  (they are set from the stored counts); mesh psi and meshp are filled too
//   ifound         0 when the block ends early (message on the listing), else as it was
//   unused1, unused2  not read
// A block that the run cannot use ends the run with a message naming the record (that of the value
// refused) and exit status 3: a record that its format cannot read; a time or a value that is not a
// finite number; a temperature of the temperature form outside the fits (pub::fit_range), a
// pressure that pub::pressure_fault refuses, a density not above 0, a mass fraction outside 0 .. 1
// or the mass fractions of a point summing to other than 1 (each beyond pub::kMassFractionRoundoff);
// fewer than pub::kLeastGrid gas points or 2 droplet points, more points than the grids or y give
// room for; a variable count in a grid head that is not npde (npdep for the droplet grid), or a
// variable name that is not the run's (gas_variable, droplet_variable, the surface species' names).
void tqrin2(int npde, int unused1, int unused2, int& ngrid, double& time, int npdep, int& ngridp,
            std::span<double> y, std::span<double> yp, int& ifound);

}  // namespace tavrun

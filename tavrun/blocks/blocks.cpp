// The one instance of each solver data block.
#include "blocks/blocks.hpp"

#include <string>

#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace tavrun {

// The lookup yields null for a kind without a row. That case ends the run here, so callers get a
// reference and need no test of their own.
const pub::BoundaryKind& boundary_row(int word, int value) {
  if (const pub::BoundaryKind* k = pub::boundary_kind(word, value)) return *k;
  recio::write_list(units::kListing, " NO BOUNDARY KIND " + std::to_string(value) + " OF OPTION " +
                                         pub::option_name(word) + " IN THE TABLE OF KINDS");
  recio::stop(recio::kExitFault);
}

// Slots of INFO and words of the option vector are numbered differently, so the slot is first
// translated to its option word and the value stored in the slot then selects the row.
const pub::BoundaryKind& boundary_kind(std::span<const int> info, int slot) {
  namespace option = pub::option;
  struct Word {
    int slot, word;
  };
  static constexpr Word kWords[] = {{Binfo::kTInner, option::kTInner}, {Binfo::kTOuter, option::kTOuter},
                                    {Binfo::kWInner, option::kWInner}, {Binfo::kWOuter, option::kWOuter},
                                    {Binfo::kVInner, option::kVInner}, {Binfo::kVOuter, option::kVOuter},
                                    {Binfo::kGInner, option::kGInner}, {Binfo::kGOuter, option::kGOuter},
                                    {Binfo::kJInner, option::kJInner}, {Binfo::kJOuter, option::kJOuter}};
  // info is indexed only after the slot has matched, so an unlisted slot number never reaches the
  // span.
  for (const Word& w : kWords)
    if (w.slot == slot) return boundary_row(w.word, info[static_cast<std::size_t>(slot - 1)]);
  recio::write_list(units::kListing, " INFO SLOT " + std::to_string(slot) + " IS NO BOUNDARY WORD");
  recio::stop(recio::kExitFault);
}

// All words start at 0, which is itself a valid choice in several slots: a pressure word of 0
// means constant pressure, not unset.
Binfo binfo;
Btime btime;
Bint bint;
Bfix bfix;
Btest btest;
Words<int, 1> bmsgf;
Bsens bsens;
Bgrid bgrid;
Bart bart;
Laser laser;
Btprof btprof;
Locs locs;
Locsp locsp;
// Its constructor allocates seven arrays of MNGRI points during static initialisation. A later
// size() call clears the values and can invalidate pointers taken with at().
Mesh mesh;
Meshp meshp;
int bnele = 0;
Words<double, 200> bxmolw;
Words<double, MNSPEP> bxmolp;
Bsspec bsspec;
Bfsout bfsout;
Boco boco;
Init init1;
Init init2;
Initw initw;
Bnreacs bnreacs;
Words<double, 9> parrad;
Catgeo catgeo;
Balpha balpha;
Stream bfuel;
Stream bair;
Bocop bocop;
Parin parin;
int bnphot = 0;
Table<int, MNPHO, 4> bnumph;
Words<double, MNPHO> bapho;
int bnbrut = 0;
Table<double, MNCRE, 6> bstobr;
Table<int, MNCRE, 6> bnums;
Table<double, MNCRE, 6> bord;
Words<double, MNCRE> babru;
Words<double, MNCRE> btbru;
Words<double, MNCRE> bebru;

namespace {

// Each pressure mode and the option that selects it.
struct PressureRow {
  int mode;
  OptionGiven option;
};
// The closed row must stay first, because pressure_option_of falls back on row 0.
constexpr PressureRow kPressureRows[] = {
    {pressure_mode::kClosed, {pub::option::kPConst, pub::pconst::kClosed}},
    {pressure_mode::kConstant, {pub::option::kPConst, pub::pconst::kConstant}},
    {pressure_mode::kRamp, {pub::option::kPConst, pub::pconst::kRamp}},
    {pressure_mode::kSine, {pub::option::kPConst, pub::pconst::kSine}},
    {pressure_mode::kInfinite, {pub::option::kInfinte, pub::kOn}},
};

}  // namespace

// The loop compares the option word as well as the value, so the Infinte row cannot match a
// PConst. number. A value without a row counts as closed.
int pressure_mode_of(int pconst, int infinte) {
  if (infinte == pub::kOn) return pressure_mode::kInfinite;
  for (const PressureRow& r : kPressureRows)
    if (r.option.word == pub::option::kPConst && r.option.value == pconst) return r.mode;
  return pressure_mode::kClosed;
}

// Inverse of pressure_mode_of for the modes in the table: mode -1 gives Infinte with kOn, mode -2
// gives PConst. with kRamp. An unknown mode gives the closed option.
OptionGiven pressure_option_of(int mode) {
  for (const PressureRow& r : kPressureRows)
    if (r.mode == mode) return r.option;
  return kPressureRows[0].option;
}

}  // namespace tavrun

// Run-file reader of the solver: the preprocessor section of fort.3 into the data blocks.
#include "start/run_plan.hpp"
#include "start/tqrinp.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "blocks/blocks.hpp"
#include "linalg/blas.hpp"
#include "linalg/vecutil.hpp"
#include "physchem/blocks.hpp"
#include "physchem/constants.hpp"
#include "physchem/liquid.hpp"
#include "physchem/mechanism.hpp"
#include "physchem/runfile.hpp"
#include "physchem/species.hpp"
#include "physchem/surface.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "equations/tqrter.hpp"
#include "start/tqrinp_checks.hpp"

namespace tavrun {

namespace {

namespace option = pub::option;

// Reads the preprocessor section of the run file into the global data blocks and derives from it
// what the solver needs at the start. tqrinp creates one SectionReader and calls its steps in the
// order of the records; a read takes the next record, so a reading step cannot be moved without
// shifting those behind it. Counts and raw option words stay in the reader for later steps, and
// the translated options exist only after translate_options. A droplet run then reads its own
// section. Bad input ends the program through input_error, so iflag stays 1 on the normal way out.
constexpr double kSmall = 1e-20;

constexpr const char* kEchoReal = "(1H ,11X,5(1PE11.4,1X)/(12X,5(1PE11.4,1X)))";
constexpr const char* kCount = "(I5,9X,I5)";
constexpr const char* kCount3 = "(I5,9X,I5,17X,I5)";
constexpr const char* kHeader = "(1X,79('*'),/,1X,'****     ',A60,'      ****',/,1X,79('*'))";

bool echo() { return btest(Btest::kEcho) != 0; }

// The input error exit: the framed message, the "ABNORMAL END" record, then the end of the
// program with exit status 3.
[[noreturn]] void input_error(int& iflag) {
  // The flag is cleared first, and the function does not return, so callers need no way back after
  // calling it.
  iflag = 0;
  runcheck::refuse_input();
}

// A count outside 0..cap ends the input with a message naming both numbers.
void check_count(const char* name, int n, int cap, int& iflag) {
  // A count of 0 passes here; where at least 1 is required, a further check has to follow.
  if (n >= 0 && n <= cap) return;
  recio::write(units::kListing, "('    ',A,' (',I6,') OUTSIDE 0 ..',I6)", name, n, cap);
  input_error(iflag);
}

// Reads a count record and echoes it with its own format.
void read_count(const char* format, int& n) {
  recio::read(units::kRunFile, format, n);
  // The echo is off until read_options has seen the output word, so earlier records are never
  // echoed.
  if (echo()) recio::write(units::kListing, format, n);
}

void read_reals(std::string_view format, std::span<double> v) {
  recio::read(units::kRunFile, format, v);
  // An empty list is still read, but it gives no echo line.
  if (echo() && !v.empty()) recio::write(units::kListing, kEchoReal, std::span<const double>(v));
}

// Mole fractions x(1..ns) to mass fractions w with the molar masses of bxmol.
void mass_fractions(int ns, const double* x, double* w) {
  if (ns <= 0) return;
  const int one = 1;
  double mbar = ddot_(&ns, x, &one, pub::bxmol.xmol.data(), &one);
  // The division by the sum makes the result independent of the scale of x. For mole fractions
  // 0.21 and 0.79 with molar masses 32 and 28 the mean is 6.72 + 22.12 = 28.84, and the mass
  // fractions are 0.233 and 0.767.
  for (int i = 0; i < ns; ++i) w[i] = x[i] * pub::bxmol.xmol[i] / mbar;
}

// Element fractions z(1..nele) = E^T w.
void element_fractions(int ns, int nele, const double* w, double* z) {
  if (ns <= 0 || nele <= 0) return;
  const int one = 1;
  const double a = 1.0, b = 0.0;
  // The matrix has species as rows and elements as columns, so the transposed product sums over
  // the species. The factor b of 0 makes the routine overwrite z, and the last argument is the
  // length of the text argument in the Fortran calling convention.
  dgemv_("T", &ns, &nele, &a, pub::bxmol.xe.data(), &ns, w, &one, &b, z, &one, 1);
}

// The framed listing header with a 60-character title.
void header(const char* title) { recio::write(units::kListing, kHeader, title); }

// A fixed stream of the two-stream start profile: the given mole fractions, then the state.
void stream(Stream& s, int ns, std::span<const std::pair<int, double>> x, double t, double v, float width, float r) {
  // Old values are cleared first, because the pairs in x name only the species that are present.
  std::fill(s.at(Stream::mass(1)), s.at(Stream::mass(1)) + ns, 0.0);
  // The first number of a pair is a position in the species list. Positions past ns are skipped
  // here and in the mean below, so a short species list still gives fractions that add up to 1.
  for (auto [i, xi] : x)
    if (i <= ns) s(Stream::mass(i)) = xi;
  double mbar = 0.0;
  for (auto [i, xi] : x)
    if (i <= ns) mbar += xi * pub::bxmol.xmol[static_cast<std::size_t>(i - 1)];
  if (mbar > 0.0)
    for (auto [i, xi] : x)
      if (i <= ns) s(Stream::mass(i)) = xi * pub::bxmol.xmol[static_cast<std::size_t>(i - 1)] / mbar;
  s(Stream::kP) = 100000.0;
  s(Stream::kT) = t;
  // Ideal gas density from the mean molar mass; pressure and temperature must already be set in s.
  s(Stream::kRho) = mbar * s(Stream::kP) / (pub::rgas * s(Stream::kT));
  s(Stream::kV) = 0.0;
  s(7) = v;
  // The two lengths arrive in single precision, so the stored double is the rounded float value,
  // not the decimal number written at the call.
  s(2) = static_cast<double>(width);
  s(Stream::kR) = static_cast<double>(r);
}

// Scans the pairing codes for reactions marked for sensitivity analysis.
void sensitivity_marks() {
  bsens(Bsens::kChosen) = 0;
  auto mark = [](int j) {
    // The first marked reaction is kept, and later marks produce the message without changing the
    // choice.
    if (bsens(Bsens::kChosen) == 0) {
      bsens(Bsens::kChosen) = 1;
      bsens(Bsens::kReaction) = j;
      return;
    }
    recio::write(units::kListing,
                 "('    TO MANY REACTIONS FOR SENSITIVITY ANALYSIS ARE        CHOSEN                            "
                 "                                ONLYi ',I4,'ARE ALLOWED AND ARE CONSIDERED')",
                 1);
  };
  const int nr = pub::bnreac.nreacg;
  // A negative pairing code is the mark. The start position krev and j both count from 1, which
  // gives the shift of 2.
  for (int j = 1; j <= nr; ++j)
    if (pub::bireac.ireac[static_cast<std::size_t>(pub::bireac.krev + j - 2)] < 0) mark(j);
  const int nsr = pub::bnreac.nreacs;
  // Surface reactions are numbered on behind the gas reactions: with 40 gas reactions the third
  // surface reaction is number 43.
  for (int j = 1; j <= nsr; ++j)
    if (pub::bireas.ireas[static_cast<std::size_t>(pub::bireas.ksrev + j - 2)] < 0) mark(nr + j);
}

// The particle section behind the preprocessor section (droplet runs).
void particle_section(int ns, int& nspecp, int& ngridp, int& iflag) {
  // The search starts at the top of the file, so it does not depend on where the preprocessor
  // section ended.
  recio::rewind(units::kRunFile);
  std::string rec;
  for (;;) {
    if (recio::read_stat(units::kRunFile, "(A5)", rec) != recio::kOk) {
      recio::write(units::kListing, "('*!*  BEGINNING OF PARTICLE DATA NOT FOUND')");
      input_error(iflag);
    }
    if (rec.compare(0, 5, ">PART") == 0) break;
  }
  auto species_error = [&]() {
    recio::write(units::kListing, "('*!* ERROR WHILE READING PARTICLE SPECIES DATA')");
    input_error(iflag);
  };
  if (recio::read_stat(units::kRunFile, "(I5)", ngridp) != recio::kOk) species_error();
  if (recio::read_stat(units::kRunFile, "((I5)/)", nspecp) != recio::kOk) species_error();
  // This check must come before the names are read, since nspecp sets the length of the span they
  // are read into.
  check_count("NSPECP", nspecp, MNSPEP, iflag);
  std::string* pnames = pub::bnsymb.at(pub::Bnsymb::kDroplet);
  if (nspecp > 0 && recio::read_stat(units::kRunFile, "(5(A8,2X),6X)",
                                     std::span<std::string>(pnames, static_cast<std::size_t>(nspecp))) != recio::kOk)
    species_error();
  // Names may come back shorter than eight characters. Both sides of the comparison below are
  // padded to eight, so trailing blanks cannot make equal names differ.
  for (int j = 0; j < nspecp; ++j) pnames[j].resize(8, ' ');

  // The table maps a gas species to its droplet species, and 0 means that the gas species does not
  // occur in the droplet.
  for (int i = 1; i <= ns; ++i) parin.species(i) = 0;
  for (int j = 1; j <= nspecp; ++j) {
    bool known = false;
    for (int i = 1; i <= ns; ++i) {
      std::string g = pub::bnsymb(i);
      g.resize(8, ' ');
      if (g == pnames[j - 1]) {
        parin.species(i) = j;
        known = true;
      }
    }
    if (!known) {
      // Each droplet species must also be a gas species, because its molar mass is taken from the
      // gas data further down.
      recio::write(units::kListing, "('*!* ERROR: UNKNOWN FUEL: ',A8)", pnames[j - 1]);
      input_error(iflag);
    }
  }
  // Lines between the names and the property data are skipped up to the one that starts with
  // PARDA.
  for (;;) {
    if (recio::read_stat(units::kRunFile, "(A5)", rec) != recio::kOk) species_error();
    if (rec.compare(0, 5, "PARDA") == 0) break;
  }
  for (int j = 1; j <= nspecp; ++j) {
    if (recio::read_stat(units::kRunFile, "((1X),/,5((23X,4(1PE11.4,1X)),/),(23X,4(1PE11.4,1X)))",
                         std::span<double>(pub::liqdata.record(j), pub::kLiqrec)) != recio::kOk)
      species_error();
  }
  // At least one element is kept even without droplet species; the work vectors below copy this
  // length, so w[0] exists.
  std::vector<double> phi(static_cast<std::size_t>(std::max(nspecp, 1)), 0.0);
  if (nspecp > 0 &&
      recio::read_stat(units::kRunFile, "(12X,5(E11.4,1X))", std::span<double>(phi.data(), nspecp)) != recio::kOk)
    species_error();
  // The data are checked before the volume fractions and properties enter the density sums below.
  runcheck::particle_data(ngridp, nspecp, std::span<const double>(phi.data(), static_cast<std::size_t>(nspecp)));

  recio::write(units::kListing,
               "(' *******************************************************','************************',/"
               "' ****          INITIAL PARTICLE DATA                    ','                   ****',/"
               "' *******************************************************','***********************')");
  for (int j = 1; j <= nspecp; ++j) recio::write(units::kListing, "(5X,A8,':',1PE9.2)", pnames[j - 1], phi[j - 1]);

  bocop(1) = 0.0;  // word 1 is always 0
  // The droplet ends where the gas begins, so its radius is the inner radius of the gas domain.
  bocop(Bocop::kRadius) = boco(Boco::kRi);
  for (int j = 1; j <= nspecp; ++j) {
    bxmolp(j) = 0.0;
    for (int i = 1; i <= ns; ++i)
      if (parin.species(i) == j) bxmolp(j) = pub::bxmol.xmol[static_cast<std::size_t>(i - 1)];
  }
  bocop(Bocop::kV) = 0.0;
  bocop(Bocop::kV + 1) = 0.0;
  for (int j = 1; j <= nspecp; ++j) bocop(Bocop::mass2(j)) = 0.0;

  double rhop = 0.0;
  std::vector<double> rho(phi.size(), 0.0);
  const double ti = boco(Boco::kTi), pi = boco(Boco::kPi);
  if (binfo(Binfo::kSolid) == pub::kOn) {
    // A solid particle consists of its first species alone: the density is the second value of
    // that species' record, and the vapour pressure is 0. The volume fractions play no part in
    // this branch.
    bocop(Bocop::mass2(1)) = 1.0;
    rhop = pub::liqdata.record(1)[1];
    parin(Parin::kPvap) = 0.0;
  } else {
    std::vector<double> w(phi.size(), 0.0), pv(phi.size(), 0.0);
    // Mass fractions need the densities, which are not known yet, so the first property calls run
    // with the first species pure. The densities they give then lead to the real composition.
    w[0] = 1.0;
    double pvmix = 0.0, rhomix = 0.0;
    pub::wpvp(nspecp, w.data(), bxmolp.at(1), ti, pub::liqdata.liq.data(), pv.data(), pvmix);
    pub::deltho(nspecp, bxmolp.at(1), ti, w.data(), pv.data(), pi, pub::liqdata.liq.data(), rho.data(), rhomix);
    for (int j = 0; j < nspecp; ++j) rhop += phi[j] * rho[j];
    // Volume fractions become mass fractions: 0.5 and 0.5 with densities 700 and 800 give a
    // mixture density of 750 and mass fractions 0.467 and 0.533.
    for (int j = 1; j <= nspecp; ++j) bocop(Bocop::mass2(j)) = rho[j - 1] * phi[j - 1] / rhop;
    // The second call takes the composition just computed; the vapour pressure of the first call
    // belonged to the pure first species.
    pub::wpvp(nspecp, bocop.at(Bocop::mass2(1)), bxmolp.at(1), ti, pub::liqdata.liq.data(), pv.data(), pvmix);
    parin(Parin::kPvap) = pvmix;
  }
  // Droplet quantities have two sets of words, and both start with the same values.
  for (int j = 1; j <= nspecp; ++j) bocop(Bocop::mass(j)) = bocop(Bocop::mass2(j));

  recio::OutList list(rhop, parin(Parin::kPvap));
  for (int j = 1; j <= nspecp; ++j) list.add(j).add(bocop(Bocop::mass2(j))).add(phi[j - 1]).add(rho[j - 1]);
  recio::write_items(units::kListing,
                     "(2X,70('*'),/,2X,'  DROPLET INITIAL DATA:    ',/,2X,'RHOP: ',1PE12.3,2X,'PVAP: ',1PE12.3,/,"
                     "2X,'  I  ',2X,'  WIBP      ',2X,'  VOBP      ',2X,'  RHOI      ',2X,/,"
                     "30(2X,I5,2X,3(1PE12.3),/),2X,70('*'))",
                     list);

  // The hydrogen note: nothing supplies standard input to the solver, so it does not wait.
  if (nspecp > 0 && pub::liqdata.record(1)[0] == 0.0)
    recio::write_list(units::kListing, "LIQUID FUEL: HYDROGEN - RETURN");

  // Both words of a pair get one value, so the droplet starts without differences in density,
  // temperature, pressure or enthalpy.
  bocop(Bocop::kRho) = rhop;
  bocop(Bocop::kRho + 1) = rhop;
  bocop(Bocop::kT) = ti;
  bocop(Bocop::kT + 1) = ti;
  bocop(Bocop::kP) = pi;
  bocop(Bocop::kP + 1) = pi;
  bocop(Bocop::kH) = boco(Boco::kHi);
  bocop(Bocop::kH + 1) = boco(Boco::kHi);
}

// The preprocessor section read record group by record group: the counts and the records that
// later groups use travel in the reader.
class SectionReader {
 public:
  // The count of surface species and the flag are references, so a step that sets them writes
  // directly to the variables of tqrinp's caller.
  SectionReader(int& nsspec, int& iflag) : nsspec_(nsspec), iflag_(iflag) {}

  // The capacity words of the mechanism tables, the echo off, no swirl at the boundaries.
  void preset();
  // Positions the run file after the ">INP" line that starts the section.
  void find_section();
  // The option vector (the echo of the run file on when its output word asks for it).
  void read_options();
  void read_gas_species();
  void read_surface_species();
  // Wall temperature, site density, radiation words and the catalyst geometry of a counterflow.
  void read_surface_conditions();
  // The tables of the gas mechanism sized from its records.
  void size_mechanism_tables();
  // The gas mechanism and, with surface species, the surface mechanism.
  void read_mechanisms();
  void read_complex_reactions();
  void read_photochemical_reactions();
  // Molar thermodynamic data and reciprocal molar masses.
  void molar_data();
  // The two boundary states: T, H, P, X(1..NS+NSSPEC), PHI, G, v, FREQ, FAC, OMEG.
  void read_boundary_states();
  // Surface unknowns: the surface values of a state whose sum is positive.
  void surface_unknowns();
  // Grid, geometry and the condition records.
  void read_conditions(int& ngrid);
  void read_species_flags();
  void catalytic_geometry();
  // Mass and element fractions of the boundary states (the inner one standing for a missing
  // outer one) and the ranges of the mass fractions.
  void boundary_fractions();
  void list_boundary_values();
  // Geometry and the option array INFO.
  void translate_options();
  // The estimated size of the outputs within its limit.
  void output_size();
  void sensitivity_analysis();
  // The artificial source: its duration and width checked, its shape set up.
  void artificial_source();
  // The fixed fuel and air streams of the two-stream start profile.
  void fixed_streams();
  // The option combinations no later check refuses.
  void mechanism_data_block();

  int ns() const { return ns_; }
  int iord() const { return iord_; }

 private:
  // Both records depend on the counts and on the value vectors, so they can be used only after
  // read_boundary_states has filled these.
  pub::StateRecord left() const { return {left_values_, ns_ + nsspec_}; }
  pub::StateRecord right() const { return {right_values_, ns_ + nsspec_}; }
  // Surface values of the inner and outer boundary state.
  const double* surface_left() const { return left().xs() + ns_; }
  const double* surface_right() const { return right().xs() + ns_; }

  int& nsspec_;
  int& iflag_;
  // The option words as they stand in the file. Steps in front of translate_options have to use
  // these, because binfo is not filled from this run file before that step.
  std::array<int, pub::numopt> raw_vector_{};
  int ns_ = 0, nele_ = 0, iord_ = 0;
  std::vector<double> left_values_, right_values_;
  // The grid-size count and the times record, with the record's line.
  int ngrid_ = 0;
  std::array<double, 4> times_{};
  long times_line_ = 0;
};

void SectionReader::preset() {
  // The length must stand before the surface mechanism is read, since read_mechanisms passes it on
  // as the size of the table.
  pub::brreas.lrreas = pub::kLrreas;
  boco(Boco::kOmegI) = 0.0;
  boco(Boco::kOmegO) = 0.0;
  btest(Btest::kEcho) = 0;
  // From here on the flag means success, and only input_error takes that back in this file.
  iflag_ = 1;
}

void SectionReader::find_section() {
  recio::rewind(units::kRunFile);
  std::string rec;
  for (;;) {
    // Reaching the end of the file without the marker ends the run with a message, so the loop
    // cannot go on forever.
    if (recio::read_stat(units::kRunFile, "(A4)", rec) != recio::kOk) {
      recio::write(units::kListing, "('    NO INPUT DATA RECEIVED FOR CALCULATION ')");
      input_error(iflag_);
    }
    // The search stops right behind the marker, which leaves the option records as the next to be
    // read.
    if (rec.compare(0, 4, ">INP") == 0) break;
  }
}

void SectionReader::read_options() {
  // The words stand in three records of twenty numbers, each behind twelve columns of text.
  recio::read(units::kRunFile, "(12X,20I3,/,12X,20I3,/,12X,20I3)", std::span<int>(raw_vector_));
  const pub::OptionWords raw(raw_vector_);
  if (raw(option::kOutput) == pub::output::kEcho) btest(Btest::kEcho) = 1;
}

void SectionReader::read_gas_species() {
  read_count(kCount3, ns_);
  read_count(kCount, nele_);
  check_count("NSPEC", ns_, MNSPE, iflag_);
  check_count("NELE", nele_, pub::NEMAX, iflag_);
  // check_count lets 0 through, but a gas without species cannot be computed, so a second test
  // asks for at least 1.
  runcheck::check_index(" SPECIES", 0, "Gas species NSPEC", ns_, 1, MNSPE);
  bnele = nele_;
  int ierr = 0;
  auto& rs = pub::brspec;
  auto& bxmol = pub::bxmol;
  pub::inpspe(ns_, nele_, units::kRunFile, units::kListing, ierr,
              std::span<std::string>(pub::bnsymb.names.data(), MNSPE), bxmol.xmol,
              std::span<std::string>(pub::bnsymb.at(pub::Bnsymb::kElements), pub::NEMAX), bxmol.emol, bxmol.xe,
              rs.lrspec, rs.rspec.data(), rs.iepsk, rs.isigma, rs.itherm, rs.itemp, rs.ieta, rs.ixlam, rs.ixlmo, rs.idi,
              rs.idif);
  if (ierr > 0) {
    recio::write(units::kListing, "('    ERROR DURING INPUT OF SPECIES DATA')");
    input_error(iflag_);
  }
  // The data are checked once the reader has reported no error, before later steps divide by molar
  // masses.
  runcheck::species_data(ns_, nele_);
}

void SectionReader::read_surface_species() {
  int neles = 0;
  read_count(kCount3, nsspec_);
  read_count(kCount, neles);
  check_count("NSSPEC", nsspec_, MNSSPE, iflag_);
  check_count("NELES", neles, pub::NEMAX, iflag_);
  // Both kinds of species share one limit: 150 gas and 50 surface species make 200 and are
  // refused, though each count may pass its own check.
  if (ns_ + nsspec_ > 199) {
    recio::write(units::kListing, "('    NSPEC+NSSPEC (',I6,') > NSMAX (',I6,')')", ns_ + nsspec_, 199);
    input_error(iflag_);
  }
  // The two count records are in the file even without surface species, so they are read before
  // this return.
  if (nsspec_ == 0) return;
  int ierr = 0;
  inpssp(nsspec_, neles, units::kRunFile, units::kListing, 0, ierr, pub::bnsymb.at(pub::Bnsymb::kSurface), bxmolw.at(1),
         bsspec.lsspec, bsspec.ihl, bsspec.ihsw, bsspec.rsspec.data());
  if (ierr > 0) {
    recio::write(units::kListing, "('    ERROR DURING INPUT OF SPECIES DATA')");
    input_error(iflag_);
  }
  runcheck::surface_species(nsspec_);
}

void SectionReader::read_surface_conditions() {
  const pub::OptionWords raw(raw_vector_);
  // The records of this group are read with surface species or with the solid option. In other
  // runs nothing is taken, and the next group starts at the same record.
  if (nsspec_ == 0 && raw(option::kSolid) != pub::kOn) return;
  recio::read(units::kRunFile, "(9X,E11.4)", initw(Initw::kTw));
  recio::read(units::kRunFile, "(9X,E11.4)", initw(Initw::kSite));
  // The ninth of these words returns in translate_options as the value cwir of the combination
  // check.
  for (int k = 1; k <= 9; ++k) recio::read(units::kRunFile, "(9X,E11.4)", parrad(k));  // EPSW .. CWIR
  if (raw(option::kImpulse) == pub::flow::kCounterflow)
    for (int k = Catgeo::kCatd; k <= Catgeo::kCatl; ++k) recio::read(units::kRunFile, "(9X,E11.4)", catgeo(k));
  runcheck::surface_conditions(ns_, nsspec_, raw(option::kImpulse) == pub::flow::kCounterflow);
}

// The tables of the gas mechanism as long as its records ahead need (the fixed lengths when their
// counts cannot be read ahead: the reader then reports them); more reactions than the solver holds
// end the input before anything is taken.
void SectionReader::size_mechanism_tables() {
  auto& ir = pub::bireac;
  auto& rr = pub::brreac;
  pub::MechanismRoom room;
  if (pub::mechanism_room(units::kRunFile, ns_, pub::bnreac.mnr, room)) {
    // The number of reactions is tested before the tables are sized, so too large a mechanism
    // allocates nothing.
    if (room.reactions > pub::MNREA) {
      recio::write(units::kListing, "('    NREAC (',I6,') > MNREA (',I6,')')", room.reactions, pub::MNREA);
      input_error(iflag_);
    }
    ir.lireac = static_cast<int>(room.ireac);
    rr.lrreac = static_cast<int>(room.rreac);
  } else {
    ir.lireac = pub::kLireac;
    rr.lrreac = pub::kLrreac;
  }
  // The tables get exactly the lengths that are handed to the mechanism reader, and they start
  // with zeros.
  ir.ireac.assign(static_cast<std::size_t>(ir.lireac), 0);
  rr.rreac.assign(static_cast<std::size_t>(rr.lrreac), 0.0);
}

void SectionReader::read_mechanisms() {
  using pub::bnreac;
  header("                  REACTION MECHANISM                        ");
  int ierr = 0;
  auto& ir = pub::bireac;
  auto& rr = pub::brreac;
  size_mechanism_tables();
  // The third-body names follow the gas species; with surface species they must stay clear of them.
  const std::size_t name_room = nsspec_ > 0 ? pub::Bnsymb::kSurface - 1 : pub::kNameRoom;
  pub::inpmec(ns_, std::span<std::string>(pub::bnsymb.names.data(), name_room), units::kRunFile, units::kListing, 0,
              ierr, bnreac.nreacg, bnreac.ntb, bnreac.nrp, bnreac.mnr, bnreac.ninert, ir.lireac, ir.ireac.data(),
              ir.krev, ir.ktype, ir.kspe, ir.kpro, ir.kptr, rr.lrreac, rr.rreac.data(), rr.ka, rr.kb, rr.ke, rr.kp4,
              rr.kp5, rr.kp6, rr.keff, rr.ktab, rr.kai, rr.kbi, rr.kei, rr.kt3, rr.kt1, rr.kt2, rr.kalf, rr.kfc);
  // With no surface mechanism these counts stay 0, and the total below equals the number of gas
  // reactions.
  bnreac.nreacs = 0;
  bnreac.nrps = 0;
  // Both mechanism readers report through the same ierr, so the gas result is tested before the
  // second call can write to it.
  if (ierr == 0 && nsspec_ > 0) {
    auto& is = pub::bireas;
    auto& rq = pub::brreas;
    is.lireas = pub::kLireas;
    int scratch = 0;
    pub::gensme(units::kRunFile, units::kListing, 0, ierr, bnreac.nreacs, bnreac.nrps, scratch, is.kscov, is.ksspe,
                is.kspro, rq.ksa, rq.ksb, rq.kse, rq.ksp4, rq.ksord, rq.ksecv, is.ksstk, is.kscsp, is.ksrev, is.ksptr,
                pub::kLireas, is.ireas.data(), rq.lrreas, rq.rreas.data());
  }
  bnreac.nreac = bnreac.nreacg + bnreac.nreacs;
  if (ierr > 0) {
    recio::write(units::kListing, "('    ERROR DURING INPUT OF ELEMENTARY REACTION MECHANISM')");
    input_error(iflag_);
  }
  // The gas count alone may have passed the limit earlier; here the sum of gas and surface
  // reactions has to.
  if (bnreac.nreac > pub::MNREA) {
    recio::write(units::kListing, "('    NREAC (',I6,') > MNREA (',I6,')')", bnreac.nreac, pub::MNREA);
    input_error(iflag_);
  }
  runcheck::mechanisms(ns_, nsspec_);
}

void SectionReader::read_complex_reactions() {
  read_count(kCount, bnbrut);
  check_count("NBRUT", bnbrut, MNCRE, iflag_);
  // A reaction takes four records: six coefficients, six species numbers, six orders and the rate
  // values. They are read into local arrays and stored under the reaction number afterwards.
  for (int j = 1; j <= bnbrut; ++j) {
    std::array<double, 6> sto{}, ord{}, arr{};
    std::array<int, 6> num{};
    recio::read(units::kRunFile, "(12X,8(F6.3,1X))", std::span<double>(sto));
    if (echo()) recio::write(units::kListing, "(12X,8(F6.3,1X))", std::span<const double>(sto));
    recio::read(units::kRunFile, "(12X,8(2X,I2,3X))", std::span<int>(num));
    if (echo()) recio::write(units::kListing, "(12X,8(2X,I2,3X))", std::span<const int>(num));
    recio::read(units::kRunFile, "(12X,8(F6.3,1X))", std::span<double>(ord));
    if (echo()) recio::write(units::kListing, "(12X,8(F6.3,1X))", std::span<const double>(ord));
    // The array has six places, but the record holds three values, which are the three stored at
    // the end of the loop body.
    read_reals("(12X,5(E11.4,1X))", std::span<double>(arr.data(), 3));
    for (int k = 1; k <= 6; ++k) {
      bstobr(j, k) = sto[k - 1];
      bnums(j, k) = num[k - 1];
      bord(j, k) = ord[k - 1];
    }
    babru(j) = arr[0];
    btbru(j) = arr[1];
    bebru(j) = arr[2];
  }
}

void SectionReader::read_photochemical_reactions() {
  read_count(kCount, bnphot);
  check_count("NPHOT", bnphot, MNPHO, iflag_);
  for (int j = 1; j <= bnphot; ++j) {
    constexpr const char* kPho = "(7X,I3,1X,3(I3,1X),2X,1PE11.4)";
    recio::read(units::kRunFile, kPho, bnumph(j, 1), bnumph(j, 2), bnumph(j, 3), bnumph(j, 4), bapho(j));
    if (echo()) recio::write(units::kListing, kPho, bnumph(j, 1), bnumph(j, 2), bnumph(j, 3), bnumph(j, 4), bapho(j));
  }
  runcheck::extra_reactions(ns_);
}

void SectionReader::molar_data() {
  auto& rs = pub::brspec;
  auto& bxmol = pub::bxmol;
  const int ns = ns_;
  // The table is laid out in blocks: ns molar masses, 7 * ns coefficients of the first set, 7 * ns
  // of the second and 3 * ns temperatures. With 10 species the second set of species 3 starts at
  // 80 + 14 = 94.
  double* sp = pub::bsspv.spdat.data();
  for (int i = 0; i < ns; ++i) {
    const double m = bxmol.xmol[static_cast<std::size_t>(i)];
    sp[i] = m;
    for (int k = 0; k < 7; ++k) {
      // The stored coefficients are per mass; the factor m makes them molar.
      sp[ns + 7 * i + k] = m * rs.rspec[static_cast<std::size_t>(rs.itherm - 1 + 7 * i + k)];
      sp[8 * ns + 7 * i + k] = m * rs.rspec[static_cast<std::size_t>(rs.itherm - 1 + 7 * ns + 7 * i + k)];
    }
    for (int k = 0; k < 3; ++k) sp[15 * ns + 3 * i + k] = rs.rspec[static_cast<std::size_t>(rs.itemp - 1 + 3 * i + k)];
  }
  for (int i = 0; i < ns; ++i) bxmol.rxmol[static_cast<std::size_t>(i)] = 1.0 / bxmol.xmol[static_cast<std::size_t>(i)];
}

void SectionReader::read_boundary_states() {
  const int nx = ns_ + nsspec_;
  // The vectors are sized for gas and surface species together, so both counts must have been
  // read.
  left_values_.assign(static_cast<std::size_t>(pub::StateRecord::size(nx)), 0.0);
  right_values_.assign(left_values_.size(), 0.0);
  // The number of the coming record is noted before the read, so a message about the state can
  // name the line where it begins.
  const long left_line = recio::record_number(units::kRunFile) + 1;
  read_reals("(12X,5(E11.4,1X))", left_values_);
  const long right_line = recio::record_number(units::kRunFile) + 1;
  read_reals("(12X,5(E11.4,1X))", right_values_);
  const pub::StateRecord left = this->left(), right = this->right();
  // Both states are checked before any of their values reaches the data blocks.
  runcheck::boundary_state(left, ns_, nsspec_, true, left_line);
  runcheck::boundary_state(right, ns_, nsspec_, false, right_line);
  auto state = [&](const pub::StateRecord& r, Init& init) {
    init(Init::kP) = r.p();
    init(Init::kT) = r.t();
    init(Init::kPhi) = r.phi();
    init(Init::kG) = r.g();
    init(Init::kV) = r.v();
    init(Init::kFreq) = r.freq();
    init(Init::kFac) = r.fac();
    // Just the gas species are copied. Surface values stay in the record, where surface_unknowns
    // and the listing take them from.
    for (int i = 1; i <= ns_; ++i) init(Init::x(i)) = r.x(i);
  };
  state(left, init1);
  state(right, init2);
  boco(Boco::kPi) = left.p();
  boco(Boco::kTi) = left.t();
  boco(Boco::kGi) = left.g();
  boco(Boco::kVi) = left.v();
  boco(Boco::kFreqI) = left.freq();
  boco(Boco::kFacI) = left.fac();
  boco(Boco::kHi) = left.h();
  boco(Boco::kOmegI) = left.omeg();
  boco(Boco::kPo) = right.p();
  boco(Boco::kTo) = right.t();
  boco(Boco::kPhiO) = right.phi();
  boco(Boco::kGo) = right.g();
  boco(Boco::kVo) = right.v();
  boco(Boco::kFreqO) = right.freq();
  boco(Boco::kFacO) = right.fac();
  boco(Boco::kHo) = right.h();
  boco(Boco::kOmegO) = right.omeg();
}

void SectionReader::surface_unknowns() {
  bnreacs(Bnreacs::kNsi) = 0;
  bnreacs(Bnreacs::kNso) = 0;
  const double* sl = surface_left();
  const double* sr = surface_right();
  // A state whose surface values add up to 0 adds no unknowns and keeps its count at 0. The counts
  // are therefore either 0 or the full number of surface species.
  if (nsspec_ > 0 && pub::dsum(nsspec_, sl, 1) > 0.0) {
    std::copy(sl, sl + nsspec_, initw.at(Initw::value(1)));
    bnreacs(Bnreacs::kNsi) = nsspec_;
  }
  if (nsspec_ > 0 && pub::dsum(nsspec_, sr, 1) > 0.0) {
    std::copy(sr, sr + nsspec_, initw.at(Initw::value(1)));
    bnreacs(Bnreacs::kNso) = nsspec_;
  }
}

void SectionReader::read_conditions(int& ngrid) {
  const long grid_line = recio::record_number(units::kRunFile) + 1;
  read_count(kCount, ngrid);
  read_count(kCount, iord_);
  locs(Locs::kIord) = iord_;
  pub::ConditionRecords c;
  const long conditions_line = recio::record_number(units::kRunFile) + 1;
  // The loop follows the order of the seven records in the file, so the list must not be
  // rearranged.
  for (auto* r : {&c.radii, &c.times, &c.source, &c.integration, &c.profile, &c.stop, &c.weights})
    read_reals(pub::kConditionReadFormat, *r);
  // The checks see the complete set of conditions before the assignments below spread it over the
  // data blocks.
  runcheck::conditions(ngrid, grid_line, c, iord_, conditions_line);
  ngrid_ = ngrid;
  times_ = c.times;
  // The times record lies a fixed distance behind the first condition record; the line is kept so
  // that output_size can name it.
  times_line_ = conditions_line + pub::condition_record::kTimes;
  boco(Boco::kRi) = c.radii[0];
  boco(Boco::kRo) = c.radii[1];
  // The record of the radii also carries the asked grid error, which plan_run reads from this
  // word.
  bgrid(Bgrid::kAsked) = c.radii[2];
  balpha(Balpha::kPampl) = c.radii[3];
  btime(Btime::kT0) = c.times[0];
  btime(Btime::kTend) = c.times[1];
  btime(Btime::kNtsteps) = c.times[2];
  btime(Btime::kNmax) = c.times[3];
  laser(Laser::kEne) = c.source[0];
  laser(Laser::kWidth) = c.source[1];
  laser(Laser::kTime) = c.source[2];
  boco(Boco::kGra) = c.source[3];
  // These four words are the ones setlim, setdas and the integrator section of the plan work with.
  bint(Bint::kStep) = c.integration[0];
  bint(Bint::kAtol) = c.integration[1];
  bint(Bint::kRtol) = c.integration[2];
  bint(Bint::kRstep) = c.integration[3];
  btprof(Btprof::kAm) = c.profile[0];
  btprof(Btprof::kSig) = c.profile[1];
  btprof(Btprof::kRm) = c.profile[2];
  balpha(Balpha::kAlpha) = c.profile[3];
  btime(Btime::kTsop) = c.stop[0];
  btime(Btime::kMstop) = c.stop[1];
  bart(Bart::kArt) = c.stop[2];
  bgrid(Bgrid::kRb) = c.stop[3];
  bgrid(Bgrid::kWfr) = c.weights[0];
  bgrid(Bgrid::kWfp) = c.weights[1];
  bgrid(Bgrid::kWfu) = c.weights[2];
  bgrid(Bgrid::kWft) = c.weights[3];
}

void SectionReader::read_species_flags() {
  if (ns_ + nsspec_ > 0) {
    recio::read(units::kRunFile, "(15X,20I3)",
                std::span<int>(bfsout.flags.data(), static_cast<std::size_t>(ns_ + nsspec_)));
    return;
  }
  std::string rec;
  // Without species the record is still in the file. It has to be read and dropped, or the reader
  // would stand one record too early.
  if (recio::read_record(units::kRunFile, rec) != recio::kOk) recio::read_failed(units::kRunFile, recio::kEnd);
}

void SectionReader::catalytic_geometry() {
  const pub::OptionWords raw(raw_vector_);
  // A CATL of 0 gives the ratio 0 without any division. Otherwise CATL is divided by both other
  // lengths: 6, 2 and 3 give 6 / 2 / 3 = 1.
  catgeo(Catgeo::kRatio) =
      (nsspec_ >= 1 && raw(option::kImpulse) == pub::flow::kCounterflow && catgeo(Catgeo::kCatl) != 0.0)
          ? catgeo(Catgeo::kCatl) / catgeo(Catgeo::kCatd) / catgeo(Catgeo::kCatb)
          : 0.0;
  // A CATD or CATB of 0 makes the quotient infinite; it is refused here and cannot reach the
  // solver.
  if (!std::isfinite(catgeo(Catgeo::kRatio)))
    runcheck::refuse_value("CATD, CATB, CATL", 0, "Catalyst ratio CATL/CATD/CATB", catgeo(Catgeo::kRatio),
                           "not a finite number");
}

void SectionReader::boundary_fractions() {
  const int ns = ns_, nele = nele_;
  // Both sides are converted from their own records first; the block below then replaces the outer
  // values if that state is missing.
  mass_fractions(ns, init1.at(Init::x(1)), boco.at(Boco::wi(1)));
  mass_fractions(ns, init2.at(Init::x(1)), boco.at(Boco::wo(1)));
  element_fractions(ns, nele, boco.at(Boco::wi(1)), boco.at(Boco::zi(1)));
  element_fractions(ns, nele, boco.at(Boco::wo(1)), boco.at(Boco::zo(1)));
  // A pressure below 1e-20 marks an outer state that was not given.
  if (boco(Boco::kPo) < kSmall) {
    // No outer state: the inner one stands for it (both v words then hold the inner v).
    const int to[] = {Boco::kTo, Boco::kPo, Boco::kPhiO,  Boco::kHo,  Boco::kOmegO,
                      Boco::kVo, Boco::kGo, Boco::kFreqO, Boco::kFacO};
    const int from[] = {Boco::kTi, Boco::kPi, Boco::kVi,    Boco::kHi,  Boco::kOmegI,
                        Boco::kVi, Boco::kGi, Boco::kFreqI, Boco::kFacI};
    // The two lists belong together entry by entry, so a word added to one needs its partner at
    // the same place in the other.
    for (int k = 0; k < 9; ++k) boco(to[k]) = boco(from[k]);
    std::copy(boco.at(Boco::wi(1)), boco.at(Boco::wi(1)) + ns, boco.at(Boco::wo(1)));
    std::copy(boco.at(Boco::zi(1)), boco.at(Boco::zi(1)) + nele, boco.at(Boco::zo(1)));
  }
  for (int i = 1; i <= ns; ++i) {
    const double a = boco(Boco::wi(i)), b = boco(Boco::wo(i));
    // Equal boundary values would give a range of width 0, so such a species takes the range 0 to
    // 1. Values of 0.1 inside and 0.7 outside give 0.7 and 0.1. With a missing outer state this
    // holds for all species, since both sides are then equal.
    if (std::abs(a - b) <= kSmall) {
      bfsout(Bfsout::larger(i)) = 1.0;
      bfsout(Bfsout::smaller(i)) = 0.0;
    } else {
      bfsout(Bfsout::larger(i)) = std::max(a, b);
      bfsout(Bfsout::smaller(i)) = std::min(a, b);
    }
  }
}

void SectionReader::list_boundary_values() {
  header("                     Boundary values                        ");
  recio::write(units::kListing,
               "('      ','Inner boundary       ','Outer boundary      ',/,"
               "'      ','r_i     :',1PE9.2,3X,'r_o     :',1PE9.2,3X,/,"
               "'      ','T_i     :',1PE9.2,3X,'T_o     :',1PE9.2,3X,/,"
               "'      ','p_i     :',1PE9.2,3X,'p_o     :',1PE9.2,3X,/,"
               "'      ','h_i     :',1PE9.2,3X,'h_o     :',1PE9.2,3X,/,"
               "'      ','u_i     :',1PE9.2,3X,'u_o     :',1PE9.2,3X,/,"
               "'      ','G_i     :',1PE9.2,3X,'G_o     :',1PE9.2,3X)",
               boco(Boco::kRi), boco(Boco::kRo), boco(Boco::kTi), boco(Boco::kTo), boco(Boco::kPi), boco(Boco::kPo),
               boco(Boco::kHi), boco(Boco::kHo), boco(Boco::kVi), boco(Boco::kVo), boco(Boco::kGi), boco(Boco::kGo));
  constexpr const char* kRow = "(1('      ',A8,':',1PE9.2,3X,A8,':',1PE9.2,3X))";
  for (int i = 1; i <= ns_; ++i)
    recio::write(units::kListing, kRow, pub::bnsymb(i), boco(Boco::wi(i)), pub::bnsymb(i), boco(Boco::wo(i)));
  const double* sl = surface_left();
  const double* sr = surface_right();
  for (int j = 0; j < nsspec_; ++j) {
    const std::string& n = pub::bnsymb(pub::Bnsymb::kSurface + j);
    recio::write(units::kListing, kRow, n, sl[j], n, sr[j]);
  }
}

void SectionReader::translate_options() {
  // The call needs the reaction counts and boundary temperatures, so the mechanisms and states
  // must have been read. The next line already relies on the translated words.
  tqropt(raw_vector_, iord_, boco(Boco::kRi), bnbrut, pub::bnreac.nreacg, left().t(), right().t(), left().v());
  runcheck::fixing_species(binfo(Binfo::kFix), ns_);
  pub::RunInput in;
  for (int i = 1; i <= ns_; ++i) in.species.push_back(pub::bnsymb(i));
  in.complex_reactions = bnbrut;
  // The surface counts set by surface_unknowns tell the combination check which sides have surface
  // values.
  in.surface_values = {bnreacs(Bnreacs::kNsi) > 0, bnreacs(Bnreacs::kNso) > 0};
  in.radius = {boco(Boco::kRi), boco(Boco::kRo)};
  in.temperature = {left().t(), right().t()};
  in.cwir = parrad(9);
  in.sogr = boco(Boco::kGra);
  in.inflow = left().v();
  in.source = {laser(Laser::kEne), laser(Laser::kWidth), laser(Laser::kTime)};
  // The combinations are judged by the raw words of the run file, not by the translated ones.
  runcheck::combinations(pub::OptionWords(raw_vector_), in);
}

void SectionReader::output_size() {
  runcheck::output_size(pub::OptionWords(raw_vector_), ns_, nele_, ngrid_, times_, times_line_);
}

void SectionReader::sensitivity_analysis() {
  const pub::OptionWords raw(raw_vector_);
  bsens(Bsens::kChosen) = 0;
  // Without the sensitivity option the marks in the mechanism are not searched, and the chosen
  // count stays 0.
  if (raw(option::kVSens) != pub::kOff) sensitivity_marks();
}

// A source without duration or width is refused with the combinations (pub::combination_refusal).
void SectionReader::artificial_source() {
  header("                 ARTIFICIAL ENERGY SOURCE                   ");
  // The source word may be negative; the shape depends on its size alone, so the sign is dropped.
  int shape = std::abs(binfo(Binfo::kSource));
  tqrsou(shape, 0.0, 0, boco(Boco::kRi), boco(Boco::kRo), iord_);
}

void SectionReader::fixed_streams() {
  // The compositions name species by position: the first is the fuel, the second and third form
  // the air with 0.21 and 0.79. This fits only a mechanism whose species stand in that order.
  const std::pair<int, double> fuel[] = {{1, 1.0}};
  const std::pair<int, double> air[] = {{2, 0.21}, {3, 0.79}};
  stream(bfuel, ns_, fuel, 2000.0, 4954.0, 8.22e-4f, 0.0095f);
  stream(bair, ns_, air, 2000.0, 1297.0, 4.24e-4f, 0.0105f);
}

void SectionReader::mechanism_data_block() {
  // The test reads a translated word, which is one reason why this step comes late in the
  // sequence.
  if (binfo(Binfo::kMechAn) != pub::mechan::kNone) tqrmdb(ns_, nsspec_, iord_);
}

// A droplet run whose last stored profile holds the gas alone goes on as the run without droplet
// that stored it (the switch-off's options); the droplet's counts are 0.
void gas_alone_after_droplet(int& nspecp, int& ngridp) {
  constexpr int u = units::kRunFile;
  // The reading position is kept and restored around the look at the stored profiles, so later
  // reads go on from the same record.
  const long at = recio::record_number(u);
  const bool gas_alone = last_block_without_droplet(u);
  recio::position(u, at);
  if (!gas_alone) return;
  droplet_off_options();
  // The droplet counts had been filled by the particle section; with 0 the run has no droplet
  // points or species.
  nspecp = 0;
  ngridp = 0;
  recio::write(units::kListing, "(' THE LAST STORED PROFILE HOLDS THE GAS ALONE (THE DROPLET WAS SWITCHED OFF):',"
                                "' THE RUN GOES ON WITHOUT THE DROPLET')");
}

}  // namespace

void droplet_off_options() {
  // The words are changed before the plan is built, because plan_run derives the new sections from
  // them.
  binfo(Binfo::kFlow) = pub::flow::kNoMomentum;
  binfo(Binfo::kTInner) = pub::temperature_bc::kZeroGradient;
  binfo(Binfo::kWInner) = pub::species_bc::kZeroGradient;
  boco(Boco::kVi) = 0.0;
  const RunPlan fresh = plan_run(binfo, boco, bint, bgrid);
  // plan_run does not set the bath species, so it has to be saved before the residual section is
  // replaced and put back afterwards.
  const int bath = run_plan().residual.bath;
  // Flow and residual are the sections replaced; the remaining sections of the running plan keep
  // their values.
  run_plan().flow = fresh.flow;
  run_plan().residual = fresh.residual;
  run_plan().residual.bath = bath;
}

int bath_species(int nspec) {
  int bath = -1;
  double most = 0.0;
  for (int i = 1; i <= nspec; ++i) {
    const double w = boco(Boco::wi(i)) + boco(Boco::wo(i));
    // The strict comparison keeps the first species on a tie. Sums of 0.4, 1.3 and 0.3 give index
    // 1, counted from 0, and if no sum is positive the result is -1.
    if (w > most) {
      most = w;
      bath = i - 1;
    }
  }
  return bath;
}

void tqrinp(int& nspec, int& nspecp, int& nsspec, int& ngrid, int& ngridp, int& iflag) {
  SectionReader in(nsspec, iflag);
  in.preset();
  in.find_section();
  in.read_options();
  in.read_gas_species();
  in.read_surface_species();
  in.read_surface_conditions();
  in.read_mechanisms();
  in.read_complex_reactions();
  in.read_photochemical_reactions();
  in.molar_data();
  in.read_boundary_states();
  in.surface_unknowns();
  in.read_conditions(ngrid);
  in.read_species_flags();
  in.catalytic_geometry();
  in.boundary_fractions();
  in.list_boundary_values();
  in.translate_options();
  in.output_size();
  in.sensitivity_analysis();
  in.artificial_source();
  in.fixed_streams();
  in.mechanism_data_block();

  nspec = in.ns();
  // The boundary mass fractions must be complete by now, including a replaced outer state. The
  // value is stored before the droplet steps because droplet_off_options carries it over.
  run_plan().residual.bath = bath_species(nspec);
  nspecp = 0;
  ngridp = 0;
  if (binfo(Binfo::kFlow) == pub::flow::kDroplet) particle_section(in.ns(), nspecp, ngridp, iflag);
  // The particle section is read first even if the droplet turns out to be gone, and its counts
  // are then set back to 0.
  if (binfo(Binfo::kFlow) == pub::flow::kDroplet && iflag == 1) gas_alone_after_droplet(nspecp, ngridp);
  locsp(Locsp::kIord) = in.iord();
}

}  // namespace tavrun

// The driver of the preprocessor and its copy step.
#include <algorithm>
#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "ichilib.hpp"
#include "linalg/vecutil.hpp"
#include "prepdata/complex_reac.hpp"
#include "prepdata/efficiencies.hpp"
#include "prepdata/elements.hpp"
#include "prepdata/mechanism.hpp"
#include "prepdata/options.hpp"
#include "prepdata/species.hpp"
#include "prepdata/thermo.hpp"
#include "prepdata/transport_fit.hpp"
#include "physchem/blocks.hpp"
#include "physchem/boundary.hpp"
#include "physchem/combinations.hpp"
#include "physchem/runfile.hpp"
#include "recio/recio.hpp"
#include "tavinp.hpp"
#include "tavinp2.hpp"

namespace tavinp {

static_assert(mngrip == pub::kDropletRoom);

void remcom(int msgfil, int nfiin, int nficop, int& ierr) {
  ierr = 1;
  std::string rec;
  while (recio::read_record(nfiin, rec) == recio::kOk) {
    if (rec.compare(0, 4, "****") == 0 || rec.compare(0, 4, "----") == 0) continue;
    // Text beyond column 80 would be lost in the copy.
    const std::size_t last = rec.find_last_not_of(' ');
    if (last != std::string::npos && last >= 80) {
      recio::write(msgfil, "(1H0,5X,'ERROR - DEFECT INPUT ON UNIT ',I3)", nfiin);
      recio::write(msgfil, "(6X,'LINE',I6,' IS LONGER THAN 80 COLUMNS')",
                   static_cast<int>(recio::record_number(nfiin)));
      ierr = 0;
      return;
    }
    rec.resize(80, ' ');
    std::vector<std::string> words;
    for (int i = 0; i < 20; ++i) words.push_back(rec.substr(4 * i, 4));
    recio::write(nficop, "(20A4)", words);
  }
  recio::rewind(nficop);
}

namespace {

void empty_line() { recio::write(msgfil, "(2X)"); }

void abnormal_end() { recio::write(msgfil, "(3(6X,31('*'),'ABNORMAL END',31('*'),/))"); }

// One mechanism block (gas phase or surface) into the shared reaction tables.
void mechanism(Storage& s, int isurf, int ns, int nsurf, std::span<std::string> names, int& st) {
  MechanismTables& m = s.mech;
  // Element balance of every gas-phase card; surface cards are left unchecked, since surface
  // species need not list their site in the thermodynamic data.
  const pub::ElementMatrix gas{s.gas.ne, s.gas.syme.data(), s.gas.nmat.data(), nsmax};
  pub::genmec(isurf, nrmax, ns, nsurf, names, nfil11, msgfil, nfisto, m.a, m.b, m.e, m.aux, m.iarrh, m.istic, m.icov,
              m.fall, s.hcpl.data(), s.hcph.data(), s.tr.data(), m.ntb, m.inert, m.ninert, m.irever, m.isens,
              m.kslot, m.nedu, m.npro, m.nreac, nrimax, m.nrvec, st, s.lrev ? 1 : 0, s.ifalrev,
              isurf == 0 ? &gas : nullptr, nullptr);
}

// What the combination rules look at besides the options.
pub::RunInput run_input(const Storage& s) {
  pub::RunInput in;
  in.species.assign(s.nsymb.begin(), s.nsymb.begin() + s.ng);
  in.complex_reactions = s.mech.nbrut;
  const auto surface_values = [&s](const BoundaryState& b) {
    return pub::dsum(s.nsurf, b.x.data() + s.ng, 1) > 0.0;
  };
  in.surface_values = {surface_values(s.left), surface_values(s.right)};
  const auto c = [&s](int k) { return s.cond[static_cast<std::size_t>(k - 1)]; };
  in.radius = {c(condition::kRI), c(condition::kRO)};
  in.temperature = {s.left.t, s.right.t};
  in.cwir = s.cwir;
  in.sogr = c(condition::kSOGR);
  in.inflow = s.left.v;
  in.source = {c(condition::kSE), c(condition::kSW), c(condition::kST)};
  return in;
}

// Replaces the records of unit `to` by those of unit `from`.
void copy_records(int from, int to) {
  recio::rewind(from);
  recio::rewind(to);
  for (std::string rec; recio::read_record(from, rec) == recio::kOk;) recio::write_record(to, rec);
  recio::endfile(to);
}

// Closes every file; one that cannot be written out ends the program with status 4 after the
// record layer's message naming it (the run file then keeps what stood on disk before).
void close_all() {
  for (int u : {nfimol, nfisto, nfil11, nfil10, nfithe, nficon, nfimec}) {
    if (!recio::is_open(u)) continue;
    const std::string file = recio::unit_file(u);
    if (!recio::close(u)) recio::write_failed(u, file);
  }
  if (!recio::flush(msgfil)) recio::write_failed(msgfil);
}

// The run up to the normal or the abnormal end; returns the final status.
int run(Storage& s) {
  int& st = s.status;
  recio::open(nfimol, "MOLNEW");
  // The run file is written on a scratch unit; "fort.3" is replaced by it after the normal end
  // only (write_run_file), so that every other end leaves the old run file whole. One that the
  // program may not write ends it at once.
  std::error_code ec;
  if (std::filesystem::is_directory("fort.3", ec) || !recio::check_writable(nfisto, "fort.3"))
    recio::write_failed(nfisto, "fort.3");
  if (recio::open(nfisto, "", recio::OpenStatus::Scratch) != recio::kOk) recio::write_failed(nfisto);
  recio::open(nfimec, "MEC");
  recio::open(nficon, "INP");
  recio::open(nfithe, "THERMO");

  recio::write(msgfil,
               "('1',/,1X,79('*'),/,1X,4('*'),5X,'   PROGRAM TAVINP  (VERSION OF 18.05.1999)                   ',5X,"
               "4('*'),/,1X,79('*'))");

  // Comment-free copies; from here on all keyword input comes from unit 10 and all mechanism
  // input from unit 11.
  recio::open(nfil10, "fort.10", recio::OpenStatus::Replace);
  recio::open(nfil11, "fort.11", recio::OpenStatus::Replace);
  remcom(msgfil, nficon, nfil10, st);
  if (st == 0) return 0;
  remcom(msgfil, nfimec, nfil11, st);
  if (st == 0) return 0;
  const int kwd = nfil10;

  recio::write(nfisto, "('>INPUT DATA FROM PROGRAM TAVINP')");
  empty_line();

  // Options.
  pub::genopt(numopt, kwd, msgfil, nfisto, pub::ntopt(), s.iopt.data(), st);
  empty_line();
  if (st == 0) return 0;
  const pub::OptionWords option(s.iopt);
  s.lstout = option(pub::option::kOutput) == pub::output::kEcho;
  s.lrev = option(pub::option::kRevSim) != pub::kOff;

  // Gas-phase species, their thermodynamic data and element composition.
  int lst = 0;
  pub::gensym("Gas Phas", kwd, msgfil, s.ng, nsmax, s.nsymb.data(), s.ispflg.data(), lst);
  empty_line();
  if (lst >= 1) return 0;
  pub::genthe(s.ng, nfithe, msgfil, s.nsymb.data(), s.lstout, s.found.data(), s.hcpl.data(), s.hcph.data(), s.tr.data(),
              s.elsym.data(), s.elcnt.data(), st);
  if (st == 0) return 0;
  pub::elecom(s.ng, s.elsym.data(), s.elcnt.data(), nemax, s.gas.ne, s.gas.syme.data(), s.gas.emol.data(),
              s.gas.nmat.data(), s.gas.xe.data(), nsmax, s.xmol.data(), msgfil, st);
  if (st == 0) return 0;
  // The species that holds the flame in place is one of the gas species.
  if (const int fix = option(pub::option::kFix); fix > s.ng) {
    recio::write(msgfil, "(1H0,5X,'ERROR - ',A)",
                 "Option Fix = " + std::to_string(fix) + " names no gas species: the run has " + std::to_string(s.ng) +
                     " (Fix takes -1 for the temperature or a species number from 1 to " + std::to_string(s.ng) + ")");
    return 0;
  }

  // Surface species.
  pub::gensym("Surface ", kwd, msgfil, s.nsurf, nsmax - s.ng, s.nsymb.data() + s.ng, s.ispflg.data() + s.ng, lst);
  if (lst == 1) {
    recio::write(msgfil, "(' no surface species')");
    s.nsurf = 0;
  } else if (lst > 1) {
    return 0;
  }
  if (s.nsurf > mnsspe) {
    recio::write(msgfil, "(1H1,5X,'ERROR - ',I4,' surface species: the solver holds',I3)", s.nsurf, mnsspe);
    return 0;
  }
  s.ns = s.ng + s.nsurf;
  if (s.nsurf > 0) {
    pub::genthe(s.nsurf, nfithe, msgfil, s.nsymb.data() + s.ng, s.lstout, s.found.data() + s.ng,
                s.hcpl.data() + 7 * s.ng, s.hcph.data() + 7 * s.ng, s.tr.data() + 3 * s.ng, s.elsym.data() + 4 * s.ng,
                s.elcnt.data() + 4 * s.ng, st);
    if (st == 0) return 0;
  }
  pub::elecom(s.nsurf, s.elsym.data() + 4 * s.ng, s.elcnt.data() + 4 * s.ng, nemax, s.surface.ne, s.surface.syme.data(),
              s.surface.emol.data(), s.surface.nmat.data(), s.surface.xe.data(), nsmax, s.xmol.data() + s.ng, msgfil,
              st);
  if (st == 0) return 0;

  // Gas-phase species block.
  pub::inimoi(s.ng, s.nsymb.data(), s.xmol.data(), s.gas.ne, s.gas.syme.data(), s.gas.emol.data(), s.gas.xe.data(),
              nsmax, nfisto);

  // Transport fits of the gas-phase species (genspd; bounds 0 K and 2500 K, work space of 200000
  // reals, 200 integers and 200 logicals), then check.
  {
    std::vector<double> rw(200000);
    std::vector<int> iw(200);
    std::array<bool, 200> lw{};
    pub::genspd(s.ng, nfimol, nfisto, msgfil, s.nsymb.data(), s.xmol.data(), s.hcpl.data(), s.hcph.data(),
                s.tr.data(), 0.0, 2500.0, st, s.lstout, rw.data(), 200000, iw.data(), 200, lw.data(), 200);
  }
  if (st == 0) return 0;

  // Surface species block (also without surface species).
  pub::inimoi(s.nsurf, s.nsymb.data() + s.ng, s.xmol.data() + s.ng, s.surface.ne, s.surface.syme.data(),
              s.surface.emol.data(), s.surface.xe.data(), nsmax, nfisto);

  // Surface thermodynamic records and surface conditions.
  if (s.nsurf > 0)
    prthd(s.nsurf, s.hcpl.data() + 7 * s.ng, s.hcph.data() + 7 * s.ng, s.tr.data() + 3 * s.ng, s.xmol.data() + s.ng,
          s.nsymb.data() + s.ng, st, s.lstout, msgfil, nfisto);
  if (s.nsurf > 0 || option(pub::option::kSolid) == pub::kOn) {
    gencow(kwd, msgfil, nfisto, s.twall, s.cwir, option(pub::option::kImpulse), st);
    empty_line();
    if (st == 0) return 0;
    // The wall temperature within what the fits of the gas and the surface species evaluate.
    const pub::TemperatureRange fits = pub::state_range(s.tr.data(), s.ns);
    if (const pub::ValueFault f = pub::temperature_fault("Wall temperature TW", s.twall, fits)) {
      recio::write(msgfil, "(1H1,5X,'ERROR - ',A,' of the surface conditions ',A,':',1PE11.4)", f.what, f.wrong,
                   f.value);
      return 0;
    }
  }

  // Gas-phase mechanism (genmec with the gas-phase flag, on a copy of the NG names), check;
  // rewind the keyword unit; third-body efficiencies (gencef), empty line, check.
  s.ifalrev = 0;
  MechanismTables& m = s.mech;
  std::vector<std::string> gnames(s.nsymb.begin(), s.nsymb.begin() + s.ng);
  gnames.resize(static_cast<std::size_t>(s.ng + ntbmax), std::string(8, ' '));
  mechanism(s, 0, s.ng, s.ng, gnames, st);
  if (st == 0) return 0;
  // With surface species the solver keeps the third-body names between the gas and the surface
  // species' names.
  if (const int names = s.ng + m.ntb + 1; s.nsurf > 0 && names > pub::Bnsymb::kSurface - 1) {
    recio::write(msgfil,
                 "(1H1,5X,'ERROR - ',I4,' gas species and',I3,' third bodies beside surface species need',I4,"
                 "' names with the blank one: the solver holds',I4)",
                 s.ng, m.ntb, names, pub::Bnsymb::kSurface - 1);
    return 0;
  }
  recio::rewind(kwd);
  pub::gencef(m.nreac, nrmax, s.ng, m.ntb, gnames, nfil11, kwd, msgfil, nfisto, m.nedu, m.eff, st, s.ifalrev);
  empty_line();
  if (st == 0) return 0;

  // Surface mechanism (genmec with the surface flag and the whole name list).
  if (s.nsurf > 0) {
    mechanism(s, 1, s.ns, s.nsurf, s.nsymb, st);
    empty_line();
    if (st == 0) return 0;
  }

  // Particle species.
  pub::gensym("PASPECIES", kwd, msgfil, s.npart, nsmax - s.ns, s.nsymb.data() + s.ns, s.ispflg.data() + s.ns, lst);
  if (lst == 1) {
    recio::write(msgfil, "(' NO PARTICLE SPECIES')");
    s.npart = 0;
  } else if (lst > 1) {
    return 0;
  }

  // Complex reactions (gencre).
  pub::gencre(s.ns, m.nreac, s.npart, std::span<const std::string>(s.nsymb.data(), static_cast<std::size_t>(s.ns)),
              nfil11, msgfil, nfisto, option(pub::option::kSolid), m.abr, m.tbr, m.ebr, m.ord, m.stobr, m.nums, mncre,
              m.nbrut, st);
  empty_line();
  if (st == 0) return 0;

  // Photo reactions (inipho).
  {
    int npmax = 10, nphot = 0;
    inipho(s.ns, s.nsymb.data(), nfil11, msgfil, nfisto, npmax, nphot, st);
  }
  empty_line();
  if (st == 0) return 0;

  // Boundary states.
  for (int side = 0; side < 2; ++side) {
    BoundaryState& b = side == 0 ? s.left : s.right;
    recio::rewind(kwd);
    chicon(side == 0 ? "Left" : "Righ", s.ns, s.nsurf, s.gas.ne, s.nsymb.data(), s.gas.syme.data(), kwd, msgfil,
           s.hcpl.data(), s.hcph.data(), s.tr.data(), s.xmol.data(), s.gas.emol.data(), s.gas.nmat.data(), nsmax, b,
           st);
    if (st == 0) return 0;
    // A state the solver cannot take (a temperature beyond the thermodynamic data gives no
    // finite enthalpy) is not written.
    std::vector<double> record = {b.t, b.h, b.p};
    record.insert(record.end(), b.x.begin(), b.x.begin() + s.ns);
    record.insert(record.end(), {b.phi, b.g, b.v, b.freq, b.fac, b.omeg});
    const pub::ValueFault f = pub::state_fault(pub::StateRecord(record, s.ns), s.ns - s.nsurf, s.nsurf, side == 0,
                                               pub::state_range(s.tr.data(), s.ns - s.nsurf));
    if (f) {
      recio::write(msgfil, "(1H1,5X,'ERROR - ',A,' of the ',A,' boundary state ',A,':',1PE11.4)", f.what,
                   side == 0 ? "Left" : "Right", f.wrong, f.value);
      return 0;
    }
    for (int u : {msgfil, nfisto})
      recio::write(u, "(' T ,P ,X ',3X,5(1PE11.4,1X))", b.t, b.h, b.p,
                   std::span<const double>(b.x.data(), static_cast<std::size_t>(s.ns)), b.phi, b.g, b.v, b.freq, b.fac,
                   b.omeg);
    pricom(s.ns, s.nsurf, s.gas.ne, s.nsymb.data(), s.gas.syme.data(), msgfil, side == 0 ? 0.0 : 1.0, b);
  }

  // Counterflow boundary combinations that the solver cannot integrate.
  if (option(pub::option::kImpulse) == pub::flow::kCounterflow) {
    const pub::CounterflowRefusal r =
        pub::counterflow_refusal(option, option(pub::option::kInnerBou) != pub::inner_bound::kSymmetry, s.left.t, s.right.t, s.left.v);
    if (r) {
      recio::write(msgfil, pub::kCounterflowRefusalFormat, r.given, r.why, r.instead);
      return 0;
    }
    const pub::CounterflowRefusal m = missing_boundary_entry(option, s.right);
    if (m) {
      recio::write(msgfil, pub::kCounterflowRefusalFormat, m.given, m.why, m.instead);
      return 0;
    }
  }

  // Run conditions.
  recio::rewind(kwd);
  inicon(s.iopt.data(), kwd, msgfil, nfisto, s.cond.data(), st);
  empty_line();
  if (st == 0) return 0;

  // Combinations of options and input that the solver's rows cannot hold.
  if (const std::string line = pub::combination_refusal(option, run_input(s)); !line.empty()) {
    recio::write(msgfil, "(1H0,5X,'ERROR - ',A)", line);
    return 0;
  }

  // Outputs larger than the limit are refused before the run file is complete.
  {
    const auto c = [&s](int k) { return s.cond[static_cast<std::size_t>(k - 1)]; };
    const std::array<double, 4> times = {c(condition::kTSTA), c(condition::kTE), c(condition::kNT),
                                         c(condition::kNmax)};
    const pub::OutputEstimate e = pub::output_estimate(option, s.ng, s.gas.ne, whole(c(condition::kNG)), times);
    if (e.exceeds()) {
      recio::write(msgfil, "(1H0,5X,'ERROR - ',A)", pub::output_refusal(e));
      return 0;
    }
    // On finer grids the first step after a regrid may be too large for the integrator.
    if (whole(c(condition::kNG)) > ngfine)
      recio::write(msgfil,
                   "(1H0,5X,'WARNING - NG',I6,' above',I6,' grid points: the first step after a regrid, STEP',"
                   "' (or RS), may fail (\"PROBLEM NOT SOLVABLE WITH EXINT\"); a smaller STEP helps')",
                   whole(c(condition::kNG)), ngfine);
  }

  // Species flags, twenty to a line.
  const char* flags = "(' Spec. Flags',3X,20I3)";
  if (s.ns == 0) recio::write(nfisto, flags);
  for (int k = 0; k < s.ns; k += 20)
    recio::write(nfisto, flags,
                 std::span<const int>(s.ispflg.data() + k, static_cast<std::size_t>(std::min(20, s.ns - k))));

  // The end line, then the particle section and the two-dimensional rewrite.
  recio::write(nfisto, "('<   ')");
  if (option(pub::option::kImpulse) == pub::flow::kDroplet) {
    genpart(kwd, msgfil, nfisto, nsmax, s.ng, s.npart, st);
    if (st == 0) return 0;
  }
  if (option(pub::option::kFLA2D) == pub::kOn) {
    g2opt(numopt, kwd, msgfil, nfisto, st);
    if (st == 0) return 0;
  }
  return 1;
}

// The run file of a normal end in the place of "fort.3", whole or not at all: the scratch unit's
// records aside, the run-file unit on "fort.3" and the records back.
void write_run_file() {
  if (recio::open(nfiscr, "", recio::OpenStatus::Scratch) != recio::kOk) recio::write_failed(nfiscr);
  copy_records(nfisto, nfiscr);
  if (recio::open(nfisto, "fort.3", recio::OpenStatus::Rewrite) != recio::kOk) recio::write_failed(nfisto, "fort.3");
  copy_records(nfiscr, nfisto);
  if (!recio::close(nfisto)) recio::write_failed(nfisto, "fort.3");
  recio::close(nfiscr);
}

}  // namespace

int tavinp() {
  Storage s;
  const int ok = run(s);
  if (ok)
    write_run_file();
  else
    abnormal_end();
  close_all();
  return ok;
}

}  // namespace tavinp

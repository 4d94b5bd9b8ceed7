// Profile search in the run file and the restart read of one profile block.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_layout.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "blocks/tqrend.hpp"
#include "output/stored_checks.hpp"
#include "output/tqrout.hpp"
#include "start/tqrinp.hpp"
#include "start/tqrinp_checks.hpp"

namespace tavrun {

namespace {

bool starts(std::string_view s, const char* p) { return s.starts_with(p); }

// The blocks read are the run's own, stored with its state (own_blocks).
bool own = false;

// Positions before the first line beginning ">DAT", or after the last line when there is none.
void first_block(int nunit, int& ifound) {
  recio::rewind(nunit);
  std::string rec;
  for (;;) {
    if (recio::read_stat(nunit, "(A4)", rec) != recio::kOk) {
      ifound = 0;
      if (btest(Btest::kEcho) != 0)
        recio::write(bmsgf(1), "(1H ,' STRING \">DAT\" NOT FOUND, POSITIONED TO THE END ')");
      recio::backspace(nunit);
      return;
    }
    if (starts(rec, ">DAT")) {
      recio::backspace(nunit);
      return;
    }
  }
}

// Walks backwards from the current position until a line beginning with `p` has been read.
void back_to(int nunit, const char* p) {
  std::string rec;
  do {
    recio::backspace(nunit);
    recio::backspace(nunit);
    if (recio::read_stat(nunit, "(A4)", rec) != recio::kOk) return;
  } while (!starts(rec, p));
}

// Positions before the ">DAT" line of the last complete profile block, found walking back from
// the end: the last line beginning "<   " and the last ">DAT" before it. False (the position
// undefined) when there is none.
bool last_block(int nunit) {
  // Past the last record: the record number then counts the records.
  constexpr long kPastTheEnd = std::numeric_limits<long>::max();
  recio::position(nunit, kPastTheEnd);
  std::string rec;
  long n = recio::record_number(nunit);
  const auto line_starts = [&](long r, const char* p) {
    recio::position(nunit, r);
    return recio::read_record(nunit, rec) == recio::kOk && starts(rec, p);
  };
  while (--n >= 0 && !line_starts(n, "<   ")) {
  }
  while (--n >= 0 && !line_starts(n, ">DAT")) {
  }
  if (n < 0) return false;
  recio::position(nunit, n);
  return true;
}

}  // namespace

void own_blocks(bool whether) { own = whether; }

bool last_block_without_droplet(int nunit) {
  if (!last_block(nunit)) return false;
  std::string rec;
  int heads = 0;
  while (recio::read_record(nunit, rec) == recio::kOk && !starts(rec, "<   "))
    if (starts(rec, "> GR")) ++heads;
  return heads == 1;
}

namespace {

// The fields of a block's values (1PE15.8,1X) and grids (1PE25.18,2X): their widths, and the
// characters of the last of a record.
constexpr int kValueWidth = 16, kValueField = 15, kGridWidth = 27, kGridField = 25;
// Least number of points of a stored droplet grid (the gas grid's: pub::kLeastGrid).
constexpr int kMinPoints = 2;

// The refusal of a stored profile block: its message with the record that holds the value refused
// (0: the record read last), then the end.
[[noreturn]] void refuse_block(const std::string& what, long record = 0) {
  const int u = units::kRunFile;
  recio::write(units::kListing, "(' STORED PROFILE, RECORD',I8,' OF ',A,': ',A)",
               record > 0 ? record : recio::record_number(u), recio::unit_file(u), what);
  refuse_run();
}

// The record read last, which its format cannot read: refused with its text (80 characters at most).
[[noreturn]] void refuse_unreadable(int u) {
  const long at = recio::record_number(u);
  std::string text;
  recio::position(u, at - 1);
  if (recio::read_record(u, text) != recio::kOk) text.clear();
  text = text.substr(0, 80);
  text.erase(text.find_last_not_of(' ') + 1);
  refuse_block("NOT READ AS THE NUMBERS OF ITS FORMAT: \"" + text + "\"", at);
}

void refuse_count(const char* name, int n, int least) {
  refuse_block(recio::fmt("(A,' =',I11,' BELOW',I3)", name, n, least));
}

// A count above the room that the run has for it.
void refuse_room(const char* name, long long n, long long room) {
  refuse_block(recio::fmt("(A,' =',I11,' ABOVE THE ROOM OF THE RUN,',I11)", name, n, room));
}

// A single value that is not a finite number.
void refuse_value(const std::string& name, double v, long record = 0) {
  refuse_block(recio::fmt("(A,' =',1PE11.4,' IS NOT A FINITE NUMBER')", name, v), record);
}

// Where the values of a list stand: `per` to a record from record `first` (counted from 1).
struct Stored {
  long first = 0;
  int per = 5;
  long record(std::size_t i) const { return first + static_cast<long>(i) / per; }
};

// The variable name of a name line, without blanks around it.
std::string name_of(const std::string& line) { return block_name(line); }

// The name of a variable of the block must be the name the run gives it: another energy form
// (H for T), flow layout or species list is not read as this run's values.
void check_name(const char* part, int k, const std::string& stored, const std::string& run) {
  const std::string name = name_of(run);
  if (stored != name) refuse_block(recio::fmt("(A,' VARIABLE',I4,' IS ',A,', THIS RUN HAS ',A)", part, k, stored, name));
}

// A fault of a list read from the block refused, naming the record of its value.
void refuse_fault(const StoredFault& f, const Stored& at) {
  if (f) refuse_block(f.what, at.record(f.at));
}

// The values of a variable of a block within what the run (ns gas species) can evaluate
// (range_fault); the run's own blocks go on from its state and are not held to them.
void check_values(StoredKind kind, const std::string& name, std::span<const double> v, const Stored& at, int ns) {
  if (kind == StoredKind::kValue || own) return;
  refuse_fault(range_fault(kind, name, v, runcheck::gas_fits(ns)), at);
}

// A grid read from the block: finite, rising strictly from point to point.
void check_grid(const std::string& name, std::span<const double> v, const Stored& at) {
  refuse_fault(grid_fault(name, v), at);
}

// The records of a list of n values read from the block, `at.per` to a record in fields `width`
// wide (the last one's `field` characters without the blanks after it), hold their values whole:
// a record cut short reads its missing fields as blanks, 0.
void check_whole(const Stored& at, int n, int width, int field) {
  constexpr int u = units::kRunFile;
  const long back = recio::record_number(u);
  recio::position(u, at.first - 1);
  std::string_view rec;
  for (int i = 0; i < n; i += at.per) {
    const int here = std::min(at.per, n - i);
    const int least = (here - 1) * width + field;
    if (recio::read_record_view(u, rec) != recio::kOk || static_cast<int>(rec.size()) < least)
      refuse_block(recio::fmt("('A RECORD CUT SHORT:',I4,' CHARACTERS, NOT THE',I4,' OF ITS',I2,' VALUES')",
                              static_cast<int>(rec.size()), least, here),
                   at.record(static_cast<std::size_t>(i)));
  }
  recio::position(u, back);
}

// Every value of a list read from the block must be a number.
void check_finite(const std::string& name, std::span<const double> v, const Stored& at) {
  refuse_fault(finite_fault(name, v), at);
}

// The mass fractions of each of npts points sum to 1 (sums_fault); `last` holds the record of the
// last variable's values.
void check_sums(std::span<const double> y, std::size_t start, int nvar, int npts, int first, const Stored& last) {
  if (own) return;
  refuse_fault(sums_fault(y, start, nvar, npts, first), last);
}

}  // namespace

namespace {

// The formats of a block's time record and of its grid heads.
constexpr const char* kTimeHead = "(A4,21X,1PE25.18)";
constexpr const char* kGridHead = "(A4,7X,I10,11X,I10)";

// The field of `w` columns from column `at` (from 0) of a record that holds it whole; blanks first.
std::string_view digits_after_blanks(std::string_view rec, std::size_t at, std::size_t w) {
  std::string_view f = rec.substr(at, w);
  const std::size_t lead = f.find_first_not_of(' ');
  return lead == std::string_view::npos ? std::string_view() : f.substr(lead);
}

// An integer field as its writer gives it (blanks, a sign or none, digits) read straight, as the
// format reads it; false for any other form.
bool plain_int(std::string_view f, int& v) {
  if (f.empty()) return false;
  const char* first = f.data() + (f[0] == '+' ? 1 : 0);
  const char* last = f.data() + f.size();
  if (first == last || *first == '+' || (first != f.data() && *first == '-')) return false;
  const auto [end, ec] = std::from_chars(first, last, v);
  return ec == std::errc() && end == last;
}

// A real field as its writer gives it (blanks, a minus or none, digits with a point, an exponent
// E with its sign) read straight: the decimal number rounded to the nearest double, as the format
// reads it; false for any other form (implied decimals, no exponent, other letters, blanks
// within, out of range), which the format reads.
bool plain_real(std::string_view f, double& v) {
  std::size_t i = f.starts_with('-') ? 1 : 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i;
    return i - from;
  };
  std::size_t mantissa = digits();
  if (i >= f.size() || f[i] != '.') return false;
  ++i;
  mantissa += digits();
  if (mantissa == 0 || i + 2 > f.size() || f[i] != 'E' || (f[i + 1] != '+' && f[i + 1] != '-')) return false;
  i += 2;
  if (digits() == 0 || i != f.size()) return false;
  const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), v, std::chars_format::scientific);
  return ec == std::errc() && end == f.data() + f.size();
}

}  // namespace

bool block_time(std::string_view rec, double& t) {
  if (rec.size() >= 50 && plain_real(digits_after_blanks(rec, 25, 25), t)) return true;
  std::string a4;
  if (recio::read_str(rec, kTimeHead, a4, t) == recio::kOk) return true;
  t = 0.0;
  return false;
}

bool grid_head(std::string_view rec, int& points, int& vars) {
  if (rec.size() >= 42 && plain_int(digits_after_blanks(rec, 11, 10), points) &&
      plain_int(digits_after_blanks(rec, 32, 10), vars))
    return true;
  std::string a4;
  points = -1;
  vars = 0;
  if (recio::read_str(rec, kGridHead, a4, points, vars) == recio::kOk) return true;
  points = -1;
  return false;
}

std::vector<long> profile_blocks(int nunit) {
  recio::rewind(nunit);
  std::vector<long> found;
  std::string_view rec;
  long n = 0, open = -1;
  while (recio::read_record_view(nunit, rec) == recio::kOk) {
    if (starts(rec, ">DAT")) {
      open = n;
    } else if (open >= 0 && starts(rec, "<   ")) {
      found.push_back(open);
      open = -1;
    }
    ++n;
  }
  return found;
}

void position_at(int nunit, long record) { recio::position(nunit, record); }

std::vector<StoredBlock> stored_blocks(int nunit) {
  recio::rewind(nunit);
  std::vector<StoredBlock> found;
  StoredBlock open;
  bool in_block = false;
  int heads = 0, first_points = 0, first_vars = 0;
  long state = -1;  // the head of a run's state since the last block
  // Record n of the file: most are values, passed over at a glance.
  const auto visit = [&](long n, std::string_view rec) {
    if (rec.empty() || (rec[0] != '>' && rec[0] != '<' && rec[0] != '#')) return;
    if (rec[0] == '#') {
      if (in_block) return;
      if (starts(rec, kStateHead)) state = n;
      if (starts(rec, kEndedHead) && !found.empty() && found.back().end + 1 == n) found.back().ended = n;
      return;
    }
    if (starts(rec, ">DAT")) {
      open = StoredBlock{};
      open.start = n;
      open.state = std::exchange(state, -1);
      in_block = true;
      heads = 0;
    } else if (!in_block) {
      return;
    } else if (starts(rec, "<   ")) {
      // One grid head: the gas alone; two: the droplet's, then the gas's.
      if (heads == 2) {
        open.ngridp = first_points;
        open.npdep = first_vars;
      }
      open.end = n;
      found.push_back(open);
      in_block = false;
    } else if (n == open.start + 1) {
      open.time_read = block_time(rec, open.time);
    } else if (starts(rec, "> GR")) {
      int points = -1, vars = 0;
      grid_head(rec, points, vars);
      if (++heads == 1) {
        first_points = points;
        first_vars = vars;
      }
      open.ngrid = points;
    }
  };
  std::array<std::string_view, 512> batch;
  long n = 0;
  for (std::size_t got; (got = recio::read_record_views(nunit, batch)) > 0;)
    for (std::size_t r = 0; r < got; ++r) visit(n++, batch[r]);
  return found;
}

void earlier_steps(int npde, int nspec, int ngdes, int npdep, std::size_t size, const std::vector<StoredBlock>& blocks,
                   std::size_t keep) {
  keep = std::min(keep, blocks.size());
  if (keep == 0) return;
  // The steps from the blocks' heads (a droplet part's rows before the gas rows); a head that
  // cannot be read is read with its block below.
  std::vector<TableStep> steps;
  bool heads_read = true, droplet_parts = false;
  for (std::size_t b = 0; b < keep; ++b) {
    const StoredBlock& s = blocks[b];
    heads_read = heads_read && s.time_read && s.ngrid >= 0 && s.ngridp >= 0;
    droplet_parts = droplet_parts || s.ngridp > 0;
    steps.push_back({s.time, s.ngrid + s.ngridp});
  }
  if (heads_read) output_state().kept = table_records(steps, nspec, own);
  if (heads_read && output_state().kept > 0) return;
  // A run gone on without its droplet cannot read the blocks with it: the table starts anew.
  if (npdep == 0 && droplet_parts) {
    output_state().kept = 0;
    recio::write(units::kListing, "(' THE STEPS OF \"fort.87\" BEFORE THE LAST STORED PROFILE ARE NOT WRITTEN AGAIN:',"
                                  "' BLOCKS WITH THE DROPLET BEFORE IT')");
    return;
  }
  std::vector<double> y(size), yp(size);
  for (std::size_t b = 0; b < keep; ++b) {
    position_at(units::kRunFile, blocks[b].start);
    int ok = 1, ngrid = ngdes, ngridp = 0;
    double t = 0.0;
    tqrin2(npde, nspec, 0, ngrid, t, npdep, ngridp, y, yp, ok);
    result_rows(npde, nspec, ngrid, t, y.data() + (locs(Locs::kGas) - 1), ngridp, std::max(1, npdep), y.data(),
                b == 0 ? 1 : 0);
  }
}

double latest_time() {
  // The rounds' ends are sums of their spans: a few rounding units beyond the product.
  constexpr double kRoundings = 1.0e-12;
  const double tend = std::fabs(btime(Btime::kTend));
  const GridPolicy& grid = run_plan().grid;
  const double settled = grid.settle ? 1.0 + grid.settle_rounds * grid.settle_span : 1.0;
  const double asked = run_plan().accuracy.reach();
  return settled > 1.0 || asked > 1.0 ? tend * settled * asked * (1.0 + kRoundings) : tend;
}

std::string restart_time_fault(double t) {
  const double t0 = btime(Btime::kT0), tend = std::fabs(btime(Btime::kTend)), latest = latest_time();
  if (t >= t0 && t <= latest) return {};
  const bool settles = run_plan().grid.settle, asked = run_plan().accuracy.asked > 0.0;
  if (!settles && !asked)
    return recio::fmt("('TIME =',1PE11.4,' OUTSIDE T0 =',1PE11.4,' .. |TEND| =',1PE11.4)", t, t0, tend);
  const char* rounds = settles && asked ? "GridKeep 2 AND ACCU" : settles ? "GridKeep 2" : "ACCU";
  return recio::fmt(
      "('TIME =',1PE11.4,' OUTSIDE T0 =',1PE11.4,' .. ',1PE10.4,', |TEND| =',1PE11.4,"
      "' AND THE ROUNDS OF ',A)",
      t, t0, latest, tend, rounds);
}

void restart_time(double t, long start) {
  const std::string fault = restart_time_fault(t);
  if (fault.empty()) return;
  if (start == kLastBlock) {
    const std::vector<long> blocks = profile_blocks(units::kRunFile);
    start = blocks.empty() ? kLastBlock : blocks.back();
  }
  // The time record, the second of the block (records counted from 1).
  if (start != kLastBlock) position_at(units::kRunFile, start + 2);
  refuse_block(fault);
}

std::vector<StoredBlock> blocks_in_time_order() {
  const std::vector<StoredBlock> blocks = stored_blocks(units::kRunFile);
  double before = 0.0;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    // The time record, the second of the block (records counted from 1).
    const double t = blocks[b].time;
    const long record = blocks[b].start + 2;
    if (!blocks[b].time_read || !std::isfinite(t)) refuse_value("TIME", t, record);
    if (b > 0 && t < before)
      refuse_block(recio::fmt("('TIME =',1PE11.4,' OF BLOCK',I5,' BEFORE THE TIME',1PE11.4,' OF THE BLOCK BEFORE IT:',"
                              "' THE STORED PROFILES ARE OUT OF TIME ORDER')",
                              t, static_cast<int>(b + 1), before),
                   record);
    before = t;
  }
  return blocks;
}

void posit(int mode, int nunit, int& ifound) {
  ifound = 1;
  if (mode != 1) {
    first_block(nunit, ifound);
    return;
  }
  if (last_block(nunit)) return;
  // No complete block: the search from the start says so (with the echo flag) and positions.
  recio::rewind(nunit);
  std::string rec;
  const int msg = bmsgf(1);
  for (;;) {
    if (recio::read_stat(nunit, "(A4)", rec) != recio::kOk) {
      ifound = 0;
      if (btest(Btest::kEcho) != 0)
        recio::write(msg, "(1H ,' END OF FILE ENCOUNTERED DURING SEARCH FOR \">DAT\",',' POSITION : END OF FILE ')");
      recio::backspace(nunit);
      return;
    }
    if (starts(rec, ">DAT")) break;
  }
  for (;;) {
    if (recio::read_stat(nunit, "(A4)", rec) != recio::kOk) {
      if (btest(Btest::kEcho) != 0) recio::write(msg, "(1H ,' END OF FILE ENCOUNTERED DURING SEARCH FOR \"<   \"')");
      ifound = 0;
      first_block(nunit, ifound);
      ifound = 0;
      return;
    }
    if (starts(rec, "<   ")) break;
  }
  while (recio::read_stat(nunit, "(A4)", rec) == recio::kOk) {
  }
  back_to(nunit, "<   ");
  back_to(nunit, ">DAT");
  recio::backspace(nunit);
}

void tqrin2(int npde, int /*unused1*/, int /*unused2*/, int& ngrid, double& time, int npdep, int& ngridp,
            std::span<double> y, std::span<double> yp, int& ifound) {
  constexpr int u = units::kRunFile;
  std::string rec;
  bool eof = false;
  // A read of the block; the end of the file ends the read of the block.
  auto get = [&](const char* format, auto&&... t) {
    if (eof) return false;
    int st = recio::read_stat(u, format, t...);
    if (st == recio::kEnd) eof = true;
    else if (st != recio::kOk) refuse_unreadable(u);
    return !eof;
  };
  auto skip = [&]() {
    if (!eof && recio::read_record(u, rec) != recio::kOk) eof = true;
    return !eof;
  };
  // A name line; the block's end (or the next block) in its place ends the block early.
  auto name_line = [&]() {
    if (skip() && (starts(rec, "<   ") || starts(rec, ">DAT"))) eof = true;
    return !eof;
  };

  do {
    if (!get("(A4)", rec)) break;
  } while (!starts(rec, ">DAT"));
  if (get(kTimeHead, rec, time) && !std::isfinite(time)) refuse_value("TIME", time);
  // A grid head: the point count, and the variables per point when the field is there.
  auto head = [&](int& n, int nvar, const char* name) {
    int stored = 0;
    if (!get(kGridHead, rec, n, stored)) return false;
    if (stored != 0 && stored != nvar)
      refuse_block(recio::fmt("(A,' =',I11,', THIS RUN HAS',I11)", name, stored, nvar));
    return true;
  };

  // nvar named variables of npts values and derivatives each, point-major from y[first]; the
  // run names variable k name_in_run(k) and checks it as kind_of(k) says; the mass fractions (the
  // variables from `species` on) of each point sum to 1.
  auto variables = [&](int nvar, int npts, int first, const char* part, const std::string& (*name_in_run)(int),
                       const auto& kind_of, int species) {
    std::vector<double> v(static_cast<std::size_t>(npts)), d(v.size());
    const long records = (npts + 4) / 5;
    Stored values;
    for (int k = 1; k <= nvar && !eof; ++k) {
      if (!name_line()) break;
      const std::string name = name_of(rec);
      check_name(part, k, name, name_in_run(k));
      values = {recio::record_number(u) + 1, 5};
      get("(5(1PE15.8,1X))", std::span<double>(v));
      get("(5(1PE15.8,1X))", std::span<double>(d));
      if (eof) break;
      check_whole(values, npts, kValueWidth, kValueField);
      check_whole({values.first + records, 5}, npts, kValueWidth, kValueField);
      check_finite(name, v, values);
      check_finite(name + " DERIVATIVE", d, {values.first + records, 5});
      check_values(kind_of(k), name, v, values, npde - locs(Locs::kNpdeg));
      for (int i = 1; i <= npts; ++i) {
        const auto at = static_cast<std::size_t>(first + (i - 1) * nvar + k - 1);
        y[at] = v[static_cast<std::size_t>(i - 1)];
        yp[at] = d[static_cast<std::size_t>(i - 1)];
      }
    }
    if (!eof) check_sums(y, static_cast<std::size_t>(first), nvar, npts, species, values);
  };

  if (npdep >= 1 && !eof) {
    head(ngridp, npdep, "NPDEP");
    if (!eof) {
      if (ngridp < kMinPoints) refuse_count("NGRIDP", ngridp, kMinPoints);
      if (ngridp > MNGRIP) refuse_room("NGRIDP", ngridp, MNGRIP);
      if (static_cast<long long>(npdep) * ngridp > static_cast<long long>(y.size()))
        refuse_room("NEQP", static_cast<long long>(npdep) * ngridp, static_cast<long long>(y.size()));
      skip();
      const std::span<double> psi(meshp.at(Meshp::kPsi + 1), static_cast<std::size_t>(ngridp));
      const Stored grid{recio::record_number(u) + 1, 3};
      if (get("(1PE25.18,2X,1PE25.18,2X,1PE25.18)", psi)) {
        check_whole(grid, ngridp, kGridWidth, kGridField);
        check_grid("DROPLET GRID", psi, grid);
      }
      variables(npdep, ngridp, 0, "DROPLET", droplet_variable, droplet_kind, locsp(Locsp::kNpdegp) + 1);
      const int kr = locsp(Locsp::kRho);
      if (!eof && kr >= 1 && kr <= npdep)
        for (int i = 1; i <= ngridp; ++i)
          meshp(Meshp::kRho + i) = y[static_cast<std::size_t>((i - 1) * npdep + kr - 1)];
    }
  }

  int ng = ngrid;
  if (!eof) head(ng, npde, "NPDE");
  if (!eof) {
    const int neqp = npdep >= 1 ? npdep * ngridp : 0;
    const int nsi = bnreacs(Bnreacs::kNsi), nso = bnreacs(Bnreacs::kNso);
    if (ng < pub::kLeastGrid) refuse_count("NGRID", ng, pub::kLeastGrid);
    if (ng > mesh.points()) refuse_room("NGRID", ng, mesh.points());
    const long long need = static_cast<long long>(neqp) + nsi + static_cast<long long>(npde) * ng + nso;
    const auto room = static_cast<long long>(std::min(y.size(), yp.size()));
    if (need > room) refuse_room("NEQ", need, room);
    ngrid = ng;
    locs(Locs::kInnerSurf) = neqp + 1;
    locs(Locs::kGas) = locs(Locs::kInnerSurf) + nsi;
    locs(Locs::kOuterSurf) = locs(Locs::kGas) + npde * ngrid;
    const int l1 = locs(Locs::kInnerSurf), lg = locs(Locs::kGas), lo = locs(Locs::kOuterSurf);
    skip();
    const std::span<double> psi(mesh.at(Mesh::kPsi), static_cast<std::size_t>(ngrid));
    const Stored grid{recio::record_number(u) + 1, 3};
    if (get("(1PE25.18,2X,1PE25.18,2X,1PE25.18)", psi)) {
      check_whole(grid, ngrid, kGridWidth, kGridField);
      check_grid("GRID", psi, grid);
    }
    auto surface = [&](int start, int n) {
      for (int j = 0; j < n && !eof; ++j) {
        if (!name_line()) break;
        const std::string name = name_of(rec);
        check_name("SURFACE", j + 1, name, pub::bnsymb(pub::Bnsymb::kSurface + j));
        double v[2] = {0.0, 0.0};
        const Stored at{recio::record_number(u) + 1, 2};
        if (get("(5(1PE15.8,1X))", std::span<double>(v, 2))) {
          check_whole(at, 2, kValueWidth, kValueField);
          check_finite(name + " VALUE, DERIVATIVE", std::span<const double>(v, 2), at);
          y[static_cast<std::size_t>(start + j - 1)] = v[0];
          yp[static_cast<std::size_t>(start + j - 1)] = v[1];
        }
      }
    };
    if (boundary_kind(binfo, Binfo::kWInner).unknowns) surface(l1, nsi);
    variables(npde, ngrid, lg - 1, "GAS", gas_variable, gas_kind, locs(Locs::kNpdeg) + 1);
    if (boundary_kind(binfo, Binfo::kWOuter).unknowns) surface(lo, nso);
    skip();
  }
  if (eof) {
    ifound = 0;
    recio::write(units::kListing, "(1H ,' END OF FILE DETECTED DURING INPUT OF PROFILES ')");
    return;
  }
  if (binfo(Binfo::kUniformT) != pub::kOff && std::abs(boco(Boco::kTi) - boco(Boco::kTo)) / boco(Boco::kTo) > 1e-6) {
    recio::write(units::kListing, "(' TIB .NE. TOB for homogeneous temperature')");
    refuse_run();
  }
}

}  // namespace tavrun

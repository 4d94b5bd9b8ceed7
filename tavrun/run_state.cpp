// The run's own state: kept at the moments the run goes on from, stored before each profile block,
// read back and put in place by a restart.
#include "run_state.hpp"

#include <algorithm>
#include <bit>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_driver.hpp"
#include "blocks/blocks_grid.hpp"
#include "blocks/blocks_layout.hpp"
#include "blocks/blocks_output.hpp"
#include "blocks/blocks_residual.hpp"
#include "blocks/runclock.hpp"
#include "blocks/tqrend.hpp"
#include "driver_state.hpp"
#include "grid/modgri.hpp"
#include "integrators/exint.hpp"
#include "nonlin/nlsol1.hpp"
#include "output/tqrout.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace tavrun::drive {

namespace {

// The forms of the stored state: 1 stood in the run file before its block (run files of the
// earlier code, still read), 2 is the state file of its own that names its block. A state of
// another form is not read.
constexpr int kInlineForm = 1;
constexpr int kFileForm = 2;
constexpr const char* kHeadWrite =
    "('#RUN STATE',I4,' OUTPUT',I10,' BLOCK',I10,' MOMENT',I2,' TIME',1PE24.16E3,' INPUT ',A16,' SECTIONS',I4,"
    "' SUM ',A16,' LINES',I11,' TO',I11)";
constexpr const char* kHeadRead = "(10X,I4,7X,I10,6X,I10,7X,I2,5X,E24.16,7X,A16,9X,I4,5X,A16)";
constexpr const char* kFileHeadRead = "(10X,I4,7X,I10,6X,I10,7X,I2,5X,E24.16,7X,A16,9X,I4,5X,A16,6X,I11,3X,I11)";
constexpr const char* kFormRead = "(10X,I4)";
constexpr const char* kSectionWrite = "('#',A11,2I12)";
constexpr const char* kSectionRead = "(1X,A11,2I12)";
constexpr const char* kInts = "(6I12)";
constexpr std::size_t kIntsPer = 6, kRealsPer = 3, kNameField = 11;
constexpr const char* kReals = "(3(1PE24.16E3))";
constexpr const char* kReadReals = "(3E24.16)";
// The line of the run's end stays in the run file, after its last block, in its first form.
constexpr int kEndedForm = 1;
constexpr const char* kEndedWrite = "('#RUN ENDED',I4,' OUTPUT',I10,' STATUS',I4)";
constexpr const char* kEndedRead = "(10X,I4,7X,I10,7X,I4)";
// The headline results of a round kept at most, and the characters of a name.
constexpr int kMostResults = 16;
constexpr std::size_t kNameRoom = 8;
// Work words at the head of the integrators' arrays that the driver keeps over its Newton solves.
constexpr std::size_t kHeadWords = Integration::kStartWords;

// One named part of a state: its whole numbers and its reals, in the order of the visit.
struct Section {
  std::string name;
  std::vector<int> ints;
  std::vector<double> reals;
};

// A state kept: its moment and its parts.
struct Kept {
  Moment moment = Moment::kNone;
  std::vector<Section> sections;
  std::size_t used = 0;  // the parts of the latest visit
};

// The latest moment of the run, and the state a restart read.
Kept& latest() {
  static Kept k;
  return k;
}
Kept& read_back() {
  static Kept k;
  return k;
}

// The values of a visit go into a kept state.
class Take {
 public:
  explicit Take(Kept& k) : k_(k) { k_.used = 0; }
  static constexpr bool kRestoring = false;
  void section(const char* name) {
    if (k_.sections.size() <= k_.used) k_.sections.emplace_back();
    cur_ = &k_.sections[k_.used++];
    cur_->name = name;
    cur_->ints.clear();
    cur_->reals.clear();
  }
  void operator()(std::span<int> v) { cur_->ints.insert(cur_->ints.end(), v.begin(), v.end()); }
  void operator()(std::span<double> v) { cur_->reals.insert(cur_->reals.end(), v.begin(), v.end()); }
  void operator()(bool& b) { cur_->ints.push_back(b ? 1 : 0); }
  void refuse() {}
  bool ok() const { return true; }

 private:
  Kept& k_;
  Section* cur_ = nullptr;
};

// The values of a kept state go back where a visit reaches; `fits` false when the state does not
// have the parts or the sizes the visit asks for (nothing is written beyond the room of an array).
class Give {
 public:
  explicit Give(const Kept& k) : k_(k) {}
  static constexpr bool kRestoring = true;
  void section(const char* name) {
    end_section();
    cur_ = at_ < k_.used && k_.sections[at_].name == name ? &k_.sections[at_] : nullptr;
    ++at_;
    ints_ = reals_ = 0;
    if (cur_ == nullptr) ok_ = false;
  }
  void operator()(std::span<int> v) {
    if (!ok_ || cur_ == nullptr || ints_ + v.size() > cur_->ints.size()) {
      ok_ = false;
      return;
    }
    std::copy_n(cur_->ints.begin() + static_cast<std::ptrdiff_t>(ints_), v.size(), v.begin());
    ints_ += v.size();
  }
  void operator()(std::span<double> v) {
    if (!ok_ || cur_ == nullptr || reals_ + v.size() > cur_->reals.size()) {
      ok_ = false;
      return;
    }
    std::copy_n(cur_->reals.begin() + static_cast<std::ptrdiff_t>(reals_), v.size(), v.begin());
    reals_ += v.size();
  }
  void operator()(bool& b) {
    int v = 0;
    (*this)(std::span<int>(&v, 1));
    b = v != 0;
  }
  bool fits() {
    end_section();
    return ok_ && at_ == k_.used;
  }
  // Marks the state as not fitting (a size beyond the room of the run).
  void refuse() { ok_ = false; }
  bool ok() const { return ok_; }

 private:
  void end_section() {
    if (cur_ != nullptr && (ints_ != cur_->ints.size() || reals_ != cur_->reals.size())) ok_ = false;
    cur_ = nullptr;
  }
  const Kept& k_;
  const Section* cur_ = nullptr;
  std::size_t at_ = 0, ints_ = 0, reals_ = 0;
  bool ok_ = true;
};

// The first `count` values of an array of the run, or none (and the visit refused) when the array
// has no room for them.
template <class V, class T>
std::span<T> room(V& v, std::vector<T>& a, long long count) {
  if (count < 0 || count > static_cast<long long>(a.size())) {
    if constexpr (V::kRestoring) v.refuse();
    return {};
  }
  return std::span<T>(a.data(), static_cast<std::size_t>(count));
}

template <class V, class T, int N>
void words(V& v, Words<T, N>& w) {
  v(std::span<T>(w.w));
}

template <class V>
void ints(V& v, std::initializer_list<int*> xs) {
  for (int* x : xs) v(std::span<int>(x, 1));
}
template <class V>
void reals(V& v, std::initializer_list<double*> xs) {
  for (double* x : xs) v(std::span<double>(x, 1));
}

// Every value of the run's state at a return, in one order. The sizes come first: a restore sets
// them before it reaches the arrays they size.
template <class V>
void visit(V& v, Sizes& n, State& s, Loop& loop, Outputs& out) {
  v.section("SIZES");
  ints(v, {&n.nspec, &n.nspecp, &n.nsspec, &n.ngdes, &n.ngridp_in, &n.ngrid, &n.ngridp, &n.npde, &n.nf,
           &n.ndifgas, &n.bflag, &n.npdep, &n.nfp, &n.ndifdrop, &n.ndifp, &n.npdei, &n.nsr, &n.nsi, &n.nso, &n.ndifg,
           &n.neqp, &n.neqg, &n.neq, &n.ngridin, &n.ml, &n.mu, &n.nzc, &n.nzv, &n.chv});
  if (n.ngrid < 0 || n.ngrid > mesh.points() || n.neq < 0) v.refuse();

  v.section("BLOCKS");
  v(std::span<int>(binfo.info));
  words(v, btime);
  words(v, bint);
  v(std::span<double>(&bfix.rfix, 1));
  ints(v, {&bfix.jfix, &bfix.ifix, &bbgg.impose});
  v(std::span<double>(&bbgg.vfix, 1));
  words(v, bbova);
  words(v, locs);
  words(v, locsp);
  words(v, boco);
  words(v, bocop);
  words(v, bindrg);
  words(v, laser);
  words(v, bsens);
  words(v, bgrid);
  v(std::span<double>(bparm.rpar));
  v(std::span<int>(bparm.ipar));

  v.section("GRID");
  for (int a = 0; a < 7; ++a)
    v(std::span<double>(mesh.at(a), static_cast<std::size_t>(std::clamp(n.ngrid, 0, mesh.points()))));
  words(v, meshp);

  v.section("STATE");
  v(std::span<double>(&s.t, 1));
  const long long length = static_cast<long long>(n.neq) + bsens(Bsens::kNsens);
  v(room(v, s.yi, length));
  v(room(v, s.ypi, length));

  v.section("LOOP");
  reals(v, {&loop.dt, &loop.tout, &loop.loopf, &loop.settle_end, &loop.settle_span, &loop.pass_start});
  v(loop.switch_off_rest);
  v(loop.negative_tend);
  v(loop.restart_used);
  v(loop.started_afresh);
  v(loop.interpolated);
  ints(v, {&loop.short_steps, &loop.normal_steps, &loop.reductions, &loop.stalled, &loop.settle_rounds,
           &loop.asked_rounds});
  loop.integration.carried(v);
  // The steady results of the round before (names as their characters).
  int earlier_results = static_cast<int>(loop.earlier.results.size());
  ints(v, {&loop.asked_cap, &loop.earlier.points, &earlier_results});
  if constexpr (V::kRestoring) {
    if (earlier_results < 0 || earlier_results > kMostResults) v.refuse();
    if (v.ok()) loop.earlier.results.assign(static_cast<std::size_t>(earlier_results), Headline{});
  }
  for (Headline& h : loop.earlier.results) {
    std::array<int, kNameRoom> name{};
    std::copy_n(h.name.begin(), std::min(h.name.size(), name.size()), name.begin());
    v(std::span<int>(name));
    if constexpr (V::kRestoring) h.name.assign(name.begin(), std::find(name.begin(), name.end(), 0));
    v(std::span<double>(&h.value, 1));
    v(h.at_outlet);
  }

  v.section("OUTPUTS");
  ints(v, {&out.nout, &out.toggle, &out.imaxres, &out.blocks});
  reals(v, {&out.maxres, &out.sum_defect, &out.sum_defect_time});
  ints(v, {&out.sum_defect_point});
  v(out.restart_current);
  v(out.full_is_return);
  int calls = static_cast<int>(out.calls), returns = static_cast<int>(run_clock().returns);
  ints(v, {&calls, &returns, &output_state().icount, &output_state().outputs, &bnumo(Bnumo::kCount)});
  if constexpr (V::kRestoring) {
    out.calls = calls;
    run_clock().returns = returns;
  }

  v.section("WORK");
  int lrw = bwork.lrw(), liw = bwork.liw();
  ints(v, {&lrw, &liw});
  if constexpr (V::kRestoring) {
    if (v.ok() && (lrw < static_cast<int>(kHeadWords) || liw < static_cast<int>(kHeadWords))) v.refuse();
    if (v.ok()) {
      bwork.rwork.resize(static_cast<std::size_t>(std::max(lrw, bwork.lrw())));
      bwork.iwork.resize(static_cast<std::size_t>(std::max(liw, bwork.liw())));
    }
  }
  if (v.ok()) {
    v(std::span<int>(bwork.iwork.data(), kHeadWords));
    v(std::span<double>(bwork.rwork.data(), kHeadWords));
  }

  v.section("INTEGRATOR");
  // The extrapolation integrator's work blocks, where its last call laid them out within the work
  // arrays of the run.
  pub::ExintState& ex = pub::exint_state();
  const bool laid_out = ex.loc(61) > 0 && ex.loc(61) - 1 <= bwork.lrw() && ex.loc(21) - 1 <= bwork.liw();
  bool blocks = laid_out;
  v(blocks);
  pub::exint_carried(ex, blocks && v.ok() ? bwork.iwork.data() : nullptr, bwork.liw(),
                     blocks && v.ok() ? bwork.rwork.data() : nullptr, bwork.lrw(), v);
  pub::nlsol1_carried(pub::nlsol1_state(), v);
  v(std::span<int>(modgri_state().icont));
  v(modgri_state().moved);
}

// The sum over every value of a state's parts (FNV-1a over their names, counts, whole numbers and
// the bits of their reals, which the stored text gives back exactly): a value changed on disk,
// though still a number, does not give it.
std::uint64_t value_sum(const std::vector<Section>& sections, std::size_t used) {
  std::uint64_t h = 14695981039346656037ULL;
  const auto add = [&h](std::uint64_t x) {
    for (int b = 0; b < 8; ++b) {
      h ^= (x >> (8 * b)) & 0xFFU;
      h *= 1099511628211ULL;
    }
  };
  for (std::size_t i = 0; i < used; ++i) {
    const Section& sec = sections[i];
    for (const char c : sec.name) add(static_cast<unsigned char>(c));
    add(sec.ints.size());
    add(sec.reals.size());
    for (const int v : sec.ints) add(static_cast<std::uint64_t>(static_cast<std::int64_t>(v)));
    for (const double v : sec.reals) add(std::bit_cast<std::uint64_t>(v == 0.0 ? 0.0 : v));
  }
  return h;
}

// The text of a fingerprint: 16 hexadecimal digits.
std::string hex(std::uint64_t f) {
  char text[17] = "0000000000000000";
  char digits[17];
  const auto r = std::to_chars(digits, digits + 16, f, 16);
  const auto len = static_cast<std::size_t>(r.ptr - digits);
  std::copy(digits, r.ptr, text + 16 - len);
  return std::string(text, 16);
}

// A restart refuses the state stored on `unit` (the run file or the state file): the message names
// the file and the record.
[[noreturn]] void refuse_state(int unit, long record, const std::string& what) {
  recio::write(units::kListing, "(' RUN STATE, RECORD',I8,' OF ',A,': ',A)", record, recio::unit_file(unit), what);
  refuse_run();
}

// The most parts of a state, and of values of a part, that a restart reads.
constexpr int kMostSections = 64;
constexpr std::size_t kMostValues = 100000000;

// A part of a state as a restart takes it: a name that its field holds, counts within the limits,
// every real a finite number. The message (empty: none) and the record that holds the fault,
// counted from the part's head (0).
struct PartFault {
  std::string what;
  long record = 0;
};
PartFault part_fault(const Section& sec) {
  if (sec.name.empty() || sec.name.size() > kNameField || sec.ints.size() > kMostValues ||
      sec.reals.size() > kMostValues)
    return {"A PART OF THE STATE IS NOT READ AS ITS HEAD", 0};
  const long reals = 1 + static_cast<long>((sec.ints.size() + kIntsPer - 1) / kIntsPer);
  for (std::size_t i = 0; i < sec.reals.size(); ++i)
    if (!std::isfinite(sec.reals[i]))
      return {recio::fmt("('VALUE',I10,' OF ',A,' =',1PE11.4,' IS NOT A FINITE NUMBER')", static_cast<long long>(i + 1),
                         sec.name, sec.reals[i]),
              reals + static_cast<long>(i / kRealsPer)};
  return {};
}

// The whole numbers and the reals of a section, read from the records that follow its head.
bool read_values(int u, Section& sec, int ni, int nr) {
  sec.ints.assign(static_cast<std::size_t>(ni), 0);
  sec.reals.assign(static_cast<std::size_t>(nr), 0.0);
  if (ni > 0 && recio::read_stat(u, kInts, std::span<int>(sec.ints)) != recio::kOk) return false;
  return nr == 0 || recio::read_stat(u, kReadReals, std::span<double>(sec.reals)) == recio::kOk;
}

}  // namespace

void keep_start() {
  latest().moment = Moment::kStart;
  latest().used = 0;
}

void keep_none() {
  latest().moment = Moment::kNone;
  latest().used = 0;
}

void keep_return(Sizes& n, State& s, Loop& loop, Outputs& out) {
  Kept& k = latest();
  Take take(k);
  visit(take, n, s, loop, out);
  k.moment = Moment::kReturn;
}

namespace {

// The state of every block while the run file holds at most kEveryState blocks, then of every
// stride-th one, the stride doubling with the blocks: a stop goes on from a state less than a
// 2 kEveryState-th of the outputs back, and a run of thousands of outputs writes hundreds of states.
constexpr int kEveryState = 32;

bool state_due(int block) {
  int stride = 1;
  while (2 * stride * kEveryState <= block) stride *= 2;
  return block % stride == 0;
}

// The state of the newest block when it was not due: written at the end of the run, so that the
// run file's end line follows the block the state file names.
struct Waiting {
  bool due = false;
  Kept kept;
  long call = 0;
  int block = 0;
  double t = 0.0;
  long first = 0, last = 0;
};
Waiting& waiting() {
  static Waiting w;
  return w;
}

// The records of the values of each part of the state as last written, with the values they
// hold: the states of successive blocks share most of their values, and a record whose values are
// the same to the bit is the same text, written again as it stands.
template <class T>
struct Written {
  std::vector<T> values;
  std::vector<std::string> records;
};

template <class T>
bool same_bits(T a, T b) {
  if constexpr (std::is_same_v<T, double>)
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
  else
    return a == b;
}

// The values v of part `part` in records of `per` values each, with the format `format`.
template <class T>
void put_values(int u, std::vector<Written<T>>& written, recio::PreparedFormat& format, std::size_t per,
                std::size_t part, std::span<const T> v) {
  if (written.size() <= part) written.resize(part + 1);
  Written<T>& w = written[part];
  const std::size_t lines = (v.size() + per - 1) / per;
  if (w.values.size() != v.size()) {
    w.values.assign(v.size(), T{});
    w.records.assign(lines, std::string());
  }
  std::vector<std::string> made;
  for (std::size_t l = 0; l < lines; ++l) {
    const std::size_t first = l * per, count = std::min(per, v.size() - first);
    std::string& record = w.records[l];
    bool same = !record.empty();
    for (std::size_t i = first; same && i < first + count; ++i) same = same_bits(v[i], w.values[i]);
    if (!same) {
      const std::span<const T> line = v.subspan(first, count);
      made = format.records(recio::OutList(line));
      record.swap(made.front());
      std::copy(line.begin(), line.end(), w.values.begin() + static_cast<std::ptrdiff_t>(first));
    }
    recio::write_record(u, record);
  }
}

void put_ints(int u, std::size_t part, std::span<const int> v) {
  static std::vector<Written<int>> written;
  static recio::PreparedFormat format(kInts);
  put_values(u, written, format, kIntsPer, part, v);
}

void put_reals(int u, std::size_t part, std::span<const double> v) {
  static std::vector<Written<double>> written;
  static recio::PreparedFormat format(kReals);
  put_values(u, written, format, kRealsPer, part, v);
}

// The state k of block `block` into the state file: written whole aside, then put in the place of
// the state before, so that a run stopped at any moment leaves the one or the other.
void put_state(const Kept& k, long call, int block, double t, long first, long last) {
  constexpr int u = units::kRunState;
  const std::string file = recio::unit_file(u);
  if (recio::open(u, file, recio::OpenStatus::Rewrite) != recio::kOk)
    write_failure(u, file, " THE RUN STATE CANNOT BE WRITTEN: " + file);
  recio::write(u, kHeadWrite, kFileForm, call, block, static_cast<int>(k.moment), t, hex(input_fingerprint()),
               static_cast<int>(k.used), hex(value_sum(k.sections, k.used)), first, last);
  for (std::size_t i = 0; i < k.used; ++i) {
    const Section& sec = k.sections[i];
    recio::write(u, kSectionWrite, sec.name, static_cast<long long>(sec.ints.size()),
                 static_cast<long long>(sec.reals.size()));
    if (!sec.ints.empty()) put_ints(u, i, sec.ints);
    if (!sec.reals.empty()) put_reals(u, i, sec.reals);
  }
  if (!recio::close(u)) write_failure(u, file, " THE RUN STATE CANNOT BE WRITTEN: " + file);
}

}  // namespace

void write_state(long call, int block, double t, long first, long last) {
  const Kept& k = latest();
  Waiting& w = waiting();
  w.due = false;
  if (k.moment == Moment::kNone) {
    // No state of this block: none of an earlier block stays to be taken for it.
    const std::string file = recio::unit_file(units::kRunState);
    std::error_code ec;
    if (!std::filesystem::remove(file, ec) && ec)
      write_failure(units::kRunState, file, " THE RUN STATE CANNOT BE REMOVED: " + file);
    return;
  }
  if (state_due(block)) {
    put_state(k, call, block, t, first, last);
    return;
  }
  w.kept.moment = k.moment;
  w.kept.used = k.used;
  if (w.kept.sections.size() < k.used) w.kept.sections.resize(k.used);
  std::copy_n(k.sections.begin(), k.used, w.kept.sections.begin());
  w.call = call;
  w.block = block;
  w.t = t;
  w.first = first;
  w.last = last;
  w.due = true;
}

void write_waiting_state() {
  Waiting& w = waiting();
  if (!w.due) return;
  put_state(w.kept, w.call, w.block, w.t, w.first, w.last);
  w.due = false;
}

StateFault state_fault() {
  const Kept& k = latest();
  StateFault f;
  if (k.moment == Moment::kNone) return f;
  f.records = 1;
  if (k.used > static_cast<std::size_t>(kMostSections)) {
    f.what = recio::fmt("('SECTIONS =',I11)", static_cast<int>(k.used));
    f.record = 1;
  }
  for (std::size_t i = 0; i < k.used; ++i) {
    const Section& sec = k.sections[i];
    if (const PartFault p = part_fault(sec); f.what.empty() && !p.what.empty()) {
      f.what = p.what;
      f.record = f.records + 1 + p.record;
    }
    f.records += 1 + static_cast<long>((sec.ints.size() + kIntsPer - 1) / kIntsPer) +
                 static_cast<long>((sec.reals.size() + kRealsPer - 1) / kRealsPer);
  }
  return f;
}

void write_ended(long call, int status) {
  recio::write(units::kRunFile, kEndedWrite, kEndedForm, call, status);
}

std::uint64_t input_fingerprint() {
  static std::uint64_t kept = 0;
  static bool made = false;
  if (made) return kept;
  // FNV-1a over the records and their line ends, up to and with the first end line.
  constexpr int u = units::kRunFile;
  const long at = recio::record_number(u);
  recio::rewind(u);
  std::uint64_t h = 14695981039346656037ULL;
  const auto add = [&h](std::string_view text) {
    for (const char c : text) {
      h ^= static_cast<unsigned char>(c);
      h *= 1099511628211ULL;
    }
    h ^= static_cast<unsigned char>('\n');
    h *= 1099511628211ULL;
  };
  std::string_view rec;
  while (recio::read_record_view(u, rec) == recio::kOk) {
    add(rec);
    if (rec.starts_with("<   ")) break;
  }
  recio::position(u, at);
  kept = h;
  made = true;
  return h;
}

namespace {

// The parts of a state on unit u after its head (record `head`), `count` of them, into the state
// read back; then its sum. A part or value that is not read as its format, or values that do not
// give the sum, end the run naming the record.
void read_parts(int u, long head, int count, const std::string& sum) {
  Kept& k = read_back();
  if (count < 0 || count > kMostSections) refuse_state(u, head, recio::fmt("('SECTIONS =',I11)", count));
  k.sections.resize(static_cast<std::size_t>(count));
  for (Section& sec : k.sections) {
    int ni = -1, nr = -1;
    const long at = recio::record_number(u) + 1;
    if (recio::read_stat(u, kSectionRead, sec.name, ni, nr) != recio::kOk || ni < 0 || nr < 0 ||
        static_cast<std::size_t>(ni) > kMostValues || static_cast<std::size_t>(nr) > kMostValues)
      refuse_state(u, at, "A PART OF THE STATE IS NOT READ AS ITS HEAD");
    sec.name.erase(sec.name.find_last_not_of(' ') + 1);
    if (!read_values(u, sec, ni, nr)) refuse_state(u, at, "THE VALUES OF " + sec.name + " ARE NOT READ AS THEIR FORMAT");
    if (const PartFault f = part_fault(sec); !f.what.empty()) refuse_state(u, at + f.record, f.what);
  }
  k.used = k.sections.size();
  if (sum != hex(value_sum(k.sections, k.used)))
    refuse_state(u, head, "ITS VALUES DO NOT GIVE THE SUM " + sum + " STORED IN ITS HEAD");
}

// Whether a state's head names a moment a run goes on from.
bool known_moment(int moment) {
  return moment == static_cast<int>(Moment::kStart) || moment == static_cast<int>(Moment::kReturn);
}

// The line of the run file after block b that says the run ended with the state's output `call`.
void read_ended(const StoredBlock& b, long call, StoredState& st) {
  if (b.ended < 0) return;
  constexpr int u = units::kRunFile;
  position_at(u, b.ended);
  int v = 0, c = 0, status = 0;
  if (recio::read_stat(u, kEndedRead, v, c, status) != recio::kOk || v != kEndedForm || c != call)
    refuse_state(u, b.ended + 1, "THE LINE OF THE RUN'S END IS NOT READ AS ITS FORMAT");
  st.ended = true;
  st.status = status;
}

// The state that stands before the last block of the run file (the earlier form).
StoredState inline_state(const std::vector<StoredBlock>& blocks, std::uint64_t fingerprint) {
  StoredState st;
  const StoredBlock& b = blocks.back();
  constexpr int u = units::kRunFile;
  position_at(u, b.state);
  const long head = b.state + 1;
  int version = 0, block = 0, moment = 0, count = 0, call = 0;
  double t = 0.0;
  std::string print, sum;
  if (recio::read_stat(u, kHeadRead, version, call, block, moment, t, print, count, sum) != recio::kOk)
    refuse_state(u, head, "ITS HEAD IS NOT READ AS THE NUMBERS OF ITS FORMAT");
  if (version != kInlineForm) {
    recio::write(units::kListing, "(' THE RUN STATE STORED WITH THE LAST PROFILE BLOCK IS OF FORM',I4,', NOT',I4,"
                                  "': THE RUN GOES ON FROM THE PROFILE ALONE')",
                 version, kInlineForm);
    return st;
  }
  // The state of this input and of this block, or none of the run's.
  if (print != hex(fingerprint) || block != static_cast<int>(blocks.size()) || t != b.time || call < block ||
      !known_moment(moment)) {
    recio::write(units::kListing, "(' THE RUN STATE STORED WITH THE LAST PROFILE BLOCK IS NOT OF THIS INPUT AND BLOCK:',"
                                  "' THE RUN GOES ON FROM THE PROFILE ALONE')");
    return st;
  }
  read_back().moment = static_cast<Moment>(moment);
  read_parts(u, head, count, sum);
  if (recio::record_number(u) != b.start)
    refuse_state(u, recio::record_number(u) + 1, "THE STATE DOES NOT END AT ITS BLOCK");
  st.found = true;
  st.moment = static_cast<Moment>(moment);
  st.call = call;
  st.block = static_cast<int>(blocks.size());
  read_ended(b, call, st);
  return st;
}

// The state file: the state of the block it names (its number, time and lines in the run file).
StoredState file_state(const std::vector<StoredBlock>& blocks, std::uint64_t fingerprint) {
  StoredState st;
  constexpr int u = units::kRunState;
  const std::string file = recio::unit_file(u);
  std::error_code ec;
  const std::filesystem::file_status kind = std::filesystem::status(file, ec);
  if (!std::filesystem::exists(kind)) {
    recio::write(units::kListing, "(' NO RUN STATE IN ',A,': THE RUN GOES ON FROM THE LAST PROFILE ALONE')", file);
    return st;
  }
  if (!std::filesystem::is_regular_file(kind)) {
    recio::write(units::kListing, "(' ',A,' IS NOT A REGULAR FILE: A RESTART READS ITS RECORDS')", file);
    refuse_run();
  }
  if (recio::open(u, file, recio::OpenStatus::Old) != recio::kOk) refuse_state(u, 1, "THE FILE CANNOT BE READ");
  int version = 0;
  if (recio::read_stat(u, kFormRead, version) != recio::kOk)
    refuse_state(u, 1, "ITS HEAD IS NOT READ AS THE NUMBERS OF ITS FORMAT");
  if (version != kFileForm) {
    recio::write(units::kListing, "(' THE RUN STATE OF ',A,' IS OF FORM',I4,', NOT',I4,"
                                  "': THE RUN GOES ON FROM THE LAST PROFILE ALONE')",
                 file, version, kFileForm);
    recio::close(u);
    return st;
  }
  recio::rewind(u);
  int block = 0, moment = 0, count = 0, call = 0, first = 0, last = 0;
  double t = 0.0;
  std::string print, sum;
  if (recio::read_stat(u, kFileHeadRead, version, call, block, moment, t, print, count, sum, first, last) !=
      recio::kOk)
    refuse_state(u, 1, "ITS HEAD IS NOT READ AS THE NUMBERS OF ITS FORMAT");
  // The block it names, as the run file holds it (a run file written anew, or cut before it, holds
  // another or none).
  const bool named = block >= 1 && block <= static_cast<int>(blocks.size());
  const StoredBlock* b = named ? &blocks[static_cast<std::size_t>(block - 1)] : nullptr;
  if (print != hex(fingerprint) || b == nullptr || b->start + 1 != first || b->end + 1 != last || t != b->time ||
      call < block || !known_moment(moment)) {
    recio::close(u);
    recio::write(units::kListing, "(' THE RUN STATE OF ',A,' IS NOT OF THIS INPUT AND ITS PROFILE BLOCKS:',"
                                  "' THE RUN GOES ON FROM THE LAST PROFILE ALONE')", file);
    return st;
  }
  read_back().moment = static_cast<Moment>(moment);
  read_parts(u, 1, count, sum);
  std::string rest;
  if (recio::read_record(u, rest) == recio::kOk)
    refuse_state(u, recio::record_number(u), "THE STATE DOES NOT END WITH ITS LAST PART");
  recio::close(u);
  st.found = true;
  st.moment = static_cast<Moment>(moment);
  st.call = call;
  st.block = block;
  read_ended(*b, call, st);
  return st;
}

}  // namespace

StoredState stored_state(const std::vector<StoredBlock>& blocks, std::uint64_t fingerprint) {
  read_back() = Kept{};
  if (blocks.empty()) return {};
  // The newest state wins: one that stands before the last block (a run file of the earlier form,
  // whose run wrote no block after it), else the state file.
  return blocks.back().state >= 0 ? inline_state(blocks, fingerprint) : file_state(blocks, fingerprint);
}

void restore(Sizes& n, State& s, Loop& loop, Outputs& out) {
  const Kept& k = read_back();
  Give give(k);
  visit(give, n, s, loop, out);
  if (!give.fits()) {
    recio::write(units::kListing, "(' THE RUN STATE STORED WITH THE LAST PROFILE BLOCK DOES NOT FIT THIS RUN')");
    refuse_run();
  }
  // The extrapolation integrator's last step ends where the state stands: a continuing call takes
  // its derivative there.
  pub::ExintStep& step = pub::exint_state().step;
  step.yp1.assign(s.ypi.begin(), s.ypi.begin() + n.neq);
  loop.integration.refill_tolerances(system_of(n, s));
  latest() = k;
}

}  // namespace tavrun::drive

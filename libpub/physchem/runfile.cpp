// The checks of the run file's boundary-state and condition records, shared by both programs.
#include "physchem/runfile.hpp"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <string>

#include "physchem/blocks.hpp"
#include "physchem/boundary.hpp"
#include "physchem/transport.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace pub {

namespace {

// Pressure below which the outer state is not used (the solver takes the inner one for it).
constexpr double kNoPressure = 1e-20;

// Takes both texts by value and moves them into the result. The checks below return an empty
// ValueFault for "no fault", and their callers test the result as a condition.
ValueFault fault(std::string what, double v, std::string wrong) { return {std::move(what), v, std::move(wrong)}; }

}  // namespace

// Ties the unit numbers together: kMaxSensitivityFiles, which is also the upper bound of VSens,
// must exactly fill the gap between the two units. Raising it without moving kDropletHistory stops
// the compilation instead of letting two outputs share a unit.
static_assert(units::kTecplotSens + kMaxSensitivityFiles == units::kDropletHistory);

// The rows are positional: word w stands at index w-1, which word_entry relies on, so a row may
// not be moved or left out, and unused words keep a placeholder row. After the bounds lo and hi
// come one further admitted value (0 for none), the flag that values above hi count as hi, and the
// kind of the word.
std::span<const OptionValues> option_values() {
  using K = OptionValues::Kind;
  constexpr K placeholder = K::kPlaceholder, no_effect = K::kNoEffect;
  // Ranges as the solver's option array and the rows read them (docs/run-file.md, the words of the
  // option vector): a value outside is one that no routine gives its own meaning.
  // The boundary words take the kinds of the table of boundary kinds.
  const auto kinds = [](int word, const char* name) {
    // The bounds of a boundary word come from the table of boundary kinds, so a kind added there
    // is admitted here without a change to this table. The remaining fields keep their defaults.
    return OptionValues{word, name, lowest_boundary_kind(word), highest_boundary_kind(word)};
  };
  // Static storage keeps the returned span valid after the call; the rows are filled at the first
  // call because the bounds of the boundary words come from functions. Names are padded with
  // blanks, since option_word reads four characters of each one.
  static const OptionValues table[numopt] = {
      {option::kPConst, "PConst. ", pconst::kClosed, pconst::kSine},
      {option::kImpulse, "Impulse ", flow::kDroplet, flow::kCompressible, 0, true},
      {option::kEnergy, "Energy  ", energy::kTemperature, energy::kEnthalpy},
      {option::kTUni, "T_uni   ", kOff, kOn},
      {option::kInnerBou, "InnerBou", inner_bound::kSymmetry, inner_bound::kOwn},
      {option::kMechAn, "Mech.An.", 0, 4},
      {option::kPhotoC, "Photo C.", kOff, kOn},
      {option::kProfiles, "Profiles", profiles::kNone, profiles::kGiven, profiles::kTwoStream},
      {option::kSource, "Source  ", source_shape::kNone, source_shape::kUniform, source_shape::kTwoIgnitions},
      {option::kReduced, "Reduced ", reduced::kDetailed, reduced::kManifold},
      {option::kInfinte, "Infinte ", kOff, kOn},
      {option::kFuSoret, "FuSoret ", transport_model::kLightSoret, transport_model::kUnityLewis},
      {option::kReGrid, "ReGrid  ", regrid::kNone, regrid::kSmoothFine},
      {option::kEqui, "Equi    ", kOff, kOn},
      {option::kStore, "Store   ", store::kNone, store::kAlternate},
      {option::kOutput, "Output  ", 0, output::kEcho},
      {option::kTSO, "TSO     ", kOff, kOn},
      {option::kPlot, "Plot    ", plot::kNoTecplot, plot::kChart},
      {option::kVectori, "Vectori.", 0, 0, 0, false, no_effect},
      {option::kExtrap, "Extrap. ", integrator::kDae, integrator::kBlockTridiagonal},
      {option::kPInner, "p_inner ", 0, 0, 0, false, no_effect},
      {option::kPOuter, "p_outer ", 0, 0, 0, false, no_effect},
      kinds(option::kTInner, "T_inner "),
      kinds(option::kTOuter, "T_outer "),
      kinds(option::kWInner, "w_inner "),
      kinds(option::kWOuter, "w_outer "),
      {option::kFix, "Fix     ", fix::kTemperature, MNSPE},
      {option::kKalei, "Kalei   ", 0, 999},
      {option::kCyclic, "Cyclic  ", kOff, kOn},
      {30, "--------", 0, 0, 0, false, placeholder},
      {option::kOutSen, "OutSen  ", 0, 999},
      {option::kVSens, "VSens   ", 0, kMaxSensitivityFiles},
      {option::kTecNO, "TecNO   ", 0, 999},
      {option::kRevSim, "RevSim  ", kOff, kOn},
      {option::kRelax, "Relax   ", kOff, kOn},
      {option::kBLAA, "BLAA    ", 0, 0, 0, false, no_effect},
      {option::kTecplot, "Tecplot ", kOff, tecplot::kSpecificMole},
      {38, "------- ", 0, 0, 0, false, placeholder},
      {option::kAnalyse, "Analyse ", 0, 5},
      {option::kOldRes, "OldRes  ", 0, 0, 0, false, no_effect},
      kinds(option::kVInner, "v_inner "),
      kinds(option::kVOuter, "v_outer "),
      kinds(option::kGInner, "G_inner "),
      kinds(option::kGOuter, "G_outer "),
      kinds(option::kJInner, "J_inner "),
      kinds(option::kJOuter, "J_outer "),
      {47, "------- ", 0, 0, 0, false, placeholder},
      {48, "------- ", 0, 0, 0, false, placeholder},
      {49, "------- ", 0, 0, 0, false, placeholder},
      {option::kSolid, "Solid   ", kOff, kOn},
      {option::kFLA2D, "FLA2D   ", kOff, kOn},
      {option::kREFIGRID, "REFIGRID", kOff, kOn},
      {option::kConvect, "Convect ", convection::kUpwind, convection::kFittedFaces},
      {option::kGridKeep, "GridKeep", grid_keep::kNone, grid_keep::kSettled},
      {option::kErrEst, "ErrEst  ", error_estimate::kNone, error_estimate::kFiner},
      {option::kOutMax, "OutMax  ", 0, 999},
      {option::kDenseOut, "DenseOut", output_times::kStops, output_times::kInterpolated},
      {58, "------- ", 0, 0, 0, false, placeholder},
      {59, "------- ", 0, 0, 0, false, placeholder},
      {60, "------- ", 0, 0, 0, false, placeholder}};
  return table;
}

namespace {

// Turns the 1-based word into a row of the table; a word outside 1..numopt gives a null pointer,
// which the callers below test before they use it.
const OptionValues* word_entry(int word) {
  if (word < 1 || word > numopt) return nullptr;
  return &option_values()[static_cast<std::size_t>(word - 1)];
}

}  // namespace

// A word outside the table is refused with whatever value it has. Placeholders and words without
// effect have lo = hi = 0, so they pass with 0 alone and need no case of their own.
bool option_allowed(int word, int value) {
  const OptionValues* v = word_entry(word);
  if (!v) return false;
  // With above_is_hi the upper bound is open, as for Impulse, where flow_variables folds larger
  // values into kCompressible. An also of 0 means no further value, so 0 itself can be admitted
  // through lo..hi but not through also.
  return (value >= v->lo && (value <= v->hi || v->above_is_hi)) || (v->also != 0 && value == v->also);
}

// Words the values that option_allowed accepts, from the same row, so that a refusal and its
// explanation agree. An unknown word gives an empty text.
std::string option_values_text(int word) {
  const OptionValues* v = word_entry(word);
  if (!v) return {};
  switch (v->kind) {
    case OptionValues::Kind::kPlaceholder: return "0 (a placeholder, no option)";
    case OptionValues::Kind::kNoEffect: return "0 (an option without effect in these programs: leave it out)";
    case OptionValues::Kind::kValues: break;
  }
  // For OutSen this gives "0 to 999"; a row with above_is_hi gives its lower bound and "or more",
  // and a nonzero also is appended with "or".
  return std::to_string(v->lo) + (v->above_is_hi ? " or more" : " to " + std::to_string(v->hi)) +
         (v->also != 0 ? " or " + std::to_string(v->also) : "");
}

std::string option_name(int word) {
  const OptionValues* v = word_entry(word);
  if (!v) return {};
  std::string n = v->name;
  // Cuts the padding: "T_uni   " becomes "T_uni". For a name of blanks alone find_last_not_of
  // returns npos, and npos + 1 wraps to 0, which gives an empty text.
  return n.substr(0, n.find_last_not_of(' ') + 1);
}

// Compares four characters without regard to case, so a name in the table must differ from the
// others within its first four; "Tecplot" and "TecNO" part at the fourth. The placeholder names do
// share theirs, and the first such row wins. The result is 0 when nothing matches, which is free
// because words count from 1.
int option_word(std::string_view name) {
  const auto up = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
  std::string key(name.substr(0, 4));
  // A shorter name is filled with blanks to match the padding of the table: "TSO" finds "TSO
  // ", while "TS" finds nothing.
  key.resize(4, ' ');
  for (const OptionValues& v : option_values()) {
    bool same = true;
    for (std::size_t i = 0; i < 4 && same; ++i) same = up(key[i]) == up(v.name[i]);
    if (same) return v.word;
  }
  return 0;
}

std::string option_refusal(int word, int value) {
  return "Option " + option_name(word) + " = " + std::to_string(value) + " not allowed (the programs take " +
         option_values_text(word) + ")";
}

// Room for twice the requested points, but at least kGridRoom; output_estimate takes it as the
// largest grid that an output may hold.
int grid_room(int ng) { return std::max(kGridRoom, 2 * ng); }

int flow_variables(int flow) {
  // Values above kCompressible count as kCompressible, as the above_is_hi flag of Impulse admits
  // them.
  switch (std::min(flow, flow::kCompressible)) {
    case flow::kCompressible: return 5;  // r, p, rho, u, T
    case flow::kShock: return 4;         // r, p, u, T
    case flow::kNoMomentum: return 3;    // r, p, T
    case flow::kFlatFlame:
    case flow::kDroplet: return 4;        // r, p, rho*v, T
    case flow::kPipe: return 4;           // r, p, v, T
    case flow::kCounterflow: return 6;    // r, J, G, V, T, p
    case flow::kRotatingPlate: return 7;  // r, J, G, V, W, T, p
    default: return 0;
  }
}

namespace {

// Bytes of the outputs, as the programs write them (newlines counted).
constexpr double kResultCell = 17.0;          // a value of a row of "fort.87"
// The 81 bytes of a full line, newline included, are shared among its five values: 16.2 bytes
// each.
constexpr double kBlockValue = 81.0 / 5.0;    // a value or derivative of a profile block, five to a line
// 80 bytes to a line of three values, about 26.7 bytes each.
constexpr double kBlockGrid = 80.0 / 3.0;     // a grid value of a profile block, three to a line
constexpr double kBlockHead = 5.0 * 82.0;     // the head lines of a profile block
constexpr double kBlockVariable = 90.0;       // a variable's name line and its two last lines, half full
// 81 bytes to a line of seven values, about 11.6 bytes each.
constexpr double kTecplotValue = 81.0 / 7.0;  // a value of a Tecplot zone, seven to a line
constexpr double kListingValue = 12.0;        // a value of the listing's tables
constexpr double kListingRow = 8.0;           // the point number and the newline of a listing row
constexpr double kPerOutput = 1024.0;         // headings of the listing and the one-line records
constexpr double kExtraOutputs = 2.0;         // the start output again after the first regrids, the end again
constexpr double kGB = 1.0e9;

// Lines needed for so many values, a started line counting in full: 23 values at ten to a line
// take 3. The division is done in double, since an integer one would drop the remainder before
// ceil sees it.
double lines(int values, int per) { return std::ceil(static_cast<double>(values) / per); }

}  // namespace

// Sums the size from two parts: row collects the bytes that grow with the grid points, per_output
// those written once per output. Both are multiplied out at the end, so a new output belongs in
// the part that matches how it grows.
OutputEstimate output_estimate(const OptionWords& raw, int ns, int nele, int ng, const std::array<double, 4>& times) {
  OutputEstimate e;
  const int flow = raw(option::kImpulse);
  const int nflow = flow_variables(flow);
  const double nt = times[times_value::kNtsteps];
  const double span = std::fabs(times[times_value::kTend]);
  // A count of 0 or more is the number of outputs; a negative one is an interval. With |TE| = 1
  // and NT = -0.25 this gives floor(4) + 1 = 5 outputs, the start included, and 7 with the extra
  // ones.
  e.outputs = (nt >= 0.0 ? nt : std::floor(span / -nt) + 1.0) + kExtraOutputs;
  // Counts the full room of the grid instead of the requested points, because regridding may add
  // points during the run; a droplet adds its own room to that.
  e.points = grid_room(ng) + (flow == flow::kDroplet ? kDropletRoom : 0);

  // "fort.87": time, flow variables, rho, H, M, w and x of every species, z of every element
  // (and the mixture fractions in counterflow).
  const int cells = 1 + nflow + 3 + 2 * ns + nele + (flow == flow::kCounterflow ? nele : 0);
  // One byte more for the newline. For a flat flame with 10 species and 3 elements: 1 + 4 + 3 + 20
  // + 3 = 31 cells, hence 31 * 17 + 1 = 528 bytes per point.
  e.row = kResultCell * cells + 1.0;
  e.per_output = kPerOutput;
  // The listing: element fractions, H or T and rho; with Output 2 or more the global table and
  // the species tables (ten species to a line unless TSO is named).
  const int elements = nele + 2;
  // The last term adds a byte for each started line of six columns. With 3 elements there are 5
  // columns: 8 + 60 + 1 = 69 bytes per point.
  e.row += kListingRow + kListingValue * elements + lines(elements, 6);
  if (raw(option::kOutput) >= output::kTables) {
    e.row += kListingRow + kListingValue * 4 + 8.0;
    // The point number is repeated on every line a point needs, so its share grows with the lines
    // and not with the species. With 23 species at ten to a line: 3 * 10 + 23 * 12 = 306 bytes.
    e.row += (kListingRow + 2.0) * lines(ns, raw(option::kTSO) == kOff ? 10 : 5) + kListingValue * ns;
  }
  // A profile block: the grid, then the name, values and derivatives of every variable.
  const int npde = nflow + ns;
  // The factor 2 below counts a value and a derivative for each variable; the head and the name
  // lines do not depend on the points and go to per_output.
  if (raw(option::kStore) == store::kRunFile) {
    e.row += kBlockGrid + 2.0 * npde * kBlockValue;
    e.per_output += kBlockHead + npde * kBlockVariable;
  }
  const int profiles = raw(option::kTecplot);
  // A zone holds one leading column and the variables; the mass and mole forms add the elements
  // and one more column, which the specific-mole form goes without.
  if (raw(option::kPlot) > plot::kNoTecplot &&
      (profiles == tecplot::kMass || profiles == tecplot::kMole || profiles == tecplot::kSpecificMole))
    e.row += kTecplotValue * (1 + npde + (profiles == tecplot::kSpecificMole ? 0 : nele + 1));

  e.bytes = e.outputs * (e.per_output + e.row * e.points);
  // OutMax = 0 means that the option is not set, and the default kOutputLimitGB holds.
  const int limit = raw(option::kOutMax);
  e.limit = (limit > 0 ? limit : kOutputLimitGB) * kGB;
  return e;
}

std::string output_refusal(const OutputEstimate& e) {
  // A fixed-width format pads on the left, so the blanks are cut to let the number stand inside a
  // sentence.
  const auto number = [](std::string_view format, auto v) {
    std::string t = recio::fmt(format, v);
    return t.substr(t.find_first_not_of(' '));
  };
  return "The outputs would take about " + number("(F12.2)", e.bytes / kGB) + " GB (" +
         number("(I12)", static_cast<long long>(e.outputs)) + " outputs of up to " + number("(I12)", e.points) +
         " points), more than the limit of " + number("(I12)", static_cast<int>(e.limit / kGB)) +
         " GB: the option OutMax raises it (GB, up to 999)";
}

// Returns the first fault found, as record and place. The rows of names and the entries of recs
// follow the same record order, and condition_records fills the records by that numbering, so the
// three must change together.
ConditionFault condition_fault(const ConditionRecords& c, int iord) {
  static constexpr const char* names[7][4] = {
      {"Inner radius RI", "Outer radius RO", "Asked grid error ACCU", "Pressure amplitude VPLU"},
      {"Start time TSTA", "End time TE", "Output count NT", "Output limit Nmax"},
      {"Source energy SE", "Source width SW", "Source duration ST", "Source value SOGR"},
      {"Initial step STEP", "Absolute tolerance ATOL", "Relative tolerance RTOL", "Step after regridding RS"},
      {"Profile amplitude AMPL", "Profile width SIGM", "Profile position RMAX", "Value ALPH"},
      {"Stop temperature TSTO", "Stop value MSTO", "Value ART", "Value RB"},
      {"Weight WFr", "Weight WFp", "Weight WFu", "Weight WFT"}};
  const std::array<double, 4>* recs[7] = {&c.radii, &c.times, &c.source, &c.integration, &c.profile, &c.stop,
                                          &c.weights};
  // Takes name and value from the same record and place, so that a message cannot pair the name of
  // one value with the number of another.
  auto at = [&](int r, int p, const char* wrong) { return ConditionFault{r, p, fault(names[r][p], (*recs[r])[p], wrong)}; };
  // Runs over all the records before any range is tested: a NaN compares false and would slip
  // through tests such as "below 0" further down.
  for (int r = 0; r < 7; ++r)
    for (int p = 0; p < 4; ++p)
      if (!std::isfinite((*recs[r])[p])) return at(r, p, "not a finite number");

  const double ri = c.radii[0], ro = c.radii[1];
  // Geometry 0 admits a negative inner radius; the other geometries that conditions_fault lets
  // through, 1 and 2, do not.
  if (iord > 0 && ri < 0.0) return at(0, 0, "below 0");
  if (!(ro > ri)) return at(0, 1, "not above the inner radius RI");
  if (c.radii[2] < 0.0) return at(0, 2, "below 0");
  // The limits appear as literals in this text and in those for the end time and the output count,
  // so a change of kLargestAskedError, kMaxEndTime or kMaxOutputs needs the text changed too.
  if (c.radii[2] >= kLargestAskedError) return at(0, 2, "not below 0.1 (a relative error of 10 %)");

  // The end time is judged by its magnitude, so a negative TE passes these tests like the positive
  // one.
  const double t0 = c.times[0], span = std::fabs(c.times[1]), nt = c.times[2];
  if (t0 > span) return at(1, 0, "beyond the end time |TE|");
  if (span == t0) return at(1, 1, "equal to the start time TSTA (nothing would be computed)");
  if (span > kMaxEndTime) return at(1, 1, "beyond 1.0E+04 s (longer than any flame takes)");
  // NT has two meanings, as in output_estimate: a count must lie in 2..kMaxOutputs, while a
  // negative NT is an interval whose resulting count is limited. With |TE| = 1, NT = -1.0E-03
  // gives 1000 outputs and passes; NT = -1.0E-05 gives 100000 and is refused.
  if (nt >= 0.0) {
    if (nt < 2.0) return at(1, 2, "below 2");
    if (nt > kMaxOutputs) return at(1, 2, "above 10000");
  } else if (span / -nt > kMaxOutputs) {
    return at(1, 2, "(an output interval -NT) gives more than 10000 outputs up to |TE|");
  }
  if (c.times[3] < 1.0) return at(1, 3, "below 1");

  // Places 0 and 3 are the steps STEP and RS, where 0 is admitted.
  for (int p : {0, 3}) {
    const double step = c.integration[static_cast<std::size_t>(p)];
    if (step < 0.0) return at(3, p, "below 0");
    // A span of 0 can get this far when the start time is negative; it sets no limit to the step.
    if (span > 0.0 && step > span) return at(3, p, "beyond the end time |TE|");
  }
  // Places 1 and 2 are the tolerances ATOL and RTOL, which, unlike the steps, may not be 0.
  for (int p : {1, 2})
    if (!(c.integration[static_cast<std::size_t>(p)] > 0.0)) return at(3, p, "not above 0");
  for (int p = 0; p < 4; ++p)
    if (c.weights[static_cast<std::size_t>(p)] < 0.0) return at(6, p, "below 0");
  return {};
}

// The order of the rows is the order of the values passed to condition_records and
// conditions_fault, and the index that condition_index returns. The last two fields give record
// and place; -1 marks GE, NG and NGK, which belong to no record. The other rows fill each place of
// the seven records once, though not in sequence: VPLU and ACCU come last but belong to the radii.
std::span<const ConditionKey> condition_keys() {
  using namespace condition_record;
  constexpr double big = 1.0e30;
  static constexpr ConditionKey table[kConditionCount] = {
      {"GE  ", 0, -1, 0},        {"NG  ", 0, -1, 0},          {"RI  ", 0, kRadii, 0},       {"RO  ", 0, kRadii, 1},
      {"TSTA", 0, kTimes, 0},    {"TE  ", 0, kTimes, 1},      {"NT  ", 0, kTimes, 2},       {"Nmax", big, kTimes, 3},
      {"SE  ", 0, kSource, 0},   {"SW  ", 0, kSource, 1},     {"ST  ", 0, kSource, 2},      {"SOGR", 0, kSource, 3},
      {"STEP", 0, kIntegration, 0}, {"ATOL", 1.0e-10, kIntegration, 1}, {"RTOL", 1.0e-3, kIntegration, 2},
      {"RS  ", 0, kIntegration, 3}, {"AMPL", 0, kProfile, 0}, {"SIGM", 1, kProfile, 1},   {"RMAX", 0, kProfile, 2},
      {"ALPH", 0, kProfile, 3},  {"TSTO", big, kStop, 0},     {"MSTO", big, kStop, 1},      {"ART ", 3.0, kStop, 2},
      {"RB  ", big, kStop, 3},   {"WFr ", 0, kWeights, 0},    {"WFp ", 0, kWeights, 1},     {"WFu ", 0, kWeights, 2},
      {"WFT ", 0, kWeights, 3},  {"VPLU", 0, kRadii, 3},      {"NGK ", 0, -1, 0},
      {"ACCU", 0, kRadii, 2}};
  return table;
}

// Matches four characters as option_word does, but returns a 0-based index. No match is therefore
// -1 and not 0, which is the index of GE.
int condition_index(std::string_view key) {
  const auto up = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
  std::string k(key.substr(0, 4));
  k.resize(4, ' ');
  const std::span<const ConditionKey> keys = condition_keys();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    bool same = true;
    for (std::size_t c = 0; c < 4 && same; ++c) same = up(k[c]) == up(keys[i].key[c]);
    if (same) return static_cast<int>(i);
  }
  return -1;
}

namespace {

// The single-precision constant widened to double, about 9.9999997E-06, and so not the same number
// as the double literal 1.0e-5.
constexpr double kWholeEps = static_cast<double>(1.0e-5f);
constexpr int kMaxCount = 99999;  // the largest count an I5 field holds

// Converting a double outside the range of int is undefined in C++, so the ends are cut off first.
// The replacements still fail the later checks: a grid count of 3.0E+09 becomes INT_MAX and lies
// above kMaxCount, and a NaN becomes 0, which grid_fault refuses.
int saturated(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

// A count as the preprocessor takes it: the whole part of the value a little above it.
int whole_count(double v) { return saturated(std::trunc(v + kWholeEps)); }

// The index of a keyword of condition_keys() (a literal of the table).
int key_index(const char* key) { return condition_index(key); }

}  // namespace

// Expects the count already made whole; conditions_fault passes it through whole_count first. The
// smallest limit is tested first, so 0 is reported as not above 0 and 2 as below 3.
ValueFault grid_fault(int ng) {
  const char* what = "Number of grid points NG";
  if (ng < 1) return fault(what, ng, "not above 0");
  if (ng < kLeastGrid) return fault(what, ng, "below 3 (two boundary points and one between them)");
  if (ng > kMaxCount) return fault(what, ng, "above 99999");
  return {};
}

// Moves the value away from zero before cutting it, so that a number just short of a whole one
// still reaches it: 1.999995 gives 2 and -0.999995 gives -1. Other fractions are cut toward zero,
// so 1.5 gives 1.
int condition_geometry(double ge) { return ge < 0.0 ? saturated(std::trunc(ge - kWholeEps)) : whole_count(ge); }

// Spreads the flat list of values over the records by the table's record and place. A list shorter
// than the table leaves the remaining places as ConditionRecords sets them.
ConditionRecords condition_records(std::span<const double> values) {
  ConditionRecords r;
  std::array<double, 4>* recs[condition_record::kCount] = {&r.radii,   &r.times, &r.source, &r.integration,
                                                           &r.profile, &r.stop,  &r.weights};
  const std::span<const ConditionKey> keys = condition_keys();
  for (std::size_t i = 0; i < keys.size() && i < values.size(); ++i)
    if (keys[i].record >= 0) (*recs[keys[i].record])[static_cast<std::size_t>(keys[i].place)] = values[i];
  // A step of 0 after regridding means "the same as the initial step", so RS must be filled in
  // after STEP has been stored.
  if (r.integration[3] == 0.0) r.integration[3] = r.integration[0];
  return r;
}

// Checks the values that belong to no record first, then leaves the rest to condition_fault and
// translates its record and place back into an index of condition_keys().
ConditionsFault conditions_fault(std::span<const double> values, std::span<const bool> given) {
  const auto value = [&](const char* key) {
    // A key beyond the end of the list reads as 0.
    const int i = key_index(key);
    return i >= 0 && static_cast<std::size_t>(i) < values.size() ? values[static_cast<std::size_t>(i)] : 0.0;
  };
  const auto at = [&](const char* key, std::string what, const char* wrong) {
    return ConditionsFault{key_index(key), fault(std::move(what), value(key), wrong)};
  };
  const int igeo = condition_geometry(value("GE"));
  const int ng = whole_count(value("NG")), ngk = whole_count(value("NGK"));
  if (igeo < 0 || igeo > 2) return at("GE", "Geometry GE", "not 0, 1 or 2");
  // The check works on the whole number, but the fault is rebuilt with the value as given: an NG
  // of 2.5 is tested as 2 and reported as 2.5.
  if (const ValueFault f = grid_fault(ng)) return {key_index("NG"), {f.what, value("NG"), f.wrong}};
  if (ngk < 0 || ngk > kMaxCount) return at("NGK", "Grid count NGK", "outside 0..99999");
  // Only an RO below RI stops here; equal radii go on to condition_fault, which refuses them with
  // its own text.
  if (value("RO") < value("RI")) return at("RO", "Outer radius RO", "below the inner radius RI");
  const ConditionFault f = condition_fault(condition_records(values), igeo);
  // A negative record is the sign of condition_fault that nothing was found.
  if (f.record < 0) return {};
  const std::span<const ConditionKey> keys = condition_keys();
  int index = -1;
  for (std::size_t i = 0; i < keys.size() && index < 0; ++i)
    if (keys[i].record == f.record && keys[i].place == f.place) index = static_cast<int>(i);
  // RS taken from STEP stands on the line of STEP.
  const int rs = key_index("RS"), step = key_index("STEP");
  // An RS beyond the end of given counts as not given.
  if (index == rs && (static_cast<std::size_t>(rs) >= given.size() || !given[static_cast<std::size_t>(rs)])) index = step;
  return {index, f.fault};
}

// Only a positive ACCU is judged here; a negative one is refused by condition_fault. The two flows
// that admit ACCU return at once, so the switch below just picks the wording for the others.
ConditionsFault asked_accuracy_fault(std::span<const double> values, int flow) {
  const int i = key_index("ACCU");
  const double accu = i >= 0 && static_cast<std::size_t>(i) < values.size() ? values[static_cast<std::size_t>(i)] : 0.0;
  if (!(accu > 0.0) || flow == flow::kFlatFlame || flow == flow::kCounterflow) return {};
  const char* kind = "a run without momentum equation (an ignition, a wall)";
  // A flow without a case, such as kNoMomentum, keeps the text set above.
  switch (std::min(flow, flow::kCompressible)) {
    case flow::kCompressible: kind = "a compressible flow"; break;
    case flow::kShock: kind = "a shock-tube flow"; break;
    case flow::kRotatingPlate: kind = "a flow against a rotating plate"; break;
    case flow::kPipe: kind = "a pipe flow"; break;
    case flow::kDroplet: kind = "a droplet"; break;
    default: break;
  }
  return {i, fault("Asked grid error ACCU", accu,
                   std::string("given for ") + kind + " (Impulse " + std::to_string(flow) +
                       "), which has no steady result to estimate: ACCU applies to a free flame (Impulse -1) and a "
                       "counterflow (Impulse -2)")};
}

namespace {

// The highest lower and the lowest upper bound of the fits of n species.
TemperatureRange fit_bounds(const double* tr, int n) {
  // The fits lie in tr as triples, of which the first and the third value are the bounds; the
  // middle one is not read. Fits of 300..5000 K and 200..3500 K give 300..3500 K, and n = 0 gives
  // 0 to infinity.
  double lo = 0.0, hi = HUGE_VAL;
  for (int i = 0; i < n; ++i) {
    lo = std::max(lo, tr[3 * i]);
    hi = std::min(hi, tr[3 * i + 2]);
  }
  return {lo, hi};
}

}  // namespace

// Scales both ends of the common range, by kFitBelow and kFitAbove.
TemperatureRange fit_range(const double* tr, int n) {
  const TemperatureRange b = fit_bounds(tr, n);
  return {kFitBelow * b.lo, kFitAbove * b.hi};
}

// Scales the lower end alone; the upper one stays at the lowest upper bound of the fits.
TemperatureRange state_range(const double* tr, int n) {
  const TemperatureRange b = fit_bounds(tr, n);
  return {kStateBelow * b.lo, b.hi};
}

// The bounds themselves are admitted. The finiteness test has to come first, because a NaN would
// otherwise be reported as not above 0.
ValueFault temperature_fault(const std::string& what, double t, const TemperatureRange& fits) {
  if (!std::isfinite(t)) return fault(what, t, "not a finite number");
  if (!(t > 0.0)) return fault(what, t, "not above 0");
  if (t < fits.lo || t > fits.hi)
    return fault(what, t,
                 recio::fmt("('outside',1PE11.4,' ..',1PE11.4,' K, the range of the thermodynamic data')", fits.lo,
                            fits.hi));
  return {};
}

ValueFault pressure_fault(const std::string& what, double p) {
  if (!std::isfinite(p)) return fault(what, p, "not a finite number");
  if (!(p > 0.0)) return fault(what, p, "not above 0");
  if (p > kMaxPressure) return fault(what, p, recio::fmt("('above',1PE11.4,' Pa')", kMaxPressure));
  return {};
}

// Values slightly below 0 or above 1 pass, within kMassFractionRoundoff on either side; they are
// not corrected here.
ValueFault mass_fraction_fault(const std::string& what, double w) {
  if (!std::isfinite(w)) return fault(what, w, "not a finite number");
  if (w < -kMassFractionRoundoff || w > 1.0 + kMassFractionRoundoff)
    return fault(what, w, recio::fmt("('outside 0 .. 1 (a mass fraction, within a round-off of',1PE8.1,')')",
                                     kMassFractionRoundoff));
  return {};
}

ValueFault mass_fraction_sum_fault(const std::string& what, double sum) {
  if (!std::isfinite(sum)) return fault(what, sum, "not a finite number");
  if (std::fabs(sum - 1.0) > kMassFractionRoundoff)
    return fault(what, sum, recio::fmt("('not 1 within a round-off of',1PE8.1)", kMassFractionRoundoff));
  return {};
}

ValueFault density_fault(const std::string& what, double rho) {
  if (!std::isfinite(rho)) return fault(what, rho, "not a finite number");
  if (!(rho > 0.0)) return fault(what, rho, "not above 0");
  return {};
}

// Works in stages: every value must be finite and no fraction negative, whether the state is used
// or not; the pressure range, the temperature range and the sum are then checked for a state that
// is used.
ValueFault state_fault(const StateRecord& r, int ns, int nsspec, bool inner, const TemperatureRange& fits) {
  const int nx = ns + nsspec;
  // Same order as tail_names, since the loop below pairs them by index.
  const double tail[] = {r.phi(), r.g(), r.v(), r.freq(), r.fac(), r.omeg()};
  static constexpr const char* tail_names[] = {"Value PHI", "Mass flux G", "Velocity v", "Frequency FREQ",
                                               "Factor FAC", "Value OMEG"};
  if (!std::isfinite(r.t())) return fault("Temperature T", r.t(), "not a finite number");
  if (!std::isfinite(r.h())) return fault("Enthalpy H", r.h(), "not a finite number");
  if (!std::isfinite(r.p())) return fault("Pressure P", r.p(), "not a finite number");
  // The 1-based x holds the ns gas species first and the surface species after them; their number
  // restarts at 1 in the message.
  for (int i = 1; i <= nx; ++i) {
    const std::string what = i <= ns ? "Mole fraction of species " + std::to_string(i)
                                     : "Surface value of surface species " + std::to_string(i - ns);
    if (!std::isfinite(r.x(i))) return fault(what, r.x(i), "not a finite number");
    if (r.x(i) < 0.0) return fault(what, r.x(i), "below 0");
  }
  for (int k = 0; k < 6; ++k)
    if (!std::isfinite(tail[k])) return fault(tail_names[k], tail[k], "not a finite number");
  // Tested before the state may be skipped: an outer pressure of 0 means "not used", but a
  // negative one is an error for either state.
  if (r.p() < 0.0) return fault("Pressure P", r.p(), "below 0");
  const bool used = inner || r.p() >= kNoPressure;
  if (!used) return {};
  // Just an inner state can be caught here, since an outer one with so low a pressure has already
  // returned.
  if (r.p() < kNoPressure) return fault("Pressure P", r.p(), "not above 0");
  if (ValueFault f = pressure_fault("Pressure P", r.p())) return f;
  if (ValueFault f = temperature_fault("Temperature T", r.t(), fits)) return f;
  double sum = 0.0;
  for (int i = 1; i <= ns; ++i) sum += r.x(i);
  // The sum need only be positive, not 1, and the surface values do not count toward it. Without
  // gas species there is nothing to test.
  if (ns > 0 && !(sum > 0.0)) return fault("Sum of the gas mole fractions", sum, "not above 0");
  return {};
}

}  // namespace pub

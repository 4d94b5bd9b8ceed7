// The checks of the run file's boundary-state and condition records, shared by both programs.
#include "physchem/runfile.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "recio/recio.hpp"

namespace pub {

namespace {

// Pressure below which the outer state is not used (the solver takes the inner one for it).
constexpr double kNoPressure = 1e-20;

ValueFault fault(std::string what, double v, std::string wrong) { return {std::move(what), v, std::move(wrong)}; }

}  // namespace

std::span<const OptionValues> option_values() {
  static constexpr OptionValues table[] = {
      {option::kPConst, 0, 3},        {option::kImpulse, flow::kDroplet, flow::kCompressible, 0, true},
      {option::kReduced, 0, 2},       {option::kFuSoret, 0, 4},
      {option::kExtrap, -1, 2, 9},    {option::kSolid, 0, 1},
      {option::kREFIGRID, 0, 999},    {option::kConvect, 0, 1},
      {option::kGridKeep, 0, 1}};
  return table;
}

bool option_allowed(int word, int value) {
  for (const OptionValues& v : option_values())
    if (v.word == word)
      return (value >= v.lo && (value <= v.hi || v.above_is_hi)) || (v.also != 0 && value == v.also);
  return true;
}

std::string option_values_text(int word) {
  for (const OptionValues& v : option_values())
    if (v.word == word)
      return std::to_string(v.lo) + (v.above_is_hi ? " or more" : " to " + std::to_string(v.hi)) +
             (v.also != 0 ? " or " + std::to_string(v.also) : "");
  return {};
}

ConditionFault condition_fault(const ConditionRecords& c, int iord) {
  static constexpr const char* names[7][4] = {
      {"Inner radius RI", "Outer radius RO", "Third radius value", "Pressure amplitude VPLU"},
      {"Start time TSTA", "End time TE", "Output count NT", "Output limit Nmax"},
      {"Source energy SE", "Source width SW", "Source duration ST", "Source value SOGR"},
      {"Initial step STEP", "Absolute tolerance ATOL", "Relative tolerance RTOL", "Step after regridding RS"},
      {"Profile amplitude AMPL", "Profile width SIGM", "Profile position RMAX", "Value ALPH"},
      {"Stop temperature TSTO", "Stop value MSTO", "Value ART", "Value RB"},
      {"Weight WFr", "Weight WFp", "Weight WFu", "Weight WFT"}};
  const std::array<double, 4>* recs[7] = {&c.radii, &c.times, &c.source, &c.integration, &c.profile, &c.stop,
                                          &c.weights};
  auto at = [&](int r, int p, const char* wrong) { return ConditionFault{r, p, fault(names[r][p], (*recs[r])[p], wrong)}; };
  for (int r = 0; r < 7; ++r)
    for (int p = 0; p < 4; ++p)
      if (!std::isfinite((*recs[r])[p])) return at(r, p, "not a finite number");

  const double ri = c.radii[0], ro = c.radii[1];
  if (iord > 0 && ri < 0.0) return at(0, 0, "below 0");
  if (!(ro > ri)) return at(0, 1, "not above the inner radius RI");

  const double t0 = c.times[0], span = std::fabs(c.times[1]), nt = c.times[2];
  if (t0 > span) return at(1, 0, "beyond the end time |TE|");
  if (span == t0) return at(1, 1, "equal to the start time TSTA (nothing would be computed)");
  if (span > kMaxEndTime) return at(1, 1, "beyond 1.0E+04 s (longer than any flame takes)");
  if (nt >= 0.0) {
    if (nt < 2.0) return at(1, 2, "below 2");
    if (nt > kMaxOutputs) return at(1, 2, "above 10000");
  } else if (span / -nt > kMaxOutputs) {
    return at(1, 2, "(an output interval -NT) gives more than 10000 outputs up to |TE|");
  }
  if (c.times[3] < 1.0) return at(1, 3, "below 1");

  for (int p : {0, 3}) {
    const double step = c.integration[static_cast<std::size_t>(p)];
    if (step < 0.0) return at(3, p, "below 0");
    if (span > 0.0 && step > span) return at(3, p, "beyond the end time |TE|");
  }
  for (int p : {1, 2})
    if (!(c.integration[static_cast<std::size_t>(p)] > 0.0)) return at(3, p, "not above 0");
  for (int p = 0; p < 4; ++p)
    if (c.weights[static_cast<std::size_t>(p)] < 0.0) return at(6, p, "below 0");
  return {};
}

TemperatureRange fit_range(const double* tr, int n) {
  double lo = 0.0, hi = HUGE_VAL;
  for (int i = 0; i < n; ++i) {
    lo = std::max(lo, tr[3 * i]);
    hi = std::min(hi, tr[3 * i + 2]);
  }
  return {kFitBelow * lo, kFitAbove * hi};
}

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

ValueFault state_fault(const StateRecord& r, int ns, int nsspec, bool inner, const TemperatureRange& fits) {
  const int nx = ns + nsspec;
  const double tail[] = {r.phi(), r.g(), r.v(), r.freq(), r.fac(), r.omeg()};
  static constexpr const char* tail_names[] = {"Value PHI", "Mass flux G", "Velocity v", "Frequency FREQ",
                                               "Factor FAC", "Value OMEG"};
  if (!std::isfinite(r.t())) return fault("Temperature T", r.t(), "not a finite number");
  if (!std::isfinite(r.h())) return fault("Enthalpy H", r.h(), "not a finite number");
  if (!std::isfinite(r.p())) return fault("Pressure P", r.p(), "not a finite number");
  for (int i = 1; i <= nx; ++i) {
    const std::string what = i <= ns ? "Mole fraction of species " + std::to_string(i)
                                     : "Surface value of surface species " + std::to_string(i - ns);
    if (!std::isfinite(r.x(i))) return fault(what, r.x(i), "not a finite number");
    if (r.x(i) < 0.0) return fault(what, r.x(i), "below 0");
  }
  for (int k = 0; k < 6; ++k)
    if (!std::isfinite(tail[k])) return fault(tail_names[k], tail[k], "not a finite number");
  if (r.p() < 0.0) return fault("Pressure P", r.p(), "below 0");
  const bool used = inner || r.p() >= kNoPressure;
  if (!used) return {};
  if (r.p() < kNoPressure) return fault("Pressure P", r.p(), "not above 0");
  if (ValueFault f = pressure_fault("Pressure P", r.p())) return f;
  if (ValueFault f = temperature_fault("Temperature T", r.t(), fits)) return f;
  double sum = 0.0;
  for (int i = 1; i <= ns; ++i) sum += r.x(i);
  if (ns > 0 && !(sum > 0.0)) return fault("Sum of the gas mole fractions", sum, "not above 0");
  return {};
}

}  // namespace pub

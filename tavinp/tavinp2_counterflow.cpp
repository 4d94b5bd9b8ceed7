// Counterflow boundary combinations that the solver cannot integrate.
#include <string>

#include "physchem/blocks.hpp"
#include "physchem/runfile.hpp"
#include "tavinp2.hpp"

namespace tavinp {

namespace {

// The remedy texts are shared by several refusals below, so that the same advice reads the same
// wherever it is given.
constexpr const char* kJForm = "v_inner 1 with J_outer 1 (J as PHI of the right boundary)";
constexpr const char* kVelocityForm = "v_inner 1 with v_outer 1 (J found from the two velocities)";

}  // namespace

// The rules are tried in order and the first that holds is returned, so its text is the one the
// user sees. With InnerBou 1, v_inner 1 and J_inner 1, for instance, the mass flux rule answers
// before the J_inner rule is reached.
CounterflowRefusal counterflow_refusal(const int* iopt, double tleft, double tright, double vleft) {
  const pub::OptionWords o(iopt);
  namespace option = pub::option;
  const int vi = o(option::kVInner), vo = o(option::kVOuter), gi = o(option::kGInner), ji = o(option::kJInner),
            jo = o(option::kJOuter), fix = o(option::kFix);
  // Any InnerBou other than 0 counts as a nozzle; 0 is the symmetry plane.
  const bool nozzle = o(option::kInnerBou) != 0;
  const auto word = [](const char* name, int value) { return std::string(name) + " " + std::to_string(value); };
  if (vo == 1 && jo == 1)
    return {"v_outer 1 with J_outer 1", "the outer velocity and J are both given",
            std::string(kJForm) + ", or " + kVelocityForm};
  if (vi == 1 && ji == 1) return {"v_inner 1 with J_inner 1", "the inner mass flux and J are both given", kJForm};
  if (nozzle && ji == 1)
    return {"J_inner 1", "J is not taken at the inner nozzle, which is left without a velocity", kJForm};
  // Only 0 is refused here, so v_inner 2 passes at a nozzle and is refused at a symmetry plane
  // further down.
  if (nozzle && vi == 0)
    return {"InnerBou 1 without v_inner", "the inner nozzle needs its mass flux",
            "v_inner 1 with the mass flux as v of the left boundary (kg/(m2 s))"};
  if (!nozzle && gi == 1)
    return {"G_inner 1 at a symmetry plane (InnerBou 0)", "the symmetry takes a zero gradient of G",
            "InnerBou 0 without G_inner, or InnerBou 1 for a nozzle"};
  if (!nozzle && vi == 2)
    return {"v_inner 2 at a symmetry plane (InnerBou 0)", "no flow enters at a symmetry plane",
            "InnerBou 1 for an oscillating inflow"};
  // The start profile and the rate at which J follows the outer velocity take v as an inflow.
  if (!nozzle && vo == 1 && vleft != 0.0)
    return {"v of the left boundary with v_outer 1 at a symmetry plane (InnerBou 0)",
            "no flow enters at a symmetry plane, while the start profile would take v as its inflow",
            "InnerBou 0 with v_outer 1 and no v in the left boundary, or InnerBou 1 with v_inner 1 for a nozzle"};
  // Without Fix, J needs v_outer 1 or J_outer 1 or 2. With Fix it is left free, since J then holds
  // the flame in place.
  if (fix == 0 && vo != 1 && jo != 1 && jo != 2)
    return {word("J_outer", jo) + " without v_outer", "J has no condition", std::string(kJForm) + ", or " + kVelocityForm};
  if (fix != 0 && vo == 1)
    return {word("Fix", fix) + " with v_outer 1",
            "the flame position and the two velocities would each fix J (the continuity of the last face is dropped)",
            std::string(kVelocityForm) + " without Fix, or Fix without v_outer (J holds the flame in place)"};
  if (fix != 0 && jo == 2)
    return {word("Fix", fix) + " with J_outer 2", "J cannot oscillate and hold the flame in place at once",
            "J_outer 2 without Fix"};
  // A negative Fix holds the flame by temperature, so two exactly equal stream temperatures are
  // refused, while 300 and 301 pass. A positive Fix names a species, whose mass fractions are not
  // compared here.
  if (fix < 0 && tleft == tright)
    return {word("Fix", fix) + " with both streams at one temperature",
            "the temperature marks no point to hold the flame at",
            "Fix with the number of a species whose mass fraction differs between the streams (the fuel)"};
  // An empty refusal means that no rule held.
  return {};
}

}  // namespace tavinp

// Physical constants of both programs.
#pragma once

namespace pub {

// Gas constant of thermochemistry, kinetics and transport, J/(mol K).
inline constexpr double rgas = 8.3143;

}  // namespace pub

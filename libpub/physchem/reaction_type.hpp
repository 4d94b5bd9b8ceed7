// Rate types of a gas-phase reaction: the type word of each reaction of the compiled mechanism.
#pragma once

namespace pub::reaction_type {

inline constexpr int kArrhenius = 0;    // A T^b exp(-E/(R T))
inline constexpr int kRelaxation = 1;   // vibrational-translational relaxation (vtreac)
inline constexpr int kCoverage = 1;     // a surface reaction's coverage-dependent activation energy ("$" line)
inline constexpr int kFallOff = 2;      // Lindemann-Troe fall-off (falloff); its reverse follows from equilibrium
inline constexpr int kArrheniusEq = 3;  // Arrhenius whose reverse follows from equilibrium
inline constexpr int kScaled = 4;       // Arrhenius times the first relaxation value ("@" line; hnyreac)
// A negative type -t is the reverse of the reaction before it, of type t.

// Whether the rate coefficient is the Arrhenius expression (with or without a computed reverse).
inline bool arrhenius_rate(int type) { return type == kArrhenius || type == kArrheniusEq; }

// Whether the reaction is the reverse of the reaction before it.
inline bool is_reverse(int type) { return type < 0; }

// Whether the reverse of the reaction, if it follows, has its rate from the equilibrium constant.
inline bool reverse_from_equilibrium(int type) { return type == kFallOff || type == kArrheniusEq; }

}  // namespace pub::reaction_type

// Unit numbers of the programs' files, shared by every program that uses them. A unit that is
// not opened by name is the file "fort.N" in the current folder (see recio.hpp); the
// preprocessor's own input units are named in tavinp/tavinp.hpp.
#pragma once

namespace units {

// Preconnected units.
inline constexpr int kStderr = 0;   // standard error
inline constexpr int kStdin = 5;    // standard input
inline constexpr int kListing = 6;  // standard output: the listing of tavinp and tavrun

// The run file "fort.3": written by tavinp, read (and extended by profile blocks) by tavrun.
inline constexpr int kRunFile = 3;

// Files of the solver.
inline constexpr int kMechData = 10;     // mechanism data block, then the analysis records
inline constexpr int kProfiles1 = 11;    // profile store, first of the alternating pair ("Store" 2)
inline constexpr int kProfiles2 = 12;    // profile store, second of the pair
inline constexpr int kRestart = 29;      // restart block of the latest integrator step
inline constexpr int kRunState = 30;     // the run's own state "fort.30", of its newest profile block
inline constexpr int kAnalysis = 77;     // tables of the energy-term analysis
inline constexpr int kResultTable = 87;  // result table "fort.87", read by the front end
inline constexpr int kGridError = 88;    // grid error of a steady run "fort.88", read by the front end
inline constexpr int kProfileTable = 200;  // profile table of the latest output
inline constexpr int kDropletTable = 500;  // droplet points at every output
// Tecplot files of the solver.
inline constexpr int kTecplotMaxima = 35;    // heading of the maxima of chosen variables
inline constexpr int kTecplotSens = 40;      // sensitivities, one file per tracked variable from here
inline constexpr int kDropletHistory = 77;   // droplet history (the unit of kAnalysis)
inline constexpr int kTecplotHistory = 80;   // history at one grid point
inline constexpr int kTecplotSurface = 86;   // surface state
inline constexpr int kTecplotProfiles = 89;  // profiles, one zone per output
inline constexpr int kTecplotSurfaceAnalysis = 93;  // records of the surface relaxation analysis
inline constexpr int kTecplotAnalysis = 97;         // records of the local analyses per grid point
inline constexpr int kEigenvectorFits = 95;         // eigenvectors as combinations of reaction vectors
inline constexpr int kEigenSummary = 211;  // one line per grid point of the local eigenvalue analysis
inline constexpr int kManifold = 94;     // manifold table of reduced chemistry

}  // namespace units

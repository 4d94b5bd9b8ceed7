// The preprocessor tavinp: capacities, the working storage of its main program, the driver
// and the copy step.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "physchem/runfile.hpp"
#include "prepdata/options.hpp"
#include "recio/unit_numbers.hpp"

namespace tavinp {

// Capacities.
inline constexpr int nsmax = 199;   // species in all lists together
inline constexpr int nrmax = 3000;  // reactions of a mechanism block
inline constexpr int nemax = 10;    // elements of one element set
inline constexpr int numopt = pub::numopt;
inline constexpr int npmax = 10;      // photo reactions
inline constexpr int mncre = 10;      // complex reactions
inline constexpr int nrimax = 36000;  // species-reaction pointers of a mechanism block
inline constexpr int ntbmax = 27;     // third-body names kept after the species names

// Capacities of the solver that the input is held to (the solver sizes its gas grid from the
// run: NG is held only to the field of the run file that carries it).
inline constexpr int mngrip = 50;  // grid points of the particle interior
inline constexpr int mnsspe = 30;  // surface species
// Gas points up to which the hydrogen/air flame example runs with its own first step; a finer
// grid is warned about.
inline constexpr int ngfine = 15000;

// Units.
inline constexpr int nfimol = 1;                // MOLNEW
inline constexpr int nficon = 2;                // INP
inline constexpr int nfisto = units::kRunFile;  // fort.3, the run file
inline constexpr int nfimec = 4;                // MEC
inline constexpr int msgfil = units::kListing;  // listing
inline constexpr int nfithe = 9;                // THERMO
inline constexpr int nfil10 = 10;               // comment-free copy of INP
inline constexpr int nfil11 = 11;               // comment-free copy of MEC
inline constexpr int nfiscr = 12;               // the run file's records while fort.3 is written from them
inline constexpr int nfipar = 55;               // THERMLIQ, the liquid data base

// One resolved boundary state.
struct BoundaryState {
  double t = 0.0, h = 0.0, p = 0.0, rho = 0.0;
  double phi = 0.0, g = 0.0, v = 0.0, freq = 0.0, fac = 0.0, omeg = 0.0;
  bool has_v = false;  // v given in the block (0 when left out)
  std::vector<double> x = std::vector<double>(nsmax, 0.0);    // mole / coverage fractions
  std::vector<double> psi = std::vector<double>(nsmax, 0.0);  // specific mole numbers, mol/kg
  std::vector<double> xel = std::vector<double>(nemax, 0.0);  // element mole fractions
  std::vector<double> zel = std::vector<double>(nemax, 0.0);  // element specific mole numbers, mol/kg
};

// One element set: symbols, molar masses, element matrix nmat(k, j) and element mass
// fractions xe(k, j) with leading dimension nsmax (rows are species of the set).
struct ElementSet {
  int ne = 0;
  std::vector<std::string> syme = std::vector<std::string>(nemax, "  ");
  std::vector<double> emol = std::vector<double>(nemax, 0.0);
  std::vector<int> nmat = std::vector<int>(nsmax * nemax, 0);
  std::vector<double> xe = std::vector<double>(nsmax * nemax, 0.0);
};

// Working storage of the main program, handed to every step.
// Reaction tables of the mechanism steps, shared by the gas-phase and the surface block.
struct MechanismTables {
  static constexpr std::size_t nr = nrmax;
  static constexpr std::size_t nsp = nsmax + ntbmax;
  std::vector<double> a = std::vector<double>(nr), b = std::vector<double>(nr), e = std::vector<double>(nr);
  std::vector<double> aux = std::vector<double>(3 * nr), fall = std::vector<double>(8 * nr);
  std::vector<int> iarrh = std::vector<int>(nr), istic = std::vector<int>(nr), icov = std::vector<int>(nr);
  std::vector<int> irever = std::vector<int>(nr), isens = std::vector<int>(nr), kslot = std::vector<int>(12 * nr);
  std::vector<int> nedu = std::vector<int>(nr * nsp), npro = std::vector<int>(nr * nsp);
  std::vector<int> inert = std::vector<int>(nsmax), nrvec = std::vector<int>(3 * nrimax);
  std::vector<double> eff = std::vector<double>(ntbmax * nsmax);
  int ntb = 0, ninert = 0, nreac = 0;
  // complex reactions
  std::vector<double> abr = std::vector<double>(10), tbr = std::vector<double>(10), ebr = std::vector<double>(10);
  std::vector<double> ord = std::vector<double>(60), stobr = std::vector<double>(60);
  std::vector<int> nums = std::vector<int>(60);
  int nbrut = 0;
};

struct Storage {
  std::array<int, numopt> iopt{};  // option vector, words named in pub::option (physchem/runfile.hpp)

  // Species: gas phase (ng), then surface (nsurf), then particle species (npart); ns = ng + nsurf.
  // The name list has room for the third-body names that the mechanism step appends.
  int ng = 0, nsurf = 0, npart = 0, ns = 0;
  std::vector<std::string> nsymb = std::vector<std::string>(nsmax + ntbmax, std::string(8, ' '));
  std::vector<int> ispflg = std::vector<int>(nsmax, 0);

  // Thermodynamic data per species: hcpl(7, k), hcph(7, k) (times the gas constant), tr(3, k),
  // element fields elsym(4, k), elcnt(4, k), found flags.
  std::vector<double> hcpl = std::vector<double>(7 * nsmax, 0.0);
  std::vector<double> hcph = std::vector<double>(7 * nsmax, 0.0);
  std::vector<double> tr = std::vector<double>(3 * nsmax, 0.0);
  std::vector<std::string> elsym = std::vector<std::string>(4 * nsmax, "  ");
  std::vector<int> elcnt = std::vector<int>(4 * nsmax, 0);
  std::array<bool, nsmax> found{};
  std::vector<double> xmol = std::vector<double>(nsmax, 0.0);  // molar masses, kg/mol

  ElementSet gas;      // elements of the gas-phase species
  ElementSet surface;  // elements of the surface species

  BoundaryState left, right;
  std::array<double, pub::kConditionCount> cond{};  // run conditions
  double twall = 0.0;             // wall temperature of the surface conditions
  double cwir = 0.0;              // the wall's heat-capacity factor CWIR (0 without surface conditions)

  int status = 1;                    // 1 while every step has succeeded
  bool lstout = false;               // extended listings (option "Output" = 4)
  bool lrev = false;                 // reverse-reaction switch (option "RevSim")
  int ifalrev = 0;                   // 1 when a fall-off reaction received a reverse reaction
  MechanismTables mech;
};

// The program: reads INP, THERMO (and MOLNEW, MEC) in the current folder and writes fort.3.
// Returns 1 after a normal end, 0 after the ABNORMAL END lines. Every unit it opened is closed; a
// file that cannot be written out ends the program through recio::write_failed (status 4).
int tavinp();

// Copies the records of unit nfiin to unit nficop (80 columns each), dropping lines that begin
// with "****" or "----"; the copy is rewound at the end. ierr = 0 for a line that holds text past
// column 80 (the copy is then left unrewound), else 1.
void remcom(int msgfil, int nfiin, int nficop, int& ierr);

}  // namespace tavinp

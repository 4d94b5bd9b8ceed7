// The mechanism compiler: reaction tables of a gas-phase or surface block and their run-file records.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace pub {

// Number of third-body names that follow the species in the name list.
inline constexpr int kNumThirdBodies = 27;

// The third-body names, third body m at index m-1.
inline constexpr std::array<std::string_view, kNumThirdBodies> mcolli = {
    "M",     "M'",       "M''",     "M'''",     "M''''",     "M'''''",     "M''''''", "M'''''''", "M*",
    "M**",   "M***",     "M****",   "M*****",   "M******",   "M*******",   "M(1)",    "M(2)",     "M(3)",
    "M(4)",  "M(5)",     "M(6)",    "M(7)",     "M(8)",      "M(9)",       "M(10)",   "M(11)",    "M(12)"};

// One element set for the element-balance check: ne element symbols syme (2 characters) and the
// atoms nmat(k, j) of element j in species k of the set, leading dimension ld.
struct ElementMatrix {
  int ne = 0;
  const std::string* syme = nullptr;
  const int* nmat = nullptr;
  int ld = 0;
};

// Copies the 12 slots kin to kout and sorts slots 1..n and n+1..2n each in descending order
// (n = 3 gas phase, isurf = 0; n = 6 surface, isurf = 1).
void istdec(std::span<const int, 12> kin, std::span<int, 12> kout, int isurf);

// Compiles the block "MECH" (isurf = 0) or "SURF" (isurf = 1) of the mechanism copy on nfil11 into
// reactions 1..nr, lists it on nfiout and writes its records to nfisto.
//   nrmax    reaction capacity of every per-reaction array; ns species (gas call: gas species;
//            surface call: gas plus surface species, the nsurf surface species last)
//   names    ns species names followed by room for the 27 third-body names, which are written there
//   a, b, e, iarrh, istic, icov, irever, isens   per reaction (nrmax)
//   aux(3, nrmax), fall(8, nrmax), kslot(12, nrmax)   column per reaction; fall holds the high-pressure
//            A, n, E of a fall-off reaction and its five Troe values
//   hcpl, hcph (7 per species), tr (3 per species)   thermodynamic data for the reverse fits
//   ntb      third bodies written; inert(ns) flags and ninert their count
//   nedu, npro   educt and product matrices, leading dimension nrmax, ns + 27 columns
//   nrvec(3, nrimax)   pointer triples (species, reaction, net coefficient)
//   istat    1 success, 0 failure; revsim 1 leaves reverse rates to the solver; ifalrev set to 1 when
//            a fall-off reaction receives a reverse
//   gasel, surfel   element sets for the balance check of every card: in the gas call gasel holds
//            species 1..ns (rows 1..ns); in the surface call gasel holds the gas species 1..ns-nsurf and
//            surfel the surface species ns-nsurf+1..ns (rows 1..nsurf), elements of the two sets matched
//            by symbol. The check runs when gasel is given and, in the surface call, surfel too; a card
//            whose atoms of some element differ between its two sides fails the block (status 0).
void genmec(int isurf, int nrmax, int ns, int nsurf, std::span<std::string> names, int nfil11, int nfiout,
            int nfisto, std::span<double> a, std::span<double> b, std::span<double> e, std::span<double> aux,
            std::span<int> iarrh, std::span<int> istic, std::span<int> icov, std::span<double> fall,
            const double* hcpl, const double* hcph, const double* tr, int& ntb, std::span<int> inert,
            int& ninert, std::span<int> irever, std::span<int> isens, std::span<int> kslot, std::span<int> nedu,
            std::span<int> npro, int& nr, int nrimax, std::span<int> nrvec, int& istat, int revsim,
            int& ifalrev, const ElementMatrix* gasel = nullptr, const ElementMatrix* surfel = nullptr);

}  // namespace pub

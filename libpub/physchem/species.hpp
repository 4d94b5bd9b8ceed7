// Reader of the species data set: names, molar masses, elements, composition,
// transport fits, molecular parameters and thermochemical polynomials.
#pragma once

#include <span>
#include <string>

namespace pub {

// Reads the species records from unit nin (echo on necho) and lays the real data sets out in
// rspec(1..lrspec), returning their start positions. ierr on entry <= 0 asks for the full set,
// >= 1 for names, masses and composition only; on return 0 success, 1 too little room (rspec,
// or the name, mass, element or composition arrays, whose sizes are their capacities).
// xe(i, e) is stored with leading dimension nspec.
void inpspe(int nspec, int nelem, int nin, int necho, int& ierr, std::span<std::string> nsymb,
            std::span<double> xmol, std::span<std::string> syme, std::span<double> emol, std::span<double> xe,
            int lrspec, double* rspec, int& iepsk, int& isigma, int& itherm, int& itemp, int& ieta, int& ixlam,
            int& ixlmo, int& idi, int& idif);

}  // namespace pub

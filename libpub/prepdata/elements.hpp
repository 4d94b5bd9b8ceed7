// Element composition of the species and the species block of the run file.
#pragma once

#include <array>
#include <string>

namespace pub {

// Built-in element table: symbols (2 characters) and molar masses in kg/mol, in table order.
inline constexpr int natom = 23;
const std::array<std::string, natom>& satom();
const std::array<double, natom>& xatom();

// From the element fields elsym(4, ns), elcnt(4, ns) of the thermodynamic records: the elements of
// the run (ne, syme(1..ne), emol(1..ne), table order), the element matrix nmat(k, j) and the element
// mass fractions xe(k, j) (both with leading dimension ld), and the molar masses xmol(1..ns).
// ierr = 1 on success, 0 for more than nemax elements, an unknown element or a species without
// elements.
void elecom(int ns, const std::string* elsym, const int* elcnt, int nemax, int& ne, std::string* syme, double* emol,
            int* nmat, double* xe, int ld, double* xmol, int msgfil, int& ierr);

// Writes the species block (counts, names, molar masses, elements, element mass fractions) to the
// run file.
void inimoi(int ns, const std::string* nsymb, const double* xmol, int ne, const std::string* syme, const double* emol,
            const double* xe, int ld, int nfisto);

}  // namespace pub

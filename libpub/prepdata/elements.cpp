/*
 * Works out which elements of a fixed table occur in a set of species and turns their element
 * counts into molar masses and element mass fractions. elecom first collects table positions,
 * copies the symbols and masses found there to the caller's arrays, and then builds the row of
 * each species against that shorter list. inimoi takes the same arrays, with the same leading
 * dimension, and only writes them out.
 */
#include "prepdata/elements.hpp"

#include <span>
#include <vector>

#include "linalg/vecutil.hpp"
#include "linalg/views.hpp"
#include "recio/recio.hpp"

namespace pub {

// A symbol and its molar mass are tied by position alone: index 1 is "C " here and 0.012011 in
// xatom(). An insertion has to go to the same place in both lists, with natom raised to match.
const std::array<std::string, natom>& satom() {
  static const std::array<std::string, natom> s = {"H ", "C ", "O ", "N ", "HE", "NE", "AR", "KR",
                                                   "XE", "F ", "NA", "MG", "AL", "SI", "P ", "S ",
                                                   "CL", "K ", "CA", "BR", "I ", "Pt", "YY"};
  return s;
}

const std::array<double, natom>& xatom() {
  static const std::array<double, natom> x = {0.0010079, 0.012011,  0.0159994, 0.0140067, 0.0040026, 0.020179,
                                              0.039948,  0.0838,    0.13129,   0.0189984, 0.0229898, 0.024305,
                                              0.0269815, 0.0280855, 0.0309738, 0.03206,   0.035453,  0.0390983,
                                              0.04008,   0.079904,  0.126905,  0.19509,   1.0};
  return x;
}

void elecom(int ns, const std::string* elsym, const int* elcnt, int nemax, int& ne, std::string* syme, double* emol,
            int* nmat, double* xe, int ld, double* xmol, int msgfil, int& ierr) {
  Mat1<const std::string> sym(elsym, 4);
  Mat1<const int> cnt(elcnt, 4);
  Mat1<int> m(nmat, ld);
  Mat1<double> x(xe, ld);

  ierr = 1;
  ne = 0;
  std::vector<int> in_run;
  // The table is the outer loop, so the elements come out in table order and once each, however
  // many species contain them. A symbol that the table lacks is passed over here and caught by the
  // lookup below.
  for (int a = 0; a < natom; ++a) {
    bool used = false;
    for (int k = 1; k <= ns && !used; ++k)
      for (int i = 1; i <= 4 && !used; ++i) used = equsym(2, sym(i, k), satom()[a]);
    if (used) in_run.push_back(a);
  }
  ne = static_cast<int>(in_run.size());
  // Tested before syme and emol are filled, so a refusal leaves them untouched; ne then already
  // holds the count that was too large.
  if (ne > nemax) {
    recio::write(msgfil, "('0','ERROR: number of elements (',I2,') > NEMAX (',I2,')')", ne, nemax);
    ierr = 0;
    return;
  }
  for (int j = 0; j < ne; ++j) {
    syme[j] = satom()[in_run[j]];
    emol[j] = xatom()[in_run[j]];
  }

  for (int k = 1; k <= ns; ++k) {
    for (int j = 1; j <= ne; ++j) {
      // The row is cleared first because the field loop sets only the elements that the species
      // names.
      m(k, j) = 0;
      x(k, j) = 0.0;
    }
    for (int i = 1; i <= 4; ++i) {
      const std::string& s = sym(i, k);
      // A field that is blank or holds zeros names no element.
      if (equsym(2, s, "  ") || equsym(2, s, "0 ") || equsym(2, s, "00")) continue;
      int j = 1;
      while (j <= ne && !equsym(2, s, syme[j - 1])) ++j;
      if (j > ne) {
        std::string shown = s.substr(0, 2);
        shown.resize(2, ' ');
        recio::write(msgfil, "('0','ERROR: element ',A2,' not found in elements list')", shown);
        ierr = 0;
        return;
      }
      m(k, j) = cnt(i, k);
    }
    // For H with count 2 and O with count 1, w = 2 * 0.0010079 + 0.0159994 = 0.0180152, and the
    // mass fractions become 0.1119 and 0.8881.
    double w = 0.0;
    for (int j = 1; j <= ne; ++j) w += m(k, j) * emol[j - 1];
    bool empty = true;
    for (int j = 1; j <= ne; ++j) empty = empty && m(k, j) == 0;
    // The sum alone does not tell everything: negative counts could cancel or outweigh the others,
    // which w <= 0 catches.
    if (empty || w <= 0.0) {
      // Molar mass 0 would divide by zero in every later step.
      recio::write(msgfil,
                   "(' ','ERROR: No element composition defined for species',' no.',I4,'.',/,"
                   "' The element vectors',' and the molar mass would become 0')",
                   k);
      xmol[k - 1] = 0.0;
      ierr = 0;
      return;
    }
    xmol[k - 1] = w;
    for (int j = 1; j <= ne; ++j) x(k, j) = m(k, j) * emol[j - 1] / w;
  }
}

void inimoi(int ns, const std::string* nsymb, const double* xmol, int ne, const std::string* syme, const double* emol,
            const double* xe, int ld, int nfisto) {
  Mat1<const double> x(xe, ld);
  recio::write(nfisto, "(I5,' SPECIES ')", ns);
  recio::write(nfisto, "(I5,'  Elements')", ne);
  // Without species the block ends after its two count lines.
  if (ns == 0) return;
  const auto n = static_cast<std::size_t>(ns);
  recio::write(nfisto, "(' NSYMB',6X,5(A8,2X))", std::span<const std::string>(nsymb, n));
  recio::write(nfisto, "(' XMOL',7X,5(1PE20.13,1X))", std::span<const double>(xmol, n));
  recio::write(nfisto, "(' SYME ',6X,5(A2,6X,2X))", std::span<const std::string>(syme, static_cast<std::size_t>(ne)));
  recio::write(nfisto, "(' EMOL',7X,5(1PE20.13,1X))", std::span<const double>(emol, static_cast<std::size_t>(ne)));
  // Copied species by species into a gapless list, as xe is spaced by ld, which may exceed ns.
  std::vector<double> rows;
  for (int k = 1; k <= ns; ++k)
    for (int j = 1; j <= ne; ++j) rows.push_back(x(k, j));
  recio::write(nfisto, "(' XE  ',7X,5(1PE20.13,1X))", rows);
}

}  // namespace pub

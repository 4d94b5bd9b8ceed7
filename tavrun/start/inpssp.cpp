// Surface species block and surface thermodynamic records of the run file.
#include <span>
#include <string>
#include <vector>

#include "recio/recio.hpp"
#include "start/tqrinp.hpp"

namespace tavrun {

// Records are read strictly in file order, so nsspec and neles must match the counts the run file
// was written with. rsspec receives three consecutive stretches: seven values per species, seven
// more per species, then three per species, 17 * nsspec in all. ihl and ihsw return positions
// counted from 1; for nsspec = 2 the stretches begin at 1, 15 and 29.
void inpssp(int nsspec, int neles, int nin, int nout, int ipri, int& ierr, std::string* symb, double* xmol,
            int /*lsspec*/, int& ihl, int& ihsw, double* rsspec) {
  ierr = 0;
  ihl = 1;
  ihsw = 14 * nsspec + 1;
  // Without surface species nothing is read, not even element records, so the unit stays where it
  // was.
  if (nsspec <= 0) {
    ihsw = 1;
    return;
  }
  const auto n = static_cast<std::size_t>(nsspec);
  recio::read(nin, "(12X,5(A8,2X))", std::span<std::string>(symb, n));
  for (std::size_t i = 0; i < n; ++i) symb[i].resize(8, ' ');
  if (ipri > 1) recio::write(nout, "(1(3X,6(A8,2X)))", std::span<const std::string>(symb, n));
  recio::read(nin, "(12X,5(E20.13,1X))", std::span<double>(xmol, n));
  if (ipri > 1) recio::write(nout, "(' ',11X,5(1PE11.4,1X)/(12X,5(1PE11.4,1X)))", std::span<const double>(xmol, n));

  // Element data of the surface block: read past.
  if (neles > 0) {
    // The values are dropped, but these reads must stay: they advance the unit to the first
    // thermodynamic record.
    std::vector<std::string> syme(static_cast<std::size_t>(neles));
    std::vector<double> emol(static_cast<std::size_t>(neles));
    std::vector<double> comp(n * static_cast<std::size_t>(neles));
    recio::read(nin, "(12X,5(A8,2X))", std::span<std::string>(syme));
    recio::read(nin, "(12X,5(E20.13,1X))", std::span<double>(emol));
    recio::read(nin, "(12X,5(E20.13,1X))", std::span<double>(comp));
  }

  for (int i = 1; i <= nsspec; ++i) {
    double v[17];
    // The 17 values of a species span three records of 5, 5 and 7, so the second set of seven
    // starts inside the second record, at v[7].
    recio::read(nin,
                "(12X,5(1PE11.4,1X),/,5(1PE11.4,1X),/,4(1PE11.4,1X),1PE10.3,1X,1PE10.3,1X,1PE10.3)",
                std::span<double>(v, 17));
    for (int k = 0; k < 7; ++k) {
      rsspec[ihl - 1 + 7 * (i - 1) + k] = v[k];
      rsspec[7 * nsspec + 7 * (i - 1) + k] = v[7 + k];
    }
    for (int k = 0; k < 3; ++k) rsspec[ihsw - 1 + 3 * (i - 1) + k] = v[14 + k];
    if (ipri > 1)
      recio::write(nout,
                   "(' HL  (',I4,')',1X,4(1X,1PE11.4),/,12X,3(1X,1PE11.4),/,' HH  (',I4,')',1X,4(1X,1PE11.4),/,"
                   "12X,3(1X,1PE11.4),/,' HSW (',I4,')',1X,3(1X,1PE11.4))",
                   recio::OutList(i).add(std::span<const double>(v, 7)).add(i).add(std::span<const double>(v + 7, 7))
                       .add(i).add(std::span<const double>(v + 14, 3)));
  }
  ierr = 0;
}

}  // namespace tavrun

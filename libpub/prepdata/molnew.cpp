// Molecular data base reader: one (A8,I2,6F10.3) record per species.
#include "prepdata/molnew.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "linalg/vecutil.hpp"
#include "prepdata/fixed_text.hpp"
#include "prepdata/input_check.hpp"
#include "prepdata/options.hpp"
#include "prepdata/thermo.hpp"
#include "recio/recio.hpp"

namespace pub {

namespace {

// The fields take 8 + 2 + 60 = 70 columns: the name in 1-8, the geometry index in 9-10, the first
// real value in 11-20. molnew_names and genspe share this constant, so they stop at the same
// unreadable record.
constexpr std::string_view kRecord = "(A8,I2,6F10.3)";  // one species

}  // namespace

std::vector<std::string> molnew_names(std::span<const std::string> lines) {
  std::vector<std::string> names;
  for (const std::string& rec : lines) {
    std::string name;
    int ig = 0;
    double v[6] = {};
    const recio::InList targets(recio::Chars{name, 8}, ig, std::span<double>(v, 6));
    if (recio::parse_records(kRecord, std::span<const std::string>(&rec, 1), targets) != recio::kOk) break;
    names.push_back(padded(name, 8));
  }
  return names;
}

void genspe(int ns, int nfimol, int lunit, const std::string* names, int* igeo, double* xmolb, double* sig,
            double* eps, double* dip, double* pol, double* zrot, bool* found, int& status, bool lsw) {
  // status starts at 1 and is only ever lowered, so one call can report several missing species
  // and bad values before it returns.
  status = 1;
  recio::rewind(nfimol);
  for (int k = 0; k < ns; ++k) found[k] = false;

  // The record each species took, for the messages of the checks.
  std::vector<long> from(static_cast<std::size_t>(std::max(ns, 0)), 0);
  std::vector<std::string> text(static_cast<std::size_t>(std::max(ns, 0)));
  std::string rec;
  while (recio::read_record(nfimol, rec) == recio::kOk) {
    std::string name;
    int ig = 0;
    double v[6] = {};
    const recio::InList targets(recio::Chars{name, 8}, ig, std::span<double>(v, 6));
    // Reading goes on to the end of the unit even when the wanted species are already found, so a
    // bad record of a species nobody asked for also fails the call.
    if (recio::parse_records(kRecord, std::span<const std::string>(&rec, 1), targets) != recio::kOk) {
      // A record that cannot be converted ends the reading: the data base is unusable.
      inperr(lunit, nfimol, recio::kError, rec);
      status = 0;
      break;
    }
    if (!finite_values(lunit, nfimol, rec, targets)) {
      status = 0;
      break;
    }
    // A record goes to the first equal name only, so a name given twice leaves its second entry
    // unfound. A later record with the same name overwrites the earlier one.
    for (int k = 0; k < ns; ++k) {
      if (!equsym(8, name, names[k])) continue;
      from[k] = recio::record_number(nfimol);
      text[k] = rec;
      igeo[k] = ig;
      xmolb[k] = v[0];
      // The record holds eps ahead of sig, the reverse of the parameter list. Swapping the two
      // would compile and go unnoticed.
      eps[k] = v[1];
      sig[k] = v[2];
      dip[k] = v[3];
      pol[k] = v[4];
      zrot[k] = v[5];
      found[k] = true;
      break;
    }
  }

  for (int k = 0; k < ns; ++k) {
    if (found[k]) continue;
    recio::write(lunit, "(1H1,5X,A)", species_not_found(names[k], kMolnewDatabase));
    status = 0;
  }

  // The fits divide by sigma and eps/k and know three geometries only.
  for (int k = 0; k < ns; ++k) {
    // The arrays of a species without a record were not written here, so there is nothing to
    // check.
    if (!found[k]) continue;
    // One slot per fault lets a species report several: sig 0 with geometry index 3 gives two
    // lines.
    const char* fault[3] = {nullptr, nullptr, nullptr};
    if (!(sig[k] > 0.0)) fault[0] = "collision diameter SIG <= 0";
    if (!(eps[k] > 0.0)) fault[1] = "well depth EPS/K <= 0";
    if (igeo[k] < 0 || igeo[k] > 2) fault[2] = "geometry index not 0, 1 or 2";
    for (const char* f : fault) {
      if (f == nullptr) continue;
      recio::write(lunit, "(1H ,5X,'ERROR - Species ',A8,' has ',A,' in species database')", names[k], f);
      status = 0;
    }
    // Values that no molecule has.
    if (dip[k] < 0.0) {
      // The unit has been read past this record by now, so its number and text come from the
      // copies made at the match.
      badval(lunit, nfimol, from[k], "Negative dipole moment:", dip[k], text[k]);
      status = 0;
    }
    if (zrot[k] < 0.0) {
      badval(lunit, nfimol, from[k], "Negative rotational relaxation number:", zrot[k], text[k]);
      status = 0;
    }
  }

  if (!lsw) return;
  recio::write(lunit, "(1H ,7X,'SPECIES PROPERTIES FROM DATA BASE')");
  for (int k = 0; k < ns; ++k) {
    const char* geo = igeo[k] == 1 ? "linear  " : igeo[k] == 2 ? "non-lin." : "Atom    ";
    recio::write(lunit, "(1H ,1X,A8,': M  =',1PE9.2,' G/MOL,',2X,'SIG=',1PE9.2,' A   ,',2X,'EPS=',1PE9.2,' K')",
                 names[k], xmolb[k], sig[k], eps[k]);
    // DI1, DI2 and DI3 carry the dipole moment, the polarisability and the relaxation number, in
    // that order.
    recio::write(lunit, "(1H ,7X,'DI1=',1PE9.2,6X,',  ','DI2=',1PE9.2,5X,',  ','DI3=',1PE9.2,2X,',  ',A8)", dip[k],
                 pol[k], zrot[k], geo);
  }
}

}  // namespace pub

// Reader of the species data set.
#include "physchem/species.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "physchem/reader_echo.hpp"
#include "physchem/reader_errors.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace pub {

namespace {

// Reads a species data set from one unit into arrays owned by the caller and echoes it. The call
// first works out where nine real data sets lie in the flat array rspec and tests the space, so a
// shortage is reported before any input is consumed. Names, masses and composition go to their own
// arrays; the fits and polynomials then go to rspec at the computed positions. The reads follow
// the record order of the input, which differs from the order of the sets in rspec, so they must
// not be rearranged to match the layout.
constexpr std::string_view kFrame = "(' ','++++++      ERROR IN -INPSPE-      ++++++')";
constexpr std::string_view kRoom = "('  NUMBER OF ',A8,'(',I8,') EXCEEDS GIVEN SPACE(',I8,')')";
constexpr std::string_view kNames = "(12X,5(A8,2X))";
constexpr std::string_view kNamesEcho = "(1(3X,6(A8,2X)))";
constexpr std::string_view kLong = "(12X,5(E20.13,1X))";
constexpr std::string_view kShort = "(12X,5(E11.4,1X))";
constexpr std::string_view kEcho = "(' ',11X,5(1PE11.4,1X)/(12X,5(1PE11.4,1X)))";
constexpr std::string_view kThermo =
    "(12X,5(1PE11.4,1X),/,5(1PE11.4,1X),/,4(1PE11.4,1X),1PE10.3,1X,1PE10.3,1X,1PE10.3)";
// One write fills three groups, each led by the species number: seven low coefficients, seven high
// ones and three temperatures.
constexpr std::string_view kThermoEcho =
    "(' HL  (',I4,')',1X,4(1X,1PE11.4),/,12X,3(1X,1PE11.4),/,' HH  (',I4,')',1X,4(1X,1PE11.4),/,"
    "12X,3(1X,1PE11.4),/,' HSW (',I4,')',1X,3(1X,1PE11.4))";

// Names of 8 characters, read and echoed.
void read_names(int nin, int necho, std::string* names, int n) {
  recio::InList lst;
  for (int i = 0; i < n; ++i) lst.add(recio::Chars{names[i], 8});
  read_echoed(nin, necho, true, kNames, lst, kNamesEcho);
}

// Reals, read and echoed.
void read_reals(int nin, int necho, std::string_view format, double* v, std::size_t n) {
  read_echoed(nin, necho, true, format, recio::InList(std::span<double>(v, n)), kEcho);
}

}  // namespace

void inpspe(int nspec, int nelem, int nin, int necho, int& ierr, std::span<std::string> nsymb,
            std::span<double> xmol, std::span<std::string> syme, std::span<double> emol, std::span<double> xe,
            int lrspec, double* rspec, int& iepsk, int& isigma, int& itherm, int& itemp, int& ieta, int& ixlam,
            int& ixlmo, int& idi, int& idif) {
  // ierr brings the request in and takes the status out, so the request is saved before ierr is
  // cleared.
  const int f = ierr <= 0 ? 1 : 0;
  ierr = 0;
  // Offsets of the nine data sets; a names-only call gives every set length 0.
  const long long n = nspec > 0 ? nspec : 0;
  const long long nf = n * f;
  long long off[9];
  off[0] = 1;
  // Lengths in rspec order. For a full set with nspec = 2 the offsets become 1, 3, 5, 33, 39, 47,
  // 55, 63 and 69, and nnext is 84.
  const long long len[9] = {nf, nf, 14 * nf, 3 * nf, 4 * nf, 4 * nf, 4 * nf, 3 * nf, 4 * n * n * f};
  for (int k = 1; k < 9; ++k) off[k] = off[k - 1] + len[k - 1];
  const long long nnext = off[8] - 1 + len[8];
  // The sums are formed in 64 bits because 4*n*n soon leaves the int range: 30000 species give
  // 3.6e9. The int outputs are capped rather than wrapped.
  auto clip = [](long long v) { return v > 2147483647LL ? 2147483647 : static_cast<int>(v); };
  iepsk = clip(off[0]);
  isigma = clip(off[1]);
  itherm = clip(off[2]);
  itemp = clip(off[3]);
  ieta = clip(off[4]);
  ixlam = clip(off[5]);
  ixlmo = clip(off[6]);
  idi = clip(off[7]);
  idif = clip(off[8]);

  recio::write_list(units::kListing, "TEST MEMORY POINTERS:");
  recio::write_list(units::kListing, "LRSPEC MUST BE GREATER THAN NNEXT!");
  recio::write_list(units::kListing, "ADJUST NUMBER OF SPECIES IN TAVDIM.");
  recio::write_list(units::kListing, "NNEXT: ", nnext);
  recio::write_list(units::kListing, "LRSPEC: ", lrspec);
  // nnext is the last word used, so lrspec equal to it is enough. A names-only call has nnext = 0
  // and needs no room in rspec.
  if (lrspec < nnext) {
    ierr = 1;
    framed(necho, kFrame);
    return;
  }

  // Room of the name, mass and composition arrays, tested before anything is read.
  const long long nspace = std::min<long long>(nsymb.size(), xmol.size());
  const long long espace = std::min<long long>(syme.size(), emol.size());
  bool room = true;
  // The tests form a chain: the first shortage ends it, and a negative count is reported the same
  // way. The product is reached only when both counts are nonnegative.
  if (nspec < 0 || nspec > nspace) {
    recio::write(necho, kRoom, "SPECIES ", nspec, clip(nspace));
    room = false;
  } else if (nelem < 0 || nelem > espace) {
    recio::write(necho, kRoom, "ELEMENTS", nelem, clip(espace));
    room = false;
  } else if (static_cast<long long>(nspec) * nelem > static_cast<long long>(xe.size())) {
    recio::write(necho, kRoom, "ATOMS   ", nspec * nelem, clip(static_cast<long long>(xe.size())));
    room = false;
  }
  if (!room) {
    ierr = 1;
    framed(necho, kFrame);
    return;
  }

  // Names, molar masses, elements and composition.
  read_names(nin, necho, nsymb.data(), nspec);
  read_reals(nin, necho, kLong, xmol.data(), nspec);
  read_names(nin, necho, syme.data(), nelem);
  read_reals(nin, necho, kLong, emol.data(), nelem);
  {
    // The file holds the composition species by species; it is stored element by element.
    std::vector<double> stream(static_cast<std::size_t>(nspec) * nelem);
    read_reals(nin, necho, kLong, stream.data(), stream.size());
    // With nspec = 2 and nelem = 3, the first element of the second species moves from stream[3]
    // to xe[1].
    for (int i = 0; i < nspec; ++i)
      for (int e = 0; e < nelem; ++e)
        xe[static_cast<std::size_t>(e) * nspec + i] = stream[static_cast<std::size_t>(i) * nelem + e];
  }
  // A names-only call ends here with rspec untouched and the fit records still unread.
  if (f == 0) {
    ierr = 0;
    return;
  }

  auto r = [rspec](long k) -> double& { return rspec[k - 1]; };  // RSPEC(k)
  // Conductivity fits, with the trace of the positions they go to.
  for (int i = 1; i <= nspec; ++i) {
    const int p = ixlam + 4 * (i - 1);
    recio::write_list(units::kListing, "SPECIES: ", i, nspec);
    recio::write_list(units::kListing, "INDEX: ", p, p + 1, p + 2, p + 3);
    recio::write_list(units::kListing, "SPECIES DATA: ", std::span<const double>(&r(p), 4));
    read_reals(nin, necho, kShort, &r(p), 4);
  }
  // ixlmo comes before ieta because the records do, although ieta is the lower position in rspec.
  for (int base : {ixlmo, ieta}) {
    for (int i = 1; i <= nspec; ++i) {
      const int p = base + 4 * (i - 1);
      read_reals(nin, necho, kShort, &r(p), 4);
    }
  }
  // Binary diffusion: the file holds the lower triangle; the set is symmetric.
  for (int i = 1; i <= nspec; ++i) {
    // Four coefficients per pair, first index running fastest. With nspec = 3, pair (3,1) is read
    // to idif + 8 and copied to idif + 24; on the diagonal both positions coincide.
    for (int j = 1; j <= i; ++j) {
      const int pij = idif + 4 * (i - 1) + 4 * nspec * (j - 1);
      const int pji = idif + 4 * (j - 1) + 4 * nspec * (i - 1);
      read_reals(nin, necho, kShort, &r(pij), 4);
      for (int k = 0; k < 4; ++k) r(pji + k) = r(pij + k);
    }
  }
  read_reals(nin, necho, kShort, &r(iepsk), nspec);
  read_reals(nin, necho, kShort, &r(isigma), nspec);
  {
    std::vector<double> di(nspec);
    // Each read brings one quantity for all species, while rspec keeps the three quantities of a
    // species together, hence the buffer and the stride of 3.
    for (int m = 0; m < 3; ++m) {
      read_reals(nin, necho, kShort, di.data(), di.size());
      for (int i = 1; i <= nspec; ++i) r(idi + 3 * (i - 1) + m) = di[i - 1];
    }
  }
  // Thermochemistry: seven low, seven high coefficients and three temperatures per species.
  for (int i = 1; i <= nspec; ++i) {
    double v[17];
    recio::read_required(nin, kThermo, recio::InList(std::span<double>(v, 17)));
    double* lo = &r(itherm + 7 * (i - 1));
    // The high sets start 7*nspec words after the low ones, the same distance the functions in
    // thermo.cpp use to reach them.
    double* hi = &r(itherm + 7 * nspec + 7 * (i - 1));
    double* tt = &r(itemp + 3 * (i - 1));
    for (int k = 0; k < 7; ++k) {
      lo[k] = v[k];
      hi[k] = v[7 + k];
    }
    for (int m = 0; m < 3; ++m) tt[m] = v[14 + m];
    recio::write(necho, kThermoEcho, i, std::span<const double>(lo, 7), i, std::span<const double>(hi, 7), i,
                 std::span<const double>(tt, 3));
  }
  ierr = 0;
}

}  // namespace pub

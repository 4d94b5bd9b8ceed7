// Surface mechanism: its reader and the rates of the surface reactions.
#include "physchem/surface.hpp"

#include <cmath>
#include <cstddef>
#include <span>
#include <string_view>

#include "physchem/reader_echo.hpp"
#include "physchem/reader_errors.hpp"
#include "physchem/thermo.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace pub {

namespace {

// Loads a surface mechanism into one integer and one real array, and turns such a mechanism into
// species production rates. The reader computes the start of each data set from the reaction and
// pointer counts, tests the room before filling a section, and checks the numbers that later serve
// as indices. The rate routine takes the sets as separate pointers: it builds concentrations,
// forms each reaction rate, applies multipliers, then sums the rates over the stoichiometry
// triples. Numbers stored in the arrays count from 1, so each use as an index subtracts 1.
constexpr std::string_view kCount = "(I5,9X,I5)";
constexpr std::string_view kReaction = "(12(1X,I5),/,36X,3X,3(1PE11.4,1X),/,3(1X,I5),18X,3X,3(1PE11.4,1X))";
constexpr std::string_view kPointers = "(4(2X,3I5))";
constexpr std::string_view kIrever = "(12X,30I2)";
constexpr std::string_view kFrame = "(' ','++++++      ERROR IN -GENSME-      ++++++')";

// Like the other failure helpers here, it writes the message and frame and sets the code; the
// caller must return at once.
void fail_ireas(int necho, int& ierr) {
  recio::write(necho, "('   NOT ENOUGH SPACE PROVIDED FOR IREAC',/,'     ----->  CHECK DIMENSION OF IREAC  ')");
  framed(necho, kFrame);
  ierr = 2;
}

void fail_rreas(int necho, long long need, int lrreas, int& ierr) {
  recio::write(necho,
               "('  NEEDED STORAGE FOR RREAC(',I5,') EXCEEDS GIVEN SPACE(',I5,')',/,"
               "'     ----->  CHECK DIMENSION OF RREAC  ')",
               need, lrreas);
  framed(necho, kFrame);
  ierr = 1;
}

void fail_number(int necho, const char* what, int value, int reaction, int& ierr) {
  recio::write(necho, "('  INVALID ',A,I10,' IN SURFACE REACTION',I6)", what, value, reaction);
  framed(necho, kFrame);
  ierr = 4;
}

// pi rounded to six decimals, as the sticking-coefficient conversion has always used it; kept
// instead of kPi (constants.hpp) so that the surface rates give the values they gave.
constexpr double kPi6 = 3.141593;

}  // namespace

void gensme(int nin, int necho, int level, int& ierr, int& nsr, int& nsrp, int& nsinrt, int& kscov, int& ksspe,
            int& kspro, int& ksa, int& ksb, int& kse, int& ksp4, int& ksord, int& ksecv, int& ksstk, int& kscsp,
            int& ksrev, int& ksptr, int lireas, int* ireas, int lrreas, double* rreas) {
  ierr = 0;
  // ntb is not used afterwards; reading it moves the unit past its record to the first reaction.
  int ntb = 0;
  // The counts and pairing flags are echoed; the reaction records and pointers are not.
  const bool echo = level >= 2;
  read_echoed(nin, necho, echo, kCount, recio::InList(nsr));
  read_echoed(nin, necho, echo, kCount, recio::InList(ntb));
  if (nsr < 0) return fail_count(necho, kFrame, "ELEMENTARY REACTIONS", nsr, ierr);

  const int n = nsr;
  // For n = 2 the integer sets start at 1, 13, 25, 28, 30 and 33; words 27 and 32 are the spare
  // ones.
  ksspe = 1;
  kspro = 6 * n + 1;
  kscov = 12 * n + 1;
  ksstk = 13 * n + 2;
  kscsp = 14 * n + 2;
  ksptr = 15 * n + 3;
  // Provisional: the final value needs nsrp, which is read after the reactions.
  ksrev = ksptr;
  ksa = 1;
  ksb = n + 1;
  kse = 2 * n + 1;
  ksp4 = 3 * n + 1;
  ksord = 4 * n + 1;
  ksecv = 5 * n + 1;
  if (6LL * n > lrreas) return fail_rreas(necho, 6LL * n, lrreas, ierr);
  // The reaction records fill IREAS up to the coverage species.
  if (15LL * n + 1 > lireas) return fail_ireas(necho, ierr);

  auto iv = [ireas](long k) -> int& { return ireas[k - 1]; };     // IREAS(k)
  auto rv = [rreas](long k) -> double& { return rreas[k - 1]; };  // RREAS(k)
  for (int i = 1; i <= n; ++i) {
    int* r = &iv(ksspe + 6 * (i - 1));
    int* p = &iv(kspro + 6 * (i - 1));
    recio::read_required(nin, kReaction,
             recio::InList(std::span<int>(r, 6), std::span<int>(p, 6), rv(ksa + i - 1), rv(ksb + i - 1),
                           rv(kse + i - 1), iv(kscov + i - 1), iv(ksstk + i - 1), iv(kscsp + i - 1),
                           rv(ksp4 + i - 1), rv(ksord + i - 1), rv(ksecv + i - 1)));
    // Zero passes as an empty slot. No species count is available here, so keeping the numbers
    // within NGS+NSS is up to the mechanism data.
    for (int m = 0; m < 6; ++m) {
      if (r[m] < 0) return fail_number(necho, "SPECIES NUMBER", r[m], i, ierr);
      if (p[m] < 0) return fail_number(necho, "SPECIES NUMBER", p[m], i, ierr);
    }
    if (iv(ksstk + i - 1) < 0) return fail_number(necho, "STICKING SPECIES", iv(ksstk + i - 1), i, ierr);
    if (iv(kscsp + i - 1) < 0) return fail_number(necho, "COVERAGE SPECIES", iv(kscsp + i - 1), i, ierr);
  }

  read_echoed(nin, necho, echo, "(I5)", recio::InList(nsrp));
  if (nsrp < 0) return fail_count(necho, kFrame, "REACTION POINTERS", nsrp, ierr);
  const long long rev = ksptr + 3LL * nsrp;
  // Covers the spare words, the triples and the n flags. With n = 2 and nsrp = 5, ksptr is 33, rev
  // is 48 and the last word is 49.
  if (ksptr - 1 > lireas || rev - 1 > lireas || rev + n - 1 > lireas) return fail_ireas(necho, ierr);
  ksrev = static_cast<int>(rev);
  recio::read_required(nin, kPointers, recio::InList(std::span<int>(&iv(ksptr), 3 * static_cast<std::size_t>(nsrp))));
  for (int q = 0; q < nsrp; ++q) {
    const int* tr = &iv(ksptr + 3 * q);
    // Species and reaction become indices in calsme, so 0 is refused. The coefficient is left
    // unchecked, as it may carry either sign.
    if (tr[0] < 1 || tr[1] < 1 || tr[1] > n) {
      recio::write(necho, "('  INVALID REACTION POINTER',3I10)", std::span<const int>(tr, 3));
      framed(necho, kFrame);
      ierr = 4;
      return;
    }
  }
  read_echoed(nin, necho, echo, kIrever, recio::InList(std::span<int>(&iv(ksrev), n)));
  read_echoed(nin, necho, echo, kCount, recio::InList(nsinrt));
  ierr = 0;
}

void calsme(int nsr, int ngs, const double* xmol, int nss, double t, double site, const double* theta,
            const double* cg, double* rates, double* cc, double* k, double* outg, double* outs, const double* a,
            const double* b, const double* e, const double* ord, const double* ecov, int nsrp, const int* ptr,
            const int* spe, const int* stick, const int* cov, const int* covsp, int nmult, const int* imult,
            const double* fmult, int iprint) {
  const int ns = ngs + nss;
  for (int j = 0; j < ngs; ++j) cc[j] = cg[j];
  // Coverage times site density gives mol/m^2, so gas and surface species can be multiplied alike
  // below.
  for (int q = 0; q < nss; ++q) cc[ngs + q] = theta[q] * site;

  const double rt = rgas * t;
  for (int i = 0; i < nsr; ++i) {
    double ki = a[i] * std::pow(t, b[i]) * std::exp(-e[i] / rt);
    if (cov[i] != 0) {
      // Dividing by site recovers the coverage. Without a coverage species th is 0 and both
      // corrections drop out.
      const double th = covsp[i] == 0 ? 0.0 : cc[covsp[i] - 1] / site;
      ki *= std::exp(th * ecov[i] / rt);
      // The lower bound on th keeps a negative order from blowing up: order -1 at th = 1e-20 would
      // give a factor of 1e20.
      if (std::abs(ord[i]) > 1.0e-6 && th > 1.0e-15 && th < 1.0) ki *= std::pow(th, ord[i]);
    }
    int m = 0;
    for (int slot = 0; slot < 6; ++slot) {
      const int s = spe[6 * i + slot];
      if (s == 0) continue;
      // A species in two slots enters squared. After this loop ki is a reaction rate rather than a
      // constant, so the sums below need no concentrations.
      ki *= cc[s - 1];
      if (s > ngs && s <= ns) ++m;
    }
    // Sticking form: dividing by site^m turns the m surface concentrations back into coverages.
    // The root contains no temperature, so a sqrt(T) dependence has to come through b.
    if (stick[i] != 0) ki = ki * std::sqrt(0.5 * rgas / (kPi6 * xmol[stick[i] - 1])) / std::pow(site, m);
    k[i] = ki;
  }
  // Repeated entries accumulate: factors 2 and 3 on one reaction give 6. This must precede the
  // sums so that the production rates include it.
  for (int q = 0; q < nmult; ++q) k[imult[q] - 1] *= fmult[q];

  for (int s = 0; s < ns; ++s) rates[s] = 0.0;
  for (int q = 0; q < nsrp; ++q) {
    const int* tr = ptr + 3 * q;
    // The triple (4, 2, -1) subtracts the rate of reaction 2 from species 4.
    rates[tr[0] - 1] += tr[2] * k[tr[1] - 1];
  }
  for (int j = 0; j < ngs; ++j) outg[j] = rates[j] * xmol[j];
  // mol/(m^2 s) divided by mol/m^2 leaves the coverage change in 1/s.
  for (int q = 0; q < nss; ++q) outs[q] = rates[ngs + q] / site;

  if (iprint < 0) {
    recio::write(units::kMechData, "('>SURFACE REACTION CONSTANT ',/,7(E10.3,1X))", std::span<const double>(k, nsr));
    recio::write(units::kMechData, "('>SURFACE REACTION RATE (MOL/M**2/S) ',/,7(E10.3,1X))",
                 std::span<const double>(rates, ns));
  }
}

}  // namespace pub

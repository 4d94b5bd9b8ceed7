// Surface conditions and the thermodynamic records of the surface species.
#include <array>
#include <span>
#include <string>

#include "linalg/vecutil.hpp"
#include "prepdata/input_check.hpp"
#include "prepdata/keyword_block.hpp"
#include "recio/recio.hpp"
#include "tavinp2.hpp"

namespace tavinp {

// Each species takes seven consecutive entries of hcpl and hcph and three of tr, so k = 1 reads
// hcpl[7] to hcpl[13] and tr[3] to tr[5]. The fourteen coefficients are divided by the species'
// xmol, which must not be zero, while the tr values go out unchanged. A record has three lines of
// five, five and seven numbers.
void prthd(int nsurf, const double* hcpl, const double* hcph, const double* tr, const double* xmol, const std::string*,
           int&, bool, int, int nfisto) {
  for (int k = 0; k < nsurf; ++k) {
    std::array<double, 14> c{};
    for (int i = 0; i < 7; ++i) {
      c[i] = hcpl[7 * k + i] / xmol[k];
      c[7 + i] = hcph[7 * k + i] / xmol[k];
    }
    recio::write(nfisto,
                 "(' HL,HH(',I4,')',5(1PE11.4,1X),/,5(1PE11.4,1X),/,4(1PE11.4,1X),1PE10.3,1X,1PE10.3,1X,1PE10.3)",
                 k + 1, std::span<const double>(c), std::span<const double>(tr + 3 * k, 3));
  }
}

namespace {

constexpr int nkeys = 14;
// The position of a keyword is also its index in val, count and, for the first eleven, once; the
// last three match catalyst. TW must stay at 0 and CWIR at 10, where they are picked up for the
// caller.
constexpr std::array<const char*, nkeys> keys = {"TW  ", "SITE", "EPSW", "EPSA", "EPSB", "TRAD", "POW ",
                                                 "RHOZ", "RHOA", "RHOB", "CWIR", "CATD", "CATB", "CATL"};
// Messages for a keyword among the first eleven that is missing or repeated.
constexpr std::array<const char*, 11> once = {
    "(1X,5X,'NO OR MORE THAN ONE WALL TEMPERATURE (TW)',' DEFINED')",
    "(1X,5X,'NO OR MORE THAN ONE SITE DENSITY (SITE)',' DEFINED')",
    "(1X,5X,'NO OR MORE THAN ONE EMISIVITY    (EPSW )',' DEFINED')",
    "(1X,5X,'NO OR MORE THAN ONE EMISS. COEFF. (EPSA)',' DEFINED')",
    "(1X,5X,'NO OR MORE THAN ONE EMISS. COEFF. (EPSB)',' DEFINED')",
    "(1X,5X,'NO OR MORE THAN ONE TRAD         (TRAD)',' DEFINED')",
    "(1X,5X,'NO OR MORE THAN ONE POWER        (POW)',' DEFINED')",
    "(1X,5X,'NO OR MORE THAN ONE SPEC. RESIST. (RHOZ)',' DEFINED')",
    "(1X,5X,'NO OR MORE THAN ONE SPEC. RESIST. (RHOA)',' DEFINED')",
    "(1X,5X,'NO OR MORE THAN ONE SPEC. RESIST. (RHOB)',' DEFINED')",
    "(1X,5X,'NO OR MORE THAN ONE SPEC. HEAT  . (CWIR)',' DEFINED')",
};
// The catalyst dimensions, required once each for counterflow.
constexpr std::array<const char*, 3> catalyst = {
    "(1X,5X,'NO OR MORE THAN ONE CAT. THICK. (CATD)',' DEFINED, NEEDED FOR COUNTER FLOW')",
    "(1X,5X,'NO OR MORE THAN ONE CAT. WIDTH. (CATB)',' DEFINED. NEEDED FOR COUNTER FLOW')",
    "(1X,5X,'NO OR MORE THAN ONE CAT. LENGTH. (CATL)',' DEFINED. NEEDED FOR COUNTER FLOW')",
};

}  // namespace

// Nothing is written to the run file, and twall and cwir stay untouched, until the whole block has
// been read and checked.
void gencow(int nfil10, int msgfil, int nfisto, double& twall, double& cwir, int impulse, int& ierr) {
  ierr = 1;
  std::string last;
  if (!pub::find_heading(nfil10, "SURFACE COND", 12, &last)) {
    recio::write(msgfil, "(6X,'WRONG HEADING OF SURFACE CONDITIONS: ',/,6X,A72)", last);
    ierr = 0;
    return;
  }

  // Values that stand when a keyword is not given: 1.0e30 for CWIR, 0 for the others. They are
  // written to the run file like given ones.
  std::array<double, nkeys> val = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0e30, 0, 0, 0};
  std::array<int, nkeys> count{};
  std::string key;
  double v = 0.0;
  const auto surface_line = [&](const std::string& rec) {
    int i = 0;
    while (i < nkeys && !pub::equsym(4, key, keys[i])) ++i;
    if (i == nkeys) {
      recio::write(msgfil, "(1X,5X,'WRONG SYMBOL IN SURF. CONDITIONS : ',A8)", key);
      return false;
    }
    // Written as a negation so that a value that is not a number is refused along with 0 and
    // negative ones.
    if (i == 0 && !(v > 0.0)) {
      pub::badval(msgfil, nfil10, recio::record_number(nfil10), "Wall temperature TW not above 0:", v, rec);
      return false;
    }
    val[i] = v;
    // The count tells a missing keyword from one given as 0, and shows repeats; of repeated values
    // the last one stays.
    ++count[i];
    return true;
  };
  if (!pub::read_keyword_block(nfil10, msgfil, pub::KeywordLine::kSurface, pub::BlockEnd::kEndWord,
                               recio::InList(recio::Chars{key, 8}, v), surface_line)) {
    ierr = 0;
    return;
  }

  // For these eleven a wrong count is only reported: ierr stays 1 and the default or the last
  // value is used.
  for (int i = 0; i < 11; ++i)
    if (count[i] != 1) recio::write(msgfil, once[i]);
  const bool counterflow = impulse == -2;
  if (counterflow) {
    // Unlike the keywords above, a catalyst dimension missing or repeated in counterflow ends the
    // routine, at the first one found.
    for (int i = 0; i < 3; ++i) {
      if (count[11 + i] == 1) continue;
      recio::write(msgfil, catalyst[i]);
      ierr = 0;
      return;
    }
  }

  // The three catalyst records are written for counterflow only; otherwise their values are
  // dropped even when given.
  const int nwrite = counterflow ? 14 : 11;
  for (int i = 0; i < nwrite; ++i) recio::write(nfisto, "(A4,4X,':',1PE11.4)", keys[i], val[i]);
  recio::write(msgfil, "(2X,A18)", "SURFACE CONDITIONS");
  for (int i = 0; i < nwrite; ++i) recio::write(msgfil, "(1X,2X,A4,4x,':',E11.4)", keys[i], val[i]);
  twall = val[0];
  cwir = val[10];
}

}  // namespace tavinp

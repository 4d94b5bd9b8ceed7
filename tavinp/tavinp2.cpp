/*
 * Carries the run conditions and the photo reactions from the input units to the unit nfisto, with
 * a summary on the listing. inicon lays the values of the COND block over the defaults, refuses
 * what is missing or unusable, and only then writes its records. inipho writes the count first and
 * then a record for each reaction line that passes its checks, so a later refusal leaves earlier
 * records behind. Both set ierr to 1 on entry and to 0 on a refusal, after a message. whole turns
 * the counts, which are held as real numbers, into integers for output.
 */
#include "tavinp2.hpp"

#include <array>
#include <climits>
#include <cmath>
#include <span>
#include <string>

#include "linalg/vecutil.hpp"
#include "physchem/runfile.hpp"
#include "prepdata/input_check.hpp"
#include "prepdata/keyword_block.hpp"
#include "prepdata/options.hpp"
#include "recio/recio.hpp"
#include "tavinp.hpp"

namespace tavinp {

namespace {

// The single-precision constant widened to double, about 9.9999997e-06, which is not the same
// number as the double 1.0e-5.
constexpr double eps = static_cast<double>(1.0e-5f);

// The conditions that the block must give.
constexpr std::array<int, 6> required = {condition::kGE, condition::kNG, condition::kRI,
                                         condition::kRO, condition::kTE, condition::kNT};

// Converting a NaN or a value outside the int range is undefined in C++, so those cases are
// settled before the cast: NaN gives 0 and 1.0e30 gives INT_MAX.
int saturate(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

// The small addition rescues a count that rounding left just below a whole number: 49.999995 gives
// 50, while 49.9 still gives 49.
int whole(double v) { return saturate(std::trunc(v + eps)); }

void inicon(const int* iopt, int nfil10, int msgfil, int nfisto, double* cond, int& ierr) {
  ierr = 1;
  // Indexed from 0 like cond and keys, whereas the constants of namespace condition count from 1;
  // hence the k - 1 in the lookups below.
  std::array<bool, condition::count> given{};
  // Keywords and defaults of the conditions, in the order of namespace condition.
  const std::span<const pub::ConditionKey> keys = pub::condition_keys();
  static_assert(pub::kConditionCount == condition::count);
  // Defaults go in first, so a condition that the block leaves out still has a value for the
  // checks and the records.
  for (int i = 0; i < condition::count; ++i) cond[i] = keys[static_cast<std::size_t>(i)].default_value;

  std::string last;
  if (!pub::find_heading(nfil10, "COND", 4, &last)) {
    // The padding to 24 characters keeps the six substr calls valid, since substr throws when its
    // start lies beyond the end.
    last.resize(24, ' ');
    recio::write(msgfil, "('1',5X,' No Heading for conditions found: ',6A4)", last.substr(0, 4), last.substr(4, 4),
                 last.substr(8, 4), last.substr(12, 4), last.substr(16, 4), last.substr(20, 4));
    ierr = 0;
    return;
  }

  // The record of every condition given, for the messages of the checks.
  std::array<long, condition::count> nrec{};
  std::array<std::string, condition::count> text;
  std::string key;
  double val = 0.0;
  const auto condition_line = [&](const std::string& rec) {
    key.resize(4, ' ');
    // The position found here serves cond, given, nrec and text alike, so the order of the key
    // table must match the numbering of the conditions.
    int i = 0;
    while (i < condition::count && !pub::equsym(4, key, keys[static_cast<std::size_t>(i)].key)) ++i;
    if (i == condition::count) {
      recio::write(msgfil, "(/,5X,'ERROR IN INPUT OF CONDITIONS : ',A4)", key);
      return false;
    }
    // A keyword given twice overwrites its earlier value together with its record, so the last
    // line counts and is the one a message shows.
    cond[i] = val;
    given[i] = true;
    nrec[i] = recio::record_number(nfil10);
    text[i] = rec;
    return true;
  };
  if (!pub::read_keyword_block(nfil10, msgfil, pub::KeywordLine::kConditions, pub::BlockEnd::kEndWord,
                               recio::InList(key, val), condition_line)) {
    ierr = 0;
    return;
  }

  // All missing conditions are gathered into one message, so that the user does not have to find
  // them one run at a time.
  std::string missing;
  for (int k : required) {
    if (given[static_cast<std::size_t>(k - 1)]) continue;
    std::string key = keys[static_cast<std::size_t>(k - 1)].key;
    key.erase(key.find_last_not_of(' ') + 1);
    missing += (missing.empty() ? " " : ", ") + key;
  }
  if (!missing.empty()) {
    recio::write(msgfil, "(/,5X,'DATA ON FLAME CONDITIONS INCOMPLETE: NOT GIVEN',A)", missing);
    ierr = 0;
    return;
  }

  // Takes the constants that count from 1 and returns a reference into the caller's array; a
  // change made through one of the names below is a change of cond.
  auto c = [cond](int k) -> double& { return cond[k - 1]; };
  double& ge = c(condition::kGE);
  double& ng = c(condition::kNG);
  double& ri = c(condition::kRI);
  double& ro = c(condition::kRO);
  double& tsta = c(condition::kTSTA);
  double& te = c(condition::kTE);
  double& nt = c(condition::kNT);
  double& nmax = c(condition::kNmax);
  double& step = c(condition::kSTEP);
  double& atol = c(condition::kATOL);
  double& rtol = c(condition::kRTOL);
  double& rs = c(condition::kRS);

  const int igeo = pub::condition_geometry(ge);

  // Values the solver cannot run with are refused here, with the line that gave them.
  const std::span<const double> values(cond, condition::count);
  const pub::ConditionsFault f = pub::conditions_fault(values, std::span<const bool>(given));
  // The accuracy check runs only when the first check found nothing, so one fault is reported at a
  // time. Its index counts from 0 and also picks the saved line, since the unit has moved on by
  // now.
  if (const pub::ConditionsFault g = f ? f : pub::asked_accuracy_fault(values, pub::OptionWords(iopt)(pub::option::kImpulse))) {
    const auto i = static_cast<std::size_t>(g.index);
    pub::badval(msgfil, nfil10, nrec[i], g.fault.what + " " + g.fault.wrong + ":", cond[i], text[i]);
    ierr = 0;
    return;
  }

  // The refusals all lie above this point, so refused conditions put no record on nfisto.
  recio::write(nfisto, "(I5,' GRIDP.  ',I5)", whole(ng), whole(c(condition::kNGK)));
  recio::write(nfisto, "(I5,' GEOMETRY')", igeo);
  const auto record = [&](int k, const auto&... values) {
    recio::write(nfisto, pub::kConditionWriteFormat, pub::condition_label(k), values...);
  };
  // Takes four neighbouring entries of cond, so the conditions of such a record must keep
  // consecutive numbers; renumbering them would change what is written.
  const auto four = [&](int first) { return std::span<const double>(&c(first), 4); };
  record(pub::condition_record::kRadii, ri, ro, c(condition::kACCU), c(condition::kVPLU));
  record(pub::condition_record::kTimes, tsta, te, nt, nmax);
  record(pub::condition_record::kSource, four(condition::kSE));
  // An rs of 0 stands for "same as step". It is replaced before the record and the listing are
  // written, and the caller finds the new value in cond.
  if (rs == 0.0) rs = step;
  record(pub::condition_record::kIntegration, step, atol, rtol, rs);
  record(pub::condition_record::kProfile, four(condition::kAMPL));
  record(pub::condition_record::kStop, four(condition::kTSTO));
  record(pub::condition_record::kWeights, four(condition::kWFr));

  static const std::array<const char*, 3> geometry = {"slab    ", "cylinder", "sphere  "};
  // The test guards the index into the three names; for another geometry number the line is left
  // out. The scale factor 2P multiplies by 100, so a radius of 0.01 m is shown as 1.000 cm.
  if (igeo >= 0 && igeo <= 2)
    recio::write(msgfil, "(1X,'Ri  =',2PF9.3,' cm ',2X,'Ro  =',2PF9.3,' cm ',2X,'Ng  =',I9,'    ',2X,'geometry: ',A8)",
                 ri, ro, whole(ng), geometry[igeo]);
  // A count as a whole number while nine digits hold it, beyond that (Nmax's "no limit", 1E+30) as
  // a real number.
  recio::OutList times("TSTA", tsta, "TE  ", te);
  // The format is built along with its items, because the field of a count depends on its value.
  // Each call of count adds to both, and they must stay in step: 500 is printed with I9, 1.0e30
  // with 1PE9.2.
  std::string format = "(1X,2(A4,1X,1PE9.2,' s  ',2X)";
  const auto count = [&](const char* name, double v, const char* gap) {
    const bool fits = std::fabs(v) < 1.0e9;
    format += std::string(gap) + "A4,1X," + (fits ? "I9" : "1PE9.2") + ",'    '";
    times.add(name);
    if (fits)
      times.add(whole(v));
    else
      times.add(v);
  };
  count("NT  ", nt, ",");
  count("Nmax", nmax, ",2X,");
  recio::write_items(msgfil, format + ")", times);
  recio::write(msgfil,
               "(1X,'step=',1PE9.2,' s  ',2X,'rst =',1PE9.2,' s  ',2X,'aTol=',1PE9.2,'    ',2X,'rTol=',1PE9.2,"
               "'    ')",
               step, rs, atol, rtol);
  // The source's duration in milliseconds.
  recio::write(msgfil, "(1X,'SE  =',1PE9.2,' J,m',2X,'SW  =',3PF9.3,' mm ',2X,'ST  =',1PE9.2,' ms ')",
               c(condition::kSE), c(condition::kSW), 1.0e3 * c(condition::kST));
  const pub::OptionWords option(iopt);
  // amp, sig and rmax are listed only for given profiles; alph is listed only for the
  // one-evaluation choice, with them or on a line of its own.
  if (option(pub::option::kProfiles) == pub::profiles::kGiven) {
    if (option(pub::option::kReduced) == pub::reduced::kOneEvaluation)
      recio::write(msgfil,
                   "(1X,'amp =',1PE9.2,' K  ',2X,'sig =',1PE9.2,' m  ',2X,'rmax=',1PE9.2,' m  ',2X,'alph=',1PE9.2,"
                   "'   ')",
                   c(condition::kAMPL), c(condition::kSIGM), c(condition::kRMAX), c(condition::kALPH));
    else
      recio::write(msgfil, "(1X,'amp =',1PE9.2,' K  ',2X,'sig =',1PE9.2,' m  ',2X,'rmax=',1PE9.2,' m  ')",
                   c(condition::kAMPL), c(condition::kSIGM), c(condition::kRMAX));
  } else if (option(pub::option::kReduced) == pub::reduced::kOneEvaluation) {
    recio::write(msgfil, "(1X,'alph=',1PE9.2,' J,m,K')", c(condition::kALPH));
  }
  // Room for four pairs. The last call passes two, and Fortran output ends at the first field that
  // has no item left.
  const char* pairs = "(1X,3(A4,'=',1PE9.2,6X),A4,'=',1PE9.2)";
  // Asks whether the block named a condition, not whether its value differs from the default. One
  // weight given is enough to list all four, the others with their defaults.
  auto given_any = [&given](std::initializer_list<int> ks) {
    for (int k : ks)
      if (given[static_cast<std::size_t>(k - 1)]) return true;
    return false;
  };
  if (given_any({condition::kWFr, condition::kWFp, condition::kWFu, condition::kWFT}))
    recio::write(msgfil, pairs, "WFr ", c(condition::kWFr), "WFp ", c(condition::kWFp), "WFu ", c(condition::kWFu),
                 "WFT ", c(condition::kWFT));
  if (given_any({condition::kACCU}))
    recio::write(msgfil, "(1X,'ACCU=',1PE9.2,6X,'(asked relative grid error of the steady results)')",
                 c(condition::kACCU));
  if (given_any({condition::kART, condition::kRB}))
    recio::write(msgfil, pairs, "ART ", c(condition::kART), "RB  ", c(condition::kRB));
}

}  // namespace tavinp

namespace tavinp {

void inipho(int ns, const std::string* names, int nfil11, int msgfil, int nfisto, int& npmax, int& nphot, int& ierr) {
  ierr = 1;
  // npmax is a reference, so the caller's variable is raised too; a value above 10 is kept.
  if (npmax < 10) npmax = 10;
  nphot = 0;

  // The "PHOT" heading and the count line after it.
  if (pub::find_heading(nfil11, "PHOT")) {
    std::string line;
    int io = recio::read_record(nfil11, line);
    // io carries the failure of either step to a single test. nphot is set back to 0 there, so the
    // caller never gets a half-read count.
    if (io == recio::kOk) io = recio::read_str(line, "(I3)", nphot);
    if (io != recio::kOk) {
      pub::inperr(msgfil, nfil11, io, line);
      nphot = 0;
      ierr = 0;
      return;
    }
    if (nphot < 0) {
      pub::badval(msgfil, nfil11, recio::record_number(nfil11), "Negative number of photo reactions:", nphot, line);
      nphot = 0;
      ierr = 0;
      return;
    }
  }

  // Goes out before the test against npmax, so what stands on nfisto is complete only when ierr
  // comes back as 1.
  recio::write(nfisto, "(I5,' PHOTO REACTIONS')", nphot);
  if (nphot <= 0) {
    nphot = 0;
    recio::write(msgfil, "(1X,' no photo reactions defined ')");
    return;
  }
  recio::write(msgfil, "(I5,' PHOTO REACTIONS DEFINED ')", nphot);
  if (nphot > npmax) {
    recio::write(msgfil, "(/,5X,'MORE THAN ',I2,' PHOTO REACTIONS (',I3,')')", npmax, nphot);
    ierr = 0;
    return;
  }

  // Position of a name in the species list (all 8 characters, letter case included); 0 if absent.
  auto position = [&](const std::string& name) {
    // Positions count from 1, which leaves 0 free to mean "not in the list".
    for (int k = 0; k < ns; ++k) {
      std::string s = names[k];
      s.resize(8, ' ');
      if (s == name) return k + 1;
    }
    return 0;
  };
  const std::string blank(8, ' ');

  for (int i = 1; i <= nphot; ++i) {
    std::string line;
    std::string educt, sep1, p1, sep2, p2, sep3, p3;
    double rate = 0.0;
    // The order and widths must match the format below: the educt in columns 1 to 8, three pairs
    // of a separator and a name up to column 35, and the rate in columns 36 to 45.
    const recio::InList targets(recio::Chars{educt, 8}, recio::Chars{sep1, 1}, recio::Chars{p1, 8},
                                recio::Chars{sep2, 1}, recio::Chars{p2, 8}, recio::Chars{sep3, 1},
                                recio::Chars{p3, 8}, rate);
    int io = recio::read_record(nfil11, line);
    if (io == recio::kOk)
      io = recio::parse_records("(A8,3(A1,A8),E10.3)", std::span<const std::string>(&line, 1), targets);
    if (io != recio::kOk) {
      pub::inperr(msgfil, nfil11, io, line);
      ierr = 0;
      return;
    }
    // Comes before the sign test, because a NaN compares false with rate < 0.0 and would get past
    // it.
    if (!pub::finite_values(msgfil, nfil11, line, targets)) {
      ierr = 0;
      return;
    }
    if (rate < 0.0) {
      pub::badval(msgfil, nfil11, recio::record_number(nfil11), "Negative rate of a photo reaction:", rate, line);
      ierr = 0;
      return;
    }
    recio::write(msgfil, "(1X,'(',I2,') ',A8,3(A1,A8),1PE10.3)", i, educt, sep1, p1, sep2, p2, sep3, p3, rate);
    // A blank educt is settled without a search, since it could otherwise match a blank entry in
    // names.
    const int ie = educt == blank ? 0 : position(educt);
    std::array<int, 3> prod{};
    // Only the first separator must be ">"; the other two are shown in the listing and not
    // checked.
    bool bad = sep1 != ">" || ie == 0;
    const std::array<const std::string*, 3> pn = {&p1, &p2, &p3};
    for (int k = 0; k < 3; ++k) {
      // A blank product is allowed and keeps the 0 in prod, while a name that is not in the list
      // spoils the line.
      if (*pn[k] == blank) continue;
      prod[k] = position(*pn[k]);
      if (prod[k] == 0) bad = true;
    }
    if (bad) {
      recio::write(msgfil, "(/,5X,'ERROR IN COMPLEX FORMULA ',I2)", i);
      ierr = 0;
      return;
    }
    // The record holds positions, not names, so it is valid only with this order of species. With
    // O, O2 and O3 as species 1 to 3, O3 giving O2 and O is written as 3, then 2, 1 and 0.
    recio::write(nfisto, "(' NUMS: ',I3,'>',3(I3,1X),2X,1PE11.4)", ie, prod[0], prod[1], prod[2], rate);
  }
}

}  // namespace tavinp

#include "tavinp2.hpp"

#include <array>
#include <climits>
#include <cmath>
#include <span>
#include <string>

#include "linalg/vecutil.hpp"
#include "prepdata/input_check.hpp"
#include "prepdata/options.hpp"
#include "recio/recio.hpp"
#include "tavinp.hpp"

namespace tavinp {

namespace {

constexpr double eps = static_cast<double>(1.0e-5f);
constexpr double big = 1.0e30;
constexpr int maxfield = 99999;  // the largest count an I5 field holds

constexpr std::array<const char*, 30> keys = {"GE  ", "NG  ", "RI  ", "RO  ", "TSTA", "TE  ", "NT  ", "Nmax",
                                              "SE  ", "SW  ", "ST  ", "SOGR", "STEP", "ATOL", "RTOL", "RS  ",
                                              "AMPL", "SIGM", "RMAX", "ALPH", "TSTO", "MSTO", "ART ", "RB  ",
                                              "WFr ", "WFp ", "WFu ", "WFT ", "VPLU", "NGK "};
constexpr std::array<double, 30> defaults = {0, 0, 0, 0, 0, 0,   0,   big, 0,   0, 0, 0, 0, 1.0e-10, 1.0e-3,
                                             0, 0, 1, 0, 0, big, big, 3.0, big, 0, 0, 0, 0, 0,       0};
// Positions (0-based) of the required conditions GE, NG, RI, RO, TE, NT.
constexpr std::array<int, 6> required = {0, 1, 2, 3, 5, 6};

int saturate(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

int whole(double v) { return saturate(std::trunc(v + eps)); }

void inicon(const int* iopt, int nfil10, int msgfil, int nfisto, double* cond, int& ierr) {
  ierr = 1;
  std::array<bool, 30> given{};
  for (int i = 0; i < 30; ++i) cond[i] = defaults[i];

  recio::rewind(nfil10);
  std::string rec, last;
  bool found = false;
  while (recio::read_record(nfil10, rec) == recio::kOk) {
    last = rec;
    if (pub::equsym(4, rec, "COND")) {
      found = true;
      break;
    }
  }
  if (!found) {
    last.resize(24, ' ');
    recio::write(msgfil, "('1',5X,' No Heading for conditions found: ',6A4)", last.substr(0, 4), last.substr(4, 4),
                 last.substr(8, 4), last.substr(12, 4), last.substr(16, 4), last.substr(20, 4));
    ierr = 0;
    return;
  }

  // The record of every condition given, for the messages of the checks.
  std::array<long, 30> nrec{};
  std::array<std::string, 30> text;
  for (;;) {
    int io = recio::read_record(nfil10, rec);
    if (io != recio::kOk) {
      pub::inperr(msgfil, nfil10, io, rec);
      ierr = 0;
      return;
    }
    if (rec.compare(0, 4, "****") == 0) continue;
    if (pub::equsym(4, rec, "END ")) break;
    std::string key;
    double val = 0.0;
    const recio::InList targets(key, val);
    io = recio::parse_records("(A4,1X,E10.3)", std::span<const std::string>(&rec, 1), targets);
    if (io != recio::kOk) {
      pub::inperr(msgfil, nfil10, io, rec);
      ierr = 0;
      return;
    }
    if (!pub::finite_values(msgfil, nfil10, rec, targets)) {
      ierr = 0;
      return;
    }
    key.resize(4, ' ');
    int i = 0;
    while (i < 30 && !pub::equsym(4, key, keys[i])) ++i;
    if (i == 30) {
      recio::write(msgfil, "(/,5X,'ERROR IN INPUT OF CONDITIONS : ',A4)", key);
      ierr = 0;
      return;
    }
    cond[i] = val;
    given[i] = true;
    nrec[i] = recio::record_number(nfil10);
    text[i] = rec;
  }

  for (int i : required) {
    if (given[i]) continue;
    recio::write(msgfil, "(/,5X,'DATA ON FLAME CONDITIONS INCOMPLETE')");
    ierr = 0;
    return;
  }

  double& ge = cond[0];
  double& ng = cond[1];
  double& ri = cond[2];
  double& ro = cond[3];
  double& tsta = cond[4];
  double& te = cond[5];
  double& nt = cond[6];
  double& nmax = cond[7];
  double& step = cond[12];
  double& atol = cond[13];
  double& rtol = cond[14];
  double& rs = cond[15];

  const int igeo = ge < 0.0 ? saturate(std::trunc(ge - eps)) : whole(ge);

  // Values the solver cannot run with are refused here, with the line that gave them.
  const auto refuse = [&](int i, const std::string& what) {
    pub::badval(msgfil, nfil10, nrec[i], what, cond[i], text[i]);
    ierr = 0;
  };
  if (igeo < 0 || igeo > 2) return refuse(0, "Geometry GE not 0, 1 or 2:");
  if (whole(ng) < 1) return refuse(1, "Number of grid points NG not above 0:");
  if (whole(ng) > mngri) return refuse(1, "More grid points than the solver holds (" + std::to_string(mngri) + "):");
  if (whole(cond[29]) < 0 || whole(cond[29]) > maxfield) return refuse(29, "Grid count NGK outside 0..99999:");
  if (ro < ri) return refuse(3, "Outer radius RO below the inner radius RI:");

  recio::write(nfisto, "(I5,' GRIDP.  ',I5)", whole(ng), whole(cond[29]));
  recio::write(nfisto, "(I5,' GEOMETRY')", igeo);
  recio::write(nfisto, "('INNER AND OUTER RADIUS ',4(1PE11.4,1X))", ri, ro, 0.0, cond[28]);
  recio::write(nfisto, "('T0,TEND,NTSTEPS, NMAX  ',4(1PE11.4,1X))", tsta, te, nt, nmax);
  recio::write(nfisto, "('SOURCE ENE,WIDTH,T,GRA ',4(1PE11.4,1X))", std::span<const double>(cond + 8, 4));
  if (rs == 0.0) rs = step;
  recio::write(nfisto, "('STEP,ATOL,RTOL,RSTEP   ',4(1PE11.4,1X))", step, atol, rtol, rs);
  recio::write(nfisto, "('AM,SIG,RM,ALPHA        ',4(1PE11.4,1X))", std::span<const double>(cond + 16, 4));
  recio::write(nfisto, "('TSOP,MSTOP,ART,RB      ',4(1PE11.4,1X))", std::span<const double>(cond + 20, 4));
  recio::write(nfisto, "('WFR,WFP,WFU,WFT        ',4(1PE11.4,1X))", std::span<const double>(cond + 24, 4));

  static const std::array<const char*, 3> geometry = {"slab    ", "cylinder", "sphere  "};
  if (igeo >= 0 && igeo <= 2)
    recio::write(msgfil, "(1X,'Ri  =',2PF9.3,' cm ',2X,'Ro  =',2PF9.3,' cm ',2X,'Ng  =',I9,'    ',2X,'geometry: ',A8)",
                 ri, ro, whole(ng), geometry[igeo]);
  recio::write(msgfil, "(1X,2(A4,1X,1PE9.2,' s  ',2X),1(A4,1X,I9,'    '),1(2X,A4,1X,I9,'    '))", "TSTA", tsta, "TE  ",
               te, "NT  ", whole(nt), "Nmax", whole(nmax));
  recio::write(msgfil,
               "(1X,'step=',1PE9.2,' s  ',2X,'rst =',1PE9.2,' s  ',2X,'aTol=',1PE9.2,'    ',2X,'rTol=',1PE9.2,"
               "'    ')",
               step, rs, atol, rtol);
  recio::write(msgfil, "(1X,'SE  =',1PE9.2,' J,m',2X,'SW  =',3PF9.3,' mm ',2X,'ST  =',3PE9.2,' ms ')", cond[8], cond[9],
               cond[10]);
  if (iopt[7] == 1) {
    if (iopt[9] == 1)
      recio::write(msgfil,
                   "(1X,'amp =',1PE9.2,' K  ',2X,'sig =',1PE9.2,' m  ',2X,'rmax=',2PE9.2,' m  ',2X,'alph=',1PE9.2,"
                   "'   ')",
                   cond[16], cond[17], cond[18], cond[19]);
    else
      recio::write(msgfil, "(1X,'amp =',1PE9.2,' K  ',2X,'sig =',1PE9.2,' m  ',2X,'rmax=',2PE9.2,' m  ')", cond[16],
                   cond[17], cond[18]);
  } else if (iopt[9] == 1) {
    recio::write(msgfil, "(1X,'alph=',1PE9.2,' J,m,K')", cond[19]);
  }
  const char* pairs = "(1X,3(A4,'=',1PE9.2,6X),A4,'=',1PE9.2)";
  if (given[24] || given[25] || given[26] || given[27])
    recio::write(msgfil, pairs, "WFr ", cond[24], "WFp ", cond[25], "WFu ", cond[26], "WFT ", cond[27]);
  if (given[22] || given[23]) recio::write(msgfil, pairs, "ART ", cond[22], "RB  ", cond[23]);
}

}  // namespace tavinp

namespace tavinp {

void inipho(int ns, const std::string* names, int nfil11, int msgfil, int nfisto, int& npmax, int& nphot, int& ierr) {
  ierr = 1;
  if (npmax < 10) npmax = 10;
  nphot = 0;

  // The "PHOT" heading and the count line after it.
  recio::rewind(nfil11);
  std::string rec;
  bool found = false;
  while (recio::read_stat(nfil11, "(1A4)", recio::Chars{rec, 4}) == recio::kOk) {
    if (pub::equsym(4, rec, "PHOT")) {
      found = true;
      break;
    }
  }
  if (found) {
    std::string line;
    int io = recio::read_record(nfil11, line);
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
    const int ie = educt == blank ? 0 : position(educt);
    std::array<int, 3> prod{};
    bool bad = sep1 != ">" || ie == 0;
    const std::array<const std::string*, 3> pn = {&p1, &p2, &p3};
    for (int k = 0; k < 3; ++k) {
      if (*pn[k] == blank) continue;
      prod[k] = position(*pn[k]);
      if (prod[k] == 0) bad = true;
    }
    if (bad) {
      recio::write(msgfil, "(/,5X,'ERROR IN COMPLEX FORMULA ',I2)", i);
      ierr = 0;
      return;
    }
    recio::write(nfisto, "(' NUMS: ',I3,'>',3(I3,1X),2X,1PE11.4)", ie, prod[0], prod[1], prod[2], rate);
  }
}

}  // namespace tavinp

/*
 * Loads polynomial fits of thermodynamic data from a data base of four-line records and evaluates
 * heat capacity, enthalpy and entropy from them. genthe scans the whole unit, stores the
 * coefficients of the requested species already multiplied by the gas constant, and then checks
 * what was found. The property functions share no state beyond the arrays it fills, so it has to
 * run before them. Each of them picks the coefficient range by temperature and evaluates a nested
 * polynomial.
 */
#include "prepdata/thermo.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "linalg/vecutil.hpp"
#include "linalg/views.hpp"
#include "prepdata/fixed_text.hpp"
#include "prepdata/input_check.hpp"
#include "recio/recio.hpp"

namespace pub {

namespace {

// One species' record of the data base: its name line and three lines of coefficients.
constexpr std::string_view kRecord = "(A8,16X,4(A2,I3),2X,2E10.0,E8.0/,5E15.8,/,5E15.8,/,4E15.8)";

// Coefficient column of species k for temperature t.
const double* range(int k, double t, const double* hcpl, const double* hcph, const double* tr) {
  // The switch temperature itself belongs to the upper range. Columns are seven values long and k
  // counts from 1, so species 3 starts at offset 14.
  Mat1<const double> r(tr, 3);
  return t >= r(2, k) ? hcph + 7 * (k - 1) : hcpl + 7 * (k - 1);
}

// The warning changes nothing in the result: the fit is extrapolated. A temperature below the
// switch temperature gives no warning even if it exceeds the upper limit.
void warn_upper(int k, double t, const double* tr, int msgfil) {
  Mat1<const double> r(tr, 3);
  if (t >= r(2, k) && t > r(3, k))
    recio::write(msgfil,
                 "('0','WARNING: Temperature (',F6.0,') exceeds upper limit',' of reliability (',F6.0,')',/,"
                 "' for fit of thermodynamic properties of species no.',I3)",
                 t, r(3, k), k);
}

// The integral of the heat capacity polynomial over t, in nested form; c[5] is the integration
// constant. No gas constant appears because the coefficients already contain it.
double enthalpy(const double* c, double t) {
  return c[5] + t * (c[0] + t * (c[1] / 2.0 + t * (c[2] / 3.0 + t * (c[3] / 4.0 + t * c[4] / 5.0))));
}

// The integral of cp/t, with c[6] as its constant; t must be positive for the logarithm.
double entropy(const double* c, double t) {
  return c[0] * std::log(t) + t * (c[1] + t * (c[2] / 2.0 + t * (c[3] / 3.0 + t * c[4] / 4.0))) + c[6];
}

// Sign field and value of one coefficient of the fit listing.
void signed_item(recio::OutList& out, double v, bool first) {
  // The first term has no operator before it, so it gets a blank and keeps its own minus; later
  // terms give their sign as the operator and print the magnitude.
  if (first) {
    out.add(" ").add(v);
  } else {
    out.add(v < 0.0 ? "-" : "+").add(std::fabs(v));
  }
}

}  // namespace

std::vector<std::string> thermo_names(std::span<const std::string> lines) {
  std::vector<std::string> names;
  // One to three lines left over at the end form no record and are ignored.
  for (std::size_t at = 0; at + 4 <= lines.size(); at += 4) {
    std::string name, s[4];
    int n[4] = {};
    double t[3] = {};
    std::array<double, 14> a{};
    recio::InList targets;
    targets.add(name);
    for (int i = 0; i < 4; ++i) targets.add(s[i]).add(n[i]);
    targets.add(t[0]).add(t[1]).add(t[2]).add(std::span<double>(a));
    if (recio::parse_records(kRecord, lines.subspan(at, 4), targets) != recio::kOk) break;
    names.push_back(padded(name, 8));
  }
  return names;
}

std::string species_not_found(std::string_view name, std::string_view database) {
  return "ERROR - Species " + padded(name, 8) + " not found in " + std::string(database);
}

void genthe(int ns, int nfithe, int msgfil, const std::string* nsymb, bool lstout, bool* found, double* hcpl,
            double* hcph, double* tr, std::string* elsym, int* elcnt, int& ierr) {
  Mat1<double> lo(hcpl, 7), hi(hcph, 7), t3(tr, 3);
  Mat1<std::string> sym(elsym, 4);
  Mat1<int> cnt(elcnt, 4);

  ierr = 1;
  recio::rewind(nfithe);
  for (int k = 0; k < ns; ++k) found[k] = false;
  // The first record number and the name line of the record each species took.
  std::vector<long> from(static_cast<std::size_t>(std::max(ns, 0)), 0);
  std::vector<std::string> head_line(static_cast<std::size_t>(std::max(ns, 0)));

  for (;;) {
    std::array<std::string, 4> lines;
    int got = 0;
    while (got < 4 && recio::read_record(nfithe, lines[got]) == recio::kOk) ++got;
    if (got < 4) break;

    std::string name;
    std::array<std::string, 4> s;
    std::array<int, 4> n{};
    double tlow = 0.0, thigh = 0.0, tmid = 0.0;
    std::array<double, 14> a{};
    recio::InList targets;
    targets.add(name);
    for (int i = 0; i < 4; ++i) targets.add(s[i]).add(n[i]);
    targets.add(tlow).add(thigh).add(tmid).add(std::span<double>(a));
    int st = recio::parse_records(kRecord, std::span<const std::string>(lines), targets);
    // ierr is not changed here. Species whose records were not reached are reported as not found
    // after the loop, and that sets it to 0.
    if (st != recio::kOk) {
      std::string head = lines[0].substr(0, 8);
      head.resize(8, ' ');
      recio::write(msgfil, "(10X,'I/O ERROR. CHECK FORMAT OF THE \"',A8,'\" BLOCK IN      THERMOCHEMICAL DATABASE!')",
                   head);
      break;
    }
    // Every number of the record must be finite: the first one that is not is refused with its line.
    const long first = recio::record_number(nfithe) - 3;
    int bad = -1;  // line of the value refused
    double badv = 0.0;
    for (int i = 0; i < 17 && bad < 0; ++i) {
      const double v = i == 0 ? tlow : i == 1 ? thigh : i == 2 ? tmid : a[i - 3];
      if (std::isfinite(v)) continue;
      // The three temperatures stand on the name line, the coefficients five to a line after it.
      // For i = 9 the value is a[6], and 1 + 6 / 5 = 2 selects the third line of the record.
      bad = i < 3 ? 0 : 1 + (i - 3) / 5;
      badv = v;
    }
    if (bad >= 0) {
      badval(msgfil, nfithe, first + bad, "Value not a finite number:", badv, lines[bad]);
      ierr = 0;
      break;
    }
    name.resize(8, ' ');
    for (int k = 1; k <= ns; ++k) {
      // A later record of the same name overwrites the earlier one, so the last one counts. The
      // names in nsymb must differ, as the search ends at the first match.
      if (!equsym(8, name, nsymb[k - 1])) continue;
      from[k - 1] = first;
      head_line[k - 1] = lines[0];
      // The record gives the upper range first: a[0] to a[6] go to hi, a[7] to a[13] to lo.
      for (int i = 1; i <= 5; ++i) hi(i, k) = rgas * a[i - 1];
      hi(6, k) = rgas * a[5];
      hi(7, k) = rgas * a[6];
      for (int i = 1; i <= 3; ++i) lo(i, k) = rgas * a[6 + i];
      for (int i = 4; i <= 7; ++i) lo(i, k) = rgas * a[6 + i];
      t3(1, k) = tlow - 20.0;
      // A switch temperature of zero in the record stands for 1000 K.
      t3(2, k) = tmid == 0.0 ? 1000.0 : tmid;
      t3(3, k) = thigh;
      for (int i = 1; i <= 4; ++i) {
        s[i - 1].resize(2, ' ');
        sym(i, k) = s[i - 1];
        cnt(i, k) = n[i - 1];
      }
      found[k - 1] = true;
      break;
    }
  }

  for (int k = 0; k < ns; ++k) {
    if (found[k]) continue;
    recio::write(msgfil, "(1H1,5X,A)", species_not_found(nsymb[k], kThermoDatabase));
    ierr = 0;
  }

  // The range of a fit must not be empty.
  for (int k = 1; k <= ns; ++k) {
    // The 20 K taken off when storing are added back for the test. Equal limits pass.
    if (!found[k - 1] || t3(1, k) + 20.0 <= t3(3, k)) continue;
    badval(msgfil, nfithe, from[k - 1], "Lower temperature limit above the upper one:", t3(1, k) + 20.0,
           head_line[k - 1]);
    ierr = 0;
  }

  if (!lstout) return;
  for (int k = 1; k <= ns; ++k) {
    if (!found[k - 1]) continue;
    recio::OutList out;
    out.add(nsymb[k - 1]);
    // Six of the seven coefficients are listed; the seventh belongs to the entropy alone.
    for (int i = 1; i <= 6; ++i) signed_item(out, lo(i, k), i == 1);
    for (int i = 1; i <= 6; ++i) signed_item(out, hi(i, k), i == 1);
    recio::write_items(
        msgfil,
        "(' ','Thermodynamic fits for species ',A8,/,' ',5X,'H   =',A1,1PE9.2,'*T',4X,A1,1PE9.2,'*T**2',1X,A1,"
        "1PE9.2,'*T**3',/,1H ,10X,A1,1PE9.2,'*T**4',1X,A1,1PE9.2,'*T**5',1X,A1,1PE9.2,'          K   FOR T<1000 K',"
        "/,' ',5X,'H   =',A1,1PE9.2,'*T',4X,A1,1PE9.2,'*T**2',1X,A1,1PE9.2,'*T**3',/,1H ,10X,A1,1PE9.2,'*T**4',1X,"
        "A1,1PE9.2,'*T**5',1X,A1,1PE9.2,8X,'  K   FOR T>1000 K')",
        out);
  }
}

void calcpi(int k, double& t, const double* hcpl, const double* hcph, const double* tr, double& cp, int msgfil) {
  Mat1<const double> r(tr, 3);
  // The raised temperature goes back to the caller through the reference. A caller that still
  // needs its own value must pass a copy.
  if (t <= r(1, k)) t = r(1, k);
  warn_upper(k, t, tr, msgfil);
  const double* c = range(k, t, hcpl, hcph, tr);
  cp = c[0] + t * (c[1] + t * (c[2] + t * (c[3] + t * c[4])));
}

// Unlike calcpi, this does not raise t: below the lower limit the lower polynomial is
// extrapolated, without a message.
void calhi(int k, double t, const double* hcpl, const double* hcph, const double* tr, double& h, int msgfil) {
  warn_upper(k, t, tr, msgfil);
  h = enthalpy(range(k, t, hcpl, hcph, tr), t);
}

void calsi(int k, double t, const double* hcpl, const double* hcph, const double* tr, double& s, int msgfil) {
  warn_upper(k, t, tr, msgfil);
  s = entropy(range(k, t, hcpl, hcph, tr), t);
}

void calhs_quiet(int k, double t, const double* hcpl, const double* hcph, const double* tr, double& h, double& s) {
  const double* c = range(k, t, hcpl, hcph, tr);
  h = enthalpy(c, t);
  s = entropy(c, t);
}

}  // namespace pub

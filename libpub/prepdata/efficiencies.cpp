/*
 * Builds the table of third-body collision efficiencies and stores it as records. Defaults are
 * filled in first, then the definitions are read and kept aside, applied to the table, and
 * compared with what the reactions use. The records come last, so an input error leaves none
 * behind. Unknown species and unused definitions only cause warnings, but a third body that the
 * mechanism uses without a definition is an error.
 */
#include "prepdata/efficiencies.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "linalg/vecutil.hpp"
#include "linalg/views.hpp"
#include "prepdata/mechanism.hpp"
#include "prepdata/fixed_text.hpp"
#include "prepdata/input_check.hpp"
#include "prepdata/keyword_block.hpp"
#include "recio/recio.hpp"

namespace pub {

namespace {

// One slot per third body, indexed by its number m. name[j] and value[j] belong together, and a
// blank name marks an empty position whose value is ignored.
struct Definition {
  bool defined = false;
  std::array<std::string, 15> name;
  std::array<double, 15> value{};
};

}  // namespace

// Third body m is known by names[ns + m - 1] and by column ns + m of the educt matrix, so names
// and nedu must come from the same mechanism. Number 1 is predefined with equal efficiency for all
// species; the block can define only 2..ntb.
void gencef(int nr, int nrmax, int ns, int ntb, std::span<const std::string> names, int nfil11, int nfil10,
            int nfiout, int nfisto, std::span<const int> nedu, std::span<double> eff, int& istat, int ifalrev) {
  // The tests for ntb < 1 and ns < 0 come first because the sizes after them are cast to size_t,
  // where a negative value would wrap.
  if (ntb < 1 || ntb > kNumThirdBodies || ns < 0 || names.size() < static_cast<std::size_t>(ns + ntb) ||
      eff.size() < static_cast<std::size_t>(kNumThirdBodies) * static_cast<std::size_t>(ns) ||
      nedu.size() < static_cast<std::size_t>(std::max(nrmax, 0)) * static_cast<std::size_t>(ns + ntb) || nr > nrmax) {
    throw std::invalid_argument("gencef: arrays do not match the reaction table");
  }
  Mat1<double> ef(eff.data(), kNumThirdBodies);
  Mat1<const int> edu(nedu.data(), nrmax);
  auto set_all = [&](int m0, double v) {
    for (int m = m0; m <= ntb; ++m) {
      for (int k = 1; k <= ns; ++k) ef(m, k) = v;
    }
  };

  // 1. Defaults.
  istat = 1;
  set_all(1, 1.0);
  // These values remain for species that a definition does not mention: 0 normally, 1 if ifalrev
  // is set.
  set_all(2, ifalrev != 0 ? 1.0 : 0.0);

  auto fail = [&](std::string_view fmt) {
    recio::write(nfiout, fmt);
    istat = 0;
  };

  // 2. Heading, in the mechanism copy or else in the keyword copy.
  int unit = nfil11;
  if (!find_heading(nfil11, "COLL")) {
    // All later reads, and the record numbers in messages, must use the unit where the heading was
    // found.
    unit = nfil10;
    if (!find_heading(nfil10, "COLL")) return fail("('1','ERROR: heading for collision efficiencies missing ')");
  }
  const std::string_view no_end = "('1',5X,'ERROR: end line of the collision efficiencies missing')";

  // 3. Optional TROE line.
  std::string line;
  if (recio::read_record(unit, line) != recio::kOk) return fail(no_end);
  if (equsym(4, line, "TROE")) {
    set_all(1, 1.0);
  } else {
    // The line was not the option but already the first definition or the end line, so it is put
    // back for the loop below.
    recio::backspace(unit);
  }

  // 4. Definitions.
  std::vector<Definition> def(static_cast<std::size_t>(ntb) + 1);
  int ndef = 0;
  bool ended = false;
  // There are at most ntb - 1 definitions, as number 1 needs none. Running out of slots leaves
  // ended false, and the end line is then looked for after the loop.
  for (int i = 1; i <= ntb - 1; ++i) {
    if (recio::read_record(unit, line) != recio::kOk) return fail(no_end);
    std::array<std::string, 16> f;
    (void)recio::read_str(line, "(16(A8,1X))", std::span<std::string>(f));
    for (auto& s : f) s = padded(s, 8);
    if (equsym(3, f[0], "END")) {
      ended = true;
      break;
    }
    std::array<double, 15> v{};
    // The format skips the nine columns of the symbol so that each value stands under its name:
    // the second species and its efficiency both occupy columns 19-26.
    std::string values;
    if (recio::read_record(unit, values) != recio::kOk ||
        recio::read_str(values, "(9X,15(F8.3,1X))", std::span<double>(v)) != recio::kOk) {
      recio::write(nfiout, "('1',5X,'ERROR: wrong efficiencies of third body : ',A8)", f[0]);
      istat = 0;
      return;
    }
    if (!finite_values(nfiout, unit, values, v)) {
      istat = 0;
      return;
    }
    for (int j = 0; j < 15; ++j) {
      if (is_blank(f[j + 1]) || v[j] >= 0.0) continue;
      badval(nfiout, unit, recio::record_number(unit), "Negative collision efficiency:", v[j], values);
      istat = 0;
      return;
    }
    int m = 0;
    // The search starts at 2, so an attempt to redefine number 1 is reported as a wrong symbol. A
    // repeated symbol replaces the whole earlier definition.
    for (int j = 2; j <= ntb && m == 0; ++j) {
      if (!is_blank(f[0]) && equsym(8, f[0], padded(names[ns + j - 1], 8))) m = j;
    }
    if (m == 0) {
      recio::write(nfiout, "('1',5X,'ERROR: wrong symbol of third body : ',A8)", f[0]);
      istat = 0;
      return;
    }
    ++ndef;
    def[m].defined = true;
    for (int j = 0; j < 15; ++j) {
      def[m].name[j] = f[j + 1];
      def[m].value[j] = v[j];
    }
  }
  if (!ended) {
    std::string last;
    // After the last possible slot the next record should be the end line; anything else brings a
    // warning and the extra definitions are not read.
    bool end_line = recio::read_record(unit, line) == recio::kOk &&
                    recio::read_str(line, "(A8)", last) == recio::kOk && equsym(3, last, "END");
    if (!end_line) recio::write(nfiout, "(' ',' Warning: More third bodies defined than used ')");
  }

  // 5. Apply the definitions.
  for (int m = 2; m <= ntb; ++m) {
    if (!def[m].defined) continue;
    for (int j = 0; j < 15; ++j) {
      const std::string& entry = def[m].name[j];
      if (is_blank(entry)) continue;
      // Entries starting with N2(V or O2(V are compared on four characters only, so one entry sets
      // the efficiency of every species with that beginning. Other names must agree in all eight.
      const bool levels = equsym(4, entry, "N2(V") || equsym(4, entry, "O2(V");
      bool found = false;
      for (int k = 1; k <= ns; ++k) {
        const std::string sp = padded(names[k - 1], 8);
        if (levels ? equsym(4, sp, entry) : equsym(8, sp, entry)) {
          ef(m, k) = def[m].value[j];
          found = true;
        }
      }
      if (!found) {
        recio::write(nfiout, "(' ',5X,'Warning: Third body ',A8,' not found in species',' list')", entry);
      }
    }
  }

  // 6. Usage.
  std::vector<bool> used(static_cast<std::size_t>(ntb) + 1, false);
  for (int m = 1; m <= ntb; ++m) {
    long sum = 0;
    // A third body counts as used if its educt column does not sum to zero over reactions 1..nr.
    for (int r = 1; r <= nr; ++r) sum += edu(r, ns + m);
    used[m] = sum != 0;
  }
  const std::string m1 = padded(mcolli[0], 8);
  if (used[1]) recio::write(nfiout, "(' ',3X,A8,6X,'has equal effectivity for all species')", m1);
  for (int m = 2; m <= ntb; ++m) {
    const std::string nm = padded(names[ns + m - 1], 8);
    if (def[m].defined && !used[m]) {
      recio::write(nfiout, "('0',3X,'WARNING: ',A8,' defined, but not used in ','the mechanism')", nm);
    } else if (used[m] && !def[m].defined) {
      recio::write(nfiout, "('1',5X,'ERROR: ',A8,' referenced in mechanism, but not defined')", nm);
      istat = 0;
      return;
    }
  }

  // 7. Listing of the definitions.
  if (ndef == 0) {
    recio::write(nfiout, "(' ',7X,' no additional third bodies defined besides ',A8)", m1);
  } else {
    recio::write(nfiout, "(' ',7X,'NM = ',I3,' additional third bodies defined ','(besides ',A4,')')", ndef,
                 m1.substr(0, 4));
    for (int m = 2; m <= ntb; ++m) {
      // Used bodies from 2 on are certain to be defined here, because the check above returned
      // otherwise.
      if (!used[m]) continue;
      const std::string head = padded(names[ns + m - 1], 4);
      recio::OutList out;
      out.add(head);
      int n = 0;
      for (int j = 0; j < 15; ++j) {
        if (is_blank(def[m].name[j])) continue;
        out.add(n == 0 ? " " : "+").add(def[m].value[j]).add(def[m].name[j]);
        ++n;
      }
      recio::write_items(
          nfiout,
          "(' ',7X,A4,' = ',4(A1,F6.2,1X,A8)/15X,4(A1,F6.2,1X,A8),/15X,4(A1,F6.2,1X,A8))", out);
    }
  }

  // 8. Records.
  std::vector<double> row(static_cast<std::size_t>(ns));
  // Every third body gets its record, used or not, and the values run over species 1..ns in order.
  for (int m = 1; m <= ntb; ++m) {
    for (int k = 1; k <= ns; ++k) row[k - 1] = ef(m, k);
    recio::write(nfisto, "(' EFF.',A4,3X,5(1PE11.4,1X))", padded(names[ns + m - 1], 4), row);
  }
}

}  // namespace pub

/*
 * Reads fixed-column, two-line entries for global reactions, checks them, lists them, and writes
 * them as records for a later program step. Every entry is parsed and validated first, then
 * listed, then its species names are turned into numbers, and only then do the reaction records go
 * out, so a failure in any entry leaves no more than the count record on nfisto. Errors in the
 * input are reported on a print unit and through istat, while arrays that are too short throw. The
 * energies and rate constants are converted in place along the way, so the caller's arrays end up
 * in the same units as the records.
 */
#include "prepdata/complex_reac.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "linalg/vecutil.hpp"
#include "linalg/views.hpp"
#include "prepdata/fixed_text.hpp"
#include "prepdata/input_check.hpp"
#include "prepdata/keyword_block.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace pub {

namespace {

}  // namespace

// Works in numbered passes over the same reactions. A pass relies on the earlier ones having
// succeeded for all reactions: the listing needs padded names, the records need species numbers
// and energies already in J/mol. nbrut keeps the count read even when a later pass fails, so istat
// must be tested first.
void gencre(int ns, int nr, int /*npart*/, std::span<const std::string> names, int nfil11, int nfiout, int nfisto,
            int isolid, std::span<double> abr, std::span<double> tbr, std::span<double> ebr, std::span<double> ord,
            std::span<double> stobr, std::span<int> nums, int mncre, int& nbrut, int& istat) {
  // A negative capacity counts as 0, since converting it straight to size_t would wrap to a huge
  // number.
  const auto cap = static_cast<std::size_t>(std::max(mncre, 0));
  if (names.size() < static_cast<std::size_t>(std::max(ns, 0)) || abr.size() < cap || tbr.size() < cap ||
      ebr.size() < cap || ord.size() < 6 * cap || stobr.size() < 6 * cap || nums.size() < 6 * cap) {
    throw std::invalid_argument("gencre: arrays shorter than the capacity");
  }
  // The views are 1-based with leading dimension mncre, so (2, 4) with mncre = 10 is element 1 +
  // 10*3 = 31. The length check above must come first because it is what keeps these indices in
  // bounds.
  Mat1<double> ordm(ord.data(), mncre), sto(stobr.data(), mncre);
  Mat1<int> num(nums.data(), mncre);

  // 1. Block search.
  istat = 1;
  nbrut = 0;
  std::string line;
  // A missing heading is not an error: nbrut stays 0, the count record is still written and istat
  // remains 1.
  if (!find_heading(nfil11, "COMP")) {
    recio::write(nfiout, "('1',5X,' No complex reactions defined ')");
  } else {
    int n = 0;
    if (recio::read_record(nfil11, line) != recio::kOk || recio::read_str(line, "(I4)", n) != recio::kOk || n < 0) {
      recio::write(nfiout, "('1',5X,'ERROR: Wrong number of complex reactions')");
      istat = 0;
      return;
    }
    nbrut = n;
  }

  // 2. Count record.
  recio::write(nfisto, "(I5,' COMPLEX REACTIONS')", nbrut);
  if (nbrut == 0) return;

  // 3. Capacity.
  if (nbrut > mncre) {
    // The count record is already on nfisto here, and nbrut still exceeds the arrays, so a caller
    // must not loop up to it.
    recio::write_list(units::kListing, " Too many complex reactions, NBRUT (", nbrut, ") > MNCRE (", mncre, ")");
    istat = 0;
    return;
  }

  // 4. The two lines of every reaction.
  std::vector<std::array<std::string, 6>> sign(static_cast<std::size_t>(nbrut));
  std::vector<std::array<std::string, 6>> name(static_cast<std::size_t>(nbrut));
  auto wrong_entry = [&](int i) {
    recio::write(nfiout, "('1',5X,'ERROR: Wrong entry in complex reaction no.',I2)", i);
    istat = 0;
  };
  for (int i = 1; i <= nbrut; ++i) {
    auto& sg = sign[i - 1];
    auto& nm = name[i - 1];
    std::string educts, products;
    if (recio::read_record(nfil11, educts) != recio::kOk || recio::read_record(nfil11, products) != recio::kOk) {
      return wrong_entry(i);
    }
    double a = 0.0, t = 0.0, e = 0.0;
    recio::InList in1, in2;
    // The lists collect the targets of the parse in column order, so the order of add calls has to
    // match the formats below. One group takes 1+4+1+8+1+3+1 = 19 columns, which puts A in columns
    // 58-67, and the temperature exponent and E in 58-62 and 63-67 of the second line.
    for (int k = 1; k <= 3; ++k) in1.add(sg[k - 1]).add(sto(i, k)).add(nm[k - 1]).add(ordm(i, k));
    in1.add(a);
    for (int k = 4; k <= 6; ++k) in2.add(sg[k - 1]).add(sto(i, k)).add(nm[k - 1]).add(ordm(i, k));
    in2.add(t).add(e);
    if (recio::parse_records("(3(A1,F4.1,1X,A8,1X,F3.0,1X),E10.3)", std::span<const std::string>(&educts, 1), in1) !=
            recio::kOk ||
        recio::parse_records("(3(A1,F4.1,1X,A8,1X,F3.0,1X),2F5.1)", std::span<const std::string>(&products, 1),
                             in2) != recio::kOk) {
      return wrong_entry(i);
    }
    // Numbers of the two lines must be finite, and A must not be negative.
    const long second = recio::record_number(nfil11);
    if (!finite_values(nfiout, nfil11, educts, in1, second - 1) || !finite_values(nfiout, nfil11, products, in2)) {
      istat = 0;
      return;
    }
    if (a < 0.0) {
      badval(nfiout, nfil11, second - 1, "Negative rate constant A:", a, educts);
      istat = 0;
      return;
    }
    for (auto& s : sg) s = padded(s, 1);
    // Names get their full eight characters so that the comparison in pass 6 and the listing
    // columns do not depend on how long the text was.
    for (auto& s : nm) s = padded(s, 8);
    abr[i - 1] = a;
    tbr[i - 1] = t;
    ebr[i - 1] = e;
  }

  // 5. Listing and checks.
  for (int i = 1; i <= nbrut; ++i) {
    const auto& sg = sign[i - 1];
    const auto& nm = name[i - 1];
    int ne = 0;
    // A group counts as present when its coefficient is nonzero, and the listing then prints
    // groups 1..ne, which presumes that filled groups come before empty ones. The products are
    // treated alike from group 4 on.
    for (int k = 1; k <= 3; ++k) {
      if (sto(i, k) != 0.0) ++ne;
    }
    if (ne == 0 && isolid < 1) {
      recio::write(nfiout, "('1',5X,'ERROR: Wrong entry in complex reaction ',I2)", i);
      istat = 0;
      return;
    }
    recio::OutList out;
    out.add(nr + i);
    for (int k = 1; k <= ne; ++k) out.add(sg[k - 1]).add(sto(i, k)).add(nm[k - 1]).add(ordm(i, k));
    recio::write_items(nfiout, "(' ','(',I3,')',A1,F4.2,1X,A8,'(',F4.1,')',5(1X,A1,F4.2,1X,A8,'(',F4.1,')'))", out);
    int np = 0;
    for (int k = 4; k <= 6; ++k) {
      if (sto(i, k) != 0.0) ++np;
    }
    if (np == 0) recio::write(nfiout, "('1',5X,'WARNING: No products in complex reaction no.',I2)", i);
    recio::OutList prod;
    prod.add("  ->");
    for (int k = 4; k < 4 + np; ++k) prod.add(sg[k - 1]).add(sto(i, k)).add(nm[k - 1]).add(ordm(i, k));
    recio::write_items(nfiout, "(' ',A4,4(1X,A1,F4.2,1X,A8,'(',F4.1,')'))", prod);
    recio::write(nfiout,
                 "(' ',7X,'A =',1PE10.3,'           ',5X,'TC =',0PF8.3,5X,'E =',0PF10.2,' KJ/MOL')",
                 abr[i - 1], tbr[i - 1], ebr[i - 1]);
    // This follows the listing, which prints kJ/mol; the records of pass 7 carry J/mol.
    ebr[i - 1] *= 1000.0;
  }

  // 6. Species numbers: the last species of the name; the fields hold two digits.
  for (int i = 1; i <= nbrut; ++i) {
    for (int k = 1; k <= 6; ++k) {
      const std::string& nm = name[i - 1][k - 1];
      num(i, k) = 0;
      if (is_blank(nm)) continue;
      for (int s = 1; s <= ns; ++s) {
        // No break here, so among equal names the highest species number wins. A blank name keeps
        // number 0, which marks an unused group.
        if (equsym(8, padded(names[s - 1], 8), nm)) num(i, k) = s;
      }
      if (num(i, k) == 0) return wrong_entry(i);
      if (num(i, k) > 99) {
        recio::write(nfiout, "('1',5X,'ERROR: Species ',A8,' of complex reaction no.',I2,' is beyond number 99')",
                     nm, i);
        istat = 0;
        return;
      }
    }
  }

  // 7. Records.
  const double micro = static_cast<double>(1.0e-6f);
  for (int i = 1; i <= nbrut; ++i) {
    std::array<double, 6> s{}, o{};
    std::array<int, 6> n{};
    for (int k = 1; k <= 6; ++k) {
      s[k - 1] = sto(i, k);
      o[k - 1] = ordm(i, k);
      n[k - 1] = num(i, k);
    }
    recio::write(nfisto, "(' STOBR',6X,8(F6.3,1X))", std::span<const double>(s));
    recio::write(nfisto, "(' NUMS ',6X,8(2X,I2,3X))", std::span<const int>(n));
    recio::write(nfisto, "(' ORD  ',6X,8(F6.3,1X))", std::span<const double>(o));
    // Going from cm3 to m3 scales A by 1e-6 for each educt order beyond the first: total order 2
    // gives 1e-6, order 1 leaves A unchanged, and order 0 gives 1e6. The constant has
    // single-precision rounding, so the factors match powers of ten to about seven digits only.
    abr[i - 1] *= std::pow(micro, o[0] + o[1] + o[2] - 1.0);
    recio::write(nfisto, "(' ABR,TBR,EBR',5(1PE11.4,1X))", abr[i - 1], tbr[i - 1], ebr[i - 1]);
  }
}

}  // namespace pub

// Reader of the compiled gas-phase mechanism, its preparation and its printed table.
#include "physchem/mechanism.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "physchem/rates.hpp"
#include "physchem/reaction_type.hpp"
#include "physchem/reader_echo.hpp"
#include "physchem/reader_errors.hpp"
#include "physchem/thermo.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace pub {

namespace {

constexpr std::string_view kCount = "(I5,9X,I5)";
// The slash splits the card over two records, as in kFalloff. That makes four records per
// reaction, a number mechanism_room relies on when it skips them.
constexpr std::string_view kReaction = "(6(1X,I5),3X,3(1PE11.4,1X),/,1X,I5,33X,3(1PE11.3,1X))";
constexpr std::string_view kFalloff = "(25X,3(1PE11.4,1X),/,25X,3(1PE9.2,1X),1X,1PE9.2,1X,1PE9.2)";
constexpr std::string_view kPointers = "(4(2X,3I5))";
constexpr std::string_view kIrever = "(12X,30I2)";
constexpr std::string_view kEff = "(1X,A8,3X,5(E11.4,1X))";
constexpr std::string_view kEcho = "(' ',11X,5(1PE11.4,1X)/(12X,5(1PE11.4,1X)))";
constexpr std::string_view kFrame = "(' ','++++++      ERROR IN -INPMEC-      ++++++')";
constexpr std::string_view kBlank = "        ";

// Prints the message and sets ierr without stopping anything; callers leave through "return
// fail_ireac(...)". The codes are 1 for RREAC, 2 for IREAC, 3 for names, and 4 for an invalid
// species number or pointer.
void fail_ireac(int necho, long long need, int lireac, int& ierr) {
  recio::write(necho,
               "('   NOT ENOUGH SPACE PROVIDED FOR IREAC',/,'NEEDIR=',I10,'   LIREAC=',I10,"
               "'     ----->  CHECK DIMENSION OF IREAC  ')",
               need, lireac);
  framed(necho, kFrame);
  ierr = 2;
}

void fail_rreac(int necho, long long need, int lrreac, int& ierr) {
  recio::write(necho,
               "('  NEEDED STORAGE FOR RREAC(',I6,') EXCEEDS GIVEN SPACE(',I6,')',/,"
               "'     ----->  CHECK DIMENSION OF RREAC  ')",
               need, lrreac);
  framed(necho, kFrame);
  ierr = 1;
}

// Cuts or pads to exactly eight characters, the width of the A8 name columns.
std::string name8(std::string_view s) {
  std::string n(s.substr(0, std::min<std::size_t>(s.size(), 8)));
  n.resize(8, ' ');
  return n;
}

bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

}  // namespace

// Fills the caller's two work arrays in file order: counts, reaction cards, pointers, reversal
// data, third bodies. The k... results are 1-based offsets into IREAC or RREAC. A failure returns
// at once with ierr set, and the arrays may then be partly filled.
void inpmec(int nspec, std::span<std::string> names, int nin, int necho, int level, int& ierr, int& nreac,
            int& ntb, int& nrp, int mnr, int& ninert, int lireac, int* ireac, int& krev, int& ktype, int& kspe,
            int& kpro, int& kptr, int lrreac, double* rreac, int& ka, int& kb, int& ke, int& kp4, int& kp5,
            int& kp6, int& keff, int& ktab, int& kai, int& kbi, int& kei, int& kt3, int& kt1, int& kt2, int& kalf,
            int& kfc) {
  ierr = 0;
  const bool echo = level >= 2;
  read_echoed(nin, necho, echo, kCount, recio::InList(nreac));
  read_echoed(nin, necho, echo, kCount, recio::InList(ntb));
  if (nreac < 0) return fail_count(necho, kFrame, "ELEMENTARY REACTIONS", nreac, ierr);
  if (ntb < 0) return fail_count(necho, kFrame, "THIRD BODIES", ntb, ierr);

  // IREAC holds three reactants and three products per reaction, n types, one summary word, then
  // the pointers. With n = 10, kpro is 31, ktype 61, the summary word sits at 71 and kptr is 72.
  // krev is provisional until the number of pointers has been read.
  const int n = nreac;
  kspe = 1;
  kpro = 3 * n + 1;
  ktype = 6 * n + 1;
  kptr = 7 * n + 2;
  krev = kptr;
  // RREAC starts with six columns of n values, followed by the ntb by nspec efficiencies and the
  // rate table. With n = 10, ntb = 2 and nspec = 5, keff is 61 and ktab 71.
  ka = 1;
  kb = n + 1;
  ke = 2 * n + 1;
  kp4 = 3 * n + 1;
  kp5 = 4 * n + 1;
  kp6 = 5 * n + 1;
  keff = 6 * n + 1;
  const long long tab = keff + static_cast<long long>(ntb) * nspec;
  ktab = static_cast<int>(tab);
  // The eight fall-off columns share the start of the rate table. They survive because setmec
  // writes only from temperature column 20 on: with n = 10 and ktab = 71 they fill 71 to 150, and
  // the first rate goes to 261. Starting the table below column 9 would overwrite them.
  kai = ktab;
  kbi = kai + n;
  kei = kbi + n;
  kt3 = kei + n;
  kt1 = kt3 + n;
  kt2 = kt1 + n;
  kalf = kt2 + n;
  kfc = kalf + n;

  // Every table size is known now: test them all before anything is stored.
  if (kptr - 1 > lireac) return fail_ireac(necho, kptr - 1, lireac, ierr);
  if (tab - 1 > lrreac) return fail_rreac(necho, tab - 1, lrreac, ierr);
  // Tested apart from the table, since a table of fewer than eight temperature columns would be
  // smaller than the fall-off data stored in it.
  if (tab - 1 + 8LL * n > lrreac) return fail_rreac(necho, tab - 1 + 8LL * n, lrreac, ierr);
  if (tab + static_cast<long long>(mnr) * n > lrreac)
    return fail_rreac(necho, tab + static_cast<long long>(mnr) * n, lrreac, ierr);
  // Species names come first, then third bodies, then one blank name that stands for an empty
  // slot.
  const long long nnames = static_cast<long long>(nspec) + ntb + 1;
  if (nnames > static_cast<long long>(names.size())) {
    recio::write(necho, "('  NEEDED STORAGE FOR NAMES(',I6,') EXCEEDS GIVEN SPACE(',I6,')')", nnames,
                 static_cast<long long>(names.size()));
    framed(necho, kFrame);
    ierr = 3;
    return;
  }

  auto iv = [ireac](long k) -> int& { return ireac[k - 1]; };     // IREAC(k)
  auto rv = [rreac](long k) -> double& { return rreac[k - 1]; };  // RREAC(k)
  // The number of the blank name, the highest a reaction card may use.
  const int nb = nspec + ntb + 1;
  for (int i = 1; i <= n; ++i) {
    int* r = &iv(kspe + 3 * (i - 1));
    int* p = &iv(kpro + 3 * (i - 1));
    read_echoed(nin, necho, echo, kReaction,
                recio::InList(std::span<int>(r, 3), std::span<int>(p, 3), rv(ka + i - 1), rv(kb + i - 1),
                              rv(ke + i - 1), iv(ktype + i - 1), rv(kp4 + i - 1), rv(kp5 + i - 1), rv(kp6 + i - 1)));
    for (int m = 0; m < 3; ++m) {
      for (int s : {r[m], p[m]}) {
        // Zero marks an empty slot and is accepted; setmec later turns it into nb. With 5 species
        // and 2 third bodies, 0 to 8 pass and 9 is refused. The check must come before setmec,
        // where the numbers index the names.
        if (s < 0 || s > nb) {
          recio::write(necho, "('  INVALID SPECIES NUMBER',I10,' IN REACTION',I6)", s, i);
          framed(necho, kFrame);
          ierr = 4;
          return;
        }
      }
    }
    // Read for every reaction whatever its type, so the record count per reaction stays fixed.
    read_echoed(nin, necho, echo, kFalloff,
                recio::InList(rv(kai + i - 1), rv(kbi + i - 1), rv(kei + i - 1), rv(kt3 + i - 1), rv(kt1 + i - 1),
                              rv(kt2 + i - 1), rv(kalf + i - 1), rv(kfc + i - 1)));
  }
  // Summary word: the first relaxation or fall-off type in reaction order.
  int summary = 0;
  // The loop ends at the first match, so a fall-off reaction ahead of a relaxation one decides the
  // word; with neither it stays 0.
  for (int i = 1; i <= n && summary == 0; ++i) {
    const int t = iv(ktype + i - 1);
    if (t == reaction_type::kRelaxation || t == reaction_type::kFallOff) summary = t;
  }
  iv(ktype + n) = summary;

  read_echoed(nin, necho, echo, "(I5)", recio::InList(nrp));
  if (nrp < 0) return fail_count(necho, kFrame, "REACTION POINTERS", nrp, ierr);
  // Only now is the pointer count known, so krev gets its final value and the room is tested again
  // before the pointers are stored.
  const long long rev = kptr + 3LL * nrp;
  krev = static_cast<int>(rev);
  if (rev - 1 > lireac) return fail_ireac(necho, rev - 1, lireac, ierr);
  read_echoed(nin, necho, echo, kPointers, recio::InList(std::span<int>(&iv(kptr), 3 * static_cast<std::size_t>(nrp))));
  for (int q = 0; q < nrp; ++q) {
    const int* tr = &iv(kptr + 3 * q);
    // Of each triple, the first number must be a gas species and the second a reaction, both
    // 1-based.
    if (tr[0] < 1 || tr[0] > nspec || tr[1] < 1 || tr[1] > n) {
      recio::write(necho, "('  INVALID REACTION POINTER',3I10)", std::span<const int>(tr, 3));
      framed(necho, kFrame);
      ierr = 4;
      return;
    }
  }
  // The last word needed, with one entry per reaction from krev on. For n = 10 and nrp = 4, kptr =
  // 72 gives krev = 84 and a need of 93.
  const long long needir = rev + n - 1;
  recio::write_list(units::kListing, "LLLLLL", needir, lireac);
  if (needir > lireac) return fail_ireac(necho, needir, lireac, ierr);
  read_echoed(nin, necho, echo, kIrever, recio::InList(std::span<int>(&iv(krev), n)));

  read_echoed(nin, necho, echo, kCount, recio::InList(ninert));
  std::vector<double> row(nspec);
  for (int k = 1; k <= ntb; ++k) {
    recio::read_required(nin, kEff, recio::InList(recio::Chars{names[nspec + k - 1], 8}, std::span<double>(row)));
    // A record lists one third body over all species, but storage runs through the third bodies
    // first, hence the temporary row. With ntb = 2, body 2 and species 3 land at keff + 5.
    for (int j = 1; j <= nspec; ++j) rv(keff + (k - 1) + ntb * (j - 1)) = row[j - 1];
    if (echo) recio::write(necho, kEcho, std::span<const double>(row));
  }
  // Must be set before setmec, which directs empty slots to this name and prints it.
  names[nspec + ntb] = std::string(kBlank);

  int nsb = 0;
  // setmec takes E ahead of B, unlike the order of the columns in RREAC. All are double pointers,
  // so the compiler would not notice a swap.
  setmec(nspec, ntb, nsb, n, mnr, &rv(ka), &rv(ke), &rv(kb), &rv(kp4), &rv(kp5), &rv(kp6), &iv(ktype), &rv(ktab),
         names.data(), &iv(kspe), &iv(kpro), necho, level, ierr);
  // Reached only when the whole mechanism has been read and tabulated; every failure above returns
  // before it.
  mechanism_changed();
  ierr = 0;
}

bool mechanism_room(int nin, int nspec, int mnr, MechanismRoom& room) {
  // Makes a trial pass over the records and then goes back to this one, so that inpmec can read
  // the same mechanism afterwards.
  const long start = recio::record_number(nin);
  // A count of the first field of the next record; -1 when there is none.
  auto count = [nin](std::string_view format) {
    std::string rec;
    int n = -1;
    if (recio::read_record(nin, rec) != recio::kOk || recio::read_str(rec, format, n) != recio::kOk) return -1;
    return n;
  };
  // Each step runs only if the one before succeeded; a missing, unreadable or negative count ends
  // the chain with nrp = -1.
  const int nreac = count(kCount);
  const int ntb = nreac >= 0 ? count(kCount) : -1;
  bool skipped = ntb >= 0;
  std::string rec;
  // Four records per reaction: the card and its fall-off data, two records each.
  for (long long k = 0; skipped && k < 4LL * nreac; ++k) skipped = recio::read_record(nin, rec) == recio::kOk;
  const int nrp = skipped ? count("(I5)") : -1;
  // Repositions before the result is tested, so a failed pass also leaves the unit where it was;
  // room is then untouched.
  recio::position(nin, start);
  if (nrp < 0) return false;
  const long long n = nreac;
  room.reactions = nreac;
  room.ireac = 8 * n + 1 + 3LL * nrp;  // the offsets of inpmec: krev + NREAC - 1
  // The same sum as the rate table test of inpmec. With n = 10, ntb = 2, nspec = 5 and mnr = 300
  // it is 60 + 1 + 10 + 3000 = 3071.
  room.rreac = 6 * n + 1 + static_cast<long long>(ntb) * nspec + static_cast<long long>(mnr) * n;
  return true;
}

void setmec(int nspec, int ntb, int& nsb, int nreac, int mnr, const double* a, const double* e, const double* b,
            const double* p4, const double* p5, const double* p6, const int* type, double* tab,
            const std::string* names, int* react, int* prod, int necho, int level, int& ierr) {
  nsb = nspec + ntb;
  const int nb = nsb + 1;
  // Column c stands for 10 c kelvin, so the table starts at 200 K and mnr = 300 ends it at 3000 K.
  // Columns below 20 are left alone because inpmec keeps the fall-off data there.
  for (int c = 20; c <= mnr; ++c) {
    const double t = 10.0 * c;
    for (int i = 0; i < nreac; ++i) {
      double k = 0.0;
      if (type[i] == reaction_type::kArrhenius) {
        const double x = -e[i] / (rgas * t);
        // An exponent below -170 gives a plain 0 instead of a vanishingly small number. With E =
        // 300000 J/mol, x is about -180 at 200 K and the rate is 0; at 220 K it is about -164 and
        // the rate is computed. Types handled by neither branch keep 0.
        k = x >= -170.0 ? a[i] * std::pow(t, b[i]) * std::exp(x) : 0.0;
      } else if (type[i] == reaction_type::kRelaxation) {
        vtreac(type[i], a[i], b[i], e[i], p4[i], p5[i], p6[i], t, k);
      }
      tab[static_cast<long>(c - 1) * nreac + i] = k;
    }
  }
  for (int m = 0; m < 3 * nreac; ++m) {
    // Changes the caller's arrays in place: afterwards each empty slot points to the blank name,
    // so code using the numbers as indices needs no test for zero.
    if (react[m] == 0) react[m] = nb;
    if (prod[m] == 0) prod[m] = nb;
  }
  if (level >= 1) {
    recio::write(necho,
                 "(/,' ',10X,' REACTION EQUATION  ',30X,'A',6X,'T-EXP',4X,'E',/,56X,' (M,MOL,S)',2X,'(-)',1X,"
                 "'(KJ/MOL)',/,' ',79('-'))");
    for (int i = 0; i < nreac; ++i) {
      const int idx[6] = {react[3 * i], react[3 * i + 1], react[3 * i + 2],
                          prod[3 * i],  prod[3 * i + 1],  prod[3 * i + 2]};
      primec(names, idx, 6, i + 1, a[i], b[i], e[i], p4[i], p5[i], p6[i], type[i], 1);
    }
  }
  ierr = 0;
}

// Prints one reaction. A nonzero mode closes the gaps left by empty slots; mode 0 keeps all six
// slots in fixed columns.
void primec(const std::string* names, const int* idx, int nout, int i, double a, double b, double e, double p4,
            double p5, double p6, int type, int mode) {
  std::string f[6];
  std::string s[5];
  for (int m = 0; m < 6; ++m) f[m] = idx[m] == 0 ? std::string(kBlank) : name8(names[idx[m] - 1]);
  // s[k] stands between field k and field k+1.
  for (int k : {0, 1, 3, 4}) s[k] = idx[k + 1] != 0 ? "+ " : "  ";
  s[2] = "->";
  if (mode != 0) {
    // Squeeze out blank fields: each later field moves forward with the separator before it.
    std::string g[6];
    std::string u[5];
    for (auto& x : g) x = std::string(kBlank);
    for (auto& x : u) x = "  ";
    int q = 0;
    for (int k = 0; k < 6; ++k) {
      if (blank(f[k])) continue;
      // s[k - 1] is the separator in front of field k, so it travels with that field. Slots A, B,
      // blank, C become A, B, C with "+ " and "->" between them; the arrow belongs to the first
      // product slot, which must therefore be filled.
      if (q > 0) u[q - 1] = k > 0 ? s[k - 1] : std::string("  ");
      g[q++] = f[k];
    }
    if (type == reaction_type::kArrhenius) {
      // The 0P cancels the 1P scale, which would otherwise print the exponent tenfold; -3P prints
      // E in kJ/mol from J/mol.
      recio::write(nout, "(' ',I3,':',1X,4(A8,A2,1X),A8,1PE9.2,1X,0PF6.2,-3PF6.1)", i, g[0], u[0], g[1], u[1], g[2],
                   u[2], g[3], u[3], g[4], a, b, e);
    } else {
      // The other types have six parameters, set two to a line on three lines below the equation.
      recio::write(nout, "(' ',I3,':',1X,4(A8,A2,1X),A8,3(/,58X,2(1PE10.3,2X)))", i, g[0], u[0], g[1], u[1], g[2],
                   u[2], g[3], u[3], g[4], a, b, e, p4, p5, p6);
    }
    return;
  }
  if (type == reaction_type::kArrhenius) {
    recio::write(nout, "(' ',I3,':',3X,5(A8,A2,2X),A8,10X,1PE9.2,5X,0PF6.2,5X,-3PF7.2)", i, f[0], s[0], f[1], s[1],
                 f[2], s[2], f[3], s[3], f[4], s[4], f[5], a, b, e);
  } else {
    recio::write(nout, "(' ',I3,':',3X,5(A8,A2,2X),A8,10X,3(/,86X,2(1PE10.3,2X)))", i, f[0], s[0], f[1], s[1], f[2],
                 s[2], f[3], s[3], f[4], s[4], f[5], a, b, e, p4, p5, p6);
  }
}

}  // namespace pub

#include "prepdata/mechanism.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "linalg/vecutil.hpp"
#include "linalg/views.hpp"
#include "physchem/reaction_type.hpp"
#include "prepdata/mech_listing.hpp"
#include "prepdata/reaction_card.hpp"
#include "prepdata/reverse_fit.hpp"
#include "prepdata/fixed_text.hpp"
#include "recio/recio.hpp"

namespace pub {

namespace {

namespace rt = pub::reaction_type;

// x**n in single precision, by repeated squaring.
float powi_single(float x, int n) {
  if (n < 0) return 1.0f / powi_single(x, -n);
  float r = 1.0f;
  while (n > 0) {
    if (n & 1) r *= x;
    x *= x;
    n >>= 1;
  }
  return r;
}

void require(bool ok, const char* what) {
  if (!ok) throw std::invalid_argument(std::string("genmec: ") + what);
}

// Atom balance of the cards of a block over the elements of its species. Gas species 1..ngas take
// their rows from the gas set, species ngas+1..ns theirs from the surface set; the two sets are
// merged by element symbol. Third bodies (numbers above ns) and empty slots carry no atoms.
class ElementBalance {
 public:
  struct Imbalance {
    std::string sym;
    long educts = 0, products = 0;
  };

  ElementBalance(int ns, int ngas, const ElementMatrix& gas, const ElementMatrix* surf) : ns_(ns), ngas_(ngas) {
    add_set(gas, ngas, gas_);
    if (ns > ngas) add_set(*surf, ns - ngas, surf_);
  }

  // The first element, in merged order, whose atoms differ between the two sides of the slot vector.
  bool find(std::span<const int, 12> slots, int nside, Imbalance& out) const {
    std::vector<long> edu(syms_.size(), 0), pro(syms_.size(), 0);
    for (int p = 1; p <= 2 * nside; ++p) {
      const int k = slots[p - 1];
      if (k < 1 || k > ns_) continue;
      std::vector<long>& side = p <= nside ? edu : pro;
      const Set& set = k <= ngas_ ? gas_ : surf_;
      const int row = k <= ngas_ ? k : k - ngas_;
      for (std::size_t j = 0; j < set.col.size(); ++j) {
        side[set.col[j]] += set.m->nmat[static_cast<std::size_t>(row - 1) +
                                        static_cast<std::size_t>(set.m->ld) * j];
      }
    }
    for (std::size_t i = 0; i < syms_.size(); ++i) {
      if (edu[i] != pro[i]) {
        out = {syms_[i], edu[i], pro[i]};
        return true;
      }
    }
    return false;
  }

 private:
  struct Set {
    const ElementMatrix* m = nullptr;
    std::vector<std::size_t> col;  // merged element of each column of the set
  };

  void add_set(const ElementMatrix& m, int rows, Set& set) {
    require(m.ne >= 0 && m.ld >= rows && (m.ne == 0 || (m.syme != nullptr && m.nmat != nullptr)),
            "element set does not cover the species of the block");
    set.m = &m;
    for (int j = 0; j < m.ne; ++j) {
      const std::string sym = padded(m.syme[j], 2);
      std::size_t i = 0;
      while (i < syms_.size() && !equsym(2, syms_[i], sym)) ++i;
      if (i == syms_.size()) syms_.push_back(sym);
      set.col.push_back(i);
    }
  }

  int ns_, ngas_;
  std::vector<std::string> syms_;
  Set gas_, surf_;
};


// One card of the block as inimin reads it.
struct Card {
  double a = 0.0, b = 0.0, e = 0.0;
  std::array<double, 3> aux{};
  std::array<double, 8> fall{};
  std::array<int, 12> slots{};
  int iarrh = rt::kArrhenius, stic = 0, cov = 0, stat = 1, rev = 0, sens = 0, end = 0;
};

// One call of genmec: the arguments, views of its tables and what the reaction loop keeps.
class MechanismCompiler {
 public:
  MechanismCompiler(int isurf, int nrmax, int ns, int nsurf, std::span<std::string> names, int nfil11, int nfiout,
                    int nfisto, std::span<double> a, std::span<double> b, std::span<double> e, std::span<double> aux,
                    std::span<int> iarrh, std::span<int> istic, std::span<int> icov, std::span<double> fall,
                    const double* hcpl, const double* hcph, const double* tr, int& ntb, std::span<int> inert,
                    int& ninert, std::span<int> irever, std::span<int> isens, std::span<int> kslot,
                    std::span<int> nedu, std::span<int> npro, int& nr, int nrimax, std::span<int> nrvec, int& istat,
                    int revsim, int& ifalrev, const ElementMatrix* gasel, const ElementMatrix* surfel)
      : isurf(isurf), nrmax(nrmax), ns(ns), nsurf(nsurf), names(names), nfil11(nfil11), nfiout(nfiout),
        nfisto(nfisto), a(a), b(b), e(e), aux(aux), iarrh(iarrh), istic(istic), icov(icov), fall(fall), hcpl(hcpl),
        hcph(hcph), tr(tr), ntb(ntb), inert(inert), ninert(ninert), irever(irever), isens(isens), kslot(kslot),
        nedu(nedu), npro(npro), nr(nr), nrimax(nrimax), nrvec(nrvec), istat(istat), revsim(revsim),
        ifalrev(ifalrev), gasel(gasel), surfel(surfel) {}

  void run();

 private:
  void check_capacities() const;
  bool find_block(std::string& line);
  bool read_reactions();
  void store_card(int r, const Card& c);
  bool add_reverse_reaction(int r, std::array<int, 12>& card);
  void report_capacity(int r, int needed);
  int reactions_left();
  void report_duplicate(int r);
  void list_reaction(std::span<const int, 12> card, int r);
  bool balanced(std::span<const int, 12> card, int r, bool reversible);
  void pair_forward_reverse();
  void list_pairs();
  void count_third_bodies();
  void stoichiometry();
  void find_inert_species();
  bool third_bodies_balanced();
  void convert_units();
  void write_reaction_records();
  bool write_pointer_list();

  std::span<int, 12> row(int r) { return std::span<int, 12>(slot.ptr(1, r), 12); }

  int isurf, nrmax, ns, nsurf;
  std::span<std::string> names;
  int nfil11, nfiout, nfisto;
  std::span<double> a, b, e, aux;
  std::span<int> iarrh, istic, icov;
  std::span<double> fall;
  const double *hcpl, *hcph, *tr;
  int& ntb;
  std::span<int> inert;
  int& ninert;
  std::span<int> irever, isens, kslot, nedu, npro;
  int& nr;
  int nrimax;
  std::span<int> nrvec;
  int& istat;
  int revsim;
  int& ifalrev;
  const ElementMatrix *gasel, *surfel;

  Mat1<double> auxm, fallm;
  Mat1<int> slot, edu, pro;
  int nside = 3;  // slots per side of a card
  std::optional<ElementBalance> balance;
  // A reaction equal to an earlier one is reported once, against the first of them.
  std::map<std::array<int, 12>, int> first_of;
  // The poorest fitted reverse rate of the block, for the listing.
  ReverseFitWorst worst_fit;
};

void MechanismCompiler::run() {
  check_capacities();
  auxm = Mat1<double>(aux.data(), 3);
  fallm = Mat1<double>(fall.data(), 8);
  slot = Mat1<int>(kslot.data(), 12);
  edu = Mat1<int>(nedu.data(), nrmax);
  pro = Mat1<int>(npro.data(), nrmax);
  nside = isurf == 1 ? 6 : 3;
  const int ngas = isurf == 1 ? ns - nsurf : ns;
  if (gasel != nullptr && (ngas == ns || surfel != nullptr)) balance.emplace(ns, ngas, *gasel, surfel);

  // Start.
  const auto cap = static_cast<std::size_t>(std::max(nrmax, 0));
  std::fill(fall.begin(), fall.begin() + 8 * cap, 0.0);
  istat = 1;
  ntb = kNumThirdBodies;
  nr = 0;
  ninert = 0;
  for (int m = 1; m <= kNumThirdBodies; ++m) names[ns + m - 1] = padded(mcolli[m - 1], 8);

  std::string line;
  if (!find_block(line)) return;
  recio::write(nfiout,
               "(' ',7X,A40,9('.'),3X,'A',5X,'T-Exp.',2X,'E',/,' ',55X,'(cm,mol,s)',5X,'(kJ/mol)')",
               line.substr(0, 40));
  if (!read_reactions()) return;
  recio::write(nfiout, "(' ',2X)");
  worst_fit.print(nfiout);

  pair_forward_reverse();
  count_third_bodies();
  stoichiometry();
  find_inert_species();
  if (!third_bodies_balanced()) return;
  convert_units();
  write_reaction_records();
  write_pointer_list();
}

// Every array must hold what its description promises for nrmax reactions and ns species.
void MechanismCompiler::check_capacities() const {
  const auto cap = static_cast<std::size_t>(std::max(nrmax, 0));
  const auto ncol = static_cast<std::size_t>(std::max(ns, 0) + kNumThirdBodies);
  require(names.size() >= ncol, "name list without room for the third bodies");
  require(a.size() >= cap && b.size() >= cap && e.size() >= cap && iarrh.size() >= cap && istic.size() >= cap &&
              icov.size() >= cap && irever.size() >= cap && isens.size() >= cap,
          "reaction arrays shorter than nrmax");
  require(aux.size() >= 3 * cap && fall.size() >= 8 * cap && kslot.size() >= 12 * cap, "reaction tables too short");
  require(nedu.size() >= cap * ncol && npro.size() >= cap * ncol, "stoichiometric matrices too short");
  require(inert.size() >= static_cast<std::size_t>(std::max(ns, 0)), "inert flags too short");
  require(nrvec.size() >= 3 * static_cast<std::size_t>(std::max(nrimax, 0)), "pointer list too short");
}

// Skips to the line that opens the block ("MECH" or "SURF"), listing the lines before it; false
// (status 0) when there is none.
bool MechanismCompiler::find_block(std::string& line) {
  const std::string_view key = isurf == 1 ? "SURF" : "MECH";
  for (;;) {
    if (recio::read_record(nfil11, line) != recio::kOk) {
      recio::write(nfiout, "('1',5X,' no mechanism available (string \"MECH\" not found)')");
      istat = 0;
      return false;
    }
    line = padded(line, 80);
    if (equsym(4, line, key)) return true;
    recio::write(nfiout, "(' ',A72)", line.substr(0, 72));
  }
}

// The cards of the block up to its end: each reaction stored, listed, checked for its element
// balance and for an equal earlier reaction, and followed by its reverse where it is reversible.
// False (status 0) on the first fault.
bool MechanismCompiler::read_reactions() {
  for (;;) {
    Card c;
    inimin(ns, kNumThirdBodies, std::span<const std::string>(names.data(), names.size()), nfil11, nfiout, c.a, c.b,
           c.e, c.aux, c.iarrh, c.stic, c.cov, c.slots, c.fall, c.stat, c.rev, c.sens, c.end, isurf);
    if (c.stat == 0) {
      istat = 0;
      return false;
    }
    if (c.end == 1) return true;
    if (nr + 1 > nrmax) {
      const int left = reactions_left();
      report_capacity(nr + 1, left < 0 ? -1 : nr + (c.rev != 0 ? 2 : 1) + left);
      return false;
    }
    const int r = ++nr;
    store_card(r, c);
    list_reaction(c.slots, r);
    if (!balanced(c.slots, r, c.rev != 0)) return false;
    isens[r - 1] = c.sens;
    istdec(c.slots, row(r), isurf);
    report_duplicate(r);
    if (c.rev == 0) continue;
    if (nr + 1 > nrmax) {
      const int left = reactions_left();
      report_capacity(nr + 1, left < 0 ? -1 : nr + 1 + left);
      return false;
    }
    if (!add_reverse_reaction(r, c.slots)) return false;
  }
}

// Parameters of reaction r from its card.
void MechanismCompiler::store_card(int r, const Card& c) {
  a[r - 1] = c.a;
  b[r - 1] = c.b;
  e[r - 1] = c.e;
  std::copy(c.aux.begin(), c.aux.end(), auxm.ptr(1, r));
  std::copy(c.fall.begin(), c.fall.end(), fallm.ptr(1, r));
  iarrh[r - 1] = c.iarrh;
  istic[r - 1] = c.stic;
  icov[r - 1] = c.cov;
}

// Reverse reaction r+1 of reaction r: its rate left to the solver, a fall-off reverse, or a fit
// from the thermodynamic data; its slots are those of r with the sides exchanged, and the card
// is listed with its sides exchanged too. False (status 0) when no reverse can be fitted.
bool MechanismCompiler::add_reverse_reaction(int r, std::array<int, 12>& card) {
  const int v = r + 1;
  std::fill(fallm.ptr(1, v), fallm.ptr(1, v) + 8, 0.0);
  auto zero_params = [&] {
    a[v - 1] = b[v - 1] = e[v - 1] = 0.0;
    std::fill(auxm.ptr(1, v), auxm.ptr(1, v) + 3, 0.0);
  };
  if (revsim != 0) {
    if (iarrh[r - 1] == rt::kArrhenius) iarrh[r - 1] = rt::kArrheniusEq;
    iarrh[v - 1] = -iarrh[r - 1];
    zero_params();
    icov[v - 1] = 0;
    if (iarrh[r - 1] == rt::kFallOff) ifalrev = 1;
  } else if (iarrh[r - 1] == rt::kFallOff) {
    iarrh[v - 1] = -rt::kFallOff;
    zero_params();
    ifalrev = 1;
    icov[v - 1] = icov[r - 1];
  } else {
    int fit = 1;
    inimrp(ns, nfiout, a[r - 1], b[r - 1], e[r - 1], std::span<const double, 3>(auxm.ptr(1, r), 3), iarrh[r - 1],
           row(r), hcpl, hcph, tr, isurf, a[v - 1], b[v - 1], e[v - 1], std::span<double, 3>(auxm.ptr(1, v), 3),
           iarrh[v - 1], fit);
    if (fit == 0) {
      recio::write(nfiout, "('1',5X,'ERROR: NO REVERSE REACTION FOR REACTION',I5)", r);
      istat = 0;
      return false;
    }
    worst_fit.note(v, ns, a[r - 1], b[r - 1], e[r - 1], a[v - 1], b[v - 1], e[v - 1], iarrh[v - 1], row(r), hcpl,
                   hcph, tr, isurf);
    icov[v - 1] = icov[r - 1];
  }
  istic[v - 1] = 0;
  nr = v;
  isens[v - 1] = isens[r - 1];
  for (int p = 1; p <= 12; ++p) slot(p, v) = slot(p, r);
  for (int p = 1; p <= nside; ++p) {
    slot(p, v) = slot(nside + p, r);
    slot(nside + p, v) = slot(p, r);
  }
  for (int p = 0; p < nside; ++p) std::swap(card[p], card[nside + p]);
  list_reaction(card, v);
  report_duplicate(v);
  return true;
}

// The reaction r beyond the capacity, and the reactions the whole block needs (-1: not known).
void MechanismCompiler::report_capacity(int r, int needed) {
  recio::write(nfiout, "('1',5X,'ERROR: REACTION',I5,' EXCEEDS THE CAPACITY OF',I5,' REACTIONS')", r, nrmax);
  if (needed > 0)
    recio::write(nfiout, "(6X,'THE MECHANISM NEEDS',I7,' REACTIONS WITH THE REVERSE ONES, MORE THAN THE',I5,' HELD')",
                 needed, nrmax);
  istat = 0;
}

// The reactions of the cards left in the block, each reversible one with its reverse, read on
// without storing them; -1 when a card cannot be read.
int MechanismCompiler::reactions_left() {
  int left = 0;
  for (;;) {
    Card c;
    inimin(ns, kNumThirdBodies, std::span<const std::string>(names.data(), names.size()), nfil11, nfiout, c.a, c.b,
           c.e, c.aux, c.iarrh, c.stic, c.cov, c.slots, c.fall, c.stat, c.rev, c.sens, c.end, isurf);
    if (c.stat == 0) return -1;
    if (c.end == 1) return left;
    left += c.rev != 0 ? 2 : 1;
  }
}

void MechanismCompiler::report_duplicate(int r) {
  std::array<int, 12> key{};
  for (int p = 1; p <= 2 * nside; ++p) key[p - 1] = slot(p, r);
  const auto [at, inserted] = first_of.emplace(key, r);
  if (!inserted) recio::write(nfiout, "('0',7X,'WARNING:    REACTION ',I5,' IS EQUAL TO REACTION ',I5)", r, at->second);
}

void MechanismCompiler::list_reaction(std::span<const int, 12> card, int r) {
  mximan(std::span<const std::string>(names.data(), names.size()), card, nfiout, r, a[r - 1], b[r - 1], e[r - 1],
         std::span<const double, 3>(auxm.ptr(1, r), 3), iarrh[r - 1], std::span<const double, 8>(fallm.ptr(1, r), 8),
         isurf);
}

// The atoms of every element must be the same on both sides of a card.
bool MechanismCompiler::balanced(std::span<const int, 12> card, int r, bool reversible) {
  ElementBalance::Imbalance bad;
  if (!balance || !balance->find(card, nside, bad)) return true;
  recio::write(nfiout,
               "('1',5X,'ERROR: ELEMENT ',A2,' NOT BALANCED IN REACTION',I5,':',I4,' ATOMS IN THE EDUCTS,',I4,"
               "' IN THE PRODUCTS')",
               bad.sym, r, bad.educts, bad.products);
  // The species of the card, framed like a broken card.
  std::vector<std::string> fields;  // names and the separators after them
  for (int side = 0; side < 2; ++side) {
    bool first = true;
    for (int p = 1; p <= nside; ++p) {
      const int k = card[side * nside + p - 1];
      if (k < 1) continue;
      if (!fields.empty()) fields.emplace_back(1, !first ? '+' : reversible ? '=' : '>');
      fields.push_back(padded(names[k - 1], 8));
      first = false;
    }
  }
  fields.emplace_back(1, ' ');
  recio::write(nfiout,
               fields.size() <= 10 ? "(1X,79('='),/,1X,5(A8,A1))" : "(1X,79('='),/,1X,5(A8,A1),/,1X,5(A8,A1))",
               fields);
  recio::write(nfiout, "(79('='))");
  istat = 0;
  return false;
}

// Forward-reverse pairing: a reaction whose sides are the exchanged sides of the one before it is
// its reverse (irever 2 and 1 before the shift to 1, 2, 3); a sensitivity reaction is negative.
void MechanismCompiler::pair_forward_reverse() {
  if (nr >= 1) irever[0] = 0;
  for (int k = 2; k <= nr; ++k) {
    irever[k - 1] = 0;
    bool pair = true;
    for (int p = 1; p <= nside && pair; ++p) {
      pair = slot(p, k) == slot(nside + p, k - 1) && slot(nside + p, k) == slot(p, k - 1);
    }
    if (pair) {
      irever[k - 1] = 2;
      irever[k - 2] = 1;
    }
  }
  for (int k = 1; k <= nr; ++k) {
    irever[k - 1] += 1;
    if (isens[k - 1] != 0) irever[k - 1] = -irever[k - 1];
  }
  list_pairs();
}

// The pairs of forward and reverse reactions, five pairs to a line, every line indented alike.
void MechanismCompiler::list_pairs() {
  std::vector<int> firsts;
  for (int k = 1; k <= nr; ++k) {
    if (irever[k - 1] == 2 || irever[k - 1] == -2) firsts.push_back(k);
  }
  if (firsts.empty()) return;
  recio::write(nfiout, "(' ','   Pairs of forward and reverse reactions:  ')");
  for (std::size_t i = 0; i < firsts.size(); i += 5) {
    recio::OutList out;
    for (std::size_t j = i; j < std::min(i + 5, firsts.size()); ++j) {
      out.add("(").add(firsts[j]).add(",").add(firsts[j] + 1).add(")");
    }
    recio::write_items(nfiout, "('      ',5(A1,I4,A1,I4,A1,3X))", out);
  }
}

// Third bodies written: up to the highest one used, at least two.
void MechanismCompiler::count_third_bodies() {
  int highest = 0;
  for (int r = 1; r <= nr; ++r) {
    for (int p = 1; p <= 2 * nside; ++p) {
      const int m = slot(p, r) - ns;
      if (m >= 1 && m <= kNumThirdBodies) highest = std::max(highest, m);
    }
  }
  ntb = std::max(highest, 2);
}

// Educt (negative) and product coefficients of every reaction.
void MechanismCompiler::stoichiometry() {
  for (int j = 1; j <= ns + ntb; ++j) {
    for (int r = 1; r <= nr; ++r) edu(r, j) = pro(r, j) = 0;
  }
  for (int r = 1; r <= nr; ++r) {
    for (int p = 1; p <= nside; ++p) {
      if (slot(p, r) > 0) edu(r, slot(p, r)) -= 1;
      if (slot(nside + p, r) > 0) pro(r, slot(nside + p, r)) += 1;
    }
  }
}

// Species in no reaction, listed; an inert species before an active one is warned about.
void MechanismCompiler::find_inert_species() {
  std::vector<std::string> inert_names;
  for (int s = 1; s <= ns; ++s) {
    bool none = true;
    for (int r = 1; r <= nr && none; ++r) none = edu(r, s) == 0 && pro(r, s) == 0;
    inert[s - 1] = none ? 1 : 0;
    if (none) inert_names.push_back(padded(names[s - 1], 8));
  }
  ninert = static_cast<int>(inert_names.size());
  if (ninert == 0) {
    recio::write(nfiout, "(' ',7X,'NO INERT SPECIES')");
    return;
  }
  recio::write(nfiout, "(' ',7X,'INERT SPECIES : ',5(A8,1X))", inert_names);
  for (int s = 1; s <= ns - ninert; ++s) {
    if (inert[s - 1] != 0) {
      recio::write(nfiout, "(' ',1X,'WARNING: INERT SPECIES ',A8,' NOT AT END OF LIST')", padded(names[s - 1], 8));
    }
  }
}

// A third body must stand on both sides of a reaction; false (status 0) when one does not.
bool MechanismCompiler::third_bodies_balanced() {
  for (int r = 1; r <= nr; ++r) {
    for (int m = 1; m <= ntb; ++m) {
      if (edu(r, ns + m) + pro(r, ns + m) != 0) {
        recio::write(nfiout, "('1',5X,'THIRD BODIES NOT BALANCED IN REACTION',I4)", r);
        istat = 0;
        return false;
      }
    }
  }
  return true;
}

// Units of A: m, mol and s (surface reactions with sticking coefficients keep theirs).
void MechanismCompiler::convert_units() {
  for (int r = 1; r <= nr; ++r) {
    if (isurf == 0) {
      int n = 0;
      for (int j = 1; j <= ns + ntb; ++j) n -= edu(r, j);
      a[r - 1] *= static_cast<double>(powi_single(1.0e-6f, n - 1));
    } else if (istic[r - 1] == 0) {
      int nsur = 0, ngas = 0;
      for (int p = 1; p <= nside; ++p) {
        const int k = slot(p, r);
        if (k >= ns - nsurf + 1 && k <= ns) ++nsur;
        if (k >= 1 && k <= ns - nsurf) ++ngas;
      }
      a[r - 1] *= static_cast<double>(powi_single(1.0e-4f, nsur - 1)) *
                  static_cast<double>(powi_single(1.0e-6f, ngas));
    }
  }
}

// The reaction records of the run file.
void MechanismCompiler::write_reaction_records() {
  recio::write(nfisto, "(I5,' ELEMENTARY REACTIONS')", nr);
  recio::write(nfisto, "(I5,' THIRD BODIES ')", ntb);
  for (int r = 1; r <= nr; ++r) {
    std::span<const double> ax(auxm.ptr(1, r), 3);
    if (isurf == 0) {
      recio::write(nfisto, "(6(1X,I5),3X,3(1PE11.4,1X),/,1X,I5,33X,3(1PE11.3,1X))",
                   std::span<const int>(slot.ptr(1, r), 6), a[r - 1], b[r - 1], e[r - 1], iarrh[r - 1], ax);
      recio::write(nfisto, "(25X,3(1PE11.4,1X),/,25X,3(1PE9.2,1X),1X,1PE9.2,1X,1PE9.2)",
                   std::span<const double>(fallm.ptr(1, r), 8));
    } else {
      recio::write(nfisto, "(12(1X,I5),/,36X,3X,3(1PE11.4,1X),/,3(1X,I5),18X,3X,3(1PE11.4,1X))",
                   std::span<const int>(slot.ptr(1, r), 12), a[r - 1], b[r - 1], e[r - 1], iarrh[r - 1],
                   istic[r - 1], icov[r - 1], ax);
    }
  }
}

// Pointer triples (species, reaction, net coefficient) and their records, the pairing words and
// the inert count; false (status 0) when the pointer list has no room.
bool MechanismCompiler::write_pointer_list() {
  long count = 0;
  for (int s = 1; s <= ns; ++s) {
    for (int r = 1; r <= nr; ++r) {
      if (edu(r, s) + pro(r, s) != 0) ++count;
    }
  }
  if (count > nrimax) {
    recio::write(nfiout, "(' ',' NRINS( = ',I4,') >  NRIMAX     ',/,'     ----->  CHECK DIMENSION OF NRVEC  ')",
                 count, nrimax);
    istat = 0;
    return false;
  }
  Mat1<int> vec(nrvec.data(), 3);
  int nrins = 0;
  for (int s = 1; s <= ns; ++s) {
    for (int r = 1; r <= nr; ++r) {
      const int net = edu(r, s) + pro(r, s);
      if (net == 0) continue;
      ++nrins;
      vec(1, nrins) = s;
      vec(2, nrins) = r;
      vec(3, nrins) = net;
    }
  }
  recio::write(nfisto, "(I5,' REACTION POINTERS   ')", nrins);
  recio::write(nfisto, "(4(2X,3I5))", std::span<const int>(nrvec.data(), 3 * static_cast<std::size_t>(nrins)));
  recio::write(nfisto, "(' IREVER',5X,30I2)", std::span<const int>(irever.data(), static_cast<std::size_t>(nr)));
  recio::write(nfisto, "(I5,' INERT SPECIES :   ',5(A8,1X))", ninert);
  return true;
}

}  // namespace

void istdec(std::span<const int, 12> kin, std::span<int, 12> kout, int isurf) {
  std::copy(kin.begin(), kin.end(), kout.begin());
  const int n = isurf == 1 ? 6 : 3;
  std::sort(kout.begin(), kout.begin() + n, std::greater<int>());
  std::sort(kout.begin() + n, kout.begin() + 2 * n, std::greater<int>());
}

void genmec(int isurf, int nrmax, int ns, int nsurf, std::span<std::string> names, int nfil11, int nfiout,
            int nfisto, std::span<double> a, std::span<double> b, std::span<double> e, std::span<double> aux,
            std::span<int> iarrh, std::span<int> istic, std::span<int> icov, std::span<double> fall,
            const double* hcpl, const double* hcph, const double* tr, int& ntb, std::span<int> inert,
            int& ninert, std::span<int> irever, std::span<int> isens, std::span<int> kslot, std::span<int> nedu,
            std::span<int> npro, int& nr, int nrimax, std::span<int> nrvec, int& istat, int revsim,
            int& ifalrev, const ElementMatrix* gasel, const ElementMatrix* surfel) {
  MechanismCompiler call(isurf, nrmax, ns, nsurf, names, nfil11, nfiout, nfisto, a, b, e, aux, iarrh, istic, icov, fall,
                         hcpl, hcph, tr, ntb, inert, ninert, irever, isens, kslot, nedu, npro, nr, nrimax, nrvec,
                         istat, revsim, ifalrev, gasel, surfel);
  call.run();
}

}  // namespace pub

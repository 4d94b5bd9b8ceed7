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
#include "prepdata/mech_listing.hpp"
#include "prepdata/reaction_card.hpp"
#include "prepdata/reverse_fit.hpp"
#include "prepdata/fixed_text.hpp"
#include "recio/recio.hpp"

namespace pub {

namespace {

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

  Mat1<double> auxm(aux.data(), 3), fallm(fall.data(), 8);
  Mat1<int> slot(kslot.data(), 12), edu(nedu.data(), nrmax), pro(npro.data(), nrmax);
  auto row = [&](int r) { return std::span<int, 12>(slot.ptr(1, r), 12); };
  const int nside = isurf == 1 ? 6 : 3;
  const std::span<const std::string> cnames(names.data(), names.size());

  const int ngas = isurf == 1 ? ns - nsurf : ns;
  std::optional<ElementBalance> balance;
  if (gasel != nullptr && (ngas == ns || surfel != nullptr)) balance.emplace(ns, ngas, *gasel, surfel);

  // 1. Start.
  std::fill(fall.begin(), fall.begin() + 8 * cap, 0.0);
  const std::string_view key = isurf == 1 ? "SURF" : "MECH";
  istat = 1;
  ntb = kNumThirdBodies;
  nr = 0;
  ninert = 0;
  for (int m = 1; m <= kNumThirdBodies; ++m) names[ns + m - 1] = padded(mcolli[m - 1], 8);

  // 2. Block search.
  std::string line;
  for (;;) {
    if (recio::read_record(nfil11, line) != recio::kOk) {
      recio::write(nfiout, "('1',5X,' no mechanism available (string \"MECH\" not found)')");
      istat = 0;
      return;
    }
    line = padded(line, 80);
    if (equsym(4, line, key)) break;
    recio::write(nfiout, "(' ',A72)", line.substr(0, 72));
  }
  // 3. Heading.
  recio::write(nfiout,
               "(' ',7X,A40,9('.'),3X,'A',5X,'T-Exp.',2X,'E',/,' ',55X,'(cm,mol,s)',5X,'(kJ/mol)')",
               line.substr(0, 40));

  auto too_many = [&](int r) {
    recio::write(nfiout, "('1',5X,'ERROR: REACTION',I5,' EXCEEDS THE CAPACITY OF',I5,' REACTIONS')", r, nrmax);
    istat = 0;
  };
  // A reaction equal to an earlier one is reported once, against the first of them.
  std::map<std::array<int, 12>, int> first_of;
  auto duplicates = [&](int r) {
    std::array<int, 12> key{};
    for (int p = 1; p <= 2 * nside; ++p) key[p - 1] = slot(p, r);
    const auto [at, inserted] = first_of.emplace(key, r);
    if (!inserted)
      recio::write(nfiout, "('0',7X,'WARNING:    REACTION ',I5,' IS EQUAL TO REACTION ',I5)", r, at->second);
  };
  auto list = [&](std::span<const int, 12> card, int r) {
    mximan(cnames, card, nfiout, r, a[r - 1], b[r - 1], e[r - 1], std::span<const double, 3>(auxm.ptr(1, r), 3),
           iarrh[r - 1], std::span<const double, 8>(fallm.ptr(1, r), 8), isurf);
  };
  // The atoms of every element must be the same on both sides of a card.
  auto balanced = [&](std::span<const int, 12> card, int r, bool reversible) {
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
  };

  // 4. Reaction loop.
  ReverseFitWorst worst_fit;
  for (;;) {
    double ca = 0.0, cb = 0.0, ce = 0.0;
    std::array<double, 3> caux{};
    std::array<double, 8> cfall{};
    std::array<int, 12> card{};
    int ciarrh = 0, cstic = 0, ccov = 0, cstat = 1, crev = 0, csens = 0, cend = 0;
    inimin(ns, kNumThirdBodies, cnames, nfil11, nfiout, ca, cb, ce, caux, ciarrh, cstic, ccov, card, cfall, cstat,
           crev, csens, cend, isurf);
    if (cstat == 0) {
      istat = 0;
      return;
    }
    if (cend == 1) break;
    if (nr + 1 > nrmax) return too_many(nr + 1);
    const int r = ++nr;
    a[r - 1] = ca;
    b[r - 1] = cb;
    e[r - 1] = ce;
    std::copy(caux.begin(), caux.end(), auxm.ptr(1, r));
    std::copy(cfall.begin(), cfall.end(), fallm.ptr(1, r));
    iarrh[r - 1] = ciarrh;
    istic[r - 1] = cstic;
    icov[r - 1] = ccov;
    list(card, r);
    if (!balanced(card, r, crev != 0)) return;
    isens[r - 1] = csens;
    istdec(card, row(r), isurf);
    duplicates(r);
    if (crev == 0) continue;

    // 5. Reverse reaction.
    if (nr + 1 > nrmax) return too_many(nr + 1);
    const int v = r + 1;
    std::fill(fallm.ptr(1, v), fallm.ptr(1, v) + 8, 0.0);
    auto zero_params = [&] {
      a[v - 1] = b[v - 1] = e[v - 1] = 0.0;
      std::fill(auxm.ptr(1, v), auxm.ptr(1, v) + 3, 0.0);
    };
    if (revsim != 0) {
      if (iarrh[r - 1] == 0) iarrh[r - 1] = 3;
      iarrh[v - 1] = -iarrh[r - 1];
      zero_params();
      icov[v - 1] = 0;
      if (iarrh[r - 1] == 2) ifalrev = 1;
    } else if (iarrh[r - 1] == 2) {
      iarrh[v - 1] = -2;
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
        return;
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
    list(card, v);
    duplicates(v);
  }

  // 6. End of block.
  recio::write(nfiout, "(' ',2X)");
  worst_fit.print(nfiout);

  // 7. Forward-reverse pairing.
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
  {
    std::vector<int> firsts;
    for (int k = 1; k <= nr; ++k) {
      if (irever[k - 1] == 2 || irever[k - 1] == -2) firsts.push_back(k);
    }
    if (!firsts.empty()) {
      recio::write(nfiout, "(' ','   Pairs of forward and reverse reactions:  ')");
      // Five pairs to a line, every line indented alike.
      for (std::size_t i = 0; i < firsts.size(); i += 5) {
        recio::OutList out;
        for (std::size_t j = i; j < std::min(i + 5, firsts.size()); ++j) {
          out.add("(").add(firsts[j]).add(",").add(firsts[j] + 1).add(")");
        }
        recio::write_items(nfiout, "('      ',5(A1,I4,A1,I4,A1,3X))", out);
      }
    }
  }

  // 8. Third bodies used.
  int highest = 0;
  for (int r = 1; r <= nr; ++r) {
    for (int p = 1; p <= 2 * nside; ++p) {
      const int m = slot(p, r) - ns;
      if (m >= 1 && m <= kNumThirdBodies) highest = std::max(highest, m);
    }
  }
  ntb = std::max(highest, 2);

  // 9. Stoichiometry.
  for (int j = 1; j <= ns + ntb; ++j) {
    for (int r = 1; r <= nr; ++r) edu(r, j) = pro(r, j) = 0;
  }
  for (int r = 1; r <= nr; ++r) {
    for (int p = 1; p <= nside; ++p) {
      if (slot(p, r) > 0) edu(r, slot(p, r)) -= 1;
      if (slot(nside + p, r) > 0) pro(r, slot(nside + p, r)) += 1;
    }
  }

  // 10. Inert species.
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
  } else {
    recio::write(nfiout, "(' ',7X,'INERT SPECIES : ',5(A8,1X))", inert_names);
    for (int s = 1; s <= ns - ninert; ++s) {
      if (inert[s - 1] != 0) {
        recio::write(nfiout, "(' ',1X,'WARNING: INERT SPECIES ',A8,' NOT AT END OF LIST')", padded(names[s - 1], 8));
      }
    }
  }

  // 11. Third-body balance.
  for (int r = 1; r <= nr; ++r) {
    for (int m = 1; m <= ntb; ++m) {
      if (edu(r, ns + m) + pro(r, ns + m) != 0) {
        recio::write(nfiout, "('1',5X,'THIRD BODIES NOT BALANCED IN REACTION',I4)", r);
        istat = 0;
        return;
      }
    }
  }

  // 12. Units of A: m, mol and s.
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

  // 13. Records.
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

  // Pointer list.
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
    return;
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
}

}  // namespace pub

// reverse_rates: how well the preprocessor's fitted reverse rates follow k_f/K_c.
//
// Run in a folder that holds INP, MEC and THERMO (as for tavinp): compiles the gas-phase
// mechanism of the species of INP as tavinp does without the option RevSim, and prints, as
// Markdown, the fitted reverse reactions whose rate departs most from k_f/K_c, between the two
// fit temperatures and over 300 to 3000 K, scanned in steps of 1 K. Writes no file.
//   reverse_rates [-n ROWS]   rows per table (default 12)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "linalg/vecutil.hpp"
#include "physchem/reaction_type.hpp"
#include "prepdata/mechanism.hpp"
#include "prepdata/options.hpp"
#include "prepdata/reverse_fit.hpp"
#include "prepdata/species.hpp"
#include "prepdata/thermo.hpp"
#include "recio/recio.hpp"
#include "tavinp.hpp"

namespace {

namespace rt = pub::reaction_type;

using namespace tavinp;

constexpr int kListing = 20;     // scratch unit: the preprocessor's listing, not shown
constexpr int kScratchRun = 21;  // scratch unit: the records the steps write
constexpr double kStep = 1.0;    // scan step (K)
constexpr double kWideLow = 300.0, kWideHigh = 3000.0;

struct Fit {
  int reverse = 0;        // reaction number of the fitted reverse
  std::string equation;   // the forward card, "=" between the sides
  bool third_body = false;
  double ta = 0.0, tb = 0.0;
  pub::ReverseFitError fit_range, wide;
};

// Reactions of the block as compiled, and its heading.
struct Compiled {
  bool ok = false;
  int nr = 0, ntb = 0;
  std::vector<double> a, b, e;
  std::vector<int> iarrh, kslot, nedu;
};

Compiled compile(Storage& s, std::vector<std::string>& names, int revsim) {
  MechanismTables& m = s.mech;
  recio::rewind(nfil11);
  int st = 1;
  pub::genmec(0, nrmax, s.ng, s.ng, names, nfil11, kListing, kScratchRun, m.a, m.b, m.e, m.aux, m.iarrh, m.istic,
              m.icov, m.fall, s.hcpl.data(), s.hcph.data(), s.tr.data(), m.ntb, m.inert, m.ninert, m.irever, m.isens,
              m.kslot, m.nedu, m.npro, m.nreac, nrimax, m.nrvec, st, revsim, s.ifalrev);
  return {st == 1, m.nreac, m.ntb, m.a, m.b, m.e, m.iarrh, m.kslot, m.nedu};
}

// Educts of reaction r, third bodies included (ns species).
int educts(const Compiled& c, int ns, int r) {
  int n = 0;
  for (int j = 0; j < ns + c.ntb; ++j) n -= c.nedu[static_cast<std::size_t>(r - 1 + nrmax * j)];
  return n;
}

std::string trimmed(const std::string& name) {
  const auto last = name.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : name.substr(0, last + 1);
}

void out(const std::string& line) { recio::write(units::kListing, "(A)", line); }

std::string fixed(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

std::string percent(double rel) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%+.2f %%", 100.0 * rel);
  return buf;
}

void table(std::vector<Fit> fits, bool by_wide, std::size_t rows) {
  auto key = [by_wide](const Fit& f) { return std::fabs(by_wide ? f.wide.rel : f.fit_range.rel); };
  std::stable_sort(fits.begin(), fits.end(), [&](const Fit& x, const Fit& y) { return key(x) > key(y); });
  out("| reverse | of the reaction | fit at (K) | error between them | at (K) | error 300-3000 K | at (K) |");
  out("|---:|---|---|---:|---:|---:|---:|");
  for (std::size_t i = 0; i < std::min(rows, fits.size()); ++i) {
    const Fit& f = fits[i];
    out("| " + std::to_string(f.reverse) + " | " + f.equation + " | " + fixed(f.ta, 0) + ", " + fixed(f.tb, 0) +
        " | " + percent(f.fit_range.rel) + " | " + fixed(f.fit_range.t, 0) + " | " + percent(f.wide.rel) + " | " +
        fixed(f.wide.t, 0) + " |");
  }
}

recio::ExitStatus run(std::size_t rows) {
  Storage s;
  recio::open(kListing, "", recio::OpenStatus::Scratch);
  recio::open(kScratchRun, "", recio::OpenStatus::Scratch);
  if (recio::open(nficon, "INP", recio::OpenStatus::Old) != recio::kOk ||
      recio::open(nfimec, "MEC", recio::OpenStatus::Old) != recio::kOk ||
      recio::open(nfithe, "THERMO", recio::OpenStatus::Old) != recio::kOk) {
    recio::write(units::kStderr, "(A)", "reverse_rates: INP, MEC and THERMO must stand in the current folder");
    return recio::kExitUnreadable;
  }
  recio::open(nfil10, "", recio::OpenStatus::Scratch);
  recio::open(nfil11, "", recio::OpenStatus::Scratch);
  int st = 1, lst = 0;
  remcom(kListing, nficon, nfil10, st);
  if (st == 1) remcom(kListing, nfimec, nfil11, st);
  if (st == 1) pub::genopt(numopt, nfil10, kListing, kScratchRun, pub::ntopt(), s.iopt.data(), st);
  if (st == 1) pub::gensym("Gas Phas", nfil10, kListing, s.ng, nsmax, s.nsymb.data(), s.ispflg.data(), lst);
  if (st == 1 && lst == 0)
    pub::genthe(s.ng, nfithe, kListing, s.nsymb.data(), false, s.found.data(), s.hcpl.data(), s.hcph.data(),
                s.tr.data(), s.elsym.data(), s.elcnt.data(), st);
  if (st != 1 || lst != 0) {
    recio::write(units::kStderr, "(A)", "reverse_rates: INP, MEC or THERMO cannot be read (tavinp names the fault)");
    return recio::kExitRefused;
  }
  std::vector<std::string> names(s.nsymb.begin(), s.nsymb.begin() + s.ng);
  names.resize(static_cast<std::size_t>(s.ng + ntbmax), std::string(8, ' '));
  // The reverses generated for the solver (rate type -3 with RevSim) are the ones fitted without it.
  const Compiled marked = compile(s, names, 1);
  const Compiled fitted = compile(s, names, 0);
  if (!marked.ok || !fitted.ok) {
    recio::write(units::kStderr, "(A)", "reverse_rates: the mechanism does not compile (tavinp names the fault)");
    return recio::kExitRefused;
  }

  std::vector<Fit> fits;
  int falloff = 0, copied = 0;
  for (int v = 2; v <= fitted.nr; ++v) {
    const auto iv = static_cast<std::size_t>(v - 1);
    if (marked.iarrh[iv] == -rt::kFallOff) ++falloff;
    if (marked.iarrh[iv] == -rt::kRelaxation) ++copied;
    if (marked.iarrh[iv] != -rt::kArrheniusEq) continue;
    const int r = v - 1;
    const auto ir = static_cast<std::size_t>(r - 1);
    std::span<const int, 12> slots(fitted.kslot.data() + 12 * ir, 12);
    Fit f;
    f.reverse = v;
    // Each side in the order of the species list, third bodies last.
    for (int side = 0; side < 2; ++side) {
      if (side == 1) f.equation += "=";
      bool first = true;
      for (int p = 3 * side + 2; p >= 3 * side; --p) {
        const int k = slots[static_cast<std::size_t>(p)];
        if (k < 1) continue;
        f.third_body = f.third_body || k > s.ng;
        if (!first) f.equation += '+';
        f.equation += trimmed(names[static_cast<std::size_t>(k - 1)]);
        first = false;
      }
    }
    // A back in cm, mol and s: the compiler converted it by (1e-6)^(educts - 1).
    const double af = fitted.a[ir] * std::pow(1.0e6, educts(fitted, s.ng, r) - 1);
    const double ar = fitted.a[iv] * std::pow(1.0e6, educts(fitted, s.ng, v) - 1);
    pub::reverse_fit_range(s.ng, slots, s.tr.data(), 0, f.ta, f.tb);
    auto error = [&](double t1, double t2) {
      return pub::reverse_fit_error(s.ng, af, fitted.b[ir], fitted.e[ir], ar, fitted.b[iv], fitted.e[iv], slots,
                                    s.hcpl.data(), s.hcph.data(), s.tr.data(), 0, t1, t2, kStep);
    };
    f.fit_range = error(f.ta, f.tb);
    f.wide = error(kWideLow, kWideHigh);
    fits.push_back(f);
  }

  std::string heading;
  recio::rewind(nfil11);
  for (std::string line; recio::read_record(nfil11, line) == recio::kOk;) {
    if (pub::equsym(4, line, "MECH")) {
      heading = trimmed(line);
      break;
    }
  }
  auto count_above = [&](double limit, bool wide) {
    return std::count_if(fits.begin(), fits.end(),
                         [&](const Fit& f) { return std::fabs(wide ? f.wide.rel : f.fit_range.rel) > limit; });
  };
  out("### " + heading);
  out("");
  out(std::to_string(fitted.nr) + " reactions. Reverse rates fitted: " + std::to_string(fits.size()) +
      " (with a third body: " +
      std::to_string(std::count_if(fits.begin(), fits.end(), [](const Fit& f) { return f.third_body; })) +
      "); of fall-off reactions, left to the solver: " + std::to_string(falloff) + "; copied: " +
      std::to_string(copied) + ".");
  out("");
  out("| relative error of the fitted reverse rate | above 1 % | above 5 % | above 20 % |");
  out("|---|---:|---:|---:|");
  for (bool wide : {false, true}) {
    out(std::string(wide ? "| 300-3000 K" : "| between the fit temperatures") + " | " +
        std::to_string(count_above(0.01, wide)) + " | " + std::to_string(count_above(0.05, wide)) + " | " +
        std::to_string(count_above(0.20, wide)) + " |");
  }
  out("");
  out("Largest errors between the fit temperatures:");
  out("");
  table(fits, false, rows);
  out("");
  out("Largest errors over 300-3000 K:");
  out("");
  table(fits, true, rows);
  return recio::kExitNormal;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t rows = 12;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-n" && i + 1 < argc) {
      rows = static_cast<std::size_t>(std::max(1, std::atoi(argv[++i])));
    } else {
      recio::write(units::kStderr, "(A)", "usage: reverse_rates [-n ROWS]   (in a folder with INP, MEC and THERMO)");
      recio::stop(recio::kExitRefused);
    }
  }
  recio::stop(run(rows));
}

// Tecplot files of the solver: profiles (unit 89), one-point history (80), surface state (86),
// sensitivities (40 onwards), droplet history (77) and the maxima heading (35).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_layout.hpp"
#include "blocks/blocks_output.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "output/tqrout.hpp"
#include "output/tqrout_table.hpp"
#include "output/tqrout_text.hpp"

namespace tavrun {

namespace {

using B = Binfo;
using outtext::name8;
using outtext::rjust;

constexpr int kProfiles = units::kTecplotProfiles;  // nfiplo
constexpr int kHistory = units::kTecplotHistory;
constexpr int kSurface = units::kTecplotSurface;  // nfisur
constexpr int kSens = units::kTecplotSens;        // nsenfi
constexpr int kDroplet = units::kDropletHistory;
constexpr int kMaxima = units::kTecplotMaxima;
constexpr double kFourPi = 12.5663708;
constexpr double kTiny = 9.9999e-99;  // smallest magnitude of a specific mole fraction

constexpr const char* kZone = "('ZONE I=',I4,', J=',I4,', F=POINT')";
constexpr const char* kRecord = "(1(3X,7(1PE10.3,1X)))";

std::string species_name(int i) { return name8(pub::bnsymb(i)); }

// "VARIABLES =" and the names, seven to a line, each in quotes and right-justified in 8 columns.
void variables(int unit, const std::vector<std::string>& names) {
  recio::write(unit, "('VARIABLES =')");
  std::vector<std::string> texts;
  texts.reserve(names.size());
  for (const std::string& n : names) texts.push_back(rjust(n, 8));
  recio::write(unit, "(7('\"',A8,'\"',:,','))", texts);
}

void title(int unit, const char* text) { recio::write(unit, "('TITLE= \"',A,'\"')", text); }

// An output step K (0 taken as 1) is due at every K-th output since the first call.
bool due(int k, int n) {
  const int step = k == 0 ? 1 : std::abs(k);
  return n % step == 0;
}

// Gas species values assigned to the droplet species of droplet point v (0 where none is).
void assigned(int nspec, const double* v, std::vector<double>& wd) {
  for (int i = 1; i <= nspec; ++i) {
    const int s = parin.species(i);
    wd[static_cast<std::size_t>(i - 1)] = s != 0 ? v[locsp(Locsp::kSpecies) + s - 2] : 0.0;
  }
}

}  // namespace

void tqroup(int npde, int nspec, int ngrid, double t, int& nfiplo, const double* yg, const double* ysi,
            const double* yso, int ngridp, std::span<const double> sens, int ldp, const double* y, int first,
            int last) {
  nfiplo = kProfiles;
  btest(Btest::kEcho) = 0;
  const auto& info = binfo;
  const int npdeg = locs(Locs::kNpdeg);
  const int nelem = bnele;
  const int kth = locs(Locs::kT);
  const bool droplet = info(B::kFlow) == pub::flow::kDroplet;
  const int nspecp = droplet ? ldp - locsp(Locsp::kNpdegp) : 0;
  const int nfiles = info(B::kVSens);
  const int npar = std::clamp(bsens(Bsens::kChosen), 0, bsens.size() + 1 - Bsens::kReaction);

  // The surface record describes the boundary that carries the surface species.
  int nsurf = 0, wall = 1;
  const double* ysurf = ysi;
  if (info(B::kWOuter) == 3) {
    nsurf = bnreacs(Bnreacs::kNso);
    wall = ngrid;
    ysurf = yso;
  } else if (info(B::kWInner) == 3) {
    nsurf = bnreacs(Bnreacs::kNsi);
  }

  std::vector<std::string> elements;
  for (int e = 1; e <= nelem; ++e)
    elements.push_back(recio::fmt("(A3,A5)", "WE_", name8(pub::bnsymb(pub::Bnsymb::kElements - 1 + e))));

  if (first != 0) {
    output_state().outputs = 0;
    if ((info(B::kWInner) == 3 || info(B::kWOuter) == 3) && info(B::kTecplot) > 0) {
      std::vector<std::string> names = {" TIME", " TEMP  ", " TW  "};
      for (int j = 1; j <= nsurf; ++j) names.push_back(name8(pub::bnsymb(pub::Bnsymb::kSurface - 1 + j)));
      if (info(B::kTInner) != 1)
        for (const char* q : {" QWAL ", " QCON ", " QDIF ", " QCHE ", " QRAD ", " QCHW ", " QPOW ", " QT "})
          names.emplace_back(q);
      variables(kSurface, names);
      recio::write(kSurface, kZone, 1, 1);
    }
    for (int j = 0; j < nfiles; ++j)
      recio::write(kSens + j, "(A5,19(1X,I3))", " TIME",
                   std::span<const int>(bsens.at(Bsens::kReaction), static_cast<std::size_t>(npar)));
    if (droplet) {
      recio::rewind(kDroplet);
      std::vector<std::string> names;
      recio::OutList l;
      for (int s = 1; s <= nspecp; ++s) names.push_back(name8(pub::bnsymb(pub::Bnsymb::kDroplet - 1 + s)));
      for (const std::string& n : names) l.add("  ").add(n);
      for (const std::string& n : names) l.add("E_").add(n);
      l.add("  ").add(" Q_DROP ").add("  ").add("   Q_GAS    ");
      recio::write_items(kDroplet,
                         "(1X,'    TIME    ',1X,'   R_DROP   ',1X,'   M_DROP   ',1X,'   M_FLOW   ',1X,"
                         "'T_DROP(r=0) ',1X,'T_DROP(r_D) ',1X,'  RHO_DROP  ',1X,'   P_DROP   ',1X,40(A2,A8,2X),1X)",
                         l);
    }
    recio::rewind(kProfiles);
    if (info(B::kTecplot) == 2) title(kProfiles, "Output from TAVLEN - mass fractions");
    if (info(B::kTecplot) == 4) title(kProfiles, "Output from TAVLEN - mole fractions");
    if (info(B::kTecplot) == 5) title(kProfiles, "Output from TAVLEN - specific mole fraction");
    {
      std::vector<std::string> names = {"Time (s)"};
      for (int i = 1; i <= npdeg; ++i) names.push_back(name8(bpsym(i)));
      for (int i = 1; i <= nspec; ++i) names.push_back(species_name(i));
      names.insert(names.end(), elements.begin(), elements.end());
      names.emplace_back("  RHO   ");
      variables(kProfiles, names);
    }
    {
      recio::rewind(kMaxima);
      title(kMaxima, "Output of TAVLEN - max values of chosen species");
      recio::write(kMaxima, "('VARIABLES =','\"TIME (S)\"')");
      std::vector<std::string> chosen = {name8(bpsym(kth))};
      for (int i = 1; i <= nspec; ++i)
        if (bfsout.flag(i) != 0) chosen.push_back(species_name(i));
      const std::string r = name8(bpsym(locs(Locs::kR)));
      recio::OutList l;
      for (const std::string& c : chosen) l.add(r).add(c).add(c);
      recio::write_items(kMaxima, "(3('\"',A8,A8,'\",\"',A8,'\"',:,','))", l);
      recio::write(kMaxima, "('ZONE')");
    }
    {
      title(kHistory, "Output from TAVLEN - mass fractions");
      std::vector<std::string> names = {"TIME"};
      for (int i = 1; i <= npdeg; ++i) names.push_back(name8(bpsym(i)));
      for (int i = 1; i <= nspec; ++i) names.push_back(species_name(i));
      variables(kHistory, names);
      recio::write(kHistory, kZone, 1, 1);
    }
  }
  const int n = output_state().outputs++;

  if (due(info(B::kKalei), n)) {
    recio::OutList l;
    l.add(t).add(yg[static_cast<std::ptrdiff_t>(wall - 1) * npde + kth - 1]).add(initw(Initw::kTw));
    l.add(std::span<const double>(ysurf, static_cast<std::size_t>(std::max(nsurf, 0))));
    if (info(B::kTInner) != 1) l.add(std::span<const double>(outw1.at(Outw1::kQwal), Outw1::kQt));
    recio::write_items(kSurface, "(4(6(1PE12.5,1X)))", l);
  }

  if (nfiles != 0 && due(5 * info(B::kOutSen), n)) {
    const std::size_t neq = npar > 0 ? sens.size() / static_cast<std::size_t>(npar) : 0;
    for (int j = 0; j < nfiles; ++j) {
      recio::OutList l;
      l.add(t);
      if (static_cast<std::size_t>(j) < neq)
        for (int p = 0; p < npar; ++p) l.add(sens[static_cast<std::size_t>(j) + static_cast<std::size_t>(p) * neq]);
      recio::write_items(kSens + j, "(19(1PE10.3,1X))", l);
    }
  }

  const int mode = info(B::kTecplot);
  if ((due(info(B::kTecNO), n) || last != 0) && (mode == 2 || mode == 4 || mode == 5)) {
    const double* rxmol = pub::bxmol.rxmol.data();
    std::vector<double> wd(static_cast<std::size_t>(nspec)), zd(static_cast<std::size_t>(nelem));
    auto gas = [&](int k) { return yg + static_cast<std::ptrdiff_t>(k - 1) * npde; };
    // Droplet rows of the zone; mode 4 turns the assigned values into mole fractions.
    auto droplet_rows = [&]() {
      if (!droplet) return;
      for (int k = 1; k <= ngridp; ++k) {
        const double* v = y + static_cast<std::ptrdiff_t>(k - 1) * ldp;
        assigned(nspec, v, wd);
        outtab::element_fractions(nspec, nelem, wd.data(), zd.data());
        std::vector<double> vals = wd;
        if (mode == 4) {
          double s = 0.0;
          for (int i = 0; i < nspec; ++i) s += wd[static_cast<std::size_t>(i)] * rxmol[i];
          for (int i = 0; i < nspec; ++i)
            vals[static_cast<std::size_t>(i)] = wd[static_cast<std::size_t>(i)] * rxmol[i] / s;
        }
        recio::OutList l;
        l.add(t)
            .add(v[locsp(Locsp::kR) - 1])
            .add(v[locsp(Locsp::kP) - 1])
            .add(v[locsp(Locsp::kMdrop) - 1])
            .add(v[locsp(Locsp::kT) - 1]);
        l.add(vals).add(zd).add(v[locsp(Locsp::kRho) - 1]);
        recio::write_items(kProfiles, kRecord, l);
      }
    };
    if (mode == 2) {
      recio::OutList h;
      h.add(t).add(std::span<const double>(gas(std::min(2, ngrid)), static_cast<std::size_t>(npde)));
      recio::write_items(kHistory, kRecord, h);
      recio::write(kProfiles, kZone, ngridp + ngrid, 1);
      droplet_rows();
      for (int k = 1; k <= ngrid; ++k) {
        outtab::element_fractions(nspec, nelem, gas(k) + npdeg, zd.data());
        recio::OutList l;
        l.add(t).add(std::span<const double>(gas(k), static_cast<std::size_t>(npde))).add(zd).add(mesh.rho(k));
        recio::write_items(kProfiles, kRecord, l);
      }
    } else if (mode == 5) {
      recio::write(kProfiles, kZone, ngrid, 1);
      std::vector<double> phi(static_cast<std::size_t>(nspec));
      for (int k = 1; k <= ngrid; ++k) {
        const double* v = gas(k);
        for (int i = 0; i < nspec; ++i) {
          const double f = v[npdeg + i] * rxmol[i];
          phi[static_cast<std::size_t>(i)] = std::fabs(f) < kTiny ? kTiny : f;
        }
        recio::OutList l;
        l.add(t).add(std::span<const double>(v, static_cast<std::size_t>(npdeg))).add(phi);
        recio::write_items(kProfiles, kRecord, l);
        if (k == 1) recio::write_items(kHistory, kRecord, l);
      }
    } else {
      recio::write(kProfiles, kZone, ngridp + ngrid, 1);
      droplet_rows();
      std::vector<double> x(static_cast<std::size_t>(nspec));
      for (int k = 1; k <= ngrid; ++k) {
        const double* v = gas(k);
        double s = 0.0;
        for (int i = 0; i < nspec; ++i) s += v[npdeg + i] * rxmol[i];
        for (int i = 0; i < nspec; ++i) x[static_cast<std::size_t>(i)] = v[npdeg + i] * rxmol[i] / s;
        outtab::element_fractions(nspec, nelem, v + npdeg, zd.data());
        recio::OutList l;
        l.add(t).add(std::span<const double>(v, static_cast<std::size_t>(npdeg))).add(x);
        if (k == 1) recio::write_items(kHistory, kRecord, l);
        l.add(zd).add(mesh.rho(k));
        recio::write_items(kProfiles, kRecord, l);
      }
    }
    bnumo(Bnumo::kCount) += 1;
  }

  if (droplet && ngridp > 0) {
    const double* v1 = y;
    const double* vn = y + static_cast<std::ptrdiff_t>(ngridp - 1) * ldp;
    recio::OutList l;
    l.add(t)
        .add(vn[locsp(Locsp::kR) - 1])
        .add(kFourPi * vn[locsp(Locsp::kMdrop) - 1])
        .add(kFourPi * vn[locsp(Locsp::kRhovd) - 1]);
    l.add(v1[locsp(Locsp::kT) - 1])
        .add(vn[locsp(Locsp::kT) - 1])
        .add(vn[locsp(Locsp::kRho) - 1])
        .add(vn[locsp(Locsp::kP) - 1]);
    l.add(std::span<const double>(vn + locsp(Locsp::kSpecies) - 1, static_cast<std::size_t>(std::max(nspecp, 0))));
    l.add(std::span<const double>(&parin(Parin::e(1)), static_cast<std::size_t>(std::max(nspecp, 0))));
    l.add(parin(Parin::kQs)).add(parin(Parin::kQgas));
    recio::write_items(kDroplet, "(50(1PE12.5,1X))", l);
  }
}

}  // namespace tavrun

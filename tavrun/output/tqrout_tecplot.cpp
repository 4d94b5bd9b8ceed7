// Tecplot files of the solver: profiles (unit 89), one-point history (80), surface state (86),
// sensitivities (40 onwards), droplet history (77) and the maxima heading (35).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_layout.hpp"
#include "blocks/run_plan.hpp"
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
// 4 pi rounded to seven decimals, as the droplet history has always written it; kept instead of
// 4 pub::kPi so that the file shows the values it showed.
constexpr double kFourPi7 = 12.5663708;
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

// Titles of the profiles of each Tecplot mode; the history always has the first.
constexpr const char* kMassTitle = "Output from TAVLEN - mass fractions";
constexpr const char* kMoleTitle = "Output from TAVLEN - mole fractions";
constexpr const char* kSpecificMoleTitle = "Output from TAVLEN - specific mole fraction";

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

// One call of tqroup: the counts and the parts of the state it writes from, and its files.
class TecplotOutput {
 public:
  TecplotOutput(int npde, int nspec, int ngrid, double t, const double* yg, const double* ysi, const double* yso,
                int ngridp, std::span<const double> sens, int ldp, const double* y);

  // The headings of every file, at the first call.
  void headings();
  // The surface record of output n (when the option Kalei asks for it).
  void surface_record(int n);
  // The sensitivity records of output n, one file per sensitivity vector written.
  void sensitivity_records(int n);
  // The zone of profiles of output n in the form the Tecplot option names (also at the last call).
  void profile_zone(int n, bool last);
  // The droplet history record.
  void droplet_record();

 private:
  void surface_heading();
  void sensitivity_headings();
  void droplet_heading();
  void profile_heading();
  void maxima_heading();
  void history_heading();
  // Zones of the Tecplot modes: mass fractions, specific mole fractions and mole fractions.
  void mass_fraction_zone();
  void specific_mole_zone();
  void mole_fraction_zone();
  // Droplet rows of the zone; mode pub::tecplot::kMole turns the assigned values into mole fractions.
  void droplet_rows(int mode);
  const double* gas(int k) const { return yg_ + static_cast<std::ptrdiff_t>(k - 1) * npde_; }
  // The surface record lists the wall's heat fluxes (by the kind of the inner temperature).
  bool wall_fluxes() const { return (boundary_kind(info_, B::kTInner).shows & pub::kShowWallFluxes) != 0; }

  int npde_, nspec_, ngrid_;
  double t_;
  const double *yg_, *y_;
  int ngridp_, ldp_;
  std::span<const double> sens_;
  const Binfo& info_;
  const OutputPlan& out_;
  int npdeg_, nelem_, kth_;
  bool droplet_;
  int nspecp_, nfiles_, npar_;
  // The surface record describes the boundary that carries the surface species.
  int nsurf_ = 0, wall_ = 1;
  const double* ysurf_;
  // Mass (or mole) and element fractions of one point of a zone.
  std::vector<double> wd_, zd_;
};

TecplotOutput::TecplotOutput(int npde, int nspec, int ngrid, double t, const double* yg, const double* ysi,
                             const double* yso, int ngridp, std::span<const double> sens, int ldp, const double* y)
    : npde_(npde),
      nspec_(nspec),
      ngrid_(ngrid),
      t_(t),
      yg_(yg),
      y_(y),
      ngridp_(ngridp),
      ldp_(ldp),
      sens_(sens),
      info_(binfo),
      out_(run_plan().output),
      npdeg_(locs(Locs::kNpdeg)),
      nelem_(bnele),
      kth_(locs(Locs::kT)),
      droplet_(run_plan().flow.droplet()),
      nspecp_(droplet_ ? ldp - locsp(Locsp::kNpdegp) : 0),
      nfiles_(out_.sensitivity_files),
      npar_(std::clamp(bsens(Bsens::kChosen), 0, bsens.size() + 1 - Bsens::kReaction)),
      ysurf_(ysi),
      wd_(static_cast<std::size_t>(nspec)),
      zd_(static_cast<std::size_t>(bnele)) {
  if (boundary_kind(info_, B::kWOuter).unknowns) {
    nsurf_ = bnreacs(Bnreacs::kNso);
    wall_ = ngrid;
    ysurf_ = yso;
  } else if (boundary_kind(info_, B::kWInner).unknowns) {
    nsurf_ = bnreacs(Bnreacs::kNsi);
  }
}

void TecplotOutput::headings() {
  const bool surface = boundary_kind(info_, B::kWInner).unknowns || boundary_kind(info_, B::kWOuter).unknowns;
  if (surface && out_.surface_file()) surface_heading();
  sensitivity_headings();
  if (droplet_) droplet_heading();
  profile_heading();
  maxima_heading();
  history_heading();
}

void TecplotOutput::surface_heading() {
  std::vector<std::string> names = {" TIME", " TEMP  ", " TW  "};
  for (int j = 1; j <= nsurf_; ++j) names.push_back(name8(pub::bnsymb(pub::Bnsymb::kSurface - 1 + j)));
  if (wall_fluxes())
    for (const char* q : {" QWAL ", " QCON ", " QDIF ", " QCHE ", " QRAD ", " QCHW ", " QPOW ", " QT "})
      names.emplace_back(q);
  variables(kSurface, names);
  recio::write(kSurface, kZone, 1, 1);
}

void TecplotOutput::sensitivity_headings() {
  for (int j = 0; j < nfiles_; ++j)
    recio::write(kSens + j, "(A5,19(1X,I3))", " TIME",
                 std::span<const int>(bsens.at(Bsens::kReaction), static_cast<std::size_t>(npar_)));
}

void TecplotOutput::droplet_heading() {
  recio::rewind(kDroplet);
  std::vector<std::string> names;
  recio::OutList l;
  for (int s = 1; s <= nspecp_; ++s) names.push_back(name8(pub::bnsymb(pub::Bnsymb::kDroplet - 1 + s)));
  for (const std::string& n : names) l.add("  ").add(n);
  for (const std::string& n : names) l.add("E_").add(n);
  l.add("  ").add(" Q_DROP ").add("  ").add("   Q_GAS    ");
  recio::write_items(kDroplet,
                     "(1X,'    TIME    ',1X,'   R_DROP   ',1X,'   M_DROP   ',1X,'   M_FLOW   ',1X,"
                     "'T_DROP(r=0) ',1X,'T_DROP(r_D) ',1X,'  RHO_DROP  ',1X,'   P_DROP   ',1X,40(A2,A8,2X),1X)",
                     l);
}

void TecplotOutput::profile_heading() {
  recio::rewind(kProfiles);
  tecplot_profile_title(kProfiles, out_.tecplot);
  std::vector<std::string> names = {"Time (s)"};
  for (int i = 1; i <= npdeg_; ++i) names.push_back(name8(bpsym(i)));
  for (int i = 1; i <= nspec_; ++i) names.push_back(species_name(i));
  for (int e = 1; e <= nelem_; ++e)
    names.push_back(recio::fmt("(A3,A5)", "WE_", name8(pub::bnsymb(pub::Bnsymb::kElements - 1 + e))));
  names.emplace_back("  RHO   ");
  variables(kProfiles, names);
}

void TecplotOutput::maxima_heading() {
  recio::rewind(kMaxima);
  title(kMaxima, "Output of TAVLEN - max values of chosen species");
  recio::write(kMaxima, "('VARIABLES =','\"TIME (S)\"')");
  std::vector<std::string> chosen = {name8(bpsym(kth_))};
  for (int i = 1; i <= nspec_; ++i)
    if (bfsout.flag(i) != 0) chosen.push_back(species_name(i));
  const std::string r = name8(bpsym(locs(Locs::kR)));
  recio::OutList l;
  for (const std::string& c : chosen) l.add(r).add(c).add(c);
  recio::write_items(kMaxima, "(3('\"',A8,A8,'\",\"',A8,'\"',:,','))", l);
  recio::write(kMaxima, "('ZONE')");
}

void TecplotOutput::history_heading() {
  title(kHistory, kMassTitle);
  std::vector<std::string> names = {"TIME"};
  for (int i = 1; i <= npdeg_; ++i) names.push_back(name8(bpsym(i)));
  for (int i = 1; i <= nspec_; ++i) names.push_back(species_name(i));
  variables(kHistory, names);
  recio::write(kHistory, kZone, 1, 1);
}

void TecplotOutput::surface_record(int n) {
  if (!due(out_.surface_every, n)) return;
  recio::OutList l;
  l.add(t_).add(yg_[static_cast<std::ptrdiff_t>(wall_ - 1) * npde_ + kth_ - 1]).add(initw(Initw::kTw));
  l.add(std::span<const double>(ysurf_, static_cast<std::size_t>(std::max(nsurf_, 0))));
  if (wall_fluxes()) l.add(std::span<const double>(outw1.at(Outw1::kQwal), Outw1::kQt));
  thread_local recio::PreparedFormat record("(4(6(1PE12.5,1X)))");
  record.write(kSurface, l);
}

void TecplotOutput::sensitivity_records(int n) {
  if (nfiles_ == 0 || !due(5 * out_.sensitivity_every, n)) return;
  const std::size_t neq = npar_ > 0 ? sens_.size() / static_cast<std::size_t>(npar_) : 0;
  for (int j = 0; j < nfiles_; ++j) {
    recio::OutList l;
    l.add(t_);
    if (static_cast<std::size_t>(j) < neq)
      for (int p = 0; p < npar_; ++p) l.add(sens_[static_cast<std::size_t>(j) + static_cast<std::size_t>(p) * neq]);
    recio::write_items(kSens + j, "(19(1PE10.3,1X))", l);
  }
}

void TecplotOutput::profile_zone(int n, bool last) {
  if (!(due(out_.profile_every, n) || last)) return;
  switch (out_.tecplot) {
    case pub::tecplot::kMass: mass_fraction_zone(); break;
    case pub::tecplot::kMole: mole_fraction_zone(); break;
    case pub::tecplot::kSpecificMole: specific_mole_zone(); break;
    default: return;  // no profiles
  }
  bnumo(Bnumo::kCount) += 1;
}

void TecplotOutput::droplet_rows(int mode) {
  if (!droplet_) return;
  const double* rxmol = pub::bxmol.rxmol.data();
  for (int k = 1; k <= ngridp_; ++k) {
    const double* v = y_ + static_cast<std::ptrdiff_t>(k - 1) * ldp_;
    assigned(nspec_, v, wd_);
    outtab::element_fractions(nspec_, nelem_, wd_.data(), zd_.data());
    std::vector<double> vals = wd_;
    if (mode == pub::tecplot::kMole) {
      double s = 0.0;
      for (int i = 0; i < nspec_; ++i) s += wd_[static_cast<std::size_t>(i)] * rxmol[i];
      for (int i = 0; i < nspec_; ++i)
        vals[static_cast<std::size_t>(i)] = wd_[static_cast<std::size_t>(i)] * rxmol[i] / s;
    }
    recio::OutList l;
    l.add(t_)
        .add(v[locsp(Locsp::kR) - 1])
        .add(v[locsp(Locsp::kP) - 1])
        .add(v[locsp(Locsp::kMdrop) - 1])
        .add(v[locsp(Locsp::kT) - 1]);
    l.add(vals).add(zd_).add(v[locsp(Locsp::kRho) - 1]);
    recio::write_items(kProfiles, kRecord, l);
  }
}

// The state of every gas point as it stands (mass fractions); the history record of point 2.
void TecplotOutput::mass_fraction_zone() {
  recio::OutList h;
  h.add(t_).add(std::span<const double>(gas(std::min(2, ngrid_)), static_cast<std::size_t>(npde_)));
  recio::write_items(kHistory, kRecord, h);
  recio::write(kProfiles, kZone, ngridp_ + ngrid_, 1);
  droplet_rows(pub::tecplot::kMass);
  for (int k = 1; k <= ngrid_; ++k) {
    outtab::element_fractions(nspec_, nelem_, gas(k) + npdeg_, zd_.data());
    recio::OutList l;
    l.add(t_).add(std::span<const double>(gas(k), static_cast<std::size_t>(npde_))).add(zd_).add(mesh.rho(k));
    recio::write_items(kProfiles, kRecord, l);
  }
}

// The flow variables and the specific mole fractions w_i/M_i (kept away from 0) of every gas
// point; the history record of point 1.
void TecplotOutput::specific_mole_zone() {
  const double* rxmol = pub::bxmol.rxmol.data();
  recio::write(kProfiles, kZone, ngrid_, 1);
  std::vector<double> phi(static_cast<std::size_t>(nspec_));
  for (int k = 1; k <= ngrid_; ++k) {
    const double* v = gas(k);
    for (int i = 0; i < nspec_; ++i) {
      const double f = v[npdeg_ + i] * rxmol[i];
      phi[static_cast<std::size_t>(i)] = std::fabs(f) < kTiny ? kTiny : f;
    }
    recio::OutList l;
    l.add(t_).add(std::span<const double>(v, static_cast<std::size_t>(npdeg_))).add(phi);
    recio::write_items(kProfiles, kRecord, l);
    if (k == 1) recio::write_items(kHistory, kRecord, l);
  }
}

// The flow variables, mole fractions, element fractions and density of every point; the history
// record of gas point 1 without the last two.
void TecplotOutput::mole_fraction_zone() {
  const double* rxmol = pub::bxmol.rxmol.data();
  recio::write(kProfiles, kZone, ngridp_ + ngrid_, 1);
  droplet_rows(pub::tecplot::kMole);
  std::vector<double> x(static_cast<std::size_t>(nspec_));
  for (int k = 1; k <= ngrid_; ++k) {
    const double* v = gas(k);
    double s = 0.0;
    for (int i = 0; i < nspec_; ++i) s += v[npdeg_ + i] * rxmol[i];
    for (int i = 0; i < nspec_; ++i) x[static_cast<std::size_t>(i)] = v[npdeg_ + i] * rxmol[i] / s;
    outtab::element_fractions(nspec_, nelem_, v + npdeg_, zd_.data());
    recio::OutList l;
    l.add(t_).add(std::span<const double>(v, static_cast<std::size_t>(npdeg_))).add(x);
    if (k == 1) recio::write_items(kHistory, kRecord, l);
    l.add(zd_).add(mesh.rho(k));
    recio::write_items(kProfiles, kRecord, l);
  }
}

void TecplotOutput::droplet_record() {
  if (!droplet_ || ngridp_ <= 0) return;
  const double* v1 = y_;
  const double* vn = y_ + static_cast<std::ptrdiff_t>(ngridp_ - 1) * ldp_;
  recio::OutList l;
  l.add(t_)
      .add(vn[locsp(Locsp::kR) - 1])
      .add(kFourPi7 * vn[locsp(Locsp::kMdrop) - 1])
      .add(kFourPi7 * vn[locsp(Locsp::kRhovd) - 1]);
  l.add(v1[locsp(Locsp::kT) - 1])
      .add(vn[locsp(Locsp::kT) - 1])
      .add(vn[locsp(Locsp::kRho) - 1])
      .add(vn[locsp(Locsp::kP) - 1]);
  l.add(std::span<const double>(vn + locsp(Locsp::kSpecies) - 1, static_cast<std::size_t>(std::max(nspecp_, 0))));
  l.add(std::span<const double>(&parin(Parin::e(1)), static_cast<std::size_t>(std::max(nspecp_, 0))));
  l.add(parin(Parin::kQs)).add(parin(Parin::kQgas));
  recio::write_items(kDroplet, "(50(1PE12.5,1X))", l);
}

}  // namespace

void tecplot_profile_title(int unit, int mode) {
  switch (mode) {
    case pub::tecplot::kMass: title(unit, kMassTitle); break;
    case pub::tecplot::kMole: title(unit, kMoleTitle); break;
    case pub::tecplot::kSpecificMole: title(unit, kSpecificMoleTitle); break;
    default: break;
  }
}

void tqroup(int npde, int nspec, int ngrid, double t, int& nfiplo, const double* yg, const double* ysi,
            const double* yso, int ngridp, std::span<const double> sens, int ldp, const double* y, int first,
            int last) {
  nfiplo = kProfiles;
  btest(Btest::kEcho) = 0;
  TecplotOutput out(npde, nspec, ngrid, t, yg, ysi, yso, ngridp, sens, ldp, y);
  if (first != 0) {
    output_state().outputs = 0;
    out.headings();
  }
  const int n = output_state().outputs++;
  out.surface_record(n);
  out.sensitivity_records(n);
  out.profile_zone(n, last != 0);
  out.droplet_record();
}

}  // namespace tavrun

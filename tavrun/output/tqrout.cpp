// Output dispatcher and the banner of the listing.
#include "output/tqrout.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/run_plan.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "blocks/tqrend.hpp"
#include "output/tqrout_table.hpp"

namespace tavrun {

// Turns one solver state into output in a fixed order: the banner on a first call, the listing and
// table rows, the residual line, a stored profile block, then the Tecplot files. The routines
// share one function-local static state, handed out by reference, so what one call keeps is there
// for the next. The caller's nout and toggle are changed along the way, which makes the order of
// the steps matter.
OutputState& output_state() {
  static OutputState state;
  return state;
}

namespace {

constexpr int kList = units::kListing;

}  // namespace

void tqrou1(int npde, int nspec, int ngrid) {
  const auto& info = binfo;
  using B = Binfo;
  recio::write(kList, "('1',79X)");
  recio::write(kList, "(1X,//,14('*'),'   TAVLEN   VERSION         7.12.2005   ',14('*'),///)");
  recio::write(kList, "('0',79X)");
  recio::write(kList, "(1X,77('*'))");
  recio::write_wide(kList, "(1X,'NSPEC=',I3,9X,'NGRID=',I3,9X,'NPDE =',I3,9X,'IORD =',I3)", nspec, ngrid, npde,
                    locs(Locs::kIord));
  recio::write(kList, "(1X,'P(IN)=',1PE9.2,3X,'TEMP =',0PF8.3,4X,'RIB  =',F8.3,4X,'ROB =',F8.3)", init1(Init::kP),
               init1(Init::kT), boco(Boco::kRi), boco(Boco::kRo));
  recio::write(kList, "(1X,'SOENG=',1PE10.3,2X,'SOWID=',1PE9.2,3X,'SOTIM=',1PE10.3)", laser(Laser::kEne),
               laser(Laser::kWidth), laser(Laser::kTime));
  // The count is held within 0 .. MNSPE, so a negative nspec gives an empty span and a large one
  // stops at that limit.
  recio::write(kList, "(1X,'GAS XINI(I)',5X,3(1PE10.2,8X))",
               std::span<const double>(init1.at(Init::x(1)), static_cast<std::size_t>(std::clamp(nspec, 0, MNSPE))));
  if (boundary_kind(info, B::kWInner).unknowns || boundary_kind(info, B::kWOuter).unknowns) {
    // One list of initial values serves both surfaces, so the longer one sets its length: with 4
    // inner and 2 outer species, 4 values are printed.
    const int n = std::clamp(std::max(bnreacs(Bnreacs::kNsi), bnreacs(Bnreacs::kNso)), 0, MNSSPE);
    recio::write(kList, "(1X,'SURF XI(I)',6X,3(1PE10.2,8X))",
                 std::span<const double>(initw.at(Initw::value(1)), static_cast<std::size_t>(n)));
  }
  outtab::wide_table_line(nspec, bnele, run_plan().flow.counterflow());
  recio::write(kList, "(1X,77('*'))");
}

void output(int npde, int nspec, int ngrid, double t, const double* yg, const double* ypg, int& nout, int& toggle,
            const double* ysi, const double* ypsi, const double* yso, const double* ypso, int npdep, int nspecp,
            int ngridp, int ldp, const double* y, const double* yp, double maxres, int imaxres, const double* /*bint*/,
            int first, int last) {
  const OutputPlan& plan = run_plan().output;
  if (first != 0) tqrou1(npde, nspec, ngrid);
  tqroul(npde, nspec, ngrid, t, nout, yg, ypg, ysi, yso, npdep, nspecp, ngridp, ldp, y, first);
  thread_local recio::PreparedFormat largest_residual("('MAX RES.: ',E11.3,5X,'Variable No.: ',I4)", true);
  largest_residual.write(kList, recio::OutList(maxres, imaxres));
  // The reset must follow tqroul, which prints the count since the previous output.
  nout = 0;

  if (plan.store == pub::store::kRunFile) {
    tqrous(npde, nspec, ngrid, t, units::kRunFile, yg, ypg, ysi, ypsi, yso, ypso, npdep, ngridp, ldp, y, yp);
  } else if (plan.store == pub::store::kAlternate && (toggle == -1 || toggle == 1)) {
    // The block replaces the file's content; the file goes to disk with the other files
    // rewritten whole (write_rewritten_outputs).
    const int unit = toggle == -1 ? units::kProfiles1 : units::kProfiles2;
    recio::rewind(unit);
    tqrous(npde, nspec, ngrid, t, unit, yg, ypg, ysi, ypsi, yso, ypso, npdep, ngridp, ldp, y, yp);
    // Ends the file after the new block, so that nothing of a longer earlier block remains behind
    // it.
    recio::endfile(unit);
  }
  // Negated under every store option. From -1 the alternate store fills kProfiles1, then
  // kProfiles2, then kProfiles1 again, which leaves the previous block in the other file; a toggle
  // of 0 stays 0 and stores none.
  toggle = -toggle;

  if (plan.tecplot_files()) {
    // The sensitivity entries follow the state: NEQ values per sensitivity parameter.
    const int nsi = bnreacs(Bnreacs::kNsi), nso = bnreacs(Bnreacs::kNso);
    // The count covers the gas and surface parts without the droplet part, which enters only the
    // offset below. With 10 variables at 50 points and 2 surface species, neq is 502; a droplet
    // part of 5 by 20 puts the first sensitivity entry at y[602], and 3 parameters take 1506
    // entries from there.
    const std::size_t neq =
        static_cast<std::size_t>(npde) * static_cast<std::size_t>(ngrid) + static_cast<std::size_t>(nsi + nso);
    const std::size_t from = static_cast<std::size_t>(std::max(npdep, 0)) * static_cast<std::size_t>(ngridp) + neq;
    const std::size_t nsens = neq * static_cast<std::size_t>(std::max(bsens(Bsens::kChosen), 0));
    std::vector<double> sens;
    if (nsens > 0) sens.assign(y + from, y + from + nsens);
    // A local variable because tqroup sets the unit through a reference; the value is not used
    // afterwards.
    int nfiplo = units::kTecplotProfiles;
    tqroup(npde, nspec, ngrid, t, nfiplo, yg, ysi, yso, ngridp, sens, ldp, y, first, last);
  }
}

}  // namespace tavrun

// Printed results in the listing and the rows of the result tables.
#include <algorithm>
#include <filesystem>
#include <cmath>
#include <string>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/run_plan.hpp"
#include "blocks/blocks_layout.hpp"
#include "blocks/blocks_output.hpp"
#include "linalg/machine.hpp"
#include "linalg/vecutil.hpp"
#include "outlib/charts.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "output/stored_checks.hpp"
#include "output/tqrout.hpp"
#include "output/tqrout_table.hpp"
#include "output/tqrout_text.hpp"

namespace tavrun {

namespace {

using namespace outtab;
using B = Binfo;

constexpr int kList = units::kListing;
constexpr int kChartUnit = 0;  // the listing's chart is prepared but not drawn

std::string species_name(int i) { return outtext::name8(pub::bnsymb(i)); }
std::string element_name(int e) { return outtext::name8(pub::bnsymb(pub::Bnsymb::kElements - 1 + e)); }
std::string surface_name(int j) { return outtext::name8(pub::bnsymb(pub::Bnsymb::kSurface - 1 + j)); }

// Name of position i of a gas grid-point vector.
std::string variable_name(int i) {
  const int npdeg = locs(Locs::kNpdeg);
  return i <= npdeg ? outtext::name8(bpsym(i)) : species_name(i - npdeg);
}

// The surface-species values of one boundary, three to a line.
void surface_values(int n, const double* v) {
  if (n <= 0) return;
  recio::OutList l;
  std::vector<std::string> names;
  for (int j = 1; j <= n; ++j) names.push_back(surface_name(j));
  for (int j = 1; j <= n; ++j) l.add(names[static_cast<std::size_t>(j - 1)]).add(v[j - 1]);
  recio::write_items(kList, "((2X,3(A8,':',E10.3,5X)))", l);
}

// Mole fractions (w_i/M_i) / sum (w_j/M_j) of the gas point v.
std::vector<double> mole_fractions(int nspec, const double* v) {
  const double* xmol = pub::bxmol.xmol.data();
  const int npdeg = locs(Locs::kNpdeg);
  double s = 0.0;
  for (int i = 0; i < nspec; ++i) s += v[npdeg + i] / xmol[i];
  std::vector<double> x(static_cast<std::size_t>(nspec));
  for (int i = 0; i < nspec; ++i) x[static_cast<std::size_t>(i)] = v[npdeg + i] / xmol[i] / s;
  return x;
}

// Surface section: surface species, wall and second point, wall energy fluxes.
void surface_section(int npde, int nspec, int ngrid, const double* yg, const double* ysi, const double* yso) {
  const auto& info = binfo;
  surface_values(bnreacs(Bnreacs::kNsi), ysi);
  surface_values(bnreacs(Bnreacs::kNso), yso);
  const int wall = boundary_kind(info, B::kWOuter).unknowns ? ngrid : 1;
  const int second = boundary_kind(info, B::kWOuter).unknowns ? ngrid - 1 : 2;
  const double* vw = yg + static_cast<std::ptrdiff_t>(wall - 1) * npde;
  const double* vs = yg + static_cast<std::ptrdiff_t>(second - 1) * npde;
  recio::write(kList, "('            wall point       2nd gridpoint     RATL(kg/m**2/s)')");
  recio::write(kList, "(2X,'T      ',2(F12.5,5X))", vw[locs(Locs::kT) - 1], vs[locs(Locs::kT) - 1]);
  recio::write(kList, "('            mol. fract.       mol. fract.')");
  const std::vector<double> xw = mole_fractions(nspec, vw), xs = mole_fractions(nspec, vs);
  for (int i = 1; i <= nspec; ++i)
    recio::write(kList, "(2X,A8,3(E14.6,3X))", species_name(i), xw[static_cast<std::size_t>(i - 1)],
                 xs[static_cast<std::size_t>(i - 1)], outw1(Outw1::rate(i)));
  recio::write_list(kList, "Energy flux at surface:");
  recio::write(kList, "(4X,3(1X,A3,9X),1X,A3,/,4(1X,E11.4,1X),/,8X,A3,10X,A8,/,2(1X,E11.4,1x))", "CON", "CHE", "CHW",
               "WAL", outw1(Outw1::kQcon), outw1(Outw1::kQche), outw1(Outw1::kQchw), outw1(Outw1::kQwal), "RAD",
               "FNT(K/S)", outw1(Outw1::kQrad), outw1(Outw1::kQt));
}

// Global variables of every point, with the velocity or the source term in the last column.
void global_table(int npde, int ngrid, const double* yg) {
  const int ku = locs(Locs::kU);
  const std::string th = variable_name(locs(Locs::kT));
  recio::OutList l;
  l.add(th);
  for (int k = 1; k <= ngrid; ++k) {
    const double* v = yg + static_cast<std::ptrdiff_t>(k - 1) * npde;
    l.add(k).add(v[locs(Locs::kR) - 1]).add(v[locs(Locs::kP) - 1]).add(v[locs(Locs::kT) - 1]).add(mesh.psi(k));
    l.add(ku != 0 ? v[ku - 1] : banal(Banal::kSource, k));
  }
  if (ku != 0)
    recio::write_items(kList,
                       "(1H ,' NGRID ',1X,' R(MM)',2X,'   P(PA)  ',2X,1X,A8,1X,2X,'    PSI   ',2X,'  U(M/S)   ',/,"
                       "1(1H ,I5,1X,3PF8.4,4(2X,1PE10.3)))",
                       l);
  else
    recio::write_items(kList,
                       "(1H ,' NGRID ',1X,' R(MM)',2X,'   P(PA)  ',2X,1X,A8,1X,2X,'    PSI   ',2X,'SOURCE(K/S)',/,"
                       "1(1H ,I5,1X,3PF8.4,4(2X,1PE10.3)))",
                       l);
}

// Mass fractions in blocks of 10 (wide) or 5 species.
void species_tables(int npde, int nspec, int ngrid, const double* yg) {
  const bool wide = run_plan().output.wide;
  const int per = wide ? 10 : 5;
  const int npdeg = locs(Locs::kNpdeg);
  for (int first = 1; first <= nspec; first += per) {
    const int last = std::min(nspec, first + per - 1);
    std::vector<std::string> names;
    for (int i = first; i <= last; ++i) names.push_back(species_name(i));
    recio::write(kList, "('0',2X)");
    recio::write(kList, wide ? "(1H ,8X,10(' ',A8,' ',2X))" : "(1H ,8X,5(' ',A8,' ',2X))", names);
    recio::write(kList, "(3X)");
    for (int k = 1; k <= ngrid; ++k) {
      const double* v = yg + static_cast<std::ptrdiff_t>(k - 1) * npde + npdeg;
      recio::OutList l;
      l.add(k).add(std::span<const double>(v + first - 1, static_cast<std::size_t>(last - first + 1)));
      recio::write_items(kList, wide ? "(1H ,I5,3X,10(1PE10.3,2X))" : "(1H ,I5,1X,6(2X,1PE10.3))", l);
    }
  }
}

// The chart of the gas profiles, prepared for the chart driver (which draws nothing on unit 0).
void profile_chart(int npde, int nspec, int ngrid, double t, const double* yg) {
  const RunPlan& plan = run_plan();
  const int npdeg = locs(Locs::kNpdeg);
  const int nsi = bnreacs(Bnreacs::kNsi);
  std::vector<int> ipl;
  int ix = locs(Locs::kR);
  if (plan.output.flagged_chart()) {
    for (int i = 1; i <= nspec; ++i) {
      const int flag = bfsout.flag(nsi + i);
      if (flag == 1) ipl.push_back(npdeg + i);
      if (flag == 2) ipl.push_back(-(npdeg + i));
      if (flag == 3) ix = npdeg + i;
    }
    ipl.push_back(-locs(Locs::kT));
  }
  std::vector<double> ymin(static_cast<std::size_t>(npde)), ymax(ymin.size());
  std::vector<std::string> names(ymin.size());
  for (int i = 1; i <= npde; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    names[k] = variable_name(i);
    if (i > npdeg) {
      ymin[k] = bfsout(Bfsout::smaller(i - npdeg));
      ymax[k] = bfsout(Bfsout::larger(i - npdeg));
    } else {
      ymin[k] = pub::dvamin(ngrid, yg + (i - 1), npde);
      ymax[k] = pub::dvamax(ngrid, yg + (i - 1), npde);
    }
    if (std::fabs(ymax[k] - ymin[k]) < 1e-15) {
      ymin[k] *= 0.95;
      ymax[k] *= 1.05;
    }
  }
  float xm = 0.0f;
  int iexp = 0, nchar = 0;
  std::string sign, label;
  pub::numana(static_cast<float>(t), xm, iexp, sign, label, nchar);
  const std::string title = plan.flow.pipe() ? "z =" + label + " m" : "t =" + label + " s";
  const auto kx = static_cast<std::size_t>(ix - 1);
  const int stacked = plan.output.wide ? 0 : 1;  // the curves one below the other
  pub::plotou(output_state().icount, 0, static_cast<int>(ipl.size()), ipl.data(), kChartUnit, 0, stacked, "O", title,
              static_cast<int>(title.size()), ngrid, yg + (ix - 1), npde, 2,
              ymin[kx], ymax[kx], names[kx], 1.0, npde, yg, npde, 2, 1, ymin.data(), ymax.data(), names.data(), 1.0);
}

// What a restart says of a kept row that is not in the form the run writes.
std::string row_refusal(std::size_t cells) {
  return recio::fmt("('NOT A ROW OF',I5,' NUMBERS AS THE RUN WRITES IT')", static_cast<int>(cells));
}

// A row of "fort.87", in the form its restart checks the kept rows in (row_form, the cells of the
// table's heading, or the row's own without one): a row that would not be read back ends the run
// before it is written.
void write_row(const recio::OutList& row) {
  thread_local recio::PreparedFormat row_format(kRow);
  for (const std::string& rec : row_format.records(row)) {
    const std::size_t cells = output_state().cells != 0 ? output_state().cells : rec.size() / kCell;
    if (!row_form(rec, cells))
      refuse_write("RESULT TABLE", "fort.87", recio::record_number(units::kResultTable) + 1, row_refusal(cells));
    recio::write_record(units::kResultTable, rec);
  }
}

// Droplet rows of "fort.87": the droplet point in the column order of the profile table. The
// second cell holds the radius of the point (at most that of the first gas point), so that the
// droplet and gas rows of one output rise in it and form one step of the front end's reading.
void droplet_rows(int nspec, int ngridp, int ldp, const double* y, double rgas, double t, double& c) {
  const int nelem = bnele;
  std::vector<double> wd(static_cast<std::size_t>(nspec));
  for (int k = 1; k <= ngridp; ++k) {
    const double* v = y + static_cast<std::ptrdiff_t>(k - 1) * ldp;
    int assigned = 0;
    for (int i = 1; i <= nspec; ++i) {
      const int s = parin.species(i);
      if (s != 0 && ++assigned > 1) {
        recio::write_list(kList);
        recio::write_list(kList, std::string(62, '*'));
        recio::write_list(kList, "OUTPUT ERROR:");
        recio::write_list(kList, "Gnuplot outp for droplet only works for single droplet species");
        recio::write_list(kList);
        recio::write_list(kList, std::string(62, '*'));
        recio::stop(recio::kExitRefused);
      }
      wd[static_cast<std::size_t>(i - 1)] = s != 0 ? v[locsp(Locsp::kSpecies) + s - 2] : 0.0;
    }
    c += 1.0;
    recio::OutList l;
    l.add(t)
        .add(std::min(v[locsp(Locsp::kR) - 1], rgas))
        .add(v[locsp(Locsp::kR) - 1])
        .add(v[locsp(Locsp::kP) - 1])
        .add(v[locsp(Locsp::kT) - 1])
        .add(meshp(Meshp::kPsi + k));
    for (int e = 0; e < nelem; ++e) l.add(0.0);
    l.add(v[locsp(Locsp::kRhovd) - 1]).add(v[locsp(Locsp::kRho) - 1]).add(wd).add(wd);
    write_row(l);
  }
}

// Starts "fort.87" at a first call: anew with its heading, or after the records that the output
// state keeps (the steps of the profile blocks before a restart).
void start_result_table(int nspec, int nelem, bool counterflow) {
  recio::open(units::kResultTable, "fort.87");
  const int kept = output_state().kept;
  recio::position(units::kResultTable, kept);
  if (kept == 0) result_heading(nspec, nelem, counterflow);
  if (kept > 0 && !output_state().stored_columns.empty())
    output_state().columns = output_state().stored_columns;
  else
    output_state().columns.assign(bpsym.names.begin(), bpsym.names.begin() + locs(Locs::kNpdeg));
}

}  // namespace

void continue_result_table(int nspec) { start_result_table(nspec, bnele, run_plan().flow.counterflow()); }

namespace {

// Position in the current layout of each global variable of the heading (0 when gone), into
// column_of.
void heading_columns(int npdeg, std::vector<int>& column_of) {
  column_of.clear();
  for (const std::string& name : output_state().columns) {
    int pos = 0;
    for (int i = 1; i <= npdeg && pos == 0; ++i)
      if (bpsym(i) == name) pos = i;
    column_of.push_back(pos);
  }
  if (output_state().columns.empty())
    for (int i = 1; i <= npdeg; ++i) column_of.push_back(i);
}

// The quantities of a gas point for nspec species and nelem elements, kept between calls.
Point& point_for(int nspec, int nelem) {
  static Point pt(0, 0);
  if (pt.nspec != nspec || pt.nelem != nelem) pt = Point(nspec, nelem);
  return pt;
}

// The element fractions of the first and the last gas point (counterflow mixture fractions).
void boundary_fractions(int npde, int ngrid, const double* yg, Point& pt, std::vector<double>& z1,
                        std::vector<double>& zn) {
  pt.compute(yg);
  z1 = pt.z;
  pt.compute(yg + static_cast<std::ptrdiff_t>(ngrid - 1) * npde);
  zn = pt.z;
}

// Keeps the gas state of the output for the profile table, which the run writes at the latest
// when it stops.
void keep_profile_table(int npde, int nspec, int ngrid, double t, double c, const double* yg) {
  OutputState::ProfileTable& s = output_state().profile;
  if (!s.pending) recio::at_stop(&profile_table);
  s.pending = true;
  s.npde = npde;
  s.nspec = nspec;
  s.ngrid = ngrid;
  s.t = t;
  s.rows_before = c;
  s.y.assign(yg, yg + static_cast<std::ptrdiff_t>(npde) * ngrid);
  s.psi.resize(static_cast<std::size_t>(ngrid));
  for (int k = 1; k <= ngrid; ++k) s.psi[static_cast<std::size_t>(k - 1)] = mesh.psi(k);
}

// The global variables of a stored heading of "fort.87" as names of the layout's columns (a name
// the layout lacks stays a column of zeros): a heading whose other cells are this run's and whose
// variables include each of the layout's, as a run gone on without its droplet keeps the heading
// that its table began with. Empty when the heading is not such a one.
std::vector<std::string> stored_columns(const std::string& stored, int nspec, int nelem, bool counterflow) {
  using outtext::adjustl, outtext::name8, outtext::rtrim;
  const std::string now = result_heading_text(nspec, nelem, counterflow);
  const int npdeg = locs(Locs::kNpdeg);
  const auto cell = static_cast<std::size_t>(kCell);
  const std::size_t tail = now.size() - cell * static_cast<std::size_t>(1 + npdeg);  // the cells after them
  if (stored.size() < cell + tail || (stored.size() - cell - tail) % cell != 0 ||
      stored.compare(0, cell, now, 0, cell) != 0 || stored.compare(stored.size() - tail, tail, now, now.size() - tail, tail) != 0)
    return {};
  std::vector<std::string> names;
  int found = 0;
  for (std::size_t at = cell; at + tail < stored.size(); at += cell) {
    std::string name = rtrim(stored.substr(at, cell));
    name.erase(0, name.find_first_not_of(' '));
    for (int i = 1; i <= npdeg; ++i) {
      std::string own = rtrim(adjustl(name8(bpsym(i))));
      if (own == name) {
        name = bpsym(i);
        ++found;
        break;
      }
    }
    names.push_back(name);
  }
  return found == npdeg ? names : std::vector<std::string>{};
}

// A result table that a restart reads must be a file: anything else (a pipe would hold the run
// until someone writes into it) is refused at once, naming it.
void refuse_unless_file(const std::string& path) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(st) || std::filesystem::is_regular_file(st)) return;
  recio::write(kList, "(' ',A,' IS NOT A REGULAR FILE: A RESTART READS ITS RECORDS')", path);
  refuse_run();
}

}  // namespace

int table_records(const std::vector<TableStep>& steps, int nspec, bool own) {
  const bool counterflow = run_plan().flow.counterflow();
  std::size_t records = 1;  // the heading
  for (const TableStep& s : steps) records += static_cast<std::size_t>(std::max(s.rows, 0));
  std::vector<std::string> columns;
  const std::string heading = result_heading_text(nspec, bnele, counterflow);
  // The step of the rows seen: the next one, where its rows end, the time field each row begins with.
  thread_local recio::PreparedFormat time_field("(1X,1PE16.8E3)");
  recio::OutList value;
  std::size_t next = 0, end = 1, cells = 0;
  std::string time;
  long damaged = 0;  // a row of its step that is not in the form the run writes (its record)
  long seen = 0;     // the records seen, and the first that is not of its step (0: none)
  long other = 0;
  // Record n of the table, the records seen in order from the first.
  const auto kept_row = [&](std::size_t n, std::string_view rec) {
    seen = static_cast<long>(n) + 1;
    if (n > 0) {
      for (; n >= end; ++next) {
        end += static_cast<std::size_t>(std::max(steps[next].rows, 0));
        value.clear();
        time = time_field.records(value.add(steps[next].t))[0];
      }
      if (!rec.starts_with(time)) {
        other = seen;
        return false;
      }
      if (row_form(rec, cells)) return true;
      damaged = seen;
      return false;
    }
    next = 0;
    end = 1;
    damaged = other = 0;
    columns.clear();
    cells = rec.size() / static_cast<std::size_t>(kCell);
    if (rec == heading) return true;
    columns = stored_columns(std::string(rec), nspec, bnele, counterflow);
    if (columns.empty()) other = 1;
    return !columns.empty();
  };
  refuse_unless_file("fort.87");
  const bool exists = std::filesystem::exists("fort.87");
  if (recio::open_after(units::kResultTable, "fort.87", records, kept_row) != recio::kOk) {
    if (damaged != 0) {
      recio::write(kList, "(' RESULT TABLE, RECORD',I8,' OF fort.87: ',A)", damaged, row_refusal(cells));
      refuse_run();
    }
    if (!own || !exists) return 0;
    // The run's own state goes on after these rows: they cannot be made again.
    if (other == 1)
      recio::write(kList, "(' RESULT TABLE, RECORD       1 OF fort.87: NOT THE HEADING OF THIS RUN''S TABLE')");
    else if (other > 1)
      recio::write(kList, "(' RESULT TABLE, RECORD',I8,' OF fort.87: NOT A ROW OF THE STEP AT TIME',1PE16.8,"
                          "' OF THE RUN FILE''S BLOCKS')",
                   other, steps[next - 1].t);
    else
      recio::write(kList, "(' RESULT TABLE fort.87 ENDS AFTER RECORD',I8,', BEFORE THE',I8,' RECORDS OF THE OUTPUTS',"
                          "' THE RUN GOES ON AFTER')",
                   seen, static_cast<long>(records));
    refuse_run();
  }
  if (const long r = recio::carriage_return_record(units::kResultTable); r > 0 && r <= static_cast<long>(records)) {
    recio::write(kList, "(' RESULT TABLE, RECORD',I8,' OF fort.87: ITS LINE ENDS IN A CARRIAGE RETURN, NOT AS THE',"
                        "' RUN WRITES IT')",
                 r);
    refuse_run();
  }
  output_state().stored_columns = columns;
  output_state().cells = cells;
  return static_cast<int>(records);
}

// The gas rows of "fort.87" for one output, point by point; each point's quantities then go to
// point_done(k, pt).
template <class PointDone>
void gas_rows(int npde, int ngrid, double t, const double* yg, const std::vector<int>& column_of, bool counterflow,
              Point& pt, recio::OutList& row, PointDone point_done) {
  std::vector<double> z1, zn;
  if (counterflow) boundary_fractions(npde, ngrid, yg, pt, z1, zn);
  for (int k = 1; k <= ngrid; ++k) {
    const double* v = yg + static_cast<std::ptrdiff_t>(k - 1) * npde;
    pt.compute(v);
    result_row(t, v, pt, column_of, counterflow, z1, zn, row);
    write_row(row);
    point_done(k, pt);
  }
}

void result_rows(int npde, int nspec, int ngrid, double t, const double* yg, int ngridp, int ldp, const double* y,
                 int first) {
  const FlowPlan& flow = run_plan().flow;
  const int nelem = bnele;
  const bool counterflow = flow.counterflow();
  if (first != 0) {
    output_state().kept = 0;
    start_result_table(nspec, nelem, counterflow);
  }
  double c = 0.0;
  if (flow.droplet()) droplet_rows(nspec, ngridp, ldp, y, yg[locs(Locs::kR) - 1], t, c);
  std::vector<int> column_of;
  heading_columns(locs(Locs::kNpdeg), column_of);
  Point pt(nspec, nelem);
  recio::OutList row;
  gas_rows(npde, ngrid, t, yg, column_of, counterflow, pt, row, [](int, const Point&) {});
  output_state().kept = static_cast<int>(recio::record_number(units::kResultTable));
}

void tqroul(int npde, int nspec, int ngrid, double t, int nout, const double* yg, const double* /*ypg*/,
            const double* ysi, const double* yso, int /*npdep*/, int /*nspecp*/, int ngridp, int ldp, const double* y,
            int first) {
  const auto& info = binfo;
  const RunPlan& plan = run_plan();
  const int npdeg = locs(Locs::kNpdeg);
  const int nelem = bnele;
  const bool counterflow = plan.flow.counterflow();

  // Droplet data, also on the droplet table.
  if (ngridp != 0) {
    recio::write(kList, "(2X,'**********    PARTCILE DATA    **********',/,3X,'NGRIDP',4X,'R(M)',8X,'T(K)')");
    for (int k = 1; k <= ngridp; ++k) {
      const double* v = y + static_cast<std::ptrdiff_t>(k - 1) * ldp;
      for (int u : {kList, units::kDropletTable})
        recio::write(u, "(1(4X,I4,2(2X,1PE10.3)))", k, v[locsp(Locsp::kR) - 1], v[locsp(Locsp::kT) - 1]);
    }
  }

  // The source term at the ends takes the value of the inner neighbours.
  if (ngrid >= 2) {
    banal(Banal::kSource, 1) = banal(Banal::kSource, 2);
    banal(Banal::kSource, ngrid) = banal(Banal::kSource, ngrid - 1);
  }

  double cpu = 0.0;
  pub::timer(1, cpu);
  thread_local recio::PreparedFormat pipe_heading(
      "(1H0,79('*'),/,1H ,'****',15X,'RESULTS AT DISPLACEMENT  = ',1PE11.4,' M',16X,'****',/,1H ,79('*'),/,"
      "'    ',I4,' RETURNS FROM INTEGRATOR SINCE LAST OUTPUT, ',/,'USED CPU- TIME: ',0PF6.2,' SEC')",
      true);
  thread_local recio::PreparedFormat time_heading(
      "(1X,79('*'),/,1X,'****',20X,'RESULTS AT TIME = ',1PE11.4,' S',20X,'****',/,1X,79('*'),/,"
      "'    ',I4,' RETURNS FROM INTEGRATOR SINCE LAST OUTPUT, ','USED CPU- TIME: ',0PF6.2,' SEC')",
      true);
  (plan.flow.pipe() ? pipe_heading : time_heading).write(kList, recio::OutList(t, nout, cpu));

  if (plan.output.tables()) {
    const auto shown = [&info](int slot) { return (boundary_kind(info, slot).shows & pub::kShowSurfaceSection) != 0; };
    if (shown(B::kWInner) || shown(B::kWOuter)) surface_section(npde, nspec, ngrid, yg, ysi, yso);
    global_table(npde, ngrid, yg);
    species_tables(npde, nspec, ngrid, yg);
  }
  if (plan.output.chart()) {
    recio::write(kList, "('0',2X)");
    profile_chart(npde, nspec, ngrid, t, yg);
  }

  // Element table heading; its rows follow with the table rows.
  {
    std::vector<std::string> names;
    for (int e = 1; e <= nelem; ++e) names.push_back(element_name(e));
    names.emplace_back(!plan.flow.enthalpy ? " H(J/kg)" : " T(K)   ");
    names.emplace_back("  rho   ");
    recio::write(kList, "('0',2X)");
    recio::write(kList, "(1H ,8X,5(' ',A8,' ',2X))", names);
    recio::write(kList, "(3X)");
  }

  // The tables: "fort.87" starts anew at a first call; the profile table holds the latest output
  // and is written when the files rewritten whole are (profile_table).
  if (first != 0) start_result_table(nspec, nelem, counterflow);
  static std::vector<int> column_of;
  heading_columns(npdeg, column_of);

  double c = 0.0;  // running row count
  if (plan.flow.droplet()) droplet_rows(nspec, ngridp, ldp, y, yg[locs(Locs::kR) - 1], t, c);
  keep_profile_table(npde, nspec, ngrid, t, c, yg);

  // Lists kept from one output to the next: the rows take their values without allocating.
  static recio::OutList row, el;
  Point& pt = point_for(nspec, nelem);
  gas_rows(npde, ngrid, t, yg, column_of, counterflow, pt, row, [](int k, const Point& p) {
    el.clear();
    el.add(k).add(p.z).add(p.theta).add(p.rho);
    thread_local recio::PreparedFormat element_row("(1H ,I5,1X,6(2X,1PE10.3))");
    element_row.write(kList, el);
  });
}

void profile_table() {
  OutputState::ProfileTable& s = output_state().profile;
  if (!s.pending) return;
  s.pending = false;
  const int npdeg = locs(Locs::kNpdeg);
  const int nelem = bnele;
  const bool flat = run_plan().flow.free_flame();
  recio::rewind(units::kProfileTable);
  profile_heading(s.nspec, nelem, flat);
  static recio::OutList prof;
  Point& pt = point_for(s.nspec, nelem);
  double c = s.rows_before;
  for (int k = 1; k <= s.ngrid; ++k) {
    const double* v = s.y.data() + static_cast<std::ptrdiff_t>(k - 1) * s.npde;
    pt.compute(v);
    c += 1.0;
    prof.clear();
    prof.add(s.t).add(c);
    if (flat)
      prof.add(std::span<const double>(v, static_cast<std::size_t>(npdeg)));
    else
      prof.add(v[locs(Locs::kR) - 1]).add(v[locs(Locs::kP) - 1]).add(v[locs(Locs::kT) - 1]);
    prof.add(s.psi[static_cast<std::size_t>(k - 1)]).add(pt.z).add(pt.theta).add(pt.rho).add(pt.w).add(pt.x);
    recio::write_items(units::kProfileTable, kRow, prof);
  }
}

}  // namespace tavrun

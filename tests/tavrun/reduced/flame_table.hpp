// The manifold table of the tests' reduced-chemistry flame: a one-dimensional table in a
// progress variable built from the last output of a full-chemistry hydrogen/air flame, with the
// readers of that output it needs. Shared by the reduced run test and the table tool.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "blocks/blocks_layout.hpp"
#include "gasgrid.hpp"
#include "physchem/blocks.hpp"
#include "physchem/constants.hpp"
#include "recio/recio.hpp"
#include "result_table.hpp"
#include "runfile.hpp"
#include "testdir.hpp"

namespace flametable {

namespace fs = std::filesystem;

// The last output step of "fort.87": its column names and rows.
struct LastStep : testsupport::ResultTable {
  // Temperature of row k from the ideal-gas law.
  double t(std::size_t k) const {
    const auto& r = rows[k];
    return r[column("p(Pa)")] * r[column("M (kg/mol)")] / (r[column("rho (kg/m3)")] * pub::rgas);
  }
  double velocity() const { return rows[0][column("rho*v")] / rows[0][column("rho (kg/m3)")]; }
};

inline LastStep last_step(const fs::path& p) {
  LastStep s;
  s.names = testsupport::read_result_table(p).names;
  const auto steps = testsupport::read_result_table(p).steps();
  if (!steps.empty()) s.rows = steps.back();
  return s;
}

// The last profile block of a run file, its lines from ">DATA" to "<", with its time set to
// zero as the front end stores a chosen profile.
inline std::string last_block(const fs::path& p) {
  const std::string text = testsupport::slurp(p);
  const auto at = text.rfind("\n>DATA");
  const auto end = text.find("\n<", at + 1);
  std::string block = text.substr(at + 1, text.find('\n', end + 1) - at);
  const auto time = block.find("> TIME (S)");
  const auto eol = block.find('\n', time);
  block.replace(time, eol - time, std::regex_replace(block.substr(time + 10, eol - time - 10), std::regex("[1-9]"), "0"));
  block.insert(time, "> TIME (S)");
  return block;
}

// Table generator of the test: a one-dimensional manifold in the progress variable
// phi_H2O = w_H2O / M_H2O, with vertices -nhalf..nhalf spaced evenly between the unburnt and
// the burnt value of the profile `s`. The profile's states join from the cold boundary on, each
// when its progress variable exceeds all before it. A row carries the state and the source term
// of the progress variable (from the mechanism at the profile's states), both linear in the
// progress variable between them, the projection of d psi / dt onto the coordinate and the
// sensitivities of the mass fractions and of T. The run's data blocks and layout must be loaded.
inline std::string flame_table(const LastStep& s, int nhalf) {
  using namespace tavrun;
  constexpr int ns = gastest::kNs;
  // The progress variable's species by name: the run may list its species in any order.
  int ih2o = -1;
  for (int i = 0; i < ns && ih2o < 0; ++i)
    if (std::string(pub::bnsymb(i + 1)).substr(0, pub::bnsymb(i + 1).find(' ')) == "H2O") ih2o = i;
  EXPECT_GE(ih2o, 0) << "no H2O in the run";
  if (ih2o < 0) return std::string();
  const double mh2o = pub::bxmol.xmol[static_cast<std::size_t>(ih2o)];
  const int nfs = ns + 2, nv = 2 * nhalf + 1;
  const int npdeg = locs(Locs::kNpdeg), npde = npdeg + ns;
  // Properties of a state (h, p, phi) through the full point routine of the run's layout.
  auto props = [&](const std::vector<double>& psi) {
    std::vector<double> y(static_cast<std::size_t>(npde), 0.0);
    y[static_cast<std::size_t>(locs(Locs::kP) - 1)] = psi[1];
    y[static_cast<std::size_t>(locs(Locs::kT) - 1)] = psi[0];
    for (int i = 0; i < ns; ++i)
      y[static_cast<std::size_t>(locs(Locs::kSpecies) - 1 + i)] = psi[2 + i] * pub::bxmol.xmol[static_cast<std::size_t>(i)];
    const gastest::Props d = gastest::point_props(npde, y.data());
    EXPECT_EQ(d.ifail, 0);
    return d;
  };
  // Profile states with the source term of the progress variable per unit mass appended.
  std::vector<std::vector<double>> pts;
  for (const auto& r : s.rows) {
    std::vector<double> psi{r[s.column("H(J/kg)")], r[s.column("p(Pa)")]};
    for (int i = 0; i < ns; ++i) {
      const std::string name = "w_" + std::string(pub::bnsymb(i + 1)).substr(0, pub::bnsymb(i + 1).find(' '));
      psi.push_back(r[s.column(name)] / pub::bxmol.xmol[static_cast<std::size_t>(i)]);
    }
    if (!pts.empty() && !(psi[2 + ih2o] > pts.back()[2 + ih2o])) continue;
    const gastest::Props d = props(psi);
    psi.push_back(d.wdot[static_cast<std::size_t>(ih2o)] / (d.rho * mh2o));
    pts.push_back(psi);
  }
  const double lo = pts.front()[2 + ih2o], hi = pts.back()[2 + ih2o];
  const double delta = (hi - lo) / (nv - 1);
  std::vector<std::vector<double>> state(static_cast<std::size_t>(nv));
  std::vector<double> rate(static_cast<std::size_t>(nv)), temp(rate.size()), rho(rate.size());
  for (int v = 0; v < nv; ++v) {
    const auto vv = static_cast<std::size_t>(v);
    const double x = v == nv - 1 ? hi : lo + v * delta;
    std::size_t k = 1;
    while (k + 1 < pts.size() && pts[k][2 + ih2o] < x) ++k;
    const auto& a = pts[k - 1];
    const auto& b = pts[k];
    const double f = std::clamp((x - a[2 + ih2o]) / (b[2 + ih2o] - a[2 + ih2o]), 0.0, 1.0);
    for (int j = 0; j < nfs; ++j) state[vv].push_back(a[j] + f * (b[j] - a[j]));
    rate[vv] = (a[nfs] + f * (b[nfs] - a[nfs])) / delta;
    const gastest::Props d = props(state[vv]);
    temp[vv] = d.t;
    rho[vv] = d.rho;
  }
  // Rows.
  const int nprop = 3 + nfs + 15 + nfs + ns;
  std::vector<double> prop;
  auto central = [&](int v, auto value) {
    const int a = std::max(v - 1, 0), b = std::min(v + 1, nv - 1);
    return (value(b) - value(a)) / (b - a);
  };
  for (int v = 0; v < nv; ++v) {
    const auto vv = static_cast<std::size_t>(v);
    prop.push_back(v - nhalf);
    prop.insert(prop.end(), state[vv].begin(), state[vv].end());
    prop.push_back(rate[vv]);
    std::vector<double> scal(15, 0.0);
    scal[0] = temp[vv];
    scal[1] = rho[vv];
    prop.insert(prop.end(), scal.begin(), scal.end());
    for (int j = 0; j < nfs; ++j) prop.push_back(j == 2 + ih2o ? 1.0 / delta : 0.0);
    for (int i = 0; i < ns; ++i) {
      const double wi = pub::bxmol.xmol[static_cast<std::size_t>(i)];
      prop.push_back(central(v, [&](int u) { return state[static_cast<std::size_t>(u)][2 + i] * wi; }));
    }
    prop.push_back(central(v, [&](int u) { return temp[static_cast<std::size_t>(u)]; }));
  }
  EXPECT_EQ(static_cast<int>(prop.size()), nv * nprop);
  // Parametrisation: the progress variable is the last row.
  const int nrowc = bnele + 4;
  std::vector<double> cmat(static_cast<std::size_t>(nrowc * nfs), 0.0);
  cmat[static_cast<std::size_t>((2 + ih2o) * nrowc + nrowc - 1)] = 1.0;
  std::vector<int> cells, corners, coords, flags(static_cast<std::size_t>(nv), 0);
  for (int c = 0; c < nv - 1; ++c) {
    cells.push_back(c - nhalf);
    corners.push_back(c + 1);
    corners.push_back(c + 2);
  }
  for (int v = 0; v < nv; ++v) coords.push_back(v - nhalf);
  using recio::fmt;
  std::string t = "manifold of the progress variable phi_H2O\n>TAB\n";
  t += fmt("(10I8)", nv - 1, nv - 1, nv, 1, nprop, ns, 0, 0, nrowc) + "\n";
  t += fmt("(10I8)", cells) + "\n" + fmt("(10I8)", corners) + "\n" + fmt("(10I8)", coords) + "\n" +
       fmt("(10I8)", flags) + "\n" + fmt("(6(1PE20.13))", prop) + "\n<\n";
  t += ">MIX\n1\n>THE\n2\n>CMA\n" + fmt("(6(1PE20.13))", cmat) + "\n<\n";
  return t;
}

}  // namespace flametable

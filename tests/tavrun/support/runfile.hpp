// Helpers of the solver input tests: the hydrogen/air run file as written by the preprocessor,
// edited copies of it, and a reader run with the listing captured.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "blocks/blocks.hpp"
#include "reset.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "testdir.hpp"
#include "start/tqrinp.hpp"

namespace runtest {

// The preprocessor's run file of examples/h2-air-flame (10 species, 4 elements, 58 reactions).
inline std::filesystem::path fixture() {
  return std::filesystem::path(RF_TAVRUN_DATA_DIR) / "h2-air-flame.fort3";
}

using testsupport::lines_of;

inline std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + '\n';
  return s;
}

// The fixture's lines.
inline std::vector<std::string> base_lines() { return lines_of(testsupport::slurp(fixture())); }

// The fixture's option vector (raw options 1..60 as stored).
inline std::array<int, 60> base_options() {
  std::array<int, 60> raw{};
  auto l = base_lines();
  std::vector<std::string> recs = {l[1], l[2], l[3]};
  recio::parse_records("(12X,20I3,/,12X,20I3,/,12X,20I3)", recs, recio::InList(std::span<int>(raw)));
  return raw;
}

// Replaces the three option lines of the first section by the vector `raw`, as the preprocessor writes it.
inline void set_options(std::vector<std::string>& lines, const std::array<int, 60>& raw) {
  auto recs = recio::format_records("(1(' OPTIONS :',2X,20I3))", recio::OutList(std::span<const int>(raw)));
  std::size_t at = 0;
  while (at < lines.size() && lines[at].compare(0, 4, ">INP") != 0) ++at;
  for (std::size_t k = 0; k < 3 && at + 1 + k < lines.size(); ++k) lines[at + 1 + k] = recs[k];
}

// Index of the first line that begins with `prefix`.
inline std::size_t find(const std::vector<std::string>& lines, const std::string& prefix) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].compare(0, prefix.size(), prefix) == 0) return i;
  ADD_FAILURE() << "no line " << prefix;
  return 0;
}

struct Counts {
  int nspec = -1, nspecp = -1, nsspec = -1, ngrid = -1, ngridp = -1, iflag = -1;
};

// The capacity words that the driver stores before the reader runs.
inline void driver_capacities() {
  pub::brspec.lrspec = pub::kLrspec;
  pub::bireac.lireac = pub::kLireac;
  pub::brreac.lrreac = pub::kLrreac;
  pub::bnreac.mnr = pub::kMnr;
  tavrun::bsspec.lsspec = tavrun::kLsspec;
}

// Runs the reader on fort.3 of the current folder with the listing in "listing.txt", from fresh
// blocks as a run does.
inline Counts read_runfile() {
  Counts c;
  tavrun::reset_blocks();
  driver_capacities();
  recio::open(6, "listing.txt");
  tavrun::tqrinp(c.nspec, c.nspecp, c.nsspec, c.ngrid, c.ngridp, c.iflag);
  recio::close(6);
  return c;
}

// A particle section of one species `name` on 12 interior points: a solid particle of density 917
// (XPA: its volume fraction 1).
inline std::vector<std::string> particle_section(const std::string& name) {
  return {">PARTICLE DATA FROM THERMLIQ",
          "   12 GRIDP.  ",
          "    1 PARTICLE SPECIES ",
          "PARTICLE SPECIES-LIST:",
          recio::fmt("(5(A8,2X),6X)", name),
          "PARDAT OF CONDENSED SPECIES",
          name,
          "XTROL,VOLCH,WAFSRK,WAF: 1.0000E+00  9.1700E+02  0.0000E+00  0.0000E+00 ",
          "PCRIT,TCRIT,TBOIL,VPA:  2.2100E+02  6.4700E+02  3.7300E+02  0.0000E+00 ",
          "VPB,VPC,VPD,CA:         0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00 ",
          "CB,CC,CD,XDIAST:        0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00 ",
          "ALPH,BETA,GAM,XXXX:     0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00 ",
          "XXXX,XXXX,XXXX,XXXX:    0.0000E+00  0.0000E+00  0.0000E+00  2.4000E+01 ",
          " XPA        1.0000E+00 ",
          "<"};
}

inline const std::string kFramed =
    "0   ERROR IN INPUT OF DATA FROM TAVINP    \n"
    "++++++      ERROR IN -TQRINP-      ++++++\n"
    "++++++      ERROR IN -TQRINP-      ++++++\n"
    "++++++      ERROR IN -TQRINP-      ++++++\n";

}  // namespace runtest

// A copy of every shared data block of the solver as text, one entry per block, so that two
// states of the blocks can be compared block by block and word by word.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_grid.hpp"
#include "blocks/blocks_layout.hpp"
#include "physchem/blocks.hpp"

namespace runtest {

// Block name -> its words, each exactly (reals by their bits).
using Snapshot = std::map<std::string, std::vector<std::string>>;

// Each add copies the words it is given into the map as text and returns the builder, so the calls
// chain. Reals, integers and names all end up as strings, and one string comparison serves for
// every kind of word.
class SnapshotBuilder {
 public:
  // A real is stored as the decimal number of its 64 bits, 1.0 as 4607182418800017408. So 0.0 and
  // -0.0 count as different, and a NaN equals another NaN of the same bits, which a comparison of
  // doubles would deny.
  SnapshotBuilder& add(const std::string& name, std::span<const double> v) {
    // The entry is made even when the span is empty. A second add under the same name appends to
    // the first one's words, so each name should be used once.
    auto& out = s_[name];
    for (double x : v) out.push_back(std::to_string(std::bit_cast<std::uint64_t>(x)));
    return *this;
  }
  SnapshotBuilder& add(const std::string& name, std::span<const int> v) {
    auto& out = s_[name];
    for (int x : v) out.push_back(std::to_string(x));
    return *this;
  }
  SnapshotBuilder& add(const std::string& name, std::span<const std::string> v) {
    auto& out = s_[name];
    out.insert(out.end(), v.begin(), v.end());
    return *this;
  }
  SnapshotBuilder& add(const std::string& name, int v) { return add(name, std::span<const int>(&v, 1)); }
  // Moves the map out, so it comes last: the builder's content is not to be relied on afterwards.
  Snapshot take() { return std::move(s_); }

 private:
  Snapshot s_;
};

// The shared data blocks as they stand.
inline Snapshot snapshot() {
  using namespace tavrun;
  SnapshotBuilder b;
  b.add("btime", btime.w).add("bint", bint.w).add("btest", btest.w).add("bmsgf", bmsgf.w).add("bsens", bsens.w);
  // The single real goes in as a span of one word. Passed bare it would convert to the int
  // overload and lose its fraction, 0.5 being stored as 0.
  b.add("bfix.rfix", std::span<const double>(&bfix.rfix, 1)).add("bfix.jfix", bfix.jfix).add("bfix.ifix", bfix.ifix);
  b.add("bgrid", bgrid.w).add("bart", bart.w).add("laser", laser.w).add("btprof", btprof.w);
  b.add("locs", locs.w).add("locsp", locsp.w).add("mesh", mesh.w).add("meshp", meshp.w);
  b.add("bpsym", bpsym.names).add("vardef", vardef.w).add("banal", banal.w).add("bindrg", bindrg.w);
  b.add("boco", boco.w).add("init1", init1.w).add("init2", init2.w).add("initw", initw.w);
  b.add("bnreacs", bnreacs.w).add("parrad", parrad.w).add("catgeo", catgeo.w).add("balpha", balpha.w);
  b.add("bfuel", bfuel.w).add("bair", bair.w).add("bocop", bocop.w).add("parin.r", parin.r).add("parin.liq", parin.liq);
  b.add("bnele", bnele).add("bxmolw", bxmolw.w).add("bxmolp", bxmolp.w);
  // Scalar members are gathered in a temporary vector, which lives until the end of the statement;
  // add has copied the words by then. Their order here gives the word number in a failure message:
  // a difference in word 2 is one in ihl.
  b.add("bsspec", bsspec.rsspec).add("bsspec.starts", std::vector<int>{bsspec.lsspec, bsspec.ihl, bsspec.ihsw});
  b.add("bfsout.range", bfsout.range).add("bfsout.flags", bfsout.flags);
  b.add("bnphot", bnphot).add("bnumph", bnumph.w).add("bapho", bapho.w);
  b.add("bnbrut", bnbrut).add("bstobr", bstobr.w).add("bnums", bnums.w).add("bord", bord.w);
  b.add("babru", babru.w).add("btbru", btbru.w).add("bebru", bebru.w);

  const auto& ps = pub::brspec;
  const auto& ir = pub::bireac;
  const auto& rr = pub::brreac;
  const auto& is = pub::bireas;
  const auto& rs = pub::brreas;
  const auto& nr = pub::bnreac;
  b.add("binfo", binfo.info).add("bnsymb", pub::bnsymb.names);
  b.add("bxmol.xmol", pub::bxmol.xmol).add("bxmol.rxmol", pub::bxmol.rxmol).add("bxmol.emol", pub::bxmol.emol);
  b.add("bxmol.xe", pub::bxmol.xe).add("bsspv", pub::bsspv.spdat).add("liqdata", pub::liqdata.liq);
  b.add("brspec", ps.rspec)
      .add("brspec.starts", std::vector<int>{ps.lrspec, ps.iepsk, ps.isigma, ps.itherm, ps.itemp, ps.ieta, ps.ixlam,
                                             ps.ixlmo, ps.idi, ps.idif});
  b.add("bireac", ir.ireac)
      .add("bireac.starts", std::vector<int>{ir.lireac, ir.krev, ir.ktype, ir.kspe, ir.kpro, ir.kptr});
  b.add("brreac", rr.rreac)
      .add("brreac.starts", std::vector<int>{rr.lrreac, rr.ka, rr.kb, rr.ke, rr.kp4, rr.kp5, rr.kp6, rr.kai, rr.kbi,
                                             rr.kei, rr.kt3, rr.kt1, rr.kt2, rr.kalf, rr.kfc, rr.keff, rr.ktab});
  b.add("bireas", is.ireas)
      .add("bireas.starts",
           std::vector<int>{is.lireas, is.kscov, is.ksspe, is.kspro, is.ksstk, is.kscsp, is.ksrev, is.ksptr});
  b.add("brreas", rs.rreas)
      .add("brreas.starts", std::vector<int>{rs.lrreas, rs.ksa, rs.ksb, rs.kse, rs.ksp4, rs.ksord, rs.ksecv});
  b.add("bnreac", std::vector<int>{nr.nreac, nr.nreacg, nr.nreacs, nr.ntb, nr.nrp, nr.nrps, nr.mnr, nr.ninert});
  return b.take();
}

// Every block of `got` equals the one of `want`; a difference names the block and the first word.
inline void expect_same_blocks(const Snapshot& got, const Snapshot& want) {
  // With equal counts, finding each wanted name in `got` proves that both hold the same names. A
  // missing name makes at() throw std::out_of_range.
  ASSERT_EQ(got.size(), want.size());
  for (const auto& [name, words] : want) {
    const auto& other = got.at(name);
    // Equal lengths are required before the loop, which indexes both lists with the same k.
    ASSERT_EQ(other.size(), words.size()) << name;
    for (std::size_t k = 0; k < words.size(); ++k) {
      if (other[k] != words[k]) {
        ADD_FAILURE() << "block " << name << ", word " << k + 1 << ": " << other[k] << " instead of " << words[k];
        // Only the first difference of a block is reported, and the outer loop goes on to the next
        // block, since ADD_FAILURE does not return.
        break;
      }
    }
  }
}

}  // namespace runtest

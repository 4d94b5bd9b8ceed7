// Mechanism data block on unit 10 for the companion analysis program.
#include <span>

#include "blocks/blocks.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "start/tqrinp.hpp"

namespace tavrun {

// Writes the mechanism's sizes, symbols, molar masses and integer reaction tables from the shared
// blocks as one sequence of formatted records. Surface records appear only when nsspec is
// positive, so the counts at the head decide which records follow.
void tqrmdb(int ns, int nsspec, int iord) {
  constexpr int u = units::kMechData;
  const auto& nb = pub::bnreac;
  const auto& ir = pub::bireac;
  const int nr = nb.nreacg;
  const auto ins = static_cast<std::size_t>(ns);
  const auto iss = static_cast<std::size_t>(nsspec);
  // The argument first counts from 1, as the offsets krev, kspe, kpro and kptr do, so ivec(1, n)
  // begins at element 0. The span views ireac without a copy; first + n - 1 must stay within it.
  auto ivec = [&](int first, int n) {
    return std::span<const int>(ir.ireac.data() + (first - 1), static_cast<std::size_t>(n));
  };

  recio::write(u, "('>DATA FOR TAVMEC')");
  recio::write(u, "(3(I5,1X),' NS,NREAC,IORD')", ns, nr, iord);
  if (nsspec > 0) {
    recio::write(u, "(2(I5,1X),6X,' NSSPEC,NSREAC')", nsspec, nb.nreacs);
    recio::write(u, "(5(A8,2X))", std::span<const std::string>(pub::bnsymb.at(pub::Bnsymb::kSurface), iss));
  }
  recio::write(u, "(5(A8,2X))", std::span<const std::string>(pub::bnsymb.names.data(), ins));
  if (nsspec > 0) recio::write(u, "(7(E10.3,1X))", std::span<const double>(bxmolw.at(1), iss));
  recio::write(u, "(7(E10.3,1X))", std::span<const double>(pub::bxmol.xmol.data(), ins));
  recio::write(u, "(' ','NS= ',I4,' NR=',I4,' NG=',I4,' NM=',I4)", ns, nr, nb.nrp, nb.ntb);
  if (nsspec > 0) recio::write(u, "(' ','NSS= ',I4,' NSR=',I4,' NSG=',I4)", nsspec, nb.nreacs, nb.nrps);
  for (int i = 1; i <= ns; ++i) recio::write(u, "(' ',A8)", pub::bnsymb(i));
  recio::write(u, "(' ','IRUECK',30I2)", ivec(ir.krev, nr));
  recio::write(u, "('>MATRIX')");
  // An empty record stands in for the table when there are no reactions, so the heading is still
  // followed by a record.
  if (nr == 0) recio::write_record(u, "");
  // Each reaction owns three consecutive integers in both tables: k = 2 takes positions kspe + 3
  // to kspe + 5, then the same from kpro, six numbers to a line.
  for (int k = 1; k <= nr; ++k)
    recio::write(u, "(6I5)", recio::OutList(ivec(ir.kspe + 3 * (k - 1), 3)).add(ivec(ir.kpro + 3 * (k - 1), 3)));
  recio::write(u, "('>NRVEC ')");
  if (nb.nrp == 0) recio::write_record(u, "");
  for (int k = 1; k <= nb.nrp; ++k) recio::write(u, "(3I5)", ivec(ir.kptr + 3 * (k - 1), 3));
}

}  // namespace tavrun

// Messages of the DAE integrator on the listing.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "integrators/bdfdae.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace pub {

namespace {

// Writes a message with up to two integers and two reals to the listing, then stops the program at
// level 2. xerrwv cuts the text into fields of kNcpw characters, and s88fmt writes their count and
// widths into the format that prints them.
constexpr int kMesflg = 1;  // messages on
constexpr int kLunit = units::kListing;
constexpr int kNcpw = 1;    // characters per message field
constexpr char kIdigit[] = "0123456789";

}  // namespace

// Digits are filled from the last one back, zero-padded and without a terminator: n = 2, ivalue =
// 7 gives 07. ivalue must not be negative, as the remainder indexes kIdigit.
void s88fmt(int n, int ivalue, char* ifmt) {
  int it = ivalue;
  for (int i = 1; i <= n; ++i) {
    ifmt[n - i] = kIdigit[it % 10];
    it /= 10;
  }
}

void xerrwv(std::string_view msg, int nmes, int nerr, int level, int ni, int i1, int i2, int nr, double r1,
            double r2) {
  (void)nerr;
  if (kMesflg != 0) {
    const int nch = std::min({nmes, 60, static_cast<int>(msg.size())});
    int nwds = nch / kNcpw;
    // The offsets 4, 7 and 11 used below are the blanks of this template; 45 characters give
    // (1X,45A01,A1).
    char nform[] = "(1X,  A  ,A )";
    s88fmt(2, nwds, nform + 4);
    s88fmt(2, kNcpw, nform + 7);
    int nrem = nch - nwds * kNcpw;
    if (nrem > 0) nwds += 1;
    if (nrem == 0) nrem = 1;
    s88fmt(1, nrem, nform + 11);
    std::vector<std::string> words;
    words.reserve(static_cast<std::size_t>(nwds));
    for (int w = 0; w < nwds; ++w) {
      const auto first = static_cast<std::size_t>(w * kNcpw);
      words.emplace_back(msg.substr(first, static_cast<std::size_t>(std::min(kNcpw, nch - w * kNcpw))));
    }
    recio::write(kLunit, nform, std::span<const std::string>(words));
    if (ni == 1) recio::write(kLunit, "(6X,'IN ABOVE MESSAGE,  I1 =',I10)", i1);
    if (ni == 2) recio::write(kLunit, "(6X,'IN ABOVE MESSAGE,  I1 =',I10,3X,'I2 =',I10)", i1, i2);
    if (nr == 1) recio::write(kLunit, "(6X,'IN ABOVE MESSAGE,  R1 =',D21.13)", r1);
    if (nr == 2) recio::write(kLunit, "(6X,'IN ABOVE,  R1 =',D21.13,3X,'R2 =',D21.13)", r1, r2);
  }
  if (level == 2) recio::stop(recio::kExitFault);
}

}  // namespace pub

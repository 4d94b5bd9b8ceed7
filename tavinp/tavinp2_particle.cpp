// The particle section of the run file, with the liquid data base THERMLIQ.
#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "linalg/vecutil.hpp"
#include "prepdata/input_check.hpp"
#include "prepdata/keyword_block.hpp"
#include "recio/recio.hpp"
#include "tavinp.hpp"
#include "tavinp2.hpp"

namespace tavinp {

namespace {

// The next record whose first four characters are `mark` (exact); false at the end of the file.
bool find_marker(int unit, const char* mark) {
  // The search starts at the current position and does not rewind. After a hit the unit stands
  // behind the marker, so the caller's next read takes the first line of the block.
  std::string rec;
  while (recio::read_record(unit, rec) == recio::kOk)
    if (rec.compare(0, 4, mark) == 0) return true;
  return false;
}

// Pads or cuts to eight characters, the width of the names read from the species list, so that the
// two can be compared with ==: "H2O" becomes "H2O" and five blanks.
std::string name8(std::string s) {
  s.resize(8, ' ');
  return s;
}

// The particle section up to the fractions; false after a failure that has printed nothing.
bool section(int nfil10, int msgfil, int nfisto, int nsmax, int npart, bool liquid_open, int& ierr) {
  // Grid points of the particle interior.
  recio::rewind(nfil10);
  // Only this search starts at the top of the unit. PASP and PARi are looked for from where the
  // previous step stopped, so the blocks must follow one another in this order.
  if (!find_marker(nfil10, "PART")) return false;
  int nrgp = 0;
  for (;;) {
    std::string rec, key;
    int n = 0;
    if (recio::read_record(nfil10, rec) != recio::kOk) return false;
    if (recio::read_str(rec, "(A4,1X,I6)", recio::Chars{key, 4}, n) != recio::kOk) return false;
    // Lines with other keywords are passed over; a line the format cannot read, or the end of the
    // file before NRGP, fails the section.
    if (key != "NRGP") continue;
    if (!pub::whole_fields(msgfil, nfil10, rec, "(A4,1X,I6)", 2)) {
      // Returning true with ierr 0 ends the section as failed but keeps genpart from adding its
      // general message; returning false makes genpart print it and set ierr.
      ierr = 0;
      return true;
    }
    // The solver holds mngrip points in the particle, and needs two.
    if (n < 2 || n > mngrip) {
      pub::badval(msgfil, nfil10, recio::record_number(nfil10),
                  "Particle grid points NRGP outside 2.." + std::to_string(mngrip) + ":", n, rec);
      ierr = 0;
      return true;
    }
    nrgp = n;
    break;
  }

  // The species list.
  if (!find_marker(nfil10, "PASP")) return false;
  std::vector<std::string> names;
  bool too_many = false;
  for (;;) {
    std::array<std::string, 7> f;
    recio::InList targets;
    for (auto& s : f) targets.add(recio::Chars{s, 8});
    if (recio::read_items(nfil10, "(7(A8,1X))", targets) != recio::kOk) return false;
    // END counts only in the first field of a card, and further names on that card are ignored.
    if (pub::equsym(3, f[0], "END")) break;
    for (const auto& s : f) {
      // Blank fields are skipped, so a card need not be filled.
      if (s == std::string(8, ' ')) continue;
      if (static_cast<int>(names.size()) >= nsmax)
        too_many = true;
      else
        names.push_back(s);
    }
  }
  // The caller has already counted the particle species with the list reader; a different count
  // here would make the header written below disagree with the names.
  if (too_many || static_cast<int>(names.size()) != npart) {
    recio::write(msgfil, "(' *** NUMBER OF PARTICLE SPECIES INCONSISTENT *** ')");
    return false;
  }

  // Initial fractions.
  if (!find_marker(nfil10, "PARi")) return false;
  // At least one element is kept even for an empty list, because the fallback below sets frac[0].
  std::vector<double> frac(std::max<std::size_t>(names.size(), 1), 0.0);
  // A line that the block reader refuses ends the section with its message alone; a wrong species
  // or fraction with the section's message as well.
  bool wrong_entry = false;
  std::string name;
  double v = 0.0;
  // Works on name and v, which the block reader fills from each line before the call; returning
  // false stops the reading.
  const auto fraction_line = [&](const std::string&) {
    std::size_t k = 0;
    while (k < names.size() && names[k] != name) ++k;
    if (k == names.size()) {
      recio::write(msgfil, "('*!* ERROR: UNKNOWN SPECIES OR MISSING END: ',A)", name);
      wrong_entry = true;
      return false;
    }
    // A positive stored fraction shows that the species was given before.
    if (frac[k] > 0.0 || v < 0.0) {
      recio::write(msgfil, "('*!* ERROR IN SPECIES CONCENTRATION: ',A,' =',1PE11.4,A)", name, v,
                   v < 0.0 ? " (BELOW 0)" : " (GIVEN TWICE)");
      wrong_entry = true;
      return false;
    }
    frac[k] = v;
    return true;
  };
  if (!pub::read_keyword_block(nfil10, msgfil, "(A8,1X,E10.2)", pub::BlockEnd::kEndPrefix,
                               recio::InList(recio::Chars{name, 8}, v), fraction_line)) {
    ierr = 0;
    return !wrong_entry;
  }
  double sum = 0.0;
  for (std::size_t k = 0; k < names.size(); ++k) sum += frac[k];
  // The fractions are scaled to the sum 1: 2 and 6 become 0.25 and 0.75. When the sum is
  // practically zero the division is avoided and the first species takes the whole particle.
  if (sum >= 1.0e-20) {
    for (double& x : frac) x /= sum;
  } else {
    for (double& x : frac) x = 0.0;
    frac[0] = 1.0;
  }

  // The section, after the last line of the run file.
  recio::append(nfisto);
  recio::write(nfisto, "('>PARTICLE DATA FROM THERMLIQ')");
  recio::write(nfisto, "(I5,' GRIDP.  ')", nrgp);
  recio::write(nfisto, "(I5,' PARTICLE SPECIES ')", npart);
  recio::write(nfisto, "('PARTICLE SPECIES-LIST:')");
  recio::write(nfisto, "(5(A8,2X),6X)", names);
  recio::write(nfisto, "('PARDAT OF CONDENSED SPECIES')");

  recio::write(msgfil, "('--* OUTPUT OF SPECIES DATA')");
  // One format per output line with four values each, together the 24 numbers of a species; the
  // order must stay that of the data base.
  static const std::array<const char*, 6> labels = {
      "('XTROL,VOLCH,WAFSRK,WAF:',4(1PE11.4,1X))", "('PCRIT,TCRIT,TBOIL,VPA: ',4(1PE11.4,1X))",
      "('VPB,VPC,VPD,CA:        ',4(1PE11.4,1X))", "('CB,CC,CD,XDIAST:       ',4(1PE11.4,1X))",
      "('ALPH,BETA,GAM,XXXX:    ',4(1PE11.4,1X))", "('XXXX,XXXX,XXXX,XXXX:   ',4(1PE11.4,1X))"};
  for (const auto& name : names) {
    // A data base that could not be opened matters only once a species needs it. A failure from
    // here on leaves a partly written section behind, but the driver replaces the old run file
    // only after a normal end.
    if (!liquid_open) return false;
    // The species may stand in any order in the data base, so each search starts again at its top
    // and takes the first match.
    recio::rewind(nfipar);
    std::string rec;
    bool found = false;
    while (recio::read_record(nfipar, rec) == recio::kOk)
      if (name8(rec) == name) {
        found = true;
        break;
      }
    if (!found) return false;
    recio::write(nfisto, "(A8)", name);
    std::array<double, 24> p{};
    if (recio::read_stat(nfipar, "(6(1PE11.4,1X))", std::span<double>(p)) != recio::kOk) return false;
    if (!pub::finite_values(msgfil, nfipar, "", p)) {
      ierr = 0;
      return true;
    }
    // The values are read six to a record and written four to a line: l = 1 takes p[4] to p[7].
    for (int l = 0; l < 6; ++l) recio::write(nfisto, labels[l], std::span<const double>(p.data() + 4 * l, 4));
  }

  // The length comes from names, as frac has one element too many when the list is empty.
  recio::write(nfisto, "(' XPA     ',3X,5(1PE11.4,1X))", std::span<const double>(frac.data(), names.size()));
  recio::write(nfisto, "('<')");
  return true;
}

}  // namespace

void genpart(int nfil10, int msgfil, int nfisto, int nsmax, int, int npart, int& ierr) {
  ierr = 1;
  // A failed open is not reported here; section turns it into a failure when it needs the data.
  const bool liquid_open = recio::open(nfipar, "THERMLIQ") == recio::kOk;
  recio::write(msgfil, "('--* PROCESSING PARTICLE DATA')");
  if (!section(nfil10, msgfil, nfisto, nsmax, npart, liquid_open, ierr)) {
    recio::write(msgfil, "('*!* ERROR WHILE PROCESSING PARTICLE SPECIES DATA')");
    ierr = 0;
  }
  if (liquid_open) recio::close(nfipar);
}

}  // namespace tavinp

/*
 * Turns a mode into an open call on a numbered unit, and closes units.
 */
#include "linalg/opncls.hpp"

#include "recio/recio.hpp"

namespace pub {

void opnfil(int mode, int iunit, const std::string& file, int& ierr) {
  ierr = 0;
  int st;
  switch (mode) {
    case 0:
      st = recio::open(iunit, file);
      break;
    case 1:
      st = recio::open(iunit, file, recio::OpenStatus::Old);
      break;
    case -1:
      st = recio::open(iunit, "", recio::OpenStatus::Scratch);
      break;
    default:
      ierr = 1;
      return;
  }
  // A failed open and an unknown mode give the same code.
  if (st != recio::kOk) ierr = 1;
}

void clsfil(int iunit) { recio::close(iunit); }

}  // namespace pub

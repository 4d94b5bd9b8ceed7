// The solver program tavrun: no arguments, works in the current folder.
#include <csignal>
#include <exception>

#include "blocks/tqrend.hpp"
#include "driver.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

int main() {
  // A limit on the file size fails the write (EFBIG) like a full disk instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  recio::buffer_standard_output();
  try {
    tavrun::run();
  } catch (const std::exception& e) {
    // A case the program does not handle ends it with its status, never unseen.
    recio::write(units::kListing, "(1X,'INTERNAL ERROR: ',A)", std::string(e.what()));
    tavrun::abnormal_end(recio::kExitFault);
  }
}

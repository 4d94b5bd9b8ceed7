// The solver program as a whole.
#include "process.hpp"

#include <csignal>
#include <exception>
#include <string>

#include "blocks/tqrend.hpp"
#include "driver.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace tavrun {

void solver() {
  // A limit on the file size fails the write (EFBIG) like a full disk instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    run();
  } catch (const std::exception& e) {
    // A case the program does not handle ends it with its status, never unseen.
    recio::write(units::kListing, "(1X,'INTERNAL ERROR: ',A)", std::string(e.what()));
    abnormal_end(recio::kExitFault);
  }
}

}  // namespace tavrun

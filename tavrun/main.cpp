// The solver program tavrun: no arguments, works in the current folder.
#include <csignal>

#include "driver.hpp"
#include "recio/recio.hpp"

int main() {
  // A limit on the file size fails the write (EFBIG) like a full disk instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  recio::buffer_standard_output();
  tavrun::run();
}

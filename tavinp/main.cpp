// tavinp: the input preprocessor. No arguments; works in the current folder.
#include <csignal>

#include "recio/recio.hpp"
#include "tavinp.hpp"

int main() {
  // A limit on the file size fails the write (EFBIG) like a full disk instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  recio::stop(tavinp::tavinp() == 1 ? recio::kExitNormal : recio::kExitRefused);
}

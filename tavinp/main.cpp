// tavinp: the input preprocessor. No arguments; works in the current folder.
#include "recio/recio.hpp"
#include "tavinp.hpp"

int main() {
  recio::stop(tavinp::tavinp() == 1 ? recio::kExitNormal : recio::kExitRefused);
}

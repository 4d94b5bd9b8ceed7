// tavinp: the input preprocessor. No arguments; works in the current folder.
#include "recio/recio.hpp"
#include "tavinp.hpp"

int main() {
  tavinp::tavinp();
  recio::stop();
}

// tavinp: the input preprocessor. No arguments; works in the current folder.
#include "process.hpp"

int main() { tavinp::preprocessor(); }

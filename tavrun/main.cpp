// The solver program tavrun: no arguments, works in the current folder.
#include "process.hpp"

int main() { tavrun::solver(); }

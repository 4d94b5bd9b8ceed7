// The solver program tavrun: no arguments, works in the current folder.
#include "driver.hpp"

int main() { tavrun::run(); }

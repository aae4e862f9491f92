// The program entry point: the command line is not interpreted.
#include "src/lib/lib.hpp"

int main() { ferrowind::run(); }

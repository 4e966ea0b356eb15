/*
 * Passes the command-line arguments, less the program name, to run_zavr_import.
 */
#include "gerberin/run.h"

int main(int argc, char** argv) { return gerberin::run_zavr_import({argv + 1, argv + argc}); }

/*
 * Passes the arguments, without the program name, to run_zavr_gerber.
 */
#include "gerber/run.h"

int main(int argc, char** argv) { return gerber::run_zavr_gerber({argv + 1, argv + argc}); }

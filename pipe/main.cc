/*
 * Hands the command line to kir::run, whose result becomes the exit status.
 */
#include "pipe/kir.h"

int main(int argc, char** argv) { return kir::run(argc, argv); }

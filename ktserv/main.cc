/*
 * Hands the arguments to run_ktserv() and exits with its result.
 */
#include "ktserv/run.h"

int main(int argc, char** argv) { return ktserv::run_ktserv(argc, argv); }

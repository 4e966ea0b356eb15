/*
 * Hands the command line on and returns the run's exit status unchanged.
 */
#include "ktarc/run.h"

int main(int argc, char** argv) { return ktarc::run_ktarc(argc, argv); }

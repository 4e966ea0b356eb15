/*
 * Hands the process arguments to run_ktsort and returns its status.
 */
#include "ktsort/run.h"

int main(int argc, char** argv) { return ktsort::run_ktsort(argc, argv); }

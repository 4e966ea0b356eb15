/*
 * Hands the command line to run_ktphoto, whose result becomes the exit status.
 */
#include "ktphoto/run.h"

int main(int argc, char** argv) { return ktphoto::run_ktphoto(argc, argv); }

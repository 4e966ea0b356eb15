/*
 * Passes the arguments after the program's name on; the result becomes the exit status.
 */
#include "view/run.h"

int main(int argc, char** argv) { return view::run_zavr_view({argv + 1, argv + argc}); }

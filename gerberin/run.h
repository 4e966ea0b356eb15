// zavr-import FILES... -o BOARD.PLT [-s SLIDE.SLD] [--unit UM]: a set of Gerber and Excellon files made
// into one plot (gerberin/board.h). Without -s the slide the plot needs is written beside it (BOARD.SLD);
// the report (the unit, the window, every aperture with its match) goes to standard output.
//
// Exit status 0 when the plot (and the slide) were written; 1 for a usage error, a file that cannot be
// read (the message names the file, the line and the reason), a board that does not fit, or a file that
// cannot be written. Nothing is written unless everything was read.
#pragma once

#include <string>
#include <vector>

namespace gerberin {

int run_zavr_import(const std::vector<std::string>& args);

}  // namespace gerberin

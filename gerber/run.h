// zavr-gerber BOARD.PLT [-o DIR] [-s SCALE]: the Gerber X2 files of a plot's layers and its Excellon drill
// file, written into DIR (default the current directory, created when missing). Never asks a question.
//
// Exit status 0 when every file was written (a flash whose aperture the slide lacks is noted on standard
// error and left out); 1 for a usage error, a plot that cannot be read, or a file that cannot be written,
// with nothing half-written left behind.
#pragma once

#include <string>
#include <vector>

namespace gerber {

int run_zavr_gerber(const std::vector<std::string>& args);

}  // namespace gerber

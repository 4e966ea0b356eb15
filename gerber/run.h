// zavr-gerber BOARD.PLT [-o DIR] [-s SCALE]: the Gerber X2 files of a plot's layers and its Excellon drill
// file, written into DIR (default the current directory, created when missing). Never asks a question.
//
// Exit status 0 when every file was written (a flash whose aperture the slide lacks is noted on standard
// error and left out); 1 for a usage error, a plot that cannot be read, or a file that cannot be written,
// with nothing half-written left behind.
//
// zavr-gerber TAPE.PLO [-o DIR] [--tape MODEL] [--slide SLD] [--unit UM]: a photoplotter tape (found
// from its content, or the MODEL as KTPHOTO's -p names it) as one Gerber X2 file of its exposure,
// DIR/TAPE.gbr (%TF.FileFunction,Other,Film*%), with the apertures of the slide (KTPHOTO.SLD as KTPHOTO
// finds it, or SLD) and the output unit UM (µm; else the configuration's, else the machine's own).
#pragma once

#include <string>
#include <vector>

namespace gerber {

int run_zavr_gerber(const std::vector<std::string>& args);

}  // namespace gerber

// The KTPHOTO run: the command line, the run state, the report log, the conversion run that drives the
// record conversion layer by layer into the tape output, the name prompts and plot header reading
// (select_plot), the scale proposal, the post-filter and port copy, and the program's ends.
//
//   ktphoto [-h] [-l] [-r] [-s Scale] [-c Report] [-_sm X Y] [-p Plotter] [-u Unit] [File.plt [File.plo]]
//
// -p and -u set the photoplotter model and the output unit for the run, over the configuration file,
// which they never change.
// -r asks nothing, so it needs both names: without the tape's name it is a usage error, unless the plot
// named cannot be opened, which is the run's fatal stop.
//
// Every normal end has exit status 0; a command-line error, a report log that cannot be created or
// written, an output (tape or report log) that is a file the run reads, and a fatal error during the run
// end with 1, and so does a run without menu (-r) whose post-filter or port copy failed or whose plot
// holds an unknown record kind. Whatever stopped or failed is printed on standard output once the
// screen is given back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ktphoto/tape/tape.h"

namespace ktphoto {

struct RunState {
  std::string report_name = "KTPHOTO";
  std::string input_name = "Input  File";
  std::string output_name = "Output File";
  bool full_report = false;  // -l
  bool no_menu = false;      // -r
  bool scale_given = false;  // -s
  bool shift_given = false;  // -_sm
  int names_given = 0;
  double scale = 1.0;
  int16_t shift_x = 0, shift_y = 0;  // DBU
  std::optional<int16_t> plotter_type;         // -p: the model for this run, over the configuration
  std::optional<std::string> output_unit_text;  // -u: the output unit for this run, over the configuration

  tape::Window window;
  uint64_t records_start = 0;
  std::array<bool, 16> layer_enabled{};  // accumulates over the plot files of a run
  int16_t drill_layer = 0;               // not reset between files
  int layers_done = 0;  // 0: the conversion run has not started
};

inline constexpr const char* kUsage =
    "V4.507 Usage: ktphoto [[-h][-l][-r][-s Scale][-c Report][-_sm X Y][-p Plotter][-u Unit] File.plt File.plo]\n";

struct CommandLine {
  std::optional<int> exit_status;  // set: print `output` and end with it
  std::string output;              // cp866, for standard output
};
// Options by their beginning (-l, -_sm, -r, -s, -c, -h, -p, -u, first match wins), then up to two file
// names. A scale or an output unit that is not a positive number, and a plotter the program does not
// know, are refused with the usage line.
CommandLine parse_command_line(const std::vector<std::string>& args, RunState& state);

// The photoplotter model named (cp866, any case): EMMA-2, КПА-1200 or KPA-1200, Минск or MINSK, E-2,
// E-30, Admap.
std::optional<int16_t> plotter_by_name(std::string_view cp866);

// The program: start-up, the menu or the single conversion of -r, and the end. Returns only to tests
// that take the process end over; the status is the exit status.
int run_ktphoto(int argc, char** argv);

}  // namespace ktphoto

// The KTSORT run: the command line, then on the screen the title page, the file names, the algorithm
// chooser, the counting pass with its report, one storing pass, ordering and writing per pen, and the
// end; KTSORT.LOG in the current directory records it.
//
//   ktsort [-h] [-s Algor] [-n Count] [Inp.plt [Out.plt]]
//
// Exit status 0 after a complete run and after -h; 1 after a command-line error and after every fatal
// stop (the message goes to KTSORT.LOG, or to the console while the log is not open).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "drvclient/screen.h"
#include "ktsort/screen.h"
#include "ktsort/sort.h"

namespace ktsort {

inline constexpr const char* kUsage = "V4.504 Usage: ktsort [[-h][-s Algor] Inp.plt Out.plt]\n";

struct RunState {
  FileNames names;
  int algorithm = 0;  // index into kAlgorithms
  bool algorithm_given = false;
  uint64_t max_records = kDefaultMaxRecords;  // a pen's records, -n
};

struct CommandLine {
  std::optional<int> exit_status;  // set: print `output` and end with it
  std::string output;              // cp866, for standard output
};
// Options by their first two characters ("-s", "-h", "-n"), then up to two file names; scanning ends
// at the first name.
CommandLine parse_command_line(const std::vector<std::string>& args, RunState& state);

// The run from the title page on, on drivers already started (ui_graph_mode (16)); ends them
// (ui_graph_mode (-1)) and returns the exit status.
int run_session(drvclient::Kit& kit, RunState state);

// The program: command line, drivers on the machine with the terminal or headless front-end, the run.
int run_ktsort(int argc, char** argv);

}  // namespace ktsort

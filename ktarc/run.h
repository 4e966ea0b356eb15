// The KTARC run: the command line, the two modes and the program's ends.
//
//   ktarc [-h] [-pkarc] (-a [Inp_fil]) or (Input_file [FIL_file])
//
// Extract mode (the default): every name of the Input_file (default KTARC) is looked up in the table,
// its part and symbol files are extracted from its archive into the current directory, and the FIL
// file (default KTARC.FIL) gets the prefix block and one line per name. Add mode (-a): components typed
// into the form, or read from Inp_fil, are packed into their archives and appended to the table.
// Errors go to KTARC.LOG. A normal end has exit status 0; a run in which anything failed (a file that
// cannot be opened, a refused component, an archiver that failed) ends with 1 once the rest is done.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dos/report_log.h"
#include "drvclient/screen.h"
#include "ktarc/library.h"

namespace ktarc {

inline constexpr const char* kUsage =
    "V4.501 Usage:KTARC [-h][-pkarc] (-a [Inp_fil]) or (Input_file [FIL_file or KTARC.FIL])\n";
inline constexpr std::string_view kRelease = "4.501";

inline constexpr std::string_view kDefaultInput = "KTARC";
inline constexpr const char* kLogName = "KTARC.LOG";

struct RunState {
  std::string input_name = std::string(kDefaultInput);
  std::string fil_name = "KTARC.FIL";
  bool add_mode = false;
  Archiver unpack = kPkunzip;
  Archiver pack = kPkzip;
};

struct CommandLine {
  std::optional<int> exit_status;  // set: print `output` and end with it
  std::string output;              // cp866, for standard output
};
// Options must match exactly; the first other argument is the input name, the next the FIL name, and
// later ones are ignored. Names may have any length. In the add
// mode an input name other than the default KTARC names the Inp_fil file; KTARC itself means the form.
CommandLine parse_command_line(const std::vector<std::string>& args, RunState& state);

// The run once the screen is up: the LIB look-up in \ZAVRDRV.SYS, then the mode. Returns the exit status.
int run_modes(drvclient::Kit& kit, const RunState& state, dos::ReportLog& log);

// The program: returns the exit status.
int run_ktarc(int argc, char** argv);

}  // namespace ktarc

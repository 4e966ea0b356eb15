// KTSERV's command line:
//
//   ktserv [[-h][-st][-ch][-sc Scale][-mv X_shift Y_shift][-rev Axe][-ro Ang]] [-add Inp...Out]
//          [Input.plt [Output.plt]]
//
// Switches match by their beginning (-stat is -st), first match in the order -g -st -ch -sc -ro -mv -add
// -rev -h. A switch whose value is missing or not a number, an unknown switch, a fifth merge input and more
// than one mode without a merge print their message with the usage line and end with 1; -h prints the help
// lines and the usage line and ends with 0. File names may have any length.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ktserv/run_state.h"

namespace ktserv {

inline constexpr std::string_view kUsage =
    "V4.504 Usage: ktserv [[-h][-st][-ch][-sc Scale][-mv X_shift Y_shift][-rev Axe][-ro Ang]] "
    "[-add Inp...Out] [Input.plt [Output.plt]]]\n";

struct CommandLine {
  std::optional<int> exit_status;  // set: print `output` and end with it
  std::string output;              // cp866, for standard output
};

// args[0] is the program name.
CommandLine parse_command_line(const std::vector<std::string>& args, Settings& st);

}  // namespace ktserv

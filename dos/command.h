// The command interpreter: the commands the programs hand to DOS's COMMAND.COM.
//
// A command is a list of words; nothing ever goes through a shell, and no word (a file name with
// ";", "$(...)" or blanks) can change what a command does. Built in, in any case:
//   COPY [/B] SRC DST [/B]   binary copy of DOS names (path.h); DST may also be a directory or a
//                            device LPT1, LPT2, COM1, COM2 (colon optional) that env ZAVR_LPT1 ..
//                            ZAVR_COM2 maps to a host path (a regular file there is appended to)
//   MODE COMn:baud[,parity[,data[,stop[,retry]]]]
//                            sets the line of the terminal device that ZAVR_COMn names; with no
//                            mapping or a non-terminal it does nothing
//   PKZIP, PKUNZIP           through zip / unzip
//   PKARC, PKXARC            through arc
// Any other command runs directly (execvp) with the words as its arguments.
//
// While the console is redirected (console.h) an outside program's output is captured and passed
// to the console sink; otherwise it writes to our stdout / stderr directly. Its standard input is
// /dev/null for the archivers (they must never wait for an answer) and ours otherwise.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

// Exit statuses besides a program's own (which is returned like DOS's ERRORLEVEL).
inline constexpr int kCommandOk = 0;
inline constexpr int kCommandError = 1;        // a built-in command failed (message printed)
inline constexpr int kCommandNotRun = 126;     // the program exists but could not be started
inline constexpr int kCommandNotFound = 127;   // "Bad command or file name"
// A program killed by signal n gives 128 + n.

// Runs one command; words[0] is the command name. An empty list does nothing and returns 0.
int run_command(const std::vector<std::string>& words);

// Splits the line at blanks and tabs into words and runs them.
int run_command_line(std::string_view line);

// The words of a command line (the split run_command_line uses).
std::vector<std::string> split_command_line(std::string_view line);

}  // namespace dos

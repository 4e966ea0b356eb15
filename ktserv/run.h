// The KTSERV program: KTSERV.LOG, the stroke font, the command line, the drivers and the title page, then
// either the operations chosen on the command line (in the order Statistics, Change Tools, Reverse, Move,
// Scale, Rotate, Add) or the menu until End.
//
// Exit status: 0 after a normal end (a batch run whose operations all wrote their result, the menu's End,
// -h); 1 after a command-line error, a fatal error, a batch operation that ended without its result, or a
// log that could not be written.
#pragma once

namespace ktserv {

// Returns the exit status (a fatal error ends the process itself).
int run_ktserv(int argc, char** argv);

}  // namespace ktserv

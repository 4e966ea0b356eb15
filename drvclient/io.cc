/*
 * Connects the driver client's console, keyboard and exit hooks to the dos layer; the exit hook
 * calls con_flush before std::exit ends the process.
 */
#include <cstdlib>

#include "dos/console.h"
#include "dos/keyboard.h"
#include "drvclient/loader.h"

namespace drvclient {

ClientIo default_io() {
  ClientIo io;
  io.write = [](std::string_view cp866) { dos::con_write(cp866); };
  io.bell = [] { dos::con_bell(); };
  io.read_key = [] { return dos::get_key(); };
  io.key_waiting = [] { return dos::key_ready(); };
  io.keys_ended = [] { return dos::keys_ended(); };
  io.exit = [](int status) {
    dos::con_flush();
    std::exit(status);
  };
  return io;
}

}  // namespace drvclient

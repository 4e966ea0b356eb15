// What every program with a screen runs on: the PC (the machine with the VGA board ZAVR_BOARD names),
// the front-end that shows its screen and reads its keys, the drivers of \ZAVRDRV.SYS bound to it and
// the screen kit over them. Each member is built on the ones before it.
#pragma once

#include <memory>

#include "drvclient/loader.h"
#include "drvclient/screen.h"
#include "machine/frontend/frontend.h"
#include "machine/machine.h"
#include "machine/vga/vga.h"

namespace drvclient {

struct ProgramPc {
  ProgramPc() : front(frontend::open(m, &board)), d(m), kit(d) {}

  machine::Machine m;
  vga::Vga board{m, vga::Board::for_program()};
  std::unique_ptr<frontend::FrontEnd> front;
  Drivers d;
  Kit kit;
};

}  // namespace drvclient

// A driver file of the build in a machine, loaded and relocated by the programs' own loader and
// one class bound to the call thunks the way load_driver_system() binds it, but without
// ZAVRDRV.SYS and without opening the class: the tests make every call themselves, through the
// thunks, or through call_entry() where a thunk cannot pass what a test needs. A load error or a
// failing call fails the test with the client's messages.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "drvclient/loader.h"
#include "drvclient/thunks.h"
#include "machine/machine.h"

namespace drivers_test {

using drvclient::DriverClass;
using drvclient::FarPtr;

class BoundDriver {
 public:
  BoundDriver(machine::Machine& m, const std::string& file, DriverClass c)
      : d_(m, client_io()), class_(c) {
    // An absolute host path is a valid DOS name: the build's driver directory as it stands.
    const std::string path = (std::filesystem::path(ZAVR_DRIVER_DIR) / file).string();
    const auto image = drvclient::load_driver_image(d_, path);
    if (!image) {
      ADD_FAILURE() << out_;
      return;
    }
    segment_ = image->base.seg;
    const FarPtr header = drvclient::find_class(m, *image, c);
    if (drvclient::is_null(header)) {
      ADD_FAILURE() << file << " has no class " << drvclient::class_info(c).name;
      return;
    }
    drvclient::BoundClass& b = d_.cls(c);
    b.header = header;
    b.file = file;
    const FarPtr table = drvclient::read_class_header(m, header).entry_table;
    switch (c) {
      case DriverClass::GS: drvclient::bind_gs(d_, table); break;
      case DriverClass::TS: drvclient::bind_ts(d_, table); break;
      case DriverClass::SP: drvclient::bind_sp(d_, table); break;
      default: ADD_FAILURE() << "no tests bind class " << drvclient::class_info(c).name;
    }
  }

  drvclient::Drivers& client() { return d_; }
  uint16_t segment() const { return segment_; }

  // The entry of `slot` called with exactly these words.
  template <class Slot>
  drvclient::EntryResult call(Slot slot, std::initializer_list<uint16_t> args) {
    return drvclient::call_entry(d_, class_, static_cast<int>(slot),
                                 std::span<const uint16_t>(args.begin(), args.size()));
  }

 private:
  // Console output kept for the failure message; the fatal banner's end of the program (a
  // failing call) fails the test where it stands.
  drvclient::ClientIo client_io() {
    drvclient::ClientIo io;
    io.write = [this](std::string_view s) { out_.append(s); };
    io.read_key = [] { return 13; };
    io.key_waiting = [] { return false; };
    io.exit = [this](int status) {
      ADD_FAILURE() << "the driver client ended the program with " << status << " after:\n"
                    << out_;
      std::fflush(stdout);
      _exit(99);
    };
    return io;
  }

  std::string out_;  // what the client wrote to the console
  drvclient::Drivers d_;
  DriverClass class_;
  uint16_t segment_ = 0;
};

// A block of data paragraphs for far-pointer arguments of raw calls.
inline FarPtr scratch(machine::Machine& m, uint32_t bytes) {
  return {m.alloc_paragraphs((bytes + 15) / 16).value(), 0};
}

}  // namespace drivers_test

// The driver loader: reads ZAVRDRV.SYS, loads and relocates the driver files it names into the
// machine's memory, finds their class headers, binds the entry tables of the classes SP, GS, TS
// and GI to the call thunks (thunks.h) and opens them; shutdown_drivers() closes them again.
// Every loading error ends in the fatal banner ("FATAL ERROR, Strike any key to exit.").
//
// One Drivers record per program. Console output, the key read of the fatal banner and the
// process end go through ClientIo, so tests can take them over.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drvclient/driver_types.h"
#include "machine/machine.h"

namespace drvclient {

struct ClientIo {
  std::function<void(std::string_view cp866)> write;  // standard output
  std::function<void()> bell;                         // the bell, once (dos::con_bell)
  std::function<int()> read_key;                      // one key, no echo (extended: 256 + code)
  std::function<bool()> key_waiting;
  std::function<bool()> keys_ended = [] { return false; };  // no key can come any more
  std::function<void(int status)> exit;               // ends the process; must not return
};
// Console of dos/console.h, keys of dos/keyboard.h, std::exit.
ClientIo default_io();

inline constexpr std::string_view kSystemFile = "\\ZAVRDRV.SYS";

// A relocated driver image in the machine's memory: base is (load paragraph : 0).
struct DriverImage {
  FarPtr base;
  uint32_t size = 0;
  std::vector<uint8_t> file;  // the file's bytes as read: header and load module
};

struct BoundClass {
  FarPtr header;  // ClassHeader in the loaded image
  FarPtr table;   // entry table; its segment is the driver's data segment
  FarPtr info;    // result of slot 0; non-null while the class is open
  std::string file;
  std::vector<uint8_t> file_bytes;  // of the driver file the class was bound from, as loaded
};

// The far-pointer arguments of a call are copied to this area of the machine's memory.
inline constexpr uint32_t kCallAreaBytes = 0xFFF0;

struct Drivers {
  explicit Drivers(machine::Machine& m, ClientIo client_io = default_io());

  machine::Machine& machine;
  ClientIo io;
  std::array<BoundClass, kClassCount> classes{};  // by class index; SP, GS, TS and GI are used
  bool colors_set = false;  // a COLORS line supplied all 16 numbers
  ColorTable colors{};
  FarPtr option_words;      // OptionWords handed to gs_open, in the machine's memory
  FarPtr call_area;         // kCallAreaBytes, or null when the machine had no room
  std::optional<uint32_t> measured;  // bytes the last gs_measure_rect selected
  bool shutting_down = false;

  BoundClass& cls(DriverClass c) { return classes[static_cast<int>(c)]; }
  const BoundClass& cls(DriverClass c) const { return classes[static_cast<int>(c)]; }
};

// Reads the system file (a DOS name), loads, binds and opens the classes of class_mask. Returns
// only on success; every failure prints its message and takes the fatal banner.
void load_driver_system(Drivers& d, std::string_view path, uint16_t class_mask);

// Loads and relocates one driver file (a DOS name); null after printing the load error block.
std::optional<DriverImage> load_driver_image(Drivers& d, std::string_view name);

// The class header of class c in the image, or null when it is absent or has too few entries.
FarPtr find_class(const machine::Machine& m, const DriverImage& image, DriverClass c);
ClassHeader read_class_header(const machine::Machine& m, FarPtr header);

// Closes the open classes: graphics input, graphics screen, text screen, serial port.
void shutdown_drivers(Drivers& d);

// The loader's fatal banner: the message line, one key, shutdown_drivers(), exit status 1.
[[noreturn]] void driver_fatal(Drivers& d);

// A program's fatal stop: `text` to the console, the bell (once) if asked for, the drivers shut
// down, the process ended with `status`.
[[noreturn]] void fatal_stop(Drivers& d, std::string_view text, bool bell, int status);

// The information blocks of the open classes as the drivers keep them now (null when closed).
std::optional<GsInfo> read_gs_info(const Drivers& d);
std::optional<TsInfo> read_ts_info(const Drivers& d);
std::optional<SpInfo> read_sp_info(const Drivers& d);

}  // namespace drvclient

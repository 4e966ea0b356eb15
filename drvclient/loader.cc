/*
 * Turns the lines of a system file into open drivers. load_driver_system takes them in order; for
 * a class still wanted, load_driver_image puts a relocated image into machine memory, find_class
 * locates the header in it, bind_class records it and keep_open stores the block that slot 0
 * returned. A bit of the request mask falls only after a successful open, and bits left at the end
 * are fatal. A non-null info marks a class as open, and shutdown_drivers and the read functions go
 * by it. An INPUT line needs SP open before it, because gi_open is handed its block and table.
 */
#include "drvclient/loader.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "dos/console.h"
#include "dos/path.h"
#include "drvclient/exe_image.h"
#include "drvclient/sysfile.h"
#include "drvclient/thunks.h"

namespace drvclient {

namespace {

void say(Drivers& d, std::string_view a, std::string_view b) {
  std::string line;
  line.append(a).append(" ").append(b).append("\n");
  d.io.write(line);
}

// Reports only and returns, unlike opening_failure: the class stays requested, so a later line can
// still supply it.
void compatibility_error(Drivers& d, DriverClass c, std::string_view file) {
  say(d, "Device Driver compatibility error, in", class_info(c).name);
  say(d, "ERROR in file", file);
}

[[noreturn]] void opening_failure(Drivers& d, DriverClass c, std::string_view file) {
  say(d, "Device Driver failure opening:", class_info(c).name);
  say(d, "ERROR in file", file);
  driver_fatal(d);
}

// A board driver that finds no board at its port (the Clipper's reads FFFFh there) reports a screen
// of no pixels and would draw nothing: that is an opening failure, with the likely reason.
void check_screen_size(Drivers& d, std::string_view file) {
  const std::optional<GsInfo> info = read_gs_info(d);
  // A block that cannot be decoded passes here; a zero in either dimension is enough to stop. GS
  // is already marked open, so the fatal path closes it.
  if (!info || (info->width != 0 && info->height != 0)) return;
  say(d, "Device Driver failure opening:", class_info(DriverClass::GS).name);
  say(d, "ERROR in file", file);
  d.io.write("The graphics board did not answer: the PC has no board for this driver (ZAVR_BOARD).\n");
  driver_fatal(d);
}

[[noreturn]] void not_complete(Drivers& d, std::string_view path) {
  say(d, "Device Driver System File not complete:", path);
  driver_fatal(d);
}

std::nullopt_t load_error(Drivers& d, std::string_view name, LoadError e) {
  static constexpr std::string_view kReasons[] = {
      "", "DOS error reading file", "File not a valid driver", "Memory allocation error"};
  std::string text = "\nDEVICE DRIVER LOAD ERROR in file  ";
  text.append(name).append("\n").append(kReasons[static_cast<int>(e)]).append(".\n");
  d.io.write(text);
  return std::nullopt;
}

bool requested(uint16_t mask, DriverClass c) { return (mask & class_bit(c)) != 0; }

// Binds class c of a loaded image with its setter; false (after the compatibility message)
// when the image lacks it.
bool bind_class(Drivers& d, const DriverImage& image, DriverClass c, std::string_view file,
                void (*bind)(Drivers&, FarPtr)) {
  const FarPtr header = find_class(d.machine, image, c);
  if (is_null(header)) {
    compatibility_error(d, c, file);
    return false;
  }
  BoundClass& b = d.cls(c);
  b.header = header;
  b.file = std::string(file);
  b.file_bytes = image.file;
  bind(d, read_class_header(d.machine, header).entry_table);
  return true;
}

// Keeps the information block slot 0 of class c returned and clears the class's request bit; a
// null block is the opening failure.
void keep_open(Drivers& d, DriverClass c, std::string_view file, FarPtr info, uint16_t& mask) {
  // Stops before info is stored, so shutdown_drivers does not call the close slot of a class whose
  // open failed.
  if (is_null(info)) opening_failure(d, c, file);
  d.cls(c).info = info;
  mask &= ~class_bit(c);
}

FarPtr display_options(Drivers& d, const SysLine& line) {
  if (!line.has_option_word || line.option_count == 0 || is_null(d.option_words)) return {};
  // Writes the whole table, not just option_count words, so nothing of an earlier DISPLAY line
  // stays in it.
  for (int i = 0; i < kOptionWordCount; ++i)
    d.machine.write16(FarPtr{d.option_words.seg, uint16_t(d.option_words.off + 2 * i)},
                      line.options[i]);
  return d.option_words;
}

}  // namespace

Drivers::Drivers(machine::Machine& m, ClientIo client_io) : machine(m), io(std::move(client_io)) {
  // Paragraphs are 16 bytes, so the size is rounded up: 18 words are 36 bytes and take 3. If there
  // is no room the pointer stays null, which display_options checks.
  if (auto seg = machine.alloc_paragraphs((kOptionWordCount * 2 + 15) / 16))
    option_words = {*seg, 0};
  if (auto seg = machine.alloc_paragraphs(kCallAreaBytes / 16)) call_area = {*seg, 0};
}

std::optional<DriverImage> load_driver_image(Drivers& d, std::string_view name) {
  dos::File file = dos::open_file(name, "rb");
  if (!file) return load_error(d, name, LoadError::read);
  // Only the header is read at first, so the image size is known before memory is claimed; a
  // shorter file leaves a shorter span for check_exe_header to judge.
  std::array<uint8_t, kMzHeaderSize> first{};
  const size_t got = std::fread(first.data(), 1, first.size(), file.get());
  MzHeader mz;
  if (const LoadError e = check_exe_header(std::span(first).first(got), mz); e != LoadError::none)
    return load_error(d, name, e);
  const auto image_size = static_cast<uint32_t>(mz.image_size());
  // The memory comes before relocation because relocate_image needs the load segment. 4097 bytes
  // round up to 257 paragraphs.
  const auto seg = d.machine.alloc_paragraphs((image_size + 15) / 16, machine::Machine::Use::code);
  if (!seg) return load_error(d, name, LoadError::memory);

  // Header (with the relocation table) and load module, no more of the file.
  std::vector<uint8_t> bytes(mz.header_size() + image_size);
  if (std::fseek(file.get(), 0, SEEK_SET) != 0) return load_error(d, name, LoadError::read);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
  std::vector<uint8_t> image;
  if (const LoadError e = relocate_image(mz, bytes, *seg, image); e != LoadError::none)
    return load_error(d, name, e);
  d.machine.copy_in(FarPtr{*seg, 0}, image);
  if (!file.close()) return load_error(d, name, LoadError::read);
  return DriverImage{FarPtr{*seg, 0}, image_size, std::move(bytes)};
}

ClassHeader read_class_header(const machine::Machine& m, FarPtr header) {
  std::array<uint8_t, kClassHeaderSize> bytes{};
  m.copy_out(header, bytes);
  return *decode_class_header(bytes);
}

// Class headers stand one after another from the start of the image, so slot n is at n *
// kClassHeaderSize. The scan ends at the first one that lacks the prefix or would pass the image's
// end.
FarPtr find_class(const machine::Machine& m, const DriverImage& image, DriverClass c) {
  const ClassInfo& wanted = class_info(c);
  for (int slot = 0; slot < kMaxClassSlots; ++slot) {
    const uint32_t at = uint32_t(slot) * kClassHeaderSize;
    if (at + kClassHeaderSize > image.size) return {};
    const FarPtr p{image.base.seg, uint16_t(image.base.off + at)};
    const ClassHeader h = read_class_header(m, p);
    if (std::string_view(h.signature.data(), 4) != kSignaturePrefix) return {};
    // The first header with the code decides: with too few entries the class counts as absent and
    // the later slots are not tried.
    if (h.code() == wanted.code) return h.entry_count >= wanted.min_entries ? p : FarPtr{};
  }
  return {};
}

void load_driver_system(Drivers& d, std::string_view path, uint16_t class_mask) {
  // Records start empty, and closing goes by info, so drivers of an earlier load can be closed
  // only by shutdown_drivers before this point.
  for (BoundClass& b : d.classes) b = BoundClass{};
  d.colors_set = false;
  d.measured.reset();

  const std::optional<std::string> text = dos::read_file(path, dos::kDriverSystemFileLimit);
  if (!text) {
    // A file that is there but cannot be a system file (a FIFO, a directory, a huge file) is named as
    // such; only a missing one is "not found".
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR || error == ENXIO)
      say(d, "Device Driver System File not found:", path);
    else
      say(d, "Device Driver System File refused:", std::string(path) + ": " + dos::describe_error(path, error));
    driver_fatal(d);
  }

  uint16_t mask = class_mask;
  FarPtr sp_table;  // handed to the graphics-input driver
  for (const std::string& raw : split_sys_lines(*text)) {
    const auto line = parse_sys_line(raw);
    if (!line) continue;
    if (line->key == "COLORS") {
      // Each COLORS line replaces the whole table, but only a full one sets the flag and none
      // clears it.
      d.colors = line->colors;
      if (line->color_count == kColorNumbers) d.colors_set = true;
      continue;
    }
    if (line->file.empty()) continue;
    const std::string& file = line->file;

    if (line->key == "SYSTEM") {
      const uint16_t system_classes = class_bit(DriverClass::SP) | class_bit(DriverClass::PP) |
                                      class_bit(DriverClass::KB);
      // A line whose classes are no longer requested is passed over before its file is opened, so
      // that file need not exist.
      if ((mask & system_classes) == 0) continue;
      const auto image = load_driver_image(d, file);
      if (!image) driver_fatal(d);
      if (!requested(mask, DriverClass::SP) ||
          !bind_class(d, *image, DriverClass::SP, file, bind_sp))
        continue;
      sp_table = d.cls(DriverClass::SP).table;
      keep_open(d, DriverClass::SP, file, sp_open(d), mask);
    } else if (line->key == "DISPLAY") {
      if (!requested(mask, DriverClass::GS) && !requested(mask, DriverClass::TS)) continue;
      const auto image = load_driver_image(d, file);
      if (!image) driver_fatal(d);
      // One image serves both classes, each tried by itself: a file without GS can still give TS,
      // and GS then waits for a later DISPLAY line.
      if (requested(mask, DriverClass::GS) &&
          bind_class(d, *image, DriverClass::GS, file, bind_gs)) {
        keep_open(d, DriverClass::GS, file, gs_open(d, display_options(d, *line)), mask);
        check_screen_size(d, file);
      }
      if (requested(mask, DriverClass::TS) &&
          bind_class(d, *image, DriverClass::TS, file, bind_ts))
        keep_open(d, DriverClass::TS, file, ts_open(d), mask);
    } else if (line->key == "INPUT") {
      if (!requested(mask, DriverClass::GI)) continue;
      // Null both when no SYSTEM line came earlier and when SP was not in class_mask.
      if (is_null(d.cls(DriverClass::SP).info)) not_complete(d, path);
      const auto image = load_driver_image(d, file);
      if (!image) driver_fatal(d);
      if (!bind_class(d, *image, DriverClass::GI, file, bind_gi)) continue;
      keep_open(d, DriverClass::GI, file, gi_open(d, d.cls(DriverClass::SP).info, sp_table), mask);
    }
  }
  if (mask != 0) not_complete(d, path);
}

void shutdown_drivers(Drivers& d) {
  struct Closer {
    DriverClass c;
    void (*close)(Drivers&);
  };
  // The input driver was handed the serial block and table, so it closes while SP is still open.
  static constexpr Closer kOrder[] = {{DriverClass::GI, gi_close},
                                      {DriverClass::GS, gs_close},
                                      {DriverClass::TS, ts_close},
                                      {DriverClass::SP, sp_close}};
  // The old value is put back at the end, so a nested call leaves the outer one's flag set.
  const bool was = d.shutting_down;
  d.shutting_down = true;
  for (const Closer& k : kOrder) {
    BoundClass& b = d.cls(k.c);
    if (is_null(b.info)) continue;
    b.info = {};  // cleared first, so a failing close is not tried again
    k.close(d);
  }
  d.shutting_down = was;
}

void driver_fatal(Drivers& d) {
  d.io.write("FATAL ERROR, Strike any key to exit.\n");
  dos::con_keep_for_exit();  // the reason stays readable after the screen is gone
  d.machine.notify_key_wait();
  d.io.read_key();
  shutdown_drivers(d);
  d.io.exit(1);
  // Reached only if the exit hook returns; it keeps the noreturn promise.
  std::_Exit(1);
}

void fatal_stop(Drivers& d, std::string_view text, bool bell, int status) {
  if (!text.empty()) d.io.write(text);
  if (bell) d.io.bell();
  shutdown_drivers(d);
  d.io.exit(status);
  std::_Exit(status);
}

namespace {

// Copies the block out of machine memory on every call, so values the driver changed since opening
// are seen. Empty when the class is closed or decode rejects the bytes.
template <class Info, size_t N>
std::optional<Info> read_info(const Drivers& d, DriverClass c,
                              std::optional<Info> (*decode)(std::span<const uint8_t>)) {
  const FarPtr p = d.cls(c).info;
  if (is_null(p)) return std::nullopt;
  std::array<uint8_t, N> bytes{};
  d.machine.copy_out(p, bytes);
  return decode(bytes);
}

}  // namespace

std::optional<GsInfo> read_gs_info(const Drivers& d) {
  return read_info<GsInfo, kGsInfoSize>(d, DriverClass::GS, decode_gs_info);
}
std::optional<TsInfo> read_ts_info(const Drivers& d) {
  return read_info<TsInfo, kTsInfoSize>(d, DriverClass::TS, decode_ts_info);
}
std::optional<SpInfo> read_sp_info(const Drivers& d) {
  return read_info<SpInfo, kSpInfoSize>(d, DriverClass::SP, decode_sp_info);
}

}  // namespace drvclient

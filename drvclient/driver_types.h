// Driver types shared by the programs, the loader and the tests: far pointers, the class
// codes with their minimum entry counts and message names, the 24-byte class header, the
// information blocks the drivers return (GsInfo, TsInfo, SpInfo), the option and colour
// tables of ZAVRDRV.SYS, the slot numbers of every entry table and the fields of the
// EXE header that the loader reads. Decoders take little-endian bytes as they stand in a
// driver image and check the length they are given.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "machine/machine.h"

namespace drvclient {

// Segment and offset; in memory the offset word comes first.
using FarPtr = machine::FarPtr;
inline bool is_null(FarPtr p) { return p.seg == 0 && p.off == 0; }

inline uint16_t get_word(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
inline FarPtr get_far(std::span<const uint8_t> b, size_t at) {
  return FarPtr{get_word(b, at + 2), get_word(b, at)};
}

// Class index = position of the class in kClasses (codes SP PP KB GS TS GI PL PR PH).
enum class DriverClass : uint8_t { SP = 0, PP, KB, GS, TS, GI, PL, PR, PH };
inline constexpr int kClassCount = 9;

struct ClassInfo {
  std::string_view code;
  uint16_t min_entries;
  std::string_view name;  // as the loader's messages print it
};
inline constexpr std::array<ClassInfo, kClassCount> kClasses{{
    {"SP", 8, "serial port functions"},
    {"PP", 5, "parallel port functions"},
    {"KB", 2, "keyboard functions"},
    {"GS", 18, "graphics screen functions"},
    {"TS", 20, "text screen functions"},
    {"GI", 5, "graphics input functions"},
    {"PL", 2, "plotter functions"},
    {"PR", 2, "printer functions"},
    {"PH", 2, "photoplotter functions"},
}};
inline constexpr const ClassInfo& class_info(DriverClass c) {
  return kClasses[static_cast<int>(c)];
}

// Bit i of a class mask requests class index i; the tools ask for SP, GS, TS and GI (57).
inline constexpr uint16_t class_bit(DriverClass c) { return uint16_t(1u << static_cast<int>(c)); }
inline constexpr uint16_t kToolClassMask =
    class_bit(DriverClass::SP) | class_bit(DriverClass::GS) | class_bit(DriverClass::TS) |
    class_bit(DriverClass::GI);

// Class headers stand back to back at image offset 0; a client looks at most at 9 slots.
inline constexpr size_t kClassHeaderSize = 24;
inline constexpr int kMaxClassSlots = 9;
inline constexpr std::string_view kSignaturePrefix = "ZAVR";

struct ClassHeader {
  std::array<char, 6> signature{};  // "ZAVR" + class code
  uint16_t entry_count = 0;
  FarPtr entry_table;  // its segment is the driver's data segment
  FarPtr version;      // text ending with LF, CR, '$'

  std::string_view code() const { return {signature.data() + 4, 2}; }
};
std::optional<ClassHeader> decode_class_header(std::span<const uint8_t> bytes);

// GsInfo, words 0..21.
struct GsInfo {
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t half_width = 0;  // no client reads words 2 and 3
  uint16_t word3 = 0;
  uint16_t word4 = 0;
  uint16_t word5 = 0;
  std::array<uint16_t, 16> palette{};  // 0x0RGB
};
inline constexpr size_t kGsInfoSize = 22 * 2;
std::optional<GsInfo> decode_gs_info(std::span<const uint8_t> bytes);

// TsInfo, words 0..11.
struct TsInfo {
  uint16_t rows = 0;
  uint16_t columns = 0;
  uint16_t color_flag = 0;  // 31 colour, 0 monochrome
  uint16_t cursor_shown = 0;
  std::array<uint16_t, 8> color_map{};
};
inline constexpr size_t kTsInfoSize = 12 * 2;
std::optional<TsInfo> decode_ts_info(std::span<const uint8_t> bytes);

// SpInfo: a word, the receive buffer size, then one record per port.
struct SpPortRecord {
  uint16_t baud_index = 0;
  uint16_t parity = 0;
  uint16_t stop_bits = 0;
  uint16_t data_bits = 0;
  uint16_t handshake = 0;
  uint16_t interrupt_mode = 0;
};
struct SpInfo {
  uint16_t word0 = 0;
  uint16_t buffer_size = 0;
  std::array<SpPortRecord, 2> ports{};
};
inline constexpr size_t kSpInfoSize = 14 * 2;
std::optional<SpInfo> decode_sp_info(std::span<const uint8_t> bytes);

// Tables of ZAVRDRV.SYS: DISPLAY ... OPTION fills words 0..17, COLORS words 0..15.
inline constexpr int kOptionWordCount = 20;
inline constexpr int kMaxOptionNumbers = 18;
inline constexpr int kColorTableCount = 20;
inline constexpr int kColorNumbers = 16;
using OptionWords = std::array<uint16_t, kOptionWordCount>;
using ColorTable = std::array<uint16_t, kColorTableCount>;

// Slot numbers of the entry tables, which hold at least the minimum entries of kClasses; the
// 23-entry graphics drivers add slots the tools never call, and of the input slots they call two.
enum class GsSlot : uint8_t {
  open, close, enter_graphics, set_clip, set_palette, set_color, set_write_mode,
  set_line_style, set_line_width, draw_line, draw_arc, draw_dot_grid, draw_pixel,
  clear_screen, fill_rect, measure_rect, save_restore_rect, scroll_rect,
};

enum class TsSlot : uint8_t {
  open, close, init, sign_on, set_cursor, get_cursor, make_attr, set_attr, show_cursor,
  clear_chars, clear_eol, clear_eos, clear_screen, clear_rect, recolor_rect,
  save_restore_rect, write_string, scroll_rect, read_cell, write_cell,
};

enum class SpSlot : uint8_t {
  open, close, configure, stop_interrupts, read_byte, write_byte, read_buffered, line_status,
};

enum class GiSlot : uint8_t { open, close };

// The fields of the 28-byte EXE header that the loader uses.
inline constexpr size_t kMzHeaderSize = 28;
struct MzHeader {
  uint16_t last_page_bytes = 0;  // 0 = the whole last page
  uint16_t pages = 0;
  uint16_t reloc_count = 0;
  uint16_t header_paragraphs = 0;
  uint16_t reloc_offset = 0;

  uint32_t header_size() const { return uint32_t{header_paragraphs} * 16; }
  // Load-module size; negative when the header claims more than the pages hold.
  int64_t image_size() const {
    const int64_t last = last_page_bytes == 0 ? 512 : last_page_bytes;
    return (int64_t{pages} - 1) * 512 + last - header_size();
  }
};
// Null when the bytes are short or do not start with "MZ".
std::optional<MzHeader> decode_mz_header(std::span<const uint8_t> bytes);

}  // namespace drvclient

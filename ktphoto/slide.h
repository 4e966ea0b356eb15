// The aperture slide: KTPHOTO's table of the apertures on the target machine (numbers, sizes, shapes, uses,
// light levels), its SLD file ("<report>.SLD", 72 lines), the sort that follows every load, and the three
// look-ups the conversion picks apertures with: by width for strokes, by shape and size for area filling,
// and by number for flashes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ktphoto/ownfile.h"

namespace ktphoto {

enum ApertureShape : int16_t { kRound = 1, kSquare = 2 };
enum ApertureKind : int16_t { kLine = 0, kPad = 1, kPadDrill = 2, kDrill = 3 };

struct ApertureEntry {
  int16_t number = 0;  // aperture number on the machine
  int16_t size_x = 0;  // DBU; 0 marks an empty entry
  int16_t size_y = 0;
  int16_t shape = 0;  // ApertureShape
  int16_t kind = 0;   // ApertureKind
  int16_t spare1 = 0;
  int16_t light_end = 0;
  int16_t light_track = 0;
  int16_t light_pad = 0;
  int16_t spare2 = 0;
  int16_t spare3 = 0;
  double spare_real = 0.0;

  bool empty() const { return size_x == 0; }
};

inline constexpr int kSlideEntries = 72;  // usable entries; one empty sentinel follows them

struct Slide {
  std::array<ApertureEntry, kSlideEntries + 1> entries{};
  int16_t chosen_mask = 0;    // entry index left by find_square_mask, used in polygon mode
  bool polygon_mode = false;  // on while the band-fill strokes of a polygon are drawn

  const ApertureEntry& operator[](int i) const { return entries[i]; }
  ApertureEntry& operator[](int i) { return entries[i]; }
};

// The table in force when no slide file is found: 52 entries.
Slide builtin_slide();

// Shown texts of the two coded columns ("round ", "square"; "line ", "pad  ", "p + d ", "drill ").
std::string_view shape_text(int16_t shape);
std::string_view kind_text(int16_t kind);

// Reads SLD tokens, twelve per entry, into entries 0..71; entries not read and the sentinel become empty.
// An incomplete last entry is left empty and reported (one report-log line).
std::vector<std::string> parse_slide(std::string_view bytes, Slide& slide);

// The exact SLD content: 72 lines "%d ... %d %f" with CR LF.
std::string format_slide(const Slide& slide);

// Non-empty entries to the front, line apertures first, then line apertures and the pads that follow them
// sorted ascending by size_x; the order it leaves decides every tie of the look-ups.
void sort_slide(Slide& slide);

// Stroke aperture number for a width (DBU); shape 0 means any shape.
int16_t find_aperture(const Slide& slide, int16_t shape, int16_t width);

// Largest line aperture of the shape strictly smaller than size in both sides, or, with exact = 1, one with a
// side equal to size, whichever comes first from the end of the table. Returns its size (0 = none) and sets
// chosen_mask.
int16_t find_square_mask(Slide& slide, int16_t shape, int16_t size, int16_t exact);

struct FlashEntry {
  std::optional<int> index;  // the entry that serves the flash, none when the slide lacks the number
  bool alternative = false;  // a further entry matches the number too
};
FlashEntry find_flash_entry(const Slide& slide, int16_t number);

// read_slide: loads "<report>.SLD" from the first place that has it (nothing found: the table stays), then
// sorts. Returns the report-log lines of parse_slide.
// A file that is there but refused (read_own_file) sets `refused` and leaves the table as it is.
std::vector<std::string> read_slide(Slide& slide, const std::string& report_name, const Places& places,
                                    Error* refused = nullptr);

// write_slide: "<report>.SLD" in the current directory, entries in their current order.
Error write_slide(const Slide& slide, const std::string& report_name, const Places& places);

}  // namespace ktphoto

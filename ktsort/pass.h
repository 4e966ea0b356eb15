// KTSORT's work on the plot file, without the screen: the header and layer table (checked, and copied to
// the output as they stand), the counting pass over the record stream, one pen's storing pass, and the
// writing of a sorted pen. The passes read through plot/plot.h from any byte source.
//
// Which records count: those of pens 1 to 16 that a layer entry names, whose checked points lie in the
// window (the header's extents, bounds included): both ends of a LINE, both corners of a RECT or FREC,
// the centre of an arc, the flash point, the TEXT reference point, the first POLY entry. Records before
// the first PEN record, of pen 0, of pens above 16 and of pens no layer names are left out and counted
// by reason; PEN records are never copied (each written pen gets one of its own); the two empty record
// kinds are skipped.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ktsort/sort.h"
#include "plot/plot.h"

namespace ktsort {

// A fatal message (cp866, as the log gets it), or none.
using Error = std::optional<std::string>;

inline constexpr int kPens = 17;  // pens 0 to 16; 0 is "no pen"

struct PlotHead {
  plot::PltHeader header;
  std::vector<plot::PltLayer> layers;
  std::array<bool, kPens> pen_used{};  // a layer entry names the pen

  Point corner() const { return {header.xmin, header.ymin}; }
};

// Reads and checks the header and the layer table; with `copy`, writes them there exactly as read. The
// checks come after the header's ten words, so a foreign magic or version leaves those 20 bytes in the
// copy; a file that ends inside the header or the table leaves the whole words and entries before its end.
Error read_head(plot::ByteSource& in, PlotHead& head, plot::ByteSink* copy = nullptr);

// Records the counting pass left out, by reason (the first that applies, in this order).
struct LeftOut {
  uint64_t outside_window = 0;
  uint64_t no_pen = 0;        // before the first PEN record, or on pen 0
  uint64_t unnamed_pen = 0;   // a pen 1 to 16 that no layer names
  uint64_t pen_above_16 = 0;
};

struct Counting {
  std::array<PenStats, kPens> stats{};
  LeftOut left_out;
};

// The counting pass from the record stream's start to the end of the file: per pen the records inside
// the window and their travel in file order, each pen from the window corner; at most `limit` a pen.
Counting start_counting(const PlotHead& head);
Error count_pass(plot::ByteSource& in, const PlotHead& head, uint64_t limit, Counting& c);

// One pen's records in file order, back to back as in the file, with their travel points.
struct PenRecords {
  std::vector<uint8_t> bytes;
  // Where each record begins in `bytes`, in 4-byte units: every record a pass stores is whole 4-byte
  // groups, so that 32 bits reach 16 GiB (storing more fails as memory running out).
  std::vector<uint32_t> starts;
  std::vector<Primitive> table;

  std::size_t size() const { return table.size(); }
  // Room for `records` records of a LINE's size, so that storing a pen counted before copies nothing.
  void reserve(std::size_t records);
};
Error store_pass(plot::ByteSource& in, const PlotHead& head, int pen, PenRecords& out);

// The PEN record of `pen`, then the records in the order given, LINEs drawn reversed where it says so.
void write_pen(plot::ByteSink& out, int pen, PenRecords& pen_records, const Ordering& order);

// The messages of the fatal stops the passes share with the run.
std::string too_many_records(int pen);
std::string out_of_memory(int pen);
// A file that ends inside its header, its layer table or a record: where it ends.
std::string cut_short(const plot::ReadStatus& s);

}  // namespace ktsort

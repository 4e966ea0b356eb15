// A whole plot in memory, grouped by pen and kind, as the plot services load, change and write it.
//
// Offered here:
//   - PlotModel: the header block as read (header and layer table, written back with only the extents
//     changed), the current extents, 16 PenBlocks (index = pen number - 1) with one record list per kind,
//     and per pen the Tools lists: each width / aperture in order of first appearance with the number of
//     records that use it (ndot) and the replacement chosen by the tool editor (w_new);
//   - LoadPlot: fills a model from a plot file; pen numbers outside 1..16 (PEN records and layer entries),
//     unknown type words and files that end inside the header or a record are refused with the offset;
//   - WritePlot: the header block, then per pen with records a PEN record and its records kind by kind in
//     the order LINE, FLASH, ARC, ARCP, CIRC, RECT, FREC, TEXT, POLY, each list in file order; records the
//     tool editor deleted are left out; an observer sees every PEN and record written (the preview);
//   - FreePlot: empties the model.
// Nothing has a fixed capacity: Tools lists, TEXT string areas, POLY entry lists and the layer table grow as
// the file needs. A record read from a file is always written back, whatever its reserved bytes hold;
// only Node::deleted (set by the tool editor) leaves one out.
// Memory: every record but PEN takes its size in the file.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "plot/plot.h"

namespace plot {

constexpr int kPenCount = 16;

// ---- Records ----------------------------------------------------------------------------------------

// LINE, FREC, RECT, ARC, ARCP, CIRC and FLASH are held in the file's form: the type word, byte2, byte3 and
// the words (see Record in plot.h for their use per kind). Word i of such a record is at rec + 4 + 2i, low
// byte first. The tool change editor deletes a record by clearing the type word's high byte (0x80 in every
// record read), so that WritePlot leaves it out.
inline int16_t record_word(const uint8_t* rec, std::size_t i) {
  if constexpr (std::endian::native == std::endian::little) {  // one move
    int16_t v;
    std::memcpy(&v, rec + 4 + 2 * i, 2);
    return v;
  }
  return static_cast<int16_t>(rec[4 + 2 * i] | rec[5 + 2 * i] << 8);
}
inline void set_record_word(uint8_t* rec, std::size_t i, int16_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(rec + 4 + 2 * i, &v, 2);
    return;
  }
  rec[4 + 2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(v) & 0xFF);
  rec[5 + 2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}
inline bool record_deleted(const uint8_t* rec) { return rec[1] != 0x80; }

// One stored fixed-size record.
struct Node {
  // The deletion mark (WritePlot leaves a deleted record out); set only by the tool change editor.
  struct Mark {
    uint8_t* rec;
    std::size_t* count;  // the list's deleted records
    operator bool() const { return record_deleted(rec); }
    Mark& operator=(bool d) {
      if (d != record_deleted(rec)) {
        rec[1] = d ? 0 : 0x80;
        d ? ++*count : --*count;
      }
      return *this;
    }
  };
  struct Words {
    const uint8_t* rec;
    int16_t operator[](std::size_t i) const { return record_word(rec, i); }
  };

  uint8_t* rec;  // the record's bytes in the list
  Mark deleted;
  Words words;  // LINE, RECT, FREC: 4; FLASH: 2; arcs: 6
};

// The records of one kind of one pen, in file order, back to back in the file's form in blocks that never
// move (so that writing a list is a few large writes).
class NodeList {
 public:
  explicit NodeList(std::size_t record_size) : size_of_(record_size) {}

  std::size_t size() const { return sealed_ + last_count(); }
  bool empty() const { return size() == 0; }
  std::size_t record_size() const { return size_of_; }
  std::size_t deleted() const { return deleted_; }
  // The i-th record (linear in the number of blocks).
  Node operator[](std::size_t i);

  // Appends a copy of the record_size() bytes at `rec`. N: the record size where the caller knows it
  // (then the copy is a few moves).
  template <std::size_t N = 0>
  void append(const uint8_t* rec) {
    if (next_ == end_) grow();
    std::memcpy(next_, rec, N != 0 ? N : size_of_);
    next_ += N != 0 ? N : size_of_;
  }
  // f(first, count) for each block in order.
  template <class F>
  void for_each_block(F&& f) const {
    for (std::size_t b = 0; b < blocks_.size(); ++b)
      f(blocks_[b].first, b + 1 < blocks_.size() ? blocks_[b].count : last_count());
  }
  // f(rec) for each record, deleted ones included.
  template <class F>
  void for_each(F&& f) const {
    for_each_block([&](uint8_t* first, std::size_t count) {
      for (uint8_t *p = first, *end = first + count * size_of_; p != end; p += size_of_) f(p);
    });
  }
  // Marks a record of this list deleted.
  void erase(uint8_t* rec) { Node::Mark{rec, &deleted_} = true; }
  void clear();

 private:
  struct Block {
    uint8_t* first;
    std::size_t count;  // records; the last block's is last_count()
  };
  void grow();
  std::size_t last_count() const {
    return blocks_.empty() ? 0 : static_cast<std::size_t>(next_ - blocks_.back().first) / size_of_;
  }

  std::size_t size_of_;
  std::vector<std::unique_ptr<uint8_t[]>> storage_;
  std::vector<Block> blocks_;
  uint8_t* next_ = nullptr;  // where the next record goes in the last block
  uint8_t* end_ = nullptr;   // the last block's end
  std::size_t sealed_ = 0;   // records in the blocks before the last
  std::size_t deleted_ = 0;
};

// A TEXT or POLY record as the model holds it, in the file's form: the type word and the fixed fields
// (TEXT: attribute, x, y, orientation, height, justification; POLY: attribute), then the area (TEXT string
// area / POLY entry list with POLY_END). A view: what it changes, it changes in the list.
struct AreaNode {
  uint8_t* rec = nullptr;  // the record's first byte
  uint32_t size = 0;       // area bytes

  uint16_t type() const { return word(0); }
  uint16_t attribute() const { return word(2); }
  int16_t x() const { return static_cast<int16_t>(word(4)); }  // TEXT
  int16_t y() const { return static_cast<int16_t>(word(6)); }
  uint8_t orientation() const { return rec[8]; }
  int16_t height() const { return static_cast<int16_t>(word(9)); }
  uint8_t justification() const { return rec[11]; }
  void set_point(int16_t px, int16_t py) const {
    set_word(4, static_cast<uint16_t>(px));
    set_word(6, static_cast<uint16_t>(py));
  }
  void set_orientation(uint8_t o) const { rec[8] = o; }
  void set_justification(uint8_t j) const { rec[11] = j; }
  // Bytes before the area: 12 for TEXT, 4 for POLY.
  uint32_t head() const { return type() == kTypeText ? 12 : 4; }
  uint8_t* area() const { return rec + head(); }
  std::span<uint8_t> bytes() const { return {area(), size}; }

 private:
  uint16_t word(std::size_t at) const { return static_cast<uint16_t>(rec[at] | rec[at + 1] << 8); }
  void set_word(std::size_t at, uint16_t w) const {
    rec[at] = static_cast<uint8_t>(w & 0xFF);
    rec[at + 1] = static_cast<uint8_t>(w >> 8);
  }
};

// The TEXT or POLY records of one pen in file order, back to back in the file's form in blocks that never
// move, so that they take their size in the file and are written in a few large writes. A record's end is
// found from its bytes (the group with the first NUL, the first POLY_END entry), which no transform changes:
// every point it writes lies in the field, where no POLY_END word is.
class AreaList {
 public:
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // Appends a record given as its fixed part and its area.
  void append(const uint8_t* head, std::size_t head_size, const uint8_t* area, std::size_t area_size);
  // f(AreaNode) for each record in file order.
  template <class F>
  void for_each(F&& f) const {
    for (const Block& b : blocks_) {
      for (uint8_t *p = b.bytes.get(), *end = p + b.used; p != end;) {
        const std::size_t n = whole_record_size({p, end});
        const AreaNode node{p, static_cast<uint32_t>(n - (p[0] == (kTypeText & 0xFF) ? 12 : 4))};
        f(node);
        p += n;
      }
    }
  }
  // f(first, bytes) for each block in order.
  template <class F>
  void for_each_block(F&& f) const {
    for (const Block& b : blocks_) f(static_cast<const uint8_t*>(b.bytes.get()), b.used);
  }
  // The i-th record (linear in the number of records).
  AreaNode operator[](std::size_t i) const;
  void clear();

 private:
  struct Block {
    std::unique_ptr<uint8_t[]> bytes;
    std::size_t used = 0, capacity = 0;
  };
  std::vector<Block> blocks_;
  std::size_t count_ = 0;
};

// The entries of a POLY entry list before POLY_END: f(kind, byte offset) for each. The two entries of a
// circle item (after CIRCLE_MARK) are never read as vertices or marks: the first is its centre, the second
// (radius and reserved word) is skipped; an item cut off by POLY_END is left alone.
enum class PolyEntry { vertex, centre, mark };
template <class F>
void walk_poly(std::span<const uint8_t> list, F&& f) {
  const std::size_t count = list.size() / 4;
  const auto is_end = [&](std::size_t i) {
    const uint8_t* e = list.data() + 4 * i;
    return (e[0] | e[1] << 8) == kPolyEnd && e[2] == 0 && e[3] == 0;
  };
  for (std::size_t i = 0; i < count; ++i) {
    const uint8_t* e = list.data() + 4 * i;
    const uint16_t first = static_cast<uint16_t>(e[0] | e[1] << 8);
    if (is_end(i)) return;
    if (first == kCircleMark) {
      f(PolyEntry::mark, 4 * i);
      if (i + 1 < count && !is_end(i + 1)) f(PolyEntry::centre, 4 * (i + 1));
      i += 2;  // the centre and the radius entry
    } else {
      f(first == kContourBreak ? PolyEntry::mark : PolyEntry::vertex, 4 * i);
    }
  }
}

// The smallest box holding a set of points (empty: none added).
struct PointBox {
  int16_t xmin = INT16_MAX, ymin = INT16_MAX, xmax = INT16_MIN, ymax = INT16_MIN;
  bool empty() const { return xmin > xmax; }
  void add(int16_t x, int16_t y) {
    xmin = x < xmin ? x : xmin;
    xmax = x > xmax ? x : xmax;
    ymin = y < ymin ? y : ymin;
    ymax = y > ymax ? y : ymax;
  }
};

// ---- Kinds ------------------------------------------------------------------------------------------

// The six kinds with a tool value (width byte, FLASH: aperture byte), in the tool table's order.
constexpr std::array<Kind, 6> kToolKinds = {Kind::Line, Kind::Flash, Kind::Arc,
                                            Kind::Arcp, Kind::Circ,  Kind::Rect};
// The write order of the kinds within a pen.
constexpr std::array<Kind, 9> kWriteOrder = {Kind::Line, Kind::Flash, Kind::Arc,  Kind::Arcp, Kind::Circ,
                                             Kind::Rect, Kind::Frec,  Kind::Text, Kind::Poly};
// The seven kinds held as Node.
constexpr std::array<Kind, 7> kNodeKinds = {Kind::Line, Kind::Flash, Kind::Arc, Kind::Arcp,
                                            Kind::Circ, Kind::Rect,  Kind::Frec};

// The tool value of a stored record of a tool kind: the aperture byte for FLASH, the width byte otherwise.
inline uint8_t& tool_byte(Kind kind, uint8_t* rec) { return kind == Kind::Flash ? rec[2] : rec[3]; }

// ---- Pens and tools ---------------------------------------------------------------------------------

struct PenBlock {
  NodeList line{12}, frec{12}, rect{12}, arc{16}, arcp{16}, circ{16}, flash{8};  // sizes in the file
  AreaList text, poly;

  // The list of a Node kind (LINE ... FREC); nullptr for TEXT, POLY, PEN and EMPTY.
  NodeList* nodes(Kind kind);
  const NodeList* nodes(Kind kind) const;
  // Records of a kind as loaded (deleted ones included).
  std::size_t count(Kind kind) const;
  // All records of the pen (the statistics' Ndot).
  std::size_t ndot() const;
};

struct ToolEntry {
  uint32_t ndot = 0;  // records using w_old; 0 after the editor: delete them
  uint8_t w_old = 0;  // width, or FLASH aperture, as read
  int w_new = -1;     // replacement, -1 for none
};

struct ToolList {
  std::vector<ToolEntry> entries;  // in order of first appearance
  std::size_t nn() const { return entries.size(); }
};

struct Tools {
  std::array<ToolList, 6> lists;  // by kToolKinds
  uint32_t frec = 0, text = 0, poly = 0;

  // The list of a tool kind; nullptr for the others.
  ToolList* list(Kind kind);
  const ToolList* list(Kind kind) const;
};

// ---- The model --------------------------------------------------------------------------------------

struct PlotModel {
  PlotModel() = default;
  PlotModel(const PlotModel&) = delete;  // one owner of the record blocks
  PlotModel& operator=(const PlotModel&) = delete;

  PltHeader header;                   // as read
  std::vector<PltLayer> layers;       // as read
  std::vector<uint8_t> header_block;  // the header and layer table bytes as read
  int16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;  // current extents (the transforms change them)
  // Every point of the records: LINE ends, RECT / FREC corners, FLASH and TEXT points, ARC / CIRC centres,
  // ARCP centre, start and end, POLY vertices and circle centres. Filled by LoadPlot; whoever moves points
  // keeps it (so a transform checks its range without a pass over the records).
  PointBox points;
  std::array<PenBlock, kPenCount> pens;
  std::array<Tools, kPenCount> tools;
  bool loaded = false;  // LoadPlot succeeded and FreePlot has not run since

  PenBlock& pen(int number) { return pens.at(static_cast<std::size_t>(number - 1)); }
  const PenBlock& pen(int number) const { return pens.at(static_cast<std::size_t>(number - 1)); }
};

// ---- Loading ----------------------------------------------------------------------------------------

enum class LoadCode : uint8_t {
  Ok,
  ShortHeader,      // the file ends inside its 20-byte header
  BadMagic,         // first word not 0x804E (word1, word2 hold the first two words)
  BadVersion,       // version not 2, 3 or 4
  ShortLayerTable,  // the file ends inside the layer table
  BadLayerPen,      // a layer entry's pen is not 1..16 (pen, offset of the entry)
  BadPen,           // a PEN record's pen is not 1..16 (pen, offset of the record)
  TruncatedRecord,  // the file ends inside a record (type, offset of the record)
  UnknownType,      // a type word that is no record KTSERV holds (type, offset); also the empty words
  AreaTooLong,      // a TEXT / POLY area without its end within the reader's bound (type, offset)
  IoError,          // the system reported a read error (offset)
};

struct LoadStatus {
  LoadCode code = LoadCode::Ok;
  uint64_t offset = 0;  // file offset of the header, layer entry or record concerned
  uint16_t type = 0;    // the record's type word
  int pen = 0;          // BadPen, BadLayerPen: the pen number found
  uint16_t word1 = 0, word2 = 0;  // BadMagic, BadVersion: the first two words of the file
  std::size_t length = 0;         // ShortHeader: the bytes of the header that are there
  bool ok() const { return code == LoadCode::Ok; }
};

// The load status of a reader's refusal (code, offset, type word and length carried over).
LoadStatus load_status(const ReadStatus& r);

// Empties `model` and loads the plot from `src` (positioned at the file's start). On an error the model
// holds what was loaded before it (loaded stays false).
LoadStatus LoadPlot(ByteSource& src, PlotModel& model);
LoadStatus LoadPlot(std::span<const uint8_t> bytes, PlotModel& model);

// ---- Writing ----------------------------------------------------------------------------------------

// What WritePlot reports while it writes (the preview draws from it).
class PlotObserver {
 public:
  virtual ~PlotObserver() = default;
  virtual void pen(int number) = 0;       // a PEN record was written
  virtual void record(const Record& r) = 0;  // a record was written (r.pen is its pen)
};

// Writes the model: the header block (with words 2..5 set to the current extents when replace_extents),
// then the pens with records in ascending order. False when a write failed (the sink remembers it) or a
// record cannot be written as it stands.
bool WritePlot(const PlotModel& model, ByteSink& out, bool replace_extents,
               PlotObserver* observer = nullptr);

// Releases every record, area and tool list; the model is empty (and a second call does nothing).
void FreePlot(PlotModel& model);

// The record of a stored fixed-size record (`size` bytes) / an area node in the reader's form (for
// observers and tests).
Record to_record(const uint8_t* rec, std::size_t size, int pen);
Record to_record(const AreaNode& n, int pen);

}  // namespace plot

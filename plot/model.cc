#include "plot/model.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace plot {

// ---- Pens and tools ---------------------------------------------------------------------------------

Node NodeList::operator[](std::size_t i) {
  uint8_t* rec = nullptr;
  // The index shrinks by the count of each block passed until it falls inside one: with blocks of
  // 64 and 128 records, i = 100 becomes 36 and finds record 36 of the second block. Once rec is
  // set, the remaining blocks change nothing.
  for_each_block([&](uint8_t* first, std::size_t count) {
    if (rec == nullptr && i < count) rec = first + i * size_of_;
    if (rec == nullptr) i -= count;
  });
  if (rec == nullptr) throw std::out_of_range("NodeList");
  // The mark carries the address of deleted_, so setting it through the Node keeps the list's
  // count right. The Node points into the list and is valid only until clear().
  return Node{rec, {rec, &deleted_}, {rec}};
}

void NodeList::grow() {
  // Blocks double from 64 records up to about 1 MiB: a small plot takes little, a big one is written in
  // large pieces.
  const std::size_t max = (std::size_t{1} << 20) / size_of_;
  // With 12-byte records the blocks hold 64, 128, 256 and so on up to 65536 records, then 87381
  // each, the limit of 1048576 / 12.
  std::size_t count = 64;
  if (!blocks_.empty()) {
    Block& last = blocks_.back();
    // append() calls this only when the last block is full. Its count must be fixed before next_
    // moves, since last_count() works from next_ and the last block; afterwards for_each_block
    // reads the stored count.
    last.count = last_count();
    sealed_ += last.count;
    count = std::min(max, 2 * last.count);
  }
  storage_.push_back(std::make_unique_for_overwrite<uint8_t[]>(count * size_of_));
  next_ = storage_.back().get();
  end_ = next_ + count * size_of_;
  blocks_.push_back(Block{next_, 0});
}

void NodeList::clear() {
  storage_.clear();
  storage_.shrink_to_fit();
  blocks_.clear();
  blocks_.shrink_to_fit();
  // Equal pointers make the next append() call grow(), which starts again at 64 records as blocks_
  // is empty.
  next_ = end_ = nullptr;
  sealed_ = deleted_ = 0;
}

NodeList* PenBlock::nodes(Kind kind) {
  // The cast only takes back the const added here for the shared switch; this overload is called
  // on a non-const block.
  return const_cast<NodeList*>(static_cast<const PenBlock*>(this)->nodes(kind));
}

const NodeList* PenBlock::nodes(Kind kind) const {
  switch (kind) {
    case Kind::Line: return &line;
    case Kind::Frec: return &frec;
    case Kind::Rect: return &rect;
    case Kind::Arc: return &arc;
    case Kind::Arcp: return &arcp;
    case Kind::Circ: return &circ;
    case Kind::Flash: return &flash;
    default: return nullptr;
  }
}

std::size_t PenBlock::count(Kind kind) const {
  if (kind == Kind::Text) return text.size();
  if (kind == Kind::Poly) return poly.size();
  const NodeList* list = nodes(kind);
  return list ? list->size() : 0;
}

// Deleted records are included, so WritePlot still writes the PEN record of a pen whose records
// are all deleted.
std::size_t PenBlock::ndot() const {
  std::size_t n = 0;
  for (Kind k : kWriteOrder) n += count(k);
  return n;
}

namespace {

// The position in kToolKinds is also the index into Tools::lists; -1 covers FREC, TEXT, POLY and
// the rest.
int tool_index(Kind kind) {
  const auto it = std::find(kToolKinds.begin(), kToolKinds.end(), kind);
  return it == kToolKinds.end() ? -1 : static_cast<int>(it - kToolKinds.begin());
}

}  // namespace

ToolList* Tools::list(Kind kind) {
  const int i = tool_index(kind);
  return i < 0 ? nullptr : &lists[static_cast<std::size_t>(i)];
}

const ToolList* Tools::list(Kind kind) const {
  const int i = tool_index(kind);
  return i < 0 ? nullptr : &lists[static_cast<std::size_t>(i)];
}

// ---- TEXT and POLY lists ---------------------------------------------------------------------------

void AreaList::append(const uint8_t* head, std::size_t head_size, const uint8_t* area, std::size_t area_size) {
  const std::size_t n = head_size + area_size;
  if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < n) {
    // Blocks double from 4 KiB up to 1 MiB, as NodeList's; a record longer than that gets a block of its own.
    const std::size_t size =
        std::max(n, blocks_.empty() ? std::size_t{4096} : std::min<std::size_t>(2 * blocks_.back().capacity, 1 << 20));
    blocks_.push_back(Block{std::make_unique_for_overwrite<uint8_t[]>(size), 0, size});
  }
  Block& b = blocks_.back();
  std::memcpy(b.bytes.get() + b.used, head, head_size);
  std::memcpy(b.bytes.get() + b.used + head_size, area, area_size);
  b.used += n;
  ++count_;
}

AreaNode AreaList::operator[](std::size_t i) const {
  std::optional<AreaNode> found;
  for_each([&](const AreaNode& n) {
    if (!found && i-- == 0) found = n;
  });
  if (!found) throw std::out_of_range("AreaList");
  return *found;
}

void AreaList::clear() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  count_ = 0;
}

// ---- Loading ----------------------------------------------------------------------------------------

namespace {

LoadCode from_read(ReadCode c) {
  switch (c) {
    case ReadCode::ShortHeader: return LoadCode::ShortHeader;
    case ReadCode::BadMagic: return LoadCode::BadMagic;
    case ReadCode::BadVersion: return LoadCode::BadVersion;
    case ReadCode::ShortLayerTable: return LoadCode::ShortLayerTable;
    case ReadCode::TruncatedRecord: return LoadCode::TruncatedRecord;
    case ReadCode::UnknownType: return LoadCode::UnknownType;
    case ReadCode::AreaTooLong: return LoadCode::AreaTooLong;
    case ReadCode::IoError: return LoadCode::IoError;
    // End is the normal finish of a file, so it counts as success.
    case ReadCode::Ok:
    case ReadCode::End: break;
  }
  return LoadCode::Ok;
}

bool valid_pen(int pen) { return pen >= 1 && pen <= kPenCount; }

// How the loader files a fixed-size record, by the low byte of its type word (the high byte is 0x80):
// its size in the file (0: not a fixed-size record) and its slot in kNodeKinds (or the pen).
struct Filing {
  uint8_t size = 0;
  uint8_t slot = 0;
};
// One past the seven list slots, so it must be tested before a slot is used as an index.
constexpr uint8_t kPenSlot = 7;
// A slot below 6 indexes the loader's lists, its use counts and Tools::lists alike, which holds
// only while both arrays start with the same six kinds.
static_assert([] {
  for (std::size_t i = 0; i < kToolKinds.size(); ++i)
    if (kNodeKinds[i] != kToolKinds[i]) return false;
  return true;
}());

// Entries not set here keep size 0, which makes the loader's fast loop stop and hand the record to
// the reader.
constexpr std::array<Filing, 256> make_filing() {
  std::array<Filing, 256> t{};
  t[kTypePen & 0xFF] = {4, kPenSlot};
  t[kTypeLine & 0xFF] = t[kTypeLineAlt & 0xFF] = {12, 0};
  t[kTypeFlash & 0xFF] = t[kTypeFlashAlt & 0xFF] = {8, 1};
  t[kTypeArc & 0xFF] = {16, 2};
  t[kTypeArcp & 0xFF] = {16, 3};
  t[kTypeCirc & 0xFF] = {16, 4};
  t[kTypeRect & 0xFF] = {12, 5};
  t[kTypeFrec & 0xFF] = {12, 6};
  return t;
}
constexpr std::array<Filing, 256> kFiling = make_filing();
// The sizes the loader copies with (and PenBlock's lists hold) are the format's.
static_assert(2 + fixed_payload_size(Kind::Line) == 12 && 2 + fixed_payload_size(Kind::Flash) == 8 &&
              2 + fixed_payload_size(Kind::Arc) == 16 && 2 + fixed_payload_size(Kind::Arcp) == 16 &&
              2 + fixed_payload_size(Kind::Circ) == 16 && 2 + fixed_payload_size(Kind::Rect) == 12 &&
              2 + fixed_payload_size(Kind::Frec) == 12);

// The loader's point box, in ints so that it stays in registers.
struct Box {
  int xmin, ymin, xmax, ymax;
  // The casts lose nothing: the values come from int16_t words or from the PointBox the round
  // started with. An empty box comes back empty.
  PointBox points() const {
    return {static_cast<int16_t>(xmin), static_cast<int16_t>(ymin), static_cast<int16_t>(xmax),
            static_cast<int16_t>(ymax)};
  }
};

// Files a fixed-size record of `Size` bytes whose first `Points` coordinate pairs are points. Inlined, so
// that the box stays in registers (the copy's byte stores could alias it otherwise).
template <std::size_t Size, std::size_t Points>
[[gnu::always_inline]] inline void take(NodeList& list, const uint8_t* rec, Box& box) {
  // Coordinate pairs beyond `Points` are stored but don't widen the box: an ARC has three pairs,
  // of which only the centre counts, while ARCP uses all three.
  list.append<Size>(rec);
  for (std::size_t i = 0; i < Points; ++i) {
    const int x = record_word(rec, 2 * i), y = record_word(rec, 2 * i + 1);
    box.xmin = std::min(box.xmin, x);
    box.xmax = std::max(box.xmax, x);
    box.ymin = std::min(box.ymin, y);
    box.ymax = std::max(box.ymax, y);
  }
}

// The fixed part of a TEXT or POLY record in the file's form, type word included; its size.
std::size_t area_head(const Record& r, uint8_t* p) {
  const auto put = [](uint8_t* at, uint16_t w) {
    at[0] = static_cast<uint8_t>(w & 0xFF);
    at[1] = static_cast<uint8_t>(w >> 8);
  };
  put(p, r.type);
  put(p + 2, r.attribute);
  if (r.kind != Kind::Text) return 2 + fixed_payload_size(Kind::Poly);
  put(p + 4, static_cast<uint16_t>(r.x));
  put(p + 6, static_cast<uint16_t>(r.y));
  p[8] = r.orientation;
  put(p + 9, static_cast<uint16_t>(r.height));
  p[11] = r.justification;
  return 2 + fixed_payload_size(Kind::Text);
}

// Files a TEXT or POLY record of a pen, given as its fixed part (type word included) and its area: a copy
// into the pen's list, its points (the TEXT reference point, the POLY vertices and circle centres) into
// the box.
void file_area(PlotModel& model, std::size_t p, const uint8_t* head, std::size_t head_size, const uint8_t* area,
               std::size_t area_size, Box& box) {
  const auto add = [&box](int x, int y) {
    box.xmin = std::min(box.xmin, x);
    box.xmax = std::max(box.xmax, x);
    box.ymin = std::min(box.ymin, y);
    box.ymax = std::max(box.ymax, y);
  };
  const auto word = [](const uint8_t* w) { return static_cast<int16_t>(w[0] | w[1] << 8); };
  if (head[0] == (kTypeText & 0xFF)) {
    add(word(head + 4), word(head + 6));
    model.pens[p].text.append(head, head_size, area, area_size);
    ++model.tools[p].text;
  } else {
    walk_poly({area, area_size}, [&](PolyEntry e, std::size_t i) {
      if (e != PolyEntry::mark) add(word(area + i), word(area + i + 2));
    });
    model.pens[p].poly.append(head, head_size, area, area_size);
    ++model.tools[p].poly;
  }
}

}  // namespace

LoadStatus load_status(const ReadStatus& r) {
  LoadStatus s{from_read(r.code), r.offset, r.type};
  if (r.code == ReadCode::ShortHeader) s.length = r.length;
  return s;
}

LoadStatus LoadPlot(ByteSource& src, PlotModel& model) {
  FreePlot(model);
  Reader reader(src);
  const ReadStatus hs = reader.read_header(model.header, model.layers);
  if (!hs.ok()) {
    LoadStatus s = load_status(hs);
    s.word1 = model.header.magic;
    s.word2 = model.header.version;
    return s;
  }
  for (std::size_t i = 0; i < model.layers.size(); ++i) {
    if (!valid_pen(model.layers[i].pen)) {
      LoadStatus s{LoadCode::BadLayerPen, kHeaderSize + kLayerSize * i};
      s.pen = model.layers[i].pen;
      return s;
    }
  }
  {
    ByteSink sink(model.header_block);
    write_header(sink, model.header, model.layers);
  }
  model.xmin = model.header.xmin;
  model.ymin = model.header.ymin;
  model.xmax = model.header.xmax;
  model.ymax = model.header.ymax;

  // Per pen and tool kind: how many records use each value; the lists get their ndot from these at the end.
  std::vector<std::array<std::array<uint32_t, 256>, 6>> uses(kPenCount);
  // The current pen's lists by kNodeKinds (whose first six are the tool kinds, in kToolKinds order).
  int pen = 1;
  std::array<NodeList*, 7> lists{};
  const auto select_pen = [&](int number) {
    pen = number;
    for (std::size_t k = 0; k < kNodeKinds.size(); ++k) lists[k] = model.pen(pen).nodes(kNodeKinds[k]);
  };
  select_pen(1);
  const auto scan = [&]() -> LoadStatus {
    Record r;
    for (;;) {
      // Whole records straight from the buffer, as many as it holds; the reader takes what the buffer does
      // not hold whole, the file's end and errors.
      const std::span<const uint8_t> b = src.peek(16);
      const uint8_t* rec = b.data();
      const uint8_t* const end = rec + b.size();
      Tools* tools = &model.tools[static_cast<std::size_t>(pen - 1)];
      auto* counts = &uses[static_cast<std::size_t>(pen - 1)];
      Box box{model.points.xmin, model.points.ymin, model.points.xmax, model.points.ymax};
      while (end - rec >= 2 && rec[1] == 0x80) {
        const Filing& f = kFiling[rec[0]];
        if (f.size == 0) {  // TEXT or POLY, when the buffer holds all of it
          if (rec[0] != (kTypeText & 0xFF) && rec[0] != (kTypePoly & 0xFF)) break;
          const std::size_t n = whole_record_size({rec, end});
          if (n == 0) break;
          const std::size_t head = 2 + fixed_payload_size(rec[0] == (kTypeText & 0xFF) ? Kind::Text : Kind::Poly);
          Box taken = box;  // a copy whose address is taken, so that `box` stays in registers
          file_area(model, static_cast<std::size_t>(pen - 1), rec, head, rec + head, n - head, taken);
          box = taken;
          rec += n;
          continue;
        }
        if (end - rec < f.size) break;
        if (f.slot == kPenSlot) {
          if (!valid_pen(rec[3])) {
            LoadStatus s{LoadCode::BadPen, src.offset() + static_cast<uint64_t>(rec - b.data()),
                         static_cast<uint16_t>(rec[0] | rec[1] << 8)};
            s.pen = rec[3];
            model.points = box.points();
            return s;
          }
          if (rec[3] != pen) {
            select_pen(rec[3]);
            tools = &model.tools[static_cast<std::size_t>(pen - 1)];
            counts = &uses[static_cast<std::size_t>(pen - 1)];
          }
        } else {
          switch (f.slot) {  // sizes and point counts as constants
            case 0: take<12, 2>(*lists[0], rec, box); break;
            case 1: take<8, 1>(*lists[1], rec, box); break;
            case 2: take<16, 1>(*lists[2], rec, box); break;
            case 3: take<16, 3>(*lists[3], rec, box); break;
            case 4: take<16, 1>(*lists[4], rec, box); break;
            default: take<12, 2>(*lists[f.slot], rec, box); break;  // RECT, FREC
          }
          if (f.slot < 6) {
            const uint8_t value = f.slot == 1 ? rec[2] : rec[3];
            if ((*counts)[f.slot][value]++ == 0) tools->lists[f.slot].entries.push_back(ToolEntry{0, value, -1});
          } else {
            ++tools->frec;
          }
        }
        rec += f.size;
      }
      model.points = box.points();
      if (rec != b.data()) {
        src.skip(static_cast<std::size_t>(rec - b.data()));
        continue;
      }
      const uint64_t at = src.offset();
      const ReadStatus rs = reader.next(r);
      if (rs.code == ReadCode::End) return {};
      if (!rs.ok()) return load_status(rs);
      if (r.kind != Kind::Text && r.kind != Kind::Poly) return LoadStatus{LoadCode::UnknownType, at, r.type};
      uint8_t head[2 + fixed_payload_size(Kind::Text)];
      const std::size_t head_size = area_head(r, head);
      file_area(model, static_cast<std::size_t>(pen - 1), head, head_size, r.area.data(), r.area.size(), box);
      model.points = box.points();
    }
  };
  const LoadStatus status = scan();
  for (std::size_t p = 0; p < kPenCount; ++p)
    for (std::size_t k = 0; k < kToolKinds.size(); ++k)
      for (ToolEntry& e : model.tools[p].lists[k].entries) e.ndot = uses[p][k][e.w_old];
  model.loaded = status.ok();
  return status;
}

LoadStatus LoadPlot(std::span<const uint8_t> bytes, PlotModel& model) {
  ByteSource src(bytes);
  return LoadPlot(src, model);
}

// ---- Writing ----------------------------------------------------------------------------------------

Record to_record(const uint8_t* rec, std::size_t size, int pen) {
  Record r;
  // The high byte is set anew, so a record marked deleted still gets its proper type and kind
  // here.
  r.type = static_cast<uint16_t>(0x8000u | rec[0]);
  r.kind = kind_of(r.type).value_or(Kind::Empty);
  r.byte2 = rec[2];
  r.byte3 = rec[3];
  // The four leading bytes are not words, so 8, 12 and 16 bytes give 2, 4 and 6 words.
  for (std::size_t i = 0; 6 + 2 * i <= size && i < r.words.size(); ++i) r.words[i] = record_word(rec, i);
  r.pen = pen;
  return r;
}

Record to_record(const AreaNode& n, int pen) {
  Record r;
  r.type = n.type();
  r.kind = kind_of(r.type).value_or(Kind::Empty);
  r.attribute = n.attribute();
  if (r.kind == Kind::Text) {
    r.x = n.x();
    r.y = n.y();
    r.height = n.height();
    r.orientation = n.orientation();
    r.justification = n.justification();
  }
  r.area.assign(n.area(), n.area() + n.size);
  r.pen = pen;
  return r;
}

bool WritePlot(const PlotModel& model, ByteSink& out, bool replace_extents, PlotObserver* observer) {
  std::vector<uint8_t> block = model.header_block;
  if (replace_extents && block.size() >= kHeaderSize) {
    const int16_t e[4] = {model.xmin, model.ymin, model.xmax, model.ymax};
    for (int i = 0; i < 4; ++i) {
      block[4 + 2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(e[i]) & 0xFF);
      block[5 + 2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(e[i]) >> 8);
    }
  }
  out.write(block.data(), block.size());
  bool ok = true;
  for (int pen = 1; pen <= kPenCount; ++pen) {
    const PenBlock& b = model.pen(pen);
    if (b.ndot() == 0) continue;
    const Record pr = make_pen(static_cast<uint8_t>(pen));
    write_record(out, pr);
    if (observer) observer->pen(pen);
    for (Kind k : kWriteOrder) {
      if (const NodeList* list = b.nodes(k)) {
        const std::size_t size = list->record_size();
        if (!observer && list->deleted() == 0) {
          list->for_each_block([&](const uint8_t* first, std::size_t count) { out.write(first, count * size); });
          continue;
        }
        list->for_each([&](const uint8_t* rec) {
          if (record_deleted(rec)) return;
          out.write(rec, size);
          if (observer) observer->record(to_record(rec, size, pen));
        });
      } else {
        // Loaded records are whole: without an observer the list goes out block by block.
        const AreaList& areas = k == Kind::Text ? b.text : b.poly;
        if (!observer) {
          areas.for_each_block([&](const uint8_t* first, std::size_t bytes) { out.write(first, bytes); });
          continue;
        }
        areas.for_each([&](const AreaNode& n) {
          const Record r = to_record(n, pen);
          ok = write_record(out, r) && ok;
          observer->record(r);
        });
      }
    }
  }
  return out.flush() && ok;
}

void FreePlot(PlotModel& model) {
  // Emptied in place: a new deque would allocate its first block again.
  for (PenBlock& b : model.pens) {
    for (Kind k : kNodeKinds) b.nodes(k)->clear();
    b.text.clear();
    b.poly.clear();
  }
  for (Tools& t : model.tools) t = Tools{};
  model.layers.clear();
  model.header_block.clear();
  model.header = PltHeader{};
  model.xmin = model.ymin = model.xmax = model.ymax = 0;
  model.points = PointBox{};
  model.loaded = false;
}

}  // namespace plot

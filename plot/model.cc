#include "plot/model.h"

#include <algorithm>
#include <cstring>

namespace plot {

// ---- Pens and tools ---------------------------------------------------------------------------------

std::deque<Node>* PenBlock::nodes(Kind kind) {
  return const_cast<std::deque<Node>*>(static_cast<const PenBlock*>(this)->nodes(kind));
}

const std::deque<Node>* PenBlock::nodes(Kind kind) const {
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
  const std::deque<Node>* list = nodes(kind);
  return list ? list->size() : 0;
}

std::size_t PenBlock::ndot() const {
  std::size_t n = 0;
  for (Kind k : kWriteOrder) n += count(k);
  return n;
}

namespace {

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

// ---- Area pool --------------------------------------------------------------------------------------

namespace {
constexpr std::size_t kAreaBlock = 64 * 1024;
}

uint8_t* AreaPool::allocate(std::size_t n) {
  if (n > left_) {
    // An area bigger than a block gets a block of its own, so no block wastes more than a small area.
    const std::size_t size = std::max(n, kAreaBlock);
    blocks_.push_back(std::make_unique<uint8_t[]>(size));
    next_ = blocks_.back().get();
    left_ = size;
  }
  uint8_t* p = next_;
  next_ += n;
  left_ -= n;
  return p;
}

void AreaPool::clear() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  left_ = 0;
  next_ = nullptr;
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
    case ReadCode::Ok:
    case ReadCode::End: break;
  }
  return LoadCode::Ok;
}

bool valid_pen(int pen) { return pen >= 1 && pen <= kPenCount; }

// Counts a tool value on its list: `index` maps a value to its entry + 1 (0: not yet on the list).
void count_tool(ToolList& list, std::array<uint16_t, 256>& index, uint8_t value) {
  uint16_t& at = index[value];
  if (at == 0) {
    list.entries.push_back(ToolEntry{0, value, -1});
    at = static_cast<uint16_t>(list.entries.size());
  }
  ++list.entries[at - 1u].ndot;
}

}  // namespace

LoadStatus LoadPlot(ByteSource& src, PlotModel& model) {
  FreePlot(model);
  Reader reader(src);
  const ReadStatus hs = reader.read_header(model.header, model.layers);
  if (!hs.ok()) {
    LoadStatus s{from_read(hs.code), hs.offset};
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

  // Per pen and tool kind: value -> entry + 1.
  std::vector<std::array<std::array<uint16_t, 256>, 6>> index(kPenCount);
  Record r;
  for (;;) {
    const uint64_t at = src.offset();
    const ReadStatus rs = reader.next(r);
    if (rs.code == ReadCode::End) break;
    if (!rs.ok()) return LoadStatus{from_read(rs.code), rs.offset, rs.type};
    if (r.kind == Kind::Empty) return LoadStatus{LoadCode::UnknownType, at, r.type};
    if (!valid_pen(r.pen)) {
      LoadStatus s{LoadCode::BadPen, at, r.type};
      s.pen = r.pen;
      return s;
    }
    if (r.kind == Kind::Pen) continue;
    const std::size_t p = static_cast<std::size_t>(r.pen - 1);
    PenBlock& block = model.pens[p];
    Tools& tools = model.tools[p];
    if (r.kind == Kind::Text || r.kind == Kind::Poly) {
      AreaNode n;
      n.type = r.type;
      n.attribute = r.attribute;
      n.x = r.x;
      n.y = r.y;
      n.height = r.height;
      n.orientation = r.orientation;
      n.justification = r.justification;
      n.size = static_cast<uint32_t>(r.area.size());
      n.area = model.areas.allocate(r.area.size());
      std::memcpy(n.area, r.area.data(), r.area.size());
      if (r.kind == Kind::Text) {
        block.text.push_back(n);
        ++tools.text;
      } else {
        block.poly.push_back(n);
        ++tools.poly;
      }
      continue;
    }
    Node n;
    n.type = r.type;
    n.byte2 = r.byte2;
    n.byte3 = r.byte3;
    n.words = r.words;
    block.nodes(r.kind)->push_back(n);
    const int t = tool_index(r.kind);
    if (t >= 0)
      count_tool(tools.lists[static_cast<std::size_t>(t)], index[p][static_cast<std::size_t>(t)],
                 tool_byte(r.kind, n));
    else
      ++tools.frec;
  }
  model.loaded = true;
  return {};
}

LoadStatus LoadPlot(std::span<const uint8_t> bytes, PlotModel& model) {
  ByteSource src(bytes);
  return LoadPlot(src, model);
}

// ---- Writing ----------------------------------------------------------------------------------------

Record to_record(const Node& n, int pen) {
  Record r;
  r.type = n.type;
  r.kind = kind_of(n.type).value_or(Kind::Empty);
  r.byte2 = n.byte2;
  r.byte3 = n.byte3;
  r.words = n.words;
  r.pen = pen;
  return r;
}

Record to_record(const AreaNode& n, int pen) {
  Record r;
  r.type = n.type;
  r.kind = kind_of(n.type).value_or(Kind::Empty);
  r.attribute = n.attribute;
  r.x = n.x;
  r.y = n.y;
  r.height = n.height;
  r.orientation = n.orientation;
  r.justification = n.justification;
  r.area.assign(n.area, n.area + n.size);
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
      if (const std::deque<Node>* list = b.nodes(k)) {
        for (const Node& n : *list) {
          if (n.deleted) continue;
          const Record r = to_record(n, pen);
          ok = write_record(out, r) && ok;
          if (observer) observer->record(r);
        }
      } else {
        for (const AreaNode& n : k == Kind::Text ? b.text : b.poly) {
          const Record r = to_record(n, pen);
          ok = write_record(out, r) && ok;
          if (observer) observer->record(r);
        }
      }
    }
  }
  return out.flush() && ok;
}

void FreePlot(PlotModel& model) {
  for (PenBlock& b : model.pens) b = PenBlock{};
  for (Tools& t : model.tools) t = Tools{};
  model.areas.clear();
  model.layers.clear();
  model.header_block.clear();
  model.header = PltHeader{};
  model.xmin = model.ymin = model.xmax = model.ymax = 0;
  model.loaded = false;
}

}  // namespace plot

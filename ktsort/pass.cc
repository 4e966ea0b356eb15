#include "ktsort/pass.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "dos/codepage.h"
#include "dos/format.h"

namespace ktsort {

namespace {

using namespace dos::literals;
using dos::format;

constexpr const char* kNotPlot = "Input file is not PLT-file\n";

// The first entry of a POLY entry list (the list holds at least its end entry).
Point first_entry(const plot::Record& r) {
  const auto word = [&](std::size_t at) {
    return static_cast<int16_t>(static_cast<uint16_t>(r.area[at] | r.area[at + 1] << 8));
  };
  return {word(0), word(2)};
}

// The travel points of a record and the points tested against the window.
struct Points {
  Primitive travel;
  Point checked[2];
  int checked_count = 1;
};

Points points_of(const plot::Record& r) {
  Points p;
  const Point first{r.words[0], r.words[1]};
  const Point second{r.words[2], r.words[3]};
  switch (r.kind) {
    case plot::Kind::Line:
      p.travel = {first, second, true};
      p.checked[0] = first, p.checked[1] = second, p.checked_count = 2;
      return p;
    case plot::Kind::Rect:
    case plot::Kind::Frec:
      p.travel = {first, first, false};
      p.checked[0] = first, p.checked[1] = second, p.checked_count = 2;
      return p;
    case plot::Kind::Text: {
      const Point at{r.x, r.y};
      p.travel = {at, at, false};
      p.checked[0] = at;
      return p;
    }
    case plot::Kind::Poly: {
      const Point at = first_entry(r);
      p.travel = {at, at, false};
      p.checked[0] = at;
      return p;
    }
    default:  // ARC, CIRC, ARCP by their centre, FLASH by its point
      p.travel = {first, first, false};
      p.checked[0] = first;
      return p;
  }
}

bool inside(const plot::PltHeader& h, Point p) {
  return h.xmin <= p.x && p.x <= h.xmax && h.ymin <= p.y && p.y <= h.ymax;
}

bool inside(const plot::PltHeader& h, const Points& p) {
  for (int k = 0; k < p.checked_count; ++k)
    if (!inside(h, p.checked[k])) return false;
  return true;
}

}  // namespace

std::string cut_short(const plot::ReadStatus& s) { return "Input file " + plot::describe_cut(s) + "\n"; }

namespace {

Error read_error(const plot::ReadStatus& s) {
  switch (s.code) {
    case plot::ReadCode::UnknownType:
      return format("Данный тип в программе неопределен TIP[X%x]\n"_cp866, s.type);
    case plot::ReadCode::TruncatedRecord: return cut_short(s);
    default:
      return std::string("Read error in the input file\n");
  }
}

// A record of the stream as a pass sees it: its pen (0 before the first PEN record) and whether it
// takes part at all; calls `take` (pen, record, points) for every record that does. PEN and empty
// records never reach it. `left` (the counting pass only) counts the others by reason.
template <typename Take>
Error read_records(plot::ByteSource& in, const PlotHead& head, LeftOut* left, Take&& take) {
  // No limit but memory: a long TEXT string or POLY list is a record like any other.
  plot::Reader reader(in, plot::ReaderOptions{std::numeric_limits<std::size_t>::max()});
  plot::Record r;
  int pen = 0;
  for (;;) {
    const plot::ReadStatus s = reader.next(r);
    if (s.code == plot::ReadCode::End) return std::nullopt;
    if (!s.ok()) return read_error(s);
    if (r.kind == plot::Kind::Pen) {
      pen = r.byte3;
      continue;
    }
    if (r.kind == plot::Kind::Empty) continue;
    const Points p = points_of(r);
    uint64_t LeftOut::*reason = nullptr;
    if (!inside(head.header, p)) {
      reason = &LeftOut::outside_window;
    } else if (pen == 0) {
      reason = &LeftOut::no_pen;
    } else if (pen >= kPens) {
      reason = &LeftOut::pen_above_16;
    } else if (!head.pen_used[static_cast<std::size_t>(pen)]) {
      reason = &LeftOut::unnamed_pen;
    } else if (Error e = take(pen, r, p.travel)) {
      return e;
    }
    if (reason && left) ++(left->*reason);
  }
}

}  // namespace

std::string too_many_records(int pen) {
  return format("Карандаш [%d]. Превышено максимальное число примитивов.\n"_cp866, pen);
}

std::string out_of_memory(int pen) { return format("Карандаш [%d]. Кончилась память.\n"_cp866, pen); }

Error read_head(plot::ByteSource& in, PlotHead& head, plot::ByteSink* copy) {
  const uint64_t start = in.offset();
  plot::Reader reader(in);
  const plot::ReadStatus s = reader.read_header(head.header, head.layers);
  const uint64_t read = in.offset() - start;
  if (copy) {  // the header's words and the table's entries as far as they were read whole
    std::vector<uint8_t> bytes;
    {
      plot::ByteSink sink(bytes);
      plot::write_header(sink, head.header, head.layers);
    }
    copy->write(bytes.data(), std::min<std::size_t>(bytes.size(), read & ~uint64_t{1}));
  }
  switch (s.code) {
    case plot::ReadCode::Ok: break;
    case plot::ReadCode::BadVersion: return std::string("Illegal vers. ZAVR [1.31, 2.0, 3.0, 4.5]\n");
    case plot::ReadCode::IoError: return std::string("Read error in the input file\n");
    case plot::ReadCode::ShortHeader:
    case plot::ReadCode::ShortLayerTable: return cut_short(s);
    default: return std::string(kNotPlot);
  }
  head.pen_used = {};
  for (const plot::PltLayer& l : head.layers)
    if (l.pen < kPens) head.pen_used[l.pen] = true;
  return std::nullopt;
}

Counting start_counting(const PlotHead& head) {
  Counting c;
  for (PenStats& s : c.stats) s.last = head.corner();
  return c;
}

Error count_pass(plot::ByteSource& in, const PlotHead& head, uint64_t limit, Counting& c) {
  return read_records(in, head, &c.left_out, [&](int pen, const plot::Record&, const Primitive& p) -> Error {
    if (!count_primitive(c.stats[static_cast<std::size_t>(pen)], p, limit)) return too_many_records(pen);
    return std::nullopt;
  });
}

void PenRecords::reserve(std::size_t records) {
  bytes.reserve(records * (2 + plot::fixed_payload_size(plot::Kind::Line)));
  starts.reserve(records);
  table.reserve(records);
}

Error store_pass(plot::ByteSource& in, const PlotHead& head, int pen, PenRecords& out) {
  try {
    Error e;
    {
      plot::ByteSink sink(out.bytes);
      uint64_t at = out.bytes.size();
      e = read_records(in, head, nullptr, [&](int p, const plot::Record& r, const Primitive& t) -> Error {
        if (p != pen) return std::nullopt;
        if (at / 4 > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
        out.starts.push_back(static_cast<uint32_t>(at / 4));
        out.table.push_back(t);
        plot::write_record(sink, r);  // as it stood in the file
        at += plot::record_size(r);
        return std::nullopt;
      });
    }
    return e;
  } catch (const std::bad_alloc&) {
    return out_of_memory(pen);
  }
}

void write_pen(plot::ByteSink& out, int pen, PenRecords& pr, const Ordering& order) {
  const uint8_t pen_record[4] = {plot::kTypePen & 0xFF, plot::kTypePen >> 8, 0, static_cast<uint8_t>(pen)};
  out.write(pen_record, sizeof pen_record);
  const std::vector<uint64_t>& v = order.visit_order;
  for (std::size_t k = 0; k < v.size(); ++k) {
    // The records are read in a scattered order: ask for each one's lines well before it is written.
    if (k + 32 < v.size()) {
      __builtin_prefetch(&pr.starts[v[k + 32]]);
      __builtin_prefetch(&order.reversed[v[k + 32]]);
    }
    if (k + 16 < v.size()) __builtin_prefetch(pr.bytes.data() + std::size_t{pr.starts[v[k + 16]]} * 4);
    const uint64_t slot = v[k];
    const std::size_t start = std::size_t{pr.starts[slot]} * 4;
    const uint8_t* rec = pr.bytes.data() + start;
    const std::size_t size = (slot + 1 < pr.starts.size() ? std::size_t{pr.starts[slot + 1]} * 4 : pr.bytes.size()) - start;
    const auto kind = plot::kind_of(static_cast<uint16_t>(rec[0] | rec[1] << 8));
    if (order.reversed[slot] && kind == plot::Kind::Line) {  // the ends' X and Y trade places
      uint8_t line[12];
      std::memcpy(line, rec, 4);
      std::memcpy(line + 4, rec + 8, 4);
      std::memcpy(line + 8, rec + 4, 4);
      out.write(line, sizeof line);
    } else {
      out.write(rec, size);
    }
  }
}

}  // namespace ktsort

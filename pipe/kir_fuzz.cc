// Feeds arbitrary plot bytes to the KIR converter with the built-in font and a width table.
// A plot that holds no TEXT record must come out as itself without its zero type words; the
// converter is checked for that only when the input's records are all fixed-size, read here
// with the shared plot reader. A plot that the shared reader finds cut short (before any word pipe
// does not know) must be refused with where it ends, as the last thing said.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pipe/kir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const strokefont::GlyphTable glyphs = strokefont::builtin_glyphs();
  static const strokefont::WidthTable widths = strokefont::builtin_width_table();
  std::vector<uint8_t> kir;
  int status = 0;
  std::string last_said;
  {
    plot::ByteSource in({data, size});
    plot::ByteSink out(kir);
    status = kir::convert(in, out, kir::Fonts{glyphs, widths}, [&](std::string_view s) { last_said = s; });
  }
  {
    plot::ByteSource whole({data, size});
    plot::Reader reader(whole, plot::ReaderOptions{SIZE_MAX});
    plot::PltHeader h;
    std::vector<plot::PltLayer> l;
    plot::Record rec;
    plot::ReadStatus s = reader.read_header(h, l);
    while (s.ok() && rec.type != plot::kTypeEmptyAlt) s = reader.next(rec);
    if (s.cut_short() && (status != 1 || last_said != "Input File " + plot::describe_cut(s) + "\n")) std::abort();
  }

  // The expected copy of a complete plot of fixed-size records.
  plot::ByteSource src({data, size});
  plot::Reader reader(src);
  plot::PltHeader header;
  std::vector<plot::PltLayer> layers;
  if (!reader.read_header(header, layers).ok()) return 0;
  std::vector<uint8_t> expected(data, data + src.offset());
  plot::Record r;
  for (;;) {
    const uint64_t start = src.offset();
    const plot::ReadStatus s = reader.next(r);
    if (s.code == plot::ReadCode::End) break;
    if (!s.ok() || r.kind == plot::Kind::Text || r.kind == plot::Kind::Poly ||
        r.type == plot::kTypeEmptyAlt)
      return 0;
    if (r.type != plot::kTypeEmpty) expected.insert(expected.end(), data + start, data + src.offset());
  }
  if (status != 0 || kir != expected) std::abort();
  return 0;
}

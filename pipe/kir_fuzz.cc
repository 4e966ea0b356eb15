// Feeds arbitrary plot bytes to the KIR converter with the built-in font and a width table.
// A plot that holds no TEXT record must come out as itself without its zero type words; the
// converter is checked for that only when the input's records are all fixed-size, read here
// with the shared plot reader.
#include <cstdlib>

#include "pipe/kir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const strokefont::GlyphTable glyphs = strokefont::builtin_glyphs();
  static const strokefont::WidthTable widths = strokefont::builtin_width_table();
  std::vector<uint8_t> kir;
  int status = 0;
  {
    plot::ByteSource in({data, size});
    plot::ByteSink out(kir);
    status = kir::convert(in, out, kir::Fonts{glyphs, widths}, [](std::string_view) {});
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

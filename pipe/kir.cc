#include "pipe/kir.h"

#include <array>
#include <bit>
#include <cstdio>

#include "dos/codepage.h"
#include "dos/console.h"
#include "dos/format.h"
#include "dos/output_file.h"
#include "dos/path.h"
#include "dos/samefile.h"

namespace kir {

using namespace dos::literals;

namespace {

// A point that no stroke of the coordinate field ends on.
constexpr uint16_t kNoStrokeX = 0x7F9F;
constexpr uint16_t kNoStrokeY = 0x7FF9;


uint16_t low16(int v) { return static_cast<uint16_t>(v); }

// Type word and payload of the records pipe copies as they stand; 0 for TEXT, POLY, the empty words and
// unknown words. Every such type word is 0x80xx.
constexpr std::size_t fixed_record_size(uint16_t type) {
  return type >> 8 == 0x80 ? plot::kFixedRecordSize80[type & 0xFF] : 0;
}
constexpr std::size_t kLongestFixedRecord = 16;

// The bytes at the front of `b` that are whole records pipe copies as they stand: fixed-size records and
// POLY records whose entry list ends in `b`. Stops before anything else and where a record may not be
// whole.
std::size_t verbatim_run(std::span<const uint8_t> b) {
  std::size_t at = 0;
  while (at + kLongestFixedRecord <= b.size() && b[at + 1] == 0x80) {
    std::size_t n = plot::kFixedRecordSize80[b[at]];
    if (n == 0 && b[at] == (plot::kTypePoly & 0xFF)) n = plot::whole_record_size(b.subspan(at));
    if (n == 0) break;
    at += n;
  }
  return at;
}

class Converter {
 public:
  Converter(plot::ByteSource& in, plot::ByteSink& out, const Fonts& fonts, const Say& say)
      : in_(in), out_(out), fonts_(fonts), say_(say) {}

  int run() {
    // A file cut short is refused where it ends, in this one pass: the KIR file is not whole then.
    const int magic = copy_word();
    const int version = copy_word();
    if (magic < 0) return cut({plot::ReadCode::ShortHeader, 0, 0, in_.offset()});
    if (magic != plot::kMagic) return finish("Input File is not PLT-file\n", 1);
    if (version < 0) return cut({plot::ReadCode::ShortHeader, 0, 0, in_.offset()});
    if (!plot::is_known_version(static_cast<uint16_t>(version)))
      return finish("Illegal vers. ZAVR not 1.31 or not 2.0 or not 4.50\n", 1);
    int layer_count = 0;
    for (int i = 0; i < 8; ++i) {
      const int w = copy_word();
      if (w < 0) return cut({plot::ReadCode::ShortHeader, 0, 0, in_.offset()});
      if (i == 6) layer_count = w;
    }
    if (const std::optional<uint64_t> entry = list_layers(layer_count))
      return cut({plot::ReadCode::ShortLayerTable, *entry, 0, 0});

    for (;;) {
      // What the buffer holds of records copied as they stand goes out in one piece; the rest (type word 0,
      // TEXT, the file's end and errors) record by record.
      const std::span<const uint8_t> ahead = in_.peek(kLongestFixedRecord);
      if (const std::size_t run = verbatim_run(ahead)) {
        out_.write(ahead.data(), run);
        in_.skip(run);
        continue;
      }
      const uint64_t at = in_.offset();
      const int lo = in_.get();
      if (lo < 0) break;
      const int hi = in_.get();
      if (hi < 0) return cut({plot::ReadCode::TruncatedRecord, at, static_cast<uint16_t>(lo), 0});
      const int type = lo | hi << 8;
      switch (copy_record(type)) {
        case Copied::whole: break;
        case Copied::unknown:
          return finish(dos::format("Данный тип примитива в программе неопределен TIP[X%x]\n"_cp866, type), 1);
        case Copied::cut: return cut({plot::ReadCode::TruncatedRecord, at, static_cast<uint16_t>(type), 0});
      }
    }
    return finish({}, 0);
  }

 private:
  enum class Copied { whole, unknown, cut };

  // One record after its type word: put_word (type) and copy_word / copy_byte by its kind. `unknown` for a
  // type word that is no record kind of pipe, `cut` when the file ends inside the record.
  Copied copy_record(int type) {
    switch (type) {
      case plot::kTypeEmpty: return Copied::whole;
      case plot::kTypeText: return kir_text() ? Copied::whole : Copied::cut;
      case plot::kTypePoly:
        put_word(type);
        return copy_poly() ? Copied::whole : Copied::cut;
      default: break;
    }
    const std::size_t n = fixed_record_size(static_cast<uint16_t>(type));
    if (n == 0) return Copied::unknown;
    put_word(type);
    return copy_bytes(n - 2) ? Copied::whole : Copied::cut;
  }

  // The run ends at a cut: where the file ends.
  int cut(const plot::ReadStatus& where) { return finish("Input File " + plot::describe_cut(where) + "\n", 1); }

  int copy_byte() {
    const int b = in_.get();
    if (b >= 0) out_.put(static_cast<uint8_t>(b));
    return b;
  }
  int copy_word() {
    const int lo = copy_byte();
    if (lo < 0) return -1;
    const int hi = copy_byte();
    if (hi < 0) return -1;
    return lo | hi << 8;
  }
  // copy_byte n times: whatever of the n bytes the input still has; false when it had fewer.
  bool copy_bytes(std::size_t n) {
    uint8_t buf[16];
    const std::size_t got = in_.read(buf, n);
    out_.write(buf, got);
    return got == n;
  }
  void put_word(int w) { out_.put_word(low16(w)); }

  // The message (if any), then the KIR file is flushed; a failed write fails the run.
  int finish(std::string_view message, int status) {
    if (!message.empty()) say_(message);
    if (!out_.flush()) {
      say_("ERROR !!!\n");
      return 1;
    }
    return status;
  }

  // The offset of an entry the file ends inside, if it does.
  std::optional<uint64_t> list_layers(int count) {
    say_("\tИмя слоя        Номер карандаша для рисования\n"_cp866);
    for (int i = 0; i < count; ++i) {
      const uint64_t at = in_.offset();
      char name[7] = {};
      int b = 0;
      for (int k = 0; k < 6 && b >= 0; ++k) name[k] = static_cast<char>(b = copy_byte());
      const int pen = b < 0 ? -1 : copy_byte();
      const int layer = pen < 0 ? -1 : copy_byte();
      if (layer < 0) return at;  // no line for a partial entry
      say_(dos::format("\t%-10s\t%d\n", name, pen));
    }
    return std::nullopt;
  }

  // The attribute word, then whole entries up to and including POLY_END (0x8080, 0). The end is
  // looked for on entry boundaries only: an attribute or circle reserved word of 0x8080 before a
  // word 0 is no end, and would otherwise leave the rest of the list to be read as type words.
  // False when the file ends before POLY_END.
  bool copy_poly() {
    if (copy_word() < 0) return false;
    for (;;) {
      const int first = copy_word();
      if (first < 0) return false;
      const int second = copy_word();
      if (second < 0) return false;
      if (first == plot::kPolyEnd && second == 0) return true;
    }
  }

  // False, with nothing drawn, when the file ends inside the record.
  bool kir_text() {
    const int attribute = in_.get_word();
    const int x = in_.get_word();
    const int y = in_.get_word();
    const int orientation = in_.get();
    const int height_word = in_.get_word();
    const int j = in_.get();
    if (attribute < 0 || x < 0 || y < 0 || orientation < 0 || height_word < 0 || j < 0) return false;
    const int height = static_cast<int16_t>(height_word);
    stroke_width_ = strokefont::width_for_height(fonts_.widths, height);

    bool ended = false;
    strokefont::TextString s = strokefont::read_text_string([this, &ended] {
      const int b = in_.get();
      ended = ended || b < 0;
      return b;
    });
    if (ended) return false;
    if (!s.note.empty()) say_(s.note);
    const int advance = height * 3 / 4;
    const strokefont::Point ref{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    const strokefont::LayoutResult placed =
        strokefont::layout_text(j, orientation, height, advance, ref, s.text);
    if (!placed.layout) {
      say_(placed.message);
    } else {
      strokefont::draw_text(fonts_.glyphs, *placed.layout, s.text, height, advance, s.overline,
                            [this](const strokefont::Stroke& st) { chain_stroke(st); });
    }
    stroke_chain_ = 0;
    return true;
  }

  // Counts connected strokes of a glyph run; the overline does not take part.
  void chain_stroke(const strokefont::Stroke& s) {
    if (!s.overline) {
      if (s.starts_run) stroke_chain_ = 0;
      if (low16(s.from.x) == last_x_ && low16(s.from.y) == last_y_) ++stroke_chain_;
    }
    write_stroke(s.from.x, s.from.y, s.to.x, s.to.y);
  }

  // A stroke record (LINE) for the first two strokes of a run, a continuation for further ones. The
  // words are put together in registers and stored whole: bytes stored one by one and read back as one
  // word would stall every stroke.
  void write_stroke(int x1, int y1, int x2, int y2) {
    if (stroke_chain_ <= 1) {
      const uint32_t head = le(uint32_t{plot::kTypeLine} | static_cast<uint32_t>(stroke_width_ & 0xFF) << 24);
      out_.write(reinterpret_cast<const uint8_t*>(&head), sizeof head);
    }
    const uint64_t ends = le(uint64_t{low16(x1)} | uint64_t{low16(y1)} << 16 | uint64_t{low16(x2)} << 32 |
                             uint64_t{low16(y2)} << 48);
    out_.write(reinterpret_cast<const uint8_t*>(&ends), sizeof ends);
    last_x_ = low16(x2);
    last_y_ = low16(y2);
  }
  // A value in the file's byte order, low byte first.
  static uint32_t le(uint32_t v) {
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap32(v);
    return v;
  }
  static uint64_t le(uint64_t v) {
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(v);
    return v;
  }

  plot::ByteSource& in_;
  plot::ByteSink& out_;
  const Fonts& fonts_;
  const Say& say_;
  uint16_t last_x_ = kNoStrokeX, last_y_ = kNoStrokeY;
  uint16_t stroke_chain_ = 0;
  int stroke_width_ = 0;
};

void say_console(std::string_view cp866) { dos::con_write(cp866); }

}  // namespace

std::optional<Names> form_names(std::string_view arg) {
  const std::size_t dot = arg.find('.');
  const std::string_view base = arg.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? ".PLT" : arg.substr(dot);
  Names n{std::string(base) + std::string(extension), std::string(base) + ".KIR"};
  if (base.size() > kMaxBase || extension.size() > kMaxExtension || n.input.size() > kMaxName ||
      n.output.size() > kMaxName)
    return std::nullopt;
  return n;
}

int convert(plot::ByteSource& in, plot::ByteSink& out, const Fonts& fonts, const Say& say) {
  return Converter(in, out, fonts, say).run();
}

int run(int argc, char** argv) {
  if (argc != 2) {
    dos::con_write("V4.50 Usage: pipe File<.plt>\n");
    return 1;
  }
  strokefont::GlyphTable glyphs = strokefont::builtin_glyphs();
  strokefont::WidthTable widths{};
  std::string refused;
  for (const std::string& note : strokefont::load_font(glyphs, dos::read_file, &refused)) dos::con_write(note);
  for (const std::string& note : strokefont::load_width_table(widths, dos::read_file, &refused)) dos::con_write(note);
  if (!refused.empty()) {
    dos::con_write(refused);
    return 1;
  }

  const std::optional<Names> names = form_names(argv[1]);
  if (!names) {
    dos::con_printf("File name too long [%s]\n", dos::utf8_to_cp866(argv[1]).c_str());
    return 1;
  }
  dos::File in = dos::open_file(names->input, "rb");
  if (!in) {
    dos::con_printf("Can't open PLT-File [%s]\n", dos::utf8_to_cp866(names->input).c_str());
    return 1;
  }
  // BOARD.KIR as the argument would name the input as its own output and truncate it.
  if (dos::file_id(names->output) == dos::file_id(in.get())) {
    dos::con_printf("Input and output are the same file [%s]\n",
                    dos::utf8_to_cp866(names->input).c_str());
    return 1;
  }
  // Replaced only by a whole KIR file: a run that stops keeps the old one.
  dos::OutputFile out = dos::OutputFile::open(names->output);
  if (!out) {
    dos::con_printf("Can't open NEW-File.KIR [%s]\n", dos::utf8_to_cp866(names->output).c_str());
    return 1;
  }

  plot::ByteSource src(in.get());
  int status = 0;
  {
    plot::ByteSink sink(out.get());
    status = convert(src, sink, Fonts{glyphs, widths}, say_console);
  }
  if (src.failed()) {
    dos::con_printf("Can't read PLT-File [%s]\n", dos::utf8_to_cp866(names->input).c_str());
    status = 1;
  }
  if (status == 0 && !out.commit()) {
    dos::con_write("ERROR !!!\n");
    status = 1;
  }
  return status;
}

}  // namespace kir

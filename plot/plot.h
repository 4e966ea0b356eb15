// The PLT file: a 20-byte header, a table of 8-byte layer entries and a stream of records, each a
// type word and its payload, little-endian, up to the physical end of the file (no end record).
//
// Offered here:
//   - the header and layer types and the record type words as named constants;
//   - ByteSource / ByteSink: buffered byte streams over memory or a FILE* (files of 200 MB stream);
//   - Reader: the header, the layer table and one record at a time, with the pen in force and
//     distinct status codes for a short header, a short layer table, a truncated record, an
//     unknown type word and an over-long TEXT string or POLY entry list;
//   - check_plot / check_records: a whole file read through once to see that it does not end inside
//     its header, its layer table or a record;
//   - whole_record_size: the size of a record at the front of a buffer once all of it is there, for
//     the passes that take records in bulk from ByteSource::peek;
//   - the writer: header, layer table and records, byte for byte as laid out in the file;
//   - builders for new records (make_line ... make_text, PolyBuilder).
// TEXT string areas and POLY entry lists are kept raw (terminator and padding included), so a
// record read and written again is the same bytes. Nothing read from a file is used as an index.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plot {

// ---- Header and layer table ----------------------------------------------------------------

constexpr uint16_t kMagic = 0x804E;
constexpr std::size_t kHeaderSize = 20;
constexpr std::size_t kLayerSize = 8;
constexpr std::size_t kLayerNameSize = 6;

// Versions 2, 3 and 4 (CAD releases 1.31/2.0, 3.0 and 4.50) share one layout.
constexpr bool is_known_version(uint16_t version) { return version >= 2 && version <= 4; }

struct PltHeader {
  uint16_t magic = kMagic;
  uint16_t version = 4;
  int16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  uint16_t reserved1 = 0, reserved2 = 0;  // words 6 and 7, carried unchanged
  uint16_t layer_count = 0;
  uint16_t reserved3 = 0;  // word 9, carried unchanged
};

struct PltLayer {
  std::array<uint8_t, kLayerNameSize> name{};  // cp866, NUL-padded; six characters have no NUL
  uint8_t pen = 1;
  uint8_t layer = 0;  // layer number byte

  // The name up to its first NUL (at most six bytes).
  std::string name_string() const;
  // A layer entry with `name` cut to six bytes.
  static PltLayer make(std::string_view name, uint8_t pen, uint8_t layer);
};

// ---- Record type words ---------------------------------------------------------------------

constexpr uint16_t kTypePen = 0x80A9;
constexpr uint16_t kTypeLine = 0x80A8;
constexpr uint16_t kTypeLineAlt = 0x809E;  // the second LINE code, drawn alike
constexpr uint16_t kTypeRect = 0x80A6;
constexpr uint16_t kTypeFrec = 0x80A7;
constexpr uint16_t kTypeArc = 0x807A;
constexpr uint16_t kTypeCirc = 0x80A4;
constexpr uint16_t kTypeArcp = 0x80A5;
constexpr uint16_t kTypeFlash = 0x80A1;
constexpr uint16_t kTypeFlashAlt = 0x8095;  // the second FLASH code, same payload
constexpr uint16_t kTypeText = 0x80A2;
constexpr uint16_t kTypePoly = 0x80A3;

// The two type words that stand alone, without payload. 0 is dropped by pipe and skipped by
// KTPHOTO and KTSORT; 0x80AA (next after PEN) is skipped by KTPHOTO and KTSORT. Neither is a
// coordinate of the -30000..30000 field nor any other type word or POLY entry mark.
constexpr uint16_t kTypeEmpty = 0x0000;
constexpr uint16_t kTypeEmptyAlt = 0x80AA;

// POLY entry list marks (first word of an entry; the second word is 0).
constexpr uint16_t kContourBreak = 0x807E;
constexpr uint16_t kCircleMark = 0x807F;
constexpr uint16_t kPolyEnd = 0x8080;

enum class Kind : uint8_t { Pen, Line, Rect, Frec, Arc, Circ, Arcp, Flash, Text, Poly, Empty };

// The kind of a type word, or nothing for a word that is not a record type.
constexpr std::optional<Kind> kind_of(uint16_t type) {
  switch (type) {
    case kTypePen: return Kind::Pen;
    case kTypeLine:
    case kTypeLineAlt: return Kind::Line;
    case kTypeRect: return Kind::Rect;
    case kTypeFrec: return Kind::Frec;
    case kTypeArc: return Kind::Arc;
    case kTypeCirc: return Kind::Circ;
    case kTypeArcp: return Kind::Arcp;
    case kTypeFlash:
    case kTypeFlashAlt: return Kind::Flash;
    case kTypeText: return Kind::Text;
    case kTypePoly: return Kind::Poly;
    case kTypeEmpty:
    case kTypeEmptyAlt: return Kind::Empty;
    default: return std::nullopt;
  }
}
const char* kind_name(Kind kind);  // "PEN", "LINE", ... "EMPTY"

// ---- Records -------------------------------------------------------------------------------

// One record as read or to be written. Field use by kind (offsets from the record start):
//   PEN          byte2 reserved (0), byte3 pen number
//   LINE/RECT    byte2 reserved (KTSERV's deletion mark), byte3 width; words[0..3] x1 y1 x2 y2
//   FREC         byte2 reserved, byte3 unused; words[0..3] corners
//   ARC/CIRC     byte2 kind byte, byte3 width; words[0..5] xc yc r reserved start_angle end_angle
//   ARCP         byte2 kind byte, byte3 width; words[0..5] xc yc x2 y2 x3 y3
//   FLASH        byte2 aperture, byte3 reserved; words[0..1] x y
//   TEXT         attribute, x, y, orientation, height, justification; area = string area
//   POLY         attribute; area = entry list up to and including 80 80 00 00
//   EMPTY        nothing but the type word
struct Record {
  uint16_t type = kTypeEmpty;
  Kind kind = Kind::Empty;
  uint8_t byte2 = 0, byte3 = 0;
  std::array<int16_t, 6> words{};
  uint16_t attribute = 0;  // TEXT, POLY
  int16_t x = 0, y = 0;    // TEXT reference point
  uint8_t orientation = 0;
  int16_t height = 0;
  uint8_t justification = 0;
  std::vector<uint8_t> area;  // TEXT string area / POLY entry list, raw
  int pen = 1;                // pen in force for this record (a PEN record: its new pen)
};

// Bytes of payload after the type word for the fixed-size kinds; TEXT counts its 10 fixed bytes
// and POLY its attribute word (the area follows).
constexpr std::size_t fixed_payload_size(Kind kind) {
  switch (kind) {
    case Kind::Pen: return 2;
    case Kind::Line:
    case Kind::Rect:
    case Kind::Frec: return 10;
    case Kind::Arc:
    case Kind::Circ:
    case Kind::Arcp: return 14;
    case Kind::Flash: return 6;
    case Kind::Text: return 10;
    case Kind::Poly: return 2;
    case Kind::Empty: return 0;
  }
  return 0;
}
// Whole record size in the file: type word + payload (+ area).
std::size_t record_size(const Record& r);

// The size in the file of a fixed-size record (PEN, LINE ... FLASH) by the low byte of its type word 0x80xx;
// 0 for the other low bytes.
inline constexpr std::array<uint8_t, 256> kFixedRecordSize80 = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned lo = 0; lo < 256; ++lo) {
    const auto kind = kind_of(static_cast<uint16_t>(0x8000 | lo));
    if (kind && *kind != Kind::Text && *kind != Kind::Poly && *kind != Kind::Empty)
      t[lo] = static_cast<uint8_t>(2 + fixed_payload_size(*kind));
  }
  return t;
}();

// The size of the record at the front of `b` when all of it is there: a fixed-size record, an empty word, a
// TEXT record up to the group with its first NUL, a POLY record up to its POLY_END entry. 0 when `b` ends
// inside the record or its type word is no record kind (the Reader tells the file's end and errors).
// For passes that take records in bulk from ByteSource::peek.
inline std::size_t whole_record_size(std::span<const uint8_t> b) {
  if (b.size() < 2) return 0;
  if (b[1] == 0x80) {
    if (const std::size_t n = kFixedRecordSize80[b[0]]) return n <= b.size() ? n : 0;
    const bool text = b[0] == (kTypeText & 0xFF);
    if (text || b[0] == (kTypePoly & 0xFF)) {
      for (std::size_t at = 2 + fixed_payload_size(text ? Kind::Text : Kind::Poly); at + 4 <= b.size(); at += 4) {
        const uint8_t* g = b.data() + at;
        if (text ? (g[0] == 0 || g[1] == 0 || g[2] == 0 || g[3] == 0)
                 : (g[0] == (kPolyEnd & 0xFF) && g[1] == kPolyEnd >> 8 && g[2] == 0 && g[3] == 0))
          return at + 4;
      }
      return 0;
    }
    return b[0] == (kTypeEmptyAlt & 0xFF) ? 2 : 0;
  }
  return b[0] == 0 && b[1] == 0 ? 2 : 0;
}

// The characters of a TEXT string area, up to the first NUL.
std::string_view text_chars(const Record& r);

// ---- Byte streams --------------------------------------------------------------------------

// Buffered input over memory or a FILE*; get() costs no call per byte.
class ByteSource {
 public:
  explicit ByteSource(std::span<const uint8_t> bytes);
  // Reads from `f` (not owned); the stream should be positioned where reading starts.
  explicit ByteSource(std::FILE* f);
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  // The next byte, or -1 at the end of the input (or after a read error).
  int get() {
    if (pos_ == end_ && !refill()) return -1;
    ++offset_;
    return *pos_++;
  }
  // Two bytes, low byte first; -1 when either is missing (the first one is consumed).
  int get_word() {
    const int lo = get();
    if (lo < 0) return -1;
    const int hi = get();
    if (hi < 0) return -1;
    return lo | hi << 8;
  }
  // Up to n bytes into dst; returns the count read (less only at the end or after an error).
  std::size_t read(uint8_t* dst, std::size_t n);
  // The bytes buffered from the current position on, at least `want` (at most the buffer size)
  // unless the input ends first; for copying whole records without a call per byte.
  std::span<const uint8_t> peek(std::size_t want) {
    if (static_cast<std::size_t>(end_ - pos_) >= want) return {pos_, end_};
    return peek_more(want);
  }
  // Consumes n bytes of what peek() showed.
  void skip(std::size_t n) {
    pos_ += n;
    offset_ += n;
  }

  uint64_t offset() const { return offset_; }  // bytes consumed so far
  bool failed() const { return failed_; }       // a read error (not the end) stopped input

 private:
  bool refill();
  std::span<const uint8_t> peek_more(std::size_t want);

  std::FILE* file_ = nullptr;
  std::vector<uint8_t> buffer_;
  const uint8_t* pos_ = nullptr;
  const uint8_t* end_ = nullptr;
  uint64_t offset_ = 0;
  bool failed_ = false;
};

// Buffered output into a byte vector or a FILE*. A failed write is remembered; flush() reports it.
class ByteSink {
 public:
  explicit ByteSink(std::vector<uint8_t>& out);
  explicit ByteSink(std::FILE* f);  // not owned
  ByteSink(const ByteSink&) = delete;
  ByteSink& operator=(const ByteSink&) = delete;
  ~ByteSink();  // flushes

  void put(uint8_t b) {
    if (pos_ == buffer_.size()) drain();
    buffer_[pos_++] = b;
  }
  void put_word(uint16_t w) {
    put(static_cast<uint8_t>(w & 0xFF));
    put(static_cast<uint8_t>(w >> 8));
  }
  void write(const uint8_t* src, std::size_t n) {
    if (n <= buffer_.size() - pos_) {
      std::memcpy(buffer_.data() + pos_, src, n);
      pos_ += n;
    } else {
      write_long(src, n);
    }
  }
  // Writes out the buffer (and fflush for a FILE*); false when any write so far failed.
  bool flush();

 private:
  void drain();
  void write_long(const uint8_t* src, std::size_t n);

  std::vector<uint8_t>* vec_ = nullptr;
  std::FILE* file_ = nullptr;
  std::vector<uint8_t> buffer_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

// ---- Reader --------------------------------------------------------------------------------

enum class ReadCode : uint8_t {
  Ok,
  End,              // clean end of the file after a complete record
  ShortHeader,      // the file ends inside its 20-byte header
  BadMagic,         // the first word is not 0x804E
  BadVersion,       // magic right, version not 2, 3 or 4
  ShortLayerTable,  // the file ends inside the layer table
  TruncatedRecord,  // the file ends inside a record's payload (or a lone byte of a type word)
  UnknownType,      // a type word that is no record kind
  AreaTooLong,      // a TEXT string area or POLY entry list longer than ReaderOptions::max_area
  IoError,          // the system reported a read error
};

struct ReadStatus {
  ReadCode code = ReadCode::Ok;
  uint64_t offset = 0;     // file offset of the header, layer entry or record concerned
  uint16_t type = 0;       // the record's type word (TruncatedRecord, UnknownType, AreaTooLong)
  // AreaTooLong: the area bytes read when the limit was passed; ShortHeader: the bytes of the header
  // that are there (the file's length).
  std::size_t length = 0;
  bool ok() const { return code == ReadCode::Ok; }
  // The file ends inside its header, its layer table or a record.
  bool cut_short() const {
    return code == ReadCode::ShortHeader || code == ReadCode::ShortLayerTable || code == ReadCode::TruncatedRecord;
  }
};

struct ReaderOptions {
  // Longest TEXT string area / POLY entry list accepted (bytes including the terminating group).
  // A caller with a fixed table (KTSERV: 1000) sets it; the default bounds memory only.
  std::size_t max_area = std::size_t{1} << 24;
};

class Reader {
 public:
  explicit Reader(ByteSource& src, ReaderOptions options = {});

  // Reads the header and the layer table. The header is filled as far as it was read, also on
  // BadMagic and BadVersion (so callers can show the first two words); those two are told as soon as
  // the word in question is there, also in a file shorter than a header.
  ReadStatus read_header(PltHeader& header, std::vector<PltLayer>& layers);
  // Reads the next record into r (its area buffer is reused). End at a clean end of the file.
  ReadStatus next(Record& r);

 private:
  ReadStatus read_area(Record& r, uint64_t start, bool text);

  ByteSource& src_;
  ReaderOptions options_;
  int pen_ = 1;
};

// ---- Whole files ---------------------------------------------------------------------------

// Reads on to the end of the file to see that the plot is whole, keeping nothing: End when the file
// ends after a complete record, else the first fault with its offset. A program that streams a plot
// more than once (one pass per layer) asks this before it writes anything, so that a cut file is
// refused rather than converted as far as it goes. A type word that is no record kind ends the look
// (UnknownType, at its offset): nothing after it can be framed, and each program has its own word for
// such a record where it reaches it.
//   check_plot:    from the start of the file (the header and the layer table first);
//   check_records: from the first record on (the header and the layer table read already).
ReadStatus check_plot(ByteSource& src);
ReadStatus check_records(ByteSource& src);
// Where a cut file ends, for a message after the file's name: "ends inside its header, after 13 of its
// 20 bytes", "ends inside its layer table, in the entry at byte 28", "ends inside the record TIP[X80a8]
// at byte 44". Empty for a status that is not cut_short().
std::string describe_cut(const ReadStatus& s);

// ---- Writer --------------------------------------------------------------------------------

// The header (with its layer_count as given) and the layer entries.
void write_header(ByteSink& out, const PltHeader& header, std::span<const PltLayer> layers);
// One record exactly as laid out in the file. False, with nothing written, when the record
// cannot be written as it stands: an unknown type word, a TEXT area that is not whole 4-byte
// groups ending in the group with the first NUL, or a POLY area that is not whole entries
// ending with its first 80 80 00 00 on an entry boundary.
bool write_record(ByteSink& out, const Record& r);

// ---- Building new records ------------------------------------------------------------------

Record make_pen(uint8_t pen);
Record make_line(uint8_t width, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                 uint16_t type = kTypeLine);
Record make_rect(uint8_t width, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
Record make_frec(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
Record make_arc(uint8_t width, int16_t xc, int16_t yc, int16_t r, int16_t start_angle,
                int16_t end_angle);
Record make_circ(uint8_t width, int16_t xc, int16_t yc, int16_t r);
Record make_arcp(uint8_t width, int16_t xc, int16_t yc, int16_t x2, int16_t y2, int16_t x3,
                 int16_t y3);
Record make_flash(uint8_t aperture, int16_t x, int16_t y, uint16_t type = kTypeFlash);
// A TEXT record; the string area is the characters, a NUL and NUL padding to a multiple of 4.
// Characters after a NUL in `chars` are cut off.
Record make_text(std::string_view chars, int16_t x, int16_t y, uint8_t orientation,
                 int16_t height, uint8_t justification, uint16_t attribute = 0);

// Builds a POLY entry list: contours of vertices separated by breaks, and circle items.
class PolyBuilder {
 public:
  PolyBuilder& vertex(int16_t x, int16_t y);
  PolyBuilder& contour_break();
  PolyBuilder& circle(int16_t xc, int16_t yc, int16_t r, uint16_t reserved = 0);
  // The POLY record with POLY_END appended.
  Record finish(uint16_t attribute = 0) const;

 private:
  void entry(uint16_t a, uint16_t b);
  std::vector<uint8_t> list_;
};

}  // namespace plot

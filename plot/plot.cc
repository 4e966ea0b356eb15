/*
 * Reads and writes the plot format as a stream: a header, a layer table, then records that each
 * start with a little-endian type word. Bytes come in through a ByteSource that counts the offset,
 * Reader frames them into Record values, and write_header and write_record send the same layout to
 * a ByteSink. Call read_header before next, since it leaves the source at the first record and
 * sets the current pen. The check functions frame a plot without keeping its records, stepping
 * over runs of fixed-size ones in the buffer. The make functions and PolyBuilder produce records
 * that write_record can take.
 */
#include "plot/plot.h"

#include <algorithm>
#include <cstring>

namespace plot {

namespace {

// A file is read a megabyte at a time (fewer, larger system calls, and long runs of records to take in
// bulk). Written pieces gather in a buffer that stays in the cache, 128 KiB for a file; a piece at least
// that long goes straight out.
constexpr std::size_t kSourceBufferSize = 1 << 20;
constexpr std::size_t kFileSinkBufferSize = 1 << 17;
constexpr std::size_t kMemorySinkBufferSize = 1 << 16;

// Going through uint16_t keeps just the low 16 bits, so the file word 0xFFFB becomes -5.
int16_t as_signed(int w) { return static_cast<int16_t>(static_cast<uint16_t>(w)); }

// Built byte by byte, so neither the host's byte order nor the alignment of p matters; the height
// of a TEXT record lies at an odd offset.
uint16_t le_word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void put_le(uint8_t* p, uint16_t w) {
  p[0] = static_cast<uint8_t>(w & 0xFF);
  p[1] = static_cast<uint8_t>(w >> 8);
}

bool has_nul(const uint8_t* g) { return g[0] == 0 || g[1] == 0 || g[2] == 0 || g[3] == 0; }

// Both words must match, so an entry with the end mark and a non-zero second word is ordinary
// data. The test looks at the entry alone: the first match closes the list wherever it stands.
bool is_poly_end(const uint8_t* entry) {
  return le_word(entry) == kPolyEnd && le_word(entry + 2) == 0;
}

// A TEXT area is whole groups and its first NUL lies in its last group.
bool valid_text_area(std::span<const uint8_t> a) {
  // An empty area has no group that could hold the NUL, and this test also keeps the subtraction
  // in the last line from wrapping.
  if (a.empty() || a.size() % 4 != 0) return false;
  // The strict bound leaves out the last group. For "ABCD" the area is 8 bytes: the group at 0
  // must have no NUL and the one at 4 must have one.
  for (std::size_t i = 0; i + 4 < a.size(); i += 4)  // a few groups: no call to memchr
    if (has_nul(a.data() + i)) return false;
  return has_nul(a.data() + a.size() - 4);
}

// A POLY area is whole entries and its first POLY_END entry is its last one.
bool valid_poly_area(std::span<const uint8_t> a) {
  if (a.empty() || a.size() % 4 != 0) return false;
  // The first end entry decides: with 12 bytes and an end entry at 4, 4 + 4 is not 12 and the area
  // is refused.
  for (std::size_t i = 0; i + 4 <= a.size(); i += 4)
    if (is_poly_end(a.data() + i)) return i + 4 == a.size();
  return false;
}

}  // namespace

// ---- Header and layers -----------------------------------------------------------------------

std::string PltLayer::name_string() const {
  // A name that fills the whole field has no NUL; find then gives the end and the full field is
  // returned.
  const auto* end = std::find(name.begin(), name.end(), uint8_t{0});
  return std::string(name.begin(), end);
}

PltLayer PltLayer::make(std::string_view text, uint8_t pen, uint8_t layer) {
  PltLayer l;
  // Longer text is cut to the field and gets no NUL, which name_string allows for.
  const std::size_t n = std::min(text.size(), kLayerNameSize);
  std::memcpy(l.name.data(), text.data(), n);
  l.pen = pen;
  l.layer = layer;
  return l;
}

// ---- Kinds -----------------------------------------------------------------------------------

const char* kind_name(Kind kind) {
  switch (kind) {
    case Kind::Pen: return "PEN";
    case Kind::Line: return "LINE";
    case Kind::Rect: return "RECT";
    case Kind::Frec: return "FREC";
    case Kind::Arc: return "ARC";
    case Kind::Circ: return "CIRC";
    case Kind::Arcp: return "ARCP";
    case Kind::Flash: return "FLASH";
    case Kind::Text: return "TEXT";
    case Kind::Poly: return "POLY";
    case Kind::Empty: return "EMPTY";
  }
  return "?";
}

// Number of coordinate words after byte2/byte3 for the kinds that use `words`.
static std::size_t word_count(Kind kind) {
  // These counts must agree with fixed_payload_size, which is two bytes plus two per word: the
  // reader and writer take the byte count from there and the words to convert from here.
  switch (kind) {
    case Kind::Line:
    case Kind::Rect:
    case Kind::Frec: return 4;
    case Kind::Arc:
    case Kind::Circ:
    case Kind::Arcp: return 6;
    case Kind::Flash: return 2;
    default: return 0;
  }
}

// The size in the file, type word included: TEXT "ABCD" is 2 + 10 fixed bytes + 8 of area = 20.
std::size_t record_size(const Record& r) {
  const bool has_area = r.kind == Kind::Text || r.kind == Kind::Poly;
  return 2 + fixed_payload_size(r.kind) + (has_area ? r.area.size() : 0);
}

// The view points into r.area, so it holds just as long as the record lives and its area is not
// changed. An area without a NUL is returned whole.
std::string_view text_chars(const Record& r) {
  const auto* begin = reinterpret_cast<const char*>(r.area.data());
  const void* nul = std::memchr(begin, 0, r.area.size());
  const std::size_t n = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - begin)
                            : r.area.size();
  return {begin, n};
}

// ---- ByteSource ------------------------------------------------------------------------------

ByteSource::ByteSource(std::span<const uint8_t> bytes)
    : pos_(bytes.data()), end_(bytes.data() + bytes.size()) {}

// Starts with an empty window, so the first read or peek goes to the file.
ByteSource::ByteSource(std::FILE* f) : file_(f), buffer_(kSourceBufferSize) {
  pos_ = end_ = buffer_.data();
}

// Overwrites the buffer, so call it only when the window is used up; peek_more is the one that
// keeps unread bytes. A plain end of file returns false with failed_ unset, which is how callers
// tell a cut file from a read error.
bool ByteSource::refill() {
  if (file_ == nullptr || failed_) return false;
  const std::size_t n = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  if (n == 0) {
    if (std::ferror(file_)) failed_ = true;
    return false;
  }
  pos_ = buffer_.data();
  end_ = pos_ + n;
  return true;
}

// Returns what is available without consuming it, which may be more than want, or less at the end
// of the input. For a file the span points into the buffer and a later refill overwrites it.
std::span<const uint8_t> ByteSource::peek_more(std::size_t want) {
  const auto have = [this] { return static_cast<std::size_t>(end_ - pos_); };
  if (have() < want && file_ != nullptr && !failed_) {
    // Move the rest to the front and fill up behind it.
    const std::size_t kept = have();
    // The unread rest may overlap its new place at the front, hence memmove.
    std::memmove(buffer_.data(), pos_, kept);
    pos_ = buffer_.data();
    end_ = pos_ + kept;
    // fread may deliver less than asked, so this repeats until want is met; capping want at the
    // buffer size ends the loop when the buffer is full.
    while (have() < std::min(want, buffer_.size())) {
      const std::size_t n =
          std::fread(buffer_.data() + have(), 1, buffer_.size() - have(), file_);
      if (n == 0) {
        if (std::ferror(file_)) failed_ = true;
        break;
      }
      end_ += n;
    }
  }
  return {pos_, have()};
}

// A short count means the end or an error. Bytes of a partial read are consumed and counted in
// offset_ too, so callers take the offset of a record before reading it.
std::size_t ByteSource::read(uint8_t* dst, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    if (pos_ == end_ && !refill()) break;
    const std::size_t k = std::min(n - done, static_cast<std::size_t>(end_ - pos_));
    std::memcpy(dst + done, pos_, k);
    pos_ += k;
    done += k;
  }
  offset_ += done;
  return done;
}

// ---- ByteSink --------------------------------------------------------------------------------

ByteSink::ByteSink(std::vector<uint8_t>& out) : vec_(&out), buffer_(kMemorySinkBufferSize) {}

ByteSink::ByteSink(std::FILE* f) : file_(f), buffer_(kFileSinkBufferSize) {}

// A failure here goes unseen; call flush first where the result matters. For a vector sink the
// last bytes may reach the vector only at this point.
ByteSink::~ByteSink() { flush(); }

// After a file error the buffered bytes are dropped and pos_ is still reset, so write_long always
// finds room and its loop ends.
void ByteSink::drain() {
  if (pos_ == 0) return;
  if (vec_ != nullptr) {
    vec_->insert(vec_->end(), buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos_));
  } else if (!failed_ && std::fwrite(buffer_.data(), 1, pos_, file_) != pos_) {
    failed_ = true;
  }
  pos_ = 0;
}

void ByteSink::write_long(const uint8_t* src, std::size_t n) {
  if (file_ != nullptr && n >= buffer_.size()) {  // a big block goes straight out
    // The buffered bytes come earlier in the output and must go out before the big block.
    drain();
    if (!failed_ && std::fwrite(src, 1, n, file_) != n) failed_ = true;
    return;
  }
  // A piece may be split over several fills. With 65,000 of 65,536 bytes used and 2,000 to write,
  // 536 go in, the buffer is drained and 1,464 follow.
  while (n > 0) {
    if (pos_ == buffer_.size()) drain();
    const std::size_t k = std::min(n, buffer_.size() - pos_);
    std::memcpy(buffer_.data() + pos_, src, k);
    pos_ += k;
    src += k;
    n -= k;
  }
}

// The failure is sticky: once a write has failed, each later flush returns false as well.
bool ByteSink::flush() {
  drain();
  if (file_ != nullptr && !failed_ && std::fflush(file_) != 0) failed_ = true;
  return !failed_;
}

// ---- Reader ----------------------------------------------------------------------------------

Reader::Reader(ByteSource& src, ReaderOptions options) : src_(src), options_(options) {}

ReadStatus Reader::read_header(PltHeader& h, std::vector<PltLayer>& layers) {
  layers.clear();
  uint8_t raw[kHeaderSize];
  const uint64_t start = src_.offset();
  const std::size_t got = src_.read(raw, kHeaderSize);
  auto word = [&](std::size_t i) { return le_word(raw + 2 * i); };
  // Fill what was read so callers can show the first words of a short or foreign file.
  uint16_t w[10] = {};
  // Takes whole words only: 5 bytes read give words 0 and 1, the others stay 0.
  for (std::size_t i = 0; i < 10 && 2 * i + 2 <= got; ++i) w[i] = word(i);
  h = PltHeader{w[0], w[1], as_signed(w[2]), as_signed(w[3]), as_signed(w[4]), as_signed(w[5]),
                w[6], w[7], w[8], w[9]};
  const auto fail = [&](ReadCode c) { return ReadStatus{c, start, 0, c == ReadCode::ShortHeader ? got : 0}; };
  // The magic and the version are checked as soon as each is read: a file that starts with other words
  // is no plot, also when it is shorter than a header.
  if (got >= 2 && h.magic != kMagic) return fail(ReadCode::BadMagic);
  if (got >= 4 && !is_known_version(h.version)) return fail(ReadCode::BadVersion);
  // Reached by a short read whose first words fit; failed() separates a read error from a file
  // that ends.
  if (got < kHeaderSize) return fail(src_.failed() ? ReadCode::IoError : ReadCode::ShortHeader);

  // The count comes from the file and can be 65,535 with no entries behind it, so the space
  // reserved up front is bounded; a longer table just grows.
  layers.reserve(std::min<std::size_t>(h.layer_count, 4096));
  for (unsigned i = 0; i < h.layer_count; ++i) {
    uint8_t e[kLayerSize];
    // The offset of the entry itself, so a cut table is reported at the entry that is incomplete.
    const uint64_t at = src_.offset();
    if (src_.read(e, kLayerSize) != kLayerSize)
      return {src_.failed() ? ReadCode::IoError : ReadCode::ShortLayerTable, at, 0, 0};
    PltLayer l;
    std::memcpy(l.name.data(), e, kLayerNameSize);
    // Taken as it stands, zero included; the range of the pen is not checked at this level.
    l.pen = e[6];
    l.layer = e[7];
    layers.push_back(l);
  }
  // Records before the first PEN record belong to pen 1.
  pen_ = 1;
  return {};
}

// Appends groups of four up to and including the one that ends the area, so r.area can be written
// back unchanged. Errors carry start, the offset of the whole record, not that of the group.
ReadStatus Reader::read_area(Record& r, uint64_t start, bool text) {
  r.area.clear();
  uint8_t group[4];
  for (;;) {
    const std::size_t got = src_.read(group, 4);
    if (got != 4) {
      // The bytes of the incomplete group are kept in the area, although the record is refused.
      r.area.insert(r.area.end(), group, group + got);
      return {src_.failed() ? ReadCode::IoError : ReadCode::TruncatedRecord, start, r.type, 0};
    }
    // Checked before the group is added, so the area never passes the limit. With a limit of 8, a
    // third group is refused and 12 is reported as the length.
    if (r.area.size() + 4 > options_.max_area)
      return {ReadCode::AreaTooLong, start, r.type, r.area.size() + 4};
    r.area.insert(r.area.end(), group, group + 4);
    if (text ? has_nul(group) : is_poly_end(group)) return {};
  }
}

// Fills r in place so one Record can serve a whole loop. Fields that the kind does not use keep
// their old values, and after an error r may be partly filled.
ReadStatus Reader::next(Record& r) {
  const uint64_t start = src_.offset();
  const int lo = src_.get();
  // End is returned only here, at a record boundary; running out of bytes later on is a truncated
  // record.
  if (lo < 0) return {src_.failed() ? ReadCode::IoError : ReadCode::End, start, 0, 0};
  const int hi = src_.get();
  // A single byte is left: it is reported as the type with a zero high byte, so a lone 0xA8 gives
  // 0x00A8.
  if (hi < 0)
    return {src_.failed() ? ReadCode::IoError : ReadCode::TruncatedRecord, start,
            static_cast<uint16_t>(lo), 0};
  r.type = static_cast<uint16_t>(lo | hi << 8);
  const auto kind = kind_of(r.type);
  if (!kind) return {ReadCode::UnknownType, start, r.type, 0};
  r.kind = *kind;

  // The largest fixed payload is 14 bytes, two single bytes and six words.
  uint8_t p[16];
  const std::size_t need = fixed_payload_size(r.kind);
  if (src_.read(p, need) != need)
    return {src_.failed() ? ReadCode::IoError : ReadCode::TruncatedRecord, start, r.type, 0};

  // Without this a LINE read after a TEXT into the same record would still carry the text's area.
  r.area.clear();
  switch (r.kind) {
    case Kind::Text:
      r.attribute = le_word(p);
      r.x = as_signed(le_word(p + 2));
      r.y = as_signed(le_word(p + 4));
      r.orientation = p[6];
      r.height = as_signed(le_word(p + 7));
      r.justification = p[9];
      break;
    case Kind::Poly:
      r.attribute = le_word(p);
      break;
    case Kind::Empty:
      break;
    default:
      r.byte2 = p[0];
      r.byte3 = p[1];
      for (std::size_t i = 0; i < word_count(r.kind); ++i)
        r.words[i] = as_signed(le_word(p + 2 + 2 * i));
      break;
  }
  if (r.kind == Kind::Text || r.kind == Kind::Poly) {
    const ReadStatus s = read_area(r, start, r.kind == Kind::Text);
    if (!s.ok()) return s;
  }
  // Set before r.pen is assigned, so a PEN record already carries the pen it selects. The number
  // is not checked against a range here.
  if (r.kind == Kind::Pen) pen_ = r.byte3;
  r.pen = pen_;
  return {};
}

// ---- Whole files ------------------------------------------------------------------------------

namespace {

// The whole size of a record of a fixed size by its type word (the empty words count their own two
// bytes); 0 for TEXT, POLY and the words that are no record kind.
constexpr std::size_t fixed_size(uint16_t type) {
  const auto kind = kind_of(type);
  return !kind || *kind == Kind::Text || *kind == Kind::Poly ? 0 : 2 + fixed_payload_size(*kind);
}
// The type word, two bytes and six words, as in an ARC. With this many bytes ahead, any fixed-size
// record is whole in the buffer.
constexpr std::size_t kLongestFixed = 16;
// By the low byte of a type word whose high byte is 0x80.
constexpr auto kFixedSize80 = [] {
  // Zero entries mark what must go through the reader: TEXT, POLY and unknown types. They also
  // keep the stepping loop from advancing by nothing.
  std::array<uint8_t, 256> t{};
  for (unsigned lo = 0; lo < 256; ++lo) t[lo] = static_cast<uint8_t>(fixed_size(static_cast<uint16_t>(0x8000 | lo)));
  return t;
}();

}  // namespace

// Returns the first status that is not ok, so a stream framed to its end gives ReadCode::End, not
// ok. PEN records passed over in a run never reach the reader, so the pen of r has no meaning
// here.
ReadStatus check_records(ByteSource& src) {
  // No limit but memory: the area is only framed here, each program has its own bound.
  Reader reader(src, ReaderOptions{SIZE_MAX});
  Record r;
  for (;;) {
    // Runs of whole fixed-size records in the buffer are stepped over at once (a 200 MB plot is mostly
    // such records); the rest, and whatever reaches the end of the buffer, goes through the reader.
    const std::span<const uint8_t> ahead = src.peek(kLongestFixed);
    // Each step needs 16 bytes ahead, even for a shorter record. With a 12-byte LINE and an 8-byte
    // FLASH at the start of 30 bytes, run goes 0, 12, 20 and stops there, as 20 + 16 is past the
    // end.
    std::size_t run = 0;
    for (std::size_t n; run + kLongestFixed <= ahead.size(); run += n)
      if (ahead[run + 1] != 0x80 || (n = kFixedSize80[ahead[run]]) == 0) break;
    if (run != 0) {
      src.skip(run);
      // Peeks again before using the reader, because a refilled buffer may begin with another run.
      continue;
    }
    // Takes a single record, then the loop tries for a run again.
    const ReadStatus s = reader.next(r);
    if (!s.ok()) return s;
  }
}

ReadStatus check_plot(ByteSource& src) {
  PltHeader h;
  std::vector<PltLayer> layers;
  // The temporary Reader can go after this call: the position is kept in src, where check_records
  // carries on.
  const ReadStatus s = Reader(src).read_header(h, layers);
  return s.ok() ? check_records(src) : s;
}

std::string describe_cut(const ReadStatus& s) {
  char text[96];
  // The cast makes the argument match %llu whatever type uint64_t is on the platform.
  const auto at = static_cast<unsigned long long>(s.offset);
  switch (s.code) {
    case ReadCode::ShortHeader:
      std::snprintf(text, sizeof text, "ends inside its header, after %zu of its %zu bytes", s.length, kHeaderSize);
      break;
    case ReadCode::ShortLayerTable:
      std::snprintf(text, sizeof text, "ends inside its layer table, in the entry at byte %llu", at);
      break;
    case ReadCode::TruncatedRecord:
      std::snprintf(text, sizeof text, "ends inside the record TIP[X%x] at byte %llu", unsigned{s.type}, at);
      break;
    // An empty string tells the caller that the status is not about a file that was cut off.
    default: return {};
  }
  return text;
}

// ---- Writer ----------------------------------------------------------------------------------

void write_header(ByteSink& out, const PltHeader& h, std::span<const PltLayer> layers) {
  const uint16_t w[10] = {h.magic,
                          h.version,
                          static_cast<uint16_t>(h.xmin),
                          static_cast<uint16_t>(h.ymin),
                          static_cast<uint16_t>(h.xmax),
                          static_cast<uint16_t>(h.ymax),
                          h.reserved1,
                          h.reserved2,
                          h.layer_count,
                          h.reserved3};
  // The layer count goes out as h holds it and is not taken from layers, so the caller must keep
  // the two equal.
  for (uint16_t v : w) out.put_word(v);
  for (const PltLayer& l : layers) {
    out.write(l.name.data(), kLayerNameSize);
    out.put(l.pen);
    out.put(l.layer);
  }
}

// The checks come before any output, so a refused record leaves no bytes in the sink. True means
// the record was well formed and handed over; a failed file write shows up in flush.
bool write_record(ByteSink& out, const Record& r) {
  const auto kind = kind_of(r.type);
  // Type and kind must agree, but a second code of the same kind passes and is written as it is,
  // which keeps such records byte for byte.
  if (!kind || *kind != r.kind) return false;
  if (r.kind == Kind::Text && !valid_text_area(r.area)) return false;
  if (r.kind == Kind::Poly && !valid_poly_area(r.area)) return false;

  // Two bytes of type word and up to 16 of payload, the same bound the reader uses.
  uint8_t p[18];
  put_le(p, r.type);
  switch (r.kind) {
    case Kind::Text:
      put_le(p + 2, r.attribute);
      put_le(p + 4, static_cast<uint16_t>(r.x));
      put_le(p + 6, static_cast<uint16_t>(r.y));
      p[8] = r.orientation;
      put_le(p + 9, static_cast<uint16_t>(r.height));
      p[11] = r.justification;
      break;
    case Kind::Poly:
      put_le(p + 2, r.attribute);
      break;
    case Kind::Empty:
      break;
    default:
      p[2] = r.byte2;
      p[3] = r.byte3;
      for (std::size_t i = 0; i < word_count(r.kind); ++i)
        put_le(p + 4 + 2 * i, static_cast<uint16_t>(r.words[i]));
      break;
  }
  out.write(p, 2 + fixed_payload_size(r.kind));
  if (r.kind == Kind::Text || r.kind == Kind::Poly) out.write(r.area.data(), r.area.size());
  return true;
}

// ---- Builders --------------------------------------------------------------------------------

namespace {

// The type must be a known one, as the result of kind_of is used unchecked, and words must fit
// r.words.
Record make_fixed(uint16_t type, uint8_t b2, uint8_t b3, std::initializer_list<int16_t> words) {
  Record r;
  r.type = type;
  r.kind = *kind_of(type);
  r.byte2 = b2;
  r.byte3 = b3;
  std::copy(words.begin(), words.end(), r.words.begin());
  return r;
}

}  // namespace

Record make_pen(uint8_t pen) {
  Record r = make_fixed(kTypePen, 0, pen, {});
  // Matches what Reader::next gives for a PEN record; the other builders leave pen at its initial
  // value.
  r.pen = pen;
  return r;
}

Record make_line(uint8_t width, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t type) {
  // Any type other than the second LINE code falls back to the usual one, so the record is always
  // a LINE.
  return make_fixed(type == kTypeLineAlt ? kTypeLineAlt : kTypeLine, 0, width, {x1, y1, x2, y2});
}

Record make_rect(uint8_t width, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  return make_fixed(kTypeRect, 0, width, {x1, y1, x2, y2});
}

Record make_frec(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  return make_fixed(kTypeFrec, 0, 0, {x1, y1, x2, y2});
}

Record make_arc(uint8_t width, int16_t xc, int16_t yc, int16_t r, int16_t start_angle,
                int16_t end_angle) {
  return make_fixed(kTypeArc, 0, width, {xc, yc, r, 0, start_angle, end_angle});
}

Record make_circ(uint8_t width, int16_t xc, int16_t yc, int16_t r) {
  // CIRC has six words in the file like ARC; the three behind the radius are written as zero.
  return make_fixed(kTypeCirc, 0, width, {xc, yc, r, 0, 0, 0});
}

Record make_arcp(uint8_t width, int16_t xc, int16_t yc, int16_t x2, int16_t y2, int16_t x3,
                 int16_t y3) {
  return make_fixed(kTypeArcp, 0, width, {xc, yc, x2, y2, x3, y3});
}

Record make_flash(uint8_t aperture, int16_t x, int16_t y, uint16_t type) {
  // The aperture goes in byte2, while the widths of the other kinds go in byte3.
  return make_fixed(type == kTypeFlashAlt ? kTypeFlashAlt : kTypeFlash, aperture, 0, {x, y});
}

Record make_text(std::string_view chars, int16_t x, int16_t y, uint8_t orientation,
                 int16_t height, uint8_t justification, uint16_t attribute) {
  // Without a NUL find gives npos and min picks the full size. Cutting at the first NUL keeps one
  // from landing in an early group, which write_record would refuse.
  chars = chars.substr(0, std::min(chars.size(), chars.find('\0')));
  Record r;
  r.type = kTypeText;
  r.kind = Kind::Text;
  r.attribute = attribute;
  r.x = x;
  r.y = y;
  r.orientation = orientation;
  r.height = height;
  r.justification = justification;
  r.area.assign(chars.begin(), chars.end());
  // Always adds at least one NUL: 0 or 3 characters give 4 bytes, 4 characters give 8.
  r.area.resize((chars.size() / 4 + 1) * 4, 0);  // the NUL and NUL padding
  return r;
}

void PolyBuilder::entry(uint16_t a, uint16_t b) {
  uint8_t e[4];
  put_le(e, a);
  put_le(e + 2, b);
  list_.insert(list_.end(), e, e + 4);
}

PolyBuilder& PolyBuilder::vertex(int16_t x, int16_t y) {
  entry(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
  return *this;
}

PolyBuilder& PolyBuilder::contour_break() {
  entry(kContourBreak, 0);
  return *this;
}

// One circle takes three entries: the mark, the centre, then the radius with the reserved word.
PolyBuilder& PolyBuilder::circle(int16_t xc, int16_t yc, int16_t r, uint16_t reserved) {
  entry(kCircleMark, 0);
  entry(static_cast<uint16_t>(xc), static_cast<uint16_t>(yc));
  entry(static_cast<uint16_t>(r), reserved);
  return *this;
}

// Works on a copy of the list, so the builder can be extended and finished again. With nothing
// added the area is the end entry alone, which write_record accepts.
Record PolyBuilder::finish(uint16_t attribute) const {
  Record r;
  r.type = kTypePoly;
  r.kind = Kind::Poly;
  r.attribute = attribute;
  r.area = list_;
  uint8_t e[4];
  put_le(e, kPolyEnd);
  put_le(e + 2, 0);
  r.area.insert(r.area.end(), e, e + 4);
  return r;
}

}  // namespace plot

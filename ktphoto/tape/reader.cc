/*
 * Turns the bytes of a tape back into machine events and header data. read_tape takes the family
 * from the options or from detect_model, then hands the same TapeBytes to that family's reader.
 * The helpers in the reading namespace keep the head's position and aperture, send events to the
 * sink and throw TapeError, which read_tape turns into the result's error text. Events sent before
 * an error stay with the sink. TapeBytes shows running out of data and a failed read alike as -1,
 * so read_tape asks read_failed() afterwards.
 */
#include "ktphoto/tape/reader.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstring>

#include "dos/codepage.h"
#include "dos/format.h"
#include "ktphoto/tape/lettering.h"
#include "ktphoto/tape/reader_parts.h"

namespace tape {

using namespace dos::literals;

namespace {

constexpr size_t kBlock = 1 << 20;  // bytes read from a file at a time

// Changes ASCII letters only and leaves bytes from 0x80 up alone, so a name in UTF-8 or cp866
// comes through intact for the steps that follow.
std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

std::optional<TapeModel> model_from_name(std::string_view name) {
  // cp866 names first become UTF-8, then Cyrillic small letters capitals.
  std::string n = upper_ascii(name);
  if (std::any_of(n.begin(), n.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    // A name that survives the way to cp866 and back unchanged was UTF-8; otherwise its bytes are
    // taken as cp866 already.
    const bool utf8 = dos::cp866_to_utf8(dos::utf8_to_cp866(n)) == n;
    std::string cp = utf8 ? dos::utf8_to_cp866(n) : n;
    // The capitals lie in one run from 0x80 to 0x9F but the small letters in two, hence two
    // distances: п 0xAF becomes 0x8F, р 0xE0 becomes 0x90.
    for (char& c : cp) {  // cp866: а..п 0xA0..0xAF, р..я 0xE0..0xEF
      const auto b = static_cast<unsigned char>(c);
      if (b >= 0xA0 && b <= 0xAF) c = static_cast<char>(b - 0x20);
      else if (b >= 0xE0 && b <= 0xEF) c = static_cast<char>(b - 0x50);
    }
    n = cp;
  }
  if (n == "EMMA-2") return TapeModel::emma2;
  if (n == "KPA-1200" || n == "КПА-1200"_cp866) return TapeModel::kpa1200;
  if (n == "MINSK" || n == "МИНСК"_cp866) return TapeModel::minsk;
  if (n == "E-2") return TapeModel::e2;
  if (n == "E-30") return TapeModel::e30;
  if (n == "ADMAP") return TapeModel::admap;
  return std::nullopt;
}

// Each name returned here is accepted by model_from_name, "Admap" because that function ignores
// case.
const char* model_name(TapeModel model) {
  switch (model) {
    case TapeModel::emma2: return "EMMA-2";
    case TapeModel::kpa1200: return "KPA-1200";
    case TapeModel::minsk: return "MINSK";
    case TapeModel::e2: return "E-2";
    case TapeModel::e30: return "E-30";
    case TapeModel::admap: return "Admap";
  }
  return "";
}

// A coordinate of 12345 is 123.45 output units on an E-2 tape and 12.345 on an E-30 tape.
int units_per_output(TapeModel model) {
  switch (model) {
    case TapeModel::emma2:
    case TapeModel::e2: return 100;
    case TapeModel::e30:
    case TapeModel::minsk: return 1000;
    case TapeModel::kpa1200: return 1;
    case TapeModel::admap: return 10;
  }
  return 1;
}

// Leaves model and incremental unset, so both are still found from the tape itself.
ReadOptions ReadOptions::from_config(const ktphoto::PhotoConfig& config) {
  ReadOptions o;
  o.second_lens_first_mask = config.param(ktphoto::Param::second_lens_first_mask);
  return o;
}

// The bytes are not copied, so the memory must outlive this object. With no file set, refill
// refuses and peek gives -1 past the end.
TapeBytes::TapeBytes(std::string_view memory)
    : data_(reinterpret_cast<const uint8_t*>(memory.data())), end_(memory.size()) {}

// The buffer gets its full size once, so data_ stays valid. It starts empty, and the first peek
// fills it.
TapeBytes::TapeBytes(std::FILE* file) : file_(file), buffer_(kBlock + kLookahead) { data_ = buffer_.data(); }

// Called when peek needs a byte beyond end_. Returns whether that byte is there after reading on;
// the extra kLookahead bytes in the buffer leave room for the farthest peek.
bool TapeBytes::refill(size_t ahead) {
  if (!file_ || failed_) return false;
  // Keep what is left of the block and read on behind it.
  const size_t left = end_ > pos_ ? end_ - pos_ : 0;
  // The two ranges may overlap, hence memmove. With pos_ 1050000 and end_ 1052672, 2672 bytes move
  // to the front; base_ grows by what pos_ loses, so offset() does not change.
  std::memmove(buffer_.data(), buffer_.data() + pos_, left);
  base_ += pos_;
  pos_ = 0;
  end_ = left;
  // fread may deliver less than asked, so the loop goes on until the buffer is full or nothing
  // more comes.
  while (end_ < buffer_.size()) {
    const size_t n = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
    end_ += n;
    if (n == 0) break;
  }
  // Bytes read before the failure can still be used; later refills are refused.
  if (std::ferror(file_)) failed_ = true;
  return ahead < end_;
}

std::string TapeBytes::tail(size_t n) {
  if (!file_) {
    const size_t k = std::min(n, end_);
    return std::string(reinterpret_cast<const char*>(data_) + end_ - k, k);
  }
  // The file stands ahead of the reading position by the bytes still buffered. A file that cannot
  // seek, such as a pipe, gives an empty tail.
  const long here = std::ftell(file_);
  if (here < 0 || std::fseek(file_, 0, SEEK_END) != 0) return {};
  const long size = std::ftell(file_);
  // Does not reach back before the reading position: with here and size 1000, 400 bytes buffered
  // and n 500, it starts at 600, not 500.
  const long from = std::max<long>(here - static_cast<long>(end_ - pos_), size - static_cast<long>(n));
  std::string out;
  if (size > from && std::fseek(file_, from, SEEK_SET) == 0) {
    out.resize(static_cast<size_t>(size - from));
    out.resize(std::fread(out.data(), 1, out.size(), file_));
  }
  // The next refill reads on from here, so the position must be put back.
  std::fseek(file_, here, SEEK_SET);
  return out;
}

// The radius comes from the start point. The difference of the angles is raised into the range
// above 0 up to a full turn: from (0, 100) to (100, 0) about the origin it is -90°, hence 270°,
// and the length 471.2. Equal ends give 0 and so a full circle. Converting to double first avoids
// integer overflow.
double arc_length(const TapeEvent& e) {
  const double r = std::hypot(double(e.x0) - e.cx, double(e.y0) - e.cy);
  const double a0 = std::atan2(double(e.y0) - e.cy, double(e.x0) - e.cx);
  const double a1 = std::atan2(double(e.y) - e.cy, double(e.x) - e.cx);
  double sweep = a1 - a0;
  while (sweep <= 0) sweep += 2 * std::numbers::pi;
  return r * sweep;
}

// An arc counts as a stroke as well. Selections and flashes add no travel.
void TapeStatistics::event(const TapeEvent& e) {
  switch (e.kind) {
    case TapeEvent::select: ++selects; break;
    case TapeEvent::move: idle += std::hypot(double(e.x) - e.x0, double(e.y) - e.y0); break;
    case TapeEvent::stroke:
      ++strokes;
      exposed += std::hypot(double(e.x) - e.x0, double(e.y) - e.y0);
      break;
    case TapeEvent::arc:
      ++strokes;
      ++arcs;
      exposed += arc_length(e);
      break;
    case TapeEvent::flash: ++flashes; break;
  }
}

// At 10 µm per unit, 1234.5 exposed units print as 12.345 mm.
std::string TapeStatistics::line(double unit_um) const {
  return dos::format("strokes %ld (arcs %ld), flashes %ld, aperture changes %ld, exposed %.3f mm, idle %.3f mm",
                     strokes, arcs, flashes, selects, exposed * unit_um / 1000, idle * unit_um / 1000);
}

// Only peeks, so the family's reader still starts at the first byte. The number of leading blanks
// decides first: none, at least ten, or a few as before lettering.
Detected detect_model(TapeBytes& in) {
  size_t zeros = 0;
  while (zeros < TapeBytes::kLookahead && in.peek(zeros) == 0) ++zeros;
  const int first = in.peek(zeros);
  if (first < 0) return {std::nullopt, zeros == 0 ? "the file is empty" : "the file holds only blank tape"};
  if (zeros == 0) {
    if (first == 0x80) return {TapeModel::minsk, ""};  // the leader of blanks with odd parity
    if (first == 'R') return {TapeModel::emma2, ""};   // a plain block number
  } else if (zeros >= 10) {
    // The first character after the leader, with the parity of its family.
    switch (first) {
      // Parity sits in the top bit. CR 0x0D has three bits set, already odd, and stays as it is;
      // "%" 0x25 and "R" 0x52 also have three, so even parity makes them 0xA5 and 0xD2.
      case 0x0D: return {TapeModel::admap, ""};    // CR, odd parity
      case 0xA5: return {TapeModel::e30, ""};      // "%", even parity
      case 0xD2: return {TapeModel::e2, ""};       // "R", even parity
      case 0x02: return {TapeModel::kpa1200, ""};  // CR in the five-bit code
      default: break;
    }
  } else {
    // A lettered header: the Минск leader of 0x80 or the КПА-1200 leader of 0x00 follows it.
    size_t run80 = 0, run0 = 0;
    for (size_t i = 0; i < TapeBytes::kLookahead; ++i) {
      const int b = in.peek(i);
      if (b < 0) break;
      run80 = b == 0x80 ? run80 + 1 : 0;
      if (run80 >= 100) return {TapeModel::minsk, ""};
      // Tested before run0 is updated, since this very byte resets it. The blank columns that end
      // a lettered line are too few to reach 50.
      if (b == 0x02 && run0 >= 50) return {TapeModel::kpa1200, ""};
      run0 = b == 0 ? run0 + 1 : 0;
    }
    return {std::nullopt, "the file starts like a lettered tape header, but no leader follows it"};
  }
  return {std::nullopt, dos::format("byte %zu: 0x%02X after %zu blank bytes begins no tape of EMMA-2, E-2, E-30, "
                                    "KPA-1200, MINSK or Admap",
                                    zeros, static_cast<unsigned>(first), zeros)};
}

namespace reading {

// Does not return, so callers need no error path of their own; read_tape catches what is thrown.
void fail(uint64_t offset, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string text;
  dos::vformat(text, format, args);
  va_end(args);
  throw TapeError{offset, text};
}

// An event that starts and ends at the head's present position. That is complete for a selection
// or flash; motion and arc then replace the end.
TapeEvent Head::base(TapeEvent::Kind kind, uint64_t offset) const {
  TapeEvent e;
  e.kind = kind;
  e.aperture = aperture;
  e.light = light;
  e.x0 = e.x = x;
  e.y0 = e.y = y;
  e.offset = offset;
  return e;
}

// The aperture is set first, so the event carries the new one.
void Head::select(int16_t a, uint64_t offset) {
  aperture = a;
  sink.event(base(TapeEvent::select, offset));
}

// A step to the same place yields no event. The base is taken before x and y change, so the event
// keeps the old position as its start and the head ends at the target.
void Head::motion(TapeEvent::Kind kind, int32_t tx, int32_t ty, uint64_t offset) {
  if (tx == x && ty == y) return;
  TapeEvent e = base(kind, offset);
  e.x = x = tx;
  e.y = y = ty;
  sink.event(e);
}

void Head::flash(uint64_t offset) { sink.event(base(TapeEvent::flash, offset)); }

// Unlike motion, equal ends are not dropped, because they mean a full circle.
void Head::arc(int32_t cx, int32_t cy, int32_t tx, int32_t ty, uint64_t offset) {
  TapeEvent e = base(TapeEvent::arc, offset);
  e.cx = cx;
  e.cy = cy;
  e.x = x = tx;
  e.y = y = ty;
  sink.event(e);
}

// Letters are told apart by their columns; runs of 0x00 are split among gaps, spaces and letters that
// begin with empty columns so that as few characters as possible stay unknown.
void read_letters(std::string_view columns, TapeHeader& header) {
  const size_t n = columns.size();
  constexpr int kNone = 1 << 30;
  // cost[i] is the smallest number of unknown characters that covers the columns from i to the
  // end; kNone means they cannot be covered. Working backwards has the cost behind each letter
  // ready when it is needed.
  std::vector<int> cost(n + 1, kNone);
  std::vector<const TapeLetter*> choice(n + 1, nullptr);
  cost[n] = 0;
  for (size_t i = n; i-- > 0;) {
    if (columns[i] != 0) continue;                        // a character starts with its gap column
    if (cost[i + 1] != kNone) cost[i] = cost[i + 1] + 1;  // a character without a letter
    for (const TapeLetter& l : tape_font()) {
      const auto w = static_cast<size_t>(l.columns);
      // The length test must come before the others, which read at i + 1 + w. On equal cost the
      // earlier choice stays.
      if (l.code == 0 || i + 1 + w > n || cost[i + 1 + w] == kNone || cost[i + 1 + w] >= cost[i]) continue;
      if (std::memcmp(columns.data() + i + 1, l.bitmap.data(), w) != 0) continue;
      cost[i] = cost[i + 1 + w];
      choice[i] = &l;
    }
  }
  std::string text;
  for (size_t i = 0; i < n && cost[i] != kNone;) {
    if (choice[i]) {
      text += static_cast<char>(choice[i]->code);
      i += 1 + static_cast<size_t>(choice[i]->columns);
    } else {
      text += '?';
      ++i;
    }
  }
  // Every line is followed by ten blank columns, read as two spaces.
  const size_t name_end = text.find("  ");
  header.name = text.substr(0, name_end);
  header.letters.push_back(header.name);
  const size_t xs = text.find("XSHIFT<"), ys = text.find("YSHIFT<");
  if (name_end != std::string::npos) {
    // In "BOARD  TITLE  XSHIFT<1.50>" the name ends at 5 and XSHIFT< starts at 14, so 7 characters
    // are taken and trimmed to "TITLE".
    std::string title = text.substr(name_end + 2, xs == std::string::npos ? std::string::npos : xs - name_end - 2);
    while (!title.empty() && title.back() == ' ') title.pop_back();
    header.letters.push_back(title);
  }
  const auto shift = [&](size_t at, std::optional<double>& value) {
    if (at == std::string::npos) return;
    const size_t close = text.find('>', at);
    const std::string line = text.substr(at, close == std::string::npos ? std::string::npos : close - at + 1);
    header.letters.push_back(line);
    char* end = nullptr;
    const std::string number = line.substr(7);
    const double v = std::strtod(number.c_str(), &end);
    // The number counts only if it runs right up to the closing bracket. "XSHIFT<1?5>" stops at
    // the question mark: the line is kept among the letters, but the shift stays unset.
    if (end && *end == '>') value = v;
  };
  shift(xs, header.shift_x);
  shift(ys, header.shift_y);
}

}  // namespace reading

ReadResult read_tape(TapeBytes& in, const ReadOptions& options, TapeSink& sink) {
  ReadResult r;
  std::optional<TapeModel> model = options.model;
  if (!model) {
    Detected d = detect_model(in);
    // The result's model still holds its default here, so callers must look at error first.
    if (!d.model) {
      r.error = d.reason;
      return r;
    }
    model = d.model;
  }
  r.model = *model;
  try {
    switch (*model) {
      case TapeModel::emma2:
      case TapeModel::e2:
      case TapeModel::e30: reading::read_emma(in, *model, r, sink); break;
      case TapeModel::kpa1200: reading::read_kpa(in, options, r, sink); break;
      case TapeModel::minsk: reading::read_minsk(in, options, r, sink); break;
      case TapeModel::admap: reading::read_admap(in, r, sink); break;
    }
    // A reader may take a failed read for the end of the tape and return normally; this keeps a
    // cut tape from passing as complete.
    if (in.read_failed())
      r.error = dos::format("byte %llu: the file cannot be read on", static_cast<unsigned long long>(in.offset()));
  } catch (const reading::TapeError& e) {
    r.error = dos::format("byte %llu: %s", static_cast<unsigned long long>(e.offset), e.what.c_str());
    // A failed read can itself cause the format error, so it takes precedence in the message.
    if (in.read_failed())
      r.error = dos::format("byte %llu: the file cannot be read on", static_cast<unsigned long long>(in.offset()));
  }
  return r;
}

}  // namespace tape

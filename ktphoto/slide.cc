/*
 * Holds the operations on a slide, a fixed-size table of aperture entries: building the default
 * one, converting it to and from text, sorting it and looking up apertures. read_slide parses and
 * then sorts, because find_aperture relies on the order that sort_slide leaves: used entries in
 * front, line apertures first, rising by size_x. find_square_mask records its choice in the
 * slide's chosen_mask, and find_aperture returns that entry while polygon_mode is set, so the mask
 * has to be chosen first.
 */
#include "ktphoto/slide.h"

#include <algorithm>
#include <utility>

#include "dos/format.h"

namespace ktphoto {
namespace {

constexpr int kFieldsPerEntry = 12;

// The sixteen sizes and shapes shared by the first three groups of the built-in table.
constexpr std::array<int16_t, 16> kBuiltinSizes{10, 12, 14, 16, 20, 24, 32, 48, 56, 56, 56, 64, 72, 80, 100, 152};
constexpr std::array<int16_t, 16> kBuiltinShapes{1, 1, 1, 1, 2, 1, 1, 2, 2, 1, 2, 1, 1, 1, 1, 1};

// The index passed in is -1 when the very first entry is already too large; entry 0 is used then.
int16_t number_at(const Slide& slide, int i) { return slide[std::max(i, 0)].number; }

}  // namespace

Slide builtin_slide() {
  Slide slide;
  struct Group {
    int16_t kind, first_number, spare1;
  };
  // Lines and pads both get numbers 1 to 16, so a number alone does not tell them apart; kPadDrill
  // entries get 17 to 32.
  constexpr Group kGroups[] = {{kLine, 1, 0}, {kPad, 1, 0}, {kPadDrill, 17, 1}};
  int i = 0;
  for (const Group& g : kGroups) {
    for (int k = 0; k < 16; ++k, ++i) {
      ApertureEntry& e = slide[i];
      e.number = static_cast<int16_t>(g.first_number + k);
      e.size_x = e.size_y = kBuiltinSizes[k];
      e.shape = kBuiltinShapes[k];
      e.kind = g.kind;
      e.spare1 = g.spare1;
    }
  }
  for (int k = 0; k < 4; ++k, ++i) {
    ApertureEntry& e = slide[i];
    e.number = static_cast<int16_t>(33 + k);
    e.size_x = e.size_y = 10;
    e.shape = kRound;
    e.kind = kDrill;
    e.spare1 = 1;
  }
  return slide;
}

std::string_view shape_text(int16_t shape) { return shape == kRound ? "round " : "square"; }

std::string_view kind_text(int16_t kind) {
  switch (kind) {
    case kLine: return "line ";
    case kPad: return "pad  ";
    case kPadDrill: return "p + d ";
    default: return "drill ";
  }
}

// Empties all entries first, so old ones do not survive a shorter file. Thirty words fill entries
// 1 and 2 and report entry 3 with 6 of 12 values.
std::vector<std::string> parse_slide(std::string_view bytes, Slide& slide) {
  std::vector<std::string> report;
  const std::vector<std::string_view> w = words(bytes);
  slide.entries.fill(ApertureEntry{});
  const size_t complete = std::min<size_t>(w.size() / kFieldsPerEntry, kSlideEntries);
  for (size_t n = 0; n < complete; ++n) {
    const std::string_view* f = &w[n * kFieldsPerEntry];
    ApertureEntry& e = slide[static_cast<int>(n)];
    // Must keep the order in which format_slide writes the values.
    int16_t* const ints[] = {&e.number, &e.size_x,     &e.size_y,      &e.shape,     &e.kind,   &e.spare1,
                             &e.light_end, &e.light_track, &e.light_pad, &e.spare2, &e.spare3};
    for (size_t k = 0; k < std::size(ints); ++k) *ints[k] = text_to_int16(f[k]);
    e.spare_real = text_to_double(f[11]);
  }
  if (complete < kSlideEntries && w.size() % kFieldsPerEntry != 0) {
    report.push_back(dos::format("SLD: entry %zu incomplete (%zu of 12 values), left empty\n", complete + 1,
                                 w.size() % kFieldsPerEntry));
  }
  return report;
}

std::string format_slide(const Slide& slide) {
  std::string out;
  for (int i = 0; i < kSlideEntries; ++i) {
    const ApertureEntry& e = slide[i];
    out += dos::format("%d %d %d %d %d %d %d %d %d %d %d %f\r\n", e.number, e.size_x, e.size_y, e.shape, e.kind,
                       e.spare1, e.light_end, e.light_track, e.light_pad, e.spare2, e.spare3, e.spare_real);
  }
  return out;
}

void sort_slide(Slide& slide) {
  auto& t = slide.entries;
  // Compaction: non-empty entries to the front, keeping their order.
  for (int i = 0; i < kSlideEntries; ++i) {
    if (!t[i].empty()) continue;
    for (int j = i + 1; j < kSlideEntries; ++j) {
      if (!t[j].empty()) {
        std::swap(t[i], t[j]);
        break;
      }
    }
  }
  // Line apertures first.
  for (int i = 0; i < kSlideEntries && !t[i].empty(); ++i) {
    // Swapping can reorder the other kinds: pad A, pad B, line becomes line, pad B, pad A.
    if (t[i].kind == kLine) continue;
    for (int j = i + 1; j < kSlideEntries && !t[j].empty(); ++j) {
      if (t[j].kind == kLine) {
        std::swap(t[i], t[j]);
        break;
      }
    }
  }
  // Exchange sort by size_x of the line apertures, then of the pads; an unset size sorts as 10000.
  const auto key = [](const ApertureEntry& e) { return e.size_x == 0 ? 10000 : e.size_x; };
  // Swaps stay inside an unbroken run of one kind, so the lines remain in front.
  for (int16_t k : {kLine, kPad}) {
    for (int i = 0; i < kSlideEntries && !t[i].empty(); ++i) {
      if (t[i].kind != k) continue;
      for (int j = i; j < kSlideEntries && t[j].kind == k; ++j)
        if (key(t[i]) > key(t[j])) std::swap(t[i], t[j]);
    }
  }
}

// Shape 0 accepts any shape. Without an exact match it then takes the entry before the first one
// that is too large: with 10, 12 and 14 and width 13, the search stops at 14 and returns the
// number of the 12.
int16_t find_aperture(const Slide& slide, int16_t shape, int16_t width) {
  if (width == 0) return slide[0].number;
  if (slide.polygon_mode)
    return slide[slide.chosen_mask >= 0 && slide.chosen_mask < kSlideEntries ? slide.chosen_mask : 0].number;
  int i = 0;
  for (; i < kSlideEntries && !slide[i].empty() && slide[i].kind == kLine; ++i) {
    const ApertureEntry& e = slide[i];
    if (width == e.size_x && (shape == 0 || shape == e.shape)) return e.number;
    if (e.size_x != e.size_y) {
      // An entry with two different sides matches on either of them, whatever shape was asked for.
      if (width == e.size_x || width == e.size_y) return e.number;
      if (width < std::max(e.size_x, e.size_y) && shape == 0) return number_at(slide, i - 1);
    }
    if (shape == 0 && width < e.size_x && width < e.size_y) return number_at(slide, i - 1);
  }
  // A width above all line apertures ends here with the last of them: 200 with shape 0 gives
  // number 16 in the built-in slide.
  return number_at(slide, i - 1);
}

// Searches from the end, so a sorted slide offers its largest line apertures first. In the
// built-in slide, shape 2 and size 56 choose a 56 when exact is 1, but the 48 otherwise, since
// both sides must then be smaller.
int16_t find_square_mask(Slide& slide, int16_t shape, int16_t size, int16_t exact) {
  for (int i = kSlideEntries - 1; i >= 0; --i) {
    const ApertureEntry& e = slide[i];
    if (e.empty() || e.kind != kLine || e.shape != shape) continue;
    if ((e.size_x == size || e.size_y == size) && exact == 1) {
      slide.chosen_mask = static_cast<int16_t>(i);
      return size;
    }
    if (e.size_x < size && e.size_y < size) {
      slide.chosen_mask = static_cast<int16_t>(i);
      return std::max(e.size_x, e.size_y);
    }
  }
  slide.chosen_mask = 0;
  return 0;
}

FlashEntry find_flash_entry(const Slide& slide, int16_t number) {
  FlashEntry found;
  for (int i = 0; i < kSlideEntries; ++i) {
    const ApertureEntry& e = slide[i];
    if (e.number != number || e.kind == kLine || e.empty()) continue;
    // A second match only sets the flag; the first one keeps its index.
    if (found.index) {
      found.alternative = true;
      break;
    }
    found.index = i;
  }
  return found;
}

std::vector<std::string> read_slide(Slide& slide, const std::string& report_name, const Places& places,
                                    Error* refused) {
  std::vector<std::string> report;
  if (const std::optional<std::string> bytes = read_own_file(places, report_name, "SLD", refused))
    report = parse_slide(*bytes, slide);
  // Runs even when no file was read: the slide then keeps the caller's entries, and the lookups
  // still need them in order.
  sort_slide(slide);
  return report;
}

Error write_slide(const Slide& slide, const std::string& report_name, const Places& places) {
  return write_own_file(places, report_name, "SLD", format_slide(slide));
}

}  // namespace ktphoto

/*
 * Shows the slide table page by page and moves a cursor over its cells, changing the Slide in
 * place. One loop serves both tables: the cell index c gives entry, column and screen position,
 * and number_of picks the field behind the cell. A pass highlights the cell, lets edit_field take
 * the input, puts the stored value back on the screen and then acts on s.last_key. edit_apertures
 * runs editor, save and load in sequence, so on success the caller's slide has been through the
 * file and the sort.
 */
#include "ktphoto/slide_editor.h"

#include <array>
#include <string_view>

#include "dos/format.h"
#include "dos/keyboard.h"
#include "drvclient/thunks.h"

namespace ktphoto {

namespace {

constexpr int kPages = 3;
constexpr int kPageEntries = 24;
constexpr int kCellsPerEntry = 5;
constexpr int kPageCells = kPageEntries * kCellsPerEntry;  // cursor values 0..119
constexpr int kHalfCells = kPageCells / 2;
constexpr int kFirstLine = 9;

// Columns of the five cells, left half and right half.
constexpr std::array<std::array<int, kCellsPerEntry>, 2> kColumns = {{{5, 12, 19, 27, 35}, {42, 49, 56, 64, 72}}};

constexpr std::string_view kRule = "    --   -----  -----    ------  -----   --   -----  -----    ------  -----";

struct TableLook {
  std::string_view title;
  int title_column;
  std::string_view heading;
};

const TableLook& look(SlideTable t) {
  static const TableLook apertures{
      "Editing of Slide", 28,
      "     #   sizeX  sizeY    shape   flash    #   sizeX  sizeY    shape   flash"};
  static const TableLook light{
      "Editing of Light Level", 25,
      "     #   L_end  L_trek   L_pad   flash    #   L_end  L_trek   L_pad   flash"};
  return t == SlideTable::apertures ? apertures : light;
}

// The number a cell holds, or null for the shape and use cells (only Space changes those).
int16_t* number_of(ApertureEntry& a, int k, SlideTable t) {
  const bool apertures = t == SlideTable::apertures;
  switch (k) {
    case 0: return &a.number;
    case 1: return apertures ? &a.size_x : &a.light_end;
    case 2: return apertures ? &a.size_y : &a.light_track;
    case 3: return apertures ? nullptr : &a.light_pad;
    default: return nullptr;
  }
}

std::string cell_text(ApertureEntry& a, int k, SlideTable t) {
  if (const int16_t* n = number_of(a, k, t)) return dos::format("%3d", *n);
  return std::string(k == 3 ? shape_text(a.shape) : kind_text(a.kind));
}

struct Cell {
  int line, column;
};
Cell cell_at(int c) {
  const int e = c / kCellsPerEntry;
  return {kFirstLine + e % 12, kColumns[e >= 12 ? 1 : 0][static_cast<size_t>(c % kCellsPerEntry)]};
}

void put_cell(Screen& s, int colour, ApertureEntry& a, int c, SlideTable t) {
  const Cell at = cell_at(c);
  put_text(s, colour, at.line, at.column, cell_text(a, c % kCellsPerEntry, t));
}

// The entries of page p up to its first empty one.
void draw_page(Screen& s, Slide& slide, int p, SlideTable t) {
  // Blanking first removes the rows of a fuller page shown before, since the loop stops at the
  // first empty entry.
  drvclient::ts_clear_rect(s.kit.d, 7, 0, 20, 79);
  for (int e = 0; e < kPageEntries; ++e) {
    ApertureEntry& a = slide[p * kPageEntries + e];
    if (a.empty()) break;
    for (int k = 0; k < kCellsPerEntry; ++k) put_cell(s, kNormal, a, e * kCellsPerEntry + k, t);
  }
}

// Any k but 3 steps the use, so only coded cells may be passed. Drill, or a code outside the enum
// such as 7, wraps to line.
void step_coded(ApertureEntry& a, int k) {
  if (k == 3) {
    a.shape = static_cast<int16_t>(a.shape == kRound ? kSquare : kRound);
  } else {
    a.kind = static_cast<int16_t>(a.kind >= kLine && a.kind < kDrill ? a.kind + 1 : kLine);
  }
}

}  // namespace

void edit_table(Screen& s, Slide& slide, SlideTable t) {
  drvclient::ts_clear_rect(s.kit.d, 7, 0, 24, 79);
  draw_header(s);
  put_text(s, kTitleColour, 5, look(t).title_column, look(t).title);
  put_text(s, kNormal, 6, 2, look(t).heading);
  put_text(s, -1, 7, 2, kRule);
  show_status_line(s, kStatusTable);

  // A key may leave c at 120 or -1; the top of the loop turns that into a page change or a bell
  // before c serves as an index.
  int c = 0, p = 0;
  draw_page(s, slide, p, t);
  for (;;) {
    if (c >= kPageCells) {
      if (p == kPages - 1) {
        c = kPageCells - 1;
        bell(s);
      } else {
        ++p;
        c = 0;
        draw_page(s, slide, p, t);
      }
    }
    if (c < 0) {
      c = 0;
      bell(s);
    }
    const int k = c % kCellsPerEntry;
    // The index is at most 2 * 24 + 23 = 71, so the empty sentinel at 72 is never edited.
    ApertureEntry& a = slide[p * kPageEntries + c / kCellsPerEntry];
    int16_t* number = number_of(a, k, t);
    std::string text = cell_text(a, k, t);
    const Cell at = cell_at(c);
    put_text(s, kHighlight, at.line, at.column, text);
    drvclient::ui_goto(s.kit, at.line, at.column);
    edit_field(s, text, number ? 3 : 1, number ? EditMode::number : EditMode::keys_only);
    // The stored value is repainted before the key is looked at, so Esc and Del drop typed text
    // with nothing more to do.
    put_cell(s, kNormal, a, c, t);

    // Must run before c moves, because it redraws the cell at c. Shape and use cells have no
    // number and are only redrawn.
    const auto store = [&] {
      if (number) *number = text_to_int16(text);
      put_cell(s, kNormal, a, c, t);
    };
    switch (s.last_key) {
      case dos::kKeyEsc:
        return;
      case dos::kKeySpace:
        step_coded(a, k);
        put_cell(s, kNormal, a, c, t);
        break;
      case dos::kKeyEnter:
        store();
        ++c;
        break;
      case dos::kKeyRight:
        store();
        // From the last cell of a left entry the step is 56: 4 becomes 60, the same line in the
        // right half. 119 becomes 120, the next page.
        c += k < kCellsPerEntry - 1 || c >= kHalfCells ? 1 : kHalfCells - kCellsPerEntry + 1;
        break;
      case dos::kKeyLeft:
        store();
        // 60 goes back to 4, on the same line. In the left half 5 goes to 4, the entry above, and
        // 0 gives -1, which rings.
        c -= k == 0 && c >= kHalfCells ? kHalfCells - kCellsPerEntry + 1 : 1;
        break;
      case dos::kKeyUp:
        store();
        if (c < kCellsPerEntry)
          bell(s);
        else
          c -= kCellsPerEntry;
        break;
      case dos::kKeyDown:
        store();
        if (c >= kPageCells - kCellsPerEntry)
          bell(s);
        else
          c += kCellsPerEntry;
        break;
      case dos::kKeyPgUp:
        store();
        if (c != 0) {
          c = 0;
        } else if (p > 0) {
          --p;
          draw_page(s, slide, p, t);
        } else {
          bell(s);
        }
        break;
      case dos::kKeyPgDn:
        store();
        c = c != kPageCells - 1 ? kPageCells - 1 : kPageCells;
        break;
      default:  // Del: nothing is stored
        break;
    }
  }
}

Error save_slide(Screen& s, const Slide& slide, const std::string& report_name, const Places& places) {
  show_status_line(s, kStatusWritingSlide);
  return write_slide(slide, report_name, places);
}

Error load_slide(Screen& s, Slide& slide, tape::ReportLog& log, const std::string& report_name,
                 const Places& places) {
  show_status_line(s, kStatusReadingSlide);
  Error refused;
  for (const std::string& line : read_slide(slide, report_name, places, &refused)) log.write(line);
  if (!refused) show_status_line(s, kStatusSortingSlide);
  return refused;
}

Error edit_apertures(Screen& s, Slide& slide, const PhotoConfig& config, tape::ReportLog& log,
                     const std::string& report_name, const Places& places) {
  edit_slide(s, slide);
  // The file must be written before load_slide reads it back, or the old table would replace the
  // edits. On failure the edits stay in slide, unsorted.
  if (Error e = save_slide(s, slide, report_name, places)) return e;
  const int16_t type = config.setting(Setting::plotter_type);
  if (type == kEmma2 || type == kE2) {
    edit_light_levels(s, slide);
    if (Error e = save_slide(s, slide, report_name, places)) return e;
  }
  return load_slide(s, slide, log, report_name, places);
}

}  // namespace ktphoto

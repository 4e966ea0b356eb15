/*
 * Draws a pen's tool table in pages, for viewing or for editing cell by cell, and carries the
 * edits over to the plot's records. ChangeTools loads the files, then alternates between the pen
 * selection and ToolTable, which runs edit_page for one page after another. A typed value passes
 * refusal before put_c_tabl stores it, and it goes into the model's Tools lists only. The records
 * stay as loaded until Esc in the pen selection leads to ApplyTools, which must run before
 * WriteOutput; leaving with F10 skips both.
 */
#include "ktserv/tools_editor.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "dos/codepage.h"
#include "dos/format.h"
#include "dos/keyboard.h"
#include "drvclient/thunks.h"

namespace ktserv {

using namespace dos::literals;

namespace {

// Given to both edit_line and PickPen, so the same key abandons the operation from a cell and from
// the pen selection.
constexpr int kKeyUnchanged = dos::kKeyF10;

constexpr std::array<int, kToolColumns> kCellColumns = {2, 7, 12, 17, 22, 27, 32, 37, 42, 47, 52, 57, 63, 69, 75};
constexpr int kFrecColumn = 12;
constexpr int kApertureColumn = 3;
constexpr int kFirstTableRow = 8;  // screen row of a page's first row
constexpr int kMaxWidth = 250, kMaxAperture = 255;
constexpr int kPenRows = 15;  // the pens of the statistics table, the ones a tool table is picked for

const char* const kTableHeading[3] = {
    "  LINE     FLASH      ARC       ARCP      CIRC      RECT    FREC  TEXT  POLY",
    "Numb Wid  Numb Apr  Numb Wid  Numb Wid  Numb Wid  Numb Wid  Numb  Numb  Numb",
    "---- ---  ---- ---  ---- ---  ---- ---  ---- ---  ---- ---  ----  ----  ----",
};

bool is_numb(int column) { return column % 2 == 0; }
// The range test is needed because column 13 is odd too, yet holds a count 4 wide.
int cell_width(int column) { return column < kFrecColumn && !is_numb(column) ? 3 : 4; }

// The tool list of a column 0..11, and its entry e (1-based) when the list has one.
const plot::ToolList& list_of(const plot::Tools& tools, int column) {
  // Both columns of a pair share a list: 2 and 3 give lists[1], FLASH. The order of the lists must
  // therefore match the table headings.
  return tools.lists[static_cast<size_t>(column / 2)];
}
const plot::ToolEntry* entry_of(const plot::Tools& tools, int e, int column) {
  if (column < 0 || column >= kFrecColumn) return nullptr;
  const plot::ToolList& list = list_of(tools, column);
  if (e < 1 || static_cast<size_t>(e) > list.nn()) return nullptr;
  return &list.entries[static_cast<size_t>(e - 1)];
}

// Starts at 1 so that a pen without any tools still gets one page.
size_t table_rows(const plot::Tools& tools) {
  size_t rows = 1;
  for (const plot::ToolList& list : tools.lists) rows = std::max(rows, list.nn());
  return rows;
}

// Rows 5 to 24 cleared and the three heading rows.
void draw_frame(Screen& s) {
  put_text(s, kNormal, -1, -1, "");
  drvclient::ts_clear_rect(s.kit.d, 5, 0, kStatusRow, 79);
  for (int i = 0; i < 3; ++i) put_text(s, kNormal, 5 + i, 2, kTableHeading[i]);
}

// A page as first drawn: ndot and the tool as read ("%d"), the plain counts on its first row.
void draw_page(Screen& s, const plot::Tools& tools, int page) {
  draw_frame(s);
  for (int row = 1; row <= kPageRows; ++row) {
    // Entries run on across pages: row 1 of page 1 (the second page) is entry 16.
    const int e = page * kPageRows + row;
    const int screen_row = kFirstTableRow + row - 1;
    for (int column = 0; column < kFrecColumn; column += 2) {
      const plot::ToolEntry* entry = entry_of(tools, e, column);
      if (!entry) continue;
      put_text(s, kNormal, screen_row, cell_column(column), dos::format("%u", entry->ndot));
      // Shows w_old even if a replacement is already set; the replacement appears once the cursor
      // reaches the cell and draw_cell goes through cell_text.
      put_text(s, kNormal, screen_row, cell_column(column + 1), dos::format("%d", entry->w_old));
    }
    if (row != 1) continue;
    const uint32_t counts[3] = {tools.frec, tools.text, tools.poly};
    for (int k = 0; k < 3; ++k)
      if (counts[k] != 0) put_text(s, kNormal, screen_row, cell_column(kFrecColumn + k), dos::format("%u", counts[k]));
  }
}

// The way out of Change Tools that changes nothing, said on row 23 under the table (the status line holds
// the Part's own help text).
void show_unchanged_hint(Screen& s) {
  put_text(s, kStatusColour, kFieldRow, 1, "<F10> - выйти без изменений: правки отменяются, файл не записывается."_cp866);
}

int page_count(const plot::Tools& tools) {
  // Rounds up: 15 rows make one page, 16 make two.
  return static_cast<int>((table_rows(tools) + kPageRows - 1) / kPageRows);
}

// View mode: 0 Esc, 1 another way out.
int view_pages(Screen& s, const plot::Tools& tools) {
  const int pages = page_count(tools);
  for (int page = 0; page < pages; ++page) {
    draw_page(s, tools, page);
    const bool last = page == pages - 1;
    show_message(s, last ? kMsgToolsLastPage : kMsgToolsMorePages);
    const int key = read_key(s);
    if (key == dos::kKeyEsc) return 0;
    // Enter leaves from any page; other keys except Esc turn the page, or leave on the last one.
    if (last || key == dos::kKeyEnter) return 1;
  }
  return 1;
}

// cell_text pads to the cell's full width, so a shorter value wipes out a longer one.
void draw_cell(Screen& s, const plot::Tools& tools, int page, int row, int column, int colour) {
  put_text(s, colour, kFirstTableRow + row - 1, cell_column(column),
           cell_text(tools, page * kPageRows + row, column, row == 1));
}

// Edit mode on one page: 0 Esc, 1 the page left, kToolTableUnchanged F10.
int edit_page(Screen& s, plot::Tools& tools, int page) {
  draw_page(s, tools, page);
  show_unchanged_hint(s);
  show_message(s, kMsgToolsEdit);
  int row = 1, column = 0;
  for (;;) {
    const int e = page * kPageRows + row;
    const int screen_row = kFirstTableRow + row - 1;
    std::string typed;
    int count = 0, value = 0;
    for (;;) {
      draw_cell(s, tools, page, row, column, kHighlight);
      // edit_line is given no position, so this empty write goes back to the start of the cell
      // that draw_cell has just filled.
      put_text(s, -1, screen_row, cell_column(column), "");
      typed.clear();
      count = edit_line(s, typed, 3, LineMode::number, cell_width(column), kKeyUnchanged);
      if (s.last_key == kKeyUnchanged) return kToolTableUnchanged;  // whatever was typed goes too
      // Empty input skips refusal, which lets the cursor pass over cells that accept no value,
      // such as the FREC count or rows beyond a list.
      if (count == 0) break;
      value = std::atoi(typed.c_str());
      const int message = refusal(tools, e, column, value);
      if (message == 0) break;
      // Wipes the refused digits; the next pass of the loop draws the stored value again.
      put_text(s, kNormal, screen_row, cell_column(column), std::string(static_cast<size_t>(cell_width(column)), ' '));
      show_message(s, message);
      read_key(s);
      bell(s);
      show_message(s, kMsgToolsEdit);
    }
    const int key = s.last_key;
    draw_cell(s, tools, page, row, column, kNormal);
    if (count > 0) {
      put_c_tabl(tools, column, e, value);
      draw_cell(s, tools, page, row, column, kNormal);
    }

    switch (key) {
      case dos::kKeyRight:
      case dos::kKeyEnter:
        // From column 12 the cursor goes to column 0 of the next row; on row 15 that makes row 16,
        // which ends the page below.
        if (++column == kEditColumns) column = 0, ++row;
        break;
      case dos::kKeyLeft:
        if (row == 1 && column == 0) {
          bell(s);
        } else if (--column < 0) {
          column = kEditColumns - 1, --row;
        }
        break;
      case dos::kKeyDown:
        ++row;
        break;
      case dos::kKeyUp:
        if (row == 1) {
          bell(s);
        } else {
          --row;
        }
        break;
      case dos::kKeyPgUp:
        row = 1, column = 0;
        break;
      case dos::kKeyPgDn:
        // Stops on the last cell without leaving the page, even if no entry reaches that row.
        row = kPageRows, column = kEditColumns - 1;
        break;
      case dos::kKeyEnd:
        return 1;
      case dos::kKeyEsc:
        // Edits made so far stay in the Tools lists; ChangeTools goes back to the pen selection.
        return 0;
      default:
        bell(s);
    }
    if (row > kPageRows) return 1;
  }
}

}  // namespace

int cell_column(int column) {
  return column >= 0 && column < kToolColumns ? kCellColumns[static_cast<size_t>(column)] : 0;
}

std::string cell_text(const plot::Tools& tools, int e, int column, bool first_row) {
  if (column == kFrecColumn) return first_row && tools.frec != 0 ? dos::format("%-4u", tools.frec) : std::string(4, ' ');
  const plot::ToolEntry* entry = entry_of(tools, e, column);
  if (!entry) return std::string(static_cast<size_t>(cell_width(column)), ' ');
  if (is_numb(column)) return dos::format("%-4u", entry->ndot);
  // -1 marks "no replacement", so 0 is a valid new tool.
  return dos::format("%-3d", entry->w_new != -1 ? entry->w_new : entry->w_old);
}

int refusal(const plot::Tools& tools, int e, int column, int v) {
  // Tested first, so column 12 and rows past the end of a list refuse every value.
  if (!entry_of(tools, e, column)) return kMsgNotEditable;
  if (is_numb(column)) return v != 0 ? kMsgDeleteOnly : 0;
  if (column == kApertureColumn) return v > kMaxAperture ? kMsgApertureLimit : 0;
  // 250 is accepted and 251 refused; both limits keep the value within the byte that ApplyTools
  // writes.
  return v > kMaxWidth ? kMsgWidthLimit : 0;
}

void put_c_tabl(plot::Tools& tools, int column, int e, int v) {
  if (!entry_of(tools, e, column)) return;
  plot::ToolEntry& entry = tools.lists[static_cast<size_t>(column / 2)].entries[static_cast<size_t>(e - 1)];
  if (is_numb(column)) {
    // The entry stays in its list, so the rows below keep their places. A w_new set earlier
    // remains but has no effect, since ApplyTools tests ndot first.
    entry.ndot = 0;
  } else {
    entry.w_new = v;
  }
}

// Run once per loaded plot: entries are matched by w_old, which no longer describes the records
// afterwards.
void ApplyTools(plot::PlotModel& model) {
  for (int pen = 1; pen <= plot::kPenCount; ++pen) {
    plot::PenBlock& block = model.pen(pen);
    const plot::Tools& tools = model.tools[static_cast<size_t>(pen - 1)];
    for (const plot::Kind kind : plot::kToolKinds) {
      const plot::ToolList* list = tools.list(kind);
      plot::NodeList* nodes = block.nodes(kind);
      if (!list || !nodes) continue;
      nodes->for_each([&](uint8_t* rec) {
        uint8_t& tool = plot::tool_byte(kind, rec);
        // Each record is looked up once by the tool it was read with, so exchanges work: with 10
        // changed to 20 and 20 to 10, a record with 10 becomes 20 and is not turned back.
        const auto it = std::find_if(list->entries.begin(), list->entries.end(),
                                     [&](const plot::ToolEntry& t) { return t.w_old == tool; });
        if (it == list->entries.end()) return;
        if (it->ndot == 0) {
          nodes->erase(rec);  // a deleted record keeps its tool: it is not written anyway
        } else if (it->w_new != -1) {
          tool = static_cast<uint8_t>(it->w_new);
        }
      });
    }
  }
}

int ToolTable(RunState& st, int pen, int mode) {
  if (pen < 1 || pen > plot::kPenCount) return 1;
  plot::Tools& tools = st.model.tools[static_cast<size_t>(pen - 1)];
  if (mode == 0) return view_pages(st.screen, tools);
  const int pages = page_count(tools);
  for (int page = 0; page < pages; ++page)
    if (const int left = edit_page(st.screen, tools, page); left != 1) return left;
  return 1;
}

int ChangeTools(RunState& st) {
  st.operation = kOpChangeTools;
  if (SelectFiles(st) != 0) return 1;
  // PickPen returns 0 both for Esc and when no pen has records; this flag tells the two apart
  // after the loop's pen selection. Table edits do not alter it, as they leave the pen blocks
  // alone.
  bool editable = false;
  for (int pen = 1; pen <= kPenRows; ++pen) editable = editable || st.model.pen(pen).ndot() != 0;
  // F10, in the pen selection or in the table: the edits are dropped and nothing is written.
  const auto unchanged = [&] {
    if (st.batch())
      st.log.printf("*** Error: Смена инструментов отменена (F10), файл [%s] не записан.\n"_cp866, st.output_name.c_str());
    return AbandonOutput(st);
  };
  for (;;) {
    // Drawn again on each pass because the tool table used the same rows. Its counts are still
    // those of the loaded plot, whatever has been deleted in the editor.
    ShowStatisticsTable(st);
    if (editable) show_unchanged_hint(st.screen);
    const int pen = PickPen(st, kKeyUnchanged);
    if (pen == kPickedKey) return unchanged();
    if (pen != 0) {
      if (ToolTable(st, pen, 1) == kToolTableUnchanged) return unchanged();
      // Esc in the table comes here too: only F10 drops the edits, so several pens can be edited
      // before writing.
      continue;
    }
    if (editable) break;
    return AbandonOutput(st);  // nothing to change (the selection said so): nothing is written
  }
  ApplyTools(st.model);
  WriteOutput(st, false);
  return FinishOperation(st);
}

}  // namespace ktserv

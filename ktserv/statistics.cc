// The Statistics operation: the per-pen table of record counts and the pen selection under it, which
// Change Tools uses as well.
#include "dos/codepage.h"
#include "dos/console.h"
#include "dos/format.h"
#include "dos/keyboard.h"
#include "ktserv/run_state.h"

namespace ktserv {

using namespace dos::literals;

namespace {

constexpr int kTableRow = 8;  // pen 1's row
constexpr int kShownPens = 15;  // pen 16 is loaded and written but has no row
constexpr std::string_view kHead = "Pen  Ndot   Line   Flash  Arc    Arcp   Circ   Frec   Rect   Text   Poly";
constexpr std::string_view kRule = "---  -----  -----  -----  -----  ----   -----  -----  -----  -----  -----";
constexpr int kHeadColumn = 2;

std::string pen_row(const plot::PenBlock& b, int pen) {
  using plot::Kind;
  const auto n = [&](Kind k) { return static_cast<unsigned>(b.count(k)); };
  return dos::format("%3d  %5u  %5u  %5u  %5u  %5u  %5u  %5u  %5u  %5u  %5u", pen, static_cast<unsigned>(b.ndot()),
                     n(Kind::Line), n(Kind::Flash), n(Kind::Arc), n(Kind::Arcp), n(Kind::Circ), n(Kind::Frec),
                     n(Kind::Rect), n(Kind::Text), n(Kind::Poly));
}

void draw_pen(RunState& st, int pen, int colour) {
  put_text(st.screen, colour, kTableRow + pen - 1, 0, pen_row(st.model.pen(pen), pen));
}

// The next pen after `pen` (1 to 15, wrapping) that has records; 0 when none has.
int next_pen(const plot::PlotModel& m, int pen) {
  for (int i = 1; i <= kShownPens; ++i) {
    const int p = (pen + i - 1) % kShownPens + 1;
    if (m.pen(p).ndot() != 0) return p;
  }
  return 0;
}

}  // namespace

void ShowStatisticsTable(RunState& st) {
  const std::string blank(80, ' ');
  for (int row = 5; row <= kStatusRow; ++row) put_text(st.screen, kNormal, row, 0, blank);
  put_text(st.screen, kNormal, 6, kHeadColumn, kHead);
  put_text(st.screen, kNormal, 7, kHeadColumn, kRule);
  for (int pen = 1; pen <= kShownPens; ++pen) draw_pen(st, pen, kNormal);
}

void PrintStatisticsTable(const plot::PlotModel& model) {
  const std::string indent(kHeadColumn, ' ');
  dos::con_write(indent + std::string(kHead) + "\n" + indent + std::string(kRule) + "\n");
  for (int pen = 1; pen <= kShownPens; ++pen) dos::con_write(pen_row(model.pen(pen), pen) + "\n");
}

int PickPen(RunState& st, int leave_key) {
  int pen = next_pen(st.model, kShownPens);
  if (pen == 0) {
    bell(st.screen);
    put_text(st.screen, kStatusColour, kStatusRow, 1,
             dos::format("%-79s", "            В PLT файле нет примитивов на перьях 1 - 15."_cp866));
    if (!st.batch()) read_key(st.screen);  // the screen that follows would take it away at once
    return 0;
  }
  for (;;) {
    draw_pen(st, pen, kHighlight);
    show_message(st.screen, kMsgPenSelect);
    const int key = read_key(st.screen);
    if (key == dos::kKeyEnter) return pen;
    if (key == dos::kKeyEsc) return 0;
    if (leave_key != 0 && key == leave_key) return kPickedKey;
    draw_pen(st, pen, kNormal);
    pen = next_pen(st.model, pen);
  }
}

int Statistics(RunState& st) {
  st.operation = kOpStatistics;
  if (SelectFiles(st) != 0) return 1;
  ShowStatisticsTable(st);
  if (st.headless) PrintStatisticsTable(st.model);
  const int pen = PickPen(st);
  if (pen != 0 && st.tool_table) st.tool_table(st, pen, 0);
  return 0;
}

}  // namespace ktserv

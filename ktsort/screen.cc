/*
 * Draws the text screens of a sorting run through the driver client's kit and reads the user's
 * answers. Text goes through put_text, which sets colour and cursor afresh, so a caller need not
 * know what was drawn before. The file-name screen comes first, since it repaints the background;
 * the chooser then adds its text to the same names row, and the report fills the rows above. No
 * state is kept here between calls: a row's place follows from its pen number.
 */
#include "ktsort/screen.h"

#include "dos/codepage.h"
#include "dos/format.h"
#include "dos/keyboard.h"
#include "drvclient/field_editor.h"

namespace ktsort {

using namespace dos::literals;
using dos::format;

namespace {

constexpr int kColumns = 80;
constexpr int kStatusRow = 25, kNamesRow = 24, kChooserColumn = 32;
constexpr int kInputLabelColumn = 7, kInputColumn = 22, kOutputLabelColumn = 40, kOutputColumn = 55;
constexpr int kNameLength = 12;

// The editor of both names: any character; Space, Up, Down, Right, Del, Enter and Esc end it, Backspace
// and Left take a character back, and it starts empty.
constexpr drvclient::FieldRules kNameRules{.accept = drvclient::FieldRules::Accept::any,
                                           .space_ends = true,
                                           .left_erases = true,
                                           .start_empty = true};

// Gives %llu the exact type it expects, since uint64_t is plain unsigned long on some platforms.
unsigned long long u(uint64_t v) { return v; }

// One name of the file-name screen (steps of the input and of the output prompt alike); false on Esc.
bool ask_name(Screen& s, std::string_view label, int label_column, int column, std::string& name, bool given) {
  for (;;) {
    put_text(s, kHighlight, kNamesRow, label_column, label);
    // Padding to 12 overwrites what a longer name left in the field.
    put_text(s, kNormal, kNamesRow, column, format("%-12.12s", name.c_str()));
    if (!given) {
      // Empty text, drawn only to put the cursor and the highlight colour back at the field before
      // editing.
      put_text(s, kHighlight, kNamesRow, column, "");
      const drvclient::FieldEdit e = drvclient::edit_field(s.kit, name, kNameLength, kNameRules);
      drvclient::ui_set_text_color(s.kit, kNormal);
      // Leaves before the repaint below, so the label stays highlighted while the other name is
      // asked for.
      if (e.last_key == dos::kKeyEsc) return false;
      if (e.count == 0) {
        drvclient::ring_bell(s.kit);
        continue;
      }
      // The name can outgrow its field: ABCDEFGHIJ becomes ABCDEFGHIJ.PLT, of which the screen
      // shows ABCDEFGHIJ.P.
      if (name.find('.') == std::string::npos) name += ".PLT";
    }
    put_text(s, kNormal, kNamesRow, label_column, label);
    put_text(s, kNormal, kNamesRow, column, format("%-12.12s", name.c_str()));
    return true;
  }
}

}  // namespace

const std::string_view kStatusLogName = "                    Протокол работы в KTSORT.LOG."_cp866;
const std::string_view kStatusChooser =
    "SORT - перебор, SORT-C - смена начала и конца для линий. <Enter> - выбрать."_cp866;
const std::string_view kStatusBounds = "        Формируем граничные параметры для сортировки образов."_cp866;
const std::string_view kStatusOptimising = "          Идет оптимизация бесполезного перемещения инструмента."_cp866;
const std::string_view kStatusWriting = "                            Запись в файл."_cp866;
// Plain ASCII reads the same in cp866, so no conversion is needed.
const std::string_view kStatusPressKey = "                           Press: Any keys.";

void put_text(Screen& s, int colour, int row, int column, std::string_view text) {
  drvclient::ui_set_text_color(s.kit, colour);
  drvclient::ui_goto(s.kit, row, column);
  // Column 75 leaves room for 6 characters, a column past 80 for none. Counting bytes is right
  // because cp866 has one per character.
  const std::size_t room = column <= kColumns ? static_cast<std::size_t>(kColumns - column + 1) : 0;
  drvclient::ui_puts(s.kit, text.substr(0, room));
}

void show_status(Screen& s, std::string_view message, bool log) {
  put_text(s, kStatusColour, kStatusRow, 1, std::string(kColumns, ' '));
  put_text(s, kStatusColour, kStatusRow, 1, message);
  if (log) {
    s.log.write(message);
    s.log.write("\n");
  }
}

std::string pen_row(int pen, const PenStats& p) {
  return format("            %3d  %5llu   %6llu %10llu   %10llu    %4lld", pen, u(p.primitive_count),
                u(p.placed_count), u(p.run_travel), u(p.opt_travel), static_cast<long long>(p.saving_percent));
}

void show_pen_row(Screen& s, int colour, bool log, int pen, const PenStats& p) {
  const std::string row = pen_row(pen, p);
  put_text(s, colour, pen + 7, 1, row);
  if (log) s.log.write(row + "\n");
}

void show_pen_progress(Screen& s, int colour, int pen, const PenStats& p) {
  // Where the row has them, so that wider columns before them move them along.
  const std::string before_placed = format("            %3d  %5llu   ", pen, u(p.primitive_count));
  // These pieces must keep the widths of pen_row's format. With values that fit them, the placed
  // count starts at column 26 and the optimised travel at 46; a primitive count of seven digits
  // moves both by two.
  const std::string placed = format("%6llu", u(p.placed_count));
  const std::string before_opt = before_placed + placed + format(" %10llu   ", u(p.run_travel));
  put_text(s, colour, pen + 7, static_cast<int>(before_placed.size()) + 1, placed);
  put_text(s, colour, pen + 7, static_cast<int>(before_opt.size()) + 1, format("%10llu", u(p.opt_travel)));
}

void show_report(Screen& s, bool log, const std::array<PenStats, kPens>& stats, bool pen_16_named) {
  put_text(s, kNormal, 6, 2, kReportHeader);
  put_text(s, kNormal, 7, 2, kReportRule);
  show_status(s, kStatusBounds, log);
  // Pen 16 lands on row 23, the last one above the names row.
  const int last = pen_16_named ? 16 : 15;
  for (int p = 1; p <= last; ++p) show_pen_row(s, kNormal, log, p, stats[static_cast<std::size_t>(p)]);
}

std::string shown_name(const FileNames& n, bool output) {
  // The command line fills the input first, so a count of 1 covers the input alone.
  const bool from_command_line = n.given >= (output ? 2 : 1);
  const std::string& name = output ? n.output : n.input;
  return from_command_line ? dos::utf8_to_cp866(name) : name;
}

NamesAnswer ask_file_names(Screen& s, FileNames& names) {
  drvclient::ui_set_graphics_color(s.kit, 0);
  drvclient::ui_draw_rect(s.kit, 3, 0, 0, 640, 350);
  put_text(s, kTitleColour, 2, 30, "KT-SORT  V4.504");
  put_text(s, kStatusColour, 4, 22, "Оптимизация перемещения инструмента"_cp866);
  // Work on copies in screen form: after Esc at the input prompt the caller's names are unchanged.
  std::string input = shown_name(names, false), output = shown_name(names, true);
  bool input_given = names.given >= 1;
  for (;;) {
    if (!ask_name(s, "Input PLT   :", kInputLabelColumn, kInputColumn, input, input_given))
      return dos::input_ended() ? NamesAnswer::input_ended : NamesAnswer::escaped;
    // If standard input ends here, the Esc leads back to the input prompt, which reads Esc again
    // and returns input_ended, so the loop stops.
    if (ask_name(s, "Output PLT  :", kOutputLabelColumn, kOutputColumn, output, names.given >= 2)) break;
    input_given = false;  // Esc at the output: the input is asked for, whoever named it
  }
  // Typed names are cp866 and opened as such; given ones keep their spelling.
  if (!input_given) {
    names.input = input;
    // No given output is lost: the input is asked for again only after Esc at an output prompt,
    // which a given output never shows. Zero also keeps shown_name from converting the typed cp866
    // name.
    names.given = 0;
  }
  if (names.given < 2) names.output = output;
  show_status(s, kStatusLogName, false);
  return NamesAnswer::given;
}

int choose_algorithm(Screen& s, int algorithm, bool given) {
  show_status(s, kStatusChooser, false);
  // Captures by reference, so each call shows the current choice. The index passed in must be
  // valid for kAlgorithms.
  const auto shown = [&] { return kAlgorithms[static_cast<std::size_t>(algorithm)].shown; };
  for (;;) {
    put_text(s, kHighlight, kNamesRow, kChooserColumn, shown());
    if (given) break;
    const int key = dos::get_key();
    if (key == dos::kKeyEnter || key == dos::kKeyEsc) break;
    // The remainder takes the last algorithm back to index 0.
    algorithm = (algorithm + 1) % static_cast<int>(kAlgorithms.size());
  }
  put_text(s, kNormal, kNamesRow, kChooserColumn, shown());
  return algorithm;
}

}  // namespace ktsort

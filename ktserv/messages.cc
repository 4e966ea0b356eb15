/*
 * Draws text, headings and status-line messages through the drvclient driver, and reads keys and
 * typed lines. Text goes out through put_text, and the colour and cursor it sets stay in force for
 * later calls that pass -1. Numbered messages come from one table, which message_text pads out for
 * the status line and message_label hands over bare for prompts. An edited line comes back in the
 * caller's buffer, while the key that ended it is left in the Screen for the caller to check.
 */
#include "ktserv/messages.h"

#include <array>

#include "dos/codepage.h"
#include "dos/keyboard.h"
#include "dos/report_log.h"
#include "drvclient/field_editor.h"
#include "drvclient/thunks.h"

namespace ktserv {

using namespace dos::literals;

void bell(Screen& s) { drvclient::ring_bell(s.kit); }

// The driver counts rows and columns from 1, hence the + 1. With an empty text and colour -1 the
// call only moves the cursor, which is how callers place it before edit_line.
void put_text(Screen& s, int colour, int row, int column, std::string_view cp866) {
  if (colour != -1) drvclient::ui_set_text_color(s.kit, colour);
  if (row != -1 && column != -1) drvclient::ui_goto(s.kit, row + 1, column + 1);
  if (!cp866.empty()) drvclient::ui_puts(s.kit, cp866);
}

void show_heading(Screen& s) {
  put_text(s, kHeadingColour, 2, 30, kProgramTitle);
  put_text(s, kStatusColour, 4, 20, kHeading);
}

void clear_screen(Screen& s) {
  drvclient::ensure_text_mode(s.kit);
  drvclient::ts_init(s.kit.d);
  show_heading(s);
}

namespace {

// The lead is kept apart from the words so that a label can be shown without it.
struct Text {
  int lead;  // blanks in front of the text
  const char* text;
};

// Message numbers index the table directly, so a message numbered 30 needs this raised first.
constexpr int kMessages = 30;
constexpr size_t kLineWidth = 80;

const std::array<Text, kMessages>& texts() {
  static const std::array<Text, kMessages> table = [] {
    std::array<Text, kMessages> t{};
    // Numbers without a message need an empty string here: a value-initialised entry holds a null
    // pointer, which neither message_text nor message_label may read.
    t.fill({0, ""});
    t[1] = {14, "Press: [Space] for next mode; [Enter] to accept."};
    t[4] = {15, "Для продолжения нажмите любую клавишу."_cp866};
    t[5] = {20, "Протокол работы в KTSERV.LOG."_cp866};
    t[6] = {0, "Имя PLT файла:"_cp866};
    t[7] = {0, "Имя PLT файла:"_cp866};
    t[8] = {11, "Входной и выходной файлы должны быть разными."_cp866};
    t[12] = {20, "Введите смещение по осям в DBU."_cp866};
    t[14] = {6, "Превышен размер по X. Максимальные размеры поля -30000 .. +30000."_cp866};
    t[15] = {6, "Превышен размер по Y. Максимальные размеры поля -30000 .. +30000."_cp866};
    t[16] = {20, "Введите масштабный коэффициент."_cp866};
    t[17] = {6, "Превышен размер по X или Y. Максимальные размеры поля -30000 .. +30000."_cp866};
    t[18] = {14, "Реверсирование производить вокруг оси [X/Y]:"_cp866};
    t[19] = {1, "<Enter> - детализировать информацию о слое.Любая другая-перебор.<Esc>-выход."_cp866};
    t[20] = {10, "Для продолжения нажмите любую клавишу. <Esc> - выход."_cp866};
    t[21] = {0, "Далее любая клавиша.<Enter>прервать просмотр.<ESC>выдти из подпрограммы."_cp866};
    t[23] = {0, "Это поле изменять нельзя.     Для продолжения нажать любую кнопку."_cp866};
    t[24] = {0, "Можно только удалить этот об'ект введя 0.    Для продолжения - любую кнопку."_cp866};
    t[25] = {0, "Макс. ширина изображения примитива 250DBU. Для продолжения - любую кнопку."_cp866};
    t[26] = {8, "Максимальная апертура для FLASH 255."_cp866};
    t[27] = {0, "Введите значение. <ESC> завершить смену. <END> перейти к след. экрану.Стрелки"_cp866};
    t[28] = {2, "Введите угол поворота топологии против часовой стрелки [90, 180, 270]."_cp866};
    t[29] = {8, "Ждите, идет освобождение захваченной памяти под PLT-файл."_cp866};
    return t;
  }();
  return table;
}

}  // namespace

// Message 1 gives 14 blanks, 48 characters of text and 18 blanks. The resize would also cut a text
// that ran past 80.
std::string message_text(int n) {
  std::string line;
  if (n >= 0 && n < kMessages) {
    const Text& m = texts()[static_cast<size_t>(n)];
    line.assign(static_cast<size_t>(m.lead), ' ');
    line += m.text;
  }
  line.resize(kLineWidth, ' ');
  return line;
}

std::string_view message_label(int n) {
  if (n < 0 || n >= kMessages) return {};
  return texts()[static_cast<size_t>(n)].text;
}

void show_message(Screen& s, int n, int column) {
  // A column outside 0..79 would make the length below wrong: 80 - 81 wraps to a huge size_t.
  if (column < 0 || column >= static_cast<int>(kLineWidth)) return;
  const std::string text = message_text(n);
  put_text(s, kStatusColour, kStatusRow, column, std::string_view(text).substr(0, kLineWidth - column));
}

// Unlike a message, the text is not padded here, so a short one leaves the end of the previous
// status line standing.
void show_status(Screen& s, std::string_view text) { put_text(s, kStatusColour, kStatusRow, 1, text.substr(0, kLineWidth - 1)); }

int read_key(Screen& s) {
  if (s.log) s.log->flush();
  return dos::get_key();
}

int edit_line(Screen& s, std::string& buffer, int max_length, LineMode mode, int width, int extra_end_key) {
  drvclient::FieldRules rules;
  rules.accept = mode == LineMode::number ? drvclient::FieldRules::Accept::number : drvclient::FieldRules::Accept::any;
  rules.end_key_ends = true;
  rules.width = width;
  rules.extra_end_key = extra_end_key;
  if (s.log) s.log->flush();
  const drvclient::FieldEdit e = drvclient::edit_field(s.kit, buffer, max_length, rules);
  // The count alone cannot tell Enter from Esc, since both return 0 when nothing was typed;
  // callers look here for the difference.
  s.last_key = e.last_key;
  return e.count;
}

}  // namespace ktserv

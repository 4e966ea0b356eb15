#include "ktphoto/config_screen.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "dos/codepage.h"
#include "dos/format.h"
#include "dos/keyboard.h"
#include "drvclient/thunks.h"

namespace ktphoto {

using namespace dos::literals;

namespace {

constexpr int kLabelColumn = 5;
constexpr int kValueColumn = 62;
// What fits from the value column to the end of the line (the driver does not wrap).
constexpr size_t kValueRoom = 80 - kValueColumn + 1;

void put_value(Screen& s, int colour, int line, std::string_view text) {
  put_text(s, colour, line, kValueColumn, text.substr(0, kValueRoom));
}

bool is_unit_row(int row) {
  return row == static_cast<int>(Setting::input_unit_choice) || row == static_cast<int>(Setting::output_unit_choice);
}

void show_row(Screen& s, const PhotoConfig& config, int row, int colour) {
  const auto r = static_cast<Setting>(row);
  put_value(s, colour, setting_screen_line(r), selected_text(config, r));
}

// The serial rows are reached only while the port is COM1: or COM2: (indices 2 and 3).
int last_row(const PhotoConfig& config) {
  const int16_t port = config.setting(Setting::port);
  return port == 2 || port == 3 ? kSettings - 1 : static_cast<int>(Setting::plot_style);
}

// Leaving a unit row: a typed number becomes the unit, and the row shows the unit as "%3.3f" in slot 0.
void take_over_unit(Screen& s, PhotoConfig& config, int row, int typed_count, const std::string& typed) {
  const bool input = row == static_cast<int>(Setting::input_unit_choice);
  double& unit = input ? config.input_unit : config.output_unit;
  // Typed, the number; otherwise an alternative the row shows (Left and Right offer 25.4 and 25.0). On the
  // unit's own text the unit stays as it is (the text may show it rounded).
  if (typed_count > 0)
    unit = text_to_double(typed);
  else if (config.settings[static_cast<size_t>(row)] != 0)
    unit = text_to_double(selected_text(config, static_cast<Setting>(row)));
  (input ? config.input_unit_text : config.output_unit_text) = unit_text(unit);
  config.settings[static_cast<size_t>(row)] = 0;
  show_row(s, config, row, kNormal);
}

std::string value_text(const PhotoConfig& config, int k) {
  const int16_t value = config.params[static_cast<size_t>(k)].value;
  std::string inner;
  if (k == static_cast<int>(Param::field_shift_x) || k == static_cast<int>(Param::field_shift_y)) {
    inner = dos::format("%3.3f", value * config.input_unit / 1000.0);
  } else if (k == static_cast<int>(Param::post_filter)) {
    inner = config.post_filter_command;
  } else {
    inner = dos::format("%d", value);
  }
  return dos::format("%7s", inner.c_str());
}

struct Refusal {
  std::string message;  // for the report log
  bool beyond_field;    // a number that does not fit its 16 bits: also said on line 25
};

// Takes a typed value over; the refusal when it is refused.
std::optional<Refusal> take_over_param(ConfigScreen& c, int k, const std::string& typed) {
  int16_t& value = c.config.params[static_cast<size_t>(k)].value;
  switch (static_cast<Param>(k)) {
    case Param::field_shift_x:
    case Param::field_shift_y: {
      const double v = text_to_double(typed) * 1000.0 / c.config.input_unit;
      const int16_t window_min = k == static_cast<int>(Param::field_shift_x) ? c.window_xmin : c.window_ymin;
      // The value is kept in 16 bits: a shift outside them (or no number at all, with a zero unit)
      // is refused like one that takes the window below the plot field.
      const bool outside = window_min - v < -30000.0;
      const bool beyond_field = !outside && !(v >= INT16_MIN && v <= INT16_MAX);
      if (outside || beyond_field)
        return Refusal{dos::format("Вышли за диапазон со смещением[%f].\n"_cp866, v), beyond_field};
      value = static_cast<int16_t>(v);
      return std::nullopt;
    }
    case Param::post_filter:
      if (typed.starts_with("NO")) {
        value = 0;
        c.config.post_filter_command = "NO";
      } else {
        value = 1;
        c.config.post_filter_command = typed;
      }
      return std::nullopt;
    default:
      break;
  }
  // A number beyond 16 bits would be stored as another one.
  bool fits = false;
  const int16_t number = text_to_int16(typed, &fits);
  if (!fits) return Refusal{dos::format("Число [%s] вне диапазона -32768..32767.\n"_cp866, typed.c_str()), true};
  if (k == static_cast<int>(Param::drawing_speed) && number != 1 && number != 2 && number != 4)
    return Refusal{"Попытка ввести несанкционированную скорость.\n"_cp866, false};
  value = number;
  return std::nullopt;
}

}  // namespace

void edit_config(Screen& s, ConfigScreen& c) {
  drvclient::ts_clear_rect(s.kit.d, 7, 0, 24, 79);
  drvclient::ts_show_cursor(s.kit.d, 0);
  for (int row = 0; row < kSettings; ++row) {
    const auto r = static_cast<Setting>(row);
    put_text(s, kNormal, setting_screen_line(r), kLabelColumn, setting_label(r));
    show_row(s, c.config, row, kNormal);
  }
  int row = 0;
  for (;;) {
    show_row(s, c.config, row, kHighlight);
    show_status_line(s, kStatusConfig);
    drvclient::ui_goto(s.kit, setting_screen_line(static_cast<Setting>(row)), kValueColumn);
    const bool unit = is_unit_row(row);
    std::string typed(selected_text(c.config, static_cast<Setting>(row)));
    const int count = edit_field(s, typed, unit ? 6 : 1, unit ? EditMode::number : EditMode::keys_only);
    show_row(s, c.config, row, kNormal);

    int16_t& index = c.config.settings[static_cast<size_t>(row)];
    const int last = last_row(c.config);
    switch (s.last_key) {
      case dos::kKeySpace:
      case dos::kKeyRight:
        index = index >= kChoices - 1 ? 0 : static_cast<int16_t>(index + 1);
        break;
      case dos::kKeyLeft:
        index = index <= 0 ? kChoices - 1 : static_cast<int16_t>(index - 1);
        break;
      case dos::kKeyDown:
        row = row >= last ? 0 : row + 1;
        break;
      case dos::kKeyUp:
        row = row <= 0 ? last : row - 1;
        break;
      case dos::kKeyEnter:
        if (unit) {
          take_over_unit(s, c.config, row, count, typed);
          ++row;
        } else {
          row = row >= last ? 0 : row + 1;
        }
        break;
      case dos::kKeyEsc:
        if (unit) take_over_unit(s, c.config, row, count, typed);
        edit_parameters(s, c);
        return;
      default:
        bell(s);
    }
  }
}

void edit_parameters(Screen& s, ConfigScreen& c) {
  update_visibility(c.config, c.full_report);
  std::vector<int> shown;
  for (int k = 0; k < kParams; ++k)
    if (c.config.params[static_cast<size_t>(k)].visible) shown.push_back(k);
  if (shown.empty()) return;
  const int n = static_cast<int>(shown.size());

  drvclient::ts_clear_rect(s.kit.d, 21 - n, 0, 24, 79);
  put_text(s, kTitleColour, 22 - n, kLabelColumn, std::string(41, '-'));
  // The caption, the labels and the values as first drawn keep the title colour; a value visited is
  // drawn again in colour 7.
  put_text(s, -1, 23 - n, kLabelColumn, "Sub_menu");
  for (int j = 0; j < n; ++j) {
    ConfigParameter& p = c.config.params[static_cast<size_t>(shown[static_cast<size_t>(j)])];
    p.screen_row = static_cast<uint8_t>(24 - n + j);
    put_text(s, -1, p.screen_row, kLabelColumn, p.label);
    put_value(s, -1, p.screen_row, value_text(c.config, shown[static_cast<size_t>(j)]));
  }

  size_t j = 0;
  bool refusal_shown = false;
  for (;;) {
    const int k = shown[j];
    const int line = c.config.params[static_cast<size_t>(k)].screen_row;
    show_status_line(s, kStatusParams);
    put_value(s, kHighlight, line, value_text(c.config, k));
    drvclient::ui_set_text_color(s.kit, kStatusColour);
    drvclient::ui_goto(s.kit, line, kValueColumn);
    std::string typed = value_text(c.config, k);
    const bool command = k == static_cast<int>(Param::post_filter);
    const int count = edit_field(s, typed, 6, command ? EditMode::any_text : EditMode::number);
    const int key = s.last_key;
    if (key != dos::kKeyUp && key != dos::kKeyDown && key != dos::kKeyEnter && key != dos::kKeyEsc) {
      bell(s);
      continue;
    }
    if (count > 0) {
      // A refusal goes to the report log; a number beyond its field is also said on line 25 while the
      // parameter is edited again.
      if (const std::optional<Refusal> refused = take_over_param(c, k, typed)) {
        c.log.write(refused->message);
        if (refused->beyond_field) {
          const std::string said = refused->message.substr(0, refused->message.find('\n'));
          put_text(s, kLogHintColour, 25, 1, dos::format("%-79.79s", said.c_str()));
          refusal_shown = true;
        }
        bell(s);
        continue;
      }
      if (std::exchange(refusal_shown, false)) put_text(s, kNormal, 25, 1, std::string(79, ' '));
    }
    put_value(s, kNormal, line, value_text(c.config, k));
    if (key == dos::kKeyEsc) return;
    if (key == dos::kKeyUp)
      j = j == 0 ? shown.size() - 1 : j - 1;
    else
      j = (j + 1) % shown.size();
  }
}

Error save_config(Screen& s, const PhotoConfig& config, const std::string& report_name, const Places& places) {
  show_status_line(s, kStatusWritingConfig);
  return write_config(config, report_name, places);
}

Error load_config(Screen& s, PhotoConfig& config, tape::ReportLog& log, const std::string& report_name,
                  const Places& places, const RunOverrides& overrides) {
  show_status_line(s, kStatusReadingConfig);
  Error refused;
  for (const std::string& line : read_config(config, report_name, places, overrides, &refused))
    log.write(line);
  return refused;
}

Error configure(Screen& s, ConfigScreen& c, const std::string& report_name, const Places& places,
                RunOverrides& overrides) {
  const PhotoConfig before = c.config;
  edit_config(s, c);
  PhotoConfig filed;
  read_config(filed, report_name, places, {});
  if (Error e = save_config(s, config_to_write(c.config, before, filed, overrides), report_name, places)) return e;
  return load_config(s, c.config, c.log, report_name, places, overrides);
}

}  // namespace ktphoto

/*
 * Turns a photoplotter configuration into CFP text and back, and supplies the fixed texts its
 * screens show. Settings travel as indexes into a constant table, while the units travel as texts,
 * from which the numeric units are recomputed. Reading goes through read_config, which parses the
 * file or picks a default unit, then lays the run's overrides on top. Before saving,
 * config_to_write takes the model and unit overrides out again, so that write_config stores the
 * lasting values.
 */
#include "ktphoto/config.h"

#include "dos/codepage.h"
#include "dos/format.h"

namespace ktphoto {
namespace {

using namespace dos::literals;

// One device row of the screen. The row itself is found by position, so it carries no key of its
// own.
struct SettingRow {
  std::string_view label;
  int screen_line;
  std::array<std::string_view, kChoices> choices;  // slot 0 of the unit rows is replaced by the unit text
};

// Rows stand in the order of Setting, because the enum value is used directly as the index here. A
// list with fewer than seven different choices starts again from its beginning, so that each index
// 0..6 has a text: output device 4 reads "disk" just as 0 does.
constexpr std::array<SettingRow, kSettings> kRows{{
    {"Port ..............................................", 8,
     {"LPT1:", "LPT2:", "COM1:", "COM2:", "LPT1:", "LPT2:", "COM1:"}},
    {"Output device .....................................", 9,
     {"disk", "port", "disk", "port", "disk", "port", "disk"}},
    {"Type of plotter ...................................", 10,
     {"EMMA-2  ", "КПА-1200"_cp866, "M - 2005", "E-2  Мпз"_cp866, "E-30 Мпз"_cp866, "Admap 4a", "--------"}},
    {"Default paper size ................................", 11, {"A4", "A3", "A2", "A1", "A0", "A4", "A3"}},
    {"Input unit (mkm) ..................................", 12,
     {"", "25.4   ", "25.0   ", "25.4   ", "25.0   ", "25.4   ", "25.0   "}},
    {"Output unit (mkm) .................................", 13,
     {"", "25.4   ", "25.0   ", "25.4   ", "25.0   ", "25.4   ", "25.0   "}},
    {"Plot stil .........................................", 14,
     {"fast   ", "slow   ", "lattice", "fast   ", "slow   ", "lattice", "fast   "}},
    {"COMx: Speed .......................................", 16,
     {"9600", "4800", "2400", "1200", "600 ", "9600", "4800"}},
    {"      Checksum enabled ............................", 17, {"e", "n", "e", "n", "e", "n", "e"}},
    {"      Data bits ...................................", 18, {"7", "8", "7", "8", "7", "8", "7"}},
    {"      Stop bits ...................................", 19, {"1", "2", "1", "2", "1", "2", "1"}},
    {"      Spooling ....................................", 20, {"-", "p", "-", "p", "-", "p", "-"}},
}};

// Parameters shown on the sub-screen per plotter_type (rows 0..6), k = 0..16.
constexpr std::array<std::array<bool, kParams>, 7> kVisible{{
    {0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0},
    {0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1},
    {0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0},
    {0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0},
    {0, 0, 0, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0},
    {0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0},
    {0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0},
}};

// A text for a 20-byte field: longer words are cut, and the cut is reported.
std::string field_text(std::string_view word, const char* what, std::vector<std::string>& report) {
  // A word of 19 bytes passes unchanged; one of 20 loses its last byte and adds a line to the
  // report.
  if (word.size() <= kTextMax) return std::string(word);
  report.push_back("CFP: " + std::string(what) + " [" + std::string(word) + "] longer than 19 characters, cut\n");
  return std::string(word.substr(0, kTextMax));
}

}  // namespace

// Entries must follow the order of Param, since param() indexes by the enum value. Each gives
// label, visible, screen_row and value; nothing is visible until update_visibility has run.
std::array<ConfigParameter, kParams> PhotoConfig::default_params() {
  return {{
      {"Маска для обводки контуров (DBU) .................."_cp866, false, 0, 16},
      {"   Маска для Lattice сетки (DBU) .................."_cp866, false, 0, 32},
      {"   Шаг Lattice сетки (DBU) ........................"_cp866, false, 0, 100},
      {"Смещение поля: X (mm) ............................."_cp866, false, 0, 0},
      {"               Y (mm) .............................", false, 0, 0},
      {"Смещение аппертур для Pad + Drill ................."_cp866, false, 0, 16},
      {"                  для Pad ........................."_cp866, false, 0, 0},
      {"Скорость вычерчивания [1, 2, 4] ..................."_cp866, false, 0, 2},
      {"Пост - фильтр [.../NO] ............................"_cp866, false, 0, 0},
      {"Система координат [0-абсолютная, 1-в приращениях] ."_cp866, false, 0, 0},
      {"Номер первой маски для 2 об'ектива ................"_cp866, false, 0, 25},
      {"Система команд [0-текстовый режим,1-bin(Минск2010)]"_cp866, false, 0, 0},
      {"Анализировать поворот FLASH [0-нет,1-да] .........."_cp866, false, 0, 0},
      {"Вывести 'Шапку' на перфоленте [0-нет,1-да] ........"_cp866, false, 0, 0},
      {"Наращивание линий для щелевых масок [0-нет,1-да] .."_cp866, false, 0, 0},
      {"Просмотреть процесс перекодировки [0-нет, 1-да] ..."_cp866, false, 0, 0},
      {"Вывести в LOG текст кодировки [0-нет, 1-да] ......."_cp866, false, 0, 0},
  }};
}

std::string_view setting_label(Setting row) { return kRows[static_cast<int>(row)].label; }
int setting_screen_line(Setting row) { return kRows[static_cast<int>(row)].screen_line; }

// For slot 0 of a unit row the view points into `config`, so it must not be used after that text
// changes or the configuration is gone.
std::string_view choice_text(const PhotoConfig& config, Setting row, int index) {
  if (index < 0 || index >= kChoices) return {};
  if (index == 0 && row == Setting::input_unit_choice) return config.input_unit_text;
  if (index == 0 && row == Setting::output_unit_choice) return config.output_unit_text;
  return kRows[static_cast<int>(row)].choices[index];
}

// A setting outside 0..6, which an override can bring in unchecked, yields an empty text here.
std::string_view selected_text(const PhotoConfig& config, Setting row) {
  return choice_text(config, row, config.setting(row));
}

// Must follow each change of a unit text, otherwise the numbers still describe the old text.
void set_units_from_texts(PhotoConfig& config) {
  config.input_unit = text_to_double(config.input_unit_text);
  config.output_unit = text_to_double(config.output_unit_text);
}

std::optional<double> model_output_unit(int16_t plotter_type) {
  switch (plotter_type) {
    case kEmma2: case kMinsk: case kE2: case kE30: return 1000.0;  // millimetres
    case kKpa1200: return 10.0;  // the machine's step
    case kAdmap: return 2500.0;  // the large step
    default: return std::nullopt;
  }
}

// Three decimals, then padded or cut to exactly ten characters: 10.0 becomes "10.000" and four
// blanks. That stays below kTextMax, so the text survives a later reading uncut.
std::string unit_text(double unit) { return dos::format("%-10.10s", dos::format("%3.3f", unit).c_str()); }

void update_visibility(PhotoConfig& config, bool full_report) {
  const int16_t type = config.setting(Setting::plotter_type);
  // Types outside 0..6 share the row of kNoDevice, which also keeps the index inside the table.
  const auto& row = kVisible[type >= 0 && type < 7 ? type : int{kNoDevice}];
  // Overwrites every flag, so additions from an earlier plot style vanish and the ones below start
  // from the plain row.
  for (int k = 0; k < kParams; ++k) config.params[k].visible = row[k];
  if (type >= 0 && type <= 4) {
    // The style texts repeat every three choices, so 5 means "lattice" like 2, and 4 means "slow"
    // like 1.
    const int style = config.setting(Setting::plot_style) % 3;
    if (style == 2) {
      for (Param k : {Param::contour_mask, Param::lattice_mask, Param::lattice_step})
        config.params[static_cast<int>(k)].visible = true;
    } else if (style == 1) {
      config.params[static_cast<int>(Param::contour_mask)].visible = true;
    }
  }
  // Its value stays: the file keeps it for runs without -l.
  if (full_report) config.params[static_cast<int>(Param::view_conversion)].visible = false;
}

// Tokens count by position alone: 12 settings, 2 unit texts, 17 parameter values, 1 command. A
// token left out in the middle would therefore shift all later ones by a field.
std::vector<std::string> parse_config(std::string_view bytes, PhotoConfig& config) {
  std::vector<std::string> report;
  const std::vector<std::string_view> w = words(bytes);
  size_t t = 0;
  for (int row = 0; row < kSettings && t < w.size(); ++row, ++t) {
    const int16_t index = text_to_int16(w[t]);
    if (index >= 0 && index < kChoices) {
      config.settings[row] = index;
      continue;
    }
    // An unknown plotter type keeps meaning "no device"; every other row falls back to its first choice.
    const int16_t mended = row == static_cast<int>(Setting::plotter_type) ? kNoDevice : 0;
    // The row is reported counting from 1: a 9 for the plotter type gives "setting 3 = [9]" and 6
    // is taken, while a 9 for the port gives setting 1 and 0 is taken.
    report.push_back(dos::format("CFP: setting %d = [%d] out of range 0..6, %d taken\n", row + 1, index, mended));
    config.settings[row] = mended;
  }
  if (t < w.size()) config.input_unit_text = field_text(w[t++], "input unit", report);
  if (t < w.size()) config.output_unit_text = field_text(w[t++], "output unit", report);
  // Parameter values are taken without a range check, unlike the settings above.
  for (int k = 0; k < kParams && t < w.size(); ++k) config.params[k].value = text_to_int16(w[t++]);
  if (t < w.size()) config.post_filter_command = field_text(w[t], "post-filter", report);
  set_units_from_texts(config);
  return report;
}

// The order must match parse_config. Visibility, screen rows and the numeric units are not
// written, as they can be recomputed.
std::string format_config(const PhotoConfig& config) {
  std::string out;
  for (int16_t s : config.settings) out += dos::format("%d\r\n", s);
  out += config.input_unit_text + "\r\n";
  out += config.output_unit_text + "\r\n";
  for (const ConfigParameter& p : config.params) out += dos::format("%d\r\n", p.value);
  out += config.post_filter_command;
  return out;
}

std::vector<std::string> read_config(PhotoConfig& config, const std::string& report_name, const Places& places,
                                     const RunOverrides& overrides, Error* refused) {
  std::vector<std::string> report;
  if (const std::optional<std::string> bytes = read_own_file(places, report_name, "CFP", refused)) {
    // Parsing changes only what the file holds, so values already in `config` act as defaults for
    // a short file.
    report = parse_config(*bytes, config);
  } else if (refused == nullptr || !*refused) {
    // The override is consulted here because it enters `config` only further down. With model 1
    // overridden and no file, the output unit text becomes "10.000" padded to ten; a model without
    // a unit leaves the text alone.
    const int16_t model = overrides.plotter_type.value_or(config.setting(Setting::plotter_type));
    if (const std::optional<double> unit = model_output_unit(model)) config.output_unit_text = unit_text(*unit);
  }
  if (overrides.plotter_type) config.setting(Setting::plotter_type) = *overrides.plotter_type;
  // Comes after the model's unit, so a unit given explicitly wins.
  if (overrides.output_unit_text) config.output_unit_text = *overrides.output_unit_text;
  // Needed again even after parse_config, since the output text may have been replaced since.
  set_units_from_texts(config);
  if (overrides.shift) {
    config.param(Param::field_shift_x) = overrides.shift->x;
    config.param(Param::field_shift_y) = overrides.shift->y;
  }
  return report;
}

// Example: the file has model 2 and the run overrides it with 1. If the screen leaves 1, then 2 is
// written and the override stays; if the screen picks 3, then 3 is written and the override ends.
// The field shift is not restored, so it is written as `edited` has it.
PhotoConfig config_to_write(const PhotoConfig& edited, const PhotoConfig& before, const PhotoConfig& filed,
                            RunOverrides& overrides) {
  PhotoConfig out = edited;
  int16_t& type = out.setting(Setting::plotter_type);
  if (type != before.setting(Setting::plotter_type))
    overrides.plotter_type.reset();
  else if (overrides.plotter_type)
    type = filed.setting(Setting::plotter_type);
  // Without a file the unit follows the model, so an overridden model sets it too.
  if (out.output_unit != before.output_unit) {
    // The comparison is by number, so a text that is merely spelled differently does not count as
    // a change.
    overrides.output_unit_text.reset();
  } else if (overrides.output_unit_text || overrides.plotter_type) {
    // The model override is tested after the step above may have cleared it: when the screen
    // changed the model and no unit override exists, the edited unit text is kept.
    out.output_unit_text = filed.output_unit_text;
    // Text and choice index go back together, so that the index keeps selecting what it selected
    // in `filed`.
    out.settings[static_cast<int>(Setting::output_unit_choice)] = filed.setting(Setting::output_unit_choice);
  }
  set_units_from_texts(out);
  return out;
}

Error write_config(const PhotoConfig& config, const std::string& report_name, const Places& places) {
  return write_own_file(places, report_name, "CFP", format_config(config));
}

}  // namespace ktphoto

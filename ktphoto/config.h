// KTPHOTO's photoplotter configuration (PhotoConfig): twelve device settings chosen from fixed lists, the
// input and output units, seventeen conversion parameters and the post-filter command; the CFP file that
// keeps them ("<report>.CFP", 32 lines), looked up in the current directory and then in the EXE4 directory.
// Texts are cp866 bytes, as everywhere inside the system.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ktphoto/ownfile.h"

namespace ktphoto {

// The device rows of the configuration screen, in file order.
enum class Setting : int {
  port, output_device, plotter_type, paper_size, input_unit_choice, output_unit_choice, plot_style,
  com_speed, com_parity, com_data_bits, com_stop_bits, com_spooling,
};
inline constexpr int kSettings = 12;
inline constexpr int kChoices = 7;  // every row offers the choices 0..6

// The conversion parameters of the sub-screen, in file order.
enum class Param : int {
  contour_mask, lattice_mask, lattice_step, field_shift_x, field_shift_y, pad_drill_shift, pad_shift,
  drawing_speed, post_filter, coordinate_mode, second_lens_first_mask, command_set, flash_rotation,
  tape_header, slot_line_extension, view_conversion, log_encoding,
};
inline constexpr int kParams = 17;

// plotter_type values; 6 ("--------") and anything else select no device.
enum PlotterType : int16_t { kEmma2 = 0, kKpa1200 = 1, kMinsk = 2, kE2 = 3, kE30 = 4, kAdmap = 5, kNoDevice = 6 };

struct ConfigParameter {
  std::string_view label;  // 51 characters, padded with dots
  bool visible = false;    // recomputed by update_visibility
  uint8_t screen_row = 0;  // set by the sub-screen while drawing
  int16_t value = 0;
};

inline constexpr size_t kTextMax = 19;  // unit texts and post_filter_command live in 20-byte fields

struct PhotoConfig {
  std::array<int16_t, kSettings> settings{};  // each an index 0..6 into its row's choice texts
  std::string input_unit_text = "25.0   ";   // slot 0 of the input unit row
  std::string output_unit_text = "25.0   ";  // slot 0 of the output unit row
  double input_unit = 25.0;                   // micrometres per DBU, always taken from input_unit_text
  double output_unit = 25.0;                  // micrometres per output step, from output_unit_text
  std::array<ConfigParameter, kParams> params = default_params();
  std::string post_filter_command = "NO";

  int16_t setting(Setting s) const { return settings[static_cast<int>(s)]; }
  int16_t& setting(Setting s) { return settings[static_cast<int>(s)]; }
  int16_t param(Param k) const { return params[static_cast<int>(k)].value; }
  int16_t& param(Param k) { return params[static_cast<int>(k)].value; }

  static std::array<ConfigParameter, kParams> default_params();
};

// Label and screen line (counted from 1) of a device row.
std::string_view setting_label(Setting row);
int setting_screen_line(Setting row);

// Choice text `index` of a row, exactly as shown (trailing blanks included); slot 0 of the unit rows is the
// unit's text. An index outside 0..6 gives an empty text.
std::string_view choice_text(const PhotoConfig& config, Setting row, int index);
// The text the row's current setting selects.
std::string_view selected_text(const PhotoConfig& config, Setting row);

// input_unit and output_unit from their texts.
void set_units_from_texts(PhotoConfig& config);

// The output unit (µm) the tape of a photoplotter model counts in (the unit its writer recommends);
// none for no device.
std::optional<double> model_output_unit(int16_t plotter_type);
// A unit as the configuration screen writes a unit it takes over: "%3.3f", left-justified in 10.
std::string unit_text(double unit);

// Which parameters the sub-screen shows for the configured plotter and plot style. With the full report in
// force, view_conversion is hidden (the run leaves the preview off; the value is kept for the file).
void update_visibility(PhotoConfig& config, bool full_report);

// Takes the CFP tokens of `bytes` over into `config` (a missing token leaves its field as it is) and sets the
// units. Returns what was out of range and how it was mended, one report-log line each.
std::vector<std::string> parse_config(std::string_view bytes, PhotoConfig& config);

// The exact CFP content (CR LF line ends, no line end after the last line).
std::string format_config(const PhotoConfig& config);

struct FieldShift {
  int16_t x = 0, y = 0;
};

// What the command line sets over the configuration file at every reading: the field shift (-_sm), and
// the photoplotter model and the output unit, which hold for the run only and never reach the file.
struct RunOverrides {
  std::optional<FieldShift> shift;
  std::optional<int16_t> plotter_type;
  std::optional<std::string> output_unit_text;
};

// read_config: loads "<report>.CFP" from the first place that has it; when nothing is found the values
// stay, except the output unit, which becomes the one the run's model counts in (a new user converts
// without a configuration first). Then the overrides, and the units from their texts. Returns the
// report-log lines of parse_config.
// A file that is there but refused (read_own_file) sets `refused` and leaves the values as they are.
std::vector<std::string> read_config(PhotoConfig& config, const std::string& report_name, const Places& places,
                                     const RunOverrides& overrides, Error* refused = nullptr);

// What the file is to keep after the configuration screen changed `before` into `edited` in a run with
// `overrides`: the model and the output unit that the screen left as they were are written as `filed`
// (the file, or the defaults, read without overrides) has them. A field the screen changed is written
// as changed, and its override ends: the user's choice holds for the rest of the run.
PhotoConfig config_to_write(const PhotoConfig& edited, const PhotoConfig& before, const PhotoConfig& filed,
                            RunOverrides& overrides);

// write_config: "<report>.CFP" in the current directory. The error names the file.
Error write_config(const PhotoConfig& config, const std::string& report_name, const Places& places);

}  // namespace ktphoto

// The configuration screens: the twelve device rows (choices cycled with Space and the arrows, the two
// units typed as numbers) and the parameter sub-screen ("Sub_menu") with its refusals of an
// out-of-range field shift and of a drawing speed other than 1, 2 or 4; and the configuration file's
// reading and writing with their status messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ktphoto/config.h"
#include "ktphoto/screen.h"
#include "ktphoto/tape/tape.h"

namespace ktphoto {

struct ConfigScreen {
  PhotoConfig& config;
  tape::ReportLog& log;      // gets the refusals of the sub-screen
  bool full_report = false;  // -l: the preview parameter is hidden and switched off
  // Minima of the plot window (0 before any plot file was read): a field shift may not take them
  // below -30000.
  int16_t window_xmin = 0;
  int16_t window_ymin = 0;
};

// The device rows, then (on Esc) the parameter sub-screen. Saving is the caller's (save_config).
void edit_config(Screen& s, ConfigScreen& c);
// The parameter sub-screen alone; returns on Esc.
void edit_parameters(Screen& s, ConfigScreen& c);

// write_config after status message 6; the error is the fatal message.
Error save_config(Screen& s, const PhotoConfig& config, const std::string& report_name, const Places& places);
// read_config after status message 8; its report-log lines go to the log.
// A configuration file that is there but cannot be used is the returned fatal message.
Error load_config(Screen& s, PhotoConfig& config, tape::ReportLog& log, const std::string& report_name,
                  const Places& places, const RunOverrides& overrides);

// The menu's "Configure KT-PHOTO": edit_config, save_config of what the file is to keep
// (config_to_write), load_config. A failed save returns its fatal message at once.
Error configure(Screen& s, ConfigScreen& c, const std::string& report_name, const Places& places,
                RunOverrides& overrides);

}  // namespace ktphoto

// The table editors of the aperture slide: the slide editor (numbers, sizes, shapes, uses) and the
// light-level editor (numbers, the three light levels, uses). A page shows 24 entries in two halves
// of twelve lines, five cells each; the cursor moves cell by cell, across the halves and over the three
// pages of the 72 entries. Typed numbers are stored when the cursor leaves the cell; Space steps the
// shape and use cells. The editors work on the slide in its current order; they do not sort it.
#pragma once

#include <string>

#include "ktphoto/config.h"
#include "ktphoto/screen.h"
#include "ktphoto/slide.h"
#include "ktphoto/tape/tape.h"

namespace ktphoto {

enum class SlideTable { apertures, light_levels };

// Runs the editor until Esc (text typed into the current cell is then dropped). Saving is the caller's
// (save_slide).
void edit_table(Screen& s, Slide& slide, SlideTable table);
inline void edit_slide(Screen& s, Slide& slide) { edit_table(s, slide, SlideTable::apertures); }
inline void edit_light_levels(Screen& s, Slide& slide) { edit_table(s, slide, SlideTable::light_levels); }

// write_slide after status message 7; the error is the fatal message.
Error save_slide(Screen& s, const Slide& slide, const std::string& report_name, const Places& places);
// read_slide after status message 9 (it sorts: message 10); its report-log lines go to the log.
// A slide file that is there but cannot be used is the returned fatal message.
Error load_slide(Screen& s, Slide& slide, tape::ReportLog& log, const std::string& report_name, const Places& places);

// The menu's "Edit aperture list": the slide editor and, for EMMA-2 and E-2, the light-level editor,
// each saved when left, then the slide read back (sorted). A failed save returns its fatal message at
// once.
Error edit_apertures(Screen& s, Slide& slide, const PhotoConfig& config, tape::ReportLog& log,
                     const std::string& report_name, const Places& places);

}  // namespace ktphoto

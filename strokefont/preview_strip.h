// What both previews (KTPHOTO's conversion preview and KTSERV's) draw around the plot: the frame of the
// extents in colour 9 above a strip of 20 pixel rows, and in that strip a line of screen text from
// (100, 3), 8 pixels a character and 15 high, along X.
#pragma once

#include <string_view>

#include "drvclient/canvas.h"

namespace strokefont {

inline constexpr int kPreviewStrip = 20;  // pixel rows under the drawing, for the text line
inline constexpr int kPreviewFrameColour = 9, kPreviewDrawColour = 1;

// The text line of the strip, in the colour set.
void preview_message(drvclient::Canvas& canvas, std::string_view cp866);

// The frame from (0, strip) to (xe, ye), the line "Идет процесс перекодировки." in the frame colour with
// line style 0 and width 1, then the drawing colour.
void preview_frame(drvclient::Canvas& canvas, int xe, int ye);

// The strip cleared (columns 0 to x_last) and "Для продолжения нажмите любую кнопку." in the frame
// colour, line style 0 and width 1.
void preview_end_message(drvclient::Canvas& canvas, int x_last);

}  // namespace strokefont

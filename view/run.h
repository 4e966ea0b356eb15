// zavr-view BOARD.PLT [-o BOARD.PNG|BOARD.SVG] [--layer NAME] [--dpi N]: the plot as the board it makes,
// every layer in the colour of its kind (or only the layer NAME), written as a PNG at N dpi (default 300)
// with a legend of the layers or an SVG drawing in millimetres with a layer group each, or without -o
// shown in the terminal, fitted to its size (--dpi is for the PNG). The plot is read anew for each
// layer, never held whole. Never asks a question.
//
// Exit status 0 when the picture was written or shown (records left out are noted on standard error);
// 1 for a usage error, a plot that cannot be read, a layer the plot lacks, or a picture that cannot be
// made or written, with nothing half-written left behind.
#pragma once

#include <string>
#include <vector>

namespace view {

int run_zavr_view(const std::vector<std::string>& args);

}  // namespace view

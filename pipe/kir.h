// pipe: a plot file copied into a KIR file, every TEXT record replaced by the line strokes of its
// characters in the stroke font.
//
//   form_names(arg)  BOARD -> BOARD.PLT / BOARD.KIR; BOARD.OLD -> BOARD.OLD / BOARD.KIR;
//                    A.B.C -> A.B.C / A.KIR; nothing when the argument exceeds pipe's name limits
//   convert(...)     the header, the layer listing and the records, byte for byte (type word 0
//                    dropped), texts as stroke records and continuations; returns the exit status
//   run(argc, argv)  the program: arguments, font tables, files, convert
//
// The namespace is kir, not pipe: ::pipe is the POSIX call.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "plot/plot.h"
#include "strokefont/strokefont.h"

namespace kir {

// pipe's name buffers: 17 characters of base name, 5 of extension (with its dot), 19 of a name.
constexpr std::size_t kMaxBase = 17;
constexpr std::size_t kMaxExtension = 5;
constexpr std::size_t kMaxName = 19;

struct Names {
  std::string input;   // base name + extension (".PLT" unless the argument has a dot)
  std::string output;  // base name + ".KIR"
};
std::optional<Names> form_names(std::string_view arg);

struct Fonts {
  const strokefont::GlyphTable& glyphs;
  const strokefont::WidthTable& widths;  // pipe's starts empty; only H_W.TBL fills it
};

// Receives every message of the run as cp866 text, in order.
using Say = std::function<void(std::string_view cp866)>;

// Copies a plot from `in` (at its start) to `out`. Returns 0 after a complete run, 1 after an
// error that stops it (not a plot file, wrong version, a file that ends inside its header, its layer
// table or a record, unknown type word, a failed write). `out` is flushed in every case, so the KIR
// file holds what was written so far.
int convert(plot::ByteSource& in, plot::ByteSink& out, const Fonts& fonts, const Say& say);

// The whole program; returns its exit status.
int run(int argc, char** argv);

}  // namespace kir

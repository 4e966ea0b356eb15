// KTSERV's interactive shell: the menu of the operations with the Graph_output switch, and the menu loop
// that runs the chosen operation on a cleared screen until End or Esc. Shell plugs the shell side's parts
// (the tool table of Statistics and Change Tools, the preview) into the run state for as long as it lives.
//
//   drvclient::KitCanvas canvas(kit, [&] { front->progress(); });
//   Shell shell(st, canvas, glyphs);   // batch and interactive runs alike
//   RunMenu(st);                       // interactive: returns on End KT-SERV or Esc
#pragma once

#include "drvclient/canvas.h"
#include "ktserv/preview.h"
#include "ktserv/run_state.h"
#include "strokefont/strokefont.h"

namespace ktserv {

// Menu results besides the items 1 to 9.
enum MenuItem : int { kMenuEnd = 8, kMenuGraphOutput = 9, kMenuEscape = 27 };

// Draws the menu (caption, items 1 to 8, "Graph_output: " with "Yes" or "No " at column 60) with `current`
// in colour 11 and message 1, and moves the highlight with Space or Down (after 9 comes 1) and Up (before
// 1 comes 9) until Enter (returns the item) or Esc (returns 27). Other keys ring the bell.
int Menu(Screen& s, int current, bool preview_on);

// The menu loop: a cleared screen with the heading lines, the menu and the chosen operation; item 9
// switches the preview and shows the menu again without clearing. Returns on item 8 or Esc (ending the
// drivers is the caller's).
void RunMenu(RunState& st);

class Shell {
 public:
  Shell(RunState& st, drvclient::Canvas& canvas, const strokefont::GlyphTable& glyphs);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

 private:
  RunState& st_;
  Preview preview_;
};

}  // namespace ktserv

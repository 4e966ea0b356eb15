// The tool change editor: the per-pen tool table (the widths of LINE, ARC, ARCP, CIRC and RECT and the
// apertures of FLASH, each with the number of records using it, and the FREC, TEXT and POLY counts), shown
// read-only as the Statistics detail and edited by Change Tools, and the step that applies the edits to
// the records.
//
// Table: row e (1, 2, ...) shows entry e of each tool list; columns 0 to 11 are the pairs Numb / Wid (Apr
// for FLASH) of LINE, FLASH, ARC, ARCP, CIRC, RECT, column 12 to 14 the FREC, TEXT and POLY counts. A page
// holds 15 rows on screen rows 8 to 22. An edit changes only the Tools lists: 0 in a Numb cell deletes
// every record with that tool, a value in a Wid / Apr cell replaces the tool; ApplyTools then changes the
// records.
#pragma once

#include <string>

#include "ktserv/run_state.h"
#include "plot/model.h"

namespace ktserv {

inline constexpr int kToolColumns = 15;
inline constexpr int kEditColumns = 13;  // the cursor moves over columns 0 to 12
inline constexpr int kPageRows = 15;

// Screen column of a table column 0..14.
int cell_column(int column);

// The text of a cell of entry e (1-based): Numb "%-4d" of ndot, Wid / Apr "%-3d" of the replacement when
// one is set, else of the tool as read; blanks of that width beyond the list. Column 12 shows the FREC
// count on the first row of a page when it is not 0 (`first_row`).
std::string cell_text(const plot::Tools& tools, int e, int column, bool first_row);

// The message (23 to 26) that refuses value v in column c of entry e, or 0 when it is accepted.
int refusal(const plot::Tools& tools, int e, int column, int v);

// Stores an accepted value: 0 in a Numb cell sets the entry's ndot to 0, a Wid / Apr value its w_new.
void put_c_tabl(plot::Tools& tools, int column, int e, int v);

// Every record of every pen with a tool whose entry was deleted is marked deleted; the others get the
// entry's replacement when one is set. FREC, TEXT and POLY records are never changed.
void ApplyTools(plot::PlotModel& model);

// The tool table of a pen (1 to 16) in view (mode 0) or edit (mode 1) mode, page after page; 0 when left
// with Esc, kToolTableUnchanged when left with F10 in edit mode, 1 otherwise.
inline constexpr int kToolTableUnchanged = 2;
int ToolTable(RunState& st, int pen, int mode);

// The Change Tools operation: the files, then pen by pen the tool table in edit mode until Esc in the pen
// selection, which applies the edits and writes the plot with the header's extents kept. F10 in the pen
// selection or in the table leaves without changing anything (row 23 says so): the edits are dropped and
// nothing is written. 1 when abandoned at the file names, with F10, or when no pen 1 to 15 holds records
// (the selection says so; nothing is written).
int ChangeTools(RunState& st);

}  // namespace ktserv

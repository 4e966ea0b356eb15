// The Add operation: up to four plots joined into one without loading them. The merged header holds the
// extents enclosing every input's, version 4 and the reserved words 2, 1, 0; the merged layer table holds
// each distinct layer (same pen, layer number and name) once, in order of first appearance, at most 100;
// then every input's record stream follows as it stands, input after input. A later input whose first
// record is no PEN record gets a PEN record for pen 1 in front of it, so its records keep the pen they have
// when that file is read alone.
//
// Every input is read through: a file that is no plot, ends inside its header or a record, holds an
// unknown type word or a pen outside 1..16 is refused before the output is finished, and the output replaces
// the old file only when whole, so a merge either writes the whole result or leaves the old file as it was.
#pragma once

#include <string>
#include <vector>

namespace ktserv {

inline constexpr std::size_t kMaxMergedLayers = 100;

struct MergeStatus {
  enum Code { ok, fatal, failed } code = ok;  // fatal: the program stops (a file that is no plot)
  std::string log;                            // the log line(s), cp866
  bool bell = true;
};

// Merges the DOS-named inputs into the DOS-named output (which the caller has checked is none of them).
MergeStatus merge_files(const std::vector<std::string>& inputs, const std::string& output);

}  // namespace ktserv

// The Excellon reader: a header (M48 up to % or M95) with the units and the tool table, then the body
// line by line. Coordinates with a decimal point are taken as written; without one they are integers
// of the format (metric 3.3, inch 2.4 unless the header says otherwise) with the leading (LZ) or the
// trailing (TZ) zeros kept.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>

#include "gerberin/gerberin.h"

namespace gerberin {

// Skips white space and whole comment lines, then judges by the first word that is left. A text
// that is empty or holds nothing but comments gives false.
bool is_excellon(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    while (i < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[i]))) ++i;
    if (i >= bytes.size()) return false;
    if (bytes[i] != ';') break;
    while (i < bytes.size() && bytes[i] != '\n') ++i;  // a comment line
  }
  const std::string_view rest = bytes.substr(i);
  return rest.starts_with("M48") || rest.starts_with("METRIC") || rest.starts_with("INCH");
}

namespace {

// The state that carries over from line to line. The units have to be known before tools and
// coordinates are read, because both are turned into millimetres at once; a later change of units
// leaves earlier values as they are.
struct Reader {
  double unit = 25.4;  // millimetres a unit
  int integers = 2, decimals = 4;
  bool leading_kept = true;  // LZ: trailing zeros may be left out
  std::map<int, double> tools;
  // -1 stands for no selection yet, which diameter reports differently from a number without a
  // definition.
  int tool = -1;
  Point at;
  bool routing = false, tool_down = false;
  Drill drill;

  // Sets the usual digits of the unit first and lets a written format replace them:
  // METRIC,LZ,000.00 has its last comma 4 places before the dot, so 3 integer digits, and 2
  // decimals after it. When neither LZ nor TZ is named, the zero rule in force stays.
  void units(std::string_view line) {
    const bool metric = line.starts_with("METRIC");
    unit = metric ? 1.0 : 25.4;
    integers = metric ? 3 : 2;
    decimals = metric ? 3 : 4;
    if (line.find(",TZ") != std::string_view::npos) leading_kept = false;
    if (line.find(",LZ") != std::string_view::npos) leading_kept = true;
    // ",000.000": the digits of the format
    const size_t dot = line.find('.');
    const size_t comma = line.find_last_of(',');
    if (dot != std::string_view::npos && comma != std::string_view::npos && comma < dot) {
      integers = int(dot - comma - 1);
      decimals = int(line.size() - dot - 1);
    }
    drill.resolution = unit * std::pow(10.0, -decimals);
  }

  // A number at line[i..]; false when there is none.
  bool coordinate(std::string_view line, size_t& i, double& out, std::string* reason) {
    size_t j = i;
    bool negative = false;
    if (j < line.size() && (line[j] == '+' || line[j] == '-')) negative = line[j++] == '-';
    const size_t start = j;
    bool point = false;
    while (j < line.size() && (std::isdigit(static_cast<unsigned char>(line[j])) || line[j] == '.')) point |= line[j++] == '.';
    if (j == start) return false;
    const std::string text(line.substr(start, j - start));
    // At most 12 characters reach strtoll, so it cannot overflow before the value is compared with
    // INT32_MAX.
    if (text.size() > 12) {
      *reason = "a coordinate beyond 32 bits";
      return false;
    }
    double v;
    if (point) {
      v = std::strtod(text.c_str(), nullptr);
    } else {
      long long n = std::strtoll(text.c_str(), nullptr, 10);
      if (n > INT32_MAX) {
        *reason = "a coordinate beyond 32 bits";
        return false;
      }
      int shift = decimals;
      // With leading zeros kept the digits count from the left, so the shift comes down to the
      // digits written less the integer digits. In the 2.4 format 000394 shifts by 4 to 0.0394,
      // while 01 shifts by 0 and is 1. The sign is not part of text and does not count.
      if (leading_kept) shift = decimals - (integers + decimals - int(text.size()));
      v = double(n) * std::pow(10.0, -shift);
    }
    out = (negative ? -v : v) * unit;
    i = j;
    return true;
  }

  // X.. and Y.. from line[i..] into p (either may be left out).
  bool position(std::string_view line, size_t& i, Point& p, std::string* reason) {
    bool any = false;
    while (i < line.size() && (line[i] == 'X' || line[i] == 'Y')) {
      const char axis = line[i++];
      double v;
      if (!coordinate(line, i, v, reason)) {
        if (reason->empty()) *reason = "a malformed coordinate";
        return false;
      }
      (axis == 'X' ? p.x : p.y) = v;
      any = true;
    }
    if (!any) *reason = "a statement without coordinates";
    return any;
  }

  // Gives -1 with a reason when there is no such tool. That cannot be mistaken for a diameter,
  // since tool_definition accepts digits and a point but no sign.
  double diameter(std::string* reason) {
    const auto it = tools.find(tool);
    if (it == tools.end()) {
      *reason = tool < 0 ? "a hole before any tool is selected" : "the tool T" + std::to_string(tool) + " is not defined";
      return -1;
    }
    return it->second;
  }

  // Returns an empty string when all went well and the reason otherwise, as body does. Anything
  // between the tool number and C is passed over, and T01 and T1 are the same tool because the
  // number is what is stored.
  std::string tool_definition(std::string_view line) {
    size_t i = 1;
    int t = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && t < 100000) t = t * 10 + (line[i++] - '0');
    if (i == 1) return "a malformed tool " + std::string(line);
    const size_t c = line.find('C', i);
    if (c == std::string_view::npos) {
      tool = t;  // a selection in the header
      return {};
    }
    size_t k = c + 1;
    const size_t start = k;
    while (k < line.size() && (std::isdigit(static_cast<unsigned char>(line[k])) || line[k] == '.')) ++k;
    if (k == start) return "a tool without its diameter: " + std::string(line);
    tools[t] = std::strtod(std::string(line.substr(start, k - start)).c_str(), nullptr) * unit;
    return {};
  }

  // Expects a trimmed line that is not empty, since it looks at line[0] at once. An empty result
  // means that the line was taken.
  std::string body(std::string_view line) {
    std::string reason;
    if (line[0] == 'T') {
      if (line.find('C') != std::string_view::npos) return tool_definition(line);
      size_t i = 1;
      int t = 0;
      while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && t < 100000) t = t * 10 + (line[i++] - '0');
      if (i == 1) return "a malformed tool selection " + std::string(line);
      tool = t;
      // T0 may be selected without a definition; a hole made with it would still be refused by
      // diameter.
      if (t != 0 && !tools.count(t)) return "the tool T" + std::to_string(t) + " is not defined";
      return {};
    }
    if (line == "M15") return tool_down = true, std::string();
    if (line == "M16" || line == "M17") return tool_down = false, std::string();
    if (line == "G05" || line == "G81") return routing = false, std::string();
    if (line == "G90" || line == "M71" || line == "M72" || line == "G40" || line.starts_with("M47") ||
        line.starts_with("FMAT") || line.starts_with("ICI") || line.starts_with("G93") || line == "M00")
      return {};
    if (line == "G91") return "incremental coordinates (G91) are not read";
    if (line.starts_with("G00") || line.starts_with("G01")) {
      // G00 and G01 both switch to routing, but only G01 cuts, and only with the tool down. After
      // G00 to (1, 1) and M15, G01X2.0Y1.0 gives the slot from (1, 1) to (2, 1).
      const bool move = line[2] == '0';
      routing = true;
      size_t i = 3;
      Point to = at;
      if (i < line.size() && !position(line, i, to, &reason)) return reason;
      if (!move && tool_down) {
        const double d = diameter(&reason);
        if (d < 0) return reason;
        drill.slots.push_back({at, to, d});
      }
      at = to;
      return {};
    }
    if (line.starts_with("G02") || line.starts_with("G03")) return "circular routing (G02, G03) is not read";
    if (line[0] == 'X' || line[0] == 'Y') {
      size_t i = 0;
      Point p = at;
      if (!position(line, i, p, &reason)) return reason;
      const double d = diameter(&reason);
      if (d < 0) return reason;
      if (i < line.size() && line.substr(i).starts_with("G85")) {
        i += 3;
        // The far end starts as a copy of the near one, so X3.0Y2.0G85X5.0 ends at (5, 2).
        Point q = p;
        if (!position(line, i, q, &reason)) return reason;
        drill.slots.push_back({p, q, d});
        at = q;
      } else if (routing) {
        if (tool_down) drill.slots.push_back({at, p, d});
        at = p;
      } else {
        drill.holes.push_back({p, d});
        at = p;
      }
      // Text left after the coordinates refuses the file, even though the hole or slot has already
      // been added: read_excellon then returns no drill at all.
      if (i != line.size()) return "an unknown statement " + std::string(line);
      return {};
    }
    return "an unknown statement " + std::string(line);
  }
};

}  // namespace

// Cuts the text into lines, drops comments and outer white space, and sends what is left to the
// header or to body. The first reason that comes back ends the reading with its line number. error
// is written without a test, so it must not be null.
std::optional<Drill> read_excellon(std::string_view bytes, Error* error) {
  Reader r;
  // Stands for inches with four decimals, 0.00254 mm, in case no statement sets the units.
  r.drill.resolution = r.unit * 1e-4;
  bool header = false, ended = false, seen_header = false;
  int line_no = 0;
  size_t at = 0;
  while (at < bytes.size() && !ended) {
    size_t nl = bytes.find('\n', at);
    if (nl == std::string_view::npos) nl = bytes.size();
    std::string_view line = bytes.substr(at, nl - at);
    at = nl + 1;
    ++line_no;
    // The comment goes before the trimming, so that the spaces in front of it are removed too, and
    // so is the carriage return of a line that ends in CR LF.
    if (const size_t semi = line.find(';'); semi != std::string_view::npos) line = line.substr(0, semi);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
    if (line.empty()) continue;
    std::string reason;
    if (line == "M48") {
      header = seen_header = true;
    } else if (header) {
      if (line == "%" || line == "M95") header = false;
      else if (line.starts_with("METRIC") || line.starts_with("INCH")) r.units(line);
      else if (line == "M71" || line == "M72") r.units(line == "M71" ? "METRIC" : "INCH");
      else if (line[0] == 'T') reason = r.tool_definition(line);
      // Other header lines (FMAT, VER, ICI, ATC, OM...) change nothing that is drawn.
    } else if (line == "M30") {
      ended = true;
    } else if (line.starts_with("METRIC") || line.starts_with("INCH") || line == "M71" || line == "M72") {
      // M71 and M72 are passed on as METRIC and INCH, which also brings back the usual digits of
      // that unit.
      if (line == "M71" || line.starts_with("METRIC")) r.units(line == "M71" ? "METRIC" : line);
      else r.units(line == "M72" ? "INCH" : line);
    } else if (line == "%") {
    } else {
      reason = r.body(line);
    }
    if (!reason.empty()) {
      *error = {line_no, reason};
      return std::nullopt;
    }
  }
  // Tools defined in the body are enough without M48. This test stands before the one for M30, so
  // that a text of another kind is named as such.
  if (!seen_header && r.tools.empty()) {
    *error = {line_no, "not an Excellon file: no header (M48) and no tools"};
    return std::nullopt;
  }
  // A file cut short would otherwise pass as a board with fewer holes.
  if (!ended) {
    *error = {line_no, "the file ends without M30"};
    return std::nullopt;
  }
  return r.drill;
}

}  // namespace gerberin

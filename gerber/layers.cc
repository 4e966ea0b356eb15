/*
 * Tells what each layer of a board is for and puts that into the words a Gerber file uses for its
 * function. A layer's role is the last user mapping entry with its name, else the first group of
 * common words found in the name. Names are compared in upper-case code page 866 on both sides, so
 * entries are converted when they are added and layer names when they are looked up. Roles and
 * function strings are vectors parallel to the board's layer table, and file_functions needs the
 * roles of the whole board at once, because a copper layer's number depends on the others.
 */
#include "gerber/layers.h"

#include <algorithm>
#include <cctype>

#include "dos/codepage.h"

namespace gerber {

namespace {

using namespace dos::literals;

// Upper case in code page 866: Latin, and Cyrillic а-п (A0-AF), р-я (E0-EF) and ё (F1).
std::string upper_cp866(std::string_view s) {
  // Lower-case Cyrillic lies in two ranges of cp866, so it needs two offsets: а A0 becomes 80, р
  // E0 becomes 90. Other bytes from 80 up stay as they are.
  std::string out(s);
  for (char& ch : out) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) ch = static_cast<char>(std::toupper(c));
    else if (c >= 0xA0 && c <= 0xAF) ch = static_cast<char>(c - 0x20);
    else if (c >= 0xE0 && c <= 0xEF) ch = static_cast<char>(c - 0x50);
    else if (c == 0xF1) ch = static_cast<char>(0xF0);
  }
  return out;
}

// Matches anywhere in the name, not whole words, so the order in which callers try the lists
// decides names that hold words of several. The name must be in upper case already.
bool has(const std::string& upper, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return upper.find(w) != std::string::npos; });
}

// The common words of each function, upper case (Cyrillic in cp866).
const std::initializer_list<std::string_view> kDrill{"DRILL", "DRL", "СВЕРЛ"_cp866, "ОТВЕРСТ"_cp866};
const std::initializer_list<std::string_view> kProfile{
    "BORDER", "OUTLIN", "EDGE", "KONTUR", "CONTOUR", "PROFIL", "КОНТУР"_cp866, "ГАБАРИТ"_cp866, "КРАЙ"_cp866,
    "ОБРЕЗ"_cp866};
// STOP contains TOP, so this list has to be tried before kTop.
const std::initializer_list<std::string_view> kMask{"MASK", "STOP", "МАСК"_cp866, "РЕЗИСТ"_cp866};
const std::initializer_list<std::string_view> kLegend{"SILK", "SLK", "LEGEND", "MARK", "PRINT", "МАРК"_cp866,
                                                      "ШЕЛК"_cp866, "СИЛК"_cp866};
const std::initializer_list<std::string_view> kPaste{"PASTE", "PST", "CREAM", "ПАСТ"_cp866, "ТРАФАРЕТ"_cp866};
const std::initializer_list<std::string_view> kTop{"TOP", "COMP", "CMP", "FRONT", "ВЕРХ"_cp866, "КОМП"_cp866};
// SOLD is also found in SOLDERMASK, which ends up as a mask only because kMask is tried earlier.
const std::initializer_list<std::string_view> kBottom{"BOT", "SOLD", "BACK", "НИЗ"_cp866, "ПАЙК"_cp866};
// LAYER and SIG are broad words, so this list comes last, when nothing more exact has matched.
const std::initializer_list<std::string_view> kInner{"INNER", "INN", "MID", "GND", "PWR", "POWER", "VCC", "SIG",
                                                     "LAYER", "ВНУТР"_cp866, "ЗЕМЛ"_cp866, "ПИТ"_cp866,
                                                     "СЛОЙ"_cp866};

// The side of a mask, legend or paste layer: named bottom, or a B before its function word (BSTOP,
// BSILK). "SOLD" is no side here: it is the solder of SOLDERMASK.
Side side_of(const std::string& upper, std::initializer_list<std::string_view> function_words) {
  if (has(upper, {"BOT", "BACK", "НИЗ"_cp866})) return Side::bottom;
  // BSILK without its first letter starts with SILK, so it is a bottom layer. The B counts only
  // directly before the function word: in BXSILK it means nothing.
  for (std::string_view w : function_words)
    if (upper.size() > w.size() && upper[0] == 'B' && std::string_view(upper).substr(1).starts_with(w))
      return Side::bottom;
  // A name that tells no side, such as plain MASK, is taken as top.
  return Side::top;
}

bool inner_number(const std::string& upper) {  // L2, IN1, ...
  const size_t digits = upper.starts_with("IN") ? 2 : upper.starts_with("L") ? 1 : 0;
  // The length test keeps a bare L or IN out: all_of is true for an empty range. L2A fails too, as
  // only digits may follow.
  return digits > 0 && upper.size() > digits &&
         std::all_of(upper.begin() + long(digits), upper.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

// The first match wins, so the order is part of the rule: TOPSILK must meet the legend words
// before TOP makes it copper. Adding a word to a list can take names away from every list below
// it.
Role role_of_name(std::string_view cp866_name) {
  const std::string u = upper_cp866(cp866_name);
  if (has(u, kDrill)) return {Function::drill};
  if (has(u, kProfile)) return {Function::profile};
  if (has(u, kMask)) return {Function::soldermask, side_of(u, kMask)};
  if (has(u, kLegend)) return {Function::legend, side_of(u, kLegend)};
  if (has(u, kPaste)) return {Function::paste, side_of(u, kPaste)};
  if (has(u, kTop)) return {Function::copper, Side::top};
  if (has(u, kBottom)) return {Function::copper, Side::bottom};
  if (has(u, kInner) || inner_number(u)) return {Function::copper, Side::inner};
  return {Function::other};
}

// The word must match exactly, in lower case and without blanks around it.
std::optional<Role> role_of_word(std::string_view word) {
  static const struct {
    std::string_view word;
    Role role;
  } kWords[] = {
      {"copper-top", {Function::copper, Side::top}},      {"copper-inner", {Function::copper, Side::inner}},
      {"copper-bottom", {Function::copper, Side::bottom}}, {"mask-top", {Function::soldermask, Side::top}},
      {"mask-bottom", {Function::soldermask, Side::bottom}}, {"silk-top", {Function::legend, Side::top}},
      {"silk-bottom", {Function::legend, Side::bottom}},  {"paste-top", {Function::paste, Side::top}},
      {"paste-bottom", {Function::paste, Side::bottom}},  {"profile", {Function::profile}},
      {"drill", {Function::drill}},                        {"other", {Function::other}},
  };
  for (const auto& w : kWords)
    if (w.word == word) return w.role;
  return std::nullopt;
}

bool Mapping::add(std::string_view entry, std::string* error) {
  // The last '=' divides the entry, so a layer name may itself hold one: A=B=drill maps the layer
  // A=B. An empty name is refused.
  const size_t eq = entry.rfind('=');
  if (eq == std::string_view::npos || eq == 0) {
    *error = "a layer mapping is NAME=ROLE, not \"" + std::string(entry) + "\"";
    return false;
  }
  const std::optional<Role> role = role_of_word(entry.substr(eq + 1));
  if (!role) {
    *error = "\"" + std::string(entry.substr(eq + 1)) + "\" is no layer role";
    return false;
  }
  // Stored in the form layer_roles compares with; an entry put in unconverted would not match a
  // lower-case or Cyrillic name.
  roles.emplace_back(upper_cp866(dos::utf8_to_cp866(entry.substr(0, eq))), *role);
  return true;
}

// Stops at the first bad line; the entries of the lines before it stay in the mapping.
bool Mapping::read(const std::string& text, const std::string& file_name, std::string* error) {
  size_t line_number = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    // Skipped lines count too, so that the message gives the line an editor shows.
    ++line_number;
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    // The CR of a DOS line end is gone by now. Leading blanks are kept, so an indented '#' does
    // not start a comment.
    if (line.empty() || line[0] == '#') continue;
    if (!add(line, error)) {
      *error = file_name + " line " + std::to_string(line_number) + ": " + *error;
      return false;
    }
  }
  return true;
}

std::vector<Role> layer_roles(const artwork::Board& board, const Mapping& mapping) {
  std::vector<Role> roles;
  for (const artwork::Layer& l : board.layers) {
    const std::string name = upper_cp866(l.name);
    // Searched from the end, so that of several entries for one name the latest given wins.
    const auto given = std::find_if(mapping.roles.rbegin(), mapping.roles.rend(),
                                    [&](const auto& m) { return m.first == name; });
    roles.push_back(given != mapping.roles.rend() ? given->second : role_of_name(l.name));
  }
  return roles;
}

std::vector<std::string> file_functions(const artwork::Board& board, const std::vector<Role>& roles) {
  // The copper stack: top layers, inner ones, bottom ones, each in the order of the layer table.
  std::vector<size_t> stack;
  // Layers TOP, BOTTOM, GND give the stack 0, 2, 1, and so L1 Top, L3 Bot and L2 Inr in table
  // order.
  for (Side side : {Side::top, Side::inner, Side::bottom})
    for (size_t i = 0; i < roles.size(); ++i)
      if (roles[i].function == Function::copper && roles[i].side == side) stack.push_back(i);
  std::vector<std::string> out(roles.size());
  for (size_t n = 0; n < stack.size(); ++n) {
    const Side side = roles[stack[n]].side;
    // Only the outermost layers are the outer sides; a second top or bottom layer lies inside.
    const bool top = side == Side::top && n == 0, bottom = side == Side::bottom && n + 1 == stack.size();
    out[stack[n]] = "Copper,L" + std::to_string(n + 1) + (top ? ",Top" : bottom ? ",Bot" : ",Inr");
  }
  for (size_t i = 0; i < roles.size(); ++i) {
    // Inner would read as Top here, but the role functions above give inner to copper alone, and
    // copper got its string from the stack.
    const char* side = roles[i].side == Side::bottom ? "Bot" : "Top";
    switch (roles[i].function) {
      case Function::copper:
      case Function::drill: break;
      case Function::soldermask: out[i] = std::string("Soldermask,") + side; break;
      case Function::legend: out[i] = std::string("Legend,") + side; break;
      case Function::paste: out[i] = std::string("Paste,") + side; break;
      case Function::profile: out[i] = "Profile,NP"; break;
      case Function::other: {
        std::string name = dos::cp866_to_utf8(board.layers[i].name.empty() ? "layer" : board.layers[i].name);
        for (char& c : name)  // an attribute value holds no field separator or command delimiter
          if (c == ',' || c == '*' || c == '%') c = '_';
        out[i] = "Other," + name;
        break;
      }
    }
  }
  return out;
}

}  // namespace gerber

#include "view/layer_kind.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>

#include "dos/codepage.h"

namespace view {

namespace {

// The name in capitals, as UTF-8: cp866 has а-п at 0xA0, р-я at 0xE0 and ё at 0xF1.
std::string capitals(std::string_view cp866) {
  std::string up(cp866);
  for (char& ch : up) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0xA0 && c <= 0xAF)
      ch = static_cast<char>(c - 0x20);
    else if (c >= 0xE0 && c <= 0xEF)
      ch = static_cast<char>(c - 0x50);
    else if (c == 0xF1)
      ch = static_cast<char>(0xF0);
    else if (c < 0x80)
      ch = static_cast<char>(std::toupper(c));
  }
  return dos::cp866_to_utf8(up);
}

bool has_any(const std::string& name, std::initializer_list<std::string_view> stems) {
  return std::any_of(stems.begin(), stems.end(), [&](std::string_view s) { return name.find(s) != std::string::npos; });
}

bool starts_any(const std::string& name, std::initializer_list<std::string_view> stems) {
  return std::any_of(stems.begin(), stems.end(), [&](std::string_view s) { return name.starts_with(s); });
}

// "IN2", "L3", "INNER": a name that numbers the layers between the outer ones.
bool numbers_an_inner_layer(const std::string& name) {
  for (std::string_view prefix : {"INNER", "INT", "IN", "L", "MID", "SIG", "СЛОЙ", "ВН"}) {
    if (!name.starts_with(prefix)) continue;
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    if (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest.front()))) return true;
    if (rest.empty() && prefix != "L" && prefix != "ВН") return true;
  }
  return false;
}

// Mask, silk and paste layers: B..., Н..., ...B, or a word for the bottom ("BSTOP", "SMB", "НИЗМАС").
Side outer_side(const std::string& name) {
  const bool bottom =
      has_any(name, {"BOT", "BACK", "НИЗ", "НИЖ"}) || starts_any(name, {"B", "Н"}) || name.ends_with("B");
  return bottom ? Side::bottom : Side::top;
}

}  // namespace

LayerKind layer_kind(std::string_view cp866_name) {
  const std::string n = capitals(cp866_name);
  // The more particular words first: "TOPSLK" is silk and "STOP" a mask before either is copper.
  if (has_any(n, {"DRIL", "DRL", "HOLE", "NPTH", "PTH", "СВЕРЛ", "ОТВ"})) return {LayerFunction::drill, Side::none};
  if (has_any(n, {"BORDER", "OUTL", "EDGE", "KONTUR", "CONTOUR", "PROFIL", "DIM", "КОНТУР", "ГРАНИЦ", "ГАБАР", "КРОМК",
                  "ОБРЕЗ"}))
    return {LayerFunction::profile, Side::none};
  if (has_any(n, {"PASTE", "PST", "CREAM", "ПАСТ", "ТРАФ"})) return {LayerFunction::paste, outer_side(n)};
  if (has_any(n, {"SILK", "SLK", "LEGEND", "SST", "SSB", "MARK", "МАРК", "ШЕЛК"}))
    return {LayerFunction::silk, outer_side(n)};
  if (has_any(n, {"MASK", "MSK", "STOP", "SMT", "SMB", "RESIST", "МАСК", "ЗАЩ"}))
    return {LayerFunction::mask, outer_side(n)};
  if (has_any(n, {"BOT", "SOLD", "BACK", "НИЗ", "НИЖ", "ПАЙК"}) || n == "SOL")
    return {LayerFunction::copper, Side::bottom};
  if (has_any(n, {"TOP", "COMP", "CMP", "FRONT", "ВЕРХ", "КОМП", "ЛИЦ"})) return {LayerFunction::copper, Side::top};
  if (numbers_an_inner_layer(n) ||
      has_any(n, {"INNER", "GND", "PWR", "POWER", "VCC", "PLANE", "SHIELD", "ВНУТР", "ЗЕМЛ", "ПИТ", "ЭКРАН"}))
    return {LayerFunction::copper, Side::inner};
  return {};
}

}  // namespace view

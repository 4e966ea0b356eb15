// Layer kinds from the names board makers give layers, and the order in which they are laid.
#include "view/layer_kind.h"

#include <gtest/gtest.h>

#include "dos/codepage.h"
#include "view/view.h"

namespace view {
namespace {

using namespace dos::literals;

TEST(LayerKind, CommonNamesInLatinAndCyrillicInAnyCase) {
  const LayerKind top{LayerFunction::copper, Side::top}, bottom{LayerFunction::copper, Side::bottom},
      inner{LayerFunction::copper, Side::inner}, mask_top{LayerFunction::mask, Side::top},
      mask_bottom{LayerFunction::mask, Side::bottom}, silk_top{LayerFunction::silk, Side::top},
      silk_bottom{LayerFunction::silk, Side::bottom}, paste_top{LayerFunction::paste, Side::top},
      paste_bottom{LayerFunction::paste, Side::bottom}, profile{LayerFunction::profile, Side::none},
      drill{LayerFunction::drill, Side::none}, other{};
  const struct {
    std::string name;  // UTF-8
    LayerKind kind;
  } cases[] = {
      {"TOP", top},
      {"comp", top},
      {"Front", top},
      {"ВЕРХ", top},
      {"верх", top},
      {"КОМП", top},
      {"BOTTOM", bottom},
      {"bot", bottom},
      {"SOLDER", bottom},
      {"НИЗ", bottom},
      {"Нижн", bottom},
      {"IN1", inner},
      {"inner", inner},
      {"L3", inner},
      {"GND", inner},
      {"PWR", inner},
      {"SHIELD", inner},
      {"ЗЕМЛЯ", inner},
      {"ВН2", inner},
      // A mask's and silk's words come before copper's: STOP and TOPSLK are no top copper.
      {"STOP", mask_top},
      {"TSTOP", mask_top},
      {"BSTOP", mask_bottom},
      {"SMB", mask_bottom},
      {"МАСКА", mask_top},
      {"маска", mask_top},
      {"НМАСК", mask_bottom},
      {"TMASK", mask_top},
      {"BOTMSK", mask_bottom},
      {"SILK", silk_top},
      {"TOPSLK", silk_top},
      {"BOTSLK", silk_bottom},
      {"ssb", silk_bottom},
      {"Legend", silk_top},
      {"МАРК", silk_top},
      {"PASTE", paste_top},
      {"BPASTE", paste_bottom},
      {"ПАСТА", paste_top},
      {"BORDER", profile},
      {"OUTLIN", profile},
      {"edge", profile},
      {"KONTUR", profile},
      {"КОНТУР", profile},
      {"DRILL", drill},
      {"drl", drill},
      {"СВЕРЛ", drill},
      {"ОТВ", drill},
      {"TEXT", other},
      {"ТЕКСТ", other},
      {"", other},
      {"L", other},
  };
  for (const auto& c : cases) {
    const LayerKind k = layer_kind(dos::utf8_to_cp866(c.name));
    EXPECT_EQ(k, c.kind) << c.name << ": " << int(k.function) << " " << int(k.side);
  }
}

TEST(LayerKind, LayersAreLaidFromTheBottomUp) {
  artwork::Board b;
  for (const char* name :
       {"TOPSLK", "TOP", "IN1", "BOTTOM", "IN2", "BSTOP", "DRILL", "BORDER", "NOTES", "STOP", "BOTSLK"})
    b.layers.push_back({.name = name});
  // Bottom silk, bottom mask, bottom copper, the inner layers deepest first, top copper, top mask, top
  // silk, others, the outline, the drilling; a layer not in the table is left out.
  const std::vector<size_t> expected = {10, 5, 3, 4, 2, 1, 9, 0, 8, 7, 6};
  EXPECT_EQ(drawing_order(b, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), expected);
  EXPECT_EQ(drawing_order(b, {1, 3}), (std::vector<size_t>{3, 1}));
}

}  // namespace
}  // namespace view

// What a board layer is for, told from its name as board makers name layers, in Latin or Cyrillic letters
// and in any case: copper (top, inner, bottom), solder mask, silk screen, solder paste, the board's
// outline (profile) and drilling. The side of a mask, silk or paste layer is the top unless its name
// says bottom.
//
//   view::layer_kind("BSTOP"_cp866)  ->  {LayerFunction::mask, Side::bottom}
#pragma once

#include <string_view>

namespace view {

enum class LayerFunction { copper, mask, silk, paste, profile, drill, other };
enum class Side { top, inner, bottom, none };  // inner only for copper; none for profile, drill, other

struct LayerKind {
  LayerFunction function = LayerFunction::other;
  Side side = Side::none;
  bool operator==(const LayerKind&) const = default;
};

// The kind of a layer from its name (cp866, as the layer table holds it).
LayerKind layer_kind(std::string_view cp866_name);

}  // namespace view

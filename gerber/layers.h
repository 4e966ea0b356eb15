// What each layer of a plot is to a board maker: copper (top, inner, bottom), solder mask, legend
// (silk), paste, the board's profile, the drill layer, or something else. Told from the layer's name
// (the common Latin and Cyrillic names, in any case) unless the user's mapping names the layer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "artwork/artwork.h"

namespace gerber {

enum class Function { copper, soldermask, legend, paste, profile, drill, other };
enum class Side { top, inner, bottom };

struct Role {
  Function function = Function::other;
  Side side = Side::top;  // for copper, mask, legend and paste
  bool operator==(const Role&) const = default;
};

// The guess from a layer name (cp866): a name with none of the common words is Other.
Role role_of_name(std::string_view cp866_name);

// The roles a user names: "copper-top", "copper-inner", "copper-bottom", "mask-top", "mask-bottom",
// "silk-top", "silk-bottom", "paste-top", "paste-bottom", "profile", "drill", "other".
std::optional<Role> role_of_word(std::string_view word);

// Layer names (as the user wrote them, UTF-8, any case) with the role the user gives them.
struct Mapping {
  std::vector<std::pair<std::string, Role>> roles;
  // Takes "NAME=ROLE"; false with a message when ROLE is no role or '=' is missing.
  bool add(std::string_view entry, std::string* error);
  // A mapping file: one "NAME=ROLE" a line; blank lines and lines starting with '#' are skipped.
  bool read(const std::string& text, const std::string& file_name, std::string* error);
};

// Each layer's role: the user's where the mapping names the layer, else the guess.
std::vector<Role> layer_roles(const artwork::Board& board, const Mapping& mapping);

// "%TF.FileFunction" of each layer: copper layers numbered L1..Ln down the stack (the first top copper
// layer, the inner ones in the order of the layer table, the last bottom one), "Other,<name>" for the
// others. Empty for the drill layer, which makes drill files.
std::vector<std::string> file_functions(const artwork::Board& board, const std::vector<Role>& roles);

}  // namespace gerber

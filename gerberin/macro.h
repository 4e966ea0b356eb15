// Aperture macros: the body of %AM parsed once into statements (variable definitions and primitives with
// their modifiers as expressions), then evaluated for each %AD that uses the macro with its values.
// Expressions: numbers, $n, unary + and -, + - x / and parentheses; x and / bind before + and -.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gerberin/gerberin.h"

namespace gerberin {

struct Expression;  // an expression tree

struct MacroStatement {
  int code = 0;             // the primitive's code, or -1 for "$n=expression"
  int variable = 0;         // -1: the variable that is set
  std::vector<std::shared_ptr<const Expression>> modifiers;
};

struct Macro {
  std::vector<MacroStatement> statements;
};

// The body: data blocks each ended by '*'. Unset with the reason when it cannot be read.
std::optional<Macro> parse_macro(std::string_view body, std::string* reason);

// The primitives for the given values ($1, $2, ...), lengths in millimetres (`unit` millimetres a unit of
// the file). Unset with the reason for a division by zero, a wrong count of modifiers, an unknown
// exposure or an outline that does not close.
std::optional<std::vector<Primitive>> evaluate_macro(const Macro& macro, const std::vector<double>& values, double unit,
                                                     std::string* reason);

}  // namespace gerberin

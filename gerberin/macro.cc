/*
 * Reads aperture macro bodies in two stages. parse_macro cuts the body at each '*' and lets a
 * recursive-descent Parser turn definitions and modifiers into expression trees. evaluate_macro
 * then walks the statements in order with one table of variables, checks exposures and modifier
 * counts, and gives primitives scaled to millimetres. Evaluation leaves the Macro unchanged, so it
 * can be repeated with other values. A failure returns an unset result with its cause in *reason.
 */
#include "gerberin/macro.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>

namespace gerberin {

// A leaf uses number or variable, '~' only a, and the binary operators both a and b. Nodes are
// const once linked, so copies of a Macro can share them.
struct Expression {
  char op = 'n';  // 'n' number, '$' variable, '~' negation, or + - x /
  double number = 0;
  int variable = 0;
  std::shared_ptr<const Expression> a, b;
};

namespace {

using Ptr = std::shared_ptr<const Expression>;

constexpr int kMaxVariable = 10000;
// Counts nested parentheses and stacked signs, the two ways factor leads back to itself, and so
// bounds the parser's recursion.
constexpr int kMaxDepth = 64;

// Recursive descent with one method for each level of precedence; a null result means a syntax
// error. It keeps a view, so the text must outlive it, and i_ is never reset, so one Parser parses
// once.
class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}
  Ptr parse(std::string* reason) {
    // Text left over is an error too: "1+2)" stops at the parenthesis with a tree already built.
    Ptr e = sum(0);
    if (!e || i_ != s_.size()) {
      *reason = "a malformed expression \"" + std::string(s_) + "\"";
      return nullptr;
    }
    return e;
  }

 private:
  static Ptr node(char op, Ptr a, Ptr b) {
    auto e = std::make_shared<Expression>();
    e->op = op, e->a = std::move(a), e->b = std::move(b);
    return e;
  }
  Ptr sum(int depth) {
    Ptr left = product(depth);
    while (left && i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) {
      const char op = s_[i_++];
      Ptr right = product(depth);
      if (!right) return nullptr;
      // Folding into left groups operators of one rank from the left: 5-2-1 is (5-2)-1 = 2.
      left = node(op, left, right);
    }
    return left;
  }
  Ptr product(int depth) {
    Ptr left = factor(depth);
    while (left && i_ < s_.size() && (s_[i_] == 'x' || s_[i_] == 'X' || s_[i_] == '/')) {
      const char op = s_[i_++] == '/' ? '/' : 'x';
      Ptr right = factor(depth);
      if (!right) return nullptr;
      left = node(op, left, right);
    }
    return left;
  }
  Ptr factor(int depth) {
    if (depth > kMaxDepth || i_ >= s_.size()) return nullptr;
    const char c = s_[i_];
    if (c == '-' || c == '+') {
      ++i_;
      Ptr f = factor(depth + 1);
      return f && c == '-' ? node('~', f, nullptr) : f;
    }
    if (c == '(') {
      ++i_;
      Ptr e = sum(depth + 1);
      if (!e || i_ >= s_.size() || s_[i_] != ')') return nullptr;
      ++i_;
      return e;
    }
    auto e = std::make_shared<Expression>();
    if (c == '$') {
      ++i_;
      long v = 0;
      const size_t start = i_;
      // Stopping once v passes the limit keeps a long run of digits from overflowing; the check
      // below then refuses it.
      while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_])) && v <= kMaxVariable)
        v = v * 10 + (s_[i_++] - '0');
      if (i_ == start || v < 1 || v > kMaxVariable) return nullptr;
      e->op = '$', e->variable = int(v);
      return e;
    }
    const size_t start = i_;
    while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.')) ++i_;
    if (i_ == start) return nullptr;
    const std::string text(s_.substr(start, i_ - start));
    char* end = nullptr;
    e->number = std::strtod(text.c_str(), &end);
    // "1.2.3" passes the scan, but strtod stops at the second point, so it is refused here, as is
    // a lone ".".
    if (*end != '\0') return nullptr;
    return e;
  }

  std::string_view s_;
  size_t i_ = 0;
};

struct Evaluator {
  std::map<int, double> variables;
  std::string* reason;

  std::optional<double> eval(const Expression& e) {
    switch (e.op) {
      case 'n': return e.number;
      case '$': {
        const auto it = variables.find(e.variable);
        return it == variables.end() ? 0.0 : it->second;  // an unset variable is 0
      }
      case '~': {
        std::optional<double> a = eval(*e.a);
        if (!a) return std::nullopt;
        return -*a;
      }
      default: break;
    }
    std::optional<double> a = eval(*e.a), b = eval(*e.b);
    if (!a || !b) return std::nullopt;
    switch (e.op) {
      case '+': return *a + *b;
      case '-': return *a - *b;
      case 'x': return *a * *b;
      default:
        if (*b == 0) {
          *reason = "a division by zero";
          return std::nullopt;
        }
        return *a / *b;
    }
  }
};

}  // namespace

std::optional<Macro> parse_macro(std::string_view body, std::string* reason) {
  Macro m;
  size_t at = 0;
  while (at < body.size()) {
    const size_t star = body.find('*', at);
    // Without a closing '*' star is npos and substr clips the length, so the last block runs to
    // the end of the body.
    std::string block(body.substr(at, star - at));
    at = star == std::string_view::npos ? body.size() : star + 1;
    std::erase_if(block, [](char c) { return c == ' ' || c == '\t'; });
    if (block.empty()) continue;
    MacroStatement st;
    if (block[0] == '$') {
      const size_t eq = block.find('=');
      if (eq == std::string::npos) {
        *reason = "a malformed variable definition \"" + block + "\"";
        return std::nullopt;
      }
      long v = 0;
      size_t i = 1;
      while (i < eq && std::isdigit(static_cast<unsigned char>(block[i])) && v <= kMaxVariable) v = v * 10 + (block[i++] - '0');
      // i stops short of eq at a non-digit, as in "$1a=2"; an empty number, as in "$=2", leaves v
      // at 0.
      if (i != eq || v < 1 || v > kMaxVariable) {
        *reason = "a malformed variable definition \"" + block + "\"";
        return std::nullopt;
      }
      st.code = -1;
      st.variable = int(v);
      Ptr e = Parser(std::string_view(block).substr(eq + 1)).parse(reason);
      if (!e) return std::nullopt;
      // A definition has exactly one modifier, which evaluate_macro reads as v[0].
      st.modifiers.push_back(e);
      m.statements.push_back(std::move(st));
      continue;
    }
    size_t i = 0;
    int code = 0;
    while (i < block.size() && std::isdigit(static_cast<unsigned char>(block[i])) && code < 1000) code = code * 10 + (block[i++] - '0');
    if (i == 0) {
      *reason = "a malformed primitive \"" + block + "\"";
      return std::nullopt;
    }
    // Skipped before the modifiers are parsed, since a comment's text need not be an expression.
    if (code == 0) continue;  // a comment
    if (code != 1 && code != 2 && code != 4 && code != 5 && code != 7 && code != 20 && code != 21 && code != 22) {
      *reason = "the primitive " + std::to_string(code) + " is not one that is read";
      return std::nullopt;
    }
    // Code 2 is kept as 20, so the later stages handle one kind of line.
    st.code = code == 2 ? 20 : code;
    while (i < block.size()) {
      if (block[i] != ',') {
        *reason = "a malformed primitive \"" + block + "\"";
        return std::nullopt;
      }
      const size_t next = block.find(',', i + 1);
      // Expressions hold no commas, so cutting at them is enough; "1,,2" gives an empty
      // expression, which the parser refuses.
      Ptr e = Parser(std::string_view(block).substr(i + 1, next == std::string::npos ? std::string::npos : next - i - 1))
                  .parse(reason);
      if (!e) return std::nullopt;
      st.modifiers.push_back(e);
      i = next == std::string::npos ? block.size() : next;
    }
    m.statements.push_back(std::move(st));
  }
  return m;
}

std::optional<std::vector<Primitive>> evaluate_macro(const Macro& macro, const std::vector<double>& values, double unit,
                                                     std::string* reason) {
  Evaluator ev{{}, reason};
  for (size_t k = 0; k < values.size(); ++k) ev.variables[int(k) + 1] = values[k];
  std::vector<Primitive> out;
  for (const MacroStatement& st : macro.statements) {
    std::vector<double> v;
    for (const Ptr& e : st.modifiers) {
      std::optional<double> x = ev.eval(*e);
      if (!x) return std::nullopt;
      // Far beyond any board, and inside the polygon library's range in nanometres.
      if (!(std::abs(*x) <= 1e9)) {
        *reason = "a value out of range";
        return std::nullopt;
      }
      // The negated comparison above also stops NaN, for which <= is false.
      v.push_back(*x);
    }
    if (st.code == -1) {
      // Takes effect for the statements that follow: with $1 = 3, "$2=$1/2" makes $2 1.5 from here
      // on.
      ev.variables[st.variable] = v[0];
      continue;
    }
    Primitive p;
    p.code = st.code;
    size_t first = 0;  // where the modifiers after the exposure start
    if (st.code != 7) {
      if (v.empty() || (v[0] != 0 && v[0] != 1)) {
        *reason = "primitive " + std::to_string(st.code) + ": the exposure is neither 0 nor 1";
        return std::nullopt;
      }
      p.exposure = v[0] == 1;
      first = 1;
    }
    // Modifiers without the exposure and the rotation, and which of them are lengths.
    size_t count = 0, lengths_from = 0;
    switch (st.code) {
      case 1: count = 3; break;
      case 20: count = 5; break;
      case 21: case 22: count = 4; break;
      case 5: count = 4, lengths_from = 1; break;
      case 7: count = 5; break;
      case 4: {
        if (v.size() < 2 || v[1] < 1 || v[1] > 10000 || v[1] != std::floor(v[1])) {
          *reason = "primitive 4: a malformed vertex count";
          return std::nullopt;
        }
        // Three vertices need 1 + 2 * 4 = 9 values: the count and four points, as the first is
        // repeated at the end.
        count = 1 + 2 * (size_t(v[1]) + 1);
        lengths_from = 1;
        break;
      }
      default: break;
    }
    const size_t have = v.size() - first;
    if (have != count + 1 && have != count) {  // the rotation may be left out
      *reason = "primitive " + std::to_string(st.code) + ": " + std::to_string(have) + " modifiers where " +
                std::to_string(count + 1) + " belong";
      return std::nullopt;
    }
    p.values.assign(v.begin() + long(first), v.begin() + long(first + count));
    p.rotation = have > count ? v[first + count] : 0;
    // The vertex count at index 0 of codes 4 and 5 is no length and stays unscaled, as does the
    // rotation.
    for (size_t k = lengths_from; k < p.values.size(); ++k) p.values[k] *= unit;
    if (st.code == 5 && (p.values[0] < 3 || p.values[0] > 1000)) {
      *reason = "primitive 5: the vertex count is not 3 or more";
      return std::nullopt;
    }
    if (st.code == 4) {
      const size_t n = p.values.size();
      // The small tolerance allows for rounding when the two ends come from different expressions.
      if (std::abs(p.values[1] - p.values[n - 2]) > 1e-9 || std::abs(p.values[2] - p.values[n - 1]) > 1e-9) {
        *reason = "primitive 4: the outline does not end where it starts";
        return std::nullopt;
      }
    }
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace gerberin

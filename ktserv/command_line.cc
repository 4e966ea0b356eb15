/*
 * Turns the argument list into Settings, or into a text and exit status when the program should
 * stop at once. parse_command_line walks the switches from left to right, and Values takes their
 * arguments by advancing the same index, so the loop goes on after the last value used. What
 * remains is read as file names, and the check for a single mode comes last, when modes and merge
 * inputs are known. Settings are filled along the way, so after a refusal they may hold the
 * switches read before it.
 */
#include "ktserv/command_line.h"

#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "dos/codepage.h"
#include "dos/format.h"

namespace ktserv {
namespace {

using namespace dos::literals;

// The message must end its own line, since the usage text follows directly.
CommandLine usage(std::string message) { return {1, std::move(message) + std::string(kUsage)}; }

// The value arguments of a switch, taken one by one; the first one missing or badly formed is refused with
// its name, its text and the reason.
class Values {
 public:
  // Built while i stands at the switch: a_ copies its text for the messages, and i_ stays bound to
  // the caller's index, which next moves.
  Values(const std::vector<std::string>& args, std::size_t& i) : args_(args), i_(i), a_(args[i]) {}

  std::optional<int> integer(const char* name) {
    const std::string* s = next(name);
    if (!s) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s->c_str(), &end, 10);
    // An empty value needs its own test: strtol stops at once and *end is the terminator, just as
    // after a complete number.
    if (s->empty() || *end != '\0') return refuse(name, *s, "нужно целое число"_cp866);
    // Where long is wider than int, 99999999999 converts without an error, and only the comparison
    // with INT_MAX refuses it.
    if (errno != 0 || v < INT_MIN || v > INT_MAX) return refuse(name, *s, "число вне пределов"_cp866);
    return static_cast<int>(v);
  }
  std::optional<double> real(const char* name) {
    const std::string* s = next(name);
    if (!s) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s->c_str(), &end);
    if (s->empty() || *end != '\0') return refuse(name, *s, "нужно число"_cp866);
    // strtod reads "inf" and "nan" as complete numbers without setting errno, so isfinite has to
    // refuse them.
    if (errno != 0 || !std::isfinite(v)) return refuse(name, *s, "число вне пределов"_cp866);
    return v;
  }
  const std::string* text(const char* name) { return next(name); }

  const std::optional<CommandLine>& refused() const { return refused_; }

 private:
  const std::string* next(const char* name) {
    // After one refusal nothing more is consumed, which keeps the first message when a switch asks
    // for several values.
    if (refused_) return nullptr;
    if (i_ + 1 >= args_.size()) {
      refused_ = usage(dos::format("*** Error: Ключ %s: нет значения %s.\n"_cp866, a_.c_str(), name));
      return nullptr;
    }
    // The value is not checked for a leading dash, so "-mv 100 -50" works; equally, a switch
    // standing where a value belongs is taken as that value.
    return &args_[++i_];
  }
  std::nullopt_t refuse(const char* name, const std::string& value, const char* why) {
    refused_ = usage(dos::format("*** Error: Ключ %s: значение %s [%s] не принято: %s.\n"_cp866, a_.c_str(), name,
                                 value.c_str(), why));
    return std::nullopt;
  }

  const std::vector<std::string>& args_;
  std::size_t& i_;
  const std::string a_;
  std::optional<CommandLine> refused_;
};

// The suffix after the last piece applies to the whole joined literal.
constexpr const char* kHelp =
    "-g\t\t\tОбеспечить графический вывод на экран;\n"
    "-st\t\t\tВыдача статистики по PLT файлу;\n"
    "-ch\t\t\tРежим смены инструментов;\n"
    "-sc Scale\t\tМасштаб;\n"
    "-mv X_shift Y_shift\tРежим перемещения PLT файла;\n"
    "-rev Axe\t\tРеверсирование PLT файла вокруг оси X или Y;\n"
    "-ro Ang\t\tПоворот против часовой стрелки на угол Ang.\n"
    "-add Inp... Out\t\tСращивание PLT файлов.\n"_cp866;

}  // namespace

// args must hold at least the program name. Switches end at the first argument without a dash, so
// a switch after a file name is taken as a name.
CommandLine parse_command_line(const std::vector<std::string>& args, Settings& st) {
  std::size_t i = 1;
  int merge_inputs = 0;
  for (; i < args.size() && args[i].starts_with("-"); ++i) {
    const std::string a = args[i];
    Values values(args, i);
    if (a.starts_with("-g")) {
      // Leaves kBatch unset, so -g alone is not held to the one-mode rule at the end.
      st.mode_flags |= kPreview;
    } else if (a.starts_with("-st")) {
      st.mode_flags |= kBatch | kStatistics;
    } else if (a.starts_with("-ch")) {
      st.mode_flags |= kBatch | kChangeTools;
    } else if (a.starts_with("-sc")) {
      const std::optional<double> v = values.real("Scale");
      if (!v) return *values.refused();
      st.mode_flags |= kBatch | kScale;
      st.scale = *v;
    } else if (a.starts_with("-ro")) {
      const std::optional<int> v = values.integer("Ang");
      if (!v) return *values.refused();
      st.mode_flags |= kBatch | kRotate;
      st.angle = *v;
    } else if (a.starts_with("-mv")) {
      // Both values are asked for before the check; if X_shift is refused, the second call returns
      // at once and the message still names X_shift.
      const std::optional<int> x = values.integer("X_shift");
      const std::optional<int> y = values.integer("Y_shift");
      if (!x || !y) return *values.refused();
      st.mode_flags |= kBatch | kMove;
      st.shift_x = *x, st.shift_y = *y;
    } else if (a.starts_with("-add")) {
      // The rest of the line: the inputs, then the output. Without an input there is nothing to merge, and
      // the mode check below decides.
      const std::size_t rest = args.size() - (i + 1);
      if (rest > static_cast<std::size_t>(kMaxMergeInputs) + 1)
        return usage("*** Error: Превышено число [max 4] входных файлов.\n"_cp866);
      st.mode_flags |= kBatch;
      // Writing k + 1 < rest avoids unsigned wraparound when rest is 0. For "-add x y z" rest is
      // 3: x and y become inputs 0 and 1, and z the output.
      for (std::size_t k = 0; k + 1 < rest; ++k) st.merge_inputs[k] = args[i + 1 + k];
      merge_inputs = rest > 0 ? static_cast<int>(rest - 1) : 0;
      if (rest > 0) st.merge_output = args.back();
      // Leaves no arguments for the file names below.
      i = args.size();
      break;
    } else if (a.starts_with("-rev")) {
      const std::string* v = values.text("Axe");
      if (!v) return *values.refused();
      st.mode_flags |= kBatch | kReverse;
      // Only the first letter counts, and whatever does not begin with X or x means Y.
      st.axis = v->starts_with("X") || v->starts_with("x") ? 'X' : 'Y';
    } else if (a.starts_with("-h")) {
      return {0, kHelp + std::string(kUsage)};
    } else {
      return usage(dos::format("Illegal switch [%s]\n", a.c_str()));
    }
  }
  int names = 0;
  // Names of any length (absolute paths), as the system takes them.
  if (i < args.size()) st.input_name = args[i++], ++names;
  if (i < args.size()) st.output_name = args[i++], ++names;
  st.set_names_given(names);
  st.set_merge_count(merge_inputs);
  // kBatch without a merge needs exactly one mode bit: "-st -ch" has two and "-add out.plt" none,
  // so both are refused, while a repeated "-st" sets the same bit and passes.
  if ((st.mode_flags & kBatch) && merge_inputs == 0 && std::popcount(static_cast<unsigned>(st.mode_flags & kModeBits)) != 1)
    return usage("*** Error: Можно использовать только один режим.\n"_cp866);
  return {};
}

}  // namespace ktserv

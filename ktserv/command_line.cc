#include "ktserv/command_line.h"

#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "dos/codepage.h"
#include "dos/format.h"

namespace ktserv {
namespace {

using namespace dos::literals;

std::optional<int> parse_int(const std::string& s) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || errno != 0 || v < INT_MIN || v > INT_MAX) return std::nullopt;
  return static_cast<int>(v);
}

std::optional<double> parse_real(const std::string& s) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  if (s.empty() || *end != '\0' || errno != 0) return std::nullopt;
  return v;
}

CommandLine usage(std::string message) { return {1, std::move(message) + std::string(kUsage)}; }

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

CommandLine parse_command_line(const std::vector<std::string>& args, Settings& st) {
  // A name longer than the program's name buffers would be cut into another file's name.
  std::string too_long;
  const auto name = [&](const std::string& a) {
    if (a.size() > kMaxNameLength && too_long.empty()) too_long = a;
    return a;
  };
  std::size_t i = 1;
  int merge_inputs = 0;
  for (; i < args.size() && args[i].starts_with("-"); ++i) {
    const std::string& a = args[i];
    const bool has1 = i + 1 < args.size();
    if (a.starts_with("-g")) {
      st.mode_flags |= kPreview;
    } else if (a.starts_with("-st")) {
      st.mode_flags |= kBatch | kStatistics;
    } else if (a.starts_with("-ch")) {
      st.mode_flags |= kBatch | kChangeTools;
    } else if (a.starts_with("-sc")) {
      const std::optional<double> v = has1 ? parse_real(args[i + 1]) : std::nullopt;
      if (!v) return usage("");
      st.mode_flags |= kBatch | kScale;
      st.scale = *v;
      ++i;
    } else if (a.starts_with("-ro")) {
      const std::optional<int> v = has1 ? parse_int(args[i + 1]) : std::nullopt;
      if (!v) return usage("");
      st.mode_flags |= kBatch | kRotate;
      st.angle = *v;
      ++i;
    } else if (a.starts_with("-mv")) {
      const std::optional<int> x = has1 ? parse_int(args[i + 1]) : std::nullopt;
      const std::optional<int> y = i + 2 < args.size() ? parse_int(args[i + 2]) : std::nullopt;
      if (!x || !y) return usage("");
      st.mode_flags |= kBatch | kMove;
      st.shift_x = *x, st.shift_y = *y;
      i += 2;
    } else if (a.starts_with("-add")) {
      // The rest of the line: the inputs, then the output. Without an input there is nothing to merge, and
      // the mode check below decides.
      const std::size_t rest = args.size() - (i + 1);
      if (rest > static_cast<std::size_t>(kMaxMergeInputs) + 1)
        return usage("*** Error: Превышено число [max 4] входных файлов.\n"_cp866);
      st.mode_flags |= kBatch;
      for (std::size_t k = 0; k + 1 < rest; ++k) st.merge_inputs[k] = name(args[i + 1 + k]);
      merge_inputs = rest > 0 ? static_cast<int>(rest - 1) : 0;
      if (rest > 0) st.merge_output = name(args.back());
      i = args.size();
      break;
    } else if (a.starts_with("-rev")) {
      if (!has1) return usage("");
      st.mode_flags |= kBatch | kReverse;
      st.axis = args[i + 1].starts_with("X") || args[i + 1].starts_with("x") ? 'X' : 'Y';
      ++i;
    } else if (a.starts_with("-h")) {
      return {0, kHelp + std::string(kUsage)};
    } else {
      return usage(dos::format("Illegal switch [%s]\n", a.c_str()));
    }
  }
  int names = 0;
  if (i < args.size()) st.input_name = name(args[i++]), ++names;
  if (i < args.size()) st.output_name = name(args[i++]), ++names;
  if (!too_long.empty())
    return usage(dos::format("*** Error: Имя файла [%s] длиннее 19 символов.\n"_cp866, too_long.c_str()));
  st.set_names_given(names);
  st.set_merge_count(merge_inputs);
  if ((st.mode_flags & kBatch) && merge_inputs == 0 && std::popcount(static_cast<unsigned>(st.mode_flags & kModeBits)) != 1)
    return usage("*** Error: Можно использовать только один режим.\n"_cp866);
  return {};
}

}  // namespace ktserv

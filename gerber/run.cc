#include "gerber/run.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "artwork/artwork.h"
#include "dos/codepage.h"
#include "gerber/gerber.h"

namespace gerber {

namespace {

constexpr const char* kUsage = "usage: zavr-gerber BOARD.PLT [-o DIR] [-s SCALE]\n";
constexpr const char* kVersion = "1.0.0";

int usage() {
  std::fputs(kUsage, stderr);
  return 1;
}

// BOARD of "dir/BOARD.PLT".
std::string plot_base(const std::string& name) {
  std::string base = name.substr(name.find_last_of("/\\:") + 1);
  return base.substr(0, base.find('.'));
}

}  // namespace

int run_zavr_gerber(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::string plot_name, dir = ".";
  double scale = 1.0;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o" || args[i] == "-s") {
      if (i + 1 == args.size()) return usage();
      if (args[i] == "-o") {
        dir = args[++i];
      } else {
        char* end = nullptr;
        scale = std::strtod(args[++i].c_str(), &end);
        if (*end != '\0' || !(scale > 0)) return usage();
      }
    } else if (plot_name.empty() && !args[i].starts_with("-")) {
      plot_name = args[i];
    } else {
      return usage();
    }
  }
  if (plot_name.empty()) return usage();

  std::string error;
  const std::optional<artwork::Board> board = artwork::load_board(plot_name, scale, &error);
  if (!board) {
    std::fprintf(stderr, "zavr-gerber: %s\n", error.c_str());
    return 1;
  }
  for (const std::string& note : board->notes) std::fprintf(stderr, "zavr-gerber: %s", note.c_str());
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir)) {
    std::fprintf(stderr, "zavr-gerber: cannot make the folder %s\n", dir.c_str());
    return 1;
  }
  std::set<std::string> used;
  std::vector<std::pair<std::string, std::string>> files;  // all written, or none replaced
  for (size_t i = 0; i < board->layers.size(); ++i) {
    const artwork::Layer& layer = board->layers[i];
    if (!has_gerber(layer)) continue;
    std::string name = layer_file_name(layer.name, static_cast<int>(i) + 1);
    for (int n = 2; used.count(name); ++n) name = layer_file_name(layer.name, static_cast<int>(i) + 1) + "-" + std::to_string(n);
    used.insert(name);
    files.emplace_back(dir + "/" + name + ".gbr", layer_file(layer, kVersion));
  }
  const Drills drills = collect_drills(*board);
  for (const std::string& note : drills.notes) std::fprintf(stderr, "zavr-gerber: %s", note.c_str());
  if (!drills.empty()) files.emplace_back(dir + "/" + plot_base(plot_name) + ".drl", drill_file(drills));
  if (!artwork::write_whole_files(files, &error)) {
    std::fprintf(stderr, "zavr-gerber: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace gerber

/*
 * Turns a command line into one plot: the arguments are sorted into input files and options, the
 * slide and every input are read into memory, import_board makes the plot from them, and the
 * outputs are written in one call at the end. Every refusal returns 1 through usage or fail, so a
 * bad argument or input ends the run before that call. The report is printed only after the write
 * has succeeded.
 */
#include "gerberin/run.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "artwork/artwork.h"
#include "dos/path.h"
#include "gerberin/board.h"
#include "ktphoto/slide.h"

namespace gerberin {

namespace {

constexpr const char* kUsage = "usage: zavr-import FILES... -o BOARD.PLT [-s SLIDE.SLD] [--unit UM]\n";

int usage() {
  std::fputs(kUsage, stderr);
  return 1;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "zavr-import: %s\n", message.c_str());
  return 1;
}

// A whole input file. Only a regular file is read (a device would never end, a FIFO nobody writes
// would be waited for); it is noted as a file of this run, so that no output replaces it.
std::optional<std::string> slurp(const std::string& path) {
  const dos::File f = dos::open_file(path, "rb");
  if (!f) return std::nullopt;
  std::string bytes;
  char block[1 << 16];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, f.get())) > 0;) bytes.append(block, n);
  // The loop ends on end of file and on a read error alike; without this test a half-read file
  // would be parsed as if it were whole.
  if (std::ferror(f.get())) return std::nullopt;
  return bytes;
}

// BOARD.SLD beside BOARD.PLT (the extension replaced, or added).
std::string slide_name(const std::string& plot) {
  const size_t slash = plot.find_last_of('/');
  const size_t dot = plot.find_last_of('.');
  // A dot counts only after the last slash: out/B.PLT gives out/B.SLD, while in out.d/B the dot
  // belongs to the folder and the result is out.d/B.SLD.
  const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has_ext ? plot.substr(0, dot) : plot) + ".SLD";
}

}  // namespace

int run_zavr_import(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::vector<std::string> files;
  std::string out, slide_file;
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o" || a == "-s" || a == "--unit") {
      if (i + 1 == args.size()) return usage();
      const std::string& v = args[++i];
      if (a == "-o") {
        out = v;
      } else if (a == "-s") {
        slide_file = v;
      } else {
        char* end = nullptr;
        const double u = std::strtod(v.c_str(), &end);
        // An empty value passes the end test but converts to 0, which the range refuses; the
        // negated comparison also refuses NaN, for which u < 0.01 would be false.
        if (*end != '\0' || !(u >= 0.01) || u > 10000) return usage();
        options.unit = u;
      }
    } else if (a.starts_with("-") && a != "-") {
      return usage();
    } else {
      files.push_back(a);
    }
  }
  if (files.empty() || out.empty()) return usage();
  // Only a slide that will be written can clash: -o B.SLD without -s would put two entries of one
  // name into writes.
  if (slide_file.empty() && slide_name(out) == out)
    return fail(out + ": the slide made beside the plot would have the plot's own name");

  if (!slide_file.empty()) {
    const std::optional<std::string> text = slurp(slide_file);
    if (!text) return fail(slide_file + ": cannot be read");
    ktphoto::Slide slide;
    // What parse_slide reports is passed on to stderr and does not stop the run.
    for (const std::string& line : ktphoto::parse_slide(*text, slide))
      std::fprintf(stderr, "zavr-import: %s: %s", slide_file.c_str(), line.c_str());
    options.slide = slide;
  }
  std::vector<Input> inputs;
  for (const std::string& f : files) {
    const std::optional<std::string> bytes = slurp(f);
    if (!bytes) return fail(f + ": cannot be read");
    Error error;
    // The content decides the format, not the file's extension.
    if (is_excellon(*bytes)) {
      std::optional<Drill> d = read_excellon(*bytes, &error);
      if (!d) return fail(f + ":" + std::to_string(error.line) + ": " + error.reason);
      inputs.push_back({f, std::move(*d)});
    } else {
      std::optional<Image> img = read_gerber(*bytes, &error);
      if (!img) {
        if (img = std::nullopt; bytes->find_first_of("%*") == std::string::npos)
          return fail(f + ":1: neither a Gerber nor an Excellon file");
        return fail(f + ":" + std::to_string(error.line) + ": " + error.reason);
      }
      inputs.push_back({f, std::move(*img)});
    }
  }
  std::string error;
  const std::optional<Imported> board = import_board(inputs, options, &error);
  if (!board) return fail(error);
  std::vector<std::pair<std::string, std::string>> writes{{out, std::string(board->plot.begin(), board->plot.end())}};
  if (!options.slide) writes.push_back({slide_name(out), ktphoto::format_slide(board->slide)});
  if (!artwork::write_whole_files(writes, &error)) return fail(error);  // both in place, or neither
  for (const std::string& line : board->report) std::printf("%s\n", line.c_str());
  if (!options.slide) std::printf("slide: %s\n", slide_name(out).c_str());
  return 0;
}

}  // namespace gerberin

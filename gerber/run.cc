/*
 * Runs the zavr-gerber command, from its arguments to the finished files and an exit status of 0
 * or 1. The input is either a tape, which becomes one Gerber file, or a plot, which becomes a
 * Gerber file for each layer that draws something, drill files and a job file. Plot records are
 * read once and passed by pen number to the outputs of the matching layers, while the drill
 * collector and the profile's extent gather what is needed after the last record. Files are first
 * written and finished, and put in place only when all of them are whole. A run that fails before
 * that drops its files and then removes the folders it made.
 */
#include "gerber/run.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "artwork/artwork.h"
#include "dos/format.h"
#include "dos/codepage.h"
#include "dos/path.h"
#include "gerber/gerber.h"
#include "gerber/layers.h"
#include "ktphoto/tape/exposure.h"

namespace gerber {

namespace {

constexpr const char* kUsage =
    "usage: zavr-gerber BOARD.PLT|TAPE.PLO [-o DIR] [-s SCALE] [-l NAME=ROLE]... [-m MAPFILE] [-d DRILL]\n"
    "       [--tape MODEL] [--slide SLD] [--unit UM]\n";
constexpr const char* kVersion = "1.0.0";

int usage() {
  std::fputs(kUsage, stderr);
  return 1;
}

// Gives back the exit status, so that callers can report and leave in one statement.
int fail(const std::string& message) {
  std::fprintf(stderr, "zavr-gerber: %s\n", message.c_str());
  return 1;
}

// BOARD of "dir/BOARD.PLT".
std::string plot_base(const std::string& name) {
  // With no separator find_last_of gives npos, and npos + 1 is 0: the whole name is kept. The
  // colon covers a drive, as in C:BOARD.PLT. The base ends at the first dot, so A.B.PLT gives A.
  std::string base = name.substr(name.find_last_of("/\\:") + 1);
  return base.substr(0, base.find('.'));
}

// Now in UTC, or the time SOURCE_DATE_EPOCH gives (so that a build can be made again byte for byte).
std::string creation_date() {
  std::time_t t = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) t = static_cast<std::time_t>(std::strtoll(epoch, nullptr, 10));
  std::tm utc{};
  gmtime_r(&t, &utc);
  // The text takes 25 characters and its terminator for a year of four digits. strftime returns no
  // error text, so a longer format needs a larger buffer.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+00:00", &utc);
  return text;
}

std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') out += '\\', out += c;
    else if (static_cast<unsigned char>(c) < 0x20) out += dos::format("\\u%04x", c);
    else out += c;
  }
  return out + "\"";
}

// The folders of `dir` that are not there yet, the deepest first: those a run makes, and removes again
// (when they are still empty) if it fails.
std::vector<std::filesystem::path> missing_folders(const std::string& dir) {
  // For out/a/b where only out exists this gives out/a/b, then out/a. A relative path ends the
  // walk with an empty parent.
  std::vector<std::filesystem::path> missing;
  std::error_code ec;
  for (std::filesystem::path p = dir; !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
    missing.push_back(p);
    // The root is its own parent, so without this the walk would not end.
    if (p == p.parent_path()) break;
  }
  return missing;
}

void remove_folders(const std::vector<std::filesystem::path>& made) {
  std::error_code ec;
  // A folder that still holds something is not removed, and the error is passed over. Deepest
  // first, each folder is gone before its parent's turn.
  for (const std::filesystem::path& p : made) std::filesystem::remove(p, ec);
}

// Makes the output folder with the folders above it that are missing, which `made` lists (deepest
// first) so that a failed run can remove them again; false, with none left made, when it cannot.
bool make_folder(const std::string& dir, std::vector<std::filesystem::path>& made) {
  // The list has to be taken before the folders are made, since afterwards none is missing.
  made = missing_folders(dir);
  std::error_code ec;
  // Whether the folder is there afterwards decides, not the error code. Part of the path may have
  // been made by then, so failure removes what is listed.
  std::filesystem::create_directories(dir, ec);
  if (std::filesystem::is_directory(dir)) return true;
  remove_folders(made);
  return false;
}

// One entry of the job file's list. The path is the bare file name, without the output folder.
struct Written {
  std::string path, function, polarity;
};

// The extent of what a profile layer draws (the middles of its lines): the board's size.
struct Extent {
  // Starts inside out, so that the first point sets both ends and an extent with no points is
  // known by lo above hi.
  double lo_x = INFINITY, lo_y = INFINITY, hi_x = -INFINITY, hi_y = -INFINITY;
  void add(artwork::Point p) {
    lo_x = std::min(lo_x, p.x), hi_x = std::max(hi_x, p.x), lo_y = std::min(lo_y, p.y), hi_y = std::max(hi_y, p.y);
  }
  void add(const artwork::Items& it) {
    for (const artwork::Stroke& s : it.strokes) add(s.a), add(s.b);
    // An arc counts as its whole circle, whatever part is drawn: centre (10, 10) with radius 2
    // adds (8, 8) and (12, 12).
    for (const artwork::Arc& a : it.arcs) {
      add({a.centre.x - a.radius, a.centre.y - a.radius});
      add({a.centre.x + a.radius, a.centre.y + a.radius});
    }
  }
  bool empty() const { return lo_x > hi_x; }
};

// The job file: the files of the board, their functions and the board's size (the profile's extent, or
// without a profile the plot window).
std::string job_file(const std::vector<Written>& files, const artwork::Board& board, const Extent& profile,
                     int copper_layers, const FileAttributes& a) {
  std::string out = "{\n  \"Header\": {\n";
  out += "    \"GenerationSoftware\": {\"Vendor\": \"ZAVR\", \"Application\": \"zavr-gerber\", \"Version\": " +
         json_string(a.software_version) + "},\n";
  out += "    \"CreationDate\": " + json_string(a.creation_date) + "\n  },\n";
  out += "  \"GeneralSpecs\": {\n    \"ProjectId\": {\"Name\": " + json_string(a.job) + "},\n";
  // Inner, top and bottom copper all count in LayerNumber; a board without copper gives 0.
  out += dos::format("    \"Size\": {\"X\": %.3f, \"Y\": %.3f},\n    \"LayerNumber\": %d\n  },\n",
                     profile.empty() ? board.width : profile.hi_x - profile.lo_x,
                     profile.empty() ? board.height : profile.hi_y - profile.lo_y, copper_layers);
  out += "  \"FilesAttributes\": [";
  // The comma goes before each entry but the first, as JSON allows none after the last.
  for (size_t i = 0; i < files.size(); ++i)
    out += std::string(i ? "," : "") + "\n    {\"Path\": " + json_string(files[i].path) +
           ", \"FileFunction\": " + json_string(files[i].function) + ", \"FilePolarity\": " +
           json_string(files[i].polarity) + "}";
  return out + "\n  ]\n}\n";
}

// DIR/TAPE.gbr of a tape: its exposure in parts from the tape's reader to the Gerber writer, the file
// replaced only when whole. The folders made for it are removed again when the tape cannot be read.
int tape_gerber(const std::string& tape_name, const std::string& dir, const std::vector<std::filesystem::path>& made,
                const tape::TapeSwitches& switches) {
  std::string error;
  std::optional<tape::OpenTape> t = tape::open_tape(tape_name, switches, &error);
  bool ok = t.has_value();
  if (ok) {
    const std::string base = plot_base(tape_name);
    // Declared before the Gerber writer, whose callback holds a reference to it.
    artwork::FileWriter file(dir + "/" + layer_file_name(base, 1) + ".gbr");
    GerberWriter gerber({"Other,Film", false, kVersion, creation_date(), base},
                        [&file](std::string_view bytes) { file.write(bytes); });
    // The tape's own coordinates: the film's origin is the machine's.
    tape::BoardSink film(t->settings.slide, t->units, false, 0, {0, 0},
                         [&gerber](const artwork::Items& part) { gerber.add(part); });
    tape::ReadResult read;
    ok = tape::read_open_tape(*t, tape_name, film, &read, &error);  // else the file is dropped
    if (ok) {
      // Finished in the order the data flows: the film, the Gerber writer it feeds, then the file.
      // The file is put in place only if finishing it succeeded.
      for (const std::string& note : film.finish().notes) std::fprintf(stderr, "zavr-gerber: %s", note.c_str());
      gerber.finish();
      ok = file.finish(&error) && file.commit(&error);
    }
  }
  if (ok) return 0;
  // The file writer's block has ended, so its unfinished file is gone and the folders can be empty
  // again.
  remove_folders(made);
  return fail(error);
}

}  // namespace

int run_zavr_gerber(const std::vector<std::string>& args) {
  // Help that was asked for goes to stdout with status 0; wrong arguments get the same text on
  // stderr with status 1.
  if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::string plot_name, dir = ".";
  double scale = 1.0;
  std::optional<double> pad_drill;
  Mapping mapping;
  tape::TapeSwitches switches;
  bool plot_switches = false;  // -s, -l, -m or -d given
  std::string error;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (tape::parse_tape_switch(args, i, switches)) {
      if (i == args.size()) return usage();
    } else if (a == "-o" || a == "-s" || a == "-l" || a == "-m" || a == "-d") {
      if (i + 1 == args.size()) return usage();
      const std::string& value = args[++i];
      plot_switches = plot_switches || a != "-o";
      if (a == "-o") {
        dir = value;
      } else if (a == "-s" || a == "-d") {
        char* end = nullptr;
        const double v = std::strtod(value.c_str(), &end);
        // Text after the number, as in 2x, is refused. An empty value reads as 0 and fails the
        // test for above zero, which is written so that NaN fails it as well.
        if (*end != '\0' || !(v > 0) || !std::isfinite(v)) return usage();
        (a == "-s" ? scale : pad_drill.emplace()) = v;
      } else if (a == "-l") {
        // -l and -m add to one list in the order given, so a later one overrides an earlier one
        // for the same layer.
        if (!mapping.add(value, &error)) return fail(error);
      } else {
        // Read as a file of the run, so that no output replaces it.
        const std::optional<std::string> text = dos::read_file(value, dos::kOwnFileLimit);
        if (!text) return fail(value + ": cannot be read");
        if (!mapping.read(*text, value, &error)) return fail(error);
      }
    } else if (plot_name.empty() && !a.starts_with("-")) {
      plot_name = a;
    } else {
      return usage();
    }
  }
  if (plot_name.empty()) return usage();
  // Asked only after all arguments are parsed, because the switches take part in the answer and
  // may come after the file name.
  if (tape::is_tape_file(plot_name, switches)) {
    if (plot_switches) return fail(plot_name + " is a tape: -s, -l, -m and -d are for plots");
    std::vector<std::filesystem::path> made;
    if (!make_folder(dir, made)) return fail("cannot make the folder " + dir);
    return tape_gerber(plot_name, dir, made, switches);
  }

  if (!switches.slide.empty() || switches.output_unit_um)
    return fail(plot_name + " is a plot: --slide and --unit are for tapes");
  // Must outlive the reader, which takes its bytes from this open file up to the last record.
  std::optional<artwork::BoardFile> file = artwork::open_board(plot_name, scale, &error);
  if (!file) return fail(error);
  plot::ByteSource in(file->file.get());
  artwork::BoardReader reader(in, file->settings);
  const std::optional<artwork::Board> board = reader.start(&error);
  if (!board) return fail(plot_name + ": " + error);
  // Folders are made only once the plot's start has been read, so a file that is no plot leaves
  // none behind.
  std::vector<std::filesystem::path> made;
  if (!make_folder(dir, made)) return fail("cannot make the folder " + dir);

  const std::vector<Role> roles = layer_roles(*board, mapping);
  const std::vector<std::string> functions = file_functions(*board, roles);
  int copper_layers = 0;
  for (const Role& r : roles) copper_layers += r.function == Function::copper;
  const std::string base = plot_base(plot_name);
  // The function and polarity are left blank here; each output fills them in on its own copy.
  FileAttributes attributes{"", false, kVersion, creation_date(), base};

  // Every file is written as the records come; each opens with the first thing it draws.
  struct Output {
    std::string name, function;
    bool negative = false;
    std::unique_ptr<artwork::FileWriter> file;
    std::unique_ptr<GerberWriter> gerber;
    void add(const std::string& dir, const FileAttributes& a, const artwork::Items& items) {
      // The file is made at the first items, so a layer that draws nothing leaves no file, and a
      // null gerber later tells just that.
      if (!gerber) {
        file = std::make_unique<artwork::FileWriter>(dir + "/" + name);
        FileAttributes mine = a;
        mine.function = function, mine.negative = negative;
        // Holds the writer's own address, not the Output's, so it stays right if the Output is
        // moved.
        gerber = std::make_unique<GerberWriter>(mine, [f = file.get()](std::string_view bytes) { f->write(bytes); });
      }
      gerber->add(items);
    }
  };
  std::vector<Output> outputs(board->layers.size());
  std::vector<std::string> shown(board->layers.size());
  std::set<std::string> used;
  for (size_t i = 0; i < board->layers.size(); ++i) {
    const artwork::Layer& layer = board->layers[i];
    shown[i] = layer.name.empty() ? "LAYER" + std::to_string(i + 1) : dos::cp866_to_utf8(layer.name);
    // A drill layer has no Gerber file of its own: its output stays unnamed, and what is to be
    // drawn of it goes to drill_drawing.
    if (roles[i].function == Function::drill) continue;
    std::string name = layer_file_name(layer.name, static_cast<int>(i) + 1);
    // Two layers called TOP become TOP and TOP-2, so that neither file replaces the other.
    for (int n = 2; used.count(name); ++n) name = layer_file_name(layer.name, static_cast<int>(i) + 1) + "-" + std::to_string(n);
    used.insert(name);
    outputs[i].name = name + ".gbr";
    outputs[i].function = functions[i];
    outputs[i].negative = roles[i].function == Function::soldermask;
  }
  Output drill_drawing{base + "-DRILLMAP.gbr", "Drillmap"};
  DrillCollector holes;
  Extent profile;
  artwork::Items items, drawing;
  int pen = 0;
  while (reader.next(items, pen, &error)) {
    for (size_t i = 0; i < board->layers.size(); ++i) {
      // Several layers may share a pen; each of them then gets the items.
      if (board->layers[i].pen != pen) continue;
      drawing = {};
      // The collector is given the items of copper and other layers too, not just those of a drill
      // layer. The drawing is emptied first, so nothing of an earlier record is drawn again.
      holes.add(roles[i], shown[i], items, drawing);
      if (roles[i].function == Function::profile) profile.add(items);
      if (roles[i].function == Function::drill) {
        if (has_gerber(drawing)) drill_drawing.add(dir, attributes, drawing);
      } else if (has_gerber(items)) {
        outputs[i].add(dir, attributes, items);
      }
    }
  }
  std::vector<std::unique_ptr<artwork::FileWriter>> drill_files;  // made below
  std::unique_ptr<artwork::FileWriter> job;
  // Used for every failure from here on. It captures by reference, so whatever holds a file writer
  // has to be declared above it and be let go before the folders are removed.
  const auto give_up = [&](const std::string& message) {
    outputs.clear();  // unfinished files are removed, so that a folder the run made is left empty
    drill_files.clear();
    job.reset();
    drill_drawing = {};
    remove_folders(made);
    return fail(message);
  };
  // The loop ends in the same way at the end of the plot and at a failure; only the error text
  // tells them apart.
  if (!error.empty()) return give_up(plot_name + ": " + error);
  for (const std::string& note : reader.take_notes()) std::fprintf(stderr, "zavr-gerber: %s", note.c_str());

  std::vector<Written> written;
  std::vector<artwork::FileWriter*> finished;  // put in place together once every file is whole
  // The mapping chosen, one line a layer: its name, its function and its file.
  std::string mapping_lines;
  for (size_t i = 0; i < board->layers.size(); ++i) {
    Output& o = outputs[i];
    if (roles[i].function == Function::drill) {
      mapping_lines += shown[i] + "\tDrill\t" + base + "-PTH.drl, " + base + "-NPTH.drl\n";
    } else if (!o.gerber) {
      // Every layer gets a line, so a user sees how one without a file was understood.
      mapping_lines += shown[i] + "\t" + functions[i] + "\t- (nothing to draw)\n";
    } else {
      // The Gerber writer ends before its file does, since what it writes passes through that
      // file.
      o.gerber->finish();
      if (!o.file->finish(&error)) return give_up(error);
      finished.push_back(o.file.get());
      written.push_back({o.name, o.function, o.negative ? "Negative" : "Positive"});
      mapping_lines += shown[i] + "\t" + functions[i] + "\t" + o.name + "\n";
    }
  }
  const Drills drills = holes.finish(pad_drill);
  for (const std::string& note : drills.notes) std::fprintf(stderr, "zavr-gerber: %s", note.c_str());
  for (const bool plated : {true, false}) {
    // Slots count as well as holes. A kind with neither gets no file, though the drill layer's
    // mapping line names both.
    const bool any = std::any_of(drills.holes.begin(), drills.holes.end(), [&](const Hole& h) { return h.plated == plated; }) ||
                     std::any_of(drills.slots.begin(), drills.slots.end(), [&](const Slot& s) { return s.plated == plated; });
    if (!any) continue;
    // The last layer of the span is at least 2: a board with one copper layer gives
    // Plated,1,2,PTH, one with four gives Plated,1,4,PTH.
    const std::string function = dos::format(plated ? "Plated,1,%d,PTH" : "NonPlated,1,%d,NPTH", std::max(copper_layers, 2));
    const std::string name = base + (plated ? "-PTH.drl" : "-NPTH.drl");
    // The list holds pointers, so this reference and the address kept in finished stay valid when
    // the list grows.
    artwork::FileWriter& f = *drill_files.emplace_back(std::make_unique<artwork::FileWriter>(dir + "/" + name));
    write_drill_file(drills, plated, copper_layers, attributes, [&f](std::string_view bytes) { f.write(bytes); });
    if (!f.finish(&error)) return give_up(error);
    finished.push_back(&f);
    written.push_back({name, function, "Positive"});
  }
  if (drill_drawing.gerber) {
    drill_drawing.gerber->finish();
    if (!drill_drawing.file->finish(&error)) return give_up(error);
    finished.push_back(drill_drawing.file.get());
    written.push_back({drill_drawing.name, drill_drawing.function, "Positive"});
  }
  // Made last, because it lists the files written before it; it does not list itself.
  job = std::make_unique<artwork::FileWriter>(dir + "/" + base + ".gbrjob");
  artwork::FileWriter& job_writer = *job;
  job_writer.write(job_file(written, *board, profile, copper_layers, attributes));
  if (!job_writer.finish(&error)) return give_up(error);
  finished.push_back(&job_writer);
  for (artwork::FileWriter* f : finished)
    if (!f->commit(&error)) return give_up(error);
  // Printed only when every file is in place. Notes go to stderr, so stdout carries the mapping
  // alone.
  std::fputs(mapping_lines.c_str(), stdout);
  return 0;
}

}  // namespace gerber

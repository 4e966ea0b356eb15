#include "ktserv/run.h"

#include <memory>
#include <string>
#include <vector>

#include "dos/console.h"
#include "dos/format.h"
#include "dos/report_log.h"
#include "drvclient/canvas.h"
#include "drvclient/loader.h"
#include "drvclient/program_pc.h"
#include "drvclient/screen.h"
#include "ktserv/command_line.h"
#include "ktserv/messages.h"
#include "ktserv/run_state.h"
#include "ktserv/shell.h"
#include "ktserv/tools_editor.h"
#include "machine/frontend/headless.h"
#include "strokefont/strokefont.h"

namespace ktserv {
namespace {

// Everything a run keeps until the process ends, as a DOS program's memory does.
struct Program {
  Program() : screen(pc.kit), st(screen, log) {
    screen.log = &log;
  }

  // The batch run: each chosen operation once, in the fixed order. 1 when one ended without its result.
  int batch() {
    int status = 0;
    const auto run = [&](uint16_t bit, int (*op)(RunState&)) {
      if ((st.mode_flags & bit) && op(st) != 0) status = 1;
    };
    run(kStatistics, Statistics);
    run(kChangeTools, ChangeTools);
    run(kReverse, Reverse);
    run(kMove, Move);
    run(kScale, Scale);
    run(kRotate, Rotate);
    if (st.merge_count() != 0 && Add(st) != 0) status = 1;
    return status;
  }

  drvclient::ProgramPc pc;
  Screen screen;
  dos::ReportLog log;
  RunState st;
  strokefont::GlyphTable glyphs = strokefont::builtin_glyphs();
};

}  // namespace

int run_ktserv(int argc, char** argv) {
  static Program* const p = new Program();
  // Checked against every name of the command line before the log is emptied: one may be an input.
  if (!p->log.open(kLogName, std::vector<std::string>(argv + 1, argv + argc))) {
    dos::con_printf("Can't open [%s]%s\n", std::string(kLogName).c_str(), p->log.own_refusal().c_str());
    dos::con_flush();
    return 1;
  }
  std::string refused;
  strokefont::load_font(p->glyphs, dos::read_file, &refused);
  if (!refused.empty()) {  // a font file that is there but cannot be used is no reason to draw another
    p->log.write(refused);
    p->log.close();
    dos::con_write(refused);
    dos::con_flush();
    return 1;
  }
  std::vector<std::string> args(argv, argv + argc);  // names are used as they stand
  const CommandLine cl = parse_command_line(args, p->st);
  if (cl.exit_status) {
    dos::con_write(cl.output);
    dos::con_flush();
    p->log.close();
    return *cl.exit_status;
  }
  drvclient::ui_graph_mode(p->pc.kit, 16);
  drvclient::ui_title_box(p->pc.kit, kProgramTitle, "4.504", "PLT file services",
                          "statistics, tools, transforms and merge of PLT files", "1992");
  p->st.headless = dynamic_cast<const frontend::Headless*>(p->pc.front.get()) != nullptr;
  drvclient::KitCanvas canvas(p->pc.kit, [] { p->pc.front->progress(); });
  Shell shell(p->st, canvas, p->glyphs);
  int status = 0;
  if (p->st.batch())
    status = p->batch();
  else
    RunMenu(p->st);
  drvclient::ui_graph_mode(p->pc.kit, -1);
  if (status != 0) p->log.echo_to_console(kLogName);  // the screen that showed them is gone
  if (!p->log.close()) {
    dos::con_printf("Can't write [%s]\n", std::string(kLogName).c_str());
    status = 1;
  }
  dos::con_flush();
  return status;
}

}  // namespace ktserv

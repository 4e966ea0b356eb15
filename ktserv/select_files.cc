#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <utility>

#include "dos/codepage.h"
#include "dos/format.h"
#include "dos/keyboard.h"
#include "dos/output_file.h"
#include "dos/path.h"
#include "dos/samefile.h"
#include "drvclient/loader.h"
#include "ktserv/run_state.h"

namespace ktserv {

using dos::format;
using namespace dos::literals;

namespace {

constexpr int kNameColumnIn = 5, kNameFieldIn = 19;
constexpr int kNameColumnOut = 48, kNameFieldOut = 62;
// Room for a DOS name: 8 characters, the dot and 3 of extension.
constexpr int kNameLength = 12;

// Pads and cuts to exactly 12 characters, so a shorter name wipes out a longer one shown before
// it. Only the display is cut; the name itself keeps its full length.
std::string shown_name(const std::string& name) { return format("%-12.12s", name.c_str()); }

// A name of row 23 in colour 7. A name from the command line is shown so, without its label.
void show_name(RunState& st, int field_column, const std::string& name) {
  put_text(st.screen, kNormal, kFieldRow, field_column, shown_name(name));
}

// One name prompt of row 23: the label in colour 11 (it stays so), the name in colour 7 edited in place
// until it is a name, and shown again with its extension. False on Esc.
bool ask_name(RunState& st, int label_column, int field_column, int label, std::string& name) {
  Screen& s = st.screen;
  for (;;) {
    put_text(s, kHighlight, kFieldRow, label_column, message_label(label));
    show_name(st, field_column, name);
    put_text(s, -1, kFieldRow, field_column, "");
    edit_line(s, name, kNameLength, LineMode::text);
    if (s.last_key == dos::kKeyEsc) return false;
    if (is_a_name(name)) break;
    bell(s);
    name = kNamePlaceholder;
  }
  if (name.find('.') == std::string::npos) name += ".PLT";
  show_name(st, field_column, name);
  return true;
}

// A typed input name that opens; otherwise the bell and the reason on the status line, for the name to be
// asked again.
bool opens(RunState& st) {
  if (dos::open_file(st.input_name, "rb")) return true;
  const bool missing = errno == ENOENT || errno == ENOTDIR;
  bell(st.screen);
  const std::string text = format(missing ? "      Файл [%s] не найден. Введите другое имя или <Esc>."_cp866
                                          : "      Файл [%s] не открывается. Введите другое имя или <Esc>."_cp866,
                                  st.input_name.c_str());
  show_status(st.screen, format("%-80.80s", text.c_str()));
  return false;
}

std::string open_error(const RunState& st) {
  return format("Ошибка открытия файлов [%s] или [%s]"_cp866, st.input_name.c_str(), st.output_name.c_str());
}

// Esc at a name prompt; a batch run says in the log why its operation did nothing.
int abandoned(RunState& st) {
  if (st.batch()) st.log.write("*** Error: Имя файла не задано, операция не выполнена.\n"_cp866);
  return 1;
}

}  // namespace

bool is_a_name(const std::string& name) { return !name.empty() && name != kNamePlaceholder; }

void RefuseSameFile(RunState& st, const std::string& input, const std::string& output) {
  bell(st.screen);
  show_message(st.screen, kMsgSameNames);
  if (st.batch())
    st.log.printf("*** Error: Входной и выходной файлы должны быть разными: [%s] и [%s] - один и тот же файл.\n"_cp866,
                  input.c_str(), output.c_str());
}

void ReleasePlot(RunState& st) {
  if (!st.preview_on()) show_message(st.screen, kMsgReleasing);
  plot::FreePlot(st.model);
}

std::string LoadErrorText(const plot::LoadStatus& s, const std::string& name) {
  const unsigned long long at = s.offset;
  switch (s.code) {
    case plot::LoadCode::Ok: break;
    case plot::LoadCode::BadMagic:
      return format("[%s] is not PLT-file. w1[%x] w2[%x]\n", name.c_str(), s.word1, s.word2);
    case plot::LoadCode::BadVersion: return "Illegal vers. ZAVR not 1.31, 2.0, 3.0 or not 4.50\n";
    case plot::LoadCode::UnknownType: return format("Illegal Tip [0x%4.4x]\n", s.type);
    case plot::LoadCode::ShortHeader:
      return format("*** Error: Файл [%s] кончается внутри заголовка PLT-файла, после %zu байт из 20."_cp866,
                    name.c_str(), s.length);
    case plot::LoadCode::ShortLayerTable:
      return format("*** Error: Файл [%s] кончается в таблице слоев, смещение %llu."_cp866, name.c_str(), at);
    case plot::LoadCode::TruncatedRecord:
      return format("*** Error: Файл [%s] кончается внутри записи [0x%4.4x], смещение %llu."_cp866, name.c_str(),
                    s.type, at);
    case plot::LoadCode::AreaTooLong:
      return format("*** Error: Запись [0x%4.4x] файла [%s] не кончается, смещение %llu."_cp866, s.type,
                    name.c_str(), at);
    case plot::LoadCode::BadPen:
      return format("*** Error: Недопустимый номер пера [%d] в файле [%s], смещение %llu."_cp866, s.pen,
                    name.c_str(), at);
    case plot::LoadCode::BadLayerPen:
      return format("*** Error: Недопустимый номер пера [%d] в таблице слоев файла [%s], смещение %llu."_cp866,
                    s.pen, name.c_str(), at);
    case plot::LoadCode::IoError: return format("*** Error: Ошибка чтения. Stat_read[%d]"_cp866, -1);
  }
  return {};
}


void FatalError(RunState& st, std::string_view cp866) {
  st.log.write_line(cp866);
  st.log.flush();
  st.log.echo_to_console(kLogName);  // the last words, shown again when the screen is gone
  drvclient::fatal_stop(st.screen.kit.d, "", true, 1);
}

int SelectFiles(RunState& st) {
  Screen& s = st.screen;
  const bool statistics = st.operation == kOpStatistics;
  clear_screen(s);
  bool refused = false;  // a typed input name that does not open is said on the status line
  for (;;) {
    if (st.names_given() == 0) {
      if (!ask_name(st, kNameColumnIn, kNameFieldIn, kMsgInputName, st.input_name)) return abandoned(st);
      if (!opens(st)) {
        refused = true;
        continue;
      }
      if (std::exchange(refused, false)) show_message(s, kMsgBlank);
    } else {
      show_name(st, kNameFieldIn, st.input_name);
    }
    if (statistics) break;
    if (st.names_given() < 2) {
      if (!ask_name(st, kNameColumnOut, kNameFieldOut, kMsgOutputName, st.output_name)) {
        st.set_names_given(0);
        continue;
      }
    } else {
      show_name(st, kNameFieldOut, st.output_name);
    }
    // The same file under another spelling (case, ".\", a path, a link) would be replaced by the plot.
    if (st.output_name == st.input_name || dos::same_file(st.input_name, st.output_name)) {
      RefuseSameFile(st, st.input_name, st.output_name);
      st.set_names_given(0);
      continue;
    }
    break;
  }

  dos::File in = dos::open_file(st.input_name, "rb");
  if (!in) FatalError(st, open_error(st));
  show_message(s, kMsgLogHint, 0);
  plot::ByteSource src(in.get());
  const plot::LoadStatus loaded = plot::LoadPlot(src, st.model);
  in.close();
  if (!loaded.ok()) FatalError(st, LoadErrorText(loaded, st.input_name));
  if (statistics) return 0;

  // Only the name is checked now; the file is made when the operation writes it.
  if (!dos::resolve_create(st.output_name)) FatalError(st, open_error(st));
  return 0;
}

void WriteOutput(RunState& st, bool replace_extents) {
  dos::OutputFile out = dos::OutputFile::open(st.output_name);
  if (!out) FatalError(st, open_error(st) + out.own_refusal());
  PlotPreview* preview = st.preview_on() ? st.preview : nullptr;
  if (preview) preview->begin(st.model);
  bool ok = false;
  {
    plot::ByteSink sink(out.get());
    ok = plot::WritePlot(st.model, sink, replace_extents, preview);
  }
  // A plot cut off somewhere would read as a whole one: the old file stays unless this one is whole.
  ok = ok && out.commit();
  if (!ok) {
    out.abandon();
    if (preview) preview->end();
    FatalError(st, "*** Error: Ошибка записи."_cp866);
  }
  if (!st.batch()) ReleasePlot(st);
  if (preview) preview->end();
}

int AbandonOutput(RunState& st) {
  ReleasePlot(st);
  return 1;
}

int FinishOperation(RunState& st) {
  show_message(st.screen, kMsgPressKey);
  if (!st.batch()) read_key(st.screen);
  return 0;
}

}  // namespace ktserv

#include "ktserv/merge.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>

#include "dos/codepage.h"
#include "dos/format.h"
#include "dos/keyboard.h"
#include "dos/output_file.h"
#include "dos/path.h"
#include "dos/samefile.h"
#include "ktserv/run_state.h"
#include "plot/plot.h"

namespace ktserv {

using dos::format;
using namespace dos::literals;

namespace {

bool same_layer(const plot::PltLayer& a, const plot::PltLayer& b) {
  return a.pen == b.pen && a.layer == b.layer && a.name_string() == b.name_string();
}

MergeStatus failed(std::string log, bool bell = true) { return {MergeStatus::failed, std::move(log), bell}; }

MergeStatus refused(const plot::LoadStatus& s, const std::string& name) {
  std::string text = LoadErrorText(s, name);
  if (!text.ends_with('\n')) text += '\n';  // some load texts end their line themselves
  return failed(std::move(text));
}

// The records of one input after its header: the first one (which may need a PEN record in front of it)
// through the reader, then whole records straight from the read buffer, handed to `take_run` as runs of
// bytes as they stand; the reader takes one at a time what the buffer does not hold whole, a PEN record
// outside 1..16, the file's end and errors, and hands each record to `take`. The refusal of a record the
// merge cannot take (one cut short, an unknown type word, a PEN outside 1..16), if any.
template <class Take, class TakeRun>
std::optional<MergeStatus> read_records(plot::ByteSource& src, plot::Reader& reader, const std::string& name,
                                        Take&& take, TakeRun&& take_run) {
  plot::Record r;
  for (bool first = true;; first = false) {
    if (!first) {
      const std::span<const uint8_t> b = src.peek(16);
      std::size_t run = 0;
      for (std::size_t n; (n = plot::whole_record_size(b.subspan(run))) != 0; run += n)
        if (b[run] == (plot::kTypePen & 0xFF) && b[run + 1] == 0x80 && (b[run + 3] < 1 || b[run + 3] > plot::kPenCount))
          break;
      if (run != 0) {
        take_run(b.data(), run);
        src.skip(run);
        continue;
      }
    }
    const uint64_t at = src.offset();
    const plot::ReadStatus s = reader.next(r);
    if (s.code == plot::ReadCode::End) return std::nullopt;
    if (!s.ok()) return refused(plot::load_status(s), name);
    if (r.kind == plot::Kind::Pen && (r.byte3 < 1 || r.byte3 > plot::kPenCount)) {
      plot::LoadStatus bad{plot::LoadCode::BadPen, at, r.type};
      bad.pen = r.byte3;
      return refused(bad, name);
    }
    take(r);
  }
}

// The records of every input, one after another, each input after the first starting on pen 1 unless it
// starts with a PEN record. The refusal that stopped the copy, if any.
std::optional<MergeStatus> copy_records(const std::vector<std::string>& inputs, plot::ByteSink& sink) {
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string& name = inputs[i];
    dos::File in = dos::open_file(name, "rb");
    if (!in) return failed(format("Can't open Input file [%s]\n", name.c_str()));
    plot::ByteSource src(in.get());
    plot::Reader reader(src);
    plot::PltHeader h;
    std::vector<plot::PltLayer> own;
    if (!reader.read_header(h, own).ok())  // it changed since the first pass
      return failed(format("Can't open Input file [%s]\n", name.c_str()));
    bool first = true;
    const auto copy = [&](const plot::Record& r) {
      if (first && i > 0 && r.kind != plot::Kind::Pen) plot::write_record(sink, plot::make_pen(1));
      plot::write_record(sink, r);
      first = false;
    };
    const auto copy_run = [&](const uint8_t* bytes, std::size_t n) { sink.write(bytes, n); };
    if (std::optional<MergeStatus> e = read_records(src, reader, name, copy, copy_run)) return e;
  }
  return std::nullopt;
}

}  // namespace

MergeStatus merge_files(const std::vector<std::string>& inputs, const std::string& output) {
  // Headers and layer tables.
  plot::PltHeader merged{plot::kMagic, 4, 32000, 32000, -32000, -32000, 2, 1, 0, 0};
  std::vector<plot::PltLayer> layers;
  for (const std::string& name : inputs) {
    dos::File in = dos::open_file(name, "rb");
    if (!in) return failed(format("Can't open Input file [%s]\n", name.c_str()));
    plot::ByteSource src(in.get());
    plot::Reader reader(src);
    plot::PltHeader h;
    std::vector<plot::PltLayer> own;
    const plot::ReadStatus s = reader.read_header(h, own);
    // Too many layers is the message also when the table is cut short as well.
    if (!s.ok() && !(s.code == plot::ReadCode::ShortLayerTable && h.layer_count > kMaxMergedLayers)) {
      plot::LoadStatus l = plot::load_status(s);
      l.word1 = h.magic;
      l.word2 = h.version;
      return {MergeStatus::fatal, LoadErrorText(l, name), true};
    }
    if (h.layer_count > kMaxMergedLayers)
      return failed(format("Превышен размер одновременно открытых слоев в файле [%s].\n"_cp866, name.c_str()));
    for (std::size_t i = 0; i < own.size(); ++i) {
      if (own[i].pen < 1 || own[i].pen > plot::kPenCount) {
        plot::LoadStatus l{plot::LoadCode::BadLayerPen, plot::kHeaderSize + plot::kLayerSize * i};
        l.pen = own[i].pen;
        return refused(l, name);
      }
    }
    // Every record the copy would refuse is refused now, before the output is made.
    const auto ignore_run = [](const uint8_t*, std::size_t) {};
    if (std::optional<MergeStatus> e = read_records(src, reader, name, [](const plot::Record&) {}, ignore_run))
      return *e;
    merged.xmin = std::min(merged.xmin, h.xmin);
    merged.ymin = std::min(merged.ymin, h.ymin);
    merged.xmax = std::max(merged.xmax, h.xmax);
    merged.ymax = std::max(merged.ymax, h.ymax);
    for (const plot::PltLayer& l : own) {
      if (std::none_of(layers.begin(), layers.end(), [&](const plot::PltLayer& m) { return same_layer(m, l); }))
        layers.push_back(l);
    }
    if (layers.size() > kMaxMergedLayers)
      return failed(format("*** Error: Сращиваемые файлы имеют больше %zu разных слоев. Файл [%s] не создан.\n"_cp866,
                           kMaxMergedLayers, output.c_str()));
  }
  merged.layer_count = static_cast<uint16_t>(layers.size());

  // The output, which replaces the old file only when it is written through.
  dos::OutputFile out = dos::OutputFile::open(output);
  if (!out)
    return failed(format("Ошибка открытия файла [%s]%s.\n"_cp866, output.c_str(), out.own_refusal().c_str()), false);
  const auto give_up = [&](MergeStatus s) {
    out.abandon();
    return s;
  };
  std::optional<MergeStatus> refusal;
  bool ok = true;
  {  // the sink is done with the file before the file is closed, refusal or not
    plot::ByteSink sink(out.get());
    plot::write_header(sink, merged, layers);
    refusal = copy_records(inputs, sink);
    ok = sink.flush();
  }
  if (refusal) return give_up(*refusal);
  ok = ok && out.commit();
  if (!ok)
    return give_up(failed(format("*** Error: Ошибка записи. Файл [%s] не записан.\n"_cp866, output.c_str())));
  return {};
}

namespace {

constexpr int kFirstNameRow = 20;
constexpr int kNameLength = 12;

std::string with_extension(std::string name) {
  if (name.find('.') == std::string::npos) name += ".PLT";
  return name;
}

// The input that the output name names (by name or by file identity), or nullptr.
const std::string* input_named_as_output(const RunState& st, int count) {
  for (int i = 0; i < count; ++i) {
    const std::string& in = st.merge_inputs[static_cast<std::size_t>(i)];
    if (in == st.output_name || dos::same_file(in, st.output_name)) return &in;
  }
  return nullptr;
}

// Edits a name at (row, column) after its label; false on Esc. `typed` tells whether anything was typed.
bool edit_name(RunState& st, int row, int label_column, int field_column, int label, std::string& name, bool& typed) {
  Screen& s = st.screen;
  // The label is 14 characters long, so one at column 5 ends right before the field at 19, and one
  // at 48 before 62.
  put_text(s, kHighlight, row, label_column, message_label(label));
  put_text(s, kNormal, row, field_column, format("%-12.12s", name.c_str()));
  put_text(s, -1, row, field_column, "");
  typed = edit_line(s, name, kNameLength, LineMode::text) > 0;
  put_text(s, kNormal, row, label_column, message_label(label));
  return s.last_key != dos::kKeyEsc;
}

// The output name on row 23, asked until it is a name and none of the inputs. False on Esc.
bool ask_output(RunState& st, int count) {
  for (;;) {
    bool typed = false;
    if (!edit_name(st, kFieldRow, 48, 62, kMsgOutputName, st.output_name, typed)) return false;
    if (!is_a_name(st.output_name)) {
      bell(st.screen);
      st.output_name = kNamePlaceholder;
      continue;
    }
    st.output_name = with_extension(st.output_name);
    put_text(st.screen, kNormal, kFieldRow, 62, format("%-12.12s", st.output_name.c_str()));
    const std::string* input = input_named_as_output(st, count);
    if (!input) return true;
    RefuseSameFile(st, *input, st.output_name);
  }
}

// The names: from the command line, else asked. The number of inputs, 0 when the operation ends.
int name_dialog(RunState& st) {
  if (st.merge_count() > 0) {
    const int count = st.merge_count();
    if (!st.merge_output.empty()) st.output_name = st.merge_output;
    const std::string* input = input_named_as_output(st, count);
    if (!input) return count;
    // An output that is one of the inputs would truncate it: ask for another one.
    RefuseSameFile(st, *input, st.output_name);
    return ask_output(st, count) ? count : 0;
  }
  for (;;) {
    int count = 0;
    for (; count < kMaxMergeInputs; ++count) {
      std::string& slot = st.merge_inputs[static_cast<std::size_t>(count)];
      bool typed = false;
      const bool kept = edit_name(st, kFirstNameRow + count, 5, 19, kMsgInputName, slot, typed);
      if (!kept || (!typed && slot.empty())) break;
      slot = with_extension(slot);
      put_text(st.screen, kNormal, kFirstNameRow + count, 19, format("%-12.12s", slot.c_str()));
    }
    if (count == 0) return 0;
    if (ask_output(st, count)) return count;
    for (std::string& n : st.merge_inputs) n.clear();  // Esc at the output: the dialog starts again
    clear_screen(st.screen);
  }
}

}  // namespace

int Add(RunState& st) {
  st.operation = kOpAdd;
  clear_screen(st.screen);
  const int count = name_dialog(st);
  if (count == 0) return 1;
  const std::vector<std::string> inputs(st.merge_inputs.begin(), st.merge_inputs.begin() + count);
  const MergeStatus s = merge_files(inputs, st.output_name);
  if (s.code == MergeStatus::fatal) FatalError(st, s.log);
  // Cleared before a failure is handled, so the next Add asks for names instead of repeating the
  // command line's.
  st.set_merge_count(0);
  st.merge_output.clear();
  if (s.code == MergeStatus::failed) {
    if (s.bell) bell(st.screen);
    st.log.write(s.log);
    return 1;
  }
  return FinishOperation(st);
}

}  // namespace ktserv

// The transform operations: files and plot (SelectFiles), the statistics table, the operation's prompt,
// its dialog on row 23, the transform of the model and the output.
//
// A dialog takes a value given on the command line without a key when it passes the checks; a refused one
// rings the bell, shows its message and leaves the value to be typed. Esc re-asks once; a second Esc
// abandons the operation, which then leaves the output untouched; a batch run logs why the value from the
// command line was refused (the corner of the extents that would leave the field, and where). A typed
// value is refused with the same words on the status line.
#include <cstdlib>
#include <functional>
#include <optional>

#include "dos/codepage.h"
#include "dos/format.h"
#include "dos/keyboard.h"
#include "ktserv/run_state.h"
#include "ktserv/transforms.h"

namespace ktserv {

using dos::format;
using namespace dos::literals;

namespace {

// One field of a dialog on row 23.
struct Field {
  int column;              // of the label
  std::string_view label;  // the value is edited right after it
  int length;              // characters of the value
  LineMode mode;
};

// A coordinate where a transform would put it: whole DBU as integers, a scaled one with its fraction.
std::string landing(double v) { return format("%.10g", v); }

// Why a value is refused: the status line's text and, for the log of a batch run, the reason (cp866).
struct Refusal {
  std::string status;
  std::string reason;
};

// A value that takes a corner of the extents out of the field: the status line's message, and the corner
// with where it would land for the log.
Refusal out_of_field(int message, const std::string& value, const std::optional<OutOfField>& corner) {
  Refusal r{message_text(message), value};
  if (corner)
    r.reason += format(": точка габарита (%d, %d) попадает в (%s, %s), за поле -30000 .. +30000."_cp866, corner->x,
                       corner->y, landing(corner->to_x).c_str(), landing(corner->to_y).c_str());
  return r;
}

// A value outside what the dialog takes: the same words on the status line and in the log.
Refusal not_taken(const std::string& value, std::string_view why) {
  const std::string text = value + ": " + std::string(why);
  return {format("%-80.80s", ("      " + text).c_str()), "*** Error: " + text};
}

struct Dialog {
  RunState& st;
  std::string* reason;  // set to the reason a value from the command line is refused
  int escapes = 0;

  // Edits `buffer` in the field; false on Esc.
  bool read(const Field& f, std::string& buffer) {
    Screen& s = st.screen;
    const int at = f.column + static_cast<int>(f.label.size());
    put_text(s, kHighlight, kFieldRow, f.column, f.label);
    put_text(s, kNormal, kFieldRow, at, format("%-*.*s", f.length, f.length, buffer.c_str()));
    put_text(s, -1, kFieldRow, at, "");
    edit_line(s, buffer, f.length, f.mode);
    if (s.last_key != dos::kKeyEsc) return true;
    ++escapes;
    return false;
  }
  bool abandoned() const { return escapes >= 2; }
  // The label again in colour 7 with the accepted value.
  void show(const Field& f, const std::string& text) {
    put_text(st.screen, kNormal, kFieldRow, f.column, format("%14.14s", text.c_str()));
  }
  void refuse(const Refusal& r) {
    bell(st.screen);
    show_status(st.screen, r.status);
  }
  // A value from the command line refused: it is asked for on the screen, and the reason is kept.
  void refuse_given(const Refusal& r) {
    refuse(r);
    *reason = r.reason;
  }
  void blank_row() { put_text(st.screen, kNormal, kFieldRow, 0, std::string(80, ' ')); }
};

constexpr Field kShiftX{19, "Shift_X:", 7, LineMode::number};
constexpr Field kShiftY{36, "Shift_Y:", 7, LineMode::number};
constexpr Field kScaleField{27, "Scale:", 10, LineMode::number};
constexpr Field kAngleField{27, "  Ang:", 10, LineMode::number};
constexpr Field kAxisField{27, "Axe  :", 1, LineMode::text};

std::string shift_x_text(int v) { return format("Shift_X:%5d", v); }
std::string shift_y_text(int v) { return format("Shift_Y:%5d", v); }
std::string scale_text(double v) { return format("Scale:%5.4f", v); }
std::string angle_text(int v) { return format("  Ang:%3.3d", v); }

// The shift that takes the extents out, message 14 (X) or 15 (Y).
Refusal shift_refused(const RunState& st, int dx, int dy, bool x_out) {
  return out_of_field(x_out ? kMsgMoveRangeX : kMsgMoveRangeY, format("*** Error: Сдвиг [%d, %d]"_cp866, dx, dy),
                      move_corner_out(st.model, dx, dy));
}

// 0: the shift is set; 1: abandoned.
int move_dialog(RunState& st, bool given, std::string& reason) {
  Dialog d{st, &reason};
  const plot::PlotModel& m = st.model;
  // A given X shift that fits is kept when only the given Y shift is refused: the Y shift is asked for.
  bool on_y = false;
  if (given) {
    const bool x_ok = move_fits_x(m, st.shift_x), y_ok = move_fits_y(m, st.shift_y);
    if (x_ok && y_ok) {
      d.show(kShiftX, shift_x_text(st.shift_x));
      d.show(kShiftY, shift_y_text(st.shift_y));
      return 0;
    }
    d.refuse_given(shift_refused(st, st.shift_x, st.shift_y, !x_ok));
    on_y = x_ok;
  }
  d.blank_row();
  if (on_y) d.show(kShiftX, shift_x_text(st.shift_x));
  std::string x = format("%d", st.shift_x), y = format("%d", st.shift_y);
  for (;;) {
    std::string& buffer = on_y ? y : x;
    if (!d.read(on_y ? kShiftY : kShiftX, buffer)) {
      if (d.abandoned()) return 1;
      if (on_y) show_message(st.screen, kMsgMovePrompt);  // what was said of the Y shift is stale
      on_y = false;  // Esc asks for the X shift again, also from the Y field
      continue;
    }
    const int v = std::atoi(buffer.c_str());
    if (!(on_y ? move_fits_y(m, v) : move_fits_x(m, v))) {
      d.refuse(on_y ? shift_refused(st, st.shift_x, v, false) : shift_refused(st, v, 0, true));
      continue;
    }
    if (on_y) {
      st.shift_y = v;
      d.show(kShiftY, shift_y_text(v));
      return 0;
    }
    st.shift_x = v;
    d.show(kShiftX, shift_x_text(v));
    show_message(st.screen, kMsgMovePrompt);  // a refusal of an X shift no longer stands
    on_y = true;
  }
}

// A dialog of one field. `parse` takes a typed value into the settings (a refusal when it is no value);
// `check` refuses the current value, or accepts it. A value given on the command line is checked as it
// stands, so that a factor keeps every digit it was given.
int one_field_dialog(RunState& st, bool given, std::string& reason, const Field& f, std::string buffer,
                     const std::function<std::optional<Refusal>(const std::string&)>& parse,
                     const std::function<std::optional<Refusal>()>& check,
                     const std::function<std::string()>& shown) {
  Dialog d{st, &reason};
  if (given) {
    const std::optional<Refusal> refused = check();
    if (!refused) {
      d.show(f, shown());
      return 0;
    }
    d.refuse_given(*refused);
  }
  d.blank_row();
  for (;;) {
    if (!d.read(f, buffer)) {
      if (d.abandoned()) return 1;
      continue;
    }
    std::optional<Refusal> refused = parse(buffer);
    if (!refused) refused = check();
    if (!refused) {
      d.show(f, shown());
      return 0;
    }
    d.refuse(*refused);
  }
}

int scale_dialog(RunState& st, bool given, std::string& reason) {
  return one_field_dialog(
      st, given, reason, kScaleField, format("%g", st.scale),
      [&](const std::string& v) {
        st.scale = std::strtod(v.c_str(), nullptr);
        return std::optional<Refusal>();
      },
      [&]() -> std::optional<Refusal> {
        const std::string value = format("Масштаб [%.10g]"_cp866, st.scale);
        if (!(st.scale > 0)) return not_taken(value, "коэффициент должен быть больше 0."_cp866);
        if (scale_fits(st.model, st.scale)) return std::nullopt;
        return out_of_field(kMsgRange, "*** Error: " + value, scale_corner_out(st.model, st.scale));
      },
      [&] { return scale_text(st.scale); });
}

int rotate_dialog(RunState& st, bool given, std::string& reason) {
  return one_field_dialog(
      st, given, reason, kAngleField, format("%d", st.angle),
      [&](const std::string& v) {
        st.angle = std::atoi(v.c_str());
        return std::optional<Refusal>();
      },
      [&]() -> std::optional<Refusal> {
        const std::string value = format("Угол поворота [%d]"_cp866, st.angle);
        if (st.angle != 90 && st.angle != 180 && st.angle != 270)
          return not_taken(value, "поворот только на 90, 180 или 270 градусов."_cp866);
        if (rotate_fits(st.model, st.angle / 90)) return std::nullopt;
        return out_of_field(kMsgRange, "*** Error: " + value, rotate_corner_out(st.model, st.angle / 90));
      },
      [&] { return angle_text(st.angle); });
}

int reverse_dialog(RunState& st, bool given, std::string& reason) {
  return one_field_dialog(
      st, given, reason, kAxisField, std::string(1, st.axis),
      [&](const std::string& v) -> std::optional<Refusal> {
        if (v.empty() || (v[0] != 'X' && v[0] != 'x' && v[0] != 'Y' && v[0] != 'y'))
          return not_taken(format("Ось [%s]"_cp866, v.c_str()), "введите X или Y."_cp866);
        st.axis = v[0] == 'X' || v[0] == 'x' ? 'X' : 'Y';
        return std::nullopt;
      },
      [] { return std::optional<Refusal>(); }, [&] { return format("Axe  :%c", st.axis); });
}

struct Transform {
  Operation operation;
  ModeBit bit;
  int prompt;
  int (*dialog)(RunState&, bool given, std::string& reason);
  std::function<std::optional<OutOfField>(RunState&)> apply;
  int range_message_x, range_message_y;  // when a point leaves the field in X / only in Y
  bool replace_extents;
};

int run_transform(RunState& st, const Transform& t) {
  st.operation = t.operation;
  if (SelectFiles(st) != 0) return 1;
  ShowStatisticsTable(st);
  show_message(st.screen, t.prompt);
  const bool given = st.batch() && (st.mode_flags & t.bit) != 0;
  std::string reason;  // why the value from the command line was refused
  if (t.dialog(st, given, reason) != 0) {
    if (st.batch()) {
      if (!reason.empty()) st.log.printf("%s\n", reason.c_str());
      st.log.printf("*** Error: Значение не принято, файл [%s] не записан.\n"_cp866, st.output_name.c_str());
    }
    return AbandonOutput(st);
  }
  if (const std::optional<OutOfField> out = t.apply(st)) {
    bell(st.screen);
    show_message(st.screen, out->x_out ? t.range_message_x : t.range_message_y);
    st.log.printf("*** Error: Точка (%d, %d) попадает в (%s, %s), за поле -30000 .. +30000, файл [%s] не записан.\n"_cp866,
                  out->x, out->y, landing(out->to_x).c_str(), landing(out->to_y).c_str(), st.output_name.c_str());
    if (!st.batch()) read_key(st.screen);
    return AbandonOutput(st);
  }
  WriteOutput(st, t.replace_extents);
  return FinishOperation(st);
}

}  // namespace

int Move(RunState& st) {
  return run_transform(st, {kOpMove, kMove, kMsgMovePrompt, move_dialog,
                            [](RunState& s) { return move_plot(s.model, s.shift_x, s.shift_y); }, kMsgMoveRangeX,
                            kMsgMoveRangeY, true});
}

int Scale(RunState& st) {
  return run_transform(st, {kOpScale, kScale, kMsgScalePrompt, scale_dialog,
                            [](RunState& s) { return scale_plot(s.model, s.scale); }, kMsgRange, kMsgRange, true});
}

int Rotate(RunState& st) {
  return run_transform(st, {kOpRotate, kRotate, kMsgRotatePrompt, rotate_dialog,
                            [](RunState& s) { return rotate_plot(s.model, s.angle / 90); }, kMsgRange, kMsgRange,
                            true});
}

int Reverse(RunState& st) {
  return run_transform(st, {kOpReverse, kReverse, kMsgReversePrompt, reverse_dialog,
                            [](RunState& s) { return reverse_plot(s.model, s.axis); }, kMsgRange, kMsgRange,
                            false});
}

}  // namespace ktserv

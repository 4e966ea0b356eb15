#include "drvclient/field_editor.h"

#include <gtest/gtest.h>

#include "drvclient/screen_testing.h"

namespace drvclient::testing {
namespace {

using dos::kKeyBackspace, dos::kKeyDel, dos::kKeyEnd, dos::kKeyEnter, dos::kKeyLeft, dos::kKeyPgUp,
    dos::kKeyRight, dos::kKeySpace;

using FieldEditorTest = ScreenTest<>;

// The rules that set one program's editor apart from another's; the common rules are tested with
// KTPHOTO's fields.
TEST_F(FieldEditorTest, RulesThatTellTheEditorsApart) {
  FieldRules serv;  // End ends a field
  serv.end_key_ends = true;
  FieldRules names;  // a name editor that starts empty, where Space ends and Left erases
  names.space_ends = true;
  names.left_erases = true;
  names.start_empty = true;
  FieldRules digits;
  digits.accept = FieldRules::Accept::digits;
  const struct {
    const char* name;
    FieldRules rules;
    std::string before;
    std::vector<int> keys;
    std::string after;
    int count, last_key, bells;
  } cases[] = {
      {"End ends and keeps the typed text", serv, "OLD", {'n', kKeyEnd}, "N", 1, kKeyEnd, 0},
      {"End is refused where it ends nothing", FieldRules{}, "OLD", {kKeyEnd, kKeyEnter}, "OLD", 0, kKeyEnter, 1},
      {"a name edit starts empty", names, "OLD", {kKeyEnter}, "", 0, kKeyEnter, 0},
      {"Space ends a name", names, "", {'a', kKeySpace}, "A", 1, kKeySpace, 0},
      {"Left takes a character back", names, "", {'a', 'b', kKeyLeft, kKeyRight}, "A", 1, kKeyRight, 0},
      {"Left at the start rings", names, "", {kKeyLeft, 'x', kKeyDel}, "X", 1, kKeyDel, 1},
      {"PgUp ends no name", names, "", {kKeyPgUp, 'x', kKeyEnter}, "X", 1, kKeyEnter, 1},
      {"digits refuse the point", digits, "", {'1', '.', '2', kKeyEnter}, "12", 2, kKeyEnter, 1},
      {"Backspace to the start empties the buffer", serv, "OLD", {'x', kKeyBackspace, kKeyEnter}, "", 0,
       kKeyEnter, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedKeys script(m);
    for (int k : c.keys) script.type({k});
    console.clear();
    std::string buffer = c.before;
    FieldEdit e;
    run_with(script, [&] { e = edit_field(kit, buffer, 12, c.rules); });
    EXPECT_EQ(buffer, c.after);
    EXPECT_EQ(e.count, c.count);
    EXPECT_EQ(e.last_key, c.last_key);
    EXPECT_EQ(bells(), c.bells);
  }
}

TEST_F(FieldEditorTest, BackspacingToTheStartClearsTheFieldOnTheScreen) {
  ui_goto(kit, 5, 10);
  ui_puts(kit, "ONE.PLT");
  ui_goto(kit, 5, 10);
  ScriptedKeys script(m);
  script.type({'a', 'b', dos::kKeyBackspace, dos::kKeyBackspace, dos::kKeyEnter});
  std::string buffer = "ONE.PLT";
  run_with(script, [&] { edit_field(kit, buffer, 12, FieldRules{}); });
  // Typed over the value, one character taken back: the rest of the old value still shows after it.
  EXPECT_EQ(script.waits.at(3).line(5), row({{10, "A E.PLT"}}));
  // The last one taken back: the field is empty, and so is its place on the screen.
  EXPECT_EQ(script.waits.at(4).line(5), kBlankLine);
  EXPECT_EQ(script.waits.at(4).cursor_column, 10);
  EXPECT_EQ(buffer, "");
}

}  // namespace
}  // namespace drvclient::testing

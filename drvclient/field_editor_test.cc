#include "drvclient/field_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
  FieldRules f10;  // a caller that gives F10 a meaning
  f10.extra_end_key = dos::kKeyF10;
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
      {"the caller's extra key ends", f10, "OLD", {'n', dos::kKeyF10}, "N", 1, dos::kKeyF10, 0},
      {"elsewhere that key is refused", FieldRules{}, "OLD", {dos::kKeyF10, kKeyEnter}, "OLD", 0, kKeyEnter, 1},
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

// Typing over a shown value: the first typed character blanks the field, so nothing of the old value
// is left in sight, while what stands after the field stays.
TEST_F(FieldEditorTest, TypingOverAValueLeavesNothingOfItInSight) {
  FieldRules wide;
  wide.width = 4;
  const struct {
    const char* name;
    std::string shown;
    int max_length;
    FieldRules rules;
    std::vector<int> keys;
    std::vector<std::string> screens;  // line 5 from column 10 at each key wait after the first
  } cases[] = {
      {"a short name over the placeholder", "PLT_Filename", 12, FieldRules{}, {'b', 'o', kKeyEnter},
       {"B", "BO"}},
      {"a smaller number over a longer one", "14000", 7, FieldRules{}, {'1', '0', '0', kKeyEnter},
       {"1", "10", "100"}},
      {"a cell wider than its input", "1234", 3, wide, {'0', kKeyEnter}, {"0"}},
      {"backspacing to the start", "ONE.PLT", 12, FieldRules{}, {'a', 'b', kKeyBackspace, kKeyBackspace, kKeyEnter},
       {"A", "AB", "A", ""}},
      {"a refused key changes nothing", "14000", 7, FieldRules{}, {' ', kKeyEnter}, {"14000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ts_init(drivers);
    const int after = 10 + std::max(c.max_length, c.rules.width);  // the first column after the field
    ui_goto(kit, 5, after);
    ui_puts(kit, "|NEXT");
    ui_goto(kit, 5, 10);
    ui_puts(kit, c.shown);
    ui_goto(kit, 5, 10);
    ScriptedKeys script(m);
    for (int k : c.keys) script.type({k});
    std::string buffer = c.shown;
    run_with(script, [&] { edit_field(kit, buffer, c.max_length, c.rules); });
    ASSERT_EQ(script.waits.size(), c.keys.size());
    for (size_t k = 0; k < c.screens.size(); ++k) {
      SCOPED_TRACE(k + 1);
      EXPECT_EQ(script.waits[k + 1].line(5), row({{10, c.screens[k]}, {after, "|NEXT"}}));
    }
    EXPECT_EQ(now().cursor_column, 10);
  }
}

}  // namespace
}  // namespace drvclient::testing

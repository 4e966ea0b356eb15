/*
 * Drives the KTPHOTO screen helpers against the fixture's screen and compares what ends up there:
 * text, colour runs, cursor and bells. Drawing tests take a snapshot afterwards. Tests that need
 * keys queue them first, run the helper, and then read the snapshots kept for the key waits. The
 * field editor's rules are a table of cases, each run with its own key script.
 */
#include "ktphoto/screen.h"

#include <gtest/gtest.h>

#include "ktphoto/screen_testing.h"

namespace ktphoto::test {
namespace {

using dos::kKeyBackspace, dos::kKeyDel, dos::kKeyDown, dos::kKeyEnter, dos::kKeyEsc, dos::kKeyF1, dos::kKeyLeft,
    dos::kKeyPgDn, dos::kKeyPgUp, dos::kKeyRight, dos::kKeySpace, dos::kKeyUp;

using HelperTest = ScreenTest;

TEST_F(HelperTest, HeaderAndPositionedText) {
  draw_header(screen);
  put_text(screen, 11, 10, 3, "ab");
  put_text(screen, -1, -1, -1, "c");   // same colour, at the cursor
  put_text(screen, 4, -1, -1, "d");    // new colour, at the cursor
  const Shot s = now();
  EXPECT_EQ(s.line(2), row({{34, "KT-PHOTO"}}));
  EXPECT_EQ(s.attr(2), runs({{0x07, 33}, {0x0E, 8}, {0x07, 39}}));
  EXPECT_EQ(s.line(4), row({{26, "Photoplotter tape converter"}}));
  EXPECT_EQ(s.attr(4), runs({{0x07, 25}, {0x02, 27}, {0x07, 28}}));
  EXPECT_EQ(s.line(10), row({{3, "abcd"}}));
  EXPECT_EQ(s.attr(10), runs({{0x07, 2}, {0x0B, 3}, {0x04, 1}, {0x07, 74}}));
}

TEST_F(HelperTest, StatusMessagesAreSeventyEightColumnsOnLine24) {
  const struct {
    int n;
    int lead;
    const char* text;
  } cases[] = {
      {1, 13, "Press: [Space] for next mode; [Enter] to accept."},
      {2, 8, "Press: [Space] for next case; [Enter] to accept; [Esc] - exit"},
      {3, 0, "Press:[Left,Down,Right,Up,Page_Up,Page_D]-move; [Space]-next shape; [Esc]-exit"},
      {4, 20, "Для продолжения нажмите любую клавишу."},
      {5, 8, "Press: [Up & Down] for next case; [Enter] to accept; [Esc] - exit"},
      {6, 29, "Writing Config."},
      {7, 29, "Writing Slide."},
      {8, 29, "Reading Config."},
      {9, 29, "Reading Slide."},
      {10, 29, "Sort of Slide."},
  };
  // The x filling shows what a message overwrites: columns 79 and 80 must keep theirs. It is not
  // renewed between messages, so message 4 also has to wipe message 3, which fills all 78 columns.
  put_text(screen, 7, 24, 1, std::string(80, 'x'));
  for (const auto& c : cases) {
    show_status_line(screen, c.n);
    const Shot s = now();
    EXPECT_EQ(s.line(24), row({{1, std::string(80, 'x')}, {1, std::string(78, ' ')}, {1 + c.lead, c.text}}))
        << "message " << c.n;
    EXPECT_EQ(s.attr(24), runs({{0x02, 78}, {0x07, 2}})) << "message " << c.n;
    EXPECT_EQ(s.line(25), kBlankLine);
  }
}

TEST_F(HelperTest, PauseMessageNamesTheLogOnlyOnceItHoldsSomething) {
  std::string hint;
  // Captures hint by reference, so the assignment below reaches the next status message without
  // installing the function again.
  screen.log_hint = [&] { return hint; };
  show_status_line(screen, 4);
  EXPECT_EQ(now().line(25), kBlankLine);

  hint = "DX";
  show_status_line(screen, 4);
  put_text(screen, -1, -1, -1, "!");  // the colour is the status line's again
  const Shot s = now();
  EXPECT_EQ(s.line(25), row({{1, "Look at DX.LOG!"}}));
  EXPECT_EQ(s.attr(25), runs({{0x04, 14}, {0x02, 1}, {0x07, 65}}));

  show_status_line(screen, 1);  // other messages never show it
  EXPECT_EQ(bells(), 0);
}

TEST_F(HelperTest, EndPauseWaitsForOneKeyUnlessThereIsNoMenu) {
  end_pause(screen, true);
  EXPECT_TRUE(keys.waits.empty());
  EXPECT_EQ(now().line(24), kBlankLine);

  keys.type({'q'});
  run([&] { end_pause(screen, false); });
  // The recorded wait holds the screen as it stood before the key arrived; the text starts at
  // column 21, after 20 leading blanks.
  ASSERT_EQ(keys.waits.size(), 1u);
  EXPECT_EQ(keys.waits[0].line(24), row({{21, "Для продолжения нажмите любую клавишу."}}));
}

// One edit and what must hold after it. count is edit_field's return value, the characters held
// from typing, so it is 0 for an untouched " 56" although the buffer is three long.
struct EditCase {
  const char* name;
  std::string before;
  EditMode mode;
  int max_length;
  std::vector<int> keys;
  std::string after;
  int count;
  int last_key;
  int bells;
};

// The cast through unsigned char keeps a byte such as 0xA0 at 160 where plain char is signed and
// would give a negative key.
std::vector<int> chars(std::string_view text, std::initializer_list<int> then) {
  std::vector<int> k;
  for (char c : text) k.push_back(static_cast<unsigned char>(c));
  k.insert(k.end(), then);
  return k;
}

// "4" then Backspace leaves an empty buffer, not " 56", since the first typed character has
// already replaced the old value. Backspace with nothing typed rings and keeps it.
TEST_F(HelperTest, FieldEditorModes) {
  const EditCase cases[] = {
      {"typing replaces the shown value", " 56", EditMode::number, 3, chars("7", {kKeyEnter}), "7", 1, kKeyEnter, 0},
      {"Enter alone keeps it", " 56", EditMode::number, 3, {kKeyEnter}, " 56", 0, kKeyEnter, 0},
      {"a point is a number character", " 56", EditMode::number, 3, chars("5.6", {kKeyEnter}), "5.6", 3, kKeyEnter, 0},
      {"numbers refuse letters and Space", "1", EditMode::number, 3, chars("a 2", {kKeyUp}), "2", 1, kKeyUp, 2},
      {"Del first empties the buffer", " 56", EditMode::number, 3, {kKeyDel}, "", 0, kKeyDel, 0},
      {"Del cuts at the typing position", "abcdef", EditMode::any_text, 12, chars("x", {kKeyDel}), "X", 1, kKeyDel, 0},
      {"text is upper-cased Latin, other bytes as typed", "", EditMode::any_text, 12,
       chars("dx\xA0.1", {kKeyEsc}), "DX\xA0.1", 5, kKeyEsc, 0},
      {"Space does not end a text field", "NO", EditMode::any_text, 12, chars(" a", {kKeyDown}), "A", 1, kKeyDown, 1},
      {"a full field refuses more", "", EditMode::any_text, 2, chars("abc", {kKeyEnter}), "AB", 2, kKeyEnter, 1},
      {"Backspace takes the last character back", "", EditMode::any_text, 12,
       chars("ab", {kKeyBackspace, 'c', kKeyEnter}), "AC", 2, kKeyEnter, 0},
      {"Backspace at the start rings", " 56", EditMode::number, 3, {kKeyBackspace, kKeyEnter}, " 56", 0, kKeyEnter, 1},
      {"typing taken back leaves the buffer empty", " 56", EditMode::number, 3,
       {'4', kKeyBackspace, kKeyEnter}, "", 0, kKeyEnter, 0},
      {"Space ends a keys-only field unchanged", "round ", EditMode::keys_only, 1, {kKeySpace}, "round ", 0, kKeySpace, 0},
      {"keys-only fields take no character", "pad  ", EditMode::keys_only, 1, chars("1x", {kKeyRight}), "pad  ", 0,
       kKeyRight, 2},
      {"extended keys that end nothing ring", "", EditMode::any_text, 12, {kKeyF1, kKeyLeft}, "", 0, kKeyLeft, 1},
      {"PgUp ends", "7", EditMode::number, 3, {kKeyPgUp}, "7", 0, kKeyPgUp, 0},
      {"PgDn ends", "7", EditMode::number, 3, {kKeyPgDn}, "7", 0, kKeyPgDn, 0},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedKeys script(m);
    for (int k : c.keys) script.type({k});
    console.clear();
    std::string buffer = c.before;
    // No case expects -1, so an edit that never assigns its result cannot pass.
    int count = -1;
    run_with(script, [&] { count = edit_field(screen, buffer, c.max_length, c.mode); });
    EXPECT_EQ(buffer, c.after);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(screen.last_key, c.last_key);
    EXPECT_EQ(bells(), c.bells);
  }
}

TEST_F(HelperTest, FieldEditorEchoesAndReturnsTheCursorToTheStart) {
  put_text(screen, 7, 10, 20, " 56");
  // edit_field takes neither position nor colour, so both are set here: column 20 is where " 56"
  // starts, and 11 differs from the field's 7 so that rewritten cells stand out.
  drvclient::ui_set_text_color(kit, 11);
  drvclient::ui_goto(kit, 10, 20);
  keys.type({'1', '2', kKeyBackspace});
  keys.type({kKeyEnter});
  std::string buffer = " 56";
  run([&] { edit_field(screen, buffer, 3, EditMode::number); });
  EXPECT_EQ(buffer, "1");
  // There is one wait per key, taken before that key acts: waits[2] shows the effect of 1 and 2,
  // waits[3] that of Backspace.
  ASSERT_EQ(keys.waits.size(), 4u);
  // The first typed character blanks the field: nothing of " 56" stays in sight.
  EXPECT_EQ(keys.waits[2].line(10), row({{20, "12"}}));
  EXPECT_EQ(keys.waits[2].cursor_column, 22);
  EXPECT_EQ(keys.waits[3].cursor_column, 21);  // after Backspace: on the blanked cell
  const Shot s = now();
  EXPECT_EQ(s.line(10), row({{20, "1"}}));
  // All three cells of the field carry the edit colour although only "1" is left.
  EXPECT_EQ(s.attr(10), runs({{0x07, 19}, {0x0B, 3}, {0x07, 58}}));
  EXPECT_EQ(s.cursor_line, 10);
  EXPECT_EQ(s.cursor_column, 20);
}

}  // namespace
}  // namespace ktphoto::test

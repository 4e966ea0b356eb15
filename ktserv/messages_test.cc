/*
 * Checks the message texts, the screen they produce and the line editor, by comparing strings,
 * screen cells and queued key presses with expected results. The screen tests draw through the
 * helpers and then read back a snapshot, whose lines and columns count from 1 where the helpers
 * count from 0. The editor tests queue their keys first and then call edit, as the editor takes
 * them while it runs. Snapshots kept at each key wait show what was on the screen between two
 * keys.
 */
#include "ktserv/messages.h"

#include <gtest/gtest.h>

#include "ktserv/shell_testing.h"

namespace ktserv::test {
namespace {

using dos::kKeyBackspace, dos::kKeyDel, dos::kKeyEnd, dos::kKeyEnter, dos::kKeyEsc, dos::kKeyHome, dos::kKeyLeft,
    dos::kKeyPgDn, dos::kKeySpace;

TEST(MessageText, LeadBlanksAndPaddingToEightyCharacters) {
  using namespace dos::literals;
  EXPECT_EQ(message_text(0), std::string(80, ' '));
  EXPECT_EQ(message_text(1), std::string(14, ' ') + "Press: [Space] for next mode; [Enter] to accept." +
                                 std::string(80 - 14 - 48, ' '));
  // 77 characters with its lead of 1.
  EXPECT_EQ(message_text(19),
            std::string(" ") + "<Enter> - детализировать информацию о слое.Любая другая-перебор.<Esc>-выход."_cp866 +
                "   ");
  // 8 blanks, 36 characters and 36 blanks make 80.
  EXPECT_EQ(message_text(26), std::string(8, ' ') + "Максимальная апертура для FLASH 255."_cp866 + std::string(36, ' '));
  EXPECT_EQ(message_text(2), std::string(80, ' '));  // no message 2
  // 99 lies past the table of 30, while 2 above is inside it with an empty entry; both must come
  // out blank.
  EXPECT_EQ(message_text(99), std::string(80, ' '));
  EXPECT_EQ(message_label(6), std::string_view("Имя PLT файла:"_cp866));
}

using ScreenHelpers = ScreenTest;

TEST_F(ScreenHelpers, TheStatusLineHoldsTheMessageFromColumnOne) {
  show_message(screen, kMsgToolsEdit);
  const Shot s = now();
  EXPECT_EQ(s.line(25), row({{2, "Введите значение. <ESC> завершить смену. <END> перейти к след. экрану.Стрелки"}}));
  EXPECT_EQ(s.attr(25), runs({{0x07, 1}, {0x02, 79}}));
  show_message(screen, kMsgBlank);
  EXPECT_EQ(now().line(25), kBlankLine);
  // Message 5 from column 0 fills the whole line.
  show_message(screen, kMsgLogHint, 0);
  EXPECT_EQ(now().line(25), row({{21, "Протокол работы в KTSERV.LOG."}}));
  EXPECT_EQ(now().attr(25), runs({{0x02, 80}}));
}

TEST_F(ScreenHelpers, ClearingTheScreenShowsTheTwoHeadingLines) {
  put_text(screen, 7, 10, 10, "left over");
  clear_screen(screen);
  const Shot s = now();
  EXPECT_EQ(s.line(3), row({{31, "KT-SERV"}}));
  EXPECT_EQ(s.attr(3), runs({{0x07, 30}, {0x0E, 7}, {0x07, 43}}));
  EXPECT_EQ(s.line(5), row({{21, "PLT files: statistics, tools, transforms, merge"}}));
  EXPECT_EQ(s.attr(5), runs({{0x07, 20}, {0x02, 47}, {0x07, 13}}));
  EXPECT_EQ(s.line(11), kBlankLine);
}

// The line editor at the input name prompt (row 23, the name at column 19).
class LineEditor : public ScreenTest {
 protected:
  // Writing the name leaves the cursor behind it, so the empty put_text takes it back to column
  // 19, where the label of 14 characters from column 5 ends. The count starts at -1 so that an
  // edit that never finished cannot pass for 0 typed characters.
  int edit(std::string& name, int max_length = 12, LineMode mode = LineMode::text) {
    put_text(screen, kHighlight, kFieldRow, 5, message_label(kMsgInputName));
    put_text(screen, kNormal, kFieldRow, 19, name);
    put_text(screen, -1, kFieldRow, 19, "");
    int count = -1;
    run([&] { count = edit_line(screen, name, max_length, mode); });
    return count;
  }
};

TEST_F(LineEditor, EnterWithoutTypingKeepsThePreviousName) {
  std::string name = "BOARD.PLT";
  keys.type({kKeyEnter});
  EXPECT_EQ(edit(name), 0);
  EXPECT_EQ(name, "BOARD.PLT");
  EXPECT_EQ(screen.last_key, kKeyEnter);
  EXPECT_EQ(keys.waits.at(0).cursor_line, 24);
  EXPECT_EQ(keys.waits.at(0).cursor_column, 20);
}

// The count is 0 as with a bare Enter; only the name and last_key show that Del was pressed.
TEST_F(LineEditor, DelWithoutTypingEmptiesTheName) {
  std::string name = "BOARD.PLT";
  keys.type({kKeyDel});
  EXPECT_EQ(edit(name), 0);
  EXPECT_EQ(name, "");
  EXPECT_EQ(screen.last_key, kKeyDel);
}

// The rest of the old name must not survive behind the typed character: the result is X, not
// XOARD.PLT.
TEST_F(LineEditor, DelAfterTypingCutsTheNameThere) {
  std::string name = "BOARD.PLT";
  keys.type("x");
  keys.type({kKeyDel});
  EXPECT_EQ(edit(name), 1);
  EXPECT_EQ(name, "X");
}

// Entry n of the waits is the screen as key n is awaited, counting from 0. Entry 1 follows the a,
// and entry 4 follows the Backspace that removed the B, so both show a lone A. The seven keys give
// seven waits.
TEST_F(LineEditor, TypingReplacesTheNameSpaceIsRefusedBackspaceTakesBackEndEnds) {
  std::string name = "PLT_Filename";
  keys.type("ab");
  keys.type({kKeySpace, kKeyBackspace, 'c', kKeyHome, kKeyEnd});
  EXPECT_EQ(edit(name), 2);
  EXPECT_EQ(name, "AC");
  EXPECT_EQ(screen.last_key, kKeyEnd);
  EXPECT_EQ(bells(), 2);  // Space and Home
  ASSERT_EQ(keys.waits.size(), 7u);
  // Typing replaces the old name in upper case, none of which stays in sight; Backspace blanks the
  // character it takes back.
  EXPECT_EQ(keys.waits[1].line(24), row({{6, "Имя PLT файла:"}, {20, "A"}}));
  EXPECT_EQ(keys.waits[4].line(24), row({{6, "Имя PLT файла:"}, {20, "A"}}));
  EXPECT_EQ(keys.waits[4].cursor_column, 21);
  EXPECT_EQ(now().line(24), row({{6, "Имя PLT файла:"}, {20, "AC"}}));
}

// A count of 0 does not mean the name is unchanged: typing had begun, so the old name is lost even
// though no typed character remains.
TEST_F(LineEditor, CharactersTypedAndTakenBackLeaveTheNameCut) {
  std::string name = "BOARD.PLT";
  keys.type({'a', kKeyBackspace, kKeyBackspace, kKeyEnter});
  EXPECT_EQ(edit(name), 0);
  EXPECT_EQ(name, "");
  EXPECT_EQ(bells(), 1);  // the second Backspace, at the start
}

// Esc keeps the typed text like the other keys and does not bring the old name back, so a caller
// that treats Esc as a cancel has to test last_key.
TEST_F(LineEditor, ArrowsAndPageKeysEndTheInput) {
  for (int key : {kKeyLeft, kKeyPgDn, kKeyEsc}) {
    std::string name = "IN.PLT";
    keys.type("q");
    keys.type({key});
    EXPECT_EQ(edit(name), 1);
    EXPECT_EQ(name, "Q");
    EXPECT_EQ(screen.last_key, key);
  }
}

// With a limit of 3, the 1, 2 and point are taken and the 4 is refused. A full field does not end
// the input; Enter is still needed.
TEST_F(LineEditor, NumberModeTakesDigitsAndThePointUpToTheLength) {
  std::string value;
  keys.type("1a2.4");
  keys.type({kKeyEnter});
  EXPECT_EQ(edit(value, 3, LineMode::number), 3);
  EXPECT_EQ(value, "12.");
  EXPECT_EQ(bells(), 2);  // the letter and the fourth character
}

}  // namespace
}  // namespace ktserv::test

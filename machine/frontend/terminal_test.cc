#include "machine/frontend/terminal.h"

#include <gtest/gtest.h>

namespace frontend {
namespace {

TEST(TerminalKeys, CursesKeysBecomeDosCodes) {
  const struct {
    int status;
    wint_t key;
    int dos;
  } cases[] = {
      {KEY_CODE_YES, KEY_UP, 328},     {KEY_CODE_YES, KEY_DOWN, 336},  {KEY_CODE_YES, KEY_LEFT, 331},
      {KEY_CODE_YES, KEY_RIGHT, 333},  {KEY_CODE_YES, KEY_PPAGE, 329}, {KEY_CODE_YES, KEY_NPAGE, 337},
      {KEY_CODE_YES, KEY_HOME, 327},   {KEY_CODE_YES, KEY_END, 335},   {KEY_CODE_YES, KEY_DC, 339},
      {KEY_CODE_YES, KEY_IC, 338},     {KEY_CODE_YES, KEY_F(1), 315},  {KEY_CODE_YES, KEY_F(10), 324},
      {KEY_CODE_YES, KEY_F(12), 390},  {KEY_CODE_YES, KEY_ENTER, 13},  {KEY_CODE_YES, KEY_BACKSPACE, 8},
      {KEY_CODE_YES, KEY_A1, 327},     {KEY_CODE_YES, KEY_C3, 337},    {KEY_CODE_YES, KEY_BTAB, 271},
      {KEY_CODE_YES, KEY_MOUSE, -1},   {KEY_CODE_YES, KEY_F(13), -1},  // no DOS code
      {OK, L'\r', 13},                 {OK, L'\n', 13},                {OK, 27, 27},
      {OK, 127, 8},                    {OK, 8, 8},                     {OK, L'\t', 9},
      {OK, L'a', 'a'},                 {OK, L' ', 32},
      {OK, L'П', 0x8F},                {OK, L'я', 0xEF},               {OK, L'Ё', 0xF0},
      {OK, L'€', -1},                  {ERR, L'a', -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dos_key_from_curses(c.status, c.key), c.dos) << c.status << " " << int(c.key);
}

}  // namespace
}  // namespace frontend

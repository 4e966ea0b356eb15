#include "machine/frontend/terminal.h"

#include <langinfo.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "dos/codepage.h"
#include "machine/picture/picture.h"
#include "machine/vga/vga.h"

namespace frontend {

namespace {

// ---- restoring the terminal from a signal handler: only write() and tcsetattr() there ----

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE};
// Suspending and resuming are ours; ncurses takes resizes. All are given back when the terminal
// closes.
constexpr int kSuspendSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

struct Emergency {
  volatile sig_atomic_t armed = 0;
  int fd = STDOUT_FILENO;  // where the screen goes: standard output, or the controlling terminal
  termios saved{};
  char reset[256] = {};  // attributes off, cursor normal, keypad off, leave the alternate screen
  size_t reset_length = 0;
  char enter[128] = {};  // the alternate screen and keypad again, after a suspension
  size_t enter_length = 0;
  struct sigaction previous[NSIG] = {};
  bool caught[NSIG] = {};
};
Emergency emergency;
volatile sig_atomic_t continued = 0;

// Straight to the terminal, past ncurses' and stdio's buffers.
void write_all(const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t n = write(emergency.fd, bytes, length);
    if (n <= 0 && errno != EINTR) return;
    if (n > 0) bytes += n, length -= size_t(n);
  }
}

void restore_terminal_now() {
  if (!emergency.armed) return;
  emergency.armed = 0;
  write_all(emergency.reset, emergency.reset_length);
  tcsetattr(STDIN_FILENO, TCSANOW, &emergency.saved);
}

void on_fatal_signal(int sig, siginfo_t* info, void*) {
  restore_terminal_now();
  sigaction(sig, &emergency.previous[sig], nullptr);
  // A real fault happens again when the handler returns, now with the former handler; a signal
  // that was sent is sent again.
  const bool fault = (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE) && info && info->si_code > 0;
  if (!fault) raise(sig);
}

void on_continue(int) { continued = 1; }

// Ctrl-Z: give the terminal back as it was, stop, and on resuming ask for a redraw (the next key
// wait or screen change does it: it is no work for a signal handler).
void on_suspend(int) {
  const int saved_errno = errno;
  const bool was_armed = emergency.armed;
  restore_terminal_now();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction mine {};
  sigaction(SIGTSTP, &stop, &mine);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);  // stops here until SIGCONT
  sigaction(SIGTSTP, &mine, nullptr);
  emergency.armed = was_armed;
  continued = 1;
  errno = saved_errno;
}

// A terminfo string capability; empty when the terminal lacks it.
std::string capability(const char* name) {
  const char* s = tigetstr(name);
  return s && s != reinterpret_cast<const char*>(-1) ? std::string(s) : std::string();
}

template <size_t N>
void add_capability(char (&to)[N], size_t& length, const char* name) {
  const std::string s = capability(name);
  if (length + s.size() > N) return;
  std::memcpy(to + length, s.data(), s.size());
  length += s.size();
}

void catch_fatal_signals() {
  for (int sig : kFatalSignals) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    if (now.sa_handler == SIG_IGN) continue;  // a signal the program ignores stays ignored
    struct sigaction mine {};
    mine.sa_sigaction = on_fatal_signal;
    mine.sa_flags = SA_SIGINFO;
    sigemptyset(&mine.sa_mask);
    emergency.caught[sig] = sigaction(sig, &mine, &emergency.previous[sig]) == 0;
  }
  for (int sig : kSuspendSignals)
    emergency.caught[sig] = sigaction(sig, nullptr, &emergency.previous[sig]) == 0;
  struct sigaction now {};
  sigaction(SIGTSTP, nullptr, &now);
  if (now.sa_handler != SIG_IGN) {  // a program that must not be suspended stays so
    struct sigaction suspend {};
    suspend.sa_handler = on_suspend;
    sigemptyset(&suspend.sa_mask);
    sigaction(SIGTSTP, &suspend, nullptr);
  }
  struct sigaction cont {};
  cont.sa_handler = on_continue;  // no SA_RESTART: a key wait wakes up and redraws
  sigemptyset(&cont.sa_mask);
  sigaction(SIGCONT, &cont, nullptr);
}

void release_signals() {
  for (int sig : kFatalSignals)
    if (emergency.caught[sig]) sigaction(sig, &emergency.previous[sig], nullptr);
  for (int sig : kSuspendSignals)
    if (emergency.caught[sig]) sigaction(sig, &emergency.previous[sig], nullptr);
  std::memset(emergency.caught, 0, sizeof emergency.caught);
}

// ---- colours ----

// The PC's colour order (blue 1, green 2, cyan 3, red 4 ...) in curses numbers.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short curses_colour(int pc_colour) {
  return short(kCursesColour[pc_colour & 7] + (pc_colour & 8));
}

// Colour pairs are numbered so that pair 0, which curses keeps for the default colours, is
// light grey on black: the foreground's low three bits are flipped.
short pair_number(int foreground, int background, int colours) {
  return short((foreground ^ 7) * colours + background);
}

// What remains of the console after the screen is gone is bounded; the end is what matters.
constexpr size_t kTailBytes = 16 * 1024;

Terminal* active = nullptr;
bool showing = false;  // a redraw is under way; the machine's listener must not start another

// ---- the picture ----

// The picture is drawn this often at most, unless a key wait is due.
constexpr std::chrono::milliseconds kPictureInterval{250};

// Kitty graphics stay above the text until deleted; this deletes every image on the screen.
constexpr std::string_view kKittyDeleteAll = "\x1b_Ga=d\x1b\\";

// The cursor to (row, column), 0-based; empty when the terminal cannot address it.
std::string cursor_to(int row, int column) {
  const std::string cup = capability("cup");
  if (cup.empty()) return {};
  const char* s = tiparm(cup.c_str(), row, column);
  return s ? std::string(s) : std::string();
}

// "terminal type <TERM>", for the reasons the terminal cannot be used.
std::string terminal_type() {
  const char* term = std::getenv("TERM");
  return std::string("terminal type ") + (term ? term : "(unset)");
}

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

int dos_key_from_curses(int status, wint_t key) {
  if (status == KEY_CODE_YES) {
    if (key >= KEY_F(1) && key <= KEY_F(10)) return dos::kKeyF1 + int(key - KEY_F(1));
    switch (key) {
      case KEY_UP: return dos::kKeyUp;
      case KEY_DOWN: return dos::kKeyDown;
      case KEY_LEFT: return dos::kKeyLeft;
      case KEY_RIGHT: return dos::kKeyRight;
      case KEY_HOME: case KEY_A1: return dos::kKeyHome;
      case KEY_END: case KEY_C1: return dos::kKeyEnd;
      case KEY_PPAGE: case KEY_A3: return dos::kKeyPgUp;
      case KEY_NPAGE: case KEY_C3: return dos::kKeyPgDn;
      case KEY_IC: return dos::kKeyIns;
      case KEY_DC: return dos::kKeyDel;
      case KEY_F(11): return dos::kKeyF11;
      case KEY_F(12): return dos::kKeyF12;
      case KEY_BTAB: return dos::kKeyShiftTab;
      case KEY_ENTER: return dos::kKeyEnter;
      case KEY_BACKSPACE: return dos::kKeyBackspace;
      default: return -1;
    }
  }
  if (status != OK) return -1;
  if (key == '\n' || key == '\r') return dos::kKeyEnter;
  if (key == 127) return dos::kKeyBackspace;
  if (key < 128) return int(key);
  std::string utf8;
  dos::append_utf8(utf8, char32_t(key));
  const std::string cp866 = dos::utf8_to_cp866(utf8);
  return cp866.size() == 1 && cp866[0] != '?' ? static_cast<unsigned char>(cp866[0]) : -1;
}

std::unique_ptr<Terminal> Terminal::open(machine::Machine& m, const vga::Vga* board,
                                         std::string* error) {
  if (active) {
    *error = "the terminal already shows a machine";
    return nullptr;
  }
  // ncursesw draws UTF-8 only under a UTF-8 character type.
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0 && !std::setlocale(LC_CTYPE, "C.UTF-8")) {
    *error = "no UTF-8 locale";
    return nullptr;
  }
  std::optional<BiosConsole> console = BiosConsole::create(m);
  if (!console) {
    *error = "no machine memory for the console";
    return nullptr;
  }
  if (tcgetattr(STDIN_FILENO, &emergency.saved) != 0) {
    *error = std::string("terminal settings: ") + std::strerror(errno);
    return nullptr;
  }
  // Standard output elsewhere (a file, a pipe): the screen goes to the terminal the keys come from,
  // and the program's output stays where it was sent.
  std::FILE* out = stdout;
  if (!isatty(STDOUT_FILENO)) {
    out = std::fopen("/dev/tty", "w");
    if (!out) {
      *error = std::string("no controlling terminal: ") + std::strerror(errno);
      return nullptr;
    }
  }
  const auto give_up_output = [out] {
    if (out != stdout) std::fclose(out);
    emergency.fd = STDOUT_FILENO;
  };
  emergency.fd = fileno(out);
  // Ours first: ncurses leaves SIGINT and SIGTERM alone when they are already taken.
  catch_fatal_signals();
  SCREEN* screen = newterm(nullptr, out, stdin);
  if (!screen) {
    release_signals();
    give_up_output();
    *error = terminal_type() + " unknown";
    return nullptr;
  }
  // A terminal that cannot put the cursor anywhere (TERM=dumb) would show the screen as one
  // long smear of characters.
  if (cursor_to(0, 0).empty()) {
    endwin();
    delscreen(screen);
    tcsetattr(STDIN_FILENO, TCSANOW, &emergency.saved);
    release_signals();
    give_up_output();
    *error = terminal_type() + " cannot move the cursor";
    return nullptr;
  }
  emergency.reset_length = emergency.enter_length = 0;
  for (const char* cap : {"sgr0", "cnorm", "rmkx", "rmcup"})
    add_capability(emergency.reset, emergency.reset_length, cap);
  for (const char* cap : {"smcup", "smkx"}) add_capability(emergency.enter, emergency.enter_length, cap);
  emergency.armed = 1;
  return std::unique_ptr<Terminal>(new Terminal(m, board, screen, out, std::move(*console)));
}

Terminal::Terminal(machine::Machine& m, const vga::Vga* board, SCREEN* screen, std::FILE* out,
                   BiosConsole console)
    : FrontEnd(m, board), screen_(screen), out_(out), console_(std::move(console)) {
  cbreak();  // Ctrl-C and Ctrl-Z keep their signals
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  set_escdelay(25);
  setup_colours();
  active = this;
  static const bool registered = std::atexit(close_active) == 0;
  (void)registered;
  // The program's console output lands on the screen, unless it was sent elsewhere.
  if (out_ == stdout)
    previous_sink_ = dos::set_console_sink(
        [this](dos::ConStream stream, std::string_view text) { console_write(stream, text); });
  // The bell rings on this terminal, wherever the program's output goes.
  previous_ringer_ = dos::set_bell_ringer([] { beep(); });
  // The drivers' DOS output goes through the program's console: onto this screen while the
  // terminal lives, to the sink before it once it is closed.
  machine().set_console([](std::string_view text) { dos::con_write(text); });
  show();
}

Terminal::~Terminal() { close(); }

void Terminal::close_active() {
  if (active) active->close();
}

void Terminal::close() {
  if (!open_) return;
  open_ = false;
  active = nullptr;
  if (out_ == stdout) dos::set_console_sink(std::move(previous_sink_));
  dos::set_bell_ringer(std::move(previous_ringer_));
  if (picture_shown_) {
    write_all(kKittyDeleteAll.data(), picture_kitty_ ? kKittyDeleteAll.size() : 0);
    const std::string normal = capability("sgr0");
    write_all(normal.data(), normal.size());
  }
  endwin();
  delscreen(screen_);
  emergency.armed = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &emergency.saved);
  release_signals();
  continued = 0;
  if (out_ != stdout) std::fclose(out_);
  emergency.fd = STDOUT_FILENO;
  // The last words of the program (a final report, a fatal message) would go with the screen.
  const std::string last_words = kept_for_exit_ + since_key_wait_;
  if (!last_words.empty()) dos::con_write(last_words);
  dos::con_flush();
}

void Terminal::setup_colours() {
  if (!has_colors() || start_color() == ERR) return;
  if (COLORS >= 16 && COLOR_PAIRS >= 256)
    colours_ = 16;
  else if (COLORS >= 8 && COLOR_PAIRS >= 64)
    colours_ = 8;
  else
    return;
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  for (int fg = 0; fg < colours_; ++fg)
    for (int bg = 0; bg < colours_; ++bg)
      if (short pair = pair_number(fg, bg, colours_); pair != 0)
        init_pair(pair, curses_colour(fg), curses_colour(bg));
}

attr_t Terminal::cell_attributes(uint8_t attribute, short* pair) const {
  const int fg = attribute & 15, bg = (attribute >> 4) & 7;
  const bool bit7 = attribute & 0x80;
  switch (colours_) {
    case 16:
      *pair = pair_number(fg, bg | (bit7 ? 8 : 0), 16);
      return A_NORMAL;
    case 8:
      *pair = pair_number(fg & 7, bg, 8);
      return fg & 8 ? A_BOLD : A_NORMAL;
    default:
      *pair = 0;
      return (fg & 8 ? A_BOLD : A_NORMAL) | (bg != 0 && (fg & 7) == 0 ? A_REVERSE : A_NORMAL);
  }
}

void Terminal::draw_text_screen(bool everything) {
  const machine::TextScreen s = machine().text_screen();
  const size_t size = std::min(size_t(s.rows) * s.columns * 2, s.cells.size() & ~size_t(1));
  // A terminal smaller than the screen shows its top left part; its last row says so instead
  // of hiding the loss, and is repainted in full until the terminal is large enough.
  const bool too_small = LINES < int(s.rows) || COLS < int(s.columns);
  if (drawn_.size() != size || too_small || too_small_) {
    drawn_.assign(size, 0);
    everything = true;
  }
  too_small_ = too_small;
  for (size_t i = 0; i < size; i += 2) {
    if (!everything && drawn_[i] == s.cells[i] && drawn_[i + 1] == s.cells[i + 1]) continue;
    const wchar_t glyph[2] = {wchar_t(dos::cp866_screen_char(s.cells[i])), 0};
    short pair = 0;
    const attr_t attributes = cell_attributes(s.cells[i + 1], &pair);
    cchar_t cell;
    setcchar(&cell, glyph, attributes, pair, nullptr);
    const int row = int(i / 2 / s.columns), column = int(i / 2 % s.columns);
    mvadd_wch(row, column, &cell);  // the bottom right cell reports ERR but is drawn
  }
  drawn_.assign(s.cells.begin(), s.cells.begin() + long(size));
  if (too_small) {
    const std::string notice = "Terminal " + std::to_string(COLS) + " x " + std::to_string(LINES) +
                               ", screen " + std::to_string(s.columns) + " x " +
                               std::to_string(s.rows) + ": enlarge the terminal";
    attrset(A_REVERSE);
    mvaddnstr(LINES - 1, 0, notice.c_str(), COLS);
    clrtoeol();
    attrset(A_NORMAL);
  }

  const bool block = s.cursor_start * 2 <= s.cursor_end;
  const int cursor = !s.cursor_visible ? 0 : block ? 2 : 1;
  if (cursor != drawn_cursor_) {
    curs_set(cursor);
    drawn_cursor_ = cursor;
  }
  if (s.cursor_row < s.rows && s.cursor_column < s.columns) move(s.cursor_row, s.cursor_column);
  refresh();
}

void Terminal::show() {
  if (showing) return;
  showing = true;
  console_.flush();  // DOS output of a driver that waited for the machine to be free
  bool everything = false;
  if (continued) {
    continued = 0;
    // The handler gave the terminal back behind ncurses' back: take it again (modes, alternate
    // screen, keypad, cursor) and redraw everything.
    reset_prog_mode();
    write_all(emergency.enter, emergency.enter_length);
    drawn_cursor_ = -2;
    clearok(curscr, TRUE);
    everything = true;
  }
  const bool key_wait = std::exchange(key_wait_due_, false);
  if (in_graphics()) {
    draw_picture(key_wait, everything);
  } else {
    if (picture_shown_) {
      leave_picture();
      everything = true;
    }
    draw_text_screen(everything);
  }
  showing = false;
}

void Terminal::progress() {
  if (!open_ || showing || !in_graphics()) return;
  if (picture_shown_ && Clock::now() - picture_time_ < kPictureInterval) return;
  show();
}

bool Terminal::in_graphics() const { return board() && picture::view(*board()).shown; }

void Terminal::draw_picture(bool urgent, bool again) {
  const uint64_t generation = picture::view(*board()).generation;
  const Clock::time_point now = Clock::now();
  if (picture_shown_ && !again) {
    if (generation == picture_generation_) return;
    if (!urgent && now - picture_time_ < kPictureInterval) return;
  }
  const picture::Image image = picture::render(*board());
  if (image.empty()) return;
  // The last row stays free: a picture reaching it could scroll the terminal. Cells are about
  // twice as high as wide.
  int rows = std::max(1, LINES - 1), columns = std::max(1, COLS);
  const long fitting_columns = long(rows) * 2 * image.width / image.height;
  if (fitting_columns < columns)
    columns = int(std::max(1L, fitting_columns));
  else
    rows = int(std::max(1L, long(columns) * image.height / (2L * image.width)));
  const std::string out = picture::to_terminal(image, columns, rows, environ);
  if (!picture_shown_ || again) {
    // The text screen goes: ncurses clears the terminal and draws nothing over the picture.
    clearok(curscr, TRUE);
    erase();
    curs_set(0);
    refresh();
    drawn_.clear();
    drawn_cursor_ = 0;
  }
  const int left = (COLS - columns) / 2;
  std::string bytes;
  const bool kitty = starts_with(out, "\x1b_G");
  if (kitty || starts_with(out, "\x1bP")) {  // one image
    bytes = cursor_to(0, left) + out;
  } else {  // rows of character cells
    int row = 0;
    for (size_t start = 0; start < out.size() && row < rows; ++row) {
      const size_t end = std::min(out.find('\n', start), out.size());
      bytes += cursor_to(row, left);
      bytes.append(out, start, end - start);
      start = end + 1;
    }
  }
  bytes += capability("sgr0");
  write_all(bytes.data(), bytes.size());
  if (waiting_) show_waiting(true);  // drawn afresh (a resize) while a key is awaited
  picture_shown_ = true;
  picture_kitty_ = picture_kitty_ || kitty;
  picture_generation_ = generation;
  picture_time_ = now;
}

void Terminal::leave_picture() {
  std::string bytes(picture_kitty_ ? kKittyDeleteAll : std::string_view());
  bytes += capability("sgr0");
  write_all(bytes.data(), bytes.size());
  picture_shown_ = picture_kitty_ = false;
  clearok(curscr, TRUE);
  drawn_cursor_ = -2;
}

void Terminal::redraw() {
  if (in_graphics()) {
    draw_picture(true, true);
    return;
  }
  if (picture_shown_) leave_picture();
  clearok(curscr, TRUE);
  draw_text_screen(true);
}

int Terminal::read_key(bool wait) {
  nodelay(stdscr, !wait);
  int failures = 0;
  for (;;) {
    wint_t key = 0;
    const int status = get_wch(&key);
    if (status == ERR) {
      if (!wait) return -1;
      if (errno == EINTR) {  // SIGCONT, or another signal the program handles
        show();
        continue;
      }
      if (++failures < 100) continue;
      close();  // the message must not go down with the screen
      std::fprintf(stderr, "terminal input lost; stopping\n");
      std::exit(2);
    }
    failures = 0;
    if (status == KEY_CODE_YES && key == KEY_RESIZE) {
      redraw();
      continue;
    }
    if (const int code = dos_key_from_curses(status, key); code >= 0) return code;
  }
}

int Terminal::get_key() {
  if (dos::con_keeping_for_exit()) kept_for_exit_ += since_key_wait_;
  since_key_wait_.clear();
  key_wait();
  if (pending_key_ >= 0) {
    const int key = pending_key_;
    pending_key_ = -1;
    return key;
  }
  waiting_ = true;
  if (picture_shown_) show_waiting(true);
  const int key = read_key(true);
  waiting_ = false;
  if (picture_shown_) show_waiting(false);
  return key;
}

void Terminal::show_waiting(bool shown) {
  std::string bytes = cursor_to(LINES - 1, 0) + capability("sgr0") + capability("el");
  if (shown) bytes += capability("rev") + "Waiting for a key" + capability("sgr0");
  write_all(bytes.data(), bytes.size());
}

bool Terminal::key_ready() {
  if (pending_key_ < 0) {
    show();
    pending_key_ = read_key(false);
  }
  return pending_key_ >= 0;
}

void Terminal::console_write(dos::ConStream, std::string_view cp866) {
  since_key_wait_.append(cp866);
  if (since_key_wait_.size() > kTailBytes) since_key_wait_.erase(0, since_key_wait_.size() - kTailBytes);
  if (cp866.find('\a') != std::string_view::npos) beep();
  const bool was_showing = showing;
  showing = true;  // one redraw for the whole text, not one per teletype call
  console_.write(cp866);
  showing = was_showing;
  show();
}

}  // namespace frontend

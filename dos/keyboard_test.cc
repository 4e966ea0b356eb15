#include "dos/keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace dos {
namespace {

// A pipe holding `input`, its writing end closed: the reader sees the bytes, then the end.
class PipeInput {
 public:
  explicit PipeInput(const std::string& input) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], input.data(), input.size()), ssize_t(input.size()));
    close(fds[1]);
    fd_ = fds[0];
  }
  ~PipeInput() { close(fd_); }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

std::vector<int> read_keys(const std::string& input, size_t count) {
  PipeInput in(input);
  StreamKeys keys(in.fd());
  std::vector<int> got;
  for (size_t i = 0; i < count; ++i) got.push_back(keys.get_key());
  return got;
}

TEST(StreamKeys, BytesBecomeKeyCodes) {
  const struct {
    std::string input;
    std::vector<int> keys;
  } cases[] = {
      {"a\r\x1b", {'a', 13, 27}},
      {std::string("\0\x48\0\x50", 4), {328, 336}},                  // Up, Down
      {std::string("\0\x4B\0\x4D\0\x49\0\x51", 8), {331, 333, 329, 337}},  // Left Right PgUp PgDn
      {std::string("\0\x47\0\x4F\0\x53", 6), {327, 335, 339}},        // Home End Del
      {std::string("\0\x3B\0\x44", 4), {315, 324}},                   // F1, F10
      {"\x8F\xA8\b\t ", {0x8F, 0xA8, 8, 9, 32}},                      // cp866 letters as typed
      {std::string("\0\0", 2), {256}},                                // scan code 0 stays 256 + 0
  };
  for (const auto& c : cases) EXPECT_EQ(read_keys(c.input, c.keys.size()), c.keys) << c.input;
}

TEST(StreamKeys, EndOfInputGivesEsc) {
  EXPECT_EQ(read_keys("", 3), (std::vector<int>{27, 27, 27}));
  EXPECT_EQ(read_keys("x", 2), (std::vector<int>{'x', 27}));
  // An extended key cut off after its 0 is no key at all.
  EXPECT_EQ(read_keys(std::string("\0", 1), 2), (std::vector<int>{27, 27}));
}

TEST(StreamKeys, KeyReadyLooksWithoutTaking) {
  PipeInput in(std::string("\0\x48z", 3));
  StreamKeys keys(in.fd());
  EXPECT_TRUE(keys.key_ready());
  EXPECT_TRUE(keys.key_ready());
  EXPECT_EQ(keys.get_key(), 328);
  EXPECT_FALSE(keys.keys_ended());
  EXPECT_TRUE(keys.key_ready());
  EXPECT_EQ(keys.get_key(), 'z');
  EXPECT_FALSE(keys.key_ready());  // the end: nothing was typed
  EXPECT_TRUE(keys.keys_ended());
  EXPECT_EQ(keys.get_key(), 27);
}

TEST(StreamKeys, AnEmptyInputHasEndedBeforeAnyKeyIsAskedFor) {
  const int null = open("/dev/null", O_RDONLY);
  ASSERT_GE(null, 0);
  StreamKeys keys(null);
  EXPECT_TRUE(keys.keys_ended());
  EXPECT_FALSE(keys.key_ready());
  close(null);
}

TEST(StreamKeys, KeyReadyIsFalseWhileNothingIsTyped) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  StreamKeys keys(fds[0]);
  EXPECT_FALSE(keys.key_ready());  // the writer is still there: no key yet, no end either
  EXPECT_FALSE(keys.keys_ended());
  ASSERT_EQ(write(fds[1], "q", 1), 1);
  EXPECT_TRUE(keys.key_ready());
  EXPECT_EQ(keys.get_key(), 'q');
  close(fds[1]);
  EXPECT_TRUE(keys.keys_ended());  // the writer has gone: no key can come
  close(fds[0]);
}

TEST(StreamKeys, AnEscTypedIsNoEndOfTheInputTheEscAfterTheLastKeyIs) {
  PipeInput in("\x1b");
  StreamKeys keys(in.fd());
  EXPECT_FALSE(keys.input_ended());
  EXPECT_EQ(keys.get_key(), kKeyEsc);
  EXPECT_FALSE(keys.input_ended());  // typed
  EXPECT_FALSE(keys.key_ready());    // the end is there, but no key was given for it yet
  EXPECT_FALSE(keys.input_ended());
  EXPECT_EQ(keys.get_key(), kKeyEsc);
  EXPECT_TRUE(keys.input_ended());
}

TEST(StreamKeysDeathTest, StopsAfterAThousandEscAtTheEnd) {
  EXPECT_EXIT(
      {
        PipeInput in("");
        StreamKeys keys(in.fd());
        for (int i = 0; i < StreamKeys::kEscReadsAtEnd; ++i)
          if (keys.get_key() != kKeyEsc) _exit(3);
        keys.get_key();
        _exit(0);
      },
      ::testing::ExitedWithCode(2), "no more key input: Esc given 1000 times");
}

class FakeKeyboard : public Keyboard {
 public:
  int get_key() override { return 'k'; }
  bool key_ready() override { return true; }
  bool keys_ended() override { return false; }
};

TEST(Keyboard, InstalledKeyboardAnswersUntilReplaced) {
  FakeKeyboard fake, other;
  Keyboard* before = set_keyboard(&fake);
  EXPECT_EQ(get_key(), 'k');
  EXPECT_TRUE(key_ready());
  EXPECT_EQ(set_keyboard(&other), &fake);
  EXPECT_EQ(set_keyboard(before), &other);
}

// Standard input (and unless told otherwise standard output) on a pseudo-terminal for one test.
class OnTerminal {
 public:
  explicit OnTerminal(bool output_too = true) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    EXPECT_EQ(grantpt(master_), 0);
    EXPECT_EQ(unlockpt(master_), 0);
    slave_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave_, 0);
    saved_in_ = dup(STDIN_FILENO);
    saved_out_ = dup(STDOUT_FILENO);
    dup2(slave_, STDIN_FILENO);
    if (output_too) dup2(slave_, STDOUT_FILENO);
  }
  ~OnTerminal() {
    dup2(saved_in_, STDIN_FILENO);
    dup2(saved_out_, STDOUT_FILENO);
    for (int fd : {saved_in_, saved_out_, slave_, master_}) close(fd);
  }

 private:
  int master_ = -1, slave_ = -1, saved_in_ = -1, saved_out_ = -1;
};

TEST(ChooseFrontEnd, TerminalWhenTheKeysComeFromATerminalAndNotForced) {
  const char* old = getenv("ZAVR_HEADLESS");
  const std::string saved = old ? old : "";
  struct {
    const char* headless_env;  // nullptr: unset
    FrontEndKind on_terminal;
  } const cases[] = {
      {nullptr, FrontEndKind::terminal},
      {"", FrontEndKind::terminal},
      {"0", FrontEndKind::terminal},
      {"1", FrontEndKind::headless},
      {"yes", FrontEndKind::headless},
  };
  for (const auto& c : cases) {
    if (c.headless_env)
      setenv("ZAVR_HEADLESS", c.headless_env, 1);
    else
      unsetenv("ZAVR_HEADLESS");
    {
      OnTerminal tty;
      EXPECT_EQ(choose_front_end(), c.on_terminal) << (c.headless_env ? c.headless_env : "unset");
    }
    {
      OnTerminal keys_only(false);  // standard output a file or pipe, as in `ktphoto -l | tee LOG`
      if (!isatty(STDOUT_FILENO)) {
        EXPECT_EQ(choose_front_end(), c.on_terminal) << (c.headless_env ? c.headless_env : "unset");
      }
    }
    // The tests' own standard input is no terminal: always headless.
    if (!isatty(STDIN_FILENO)) {
      EXPECT_EQ(choose_front_end(), FrontEndKind::headless);
    }
  }
  if (old)
    setenv("ZAVR_HEADLESS", saved.c_str(), 1);
  else
    unsetenv("ZAVR_HEADLESS");
}

}  // namespace
}  // namespace dos

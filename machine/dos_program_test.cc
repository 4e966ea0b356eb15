/*
 * Tests the loader from two sides. The ZavrDos tests run the command-line program through a shell
 * and compare its output, and in two of them its exit code; one takes DOSBox's output as the
 * reference. The LoadMz tests build small MZ files in memory, spoil single header fields with
 * set(), and look at the loaded memory, the error text or the finished run.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine/dos_program.h"
#include "machine/probe_fixture.h"

namespace machine {
namespace {

// What testdata/hello.asm prints when started with the tail " abc": cp866 bytes.
const char kHelloOutput[] =
    "Hello from a DOS program. \x8F\xE0\xA8\xA2\xA5\xE2\r\n"
    " abc\r\n"
    "far\r\n"
    "int 60h\r\n"
    "time ok\r\n";

// The status stays -1 when the command could not be started or did not exit normally, which no
// real exit code can equal.
struct Output {
  std::string text;
  int status = -1;
};

Output run_command(const std::string& command) {
  Output out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char b[4096];
  // Appends by count, not as a C string, so zero bytes in the output survive.
  for (size_t n; (n = fread(b, 1, sizeof b, p)) > 0;) out.text.append(b, n);
  const int st = pclose(p);
  out.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

TEST(ZavrDos, RunsAnMzProgramAndEndsWithItsExitCode) {
  const Output out = run_command(std::string(ZAVR_DOS) + " " + HELLO_EXE + " abc");
  EXPECT_EQ(out.text, kHelloOutput);
  EXPECT_EQ(out.status, 3);
}

TEST(ZavrDos, ConvertsToUtf8OnRequest) {
  const Output out = run_command(std::string(ZAVR_DOS) + " --utf8 " + HELLO_EXE + " abc");
  // Only the cp866 word changes; the CR LF line ends must come through the conversion untouched.
  EXPECT_EQ(out.text, "Hello from a DOS program. Привет\r\n abc\r\nfar\r\nint 60h\r\ntime ok\r\n");
  EXPECT_EQ(out.status, 3);
}

TEST(ZavrDos, PrintsTheSameAsDosbox) {
  if (run_command("command -v dosbox").status != 0) GTEST_SKIP() << "dosbox is not on PATH";
  // mkdtemp() writes the chosen name over the X's, so this must be a writable array.
  char tmpl[] = "/tmp/zavr-dosbox-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path dir(tmpl);
  std::filesystem::copy_file(HELLO_EXE, dir / "HELLO.EXE");
  const std::string d = dir.string();
  // HOME points into the temporary directory to keep the user's own DOSBox settings out, the dummy
  // SDL drivers do without a screen or sound, and timeout ends a hung run after 120 seconds.
  const Output box = run_command(
      "cd " + d + " && HOME=" + d + " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 " +
      "dosbox -c 'mount c " + d + "' -c c: -c 'HELLO.EXE abc > OUT.TXT' -c exit >/dev/null 2>&1");
  // Binary mode, since the comparison includes the carriage returns.
  std::ifstream in(dir / "OUT.TXT", std::ios::binary);
  std::stringstream printed;
  printed << in.rdbuf();
  // Removed before the assertion below, which leaves the test at once when it fails.
  std::filesystem::remove_all(dir);
  ASSERT_EQ(box.status, 0);
  const Output ours = run_command(std::string(ZAVR_DOS) + " " + HELLO_EXE + " abc");
  EXPECT_EQ(ours.text, printed.str());
}

// A hand-made MZ file: a 32-byte header (two paragraphs) with room for one relocation entry.
struct Mz {
  std::vector<uint8_t> bytes;
  // The size fields are computed once, from the image given: 7 bytes make 39 in all, so 1 page
  // with 39 bytes in the last. Later changes to bytes do not update them.
  explicit Mz(std::vector<uint8_t> image) : bytes(32, 0) {
    bytes[0] = 'M', bytes[1] = 'Z';
    bytes.insert(bytes.end(), image.begin(), image.end());
    set(2, uint16_t(bytes.size() % 512));
    set(4, uint16_t((bytes.size() + 511) / 512));
    set(8, 2);        // header paragraphs
    set(14, 0);       // SS
    set(16, 0x0100);  // SP
    set(24, 28);      // relocation table
  }
  // Returns the object so that changes can be chained; it never grows bytes, so at + 1 must be
  // inside.
  Mz& set(size_t at, uint16_t v) {
    bytes[at] = uint8_t(v);
    bytes[at + 1] = uint8_t(v >> 8);
    return *this;
  }
  // The one entry takes bytes 28 to 31, offset before segment, and so ends exactly where the image
  // begins.
  Mz& relocation(uint16_t off, uint16_t seg) { return set(6, 1).set(28, off).set(30, seg); }
};

// The two zero bytes behind the code, at offset 5, are not executed; they are the word for a
// relocation to patch.
const std::vector<uint8_t> kExit42 = {0xB8, 0x2A, 0x4C, 0xCD, 0x21, 0x00, 0x00};  // mov ax,4C2Ah; int 21h

TEST(LoadMz, RunsWithThePspTheEnvironmentAndRelocations) {
  Machine m;
  Mz file(kExit42);
  file.relocation(5, 0);  // the word behind the code gets the load segment
  std::string error;
  const std::optional<DosProgram> p = load_mz(m, file.bytes, "C:\\T.EXE", " x y", &error);
  ASSERT_TRUE(p) << error;
  const uint16_t load = uint16_t(p->psp + 16);
  EXPECT_EQ(p->start, (FarPtr{load, 0}));
  EXPECT_EQ(p->ss, load);
  EXPECT_EQ(p->sp, 0x0100);
  // The word was 0 in the file, so after relocation it is the load segment itself.
  EXPECT_EQ(m.read16({load, 5}), load);
  EXPECT_EQ(m.read16({p->psp, 0}), 0x20CD);
  EXPECT_EQ(m.read8({p->psp, 0x80}), 4);
  std::vector<uint8_t> tail(5);
  m.copy_out({p->psp, 0x81}, tail);
  EXPECT_EQ(std::string(tail.begin(), tail.end()), " x y\r");
  const uint16_t env = m.read16({p->psp, 0x2C});
  // 24 bytes of variables, 2 of count, 8 of name and a final zero make 35; the 36th lies behind
  // the environment's content and is expected to be 0.
  std::vector<uint8_t> e(36);
  m.copy_out({env, 0}, e);
  EXPECT_EQ(std::string(e.begin(), e.end()),
            std::string("COMSPEC=C:\\COMMAND.COM\0\0\1\0C:\\T.EXE\0", 35) + '\0');

  const CallResult r = m.run_program("T.EXE", p->start, p->ss, p->sp, p->psp, p->psp);
  EXPECT_EQ(r.status, Status::program_ended);
  EXPECT_EQ(r.exit_code, 42);
  EXPECT_EQ(r.message, "");
}

TEST(LoadMz, RejectsMalformedFiles) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::string tail;
    const char* error;
  };
  // Each file breaks one rule. Two pages claim 1024 - 473 = 551 bytes of a 39-byte file; three
  // relocations end at 28 + 12 = 40; a target of 6 needs 8 bytes of a 7-byte image. 0x5958 puts
  // "XY" in place of the signature.
  const Case cases[] = {
      {"short", {'M', 'Z'}, "", "not an MZ executable"},
      {"signature", Mz(kExit42).set(0, 0x5958).bytes, "", "not an MZ executable"},
      {"pages", Mz(kExit42).set(4, 2).bytes, "", "header sizes do not fit the file"},
      {"no header", Mz(kExit42).set(8, 0).bytes, "", "header sizes do not fit the file"},
      {"relocations", Mz(kExit42).set(6, 3).bytes, "", "relocation table beyond the end of the file"},
      {"target", Mz(kExit42).relocation(6, 0).bytes, "", "relocation 0 outside the image"},
      {"tail", Mz(kExit42).bytes, std::string(127, 'x'), "command tail longer than 126 characters"},
  };
  for (const Case& c : cases) {
    Machine m;
    std::string error;
    EXPECT_FALSE(load_mz(m, c.file, "C:\\T.EXE", c.tail, &error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
  Machine m;
  const CallResult r = run_mz(m, std::vector<uint8_t>{'M'}, "T.EXE", "");
  EXPECT_EQ(r.status, Status::bad_argument);
  // run_mz() puts the program's name before the loader's own text.
  EXPECT_EQ(r.message, "T.EXE: not an MZ executable");
}

TEST(LoadMz, LastPageCountOfZeroMeansAFullPage) {
  Machine m;
  Mz file(std::vector<uint8_t>(512 - 32, 0x90));  // exactly one page, header included
  file.set(2, 0);
  std::string error;
  EXPECT_TRUE(load_mz(m, file.bytes, "C:\\T.EXE", "", &error)) << error;
  // One byte less, and the full page claimed by the header no longer fits: 512 against 511.
  file.bytes.pop_back();
  EXPECT_FALSE(load_mz(m, file.bytes, "C:\\T.EXE", "", &error));
}

}  // namespace
}  // namespace machine

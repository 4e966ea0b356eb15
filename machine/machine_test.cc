/*
 * Checks the emulated PC from the host side: far calls and their faults, memory and device
 * mapping, interrupt hooks, DOS services and console output. Tests on the probe fixture call small
 * entries of a driver and judge them by the returned registers, status and message, or by words
 * read back afterwards. The others make a Machine of their own; where they run code, they copy
 * hand-assembled bytes into paragraphs allocated as code and far call them, with a RETF to end the
 * stub.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "machine/probe_fixture.h"

namespace machine {
namespace {

using CallTest = ProbeTest;

TEST_F(CallTest, ArgumentsLieRightToLeftBehindTheSixByteGap) {
  const CallResult r = call(kFrame, 0x1111, 0x2222, 0x3333);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.ax, seg) << "DS on entry is the driver's";
  EXPECT_EQ(r.bx, 0x1111);
  // words above the return address: the caller's DS, the caller's far return, the arguments
  const uint16_t caller_ds = word(kDump, 2);
  // Without this the last check would prove little: if both segments were equal, a DS left
  // unrestored would look the same as a restored one.
  EXPECT_NE(caller_ds, seg);
  // The DS in word 2 and the far return in words 3 and 4 make the six-byte gap, so the first
  // argument is word 5.
  EXPECT_EQ(word(kDump, 5), 0x1111);
  EXPECT_EQ(word(kDump, 6), 0x2222);
  EXPECT_EQ(word(kDump, 7), 0x3333);
  EXPECT_EQ(m.registers().ds, caller_ds) << "the caller's DS is back after the call";
}

// The frame probe runs before and after the entry under test, so a DS that leaked out of that
// entry would show up as a different caller's DS in the second dump.
TEST_F(CallTest, CallerDataSegmentSurvivesAnEntryThatLoadsDs) {
  ASSERT_TRUE(call(kFrame).ok());
  const uint16_t caller_ds = word(kDump, 2);
  const CallResult r = call(kFarStrlen, at(kText), seg);  // far pointer: offset, then segment
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.ax, 6);  // "driver"
  EXPECT_EQ(m.registers().ds, caller_ds);
  ASSERT_TRUE(call(kFrame).ok());
  EXPECT_EQ(word(kDump, 2), caller_ds);
}

TEST_F(CallTest, ThirtyTwoBitResultHighWordInAxLowWordInBx) {
  const CallResult r = call(kMul32, 0x1234, 0x5678);  // 0x1234 * 0x5678 = 0x06260060
  ASSERT_TRUE(r.ok()) << r.message;
  // The halves differ, 0626h and 0060h, so swapped registers would be noticed.
  EXPECT_EQ(r.ax, 0x0626);
  EXPECT_EQ(r.bx, 0x0060);
}

TEST_F(CallTest, RunawayCodeStopsWithStatusAndPlace) {
  struct Case {
    Probe entry;
    Status status;
    std::string message;  // after "PROBE.DRV: "
  };
  // The budget counts afresh for a call: the spinning probes use up all 1000 instructions, and the
  // multiplication that follows them must still finish.
  m.set_instruction_budget(1000);
  // Faults inside the probe are reported at a place in the probe, but the wild jump at its target:
  // A000:0000 is linear A0000h, where video memory begins and no code was loaded.
  const Case cases[] = {
      {kSpin, Status::budget_exceeded, "instruction budget of 1000 exceeded at " + where(kSpin)},
      {kJumpToSelf, Status::budget_exceeded,
       "instruction budget of 1000 exceeded at " + where(kJumpToSelf)},
      {kBadOpcode, Status::invalid_opcode, "invalid opcode at " + where(kBadOpcode)},
      {kWildJump, Status::bad_fetch, "execution outside loaded code at A000:0000"},
      {kUnhandledInt, Status::unhandled_interrupt,
       "unhandled interrupt 33h (AX=0000) at " + where(kUnhandledInt)},
      {kStrayHlt, Status::halted, "HLT at " + where(kStrayHlt)},
      {kEndProgram, Status::program_ended, "program ended with code 7 at " + where(kEndProgram, 3)},
  };
  // All cases share one machine, so a stop status or registers left behind by one failure would
  // spoil the call after it.
  for (const Case& c : cases) {
    const CallResult r = call(c.entry);
    EXPECT_EQ(r.status, c.status) << r.message;
    EXPECT_EQ(r.message, "PROBE.DRV: " + c.message);
    // the machine stays usable
    const CallResult next = call(kMul32, 2, 3);
    EXPECT_TRUE(next.ok()) << next.message;
    EXPECT_EQ(next.bx, 6);
  }
}

TEST(CpuFaults, AamByZeroIsADivideErrorNotTheEndOfTheProgram) {
  // mov al,5 / aam 0 / retf, and the same with a segment prefix: the emulator would divide by zero itself.
  const std::vector<std::vector<uint8_t>> codes = {{0xB0, 0x05, 0xD4, 0x00, 0xCB}, {0xB0, 0x05, 0x2E, 0xD4, 0x00, 0xCB}};
  for (const auto& code : codes) {
    Machine m;
    const std::optional<uint16_t> seg = m.alloc_paragraphs(1, Machine::Use::code);
    ASSERT_TRUE(seg);
    m.copy_in({*seg, 0}, code);
    const CallResult r = m.far_call("AAM.EXE", {*seg, 0}, *seg);
    EXPECT_EQ(r.status, Status::cpu_fault);
    char where[16];
    // The MOV takes two bytes, so the fault lies at offset 2. In the second stub that is the
    // address of the 2Eh prefix, not of the D4h behind it: the instruction starts at its first
    // prefix.
    std::snprintf(where, sizeof where, "%04X:0002", *seg);
    EXPECT_EQ(r.message, std::string("AAM.EXE: divide error at ") + where);
    // The machine goes on: the next call runs.
    const uint8_t ret[] = {0xCB};
    // Overwriting the first byte is enough, since the RETF at offset 0 leaves before the old bytes
    // behind it are reached.
    m.copy_in({*seg, 0}, ret);
    const CallResult next = m.far_call("AAM.EXE", {*seg, 0}, *seg);
    EXPECT_TRUE(next.ok()) << next.message;
  }
}

TEST(CpuFaults, AnInstructionLongerThanFifteenBytesIsRefused) {
  // Prefixes before a NOP: 15 bytes in all run, 16 do not (the emulator would overrun its own buffer
  // with a few dozen of them).
  for (const int prefixes : {14, 15, 60}) {
    Machine m;
    // Eight paragraphs are 128 bytes; the longest case needs 62, that is 60 prefixes, the NOP and
    // the RETF.
    const std::optional<uint16_t> seg = m.alloc_paragraphs(8, Machine::Use::code);
    ASSERT_TRUE(seg);
    std::vector<uint8_t> code(static_cast<size_t>(prefixes), 0xF3);
    code.push_back(0x90);
    code.push_back(0xCB);
    m.copy_in({*seg, 0}, code);
    const CallResult r = m.far_call("LONG.EXE", {*seg, 0}, *seg);
    if (prefixes == 14) {
      EXPECT_TRUE(r.ok()) << r.message;
      continue;
    }
    EXPECT_EQ(r.status, Status::invalid_opcode) << prefixes;
    char where[16];
    std::snprintf(where, sizeof where, "%04X:0000", *seg);
    EXPECT_EQ(r.message, std::string("LONG.EXE: instruction longer than 15 bytes at ") + where);
  }
}

TEST_F(CallTest, EntryReturningWithAnotherStackPointerIsAStackFault) {
  const CallResult r = call(kUnbalanced);
  EXPECT_EQ(r.status, Status::stack_fault);
  // rfind() with position 0 can match only at the start, so this is a prefix test; the stack
  // values that follow in the message are left open.
  EXPECT_EQ(r.message.rfind("PROBE.DRV: returned with SS:SP ", 0), 0u) << r.message;
}

TEST_F(CallTest, EntryReturningWithAnotherFramePointerIsAStackFault) {
  const CallResult r = call(kLoseBp);
  EXPECT_EQ(r.status, Status::stack_fault);
  EXPECT_EQ(r.message.rfind("PROBE.DRV: returned with BP ", 0), 0u) << r.message;
  EXPECT_TRUE(call(kFrame, 1).ok()) << "a well-behaved entry keeps BP";
}

TEST_F(CallTest, NestedCallFromAServiceIsRefused) {
  CallResult inner;
  m.hook_interrupt(0x10, [&](Machine& mm, Registers&) {
    // The hook runs while the outer call is still on the CPU. The refusal must come back as a
    // status and leave the outer call able to finish, which the ASSERT below checks.
    inner = mm.far_call("INNER.DRV", FarPtr{seg, at(kMul32)}, seg, 1, 1);
    return true;
  });
  ASSERT_TRUE(call(kBios10, 0x0F00, 0, 0, 0).ok());
  EXPECT_EQ(inner.status, Status::busy);
  EXPECT_EQ(inner.message, "INNER.DRV: far call while emulated code is running");
}

TEST_F(CallTest, InterruptHooksComeBeforeTheBiosAndMayDecline) {
  int asked = 0;
  // The return value decides who serves the interrupt: true ends it here with the registers as the
  // hook left them, false passes it on.
  m.hook_interrupt(0x10, [&](Machine&, Registers& r) {
    ++asked;
    if ((r.ax >> 8) != 0x6F) return false;  // not ours: on to the BIOS
    r.bx = 0xBEEF;
    return true;
  });
  CallResult r = call(kBios10, 0x6F00, 0, 0, 0);
  EXPECT_EQ(r.bx, 0xBEEF);
  r = call(kBios10, 0x0F00, 0x1234, 0, 0);
  // The BIOS answer to function 0Fh: AH = 50h, 80 columns, and AL = 03h, the text mode. The hook
  // was asked first here too, hence the count of 2.
  EXPECT_EQ(r.ax, 0x5003);
  EXPECT_EQ(asked, 2);
}

TEST_F(CallTest, TooManyArgumentsAreRefused) {
  // 257 words are 514 bytes and would fit the 16 KB stack, so the refusal comes from the number of
  // arguments and not from lack of room.
  const std::vector<uint16_t> args(257, 0);
  EXPECT_EQ(m.far_call("PROBE.DRV", FarPtr{seg, at(kFrame)}, seg, args).status,
            Status::bad_argument);
}

TEST(Memory, AllocationsArePlacedInOrderAndRefusedWhenFull) {
  Machine m;
  const uint32_t free_before = m.free_paragraphs();
  const std::optional<uint16_t> a = m.alloc_paragraphs(0x10);
  const std::optional<uint16_t> b = m.alloc_paragraphs(1);
  ASSERT_TRUE(a && b);
  // Blocks follow each other with no header between them, so 10h + 1 paragraphs cost exactly 11h.
  // A request for zero, or for one more than is left, fails, while one for the exact remainder
  // succeeds.
  EXPECT_EQ(*b, *a + 0x10);
  EXPECT_EQ(m.free_paragraphs(), free_before - 0x11);
  EXPECT_FALSE(m.alloc_paragraphs(0));
  EXPECT_FALSE(m.alloc_paragraphs(m.free_paragraphs() + 1));
  EXPECT_TRUE(m.alloc_paragraphs(m.free_paragraphs()));
  EXPECT_EQ(m.free_paragraphs(), 0u);
  EXPECT_LE(*a + free_before, 0xA000u) << "allocations stay below video memory";
}

TEST(Memory, DataBlocksCannotBeExecuted) {
  Machine m;
  // Allocated without Use::code, so even a plain RETF, which would run in a code block, is stopped
  // at the fetch.
  const uint16_t data = *m.alloc_paragraphs(1);
  const uint8_t retf[] = {0xCB};
  m.copy_in({data, 0}, retf);
  const CallResult r = m.far_call("DATA.BIN", FarPtr{data, 0}, data);
  EXPECT_EQ(r.status, Status::bad_fetch);
}

TEST(Memory, AccessesWrapAtOneMegabyteAndRomIgnoresWrites) {
  Machine m;
  m.write8({0xFFFF, 0x0010}, 0x5A);  // FFFF:0010 is linear 0 on an 8086
  EXPECT_EQ(m.read8({0, 0}), 0x5A);
  const uint8_t before = m.read8({0xF000, 0x0100});
  // The complement differs from the old byte in every bit, so a write that got through could not
  // go unnoticed.
  m.write8({0xF000, 0x0100}, uint8_t(~before));
  EXPECT_EQ(m.read8({0xF000, 0x0100}), before);
}

TEST(Memory, MappedDeviceAnswersItsRange) {
  // The answers encode the address: bytes 34h and 35h at A1234h and A1235h make the word 3534h,
  // low byte first. A write packs address and value into one number, A0002h and 77h giving
  // A000277h.
  struct Plane : MemoryDevice {
    uint8_t read8(uint32_t a) override { return uint8_t(a); }
    void write8(uint32_t a, uint8_t v) override { last = a << 8 | v; }
    uint32_t last = 0;
  } plane;
  Machine m;
  // A range whose end lies before its start is refused.
  EXPECT_FALSE(m.map_memory(0xB0000, 0xAFFFF, &plane));
  ASSERT_TRUE(m.map_memory(0xA0000, 0xAFFFF, &plane));
  EXPECT_EQ(m.read16({0xA000, 0x1234}), 0x3534);
  m.write8({0xA000, 0x0002}, 0x77);
  EXPECT_EQ(plane.last, 0xA000277u);
  m.write8({0xB800, 0}, 0x41);
  EXPECT_EQ(m.read8({0xB800, 0}), 0x41) << "outside the range memory is RAM";
}

TEST(Memory, ResetIsPowerOnButKeepsWhatIsAttached) {
  struct Tag : MemoryDevice, PortDevice {
    uint8_t read8(uint32_t) override { return 0x5A; }
    void write8(uint32_t, uint8_t) override {}
    uint8_t in8(uint16_t) override { return 0xA5; }
    void out8(uint16_t, uint8_t) override {}
  } tag;
  Machine m;
  std::string console;
  m.set_console([&](std::string_view s) { console += s; });
  ASSERT_TRUE(m.map_memory(0xA0000, 0xAFFFF, &tag));
  ASSERT_TRUE(m.map_ports(0x330, 0x331, &tag));
  const std::optional<uint16_t> first = m.alloc_paragraphs(16);
  ASSERT_TRUE(first);
  m.write8({*first, 0}, 0x42);
  m.set_vector(0x60, {0x1234, 0x5678});
  m.reset();
  // Getting the same segment again also gives the next check its meaning: the byte read there is
  // the one that held 42h before the reset.
  EXPECT_EQ(m.alloc_paragraphs(16), first) << "the allocator starts again";
  EXPECT_EQ(m.read8({*first, 0}), 0) << "memory is cleared";
  EXPECT_EQ(m.vector(0x60), m.default_vector(0x60));
  EXPECT_EQ(m.read8({0xA000, 0}), 0x5A) << "the device stays mapped";
  // The kept console hears the program: int 21h 02h from a stub written after the reset.
  const std::optional<uint16_t> code = m.alloc_paragraphs(1, Machine::Use::code);
  ASSERT_TRUE(code);
  const uint8_t stub[] = {0xB4, 0x02, 0xB2, 'k', 0xCD, 0x21, 0xCB};  // mov ah,2 / mov dl,'k' / int 21h / retf
  m.copy_in({*code, 0}, stub);
  EXPECT_TRUE(m.far_call("stub", {*code, 0}, *code).ok());
  EXPECT_EQ(console, "k");
}

// The first device mapped answers where ranges overlap, also inside a page that two devices share,
// whether the CPU or the host asks; ports likewise, and the machine's own ports stay its own.
TEST(Memory, FirstMappedDeviceAnswersForTheCpuAndTheHost) {
  // A value read names the device that gave it, and `written` keeps the address of the last write.
  struct Tag : MemoryDevice, PortDevice {
    explicit Tag(uint8_t t) : tag(t) {}
    uint8_t read8(uint32_t) override { return tag; }
    void write8(uint32_t a, uint8_t) override { written = a; }
    uint8_t in8(uint16_t) override { return tag; }
    void out8(uint16_t, uint8_t) override {}
    uint8_t tag;
    uint32_t written = 0;
  } a(0xAA), b(0xBB);
  Machine m;
  ASSERT_TRUE(m.map_memory(0xA0800, 0xA0FFF, &a));  // half a page
  // Page A0000h is now shared: a has its upper half and b the rest, although b's range covers it
  // all. Page A1000h belongs to b alone, so the stub reaches both kinds of page.
  ASSERT_TRUE(m.map_memory(0xA0000, 0xAFFFF, &b));
  ASSERT_TRUE(m.map_ports(0x300, 0x301, &a));
  ASSERT_TRUE(m.map_ports(0x301, 0x302, &b));
  ASSERT_TRUE(m.map_ports(0x3F8, 0x3FF, &b));  // COM1's ports: the UART keeps them
  const uint16_t seg = *m.alloc_paragraphs(4, Machine::Use::code);
  const uint8_t code[] = {
      0x1E,                          // push ds
      0xB8, 0x00, 0xA0, 0x8E, 0xD8,  // mov ax, A000h; mov ds, ax
      0xA0, 0x00, 0x09,              // mov al, [0900h]   a
      0x8A, 0x26, 0x00, 0x01,        // mov ah, [0100h]   b
      0x8A, 0x1E, 0x00, 0x10,        // mov bl, [1000h]   b, the next page
      0xA2, 0x02, 0x09,              // mov [0902h], al   a
      0x1F,                          // pop ds
      0xBA, 0x01, 0x03, 0xEC,        // mov dx, 301h; in al, dx   a
      0x42, 0xEC, 0x88, 0xC7,        // inc dx; in al, dx; mov bh, al   b
      0xBA, 0xFD, 0x03, 0xEC,        // mov dx, 3FDh; in al, dx   COM1's line status
      0xCB};                         // retf
  m.copy_in({seg, 0}, code);
  const CallResult r = m.far_call("TAGS.BIN", FarPtr{seg, 0}, seg);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.ax, 0xBB60) << "a, overwritten by the UART's line status 60h";
  // BL comes from A1000h, in the page b has to itself, and BH from port 302h, which a does not
  // cover.
  EXPECT_EQ(r.bx, 0xBBBB);
  EXPECT_EQ(a.written, 0xA0902u);
  // The last byte of a's range, then the last byte before it: an error of one at either edge
  // changes the tag.
  EXPECT_EQ(m.read8({0xA000, 0x0FFF}), 0xAA);
  EXPECT_EQ(m.read8({0xA000, 0x07FF}), 0xBB);
}

using DosTest = ProbeTest;

TEST_F(DosTest, PrintStringGoesToTheConsoleSink) {
  std::string out;
  m.set_console([&](std::string_view s) { out += s; });
  // The probe takes AX, BX, CX and DX in that order, so the string's offset goes last, as DX.
  const CallResult r = call(kDos21, 0x0900, 0, 0, at(kDollar));
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(out, "Hello");
  EXPECT_EQ(r.ax & 0xFF, '$');
  call(kDos21, 0x0200, 0, 0, 0x00E0);  // character output, a cp866 byte passed on unchanged
  EXPECT_EQ(out, "Hello\xE0");
}

TEST_F(DosTest, PrintStringWithoutTerminatorInItsSegmentIsAnError) {
  std::string out;
  m.set_console([&](std::string_view s) { out += s; });
  const uint16_t big = *m.alloc_paragraphs(0x1000);  // 64 KB without a '$'
  // DS is the new block and DX = FFF0h, which leaves 16 bytes up to the end of the segment, none
  // of them a '$'. Nothing may reach the sink, not even the bytes before the failure.
  const CallResult r = m.far_call("PROBE.DRV", FarPtr{seg, at(kDos21)}, big, 0x0900, 0, 0, 0xFFF0);
  EXPECT_EQ(r.status, Status::bad_argument);
  char expected[80];
  std::snprintf(expected, sizeof expected, "PROBE.DRV: string without '$' at %04X:FFF0 at ", big);
  EXPECT_EQ(r.message.rfind(expected, 0), 0u) << r.message;
  EXPECT_EQ(out, "");
}

TEST_F(DosTest, SetAndGetVector) {
  // Used as an address only; the text there is never executed.
  const FarPtr handler{seg, at(kText)};
  ASSERT_TRUE(call(kDos21, 0x2560, 0, 0, handler.off).ok());
  EXPECT_EQ(m.vector(0x60), handler);
  const CallResult r = call(kDos21, 0x3560, 0, 0, 0);
  EXPECT_EQ(word(kOutEs), seg);
  EXPECT_EQ(r.bx, handler.off);
  EXPECT_EQ(m.vector(0x61), m.default_vector(0x61));
}

TEST_F(DosTest, TimeComesFromTheClock) {
  m.set_clock([] { return DosTime{13, 45, 7, 89}; });
  ASSERT_TRUE(call(kDos21, 0x2C00, 0, 0, 0).ok());
  // CH = 0Dh is hour 13 and CL = 2Dh minute 45; below, DH = 07h is the second and DL = 59h the 89
  // hundredths.
  EXPECT_EQ(word(kOutCx), 0x0D2D);
  EXPECT_EQ(word(kOutDx), 0x0759);
}

TEST_F(DosTest, UnsupportedFunctionIsReported) {
  const CallResult r = call(kDos21, 0x4800, 0, 0, 0);
  EXPECT_EQ(r.status, Status::unhandled_interrupt);
  EXPECT_NE(r.message.find("unhandled interrupt 21h (AX=4800)"), std::string::npos) << r.message;
}

}  // namespace
}  // namespace machine

namespace machine {
namespace {

// Standard output into a pipe for the length of a test.
class StdoutPipe {
 public:
  // Text buffered earlier is flushed first, or it would land in the pipe. The read end does not
  // block, so that arrived() can come back from an empty pipe.
  StdoutPipe() {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    EXPECT_EQ(pipe(fds_), 0);
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    dup2(fds_[1], STDOUT_FILENO);
  }
  // The flush must come before dup2(): what is still buffered then goes into the pipe and not to
  // the real standard output.
  ~StdoutPipe() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    close(fds_[0]);
    close(fds_[1]);
  }
  // Takes what has reached the descriptor so far and empties the pipe, so that a later call sees
  // new text only. The loop ends when read() fails on the empty pipe.
  std::string arrived() {
    std::string got;
    char buf[256];
    for (ssize_t n; (n = read(fds_[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    return got;
  }

 private:
  int saved_ = -1;
  int fds_[2] = {-1, -1};
};

TEST(Console, TextIsFlushedAtKeyWaitsNotPerCall) {
  Machine m;
  StdoutPipe out;
  write_stdout_throttled("a");  // a long pause before: out at once
  std::string first = out.arrived();
  write_stdout_throttled("b");
  write_stdout_throttled("c");
  const std::string between = out.arrived();  // a program printing in a loop pays no write per character
  m.notify_key_wait();
  const std::string after = out.arrived();
  // Joined together the three parts show that nothing was lost, doubled or reordered, wherever the
  // flushes fell.
  EXPECT_EQ(first + between + after, "abc");
  EXPECT_EQ(between, "");
  EXPECT_EQ(after, between.empty() ? "bc" : "");
}

}  // namespace
}  // namespace machine

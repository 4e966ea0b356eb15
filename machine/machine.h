// The PC the 16-bit driver files run on: an 8086-class CPU in real mode with 1 MB of memory,
// the interrupt vector table and BIOS data area, the text-mode video BIOS (int 10h), the DOS
// services drivers and small programs use (int 21h), two 8250 UARTs and an 8259 interrupt
// controller.
//
// The host program owns the machine and calls into emulated code with far_call() (a driver entry,
// with the stack frame the call thunks build) or run_program() (an MZ program, see dos_program.h).
// Pending UART interrupts run their installed handlers at the next far_call() or on
// service_interrupts(). Later hardware (VGA planes, add-in boards) plugs in through map_memory(),
// map_ports() and hook_interrupt() without touching the core.
//
// Memory map:
//   0000:0000  interrupt vector table       0040:0000  BIOS data area
//   0060:0000  the call stack (16 KB)       0460:0000  paragraphs handed out by alloc_paragraphs()
//   A000:0000  video memory (B800 colour text, B000 monochrome text)
//   F000:0000  BIOS stubs (return HLT, one INT n / IRET stub per vector)
// Code may only be executed from allocated code blocks and the BIOS stubs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace machine {

struct FarPtr {
  uint16_t seg = 0;
  uint16_t off = 0;
  friend bool operator==(const FarPtr&, const FarPtr&) = default;
};

// Real-mode linear address, wrapped to 1 MB as on an 8086.
constexpr uint32_t linear(uint16_t seg, uint16_t off) {
  return ((uint32_t{seg} << 4) + off) & 0xFFFFF;
}
constexpr uint32_t kMemorySize = 0x100000;

enum class Status {
  ok,
  budget_exceeded,      // instruction budget used up
  invalid_opcode,
  bad_fetch,            // execution outside loaded code
  unhandled_interrupt,  // INT n with no handler, or an unsupported BIOS/DOS function
  cpu_fault,            // other CPU exception (divide error, ...)
  halted,               // HLT outside the machine's return stub
  stack_fault,          // returned with SS:SP not as the call left them
  program_ended,        // int 21h 4Ch / int 20h: normal for run_program(), an error in far_call()
  busy,                 // far_call() while emulated code is already running
  bad_argument,
};

struct CallResult {
  Status status = Status::ok;
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint8_t exit_code = 0;  // with Status::program_ended
  std::string message;    // "<driver>: <what> at CS:IP", empty when ok
  bool ok() const { return status == Status::ok; }
};

struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, sp = 0;
  uint16_t cs = 0, ds = 0, es = 0, ss = 0, ip = 0, flags = 0;
};

// The halves of a register: AH and AL of AX, and so on.
inline uint8_t hi(uint16_t v) { return uint8_t(v >> 8); }
inline uint8_t lo(uint16_t v) { return uint8_t(v); }
inline uint16_t with_hi(uint16_t v, uint8_t h) { return uint16_t(h << 8 | lo(v)); }
inline uint16_t with_lo(uint16_t v, uint8_t l) { return uint16_t((v & 0xFF00) | l); }

// A device answering a range of memory (for example the VGA planes at A000h). Word accesses
// arrive as two byte accesses, low address first.
class MemoryDevice {
 public:
  virtual ~MemoryDevice() = default;
  virtual uint8_t read8(uint32_t address) = 0;
  virtual void write8(uint32_t address, uint8_t value) = 0;
};

// A device answering a range of I/O ports. Word accesses arrive as two byte accesses.
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t in8(uint16_t port) = 0;
  virtual void out8(uint16_t port, uint8_t value) = 0;
};

class Machine;
// Sees INT n before the built-in services; returns true when it handled the call (it may change
// the registers), false to pass it on to the next hook or the built-in service.
using InterruptHook = std::function<bool(Machine&, Registers&)>;

// What the front-ends show: the active text page of the machine's video memory.
struct TextScreen {
  uint8_t mode = 3;  // BIOS video mode
  uint8_t rows = 25;
  uint8_t columns = 80;
  std::span<const uint8_t> cells;  // rows * columns * 2 bytes: character, attribute
  uint8_t cursor_row = 0;
  uint8_t cursor_column = 0;
  uint8_t cursor_start = 6;  // scan lines; bit 5 of the start line hides the cursor
  uint8_t cursor_end = 7;
  bool cursor_visible = true;
  uint64_t generation = 0;  // changes whenever cells, cursor or mode change
};

struct DosTime {
  uint8_t hour = 0, minute = 0, second = 0, hundredths = 0;
};

struct UartState {
  uint16_t base = 0;
  uint16_t divisor = 0;
  uint8_t ier = 0, iir = 1, lcr = 0, mcr = 0, lsr = 0x60, msr = 0, scratch = 0;
};

struct PicState {
  uint8_t imr = 0xFF, irr = 0, isr = 0;
};

class Machine {
 public:
  Machine();
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // --- memory (addresses wrap at 1 MB; mapped devices are honoured) ---
  uint8_t read8(FarPtr p) const;
  uint16_t read16(FarPtr p) const;
  void write8(FarPtr p, uint8_t value);
  void write16(FarPtr p, uint16_t value);
  void copy_in(FarPtr dst, std::span<const uint8_t> bytes);
  void copy_out(FarPtr src, std::span<uint8_t> out) const;

  // Hands out `count` zeroed paragraphs from the free area and returns their segment, or nothing
  // when they do not fit. Blocks are never released. `code` blocks may be executed.
  enum class Use { data, code };
  std::optional<uint16_t> alloc_paragraphs(uint32_t count, Use use = Use::data);
  uint32_t free_paragraphs() const;

  // --- running emulated code ---
  // Calls the far procedure at `entry` with DS = `ds` and the stack a binding thunk builds:
  // `args` (first argument first; a far pointer is two words, offset first) pushed right to left,
  // then the 6-byte gap (the caller's DS and far return address), then the return address:
  //   SP+0 return IP, SP+2 return CS, SP+4 caller's DS, SP+6 caller's IP, SP+8 caller's CS,
  //   SP+10 first argument, SP+12 second ...
  // Returns AX and BX; an entry that comes back with another SS:SP or BP is a stack_fault.
  // `driver` names the file in error messages. Pending interrupts are
  // serviced first; if a handler fails, its result is returned and the entry is not called.
  CallResult far_call(std::string_view driver, FarPtr entry, uint16_t ds,
                      std::span<const uint16_t> args);
  template <class... Args>
    requires(std::is_integral_v<Args> && ...)
  CallResult far_call(std::string_view driver, FarPtr entry, uint16_t ds, Args... args) {
    const uint16_t words[] = {static_cast<uint16_t>(args)..., 0};
    return far_call(driver, entry, ds, std::span<const uint16_t>(words, sizeof...(Args)));
  }

  // Polls the UARTs' host ends and runs the handlers of pending, unmasked interrupts until none
  // is left (bounded). The default handlers of untaken vectors just acknowledge.
  CallResult service_interrupts();

  // Runs from `start` with the given segment registers until the program ends (int 21h 4Ch or
  // int 20h); status program_ended with exit_code is the normal result. See dos_program.h.
  CallResult run_program(std::string_view name, FarPtr start, uint16_t ss, uint16_t sp,
                         uint16_t ds, uint16_t es);

  // Back to the power-on state: memory, BIOS data and vectors, the allocator, UARTs, PIC and the
  // instruction budget as a new machine has them. What is attached stays: mapped devices (whose own
  // state is their owner's), interrupt hooks, the console, clock and listeners.
  void reset();

  // Instructions one far_call, interrupt handler or program may execute (default 100 million).
  void set_instruction_budget(uint64_t instructions);
  uint64_t instructions_executed() const;
  // Registers as the last run left them.
  Registers registers() const;

  // --- interrupt vectors ---
  FarPtr vector(uint8_t n) const;
  void set_vector(uint8_t n, FarPtr handler);
  FarPtr default_vector(uint8_t n) const;  // the BIOS stub a vector points to at power-on

  // --- seams for later hardware; devices are not owned and must outlive their use ---
  // Both return false (and map nothing) for an empty or out-of-range range or a null device.
  // Memory devices take precedence over RAM; the machine's own ports (20h-21h, the UARTs) over
  // port devices.
  bool map_memory(uint32_t first, uint32_t last, MemoryDevice* device);
  bool map_ports(uint16_t first, uint16_t last, PortDevice* device);
  void hook_interrupt(uint8_t n, InterruptHook hook);  // newest hook is asked first

  // --- console, clock, screen, keyboard waits ---
  // int 21h 09h/02h output, as code-page 866 bytes. Default: standard output, converted to UTF-8.
  void set_console(std::function<void(std::string_view cp866)> sink);
  void set_clock(std::function<DosTime()> clock);  // int 21h 2Ch; default: host local time
  TextScreen text_screen() const;
  // Called after a run (far_call, handler, program) that changed the text screen since the
  // listener was installed or last called.
  void set_screen_listener(std::function<void()> listener);
  // Whoever waits for a key (the DOS keyboard) calls notify_key_wait() first, so that a
  // front-end can bring the screen up to date.
  void set_key_wait_listener(std::function<void()> listener);
  void notify_key_wait();

  // --- serial ports 0 (COM1, 3F8h, IRQ 4) and 1 (COM2, 2F8h, IRQ 3) ---
  // The UART's other end: a host file descriptor (pty, device, pipe; not owned), or -1 for
  // nothing. With a descriptor the modem lines CTS, DSR and DCD read as set.
  void attach_uart(int port, int fd);
  void set_uart_modem_lines(int port, uint8_t msr_status_bits);  // bits 10h CTS ... 80h DCD
  void signal_uart_line_error(int port, uint8_t lsr_error_bits);  // 02h OE .. 10h BI
  UartState uart_state(int port) const;
  PicState pic_state() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Writes to standard output through stdio's buffer and flushes it at most every 200 ms, so that a
// program printing in a loop does not pay a write per character. The rest goes out at the next key
// wait (notify_key_wait) or at exit.
void write_stdout_throttled(std::string_view bytes);

// Segment of the BIOS stubs, and the offset of the HLT every run returns to.
constexpr uint16_t kBiosSegment = 0xF000;
constexpr uint16_t kReturnStub = 0x0000;

}  // namespace machine

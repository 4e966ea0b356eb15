// CPU glue: libx86emu runs the code, with one memory/port callback that routes every access to
// RAM, devices or the machine's own chips, and one interrupt callback that either lets the CPU
// take a vector a program installed or answers the BIOS and DOS services natively.
#include <chrono>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <ctime>

#include "dos/codepage.h"
#include "machine/machine_impl.h"

namespace machine {

namespace {

constexpr uint16_t kFlagsIf = 0x0202;  // IF set, and the always-one bit
constexpr uint16_t kFlagsNoIf = 0x0002;
constexpr size_t kMaxArgs = 256;
// BP as the caller leaves it for an entry or an interrupt handler, which must give it back.
constexpr uint16_t kCallerFrame = 0x3FFE;
constexpr int kMaxDeliveries = 65536;  // interrupts one service_interrupts() may take

Machine::Impl& impl_of(x86emu_t* emu) { return *static_cast<Machine::Impl*>(emu->_private); }

// The result of a run that was refused before any code ran.
CallResult refused(Status status, std::string message) {
  CallResult r;
  r.status = status;
  r.message = std::move(message);
  return r;
}

int access_bytes(unsigned type) {
  switch (type & 0xFF) {
    case X86EMU_MEMIO_16:
      return 2;
    case X86EMU_MEMIO_32:
      return 4;
    default:
      return 1;
  }
}

// An instruction is at most 15 bytes long (a longer one faults on a 386). libx86emu itself has no
// limit, and writes every prefix of a longer one into its disassembly buffer, past its end: a fetch
// `end` bytes (exclusive) from the instruction's start is refused beyond 15.
inline bool within_instruction(const x86emu_t* emu, uint32_t end) {
  return ((end - emu->x86.R_CS_BASE - emu->x86.saved_eip) & 0xFFFFF) <= 15;
}

// Kept out of line so that the fast path below needs no stack frame.
[[gnu::noinline]] unsigned memio_routed(x86emu_t* emu, u32 addr, u32* val, unsigned type) {
  Machine::Impl& m = impl_of(emu);
  const int n = access_bytes(type);
  const unsigned kind = type & 0xFF00;
  if (kind == X86EMU_MEMIO_I || kind == X86EMU_MEMIO_O) {
    u32 v = 0;
    for (int i = 0; i < n; ++i) {
      const uint16_t port = uint16_t(addr + i);
      if (kind == X86EMU_MEMIO_I)
        v |= u32{m.port_in(port)} << (8 * i);
      else
        m.port_out(port, uint8_t(*val >> (8 * i)));
    }
    if (kind == X86EMU_MEMIO_I) *val = v;
    return 0;
  }
  const uint32_t a = addr & 0xFFFFF;
  if (kind == X86EMU_MEMIO_X && !within_instruction(emu, a + n)) {
    m.stop_with(Status::invalid_opcode, "instruction longer than 15 bytes");
    *val = 0xF4F4F4F4u;  // HLT, so the instruction under way does nothing
    return 0;
  }
  if (kind == X86EMU_MEMIO_X && !(m.exec[a >> 4] && m.exec[((a + n - 1) & 0xFFFFF) >> 4])) {
    const uint32_t bad = m.exec[a >> 4] ? ((a + n - 1) & ~15u) : a;  // first byte not executable
    m.stop_with_at(Status::bad_fetch, "execution outside loaded code", emu->x86.R_CS,
                   uint16_t(bad - emu->x86.R_CS_BASE));
    *val = 0xF4F4F4F4u;  // HLT, so the instruction under way does nothing
    return 0;
  }
  if (kind == X86EMU_MEMIO_W) {
    for (int i = 0; i < n; ++i) m.write8(a + i, uint8_t(*val >> (8 * i)));
  } else {
    u32 v = 0;
    for (int i = 0; i < n; ++i) v |= u32{m.read8(a + i)} << (8 * i);
    *val = v;
  }
  return 0;
}

// Byte and word data in plain RAM (below the text screen, ROM and any mapped device), byte data
// of a page one device answers (the VGA window), and byte ports, served directly.
[[gnu::noinline]] unsigned memio_data(x86emu_t* emu, u32 addr, u32* val, unsigned type) {
  Machine::Impl& m = impl_of(emu);
  const uint32_t a = addr & 0xFFFFF;
  uint8_t* mem = m.mem.data();
  switch (type) {
    case X86EMU_MEMIO_X | X86EMU_MEMIO_16:
      if (a + 1 < m.plain_limit && m.exec[a >> 4] && m.exec[(a + 1) >> 4] && within_instruction(emu, a + 2)) {
        *val = u32{mem[a]} | u32{mem[a + 1]} << 8;
        return 0;
      }
      break;
    case X86EMU_MEMIO_R | X86EMU_MEMIO_8:
      if (a < m.plain_limit) {
        *val = mem[a];
        return 0;
      }
      if (MemoryDevice* d = m.page_device[a / kDevicePageBytes]) {
        *val = d->read8(a);
        return 0;
      }
      break;
    case X86EMU_MEMIO_R | X86EMU_MEMIO_16:
      if (a + 1 < m.plain_limit) {
        *val = u32{mem[a]} | u32{mem[a + 1]} << 8;
        return 0;
      }
      break;
    case X86EMU_MEMIO_W | X86EMU_MEMIO_8:
      if (a < m.plain_limit) {
        mem[a] = uint8_t(*val);
        return 0;
      }
      if (MemoryDevice* d = m.page_device[a / kDevicePageBytes]) {
        d->write8(a, uint8_t(*val));
        return 0;
      }
      break;
    case X86EMU_MEMIO_W | X86EMU_MEMIO_16:
      if (a + 1 < m.plain_limit) {
        mem[a] = uint8_t(*val);
        mem[a + 1] = uint8_t(*val >> 8);
        return 0;
      }
      break;
    case X86EMU_MEMIO_O | X86EMU_MEMIO_8:
      m.port_out(uint16_t(addr), uint8_t(*val));
      return 0;
    case X86EMU_MEMIO_O | X86EMU_MEMIO_16:  // out dx, ax: index and data of a register pair
      m.port_out(uint16_t(addr), uint8_t(*val));
      m.port_out(uint16_t(addr + 1), uint8_t(*val >> 8));
      return 0;
    case X86EMU_MEMIO_I | X86EMU_MEMIO_8:
      *val = m.port_in(uint16_t(addr));
      return 0;
    default:
      break;
  }
  return memio_routed(emu, addr, val, type);
}

// Every instruction byte comes this way, one call each: the byte fetch from loaded code is kept to
// a few loads and compares, with no stack frame.
unsigned memio(x86emu_t* emu, u32 addr, u32* val, unsigned type) {
  const Machine::Impl& m = impl_of(emu);
  const uint32_t a = addr & 0xFFFFF;
  if (type == (X86EMU_MEMIO_X | X86EMU_MEMIO_8) && a < m.plain_limit && m.exec[a >> 4] &&
      within_instruction(emu, a + 1)) {
    *val = m.mem[a];
    return 0;
  }
  return memio_data(emu, addr, val, type);
}

int intr(x86emu_t* emu, u8 n, unsigned type) { return impl_of(emu).interrupt(n, type); }

// libx86emu divides by zero itself for AAM with a base of 0, where a PC raises a divide error; the host
// then delivers SIGFPE, which would end the whole program. The handler leaves the run under way, which
// reports the divide error; a SIGFPE outside a run goes to the handler that was there before.
thread_local sigjmp_buf* fpe_exit = nullptr;
struct sigaction fpe_previous {};

void on_fpe(int signal_number) {
  if (fpe_exit) siglongjmp(*fpe_exit, 1);
  sigaction(SIGFPE, &fpe_previous, nullptr);
  raise(signal_number);
}

void catch_emulator_fpe() {
  static const bool installed = [] {
    struct sigaction sa {};
    sa.sa_handler = on_fpe;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_NODEFER;  // not blocked in the handler, so no signal mask needs restoring after the jump
    return sigaction(SIGFPE, &sa, &fpe_previous) == 0;
  }();
  (void)installed;
}

void default_console(std::string_view bytes) { write_stdout_throttled(dos::cp866_to_utf8(bytes)); }

DosTime host_time() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return DosTime{uint8_t(local.tm_hour), uint8_t(local.tm_min), uint8_t(local.tm_sec),
                 uint8_t(ts.tv_nsec / 10'000'000)};
}

}  // namespace

std::string hex4(uint16_t v) {
  char b[5];
  std::snprintf(b, sizeof b, "%04X", v);
  return b;
}

std::string hex2(uint8_t v) {
  char b[3];
  std::snprintf(b, sizeof b, "%02X", v);
  return b;
}

Machine::Impl::Impl(Machine& m) : self(m), mem(kMemorySize, 0), exec(0x10000, 0) {
  emu = x86emu_new(X86EMU_PERM_RWX, X86EMU_PERM_RW);
  emu->_private = this;
  x86emu_set_memio_handler(emu, memio);
  x86emu_set_intr_handler(emu, intr);
  catch_emulator_fpe();

  // BIOS stubs: the return HLTs, then INT n; IRET for every vector, which the IVT points at.
  mem[kRomStart + kReturnStub] = 0xF4;
  mem[kRomStart + kCallerStub] = 0xF4;
  for (unsigned n = 0; n < 256; ++n) {
    const uint32_t stub = kRomStart + kVectorStubs + 3 * n;
    mem[stub] = 0xCD;
    mem[stub + 1] = uint8_t(n);
    mem[stub + 2] = 0xCF;
    mem[4 * n] = uint8_t(kVectorStubs + 3 * n);
    mem[4 * n + 1] = uint8_t((kVectorStubs + 3 * n) >> 8);
    mem[4 * n + 2] = uint8_t(kBiosSegment);
    mem[4 * n + 3] = uint8_t(kBiosSegment >> 8);
  }
  for (uint32_t p = 0; p < (kVectorStubs + 3 * 256 + 15) / 16; ++p) exec[kBiosSegment + p] = 1;

  set_bda16(kBdaCom1, 0x3F8);
  set_bda16(kBdaCom1 + 2, 0x2F8);
  set_bda16(kBdaEquipment, 0x0420);  // two serial ports, 80x25 colour display
  set_bda16(kBdaMemoryKb, 640);
  set_video_mode(3, true);

  console = default_console;
  clock = host_time;
}

Machine::Impl::~Impl() { x86emu_done(emu); }

MemoryDevice* Machine::Impl::device_at(uint32_t a) const {
  if (a < lowest_mapped) return nullptr;
  const uint32_t page = a / kDevicePageBytes;
  if (page_device[page] || !page_shared[page]) return page_device[page];
  for (const MemoryMap& map : memory_maps)
    if (a >= map.first && a <= map.last) return map.device;
  return nullptr;
}

uint8_t Machine::Impl::read8(uint32_t a) const {
  a &= 0xFFFFF;
  if (MemoryDevice* d = device_at(a)) return d->read8(a);
  return mem[a];
}

void Machine::Impl::write8(uint32_t a, uint8_t v) {
  a &= 0xFFFFF;
  if (MemoryDevice* d = device_at(a)) {
    d->write8(a, v);
    return;
  }
  if (a >= kRomStart) return;  // ROM
  if (a >= 0xB0000 && a < 0xC0000 && mem[a] != v) ++screen_generation;
  mem[a] = v;
}

uint8_t Machine::Impl::port_in(uint16_t port) {
  if (port < kTablePorts && port_device[port]) return port_device[port]->in8(port);
  if ((port & 0xFFF8) == 0x3F8 || (port & 0xFFF8) == 0x2F8) {
    const uint8_t v = uarts[port < 0x300 ? 1 : 0].in8(uint8_t(port & 7));
    update_irq_lines();
    return v;
  }
  if (port == 0x20 || port == 0x21) return pic.in8(port);
  for (const PortMap& map : port_maps)
    if (port >= map.first && port <= map.last) return map.device->in8(port);
  return 0xFF;  // nothing on the bus
}

void Machine::Impl::port_out(uint16_t port, uint8_t v) {
  if (port < kTablePorts && port_device[port]) {
    port_device[port]->out8(port, v);
    return;
  }
  if ((port & 0xFFF8) == 0x3F8 || (port & 0xFFF8) == 0x2F8) {
    uarts[port < 0x300 ? 1 : 0].out8(uint8_t(port & 7), v);
    update_irq_lines();
    return;
  }
  if (port == 0x20 || port == 0x21) {
    pic.out8(port, v);
    return;
  }
  for (const PortMap& map : port_maps) {
    if (port >= map.first && port <= map.last) {
      map.device->out8(port, v);
      return;
    }
  }
}

void Machine::Impl::update_irq_lines() {
  pic.set_line(4, uarts[0].irq_line());
  pic.set_line(3, uarts[1].irq_line());
}

Registers Machine::Impl::load_registers() const {
  const auto& x = emu->x86;
  Registers r;
  r.ax = x.R_AX, r.bx = x.R_BX, r.cx = x.R_CX, r.dx = x.R_DX;
  r.si = x.R_SI, r.di = x.R_DI, r.bp = x.R_BP, r.sp = x.R_SP;
  r.cs = x.R_CS, r.ds = x.R_DS, r.es = x.R_ES, r.ss = x.R_SS;
  r.ip = x.R_IP, r.flags = uint16_t(x.R_FLG);
  return r;
}

namespace {

// In real mode a segment register is its selector and base = selector * 16, all the library
// sets; most interrupt services leave them as they were, so the call is skipped then.
void set_segment(x86emu_t* emu, sel_t* seg, uint16_t value) {
  if (seg->sel != value || seg->base != uint32_t{value} << 4)
    x86emu_set_seg_register(emu, seg, value);
}

}  // namespace

void Machine::Impl::store_registers(const Registers& r) {
  auto& x = emu->x86;
  x.R_EAX = r.ax, x.R_EBX = r.bx, x.R_ECX = r.cx, x.R_EDX = r.dx;
  x.R_ESI = r.si, x.R_EDI = r.di, x.R_EBP = r.bp, x.R_ESP = r.sp;
  x.R_EIP = r.ip, x.R_FLG = r.flags;
  set_segment(emu, x.R_CS_SEL, r.cs);
  set_segment(emu, x.R_DS_SEL, r.ds);
  set_segment(emu, x.R_ES_SEL, r.es);
  set_segment(emu, x.R_SS_SEL, r.ss);
}

bool Machine::Impl::vector_installed(uint8_t n) const {
  const uint32_t entry = 4u * n;
  const uint16_t stub = uint16_t(kVectorStubs + 3 * n);
  if (plain_limit < 0x400) return self.vector(n) != self.default_vector(n);  // a device over the table
  return (mem[entry] | mem[entry + 1] << 8) != stub || (mem[entry + 2] | mem[entry + 3] << 8) != kBiosSegment;
}

void Machine::Impl::stop_with_at(Status s, std::string what, uint16_t cs, uint16_t ip) {
  if (!stop_result) {
    CallResult r;
    r.status = s;
    r.message = who + ": " + what + " at " + hex4(cs) + ":" + hex4(ip);
    stop_result = std::move(r);
  }
  x86emu_stop(emu);
}

void Machine::Impl::stop_with(Status s, std::string what) {
  stop_with_at(s, std::move(what), emu->x86.saved_cs, uint16_t(emu->x86.saved_eip));
}

int Machine::Impl::interrupt(uint8_t n, unsigned type) {
  // An INT n inside a BIOS stub was reached by chaining to the original vector: serve it here.
  const bool from_stub = emu->x86.saved_cs == kBiosSegment;
  if (!from_stub && vector_installed(n)) return 0;  // the program's handler
  if (type & INTR_TYPE_FAULT) {
    if (n == 6)
      stop_with(Status::invalid_opcode, "invalid opcode");
    else
      stop_with(Status::cpu_fault, "CPU exception " + hex2(n) + "h");
    return 1;
  }
  Registers r = load_registers();
  bool handled = false;
  for (auto it = hooks[n].rbegin(); !handled && it != hooks[n].rend(); ++it) handled = (*it)(self, r);
  if (!handled) handled = builtin_service(n, r);
  if (handled)
    store_registers(r);
  else
    stop_with(Status::unhandled_interrupt,
              "unhandled interrupt " + hex2(n) + "h (AX=" + hex4(r.ax) + ")");
  return 1;
}

bool Machine::Impl::builtin_service(uint8_t n, Registers& r) {
  switch (n) {
    case 0x10:
      return video_service(r);
    case 0x20:
      r.ax = 0x4C00;
      return dos_service(r);
    case 0x21:
      return dos_service(r);
    default:
      return false;
  }
}

void Machine::Impl::push(Registers& r, uint16_t v) {
  r.sp = uint16_t(r.sp - 2);
  write16(linear(r.ss, r.sp), v);
}

CallResult Machine::Impl::run(uint16_t expected_sp, std::optional<uint16_t> expected_bp) {
  stop_result.reset();
  running = true;
  emu->max_instr = emu->x86.R_TSC + budget;
  sigjmp_buf fpe_jump;
  sigjmp_buf* const outer_exit = fpe_exit;
  unsigned rc = 0;
  if (sigsetjmp(fpe_jump, 0) == 0) {
    fpe_exit = &fpe_jump;
    rc = x86emu_run(emu, X86EMU_RUN_MAX_INSTR);
  } else {
    emu->x86.intr_type = 0;  // the divide error it had raised before dividing is reported here instead
    stop_with(Status::cpu_fault, "divide error");
  }
  fpe_exit = outer_exit;
  running = false;

  const auto& x = emu->x86;
  if (!stop_result) {
    if (rc & X86EMU_RUN_MAX_INSTR) {
      stop_with_at(Status::budget_exceeded,
                   "instruction budget of " + std::to_string(budget) + " exceeded", x.R_CS, x.R_IP);
    } else if (x.R_CS != kBiosSegment || x.R_IP != kReturnStub + 1) {
      stop_with_at(Status::halted, "HLT", x.R_CS, uint16_t(x.R_IP - 1));
    } else if (x.R_SS != kStackSegment || x.R_SP != expected_sp) {
      stop_with_at(Status::stack_fault,
                   "returned with SS:SP " + hex4(x.R_SS) + ":" + hex4(x.R_SP) + " instead of " +
                       hex4(kStackSegment) + ":" + hex4(expected_sp),
                   x.R_CS, x.R_IP);
    } else if (expected_bp && x.R_BP != *expected_bp) {
      // the caller's frame pointer: its locals and arguments would be lost
      stop_with_at(Status::stack_fault,
                   "returned with BP " + hex4(x.R_BP) + " instead of " + hex4(*expected_bp), x.R_CS,
                   x.R_IP);
    }
  }
  CallResult result = stop_result.value_or(CallResult{});
  stop_result.reset();
  result.ax = x.R_AX;
  result.bx = x.R_BX;
  after_run();
  return result;
}

void Machine::Impl::after_run() {
  if (screen_generation == notified_generation) return;
  notified_generation = screen_generation;
  if (screen_listener) screen_listener();
}

// --- Machine ---

Machine::Machine() : impl_(std::make_unique<Impl>(*this)) {}
Machine::~Machine() = default;

void Machine::reset() {
  auto fresh = std::make_unique<Impl>(*this);
  Impl& old = *impl_;
  fresh->memory_maps = std::move(old.memory_maps);
  fresh->lowest_mapped = old.lowest_mapped;
  fresh->plain_limit = old.plain_limit;
  fresh->page_device = old.page_device;
  fresh->page_shared = old.page_shared;
  fresh->port_maps = std::move(old.port_maps);
  fresh->port_device = old.port_device;
  fresh->hooks = std::move(old.hooks);
  fresh->console = std::move(old.console);
  fresh->clock = std::move(old.clock);
  fresh->screen_listener = std::move(old.screen_listener);
  fresh->key_wait_listener = std::move(old.key_wait_listener);
  impl_ = std::move(fresh);
}

uint8_t Machine::read8(FarPtr p) const { return impl_->read8(linear(p.seg, p.off)); }
uint16_t Machine::read16(FarPtr p) const { return impl_->read16(linear(p.seg, p.off)); }
void Machine::write8(FarPtr p, uint8_t value) { impl_->write8(linear(p.seg, p.off), value); }
void Machine::write16(FarPtr p, uint16_t value) { impl_->write16(linear(p.seg, p.off), value); }

void Machine::copy_in(FarPtr dst, std::span<const uint8_t> bytes) {
  const uint32_t base = linear(dst.seg, dst.off);
  for (size_t i = 0; i < bytes.size(); ++i) impl_->write8(uint32_t(base + i), bytes[i]);
}

void Machine::copy_out(FarPtr src, std::span<uint8_t> out) const {
  const uint32_t base = linear(src.seg, src.off);
  for (size_t i = 0; i < out.size(); ++i) out[i] = impl_->read8(uint32_t(base + i));
}

std::optional<uint16_t> Machine::alloc_paragraphs(uint32_t count, Use use) {
  Impl& m = *impl_;
  if (count == 0 || count > kArenaEnd - m.next_paragraph) return std::nullopt;
  const uint16_t seg = uint16_t(m.next_paragraph);
  m.next_paragraph += count;
  std::fill_n(m.mem.begin() + uint32_t{seg} * 16, count * 16, uint8_t{0});
  std::fill_n(m.exec.begin() + seg, count, uint8_t(use == Use::code));
  return seg;
}

uint32_t Machine::free_paragraphs() const { return kArenaEnd - impl_->next_paragraph; }

CallResult Machine::far_call(std::string_view driver, FarPtr entry, uint16_t ds,
                             std::span<const uint16_t> args) {
  Impl& m = *impl_;
  if (m.running)
    return refused(Status::busy, std::string(driver) + ": far call while emulated code is running");
  if (args.size() > kMaxArgs)
    return refused(Status::bad_argument, std::string(driver) + ": too many arguments");
  if (CallResult irq = service_interrupts(); !irq.ok()) return irq;

  m.who = driver;
  Registers r;
  r.ss = kStackSegment;
  r.sp = kStackTop;
  for (size_t i = args.size(); i-- > 0;) m.push(r, args[i]);
  m.push(r, kBiosSegment);  // the caller's far return address ...
  m.push(r, kCallerStub);
  m.push(r, kStackSegment);  // ... and DS, saved by the thunk
  m.push(r, kBiosSegment);   // the thunk's far return address
  m.push(r, kReturnStub);
  r.bp = kCallerFrame;
  r.cs = entry.seg;
  r.ip = entry.off;
  r.ds = r.es = ds;
  r.flags = kFlagsIf;
  m.store_registers(r);

  CallResult result = m.run(uint16_t(r.sp + 4), kCallerFrame);
  set_segment(m.emu, m.emu->x86.R_DS_SEL, kStackSegment);  // the thunk's pop ds
  return result;
}

CallResult Machine::service_interrupts() {
  Impl& m = *impl_;
  if (m.running) return refused(Status::busy, "service_interrupts while emulated code is running");
  for (int round = 0; round < kMaxDeliveries; ++round) {
    for (Uart& u : m.uarts) u.poll();
    m.update_irq_lines();
    const std::optional<int> irq = m.pic.pending();
    if (!irq) break;
    m.pic.acknowledge(*irq);
    const uint8_t n = uint8_t(Pic::kVectorBase + *irq);
    const FarPtr handler = vector(n);
    if (handler == default_vector(n)) {
      m.pic.out8(0x20, uint8_t(0x60 | *irq));  // nobody took the vector: the BIOS acknowledges
      continue;
    }
    m.who = "IRQ " + std::to_string(*irq) + " handler";
    Registers r;
    r.ss = r.ds = r.es = kStackSegment;
    r.sp = kStackTop;
    m.push(r, kFlagsIf);
    m.push(r, kBiosSegment);
    m.push(r, kReturnStub);
    r.bp = kCallerFrame;
    r.cs = handler.seg;
    r.ip = handler.off;
    r.flags = kFlagsNoIf;
    m.store_registers(r);
    CallResult result = m.run(kStackTop, kCallerFrame);
    if (!result.ok()) return result;
  }
  return {};
}

CallResult Machine::run_program(std::string_view name, FarPtr start, uint16_t ss, uint16_t sp,
                                uint16_t ds, uint16_t es) {
  Impl& m = *impl_;
  if (m.running)
    return refused(Status::busy,
                   std::string(name) + ": program started while emulated code is running");
  m.who = name;
  m.current_psp = ds;
  Registers r;
  r.cs = start.seg;
  r.ip = start.off;
  r.ss = ss;
  r.sp = sp;
  r.ds = ds;
  r.es = es;
  r.flags = kFlagsIf;
  m.store_registers(r);
  CallResult result = m.run(sp);
  if (result.status == Status::program_ended) result.message.clear();
  return result;
}

void Machine::set_instruction_budget(uint64_t instructions) { impl_->budget = instructions; }
uint64_t Machine::instructions_executed() const { return impl_->emu->x86.R_TSC; }
Registers Machine::registers() const { return impl_->load_registers(); }

FarPtr Machine::vector(uint8_t n) const {
  return FarPtr{impl_->read16(4u * n + 2), impl_->read16(4u * n)};
}

void Machine::set_vector(uint8_t n, FarPtr handler) {
  impl_->write16(4u * n, handler.off);
  impl_->write16(4u * n + 2, handler.seg);
}

FarPtr Machine::default_vector(uint8_t n) const {
  return FarPtr{kBiosSegment, uint16_t(kVectorStubs + 3 * n)};
}

bool Machine::map_memory(uint32_t first, uint32_t last, MemoryDevice* device) {
  if (!device || first > last || last >= kMemorySize) return false;
  Impl& m = *impl_;
  m.memory_maps.push_back({first, last, device});
  m.lowest_mapped = std::min(m.lowest_mapped, first);
  m.plain_limit = std::min(m.plain_limit, first);
  // Every page is looked up anew: whole pages of one device go to the table, pages where devices
  // answer only part are marked for the map list.
  m.page_device.fill(nullptr);
  m.page_shared.fill(0);
  for (uint32_t page = 0; page < kPages; ++page) {
    const uint32_t start = page * kDevicePageBytes, end = start + kDevicePageBytes - 1;
    for (const Impl::MemoryMap& map : m.memory_maps) {
      if (map.last < start || map.first > end) continue;
      if (map.first <= start && map.last >= end)
        m.page_device[page] = map.device;
      else
        m.page_shared[page] = 1;
      break;  // the first device that touches the page decides it
    }
  }
  return true;
}

namespace {

bool machine_port(uint16_t port) {
  return (port & 0xFFF8) == 0x3F8 || (port & 0xFFF8) == 0x2F8 || port == 0x20 || port == 0x21;
}

}  // namespace

bool Machine::map_ports(uint16_t first, uint16_t last, PortDevice* device) {
  if (!device || first > last) return false;
  Impl& m = *impl_;
  m.port_maps.push_back({first, last, device});
  for (uint32_t port = first; port <= last && port < kTablePorts; ++port)
    if (!m.port_device[port] && !machine_port(uint16_t(port))) m.port_device[port] = device;
  return true;
}

void Machine::hook_interrupt(uint8_t n, InterruptHook hook) {
  impl_->hooks[n].push_back(std::move(hook));
}

void Machine::set_console(std::function<void(std::string_view)> sink) {
  impl_->console = std::move(sink);
}
void Machine::set_clock(std::function<DosTime()> clock) { impl_->clock = std::move(clock); }
void Machine::set_screen_listener(std::function<void()> listener) {
  impl_->screen_listener = std::move(listener);
  impl_->notified_generation = impl_->screen_generation;  // it hears of changes from now on
}
void Machine::set_key_wait_listener(std::function<void()> listener) {
  impl_->key_wait_listener = std::move(listener);
}
void Machine::notify_key_wait() {
  std::fflush(stdout);  // whatever the program printed stands before it waits
  if (impl_->key_wait_listener) impl_->key_wait_listener();
}

void write_stdout_throttled(std::string_view bytes) {
  static std::chrono::steady_clock::time_point last_flush;
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  const auto now = std::chrono::steady_clock::now();
  if (now - last_flush >= std::chrono::milliseconds(200)) {
    std::fflush(stdout);
    last_flush = now;
  }
}

void Machine::attach_uart(int port, int fd) {
  if (port != 0 && port != 1) return;
  impl_->uarts[port].attach(fd);
  impl_->update_irq_lines();
}
void Machine::set_uart_modem_lines(int port, uint8_t msr_status_bits) {
  if (port != 0 && port != 1) return;
  impl_->uarts[port].set_modem_lines(msr_status_bits);
  impl_->update_irq_lines();
}
void Machine::signal_uart_line_error(int port, uint8_t lsr_error_bits) {
  if (port != 0 && port != 1) return;
  impl_->uarts[port].signal_line_error(lsr_error_bits);
  impl_->update_irq_lines();
}
UartState Machine::uart_state(int port) const {
  return (port == 0 || port == 1) ? impl_->uarts[port].state() : UartState{};
}
PicState Machine::pic_state() const {
  return PicState{impl_->pic.imr(), impl_->pic.irr(), impl_->pic.isr()};
}

}  // namespace machine

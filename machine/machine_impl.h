// Inside of Machine, shared by the CPU glue, the video BIOS and the DOS services.
#pragma once

#include <x86emu.h>

#include <array>
#include <optional>
#include <vector>

#include "machine/machine.h"
#include "machine/pic.h"
#include "machine/uart.h"

namespace machine {

constexpr uint16_t kStackSegment = 0x0060;
constexpr uint16_t kStackTop = 0x4000;            // 16 KB of stack below 0460:0000
constexpr uint16_t kArenaStart = 0x0460;          // first paragraph alloc_paragraphs() hands out
constexpr uint32_t kArenaEnd = 0xA000;            // video memory starts here
constexpr uint16_t kCallerStub = kReturnStub + 1; // where the caller's far return address points
constexpr uint16_t kVectorStubs = 0x0100;         // F000:0100 + 3n: INT n; IRET
constexpr uint32_t kBiosData = 0x400;
constexpr uint32_t kDevicePageBytes = 0x1000;  // the device dispatch looks memory up by 4 KB page
constexpr uint32_t kPages = kMemorySize / kDevicePageBytes;
constexpr uint16_t kTablePorts = 0x400;  // ports below this are found in a table
constexpr uint32_t kRomStart = 0xF0000;

// Offsets in the BIOS data area (segment 40h).
enum BdaOffset : uint32_t {
  kBdaCom1 = 0x00,
  kBdaEquipment = 0x10,
  kBdaMemoryKb = 0x13,
  kBdaVideoMode = 0x49,
  kBdaColumns = 0x4A,
  kBdaPageSize = 0x4C,
  kBdaPageStart = 0x4E,
  kBdaCursorPos = 0x50,  // 8 words: column, row
  kBdaCursorEnd = 0x60,
  kBdaCursorStart = 0x61,
  kBdaActivePage = 0x62,
  kBdaCrtcPort = 0x63,
  kBdaRowsMinus1 = 0x84,
  kBdaCharHeight = 0x85,
};

struct Machine::Impl {
  explicit Impl(Machine& m);
  ~Impl();

  // memory as the CPU sees it
  uint8_t read8(uint32_t a) const;
  void write8(uint32_t a, uint8_t v);
  uint16_t read16(uint32_t a) const { return uint16_t(read8(a) | read8(a + 1) << 8); }
  void write16(uint32_t a, uint16_t v) {
    write8(a, uint8_t(v));
    write8(a + 1, uint8_t(v >> 8));
  }
  uint8_t bda8(uint32_t off) const { return mem[kBiosData + off]; }
  uint16_t bda16(uint32_t off) const { return uint16_t(bda8(off) | bda8(off + 1) << 8); }
  void set_bda8(uint32_t off, uint8_t v) { mem[kBiosData + off] = v; }
  void set_bda16(uint32_t off, uint16_t v) {
    set_bda8(off, uint8_t(v));
    set_bda8(off + 1, uint8_t(v >> 8));
  }

  uint8_t port_in(uint16_t port);
  void port_out(uint16_t port, uint8_t v);
  void update_irq_lines();

  // running
  Registers load_registers() const;
  void store_registers(const Registers& r);
  void push(Registers& r, uint16_t v);  // onto r.ss:r.sp
  // Runs to the return stub; the code must come back with SS:SP = kStackSegment:expected_sp and,
  // when given, BP as it found it.
  CallResult run(uint16_t expected_sp, std::optional<uint16_t> expected_bp = std::nullopt);
  void stop_with(Status s, std::string what);  // stops the CPU; reported at its CS:IP
  void stop_with_at(Status s, std::string what, uint16_t cs, uint16_t ip);
  int interrupt(uint8_t n, unsigned type);
  bool vector_installed(uint8_t n) const;  // the vector points elsewhere than its BIOS stub
  bool builtin_service(uint8_t n, Registers& r);
  void after_run();

  // services (video_bios.cc, dos_services.cc)
  bool video_service(Registers& r);
  bool dos_service(Registers& r);
  void set_video_mode(uint8_t mode, bool clear);
  uint32_t text_base() const;
  void console_out(std::string_view bytes) const;

  Machine& self;
  x86emu_t* emu = nullptr;
  std::vector<uint8_t> mem;
  std::vector<uint8_t> exec;  // per paragraph: may be executed
  uint32_t next_paragraph = kArenaStart;

  struct MemoryMap {
    uint32_t first, last;
    MemoryDevice* device;
  };
  struct PortMap {
    uint16_t first, last;
    PortDevice* device;
  };
  std::vector<MemoryMap> memory_maps;
  uint32_t lowest_mapped = kMemorySize;
  uint32_t plain_limit = 0xB0000;  // below: RAM with no device, no ROM, no text screen
  // The device answering all of a page, when one does (the first mapped); null for RAM and for
  // pages that devices share or cover in part, which the map list decides.
  std::array<MemoryDevice*, kPages> page_device{};
  std::array<uint8_t, kPages> page_shared{};  // 1: a device answers part of the page
  MemoryDevice* device_at(uint32_t a) const;  // the device answering address a, or null for RAM
  std::vector<PortMap> port_maps;
  // The device of each port below kTablePorts (the first mapped), null for none and for the
  // machine's own ports.
  std::array<PortDevice*, kTablePorts> port_device{};
  std::array<std::vector<InterruptHook>, 256> hooks;

  std::function<void(std::string_view)> console;
  std::function<DosTime()> clock;
  std::function<void()> screen_listener;
  std::function<void()> key_wait_listener;
  uint64_t screen_generation = 0;
  uint64_t notified_generation = 0;

  std::array<Uart, 2> uarts{Uart(0x3F8), Uart(0x2F8)};
  Pic pic;

  uint64_t budget = 100'000'000;
  bool running = false;
  std::string who;                       // names the code running, for messages
  std::optional<CallResult> stop_result;  // set when a handler stopped the CPU
  uint16_t current_psp = 0;
};

std::string hex4(uint16_t v);
std::string hex2(uint8_t v);

}  // namespace machine

#include "machine/frontend/bios_console.h"

#include <algorithm>
#include <span>

namespace frontend {

namespace {

// The teletype loop, called far with the thunk's frame: DS = text segment, [bp+12] offset of the
// text, [bp+14] its length.
//   push bp / mov bp,sp / push si / mov si,[bp+12] / mov cx,[bp+14] / jcxz done
//   next: lodsb / mov ah,0Eh / mov bx,0007h / push cx / int 10h / pop cx / loop next
//   done: pop si / pop bp / retf
constexpr uint8_t kTeletypeLoop[] = {
    0x55, 0x89, 0xE5, 0x56, 0x8B, 0x76, 0x0C, 0x8B, 0x4E, 0x0E, 0xE3, 0x0C, 0xAC, 0xB4,
    0x0E, 0xBB, 0x07, 0x00, 0x51, 0xCD, 0x10, 0x59, 0xE2, 0xF4, 0x5E, 0x5D, 0xCB,
};
constexpr uint32_t kBufferParagraphs = 16;
constexpr size_t kBufferBytes = kBufferParagraphs * 16;

}  // namespace

std::optional<BiosConsole> BiosConsole::create(machine::Machine& m) {
  const auto code = m.alloc_paragraphs((sizeof kTeletypeLoop + 15) / 16, machine::Machine::Use::code);
  if (!code) return std::nullopt;
  const auto buffer = m.alloc_paragraphs(kBufferParagraphs);
  if (!buffer) return std::nullopt;
  m.copy_in(machine::FarPtr{*code, 0}, kTeletypeLoop);
  return BiosConsole(m, *code, *buffer);
}

void BiosConsole::write(std::string_view cp866) {
  for (char c : cp866) {
    if (c == '\n') waiting_ += '\r';
    waiting_ += c;
  }
  flush();
}

bool BiosConsole::flush() {
  if (flushing_) return false;
  flushing_ = true;
  bool ok = true;
  while (ok && !waiting_.empty()) {
    const size_t n = std::min(waiting_.size(), kBufferBytes);
    machine_->copy_in(machine::FarPtr{buffer_, 0},
                      std::span(reinterpret_cast<const uint8_t*>(waiting_.data()), n));
    const machine::CallResult r =
        machine_->far_call("console", machine::FarPtr{code_, 0}, buffer_, 0, n);
    ok = r.ok();
    if (ok) waiting_.erase(0, n);
  }
  flushing_ = false;
  return ok;
}

}  // namespace frontend

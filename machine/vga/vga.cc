// The VGA chips: sequencer, graphics controller with latches, attribute controller, DAC and
// the four planes behind the A000h window.
#include "machine/vga/vga.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace vga {

namespace {

constexpr uint32_t kWindowStart = 0xA0000;
constexpr uint32_t kWindowEnd = 0xAFFFF;
constexpr uint32_t kBankBytes = 0x10000;

// Sequencer indexes (3C4h/3C5h).
constexpr uint8_t kSeqMapMask = 0x02;   // bits 0-3: planes written
constexpr uint8_t kSeqV7Enable = 0x06;  // Video Seven: EAh enables the extensions, reads 1/0
constexpr uint8_t kSeqV7Bank = 0xF6;    // Video Seven: bits 0-1 write bank, bits 2-3 read bank
constexpr uint8_t kV7Unlock = 0xEA;

// Graphics controller indexes (3CEh/3CFh).
constexpr uint8_t kGcSetReset = 0x00;        // bits 0-3: value per plane for write modes 0/3
constexpr uint8_t kGcEnableSetReset = 0x01;  // bits 0-3: planes that take set/reset in mode 0
constexpr uint8_t kGcColourCompare = 0x02;   // read mode 1
constexpr uint8_t kGcRotate = 0x03;          // bits 0-2 rotate count, bits 3-4 function
constexpr uint8_t kGcReadMap = 0x04;         // bits 0-1: plane read in read mode 0
constexpr uint8_t kGcMode = 0x05;            // bits 0-1 write mode, bit 3 read mode
constexpr uint8_t kGcDontCare = 0x07;        // read mode 1: planes compared
constexpr uint8_t kGcBitMask = 0x08;         // bits taken from the data, the rest from latches
constexpr uint8_t kGcAcerWriteBank = 0x10;   // Acer: bank + 10h
constexpr uint8_t kGcAcerReadBank = 0x11;
constexpr uint8_t kGcAcerUnlock = 0xFF;      // Acer: 2 opens indexes 10h and 11h
constexpr uint8_t kAcerUnlocked = 2;

constexpr uint8_t kAttrBorder = 0x11;
constexpr uint8_t kAttrModeControl = 0x10;

struct ModeInfo {
  uint8_t mode;
  int width, height, bytes_per_line;
  enum Needs { any, video_seven, acer } needs;
};
constexpr ModeInfo kModes[] = {
    {0x12, 640, 480, 80, ModeInfo::any},
    {0x65, 1024, 768, 128, ModeInfo::video_seven},
    {0x56, 800, 600, 100, ModeInfo::acer},
    {0x59, 1024, 768, 128, ModeInfo::acer},
};

// The EGA colours of the 16 palette registers after a mode set.
constexpr uint8_t kDefaultPalette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                         0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// DAC entry i of the first 64 as an EGA colour rgbRGB: the capital bits weigh 2/3, the others 1/3.
DacColour ega_colour(int i) {
  const auto level = [i](int primary, int secondary) {
    return uint8_t(((i >> primary) & 1) * 0x2A + ((i >> secondary) & 1) * 0x15);
  };
  return DacColour{level(2, 5), level(1, 4), level(0, 3)};
}

uint8_t rotate_right(uint8_t v, int n) {
  n &= 7;
  return n ? uint8_t(v >> n | v << (8 - n)) : v;
}

// The four planes side by side in a word, plane p in byte p: a byte for every plane, and FFh in byte p
// for every set bit p of the low four bits.
uint32_t spread(uint8_t byte) { return byte * 0x01010101u; }
uint32_t expand(uint8_t bits) {
  const uint32_t b = bits & 0x0F;
  return ((b | b << 7 | b << 14 | b << 21) & 0x01010101u) * 0xFF;
}

uint8_t scale8(uint8_t six_bits) { return uint8_t((six_bits & 0x3F) * 255 / 63); }

}  // namespace

Vga::Vga(machine::Machine& m, const Board& board)
    : board_(board),
      clipper_(board.clipper ? std::make_unique<clipper::Clipper>(m) : nullptr),
      planes_(size_t{kPlanes} * kPlaneBytes, 0) {
  seq_[kSeqMapMask] = 0x0F;
  gc_[kGcBitMask] = 0xFF;
  update_write();
  for (int i = 0; i < 16; ++i) attr_[i] = kDefaultPalette[i];
  for (int i = 0; i < 64; ++i) dac_[i] = ega_colour(i);
  m.map_memory(kWindowStart, kWindowEnd, this);
  m.map_ports(0x3C0, 0x3CF, this);
  m.map_ports(0x3DA, 0x3DA, this);
  m.hook_interrupt(0x10, [this](machine::Machine& mm, machine::Registers& r) {
    return video_service(mm, r);
  });
}

std::optional<Board> Board::from_environment() {
  const char* name = std::getenv("ZAVR_BOARD");
  const std::string_view n = name ? name : "";
  if (n.empty() || n == "video7") return video_seven_vram();
  if (n == "acer") return acer_super_vga();
  if (n == "vga") return plain();
  if (n == "clipper") return vga_and_clipper();
  return std::nullopt;
}

Board Board::for_program() {
  if (auto b = from_environment()) return *b;
  std::fprintf(stderr, "ZAVR_BOARD=%s is not a board of this machine (video7, acer, vga or clipper)\n",
               std::getenv("ZAVR_BOARD"));
  std::exit(1);
}

// The bank registers say where the window starts in the planes, for reading and for writing;
// kept up to date whenever one of them is written, since every access needs them.
void Vga::update_banks() {
  uint32_t read = 0, write = 0;
  if (board_.video_seven) {
    write = seq_[kSeqV7Bank] & 3;
    read = (seq_[kSeqV7Bank] >> 2) & 3;
  } else if (board_.acer) {
    write = gc_[kGcAcerWriteBank] & 0x0F;
    read = gc_[kGcAcerReadBank] & 0x0F;
  }
  read_bank_ = read * kBankBytes;
  write_bank_ = write * kBankBytes;
}

uint8_t Vga::read8(uint32_t address) {
  const uint32_t at = read_bank_ + (address - kWindowStart);
  latches_ = at < kPlaneBytes ? uint32_t{planes_[at]} | uint32_t{planes_[kPlaneBytes + at]} << 8 |
                                    uint32_t{planes_[2 * kPlaneBytes + at]} << 16 |
                                    uint32_t{planes_[3 * kPlaneBytes + at]} << 24
                              : 0xFFFFFFFF;  // beyond the planes: nothing answers
  if (!(gc_[kGcMode] & 0x08)) return uint8_t(latches_ >> (8 * (gc_[kGcReadMap] & 3)));
  // read mode 1: a 1 for every pixel whose compared planes match the compare colour
  const uint32_t differ = (latches_ ^ expand(gc_[kGcColourCompare])) & expand(gc_[kGcDontCare]);
  return uint8_t(~(differ | differ >> 8 | differ >> 16 | differ >> 24));
}

// The four plane bytes (plane p in byte p) that write modes 0 to 3 make of the CPU's data and the
// latches: the data, the set/reset value or the latches themselves, through the function and the bit
// mask.
void Vga::update_write() {
  write_.mode = gc_[kGcMode] & 3;
  write_.function = (gc_[kGcRotate] >> 3) & 3;
  write_.rotate = gc_[kGcRotate] & 7;
  write_.mask = spread(gc_[kGcBitMask]);
  write_.set_reset = expand(gc_[kGcSetReset]);
  write_.enable_set_reset = expand(gc_[kGcEnableSetReset]);
  write_.planes = seq_[kSeqMapMask] & 0x0F;
}

uint32_t Vga::combine(uint8_t data) const {
  if (write_.mode == 1) return latches_;
  uint32_t mask = write_.mask;
  uint32_t v;
  if (write_.mode == 2) {
    v = expand(data);
  } else if (write_.mode == 3) {
    mask &= spread(rotate_right(data, write_.rotate));
    v = write_.set_reset;
  } else {
    v = (write_.enable_set_reset & write_.set_reset) |
        (~write_.enable_set_reset & spread(rotate_right(data, write_.rotate)));
  }
  switch (write_.function) {
    case 1: v &= latches_; break;
    case 2: v |= latches_; break;
    case 3: v ^= latches_; break;
    default: break;
  }
  return (v & mask) | (latches_ & ~mask);
}

void Vga::write8(uint32_t address, uint8_t value) {
  const uint32_t at = write_bank_ + (address - kWindowStart);
  if (at >= kPlaneBytes) return;
  const uint32_t bytes = combine(value);
  uint8_t* byte = planes_.data() + at;
  if (write_.planes == 0x0F) {  // all planes, as drawing has them
    for (int p = 0; p < kPlanes; ++p) byte[p * kPlaneBytes] = uint8_t(bytes >> (8 * p));
  } else {
    for (int p = 0; p < kPlanes; ++p)
      if ((write_.planes >> p) & 1) byte[p * kPlaneBytes] = uint8_t(bytes >> (8 * p));
  }
  touch();
}

// The component of DAC entry `index` that the next 3C9h access reads or writes: red, green,
// blue, then the index moves on to the next entry.
uint8_t& Vga::dac_step(uint8_t& index) {
  DacColour& c = dac_[index];
  uint8_t& component = dac_component_ == 0 ? c.r : dac_component_ == 1 ? c.g : c.b;
  if (++dac_component_ == 3) dac_component_ = 0, ++index;
  return component;
}

uint8_t Vga::in8(uint16_t port) {
  switch (port) {
    case 0x3C0:
      return attr_index_;
    case 0x3C1:
      return attr_[attr_index_ & 0x1F];
    case 0x3C4:
      return seq_index_;
    case 0x3C5:
      if (seq_index_ == kSeqV7Enable && board_.video_seven) return seq_[kSeqV7Enable] == kV7Unlock;
      return seq_[seq_index_];
    case 0x3C7:
      return dac_read_;
    case 0x3C8:
      return dac_write_;
    case 0x3C9:
      return dac_step(dac_read_);
    case 0x3CE:
      return gc_index_;
    case 0x3CF:
      return gc_[gc_index_];
    case 0x3DA:
      attr_flip_ = false;
      return 0x09;  // always in retrace: waits for it end at once
    default:
      return 0xFF;
  }
}

void Vga::out8(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3C0:
      if (attr_flip_)
        set_palette_register(attr_index_ & 0x1F, value);
      else
        attr_index_ = value & 0x3F;
      attr_flip_ = !attr_flip_;
      return;
    case 0x3C4:
      seq_index_ = value;
      return;
    case 0x3C5:
      if (seq_index_ == kSeqV7Enable && !board_.video_seven) return;
      if (seq_index_ == kSeqV7Bank && !(board_.video_seven && seq_[kSeqV7Enable] == kV7Unlock))
        return;
      seq_[seq_index_] = value;
      if (seq_index_ == kSeqV7Bank) update_banks();
      if (seq_index_ == kSeqMapMask) update_write();
      return;
    case 0x3C7:
      dac_read_ = value, dac_component_ = 0;
      return;
    case 0x3C8:
      dac_write_ = value, dac_component_ = 0;
      return;
    case 0x3C9:
      dac_step(dac_write_) = value & 0x3F;
      touch();
      return;
    case 0x3CE:
      gc_index_ = value;
      return;
    case 0x3CF:
      if (gc_index_ == kGcAcerUnlock && !board_.acer) return;
      if ((gc_index_ == kGcAcerWriteBank || gc_index_ == kGcAcerReadBank) &&
          !(board_.acer && gc_[kGcAcerUnlock] == kAcerUnlocked))
        return;
      gc_[gc_index_] = value;
      if (gc_index_ == kGcAcerWriteBank || gc_index_ == kGcAcerReadBank) update_banks();
      if (gc_index_ <= kGcBitMask) update_write();
      return;
    default:
      return;
  }
}

bool Vga::set_mode(uint8_t mode, bool clear) {
  for (const ModeInfo& info : kModes) {
    if (info.mode != mode) continue;
    if ((info.needs == ModeInfo::video_seven && !board_.video_seven) ||
        (info.needs == ModeInfo::acer && !board_.acer))
      return false;
    display_ = Display{true, mode, info.width, info.height, info.bytes_per_line, 0};
    seq_[kSeqMapMask] = 0x0F;
    for (uint8_t i = kGcSetReset; i <= kGcBitMask; ++i) gc_[i] = 0;
    gc_[kGcDontCare] = 0x0F;
    gc_[kGcBitMask] = 0xFF;
    update_write();
    for (int i = 0; i < 16; ++i) attr_[i] = kDefaultPalette[i];
    attr_[kAttrModeControl] = 0x01;
    attr_[kAttrBorder] = 0;
    for (int i = 0; i < 64; ++i) dac_[i] = ega_colour(i);
    if (clear) std::fill(planes_.begin(), planes_.end(), 0);
    touch();
    return true;
  }
  return false;
}

void Vga::text_mode() {
  display_ = Display{};
  touch();
}

void Vga::set_palette_register(uint8_t index, uint8_t value) {
  attr_[index & 0x1F] = value;
  touch();
}

Display Vga::display() const {
  Display d = display_;
  d.generation = generation_;
  return d;
}

std::span<const uint8_t> Vga::plane(int p) const {
  return std::span<const uint8_t>(planes_).subspan(size_t(p & 3) * kPlaneBytes, kPlaneBytes);
}

int Vga::pixel(int x, int line) const {
  if (!display_.graphics || x < 0 || line < 0 || x >= display_.width || line >= display_.height)
    return 0;
  const uint32_t at = uint32_t(line) * display_.bytes_per_line + uint32_t(x) / 8;
  if (at >= kPlaneBytes) return 0;
  const int bit = 7 - x % 8;
  int c = 0;
  for (int p = 0; p < kPlanes; ++p) c |= ((planes_[p * kPlaneBytes + at] >> bit) & 1) << p;
  return c;
}

uint32_t Vga::rgb_of(int colour_index) const {
  const DacColour& c = dac_[attr_[colour_index & 15] & 0x3F];
  return uint32_t(scale8(c.r)) << 16 | uint32_t(scale8(c.g)) << 8 | scale8(c.b);
}

}  // namespace vga

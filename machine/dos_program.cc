/*
 * Checks an MZ file's header against the file's real size, takes memory for an environment and for
 * a PSP with the image behind it, then copies and relocates the image. load_mz() refuses bad sizes
 * before it allocates, and the later copying relies on those checks. The PSP is written last, when
 * the segments it records are known. run_mz() starts the program from the registers load_mz()
 * returns, or turns its error text into a bad_argument result.
 */
#include "machine/dos_program.h"

namespace machine {

namespace {

// parse_header() reads up to offset 25, so a file of at least this size keeps all its reads in
// range.
constexpr uint32_t kMzHeaderBytes = 28;
constexpr uint16_t kPspParagraphs = 16;
// The tail starts at 0x81 in the PSP: 126 characters end at 0xFE and leave 0xFF, its last byte,
// for the carriage return.
constexpr size_t kMaxTail = 126;

// Low byte first, with no bounds check: callers must know that off + 1 is inside the file.
uint16_t word_at(std::span<const uint8_t> f, size_t off) {
  return uint16_t(f[off] | f[off + 1] << 8);
}

struct MzHeader {
  uint16_t last_page_bytes, pages, relocations, header_paragraphs, min_alloc;
  uint16_t ss, sp, ip, cs, relocation_table;
};

// The values are given by position, so their order must match the fields of MzHeader. The words at
// 12 and 18 are not used.
MzHeader parse_header(std::span<const uint8_t> f) {
  return MzHeader{word_at(f, 2),  word_at(f, 4),  word_at(f, 6),  word_at(f, 8),
                  word_at(f, 10), word_at(f, 14), word_at(f, 16), word_at(f, 20),
                  word_at(f, 22), word_at(f, 24)};
}

// Callers may pass a null error when they don't want the text.
void fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// The environment: one variable, the empty string that ends the list, a count of 1 and the
// program's name, as DOS 3 and later leave it.
std::vector<uint8_t> environment(std::string_view program_name) {
  // The explicit length keeps the two zero bytes, at which a plain C string would stop: 22
  // characters and 2 zeros.
  const std::string_view vars("COMSPEC=C:\\COMMAND.COM\0\0", 24);
  std::vector<uint8_t> env(vars.begin(), vars.end());
  env.push_back(1);
  env.push_back(0);
  env.insert(env.end(), program_name.begin(), program_name.end());
  env.push_back(0);
  return env;
}

void build_psp(Machine& m, uint16_t psp, uint16_t env_seg, uint16_t end_seg,
               std::string_view tail) {
  static constexpr uint8_t kFileTable[20] = {1, 1, 1, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                             0xFF, 0xFF};
  static constexpr uint8_t kInt21Retf[3] = {0xCD, 0x21, 0xCB};
  m.write16({psp, 0x00}, 0x20CD);  // INT 20h
  m.write16({psp, 0x02}, end_seg);
  // Saves the current vectors 22h, 23h and 24h at 0x0A, 0x0E and 0x12, offset before segment.
  for (uint8_t n = 0x22, at = 0x0A; n <= 0x24; ++n, at += 4) {
    const FarPtr v = m.vector(n);
    m.write16({psp, at}, v.off);
    m.write16({psp, uint16_t(at + 2)}, v.seg);
  }
  m.write16({psp, 0x16}, psp);  // parent: itself, as for the shell
  m.copy_in({psp, 0x18}, kFileTable);
  m.write16({psp, 0x2C}, env_seg);
  // The size here and the far pointer at 0x34 describe the table just copied to 0x18, so the three
  // must change together.
  m.write16({psp, 0x32}, sizeof kFileTable);
  m.write16({psp, 0x34}, 0x18);
  m.write16({psp, 0x36}, psp);
  m.copy_in({psp, 0x50}, kInt21Retf);
  m.write8({psp, 0x80}, uint8_t(tail.size()));
  m.copy_in({psp, 0x81}, std::span(reinterpret_cast<const uint8_t*>(tail.data()), tail.size()));
  // The carriage return is not counted in the length byte at 0x80.
  m.write8({psp, uint16_t(0x81 + tail.size())}, 0x0D);
}

}  // namespace

std::optional<DosProgram> load_mz(Machine& m, std::span<const uint8_t> file,
                                  std::string_view program_name, std::string_view tail,
                                  std::string* error) {
  if (file.size() < kMzHeaderBytes || !((file[0] == 'M' && file[1] == 'Z') ||
                                        (file[0] == 'Z' && file[1] == 'M'))) {
    fail(error, "not an MZ executable");
    return std::nullopt;
  }
  if (tail.size() > kMaxTail) {
    fail(error, "command tail longer than 126 characters");
    return std::nullopt;
  }
  const MzHeader h = parse_header(file);
  const uint32_t header_bytes = uint32_t{h.header_paragraphs} * 16;
  uint32_t file_bytes = uint32_t{h.pages} * 512;
  // The last page may be partly used: 3 pages with 100 bytes in the last give 1536 - 412 = 1124.
  // Zero means a full page.
  if (h.last_page_bytes != 0 && h.pages != 0) file_bytes -= 512 - (h.last_page_bytes & 511);
  // These tests keep the subtraction below from wrapping and the subspan() of the image inside the
  // file.
  if (h.pages == 0 || header_bytes < kMzHeaderBytes || file_bytes < header_bytes ||
      file_bytes > file.size()) {
    fail(error, "header sizes do not fit the file");
    return std::nullopt;
  }
  const uint32_t image_bytes = file_bytes - header_bytes;
  if (size_t{h.relocation_table} + size_t{h.relocations} * 4 > file.size()) {
    fail(error, "relocation table beyond the end of the file");
    return std::nullopt;
  }

  const std::vector<uint8_t> env = environment(program_name);
  const uint32_t image_paragraphs = (image_bytes + 15) / 16;
  const uint32_t total = kPspParagraphs + image_paragraphs + h.min_alloc;
  const std::optional<uint16_t> env_seg = m.alloc_paragraphs(uint32_t(env.size() + 15) / 16);
  // Tried only once the environment has its block, so testing psp alone covers both failures.
  const std::optional<uint16_t> psp =
      env_seg ? m.alloc_paragraphs(total, Machine::Use::code) : std::nullopt;
  if (!psp) {
    fail(error, "not enough memory");
    return std::nullopt;
  }
  m.copy_in({*env_seg, 0}, env);
  const uint16_t load = uint16_t(*psp + kPspParagraphs);
  m.copy_in({load, 0}, file.subspan(header_bytes, image_bytes));

  for (uint32_t i = 0; i < h.relocations; ++i) {
    const size_t at = size_t{h.relocation_table} + 4 * i;
    const uint32_t target = uint32_t{word_at(file, at + 2)} * 16 + word_at(file, at);
    // The whole word must lie in the image: with 7 bytes, target 5 passes and 6 does not.
    if (target + 2 > image_bytes) {
      fail(error, "relocation " + std::to_string(i) + " outside the image");
      return std::nullopt;
    }
    // Splitting the linear target leaves an offset of 0 to 15, so the word never wraps round its
    // segment.
    const FarPtr p{uint16_t(load + (target >> 4)), uint16_t(target & 15)};
    m.write16(p, uint16_t(m.read16(p) + load));
  }
  build_psp(m, *psp, *env_seg, uint16_t(*psp + total), tail);
  // The header's CS and SS count from the load segment, not from the PSP; the sums wrap at 16
  // bits.
  return DosProgram{*psp, FarPtr{uint16_t(load + h.cs), h.ip}, uint16_t(load + h.ss), h.sp};
}

CallResult run_mz(Machine& m, std::span<const uint8_t> file, std::string_view program_name,
                  std::string_view tail) {
  std::string error;
  const std::optional<DosProgram> p = load_mz(m, file, program_name, tail, &error);
  if (!p) {
    CallResult r;
    r.status = Status::bad_argument;
    r.message = std::string(program_name) + ": " + error;
    return r;
  }
  return m.run_program(program_name, p->start, p->ss, p->sp, p->psp, p->psp);
}

}  // namespace machine

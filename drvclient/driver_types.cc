/*
 * Turns little-endian driver bytes into the structs of the header, one decoder per block. Each
 * decoder first compares the span with the block's fixed size and gives nullopt when it is short,
 * because get_word and get_far index without a check of their own. Bytes behind the block are
 * ignored, so a longer span will do.
 */
#include "drvclient/driver_types.h"

namespace drvclient {

namespace {

// N comes from the destination array, so its length decides how many words are read; the caller
// has already checked that they are there.
template <size_t N>
void get_words(std::span<const uint8_t> b, size_t at, std::array<uint16_t, N>& out) {
  for (size_t i = 0; i < N; ++i) out[i] = get_word(b, at + 2 * i);
}

}  // namespace

std::optional<ClassHeader> decode_class_header(std::span<const uint8_t> bytes) {
  if (bytes.size() < kClassHeaderSize) return std::nullopt;
  ClassHeader h;
  for (size_t i = 0; i < h.signature.size(); ++i) h.signature[i] = static_cast<char>(bytes[i]);
  h.entry_count = get_word(bytes, 6);
  h.entry_table = get_far(bytes, 8);
  h.version = get_far(bytes, 12);
  return h;
}

std::optional<GsInfo> decode_gs_info(std::span<const uint8_t> bytes) {
  if (bytes.size() < kGsInfoSize) return std::nullopt;
  GsInfo g;
  g.width = get_word(bytes, 0);
  g.height = get_word(bytes, 2);
  g.half_width = get_word(bytes, 4);
  g.word3 = get_word(bytes, 6);
  g.word4 = get_word(bytes, 8);
  g.word5 = get_word(bytes, 10);
  get_words(bytes, 12, g.palette);
  return g;
}

std::optional<TsInfo> decode_ts_info(std::span<const uint8_t> bytes) {
  if (bytes.size() < kTsInfoSize) return std::nullopt;
  TsInfo t;
  t.rows = get_word(bytes, 0);
  t.columns = get_word(bytes, 2);
  t.color_flag = get_word(bytes, 4);
  t.cursor_shown = get_word(bytes, 6);
  get_words(bytes, 8, t.color_map);
  return t;
}

std::optional<SpInfo> decode_sp_info(std::span<const uint8_t> bytes) {
  if (bytes.size() < kSpInfoSize) return std::nullopt;
  SpInfo s;
  s.word0 = get_word(bytes, 0);
  s.buffer_size = get_word(bytes, 2);
  for (size_t p = 0; p < s.ports.size(); ++p) {
    std::array<uint16_t, 6> w;
    // Six words make 12 bytes a port: port 0 starts at byte 4, port 1 at 16 and ends at 28, which
    // is kSpInfoSize.
    get_words(bytes, 4 + 12 * p, w);
    s.ports[p] = SpPortRecord{w[0], w[1], w[2], w[3], w[4], w[5]};
  }
  return s;
}

std::optional<MzHeader> decode_mz_header(std::span<const uint8_t> bytes) {
  if (bytes.size() < kMzHeaderSize || bytes[0] != 'M' || bytes[1] != 'Z') return std::nullopt;
  MzHeader h;
  h.last_page_bytes = get_word(bytes, 2);
  h.pages = get_word(bytes, 4);
  h.reloc_count = get_word(bytes, 6);
  h.header_paragraphs = get_word(bytes, 8);
  h.reloc_offset = get_word(bytes, 24);
  return h;
}

}  // namespace drvclient

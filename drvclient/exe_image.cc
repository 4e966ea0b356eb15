/*
 * Checks an EXE header, then builds the relocated load module from the file's bytes.
 * relocate_image relies on a header that check_exe_header accepted: its module size is positive,
 * and its relocation table ends inside the header, so the entries can be read once the file is
 * known to be long enough.
 */
#include "drvclient/exe_image.h"

namespace drvclient {

LoadError check_exe_header(std::span<const uint8_t> first_bytes, MzHeader& header) {
  if (first_bytes.size() < kMzHeaderSize) return LoadError::read;
  const auto h = decode_mz_header(first_bytes);
  if (!h) return LoadError::not_driver;
  if (h->image_size() <= 0) return LoadError::not_driver;
  // No allocation of real-mode memory can hold a module of a megabyte or more.
  if (h->image_size() >= machine::kMemorySize) return LoadError::memory;
  if (h->reloc_count != 0 &&
      uint32_t{h->reloc_offset} + uint32_t{h->reloc_count} * 4 > h->header_size())
    return LoadError::not_driver;
  // Written only on success; a refused file leaves the caller's header alone.
  header = *h;
  return LoadError::none;
}

LoadError relocate_image(const MzHeader& header, std::span<const uint8_t> file,
                         uint16_t load_segment, std::vector<uint8_t>& image) {
  const uint32_t header_size = header.header_size();
  const auto image_size = static_cast<size_t>(header.image_size());
  if (file.size() < header_size + image_size) return LoadError::read;
  image.assign(file.begin() + header_size, file.begin() + header_size + image_size);
  for (uint32_t i = 0; i < header.reloc_count; ++i) {
    const size_t at = header.reloc_offset + 4 * i;
    // An entry is offset, then segment: 4 and 0x10 name byte 0x10 * 16 + 4 = 0x104 of the module.
    const uint32_t target = uint32_t{get_word(file, at + 2)} * 16 + get_word(file, at);
    if (target + 2 > image.size()) return LoadError::not_driver;
    const uint16_t patched = static_cast<uint16_t>(get_word(image, target) + load_segment);
    image[target] = static_cast<uint8_t>(patched);
    image[target + 1] = static_cast<uint8_t>(patched >> 8);
  }
  return LoadError::none;
}

}  // namespace drvclient

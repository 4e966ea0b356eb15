// Feeds arbitrary bytes to the ZAVRDRV.SYS reader, the EXE relocation and the header decoders.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "drvclient/driver_types.h"
#include "drvclient/exe_image.h"
#include "drvclient/sysfile.h"

// Results are held only against rules that must be true for any input; a breach traps, which the
// fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const std::string& line : drvclient::split_sys_lines(text)) {
    if (line.size() > drvclient::kSysLineLimit) __builtin_trap();
    if (const auto parsed = drvclient::parse_sys_line(line)) {
      if (parsed->option_count > drvclient::kMaxOptionNumbers) __builtin_trap();
      if (parsed->color_count > drvclient::kColorNumbers) __builtin_trap();
      if (parsed->file.size() > drvclient::kFileNameWidth) __builtin_trap();
    }
  }
  const std::span<const uint8_t> bytes(data, size);
  drvclient::MzHeader mz;
  // first() must not ask for more than the span holds, hence the min; a short input then ends as
  // LoadError::read.
  if (drvclient::check_exe_header(bytes.first(std::min(size, drvclient::kMzHeaderSize)), mz) ==
      drvclient::LoadError::none) {
    std::vector<uint8_t> image;
    // The segment comes from the input too, so it varies between runs; data[2] exists only when
    // size > 2.
    const uint16_t load_segment = size > 2 ? uint16_t(data[2] << 8 | data[size - 1]) : 0;
    // An accepted header has a positive image_size(), so the cast keeps its value.
    if (drvclient::relocate_image(mz, bytes, load_segment, image) == drvclient::LoadError::none &&
        image.size() != size_t(mz.image_size()))
      __builtin_trap();
  }
  (void)drvclient::decode_class_header(bytes);
  (void)drvclient::decode_gs_info(bytes);
  (void)drvclient::decode_ts_info(bytes);
  (void)drvclient::decode_sp_info(bytes);
  return 0;
}
